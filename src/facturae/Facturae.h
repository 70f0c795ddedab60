#pragma once
// The unsigned Facturae 3.2.1 document of one invoice, written as indented UTF-8 text straight to its
// destination, so that a very long invoice never sits in memory as a tree.

#include "invoice/Invoice.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace facturae {

inline constexpr std::string_view kEspacioFirma = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kEspacioFacturae = "http://www.facturae.es/Facturae/2014/v3.2.1/Facturae";

// The withholding rate is not a number (no entry selected): the Spanish conversion error text.
class ErrorConversion : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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
// ErrorConversion leaves `salida` untouched.
void EscribirFacturae(const invoice::Invoice& factura, Salida& salida);

// The document as text; throws ErrorConversion.
std::string ConstruirFacturae(const invoice::Invoice& factura);

// Writes the document to `destino`, replacing an existing file only by a complete new one. False with the
// conversion error or the system's error text in `error`; the old file, if any, is then left as it was.
bool GuardarFacturae(const invoice::Invoice& factura, const std::filesystem::path& destino, std::string& error);

} // namespace facturae
