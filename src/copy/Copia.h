#pragma once
// The copy of an issued invoice that a person reads, prints and keeps: an A4 PDF in Spanish with the tax QR at
// the top of its first page. Made without a display, so that every caller gets the same bytes for the same
// invoice: the fonts are embedded and the file carries no creation time.

#include "invoice/Invoice.h"

#include <optional>
#include <string>

namespace base {
class ArchivoAtomico;
}

namespace copia {

// What the copy shows: the invoice as it was issued and the data its billing record holds.
struct DatosCopia
{
    invoice::Invoice factura;
    // As the billing record writes them: the series, "-" and the number ("A-2024-001"), and the issuer's NIF.
    std::string numSerie;
    std::string nifEmisor;
    invoice::Fecha fechaExpedicion = invoice::kFechaCero;
    // Shown only when there is one and it is not the issue date.
    std::optional<invoice::Fecha> fechaOperacion;
    // The record's ImporteTotal, exactly ("1234.56"): the bases plus their VAT, the figure of the QR.
    std::string importeTotal;
    // The register was created for the tax agency's test environment: the QR takes the test address.
    bool pruebas = false;
    bool anulada = false;
    bool operator==(const DatosCopia&) const = default;
};

// The issued data as the invoice alone gives them (series "-" number, the issuer's NIF, the invoice date, the
// total of its lines), for a copy made without the register.
DatosCopia DatosDeFactura(const invoice::Invoice& factura, bool pruebas = false);

// The PDF. No value, with the Spanish reason in `error`, when the copy cannot be made: a withholding rate that
// is not a number, a total that is not the one of the lines, a drawing library that fails.
std::optional<std::string> ConstruirCopia(const DatosCopia& datos, std::string& error);

// Writes the PDF to `destino` (not yet opened), whole or not at all, as every saved document. False with the
// Spanish reason in `error`; an existing file is then left as it was.
bool EscribirCopia(const DatosCopia& datos, base::ArchivoAtomico& destino, std::string& error);

} // namespace copia
