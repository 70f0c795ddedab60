/*
 * Builds the address a tax QR encodes: the test or production base, followed by nif, numserie,
 * fecha and importe, with each value percent-encoded byte by byte.
 */
#include "invoice/UrlCotejo.h"

namespace invoice {

std::string CodificarParametroUrl(std::string_view valor)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string salida;
    salida.reserve(valor.size());
    for (const char c : valor) {
        // The byte is taken as unsigned so that bytes above 0x7F index kHex by their high and low
        // nibble; a space (0x20) becomes %20.
        const auto b = static_cast<unsigned char>(c);
        const bool libre = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-'
            || b == '.' || b == '_' || b == '~';
        if (libre) {
            salida += c;
        } else {
            salida += '%';
            salida += kHex[b >> 4];
            salida += kHex[b & 0x0F];
        }
    }
    return salida;
}

std::string UrlCotejo(
    bool pruebas, std::string_view nif, std::string_view numSerie, std::string_view fecha, std::string_view importe)
{
    // The parameters always follow the base in this fixed order.
    std::string url(pruebas ? kUrlCotejoPruebas : kUrlCotejoProduccion);
    url += "?nif=" + CodificarParametroUrl(nif);
    url += "&numserie=" + CodificarParametroUrl(numSerie);
    url += "&fecha=" + CodificarParametroUrl(fecha);
    url += "&importe=" + CodificarParametroUrl(importe);
    return url;
}

} // namespace invoice
