#pragma once
// TFormCertificado: signing with the user's certificate file when no outside signer is set up. The user picks the
// .p12/.pfx file (remembered as a path), types its password and signs; a refusal is said and the dialog stays
// open, so that a mistyped password can be typed again.

#include <QDialog>

#include <string>

class Entorno;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormCertificado : public QDialog
{
    Q_OBJECT
public:
    // Signs `entrada` into `salida`; the remembered certificate file is offered.
    TFormCertificado(Entorno& entorno, std::string entrada, std::string salida, QWidget* padre = nullptr);
    ~TFormCertificado() override;

public Q_SLOTS:
    void BotonCertificadoClick();
    void BotonFirmarClick();

private:
    Entorno& m_entorno;
    std::string m_entrada;
    std::string m_salida;

    QLabel* LabelFactura = nullptr;
    QLineEdit* EditCertificado = nullptr;
    QToolButton* BotonCertificado = nullptr;
    QLineEdit* EditClave = nullptr;
    QPushButton* BotonFirmar = nullptr;
    QPushButton* BotonCancelar = nullptr;
};
