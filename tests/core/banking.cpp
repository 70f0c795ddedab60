#include "banking/Banking.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct CasoDc
{
    const char* entidadOficina;
    const char* cuenta;
    int dc;
};

constexpr CasoDc kDigitosControl[] = {
    {"12345678", "0123456789", 1}, {"21000418", "0200051332", 45}, {"00000000", "0000000000", 0}, // 11 becomes 0
    {"30000000", "1000000000", 11}, // 10 becomes 1, on both digits
    {"123456789", "0123456789XYZ", 1}, // only the first 8 and 10 characters are read
    {"123455678", "0123456789", 51}, // a five-character entity shifts the office
};

TEST(CalcularDC, DigitosDeControl)
{
    for (const CasoDc& c : kDigitosControl) {
        SCOPED_TRACE(testing::Message() << c.entidadOficina << " " << c.cuenta);
        EXPECT_EQ(banking::CalcularDC(c.entidadOficina, c.cuenta), c.dc);
    }
}

struct CasoError
{
    const char* entidadOficina;
    const char* cuenta;
    const char* mensaje;
};

constexpr CasoError kErrores[] = {
    {"", "", "'' no es un valor entero válido"}, {"1234567", "0123456789", "'' no es un valor entero válido"},
    {"12345678", "012345678", "'' no es un valor entero válido"},
    {"1234x678", "0123456789", "'x' no es un valor entero válido"},
    {"12345678", "01234 6789", "' ' no es un valor entero válido"},
    {"1234ñ678", "0123456789", "'ñ' no es un valor entero válido"},
    {"12x4y678", "0123456789", "'y' no es un valor entero válido"}, // read from the right
};

TEST(CalcularDC, ErrorDeConversionNombraElCaracterLeido)
{
    for (const CasoError& c : kErrores) {
        SCOPED_TRACE(testing::Message() << "'" << c.entidadOficina << "' '" << c.cuenta << "'");
        try {
            banking::CalcularDC(c.entidadOficina, c.cuenta);
            ADD_FAILURE() << "no error";
        } catch (const banking::ErrorConversion& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
}

struct CasoIban
{
    const char* cuenta;
    const char* iban;
};

constexpr CasoIban kIbanes[] = {
    {"12345678010123456789", "ES5812345678010123456789"},
    {"21000418450200051332", "ES9121000418450200051332"},
    // separators and surrounding blanks or control characters are dropped
    {" \t1234-5678.01/0123 456789\r\n", "ES5812345678010123456789"},
    // two letters: the country; the two characters after them are replaced by fresh check digits
    {"ES0012345678010123456789", "ES5812345678010123456789"},
    {"es99 1234 5678 01 0123456789", "ES5812345678010123456789"},
    {"ES12345678010123456789", "ES85345678010123456789"},
    {"DE00 3704 0044 0532 0130 00", "DE89370400440532013000"},
    {"gb82nwbk60161331926819", "GB29NWBK60161331926819"},
    {"ES", "ES82"},
    // a single leading letter stays in the account
    {"A12345678", "ES53A12345678"},
    {"a12345678", "ES53A12345678"},
    // three or four leading letters, or a letter in fourth place after two
    {"ESP12345678", ""},
    {"ESPA12345678", ""},
    {"ES1A2345678", ""},
    // nothing left
    {"", ""},
    {" \t\n ", ""},
    {"-- ./ --", ""},
    // 34 characters at most, inner blanks and non-ASCII characters each counting once
    {"1234 5678 01 0123456789          x", "ES8912345678010123456789X"},
    {"12345678010123456789ññññññññññññññ", "ES5812345678010123456789"},
    {"1234 5678 01 0123456789           x", ""},
};

TEST(CalcularIBAN, TextosDeCuenta)
{
    for (const CasoIban& c : kIbanes) {
        SCOPED_TRACE(testing::Message() << "'" << c.cuenta << "'");
        EXPECT_EQ(banking::CalcularIBAN(c.cuenta), c.iban);
    }
}

TEST(CalcularIBAN, ElResultadoSiemprePasaLaComprobacion)
{
    // Letters turn into two digits each, so these texts take many pieces in the reduction; every piece boundary
    // must keep the remainder. Up to 30 characters, so that the result stays within the IBAN length.
    const std::string juego = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabz -.";
    std::mt19937 azar(20240611);
    std::uniform_int_distribution<std::size_t> largo(1, 30);
    std::uniform_int_distribution<std::size_t> indice(0, juego.size() - 1);
    int comprobados = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string cuenta;
        for (std::size_t n = largo(azar); n > 0; --n)
            cuenta += juego[indice(azar)];
        const std::string iban = banking::CalcularIBAN(cuenta);
        if (iban.size() < 5) continue;
        ++comprobados;
        ASSERT_TRUE(banking::IbanValido(iban)) << cuenta << " -> " << iban;
    }
    EXPECT_GT(comprobados, 5000);
}

// The four parts joined as they stand, the IBAN field itself not read.
TEST(IbanDeCuenta, PartesUnidas)
{
    EXPECT_EQ(banking::IbanDeCuenta({"2100", "0418", "45", "0200051033", "ES00 viejo"}), "ES1621000418450200051033");
    EXPECT_EQ(banking::IbanDeCuenta({"2100", "0418", "", "0200051033", ""}), "ES10210004180200051033");
    EXPECT_EQ(banking::IbanDeCuenta({}), banking::CalcularIBAN(""));
}

TEST(IbanValido, ComprobacionIso13616)
{
    EXPECT_TRUE(banking::IbanValido("ES9121000418450200051332"));
    EXPECT_TRUE(banking::IbanValido("GB29NWBK60161331926819"));
    EXPECT_FALSE(banking::IbanValido("ES9121000418450200051333")); // one digit changed
    EXPECT_FALSE(banking::IbanValido("ES1921000418450200051332")); // check digits swapped
    EXPECT_FALSE(banking::IbanValido("es9121000418450200051332"));
    EXPECT_FALSE(banking::IbanValido("ES91 2100 0418 4502 0005 1332"));
    EXPECT_FALSE(banking::IbanValido("ES82"));
    EXPECT_FALSE(banking::IbanValido(""));
}

} // namespace
