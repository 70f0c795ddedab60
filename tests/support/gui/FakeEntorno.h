#pragma once
// An Entorno for window tests: records every call with its texts and answers from queued replies. When no reply
// is queued it answers as the user who cancels (false, empty text, nullopt, program not started). A queued signer
// run that ends well leaves the signed file named after "-o", as a signer does.

#include "platform/Entorno.h"

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct LlamadaEntorno
{
    QString metodo; // "Confirmar", "Avisar", "Informar", "MostrarError", "FicheroAbrir", ...
    QString titulo;
    QString texto;
    QStringList filtros;
    int indiceFiltro = 0;
    QString extension;
    QString anterior;
};

class FakeEntorno : public Entorno
{
public:
    FakeEntorno();

    bool Confirmar(QWidget* padre, const QString& texto) override;
    bool PreguntarSiNo(QWidget* padre, const QString& titulo, const QString& texto) override;
    void Avisar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void Informar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarError(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto) override;
    QString FicheroAbrir(QWidget* padre, const QStringList& filtros, int indiceFiltro) override;
    QString FicheroGuardar(
        QWidget* padre, const QStringList& filtros, const QString& extensionDefecto, const QString& anterior) override;
    // Recorded as "MostrarProblemas" with the list's title and whole text; a question takes the next Confirmar reply.
    bool MostrarProblemas(QWidget* padre, const ListaAvisos& lista) override;
    std::optional<QString> PedirTexto(QWidget* padre, const QString& titulo, const QString& etiqueta) override;
    int Mostrar(QDialog& dialogo) override;
    signing::Resultado Ejecutar(QWidget* padre, const signing::Orden& orden) override;
    void AbrirUrl(const QUrl& url) override;
    QDate Hoy() const override;
    signing::Instante Ahora() const override;
    std::filesystem::path CarpetaPrograma() const override;
    QStringList ProgramasInstalados() const override;

    // Writes `contenido` byte for byte into a file of the program folder.
    void Escribir(const std::string& nombre, const std::string& contenido) const;
    // Copies the schemas that documents are checked against from the build folder (BRASVEL_BIN), as installed.
    void InstalarEsquemas() const;
    // Calls of one method, in order.
    std::vector<LlamadaEntorno> De(const QString& metodo) const;

    std::deque<bool> respuestasConfirmar; // for Confirmar and PreguntarSiNo
    std::deque<QString> respuestasFichero; // for FicheroAbrir and FicheroGuardar
    std::deque<std::optional<QString>> respuestasTexto;
    std::deque<signing::Resultado> respuestasEjecutar;
    // Each drives the dialog it is given, as a user would, and returns its result; none queued is a cancel.
    std::deque<std::function<int(QDialog&)>> respuestasDialogo;

    std::vector<LlamadaEntorno> llamadas;
    std::vector<ListaAvisos> listas; // every list of problems shown, whole
    std::vector<signing::Orden> ordenes;
    std::vector<QUrl> urls;

    std::optional<QDate> hoyFijo = QDate(2024, 3, 15); // reset for the real date
    std::optional<signing::Instante> ahoraFijo; // the real clock unless set
    QStringList programas;

private:
    QTemporaryDir m_carpeta;
};
