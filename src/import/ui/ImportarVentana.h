#pragma once
// "Capturar Datos" on the main window: the import file is chosen, read and checked whole, and only then given back
// to the window, so that a cancelled choice or a file that fails leaves the invoice on the window as it was.

#include "invoice/Invoice.h"

#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

class Entorno;
class QWidget;

namespace importacion::ui {

// The open dialog's filters, the first one selected.
QStringList FiltrosImportacion();

// What an import that went through decided.
struct Importacion
{
    // The file the user chose in the dialog; empty for the default file beside the program.
    std::filesystem::path elegido;
    // The window's invoice with the file applied: its lines in `lineas`, stored, the IBAN derived, the totals
    // counted.
    invoice::Invoice factura;
};

// Importa/Factura.Ini beside the program when it is there, otherwise a file the user picks, applied over the
// invoice `instantanea` gives (asked for once the file is read). Nothing when the choice is cancelled or the
// file is refused; a refusal is reported.
std::optional<Importacion> CapturarDatos(
    QWidget* ventana, Entorno& entorno, const std::function<invoice::Invoice()>& instantanea);

} // namespace importacion::ui
