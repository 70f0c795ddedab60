#pragma once
// Amounts in whole cents and the euro rounding of the stored amounts: the product of numbers as they were
// typed (each the shortest decimal text that reads back as the same double), taken exactly and rounded to the
// cent, halves away from zero. 5 x 0,895 = 4,475 gives 4,48 where rounding the double product gives 4,47.

#include <cstdint>
#include <optional>
#include <string>

namespace invoice {

using Centimos = std::int64_t;

// Exact products of two amounts and sums of many lines; gcc's and clang's 128-bit integer.
__extension__ typedef __int128 Entero128;

// Amounts saturate here instead of overflowing: far beyond any invoice, and beyond what a document may carry.
inline constexpr Centimos kMaxCentimos = 1'000'000'000'000'000'000; // 10^18 cents

// A finite double as the decimal it stands for: mantisa x 10^exponente, from its shortest round-trip text.
struct Decimal
{
    std::int64_t mantisa = 0;
    int exponente = 0;
};
std::optional<Decimal> DecimalDe(double valor);

// R(valor): to the cent, halves away from zero. Beyond kMaxCentimos, and for infinities, the bound with the
// value's sign; NaN gives 0.
Centimos RedondearCentimos(double valor);
// R(a x b), from the exact decimal product.
Centimos RedondearProducto(double a, double b);
// R(importe x tasa / 100): a percentage of an amount, the rate as typed.
Centimos Porcentaje(Centimos importe, double tasa);
// The same with the rate in hundredths of a percent (2100 for 21 %), as a stored rate is held.
Centimos PorcentajeCentesimas(Centimos importe, Centimos tasa);
// A sum of cents brought back within the bounds.
Centimos Acotar(Entero128 suma);

// The nearest double to `c` / 100, whose shortest text is the amount itself.
double EnEuros(Centimos c);
// "-1234.50": no grouping, exactly two decimals, never "-0.00".
std::string TextoCentimos(Centimos c, char separadorDecimal = '.');
// The decimal a double stands for, with at least `minimo` and at most `maximo` decimals (beyond, rounded half
// away from zero): 3 -> "3.00", 0.125 -> "0.125", 1.123456789 -> "1.12345679". Non-finite values give "".
std::string TextoDecimales(double valor, int minimo, int maximo);

} // namespace invoice
