#pragma once
// The catalogue behind the box "Admón. del estado." of the main window: the dialog run from the invoice's units,
// and what the user accepted handed back for the invoice to take.

#include "invoice/Invoice.h"

#include <QObject>

#include <functional>
#include <optional>

class Entorno;
class QCheckBox;
class QLineEdit;
class QWidget;
class VentanaAdministraciones;

// Six fields showing the codes and names of the three administrative units: the catalogue dialog's, and the main
// window's hidden copies of the invoice's.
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

// What the user accepted in the catalogue: the units, and the buyer of the entry chosen (none when no entry was).
struct EleccionAdmon
{
    invoice::UnidadesAdmon unidades;
    std::optional<invoice::Party> comprador;
};

class AdmonComprador : public QObject
{
    Q_OBJECT
public:
    // A child of `ventana`, named "AdmonComprador" so that tests find it.
    AdmonComprador(Entorno& entorno, QWidget* ventana);

    // The catalogue dialog, started from `unidades`. Nothing when it is closed without accepting.
    std::optional<EleccionAdmon> Elegir(const invoice::UnidadesAdmon& unidades);

    // Runs the dialog modally and returns its tag. Tests replace it to drive the dialog without a modal loop.
    std::function<int(VentanaAdministraciones&)> Mostrar;

private:
    Entorno& m_entorno;
    QWidget* m_ventana;
};
