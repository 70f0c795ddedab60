#pragma once
// Text forms of numbers and dates in the Facturae document.

#include "invoice/Invoice.h"

#include <string>
#include <string_view>

namespace facturae {

// "1234.50": two-decimal rounding, decimal point, no grouping, "0.00" for anything that rounds to zero.
std::string FormatearImporte(double valor);
// "2020-12-03"
std::string FormatearFecha(const invoice::Fecha& fecha);
// Decimal digits of `numero` with leading zeros up to `ancho`; never shortened.
std::string RellenarConCeros(long long numero, int ancho);
// Every non-overlapping occurrence of `patron`, scanned from the left, replaced.
std::string SustituirTexto(std::string_view texto, std::string_view patron, std::string_view reemplazo);
// Tax amount of a line: the "##0.00" text with its comma turned into a point.
std::string TextoImpuestoLinea(double valor);
// Line tax amount text followed by "0000" ("12.500000").
std::string TextoSeisDecimales(double valor);

} // namespace facturae
