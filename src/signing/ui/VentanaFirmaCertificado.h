#pragma once
// Signing with the user's certificate file when no outside signer is set up. The user picks the .p12/.pfx file
// (remembered as a path), types its password and signs; a refusal is said and the dialog stays open, so that a
// mistyped password can be typed again.

#include <QDialog>

#include <string>

class Entorno;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class VentanaFirmaCertificado : public QDialog
{
    Q_OBJECT
public:
    // Signs `entrada` into `salida`; the remembered certificate file is offered.
    VentanaFirmaCertificado(Entorno& entorno, std::string entrada, std::string salida, QWidget* padre = nullptr);
    ~VentanaFirmaCertificado() override;

public Q_SLOTS:
    void ElegirCertificado();
    void Firmar();

private:
    Entorno& m_entorno;
    std::string m_entrada;
    std::string m_salida;

    QLabel* m_etiquetaFactura = nullptr;
    QLineEdit* m_editCertificado = nullptr;
    QToolButton* m_botonCertificado = nullptr;
    QLineEdit* m_editClave = nullptr;
    QPushButton* m_botonFirmar = nullptr;
    QPushButton* m_botonCancelar = nullptr;
};
