// The base text helpers: trimming, and UTF-8 reading, counting and cutting.

#include "base/Texto.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Recortar, BlancosYControlesEnLosExtremos)
{
    // Whitespace and control characters are stripped from both ends only, so the space inside the
    // path stays.
    EXPECT_EQ(base::RecortarControles(" \t/opt/Auto Firma \r\n"), "/opt/Auto Firma");
    // Bytes 0x01 and 0x1F count as controls, just like CR and LF.
    EXPECT_EQ(base::RecortarControles("\x01/opt\x1f"), "/opt");
    EXPECT_EQ(base::RecortarControles(" \t \n"), "");
    EXPECT_EQ(base::RecortarControles(""), "");
}

TEST(Recortar, SoloLosBlancosPedidos)
{
    struct Caso
    {
        std::string_view texto;
        std::string_view ambos, inicio, final;
    };
    // Space and tab only: a CR, a vertical tab or a blank inside stay.
    const Caso casos[] = {
        {" \ta b\t ", "a b", "a b\t ", " \ta b"},
        {"\r a \r", "\r a \r", "\r a \r", "\r a \r"},
        {"\va\v", "\va\v", "\va\v", "\va\v"},
        {" \t ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.texto)));
        // Recortar trims both ends, RecortarInicio the start only and RecortarFinal the end only.
        // All three use the same default set of space and tab.
        EXPECT_EQ(base::Recortar(c.texto), c.ambos);
        EXPECT_EQ(base::RecortarInicio(c.texto), c.inicio);
        EXPECT_EQ(base::RecortarFinal(c.texto), c.final);
    }
    // A second argument replaces the default set. Here CR is added to it, so the mixed tail of
    // tabs, CRs and spaces is removed completely.
    EXPECT_EQ(base::RecortarFinal("a\t\r \r", " \t\r"), "a");
}

TEST(Utf8, LargoYCorteCuentanCaracteres)
{
    struct Caso
    {
        std::string_view texto;
        std::size_t largo;
        std::size_t maximo;
        std::string_view cortado;
    };
    const Caso casos[] = {
        {"abc", 3, 2, "ab"},
        {"Peña", 4, 3, "Peñ"},
        {"año€😀x", 6, 4, "año€"},
        {"año€😀x", 6, 5, "año€😀"},
        {"€€", 2, 2, "€€"}, // six bytes, two characters: nothing cut
        {"\xFF\xFE!", 3, 1, "\xFF"}, // a broken byte counts as one character
        {"", 0, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.texto)));
        // LargoUtf8 counts characters, not bytes. CortarUtf8 keeps at most `maximo` characters and
        // never splits a multi-byte sequence.
        EXPECT_EQ(base::LargoUtf8(c.texto), c.largo);
        EXPECT_EQ(base::CortarUtf8(c.texto, c.maximo), c.cortado);
    }
}

TEST(Utf8, SoloSecuenciasBienFormadas)
{
    struct Caso
    {
        std::string_view bytes;
        bool valido;
        char32_t cp;
    };
    const Caso casos[] = {
        {"A", true, U'A'},
        {"\xC3\xB1", true, U'ñ'},
        {"\xE2\x82\xAC", true, U'€'},
        {"\xF0\x9F\x98\x80", true, U'😀'},
        {"\xF4\x8F\xBF\xBF", true, 0x10FFFF},
        {"\xC0\x80", false, 0}, // overlong NUL
        {"\xE0\x80\xAF", false, 0}, // overlong '/'
        {"\xF0\x80\x80\xAF", false, 0},
        {"\xF4\x90\x80\x80", false, 0}, // beyond U+10FFFF
        {"\xED\xA0\x80", false, 0}, // a lone surrogate half
        {"\xE2\x82", false, 0}, // cut short
        {"\xC3(", false, 0},
        {"\x80", false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // On success `i` moves past the whole sequence. On failure `i` stays at 0 and `cp` is not
        // relied on.
        std::size_t i = 0;
        char32_t cp = 0;
        EXPECT_EQ(base::LeerCaracterUtf8(c.bytes, i, cp), c.valido);
        EXPECT_EQ(i, c.valido ? c.bytes.size() : 0u);
        if (c.valido) {
            EXPECT_EQ(cp, c.cp);
        }
        // Each case holds exactly one sequence, so EsUtf8 over the whole text must agree with the
        // single read.
        EXPECT_EQ(base::EsUtf8(c.bytes), c.valido);
    }
    // Surrogate halves only when asked for: they stand for the unpaired halves of a UTF-16 file.
    std::size_t i = 0;
    char32_t cp = 0;
    // The fourth argument lets a surrogate half through; without it the same bytes fail in the
    // table above.
    EXPECT_TRUE(base::LeerCaracterUtf8("\xED\xA0\x80", i, cp, true));
    EXPECT_EQ(cp, char32_t {0xD800});
}

TEST(Utf8, SaneadoCambiaCadaByteRotoPorFffd)
{
    EXPECT_EQ(base::Utf8Saneado("Peña"), "Peña");
    // Each broken byte becomes its own replacement character. The cut-short two-byte sequence at
    // the end therefore gives two replacements.
    EXPECT_EQ(base::Utf8Saneado("<\xFF>\xE2\x82"), "<\xEF\xBF\xBD>\xEF\xBF\xBD\xEF\xBF\xBD");
    std::string s;
    for (const char32_t cp : {U'a', U'ñ', U'€', U'😀'})
        base::AnadirUtf8(s, cp);
    EXPECT_EQ(s, "añ€😀");
}

} // namespace
