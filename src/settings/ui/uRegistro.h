#pragma once
// "Datos de Registro": the issuer's own data and bank account, loaded from Registro.Ini when the dialog is created and
// written back by its save button, the account completed then (its control digits when left empty, the IBAN of its
// parts) and refused with its problem when it is wrong. The main window takes what was saved as soon as it closes.

#include "banking/ui/CuentaBancaria.h"
#include "invoice/ui/BloquePersona.h"

#include <QDialog>
#include <QString>

#include <memory>

class Entorno;
class QLineEdit;
class QToolButton;

class VentanaDatosRegistro : public QDialog
{
    Q_OBJECT
public:
    explicit VentanaDatosRegistro(Entorno& entorno, QWidget* padre = nullptr);
    ~VentanaDatosRegistro() override;

    // "J" or "F": the person type last loaded or saved; empty when Registro.Ini names none.
    const QString& TipoPersona() const;

public Q_SLOTS:
    void Cargar();
    void Guardar();
    void Cerrar();
    void AJuridica();
    void AFisica();

private:
    void CrearControles();
    void MostrarPrincipios();

    Entorno& m_entorno;
    std::unique_ptr<BloquePersona> m_emisor;
    QString m_tipoPersona;

    CamposPersona m_campos;
    CamposCuenta m_cuenta {};
    QToolButton* m_botonGuardar = nullptr;
    QToolButton* m_botonCerrar = nullptr;
};
