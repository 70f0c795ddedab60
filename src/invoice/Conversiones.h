#pragma once
// Text <-> number and date conversions with the program's number format (decimal comma), and the
// window's display forms.

#include "base/Regional.h"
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
// Quantities and prices with the decimals they have (two at least, up to eight), grouped as amounts are:
// 1500.5 -> "1.500,50", 0.125 -> "0,125".
std::string FormatearDecimales(double valor);
// The one reading of a number the user typed, in a cell, a box or the rate list: TextoANumero's form, or the
// display form with its thousands dots ("1.500,50"). A dot anywhere else ("12.50") makes it no number.
std::optional<double> LeerPantalla(std::string_view texto);
// General number form, up to 15 significant digits, decimal comma, no grouping: 1.5 -> "1,5". Beyond 15
// integer digits or below 0.0001 it turns to the exponent form: 1e20 -> "1E20", 0.00001 -> "1E-5".
std::string FormatearGeneral(double valor);

// The regional short date form lives in base; these names stay for the many callers.
using base::FormatoDesdePatronPosix;
using base::FormatoDesdePatronWindows;
using base::FormatoFecha;
using base::FormatoFechaRegional;
using base::OrdenFecha;

// A date in the short date form: day and month of 1 or 2 digits, a year of 4 digits or of 2, taken as the
// year from 50 years before `hoy` to 49 after it. Blanks around allowed; impossible dates refused.
std::optional<Fecha> TextoAFecha(std::string_view texto, const FormatoFecha& formato, const Fecha& hoy);
// A date as typed into a date box of the window, day first whatever the system's form: day, month and year
// separated by "/", "-" or ".", or the digits alone, two for the day, two for the month and two or four for the
// year ("10122026", "101226"). Years of two digits and blanks around as TextoAFecha; impossible dates refused.
std::optional<Fecha> FechaTecleada(std::string_view texto, const Fecha& hoy);
// Two-digit day and month, four-digit year, in the order and with the separator of `formato`.
std::string FechaATexto(const Fecha& fecha, const FormatoFecha& formato);
// Spanish conversion error shown for a text that is not a date: "'texto' no es una fecha válida".
std::string ErrorFecha(std::string_view texto);
Fecha Hoy();

} // namespace invoice
