/*
 * Checks the cent arithmetic of invoice: rounding a product of two doubles, or one double, to
 * whole cents; percentages of a cent amount; and the text forms of cents and of plain decimals.
 * Each test is a table of inputs beside expected results, so a new case is one more row. The edge
 * rows pin the same handling throughout: results saturate at ±kMaxCentimos, NaN gives 0 and a zero
 * result carries no sign. A seeded random comparison against the local Referencia checks ordinary
 * prices and quantities, whose product is rounded from its 15-significant-digit decimal text.
 */
#include "invoice/Centimos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using invoice::Centimos;
using invoice::kMaxCentimos;

// These feed the edge rows: an infinite factor is expected to saturate to ±kMaxCentimos, while
// infinity × 0 and NaN give 0.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Centimos, ProductoRedondeadoSobreElDecimalTecleado)
{
    struct Caso
    {
        double a, b;
        Centimos cent;
    };
    const Caso casos[] = {
        {5, 0.895, 448}, // 4,475: the double product lies just below the half
        {1, 2.675, 268},
        {1, 1.005, 101},
        {8, 0.125, 100},
        {3, 10.5, 3150},
        {1, 1.02, 102},
        {-1, 0.125, -13}, // halves away from zero on both sides
        {1.125, 2, 225},
        {0.1, 0.2, 2},
        {0.005, 1, 1},
        {-0.0049, 1, 0}, // no negative zero to carry
        {123456789.125, 1, 12345678913},
        {1e-320, 1, 0},
        {1e-200, 1e200, 100},
        {1e308, 1e308, kMaxCentimos}, // saturates, no overflow
        {-1e308, 1e308, -kMaxCentimos},
        {1e15, 100, kMaxCentimos},
        {1e14, 100, kMaxCentimos}, // exactly the bound
        {1e13, 100, 100'000'000'000'000'000},
        {kInf, 2, kMaxCentimos},
        {kInf, -2, -kMaxCentimos},
        {kInf, 0, 0},
        {kNaN, 1, 0},
    };
    // Each row runs as a × b and again as b × a, so RedondearProducto must give the same cents in
    // either order, the infinite and NaN rows included.
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(invoice::RedondearProducto(c.a, c.b), c.cent);
        EXPECT_EQ(invoice::RedondearProducto(c.b, c.a), c.cent);
    }
}

TEST(Centimos, UnSoloValor)
{
    struct Caso
    {
        double valor;
        Centimos cent;
    };
    // 10.555 → 1056 and 2.675 → 268 show that the half of the typed decimal goes up, although the
    // double lies just below it; -0.0 and NaN give 0, and 1e300 saturates.
    const Caso casos[] = {{2.675, 268}, {1.005, 101}, {10.555, 1056}, {-0.005, -1}, {21, 2100}, {10.5, 1050}, {0, 0},
        {-0.0, 0}, {1e300, kMaxCentimos}, {-kInf, -kMaxCentimos}, {kNaN, 0}};
    for (const Caso& c : casos)
        EXPECT_EQ(invoice::RedondearCentimos(c.valor), c.cent) << c.valor;
}

TEST(Centimos, Porcentajes)
{
    struct Caso
    {
        Centimos importe;
        double tasa;
        Centimos cent;
    };
    // Halves of a cent round away from zero: 588 at 12.5 % is 73.5 cents, which becomes 74, and
    // -588 gives -74; an infinite rate on 0 stays 0.
    const Caso casos[] = {
        {588, 12.5, 74}, // 0,735
        {-588, 12.5, -74},
        {4770, 5, 239}, // 2,385
        {102, 15, 15}, // 0,153
        {2700, 15, 405},
        {10000, 7.5, 750},
        {3000, 0, 0},
        {kMaxCentimos, 1e300, kMaxCentimos},
        {-5, kInf, -kMaxCentimos},
        {0, kInf, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(invoice::Porcentaje(c.importe, c.tasa), c.cent) << c.importe << " al " << c.tasa;

    // The rate in hundredths of a percent, as a stored row holds it.
    EXPECT_EQ(invoice::PorcentajeCentesimas(174, 2100), 37); // 0,3654
    // The rate here is in hundredths, so 500 means 5 %: 4770 × 5 % = 238.5 cents, which gives 239,
    // the same as Porcentaje(4770, 5).
    EXPECT_EQ(invoice::PorcentajeCentesimas(4770, 500), 239);
    EXPECT_EQ(invoice::PorcentajeCentesimas(-4770, 500), -239);
    EXPECT_EQ(invoice::PorcentajeCentesimas(10000, 1050), 1050);
    EXPECT_EQ(invoice::PorcentajeCentesimas(kMaxCentimos, kMaxCentimos), kMaxCentimos);
}

// Reference of the rule for realistic inputs: the double product taken to 15 significant digits, then rounded
// to the cent on its decimal text.
Centimos Referencia(double a, double b)
{
    // "%.14e" prints one digit before the point and 14 after it, so digitos holds 15 significant
    // digits of |a·b| and the exponent gives the weight of the first one.
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.14e", std::fabs(a * b));
    std::string digitos;
    const char* p = texto;
    for (; *p != 'e'; ++p)
        if (*p != '.') digitos.push_back(*p);
    const int exponente = std::atoi(p + 1);
    // digitos[i] weighs 10^(exponente - i); the cents run to 10^-2.
    const int n = exponente + 3;
    long long cent = 0;
    for (int i = 0; i < n && i < static_cast<int>(digitos.size()); ++i)
        cent = cent * 10 + (digitos[static_cast<std::size_t>(i)] - '0');
    // A product whose 15 digits end before the hundredths, such as 1e16, is padded with zeros up
    // to the cent.
    for (int i = static_cast<int>(digitos.size()); i < n; ++i)
        cent *= 10;
    // n < 0 means a product under 0.001, which leaves 0 cents; with n = 0 (exponent -3) only the
    // rounding digit is read, so 0.005 gives 1 cent.
    if (n >= 0 && n < static_cast<int>(digitos.size()) && digitos[static_cast<std::size_t>(n)] >= '5') ++cent;
    // The sign goes on last, so the rounding above works on the magnitude and is away from zero on
    // both sides; a zero product returns 0.
    return a * b < 0 ? -cent : cent;
}

TEST(Centimos, IgualQueQuinceCifrasEnImportesCorrientes)
{
    // The fixed seed makes every run draw the same 200000 pairs, so a failure can be repeated.
    std::mt19937_64 azar(20250412);
    std::uniform_int_distribution<int> centimos(-500000, 500000), milesimas(0, 200000), tipo(0, 2);
    for (int i = 0; i < 200000; ++i) {
        // Prices to the cent or the tenth of a cent, quantities with up to three decimals.
        const double precio = tipo(azar) == 0 ? centimos(azar) / 1000.0 : centimos(azar) / 100.0;
        const double cantidad = milesimas(azar) / 1000.0;
        ASSERT_EQ(invoice::RedondearProducto(cantidad, precio), Referencia(cantidad, precio))
            << cantidad << " x " << precio;
    }
}

TEST(Centimos, Textos)
{
    struct Caso
    {
        Centimos cent;
        const char* texto;
    };
    // Negatives under one euro keep their minus sign ("-0.05"), and kMaxCentimos, 10^18 cents,
    // prints as 10^16 euros with two decimals.
    const Caso casos[] = {{0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {50, "0.50"}, {123456, "1234.56"}, {-100, "-1.00"},
        {kMaxCentimos, "10000000000000000.00"}, {-kMaxCentimos, "-10000000000000000.00"}};
    for (const Caso& c : casos)
        EXPECT_EQ(invoice::TextoCentimos(c.cent), c.texto);
    EXPECT_EQ(invoice::TextoCentimos(-123456, ','), "-1234,56");
    // EnEuros divides back into a double; the exact comparison holds because both sides are the
    // same division of the cents by 100.
    EXPECT_EQ(invoice::EnEuros(448), 4.48);
    EXPECT_EQ(invoice::EnEuros(-74), -0.74);
}

TEST(Centimos, DecimalesDeCantidadesYPrecios)
{
    struct Caso
    {
        double valor;
        const char* texto;
    };
    // TextoDecimales(v, 2, 8) keeps at least 2 and at most 8 decimals, dropping zeros past the
    // second: 0.125 keeps three, 1.1 is padded to 1.10, a half at the ninth decimal goes away from
    // zero, and NaN or infinity gives empty text.
    const Caso casos[] = {
        {3, "3.00"},
        {2.5, "2.50"},
        {0.125, "0.125"},
        {1.1, "1.10"},
        {0.1 + 0.2, "0.30"}, // 0.30000000000000004 to eight decimals
        {1.123456789, "1.12345679"},
        {1.123456785, "1.12345679"}, // the half goes up
        {-1.123456785, "-1.12345679"},
        {0.000000004, "0.00"},
        {-0.000000004, "0.00"}, // never "-0.00"
        {-0.000000005, "-0.00000001"},
        {-0.0, "0.00"},
        {1e20, "100000000000000000000.00"},
        {123456789.125, "123456789.125"},
        {kNaN, ""},
        {kInf, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(invoice::TextoDecimales(c.valor, 2, 8), c.texto) << c.valor;
}

} // namespace
