/*
 * Tests the conversions the invoice makes between text and numbers or dates: decimals written with
 * a comma, whole numbers, screen amounts with thousands dots, fixed and general formatting, and
 * the date order and separator taken from POSIX and Windows patterns or from the locale. It also
 * tests reading and writing dates in such a format. Table-driven loops pin the accepted and
 * rejected forms case by case, and the round trips show that formatting and reading back give the
 * same value. Two-digit years are read against a fixed today.
 */
#include "invoice/Conversiones.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using invoice::FormatoFecha;
using invoice::OrdenFecha;
using namespace std::chrono;

// TextoANumero takes a comma as the decimal mark, an optional sign, blanks around the number and
// an exponent in either case. An exponent below the double range gives 0 instead of a failure.
TEST(TextoANumero, FormasAceptadas)
{
    struct Caso
    {
        const char* texto;
        double valor;
    };
    const Caso casos[] = {
        {"12,50", 12.5}, {"12", 12}, {"-3", -3}, {"+3,25", 3.25}, {"  7,5\t", 7.5}, {"0,1", 0.1}, {"1E3", 1000},
        {"2,5e-2", 0.025}, {"1E+2", 100}, {"-0", 0}, {"1E-400", 0}, // below the smallest double: 0
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = invoice::TextoANumero(c.texto);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.valor);
    }
}

// Rejected forms: a dot as decimal mark or thousands separator, a comma without a digit on both
// sides, an exponent with no digits or with a fraction, hex, inf and nan, and an exponent beyond
// the double range (1E400 fails where 1E-400 reads as 0).
TEST(TextoANumero, FormasRechazadas)
{
    for (const char* texto : {"", "   ", "abc", "12.50", "1.250,00", "1 000", ",5", "5,", "1E", "1E2,5", "--1", "+",
             "12a", "0x10", "inf", "nan", "1E400", "-1E999999999999"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(invoice::TextoANumero(texto).has_value());
    }
}

// TextoAEntero accepts blanks around the number, a sign and leading zeros. It rejects a fraction,
// an exponent, a value beyond the integer range and a blank between the sign and the digits.
TEST(TextoAEntero, Formas)
{
    EXPECT_EQ(invoice::TextoAEntero(" 42 "), 42);
    EXPECT_EQ(invoice::TextoAEntero("-7"), -7);
    EXPECT_EQ(invoice::TextoAEntero("+007"), 7);
    for (const char* texto : {"", "1,5", "1E3", "abc", "99999999999999999999", "- 1"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(invoice::TextoAEntero(texto).has_value());
    }
}

// Always two decimals, with thousands grouped by dots. 0.125 rounds up to 0,13, and -0.004 rounds
// to zero and shows no minus sign.
TEST(FormatearPantalla, AgrupaYRedondea)
{
    EXPECT_EQ(invoice::FormatearPantalla(1234.5), "1.234,50");
    EXPECT_EQ(invoice::FormatearPantalla(0), "0,00");
    EXPECT_EQ(invoice::FormatearPantalla(21), "21,00");
    EXPECT_EQ(invoice::FormatearPantalla(-1234567.891), "-1.234.567,89");
    EXPECT_EQ(invoice::FormatearPantalla(0.125), "0,13");
    EXPECT_EQ(invoice::FormatearPantalla(-0.004), "0,00");
}

// Keeps at least two decimals and more when the value has them, so 1500.125 shows three.
TEST(FormatearDecimales, DosComoMinimoYLasQueTenga)
{
    EXPECT_EQ(invoice::FormatearDecimales(120.5), "120,50");
    EXPECT_EQ(invoice::FormatearDecimales(1500.125), "1.500,125");
    EXPECT_EQ(invoice::FormatearDecimales(-1234567), "-1.234.567,00");
    EXPECT_EQ(invoice::FormatearDecimales(0), "0,00");
}

// What a total box shows, or what the user types over it, is read back to the same number.
TEST(LeerPantalla, InversaDeLaFormaMostrada)
{
    for (const double v : {0.0, 21.0, 1234.5, -1234567.89, 0.13, 999999999.99})
        EXPECT_EQ(invoice::LeerPantalla(invoice::FormatearPantalla(v)), v) << v;
    // Typed forms are read too: a comma decimal alone, thousands dots alone, and blanks around the
    // figure. A second comma or a currency sign makes the read fail.
    EXPECT_EQ(invoice::LeerPantalla("1500,5"), 1500.5);
    EXPECT_EQ(invoice::LeerPantalla(" 1.500 "), 1500.0);
    EXPECT_FALSE(invoice::LeerPantalla("").has_value());
    EXPECT_FALSE(invoice::LeerPantalla("1,5,0").has_value());
    EXPECT_FALSE(invoice::LeerPantalla("12 €").has_value());
}

// Up to 15 significant digits with a comma, with trailing zeros dropped. The output switches to an
// exponent below 1E-4 and from 1E15 up. Rounding to 15 digits absorbs binary error: 0.1+0.2 gives
// 0,3, and 9.999999999999996 rounds to 10. Negative zero shows as 0, and infinity as INF.
TEST(FormatearGeneral, QuinceCifrasConComa)
{
    struct Caso
    {
        double valor;
        const char* texto;
    };
    const Caso casos[] = {
        {1.5, "1,5"},
        {3, "3"},
        {0.1 + 0.2, "0,3"},
        {0, "0"},
        {-0.0, "0"},
        {-2.25, "-2,25"},
        {1234567.5, "1234567,5"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1,5E-7"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {2.0 / 3, "0,666666666666667"},
        {9.999999999999996, "10"},
        {0.30000000000000004, "0,3"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.valor);
        EXPECT_EQ(invoice::FormatearGeneral(c.valor), c.texto);
    }
}

// The order follows which of the day, month and year fields comes first. The separator is the
// single character between fields, and '/' is used when there is none. %D reads as month/day/year
// and %F as year-month-day. A pattern with no date fields, or an empty one, gives DMA with '/'.
TEST(FormatoFecha, DesdePatronPosix)
{
    struct Caso
    {
        const char* patron;
        OrdenFecha orden;
        char separador;
    };
    const Caso casos[] = {
        {"%d/%m/%y", OrdenFecha::DMA, '/'},
        {"%d.%m.%Y", OrdenFecha::DMA, '.'},
        {"%m/%d/%Y", OrdenFecha::MDA, '/'},
        {"%Y-%m-%d", OrdenFecha::AMD, '-'},
        {"%D", OrdenFecha::MDA, '/'},
        {"%F", OrdenFecha::AMD, '-'},
        {"%-d/%-m/%Y", OrdenFecha::DMA, '/'},
        {"%Y年%m月%d日", OrdenFecha::AMD, '/'}, // no one-character separator
        {"%d%m%Y", OrdenFecha::DMA, '/'},
        {"", OrdenFecha::DMA, '/'},
        {"%H:%M", OrdenFecha::DMA, '/'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.patron);
        const FormatoFecha f = invoice::FormatoDesdePatronPosix(c.patron);
        EXPECT_EQ(f.orden, c.orden);
        EXPECT_EQ(f.separador, c.separador);
    }
}

// Windows patterns are read the same way from the d, M and y runs, whatever their length. An
// unrecognised pattern gives the DMA '/' default.
TEST(FormatoFecha, DesdePatronWindows)
{
    struct Caso
    {
        const char* patron;
        OrdenFecha orden;
        char separador;
    };
    const Caso casos[] = {
        {"dd/MM/yyyy", OrdenFecha::DMA, '/'},
        {"d.M.yyyy", OrdenFecha::DMA, '.'},
        {"M/d/yyyy", OrdenFecha::MDA, '/'},
        {"yyyy-MM-dd", OrdenFecha::AMD, '-'},
        {"dd-MMM-yy", OrdenFecha::DMA, '-'},
        {"garbage", OrdenFecha::DMA, '/'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.patron);
        const FormatoFecha f = invoice::FormatoDesdePatronWindows(c.patron);
        EXPECT_EQ(f.orden, c.orden);
        EXPECT_EQ(f.separador, c.separador);
    }
}

// Runs with a C locale in the environment and must leave the process's LC_TIME as it found it.
TEST(FormatoFecha, RegionalSinAjustesYLocaleIntacto)
{
    // LC_ALL is saved before the loop and put back or removed after it. The loop only uses EXPECT,
    // so that restore always runs.
    const char* previo = std::getenv("LC_ALL");
    const std::string guardado = previo ? previo : "";
    for (const char* nombre : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(nombre);
        setenv("LC_ALL", nombre, 1);
        std::setlocale(LC_TIME, "C");
        // Under C, POSIX and C.UTF-8 the regional format falls back to DMA with '/'. LC_TIME is
        // then checked so that the call cannot leave the process locale changed.
        const FormatoFecha f = invoice::FormatoFechaRegional();
        EXPECT_EQ(f.orden, OrdenFecha::DMA);
        EXPECT_EQ(f.separador, '/');
        EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    }
    if (previo)
        setenv("LC_ALL", guardado.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// A fixed today makes the two-digit-year window reproducible. With 2024 the window runs from 1974
// to 2073, so 74 reads as 1974 and 73 as 2073.
constexpr invoice::Fecha kHoy {year {2024}, month {6}, day {15}};

TEST(TextoAFecha, SegunElFormato)
{
    struct Caso
    {
        const char* texto;
        FormatoFecha formato;
        invoice::Fecha fecha;
    };
    // A default FormatoFecha is DMA with '/'. Single-digit days and months and blanks around the
    // date are accepted, and 29/02 is valid only in a leap year.
    const Caso casos[] = {
        {"15/03/2021", {}, year {2021} / 3 / 15},
        {"5/3/2021", {}, year {2021} / 3 / 5},
        {"  01/01/2000 ", {}, year {2000} / 1 / 1},
        {"29/02/2024", {}, year {2024} / 2 / 29},
        {"15/03/21", {}, year {2021} / 3 / 15},
        {"15/03/80", {}, year {1980} / 3 / 15},
        {"15/03/74", {}, year {1974} / 3 / 15}, // 50 years back is still in the window
        {"15/03/73", {}, year {2073} / 3 / 15},
        {"03/15/2021", {OrdenFecha::MDA, '/'}, year {2021} / 3 / 15},
        {"2021-03-15", {OrdenFecha::AMD, '-'}, year {2021} / 3 / 15},
        {"15.3.21", {OrdenFecha::DMA, '.'}, year {2021} / 3 / 15},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto f = invoice::TextoAFecha(c.texto, c.formato, kHoy);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(*f, c.fecha);
    }
}

TEST(TextoAFecha, Rechazadas)
{
    // Rejected: impossible days or months, a separator other than the format's, missing or extra
    // parts, a year of three or five digits, a three-digit day, a blank inside, year 0000 and a
    // sign.
    for (const char* texto : {"", "abc", "15/13/2021", "31/04/2021", "29/02/2023", "0/1/2021", "15-03-2021", "15/03",
             "15/03/2021/1", "15/03/021", "15/03/20210", "115/03/2021", "15/ 03/2021", "15/03/0000", "+1/03/2021"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(invoice::TextoAFecha(texto, FormatoFecha {}, kHoy).has_value());
    }
}

// FechaTecleada always reads the day first. Unlike TextoAFecha it takes '/', '-' or '.' or no
// separator at all; 8 digits read as DDMMYYYY and 6 as DDMMYY. Seven or four digits, only two
// parts, extra parts and blanks as separators all fail. 30/12/1899 reads as kFechaCero.
TEST(FechaTecleada, DiaPrimeroConOSinSeparadores)
{
    struct Caso
    {
        const char* texto;
        std::optional<invoice::Fecha> fecha;
    };
    const Caso casos[] = {
        {"10/12/2026", year {2026} / 12 / 10},
        {"1/2/2026", year {2026} / 2 / 1},
        {" 10-12-26 ", year {2026} / 12 / 10},
        {"10.12.2026", year {2026} / 12 / 10},
        {"10122026", year {2026} / 12 / 10},
        {"101226", year {2026} / 12 / 10},
        {"300199", year {1999} / 1 / 30},
        {"30/12/1899", invoice::kFechaCero},
        {"29022024", year {2024} / 2 / 29},
        {"29022023", std::nullopt},
        {"31/02/2026", std::nullopt},
        {"1012202", std::nullopt},
        {"1012", std::nullopt},
        {"10/12", std::nullopt},
        {"10/12/2026/03/2024", std::nullopt},
        {"10 12 2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(invoice::FechaTecleada(c.texto, kHoy), c.fecha);
    }
}

TEST(FechaATexto, IdaYVuelta)
{
    const invoice::Fecha f = year {2021} / 3 / 5;
    // Day and month are padded to two digits and the year is written with four. That lets
    // kFechaCero round-trip through TextoAFecha in each order, even with a '.' separator.
    EXPECT_EQ(invoice::FechaATexto(f, {}), "05/03/2021");
    EXPECT_EQ(invoice::FechaATexto(f, {OrdenFecha::MDA, '/'}), "03/05/2021");
    EXPECT_EQ(invoice::FechaATexto(f, {OrdenFecha::AMD, '-'}), "2021-03-05");
    EXPECT_EQ(invoice::FechaATexto(invoice::kFechaCero, {}), "30/12/1899");
    for (const FormatoFecha& formato :
        {FormatoFecha {}, FormatoFecha {OrdenFecha::MDA, '.'}, FormatoFecha {OrdenFecha::AMD, '-'}})
        EXPECT_EQ(invoice::TextoAFecha(invoice::FechaATexto(invoice::kFechaCero, formato), formato, kHoy),
            invoice::kFechaCero);
}

TEST(ErrorFecha, Texto)
{
    // The message quotes the text it was given.
    EXPECT_EQ(invoice::ErrorFecha("15/13/2021"), "'15/13/2021' no es una fecha válida");
}

} // namespace
