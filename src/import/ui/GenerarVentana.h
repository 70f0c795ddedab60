#pragma once
// The main window's "Generar Factura": the invoice checked, issued into the register of issued invoices (which is
// made at first use, the user saying for which of the agency's environments), its document saved beside the chosen
// import file or where the user says (asking before replacing a file) with its PDF copy beside it, where both went
// said, and signing offered.
// The window passes the invoice in; this holds the order of the steps, the rules are the core's.

#include "invoice/Invoice.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class Entorno;
class QWidget;

namespace registro {
class RegistroFacturas;
}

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

struct Generada
{
    QString guardado; // where the document was saved; empty when none was
    std::string serie; // the series of the invoice issued; empty with numSerie when none was issued
    std::string numSerie;
};

// "Generar Factura". An invoice issued whose document could not be written afterwards keeps its place in the
// register: numSerie is then set and guardado empty.
Generada GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos);

// The register the program issues into: the data folder's, or the one BRASVEL_REGISTER names.
std::filesystem::path RutaRegistro(const Entorno& entorno);
// The register, opened when it exists; none, and the Spanish reason in `error` when it exists and cannot be opened.
std::unique_ptr<registro::RegistroFacturas> AbrirExistente(const Entorno& entorno, std::string& error);

} // namespace importacion::ui
