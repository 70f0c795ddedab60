#pragma once
// Why a 0 % line carries no VAT: the tax agency's codes for exempt (E1–E6) and not-subject (N1, N2) operations,
// each with the wording the invoice and its document show.

#include <string>
#include <string_view>
#include <vector>

namespace invoice {

struct CausaExencion
{
    std::string_view codigo; // as the billing record writes it: "E1" … "E6", "N1", "N2"
    std::string_view texto; // the legal ground, in Spanish
    bool exenta; // true: exempt (E*); false: not subject (N*)
};

// In the order a list offers them.
const std::vector<CausaExencion>& CausasExencion();

// The cause of `codigo`, or nullptr when it names none.
const CausaExencion* BuscarCausaExencion(std::string_view codigo);

} // namespace invoice
