#pragma once
// Text <-> number and date conversions with the program's number format (decimal comma), and the
// window's display forms.

#include "invoice/Invoice.h"

#include <optional>
#include <string>
#include <string_view>

namespace invoice {

// Optional sign, digits, optionally "," and more digits, optionally E and a whole number; blanks around
// allowed. No thousands separator, no decimal point. Non-finite results are refused.
std::optional<double> TextoANumero(std::string_view texto);
// Decimal digits with an optional sign; blanks around allowed.
std::optional<long long> TextoAEntero(std::string_view texto);

// "##,##0.00" with "," and ".": 1234.5 -> "1.234,50", 0 -> "0,00".
std::string FormatearPantalla(double valor);
// General number form, up to 15 significant digits, decimal comma, no grouping: 1.5 -> "1,5".
std::string FormatearGeneral(double valor);

// Order of day, month and year and the separator of the user's short date form.
enum class OrdenFecha { DMA, MDA, AMD };
struct FormatoFecha
{
    OrdenFecha orden = OrdenFecha::DMA;
    char separador = '/';
};
// From the system locale (LC_TIME); C, C.UTF-8 and POSIX count as day/month/year with "/".
FormatoFecha FormatoFechaRegional();
// A date in the short date form; years of 2 digits are taken within 50 years of `hoy`.
std::optional<Fecha> TextoAFecha(std::string_view texto, const FormatoFecha& formato, const Fecha& hoy);
std::string FechaATexto(const Fecha& fecha, const FormatoFecha& formato);
// Spanish conversion error shown for a text that is not a date: "'texto' no es una fecha válida".
std::string ErrorFecha(std::string_view texto);
Fecha Hoy();

} // namespace invoice
