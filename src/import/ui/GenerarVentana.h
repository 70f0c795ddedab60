#pragma once
// The main window's "Generar Factura": the invoice checked, its document saved beside the chosen import file or
// where the user says, and then signed. The window passes its controls' values in; this holds the order of the
// steps, the rules are the core's.

#include "invoice/Invoice.h"

#include <QString>

#include <filesystem>
#include <functional>

class Entorno;
class QWidget;

namespace importacion::ui {

struct Generacion
{
    invoice::BankAccount cuenta; // the account being paid into, as the window shows it
    // Where the document goes without asking (beside the import file the user chose); empty to ask.
    std::filesystem::path documentoJunto;
    // The invoice as the window holds it, asked for once the account passes; it stores a line still being edited
    // first, so the totals count every line.
    std::function<invoice::Invoice()> instantanea;
};

// "Generar Factura". Beside a chosen import file the document is saved without asking and not signed; otherwise
// the user names the file, offered `ultimaRuta`, and it is signed. Returns the name chosen in the save dialog, to
// be offered by the next one; empty when none was chosen.
QString GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos, const QString& ultimaRuta);

} // namespace importacion::ui
