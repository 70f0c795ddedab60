#pragma once
// The tax agency's address for checking an issued invoice: what the tax QR of the printed copy encodes and what
// the electronic document carries as a field of its own.

#include <string>
#include <string_view>

namespace invoice {

inline constexpr std::string_view kUrlCotejoProduccion
    = "https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR";
inline constexpr std::string_view kUrlCotejoPruebas = "https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR";

// The value of a query parameter: unreserved characters as they are, every other byte of the UTF-8 text as %XX.
std::string CodificarParametroUrl(std::string_view valor);

// The address with its four parameters and no others: the issuer's NIF, the series and number as the billing
// record writes them, the issue date as DD-MM-YYYY and the invoice total exactly as the record's ImporteTotal.
// `pruebas`: the agency's test environment instead of production.
std::string UrlCotejo(
    bool pruebas, std::string_view nif, std::string_view numSerie, std::string_view fecha, std::string_view importe);

} // namespace invoice
