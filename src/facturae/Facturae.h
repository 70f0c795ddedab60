#pragma once
// The unsigned Facturae 3.2.1 document of one invoice, written as indented UTF-8 text straight to its
// destination, so that a very long invoice never sits in memory as a tree.

#include "base/Errores.h"
#include "invoice/Invoice.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace base {
class ArchivoAtomico;
}

namespace facturae {

inline constexpr std::string_view kEspacioFirma = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kEspacioFacturae = "http://www.facturae.es/Facturae/2014/v3.2.1/Facturae";

// The withholding rate is not a number (no entry selected): the Spanish conversion error text.
using ErrorConversion = base::ErrorConversion;

// Receives the document text in pieces, in order.
class Salida
{
public:
    virtual ~Salida() = default;
    virtual void Escribir(std::string_view texto) = 0;
};

// The withholding rate of the invoice as a number; ErrorConversion when its text is missing or not a number.
double TasaRetencion(const invoice::Invoice& factura);

// Writes the whole document to `salida`. The withholding rate is read before the first byte, so an
// ErrorConversion leaves `salida` untouched. `urlCotejo`, when not empty, is the tax agency's address for
// checking the issued invoice, written alone as the invoice's additional information.
void EscribirFacturae(const invoice::Invoice& factura, Salida& salida, std::string_view urlCotejo = {});

// The document as text; throws ErrorConversion.
std::string ConstruirFacturae(const invoice::Invoice& factura, std::string_view urlCotejo = {});

// Writes the document to `destino`, replacing an existing file only by a complete new one (a link's target, a
// device or a FIFO as base::ArchivoAtomico does). False with the conversion error or the Spanish message of
// the failed write in `error`; the old file, if any, is then left as it was.
bool GuardarFacturae(const invoice::Invoice& factura, const std::filesystem::path& destino, std::string& error,
    std::string_view urlCotejo = {});
// The same into an output not yet opened, such as the standard output.
bool GuardarFacturae(const invoice::Invoice& factura, base::ArchivoAtomico& destino, std::string& error,
    std::string_view urlCotejo = {});

} // namespace facturae
