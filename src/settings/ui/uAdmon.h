#pragma once
// "Datos Administración": the catalogue of public-administration buyers. Shows the codes and names of the three
// administrative units, fills them from a chosen entry of Concellos.Ini and saves them under a typed name.
// The caller puts its values in, runs the dialog, and on tag 25 takes the six fields and the chosen entry.

#include "invoice/Invoice.h"
#include "settings/ui/AdmonComprador.h"

#include <QDialog>
#include <QString>

class Entorno;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;

class VentanaAdministraciones : public QDialog
{
    Q_OBJECT
public:
    // Tag of an accepted dialog; 0 otherwise (at creation, close button, close box, Escape).
    static constexpr int kAceptado = 25;

    // Reads the list of entries from Concellos.Ini in the program folder.
    explicit VentanaAdministraciones(Entorno& entorno, QWidget* padre = nullptr);
    ~VentanaAdministraciones() override;

    int Tag() const;
    // The six fields: the three codes and the three names.
    invoice::UnidadesAdmon Unidades() const;
    void PonerUnidades(const invoice::UnidadesAdmon& unidades);
    // The entry last chosen from the list; empty until one is chosen.
    const QString& ConcelloSeleccionado() const;

public Q_SLOTS:
    void ConcelloElegido(int indice);
    void Aceptar();
    void GuardarEnCatalogo();
    void Cerrar();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CargarLista();

    Entorno& m_entorno;
    QString m_concelloSeleccionado;
    CamposUnidades m_unidades;

    QComboBox* m_lista = nullptr;
    QToolButton *m_botonAceptar = nullptr, *m_botonGuardar = nullptr, *m_botonCerrar = nullptr;
};
