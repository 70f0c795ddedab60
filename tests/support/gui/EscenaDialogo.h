#pragma once
// A settings dialog on a recording FakeEntorno, for window tests. The dialog reads Registro.Ini when it is made,
// so a test writes the file into `entorno` before Abrir().

#include "gui/Controles.h"
#include "gui/FakeEntorno.h"
#include "gui/Ficheros.h"
#include "settings/Registro.h"

#include <QLineEdit>

#include <filesystem>
#include <memory>
#include <string>

template <class D>
struct EscenaDialogo
{
    FakeEntorno entorno;
    std::unique_ptr<D> dialogo;

    D& Abrir()
    {
        dialogo = std::make_unique<D>(entorno);
        dialogo->show();
        return *dialogo;
    }
    template <class T = QWidget>
    T* C(const QString& nombre) const
    {
        return Control<T>(*dialogo, nombre);
    }
    QLineEdit* Edit(const QString& nombre) const
    {
        return Control<QLineEdit>(*dialogo, nombre);
    }
    void Teclear(const QString& campo, const QString& texto) const
    {
        ::Teclear(*dialogo, campo, texto);
    }
    void Pulsar(const QString& boton) const
    {
        ::Pulsar(*dialogo, boton);
    }
    std::filesystem::path Registro() const
    {
        return entorno.CarpetaPrograma() / settings::kRegistroIni;
    }
    // The settings file's bytes; empty when there is none.
    std::string LeerRegistro() const
    {
        return LeerFichero(Registro());
    }
};
