#pragma once
// VentanaAcercaDe: what the program is and who supplies it, and the only way into the issuer registration and the
// AutoFirma settings dialogs. Each of those is created, shown modally over this dialog and destroyed on closing.

#include <QDialog>

class Entorno;
class QToolButton;

class VentanaAcercaDe : public QDialog
{
    Q_OBJECT
public:
    explicit VentanaAcercaDe(Entorno& entorno, QWidget* padre = nullptr);
    ~VentanaAcercaDe() override;

public Q_SLOTS:
    void AbrirRegistro();
    void AbrirAutoFirma();
    // The producer's responsible declaration, in a scrollable read-only text.
    void MostrarDeclaracion();
    void Cerrar();

private:
    Entorno& m_entorno;
    QToolButton* m_botonRegistro = nullptr;
    QToolButton* m_botonAutoFirma = nullptr;
    QToolButton* m_botonCerrar = nullptr;
};
