/*
 * UrlCotejo builds the QR verification address from a host choice and four values, and
 * CodificarParametroUrl percent-encodes each value. The first argument picks the test host when
 * true and the production host when false. The '&' in a series number becomes %26, so it cannot
 * break the query.
 */
#include "invoice/UrlCotejo.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlCotejo, EjemploDeLaAgenciaYEntornos)
{
    EXPECT_EQ(invoice::UrlCotejo(true, "89890001K", "12345678&G33", "01-01-2024", "241.4"),
        "https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR?nif=89890001K&numserie=12345678%26G33&fecha=01-01-2024"
        "&importe=241.4");
    EXPECT_EQ(invoice::UrlCotejo(false, "B12345674", "F-0009", "14-12-2026", "1210.00"),
        "https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=B12345674&numserie=F-0009"
        "&fecha=14-12-2026&importe=1210.00");
}

TEST(UrlCotejo, CodificaCadaParametro)
{
    struct Caso
    {
        const char* valor;
        const char* codificado;
    };
    // Only letters, digits and - _ . ~ stay as they are. A space becomes %20, not '+', and a
    // non-ASCII character is encoded byte by byte.
    constexpr Caso kCasos[] = {{"A/B 1", "A%2FB%201"}, {"x=y?z#", "x%3Dy%3Fz%23"}, {"+%", "%2B%25"}, {"Ñ", "%C3%91"},
        {"a-b_c.d~e", "a-b_c.d~e"}, {"", ""}};
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(invoice::CodificarParametroUrl(c.valor), c.codificado);
    }
}

} // namespace
