/*
 * Checks how amounts are rounded to two decimals and turned into text. FormatearImporte gives
 * dot-decimal text, and Redondear2 returns the rounded double. RedondearTasa rounds a rate to a
 * whole number, and TextoRedondeado2 adds the separators it is given. The cases pin down results
 * at exact halves, just below halves and on the sign of zero.
 */
#include "invoice/Redondeo.h"
#include "facturae/FormatosTexto.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Caso
{
    double valor;
    const char* texto;
};

constexpr Caso kImportes[] = {
    {0, "0.00"},
    {5, "5.00"},
    {21, "21.00"},
    {0.5, "0.50"},
    {0.05, "0.05"},
    {1234.5, "1234.50"},
    {1234.567, "1234.57"},
    {1000000, "1000000.00"},
    {0.125, "0.13"},
    {-0.125, "-0.13"},
    {2.675, "2.67"},
    {1.005, "1.00"},
    {9.999, "10.00"},
    {0.004, "0.00"},
    {-0.004, "0.00"},
    {-1234.57, "-1234.57"},
    {-0.57, "-0.57"},
    {-0.5, "-0.50"},
    {1234567.891, "1234567.89"},
    {0.995, "0.99"},
    {99.995, "100.00"},
    {1e-300, "0.00"},
    {0.005, "0.01"},
};

TEST(FormatearImporte, TablaDeImportes)
{
    for (const Caso& c : kImportes) {
        SCOPED_TRACE(testing::Message() << "valor=" << c.valor);
        EXPECT_EQ(facturae::FormatearImporte(c.valor), c.texto);
    }
}

TEST(Redondear2, EnLaExpansionDecimal)
{
    EXPECT_EQ(invoice::Redondear2(0.125), 0.13);
    EXPECT_EQ(invoice::Redondear2(-0.125), -0.13);
    EXPECT_EQ(invoice::Redondear2(2.675), 2.67);
    EXPECT_EQ(invoice::Redondear2(1.005), 1.00);
    EXPECT_EQ(invoice::Redondear2(9.999), 10.00);
    // -0.004 rounds to a zero without the minus sign, matching the "0.00" text in the table.
    EXPECT_FALSE(std::signbit(invoice::Redondear2(-0.004)));
    // 27 * 21 / 100 is computed as 567 / 100, so it must compare equal to the literal 5.67.
    EXPECT_EQ(invoice::Redondear2(27.0 * 21 / 100), 5.67);
}

TEST(RedondearTasa, MitadesAlPar)
{
    // Exact halves go to the even integer: 10.5 gives 10, 21.5 gives 22 and 4.5 gives 4.
    EXPECT_EQ(invoice::RedondearTasa(10.5), 10);
    EXPECT_EQ(invoice::RedondearTasa(21.5), 22);
    EXPECT_EQ(invoice::RedondearTasa(4.5), 4);
}

TEST(TextoRedondeado2, AgrupaMiles)
{
    EXPECT_EQ(invoice::TextoRedondeado2(1234.5, ',', "."), "1.234,50");
    EXPECT_EQ(invoice::TextoRedondeado2(0, ',', "."), "0,00");
    EXPECT_EQ(invoice::TextoRedondeado2(-1234567.891, ',', "."), "-1.234.567,89");
    // 999.999 first rounds to 1000.00, so the thousands separator is placed after rounding.
    EXPECT_EQ(invoice::TextoRedondeado2(999.999, ',', "."), "1.000,00");
}

} // namespace
