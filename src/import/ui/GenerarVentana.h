#pragma once
// The main window's "Generar Factura": the invoice checked, its document saved beside the chosen import file or
// where the user says (asking before replacing a file), where it went said, and signing offered. The window passes
// the invoice in; this holds the order of the steps, the rules are the core's.

#include "invoice/Invoice.h"

#include <QString>

#include <filesystem>
#include <functional>

class Entorno;
class QWidget;

namespace importacion::ui {

struct Generacion
{
    invoice::BankAccount cuenta; // the account being paid into
    // Where the document goes without asking (beside the import file the user chose); empty to ask.
    std::filesystem::path documentoJunto;
    // The invoice, asked for once the account passes; it stores a line still being edited first, so the totals
    // count every line.
    std::function<invoice::Invoice()> instantanea;
    // What the save dialog offers: the name from the invoice's series and number, in the folder last used.
    QString propuesto;
};

// "Generar Factura". Returns the path the document was saved to; empty when none was saved.
QString GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos);

} // namespace importacion::ui
