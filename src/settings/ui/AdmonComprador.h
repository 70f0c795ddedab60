#pragma once
// The box "Admón. del estado." of the main window: ticking it runs the catalogue dialog and, on acceptance,
// takes the three administrative units into the window's hidden fields and the buyer block from the chosen
// entry (no entry chosen, the buyer stays as it is); a right-button release on the box shows the dialog for
// viewing only.

#include "invoice/Invoice.h"

#include <QObject>

#include <functional>

class Entorno;
class QCheckBox;
class QLineEdit;
class QWidget;
class TFormAdmon;

// Six fields holding the codes and names of the three administrative units: the main window's hidden ones and the
// catalogue dialog's.
struct CamposUnidades
{
    QLineEdit* gestor = nullptr;
    QLineEdit* gestorName = nullptr;
    QLineEdit* oficina = nullptr;
    QLineEdit* oficinaName = nullptr;
    QLineEdit* unidad = nullptr;
    QLineEdit* unidadName = nullptr;

    invoice::UnidadesAdmon Leer() const;
    void Escribir(const invoice::UnidadesAdmon& unidades) const;
};

// Controls of the main window this behaviour reads and fills; the window owns them.
struct CamposAdmon
{
    QCheckBox* CheckBox1 = nullptr;
    // Hidden fields holding the units.
    CamposUnidades unidades;
    // Buyer: company name, address, postcode, town, province, tax number.
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit11 = nullptr;
};

class AdmonComprador : public QObject
{
    Q_OBJECT
public:
    // A child of `ventana`, named "AdmonComprador" so that tests find it.
    AdmonComprador(Entorno& entorno, QWidget* ventana, const CamposAdmon& campos);

    // The box changed state. Acts only when it is ticked and no import is filling the window.
    void CheckBox1Click(bool importando);
    // A mouse button was released over the box; the right one shows the dialog, and nothing is taken back.
    void CheckBox1MouseUp(Qt::MouseButton boton);

    // Runs the dialog modally and returns its tag. Tests replace it to drive the dialog without a modal loop.
    std::function<int(TFormAdmon&)> Mostrar;

private:
    Entorno& m_entorno;
    QWidget* m_ventana;
    CamposAdmon m_c;
};
