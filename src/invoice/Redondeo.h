#pragma once
// The one two-decimal rounding of the program: on the 18-significant-digit decimal expansion of the
// double, halves away from zero, never a negative zero.

#include <string>

namespace invoice {

// Rounded value as a decimal text without grouping: sign (only when not zero), integer digits, the
// separator, exactly two decimals. Non-finite values give the text of 0.
std::string TextoRedondeado2(double valor, char separadorDecimal, const char* separadorMiles = "");

// The value a numeric edit with two decimals holds once it is set to `valor`.
double Redondear2(double valor);

// VAT rate to the nearest whole number, halves to the even neighbour.
double RedondearTasa(double tasa);

} // namespace invoice
