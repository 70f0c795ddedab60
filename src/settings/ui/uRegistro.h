#pragma once
// TFormRegistro: the issuer's own data and bank account, loaded from Registro.Ini when the dialog is created and
// written back by its save button. What it saves reaches the main window at the next start.

#include "banking/ui/CuentaBancaria.h"
#include "invoice/ui/BloquePersona.h"

#include <QDialog>
#include <QString>

#include <memory>

class Entorno;
class QLineEdit;
class QToolButton;

class TFormRegistro : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRegistro(Entorno& entorno, QWidget* padre = nullptr);
    ~TFormRegistro() override;

    // "J" or "F": the person type last loaded or saved.
    QString TipoPersona;

public Q_SLOTS:
    void FormShow();
    void AdvSmoothButton1Click();
    void AdvSmoothButton3Click();
    void RadioButton3Click();
    void RadioButton4Click();

private:
    void CrearControles();
    void MostrarPrincipios();

    Entorno& m_entorno;
    std::unique_ptr<BloquePersona> m_emisor;

    CamposPersona m_campos;
    CamposCuenta m_cuenta {}; // Edit13 to Edit17
    QToolButton* AdvSmoothButton1 = nullptr;
    QToolButton* AdvSmoothButton3 = nullptr;
};
