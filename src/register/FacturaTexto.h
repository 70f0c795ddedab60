#pragma once
// An issued invoice as the register stores it: every field of the plain value as text, one a line, with every
// number kept exactly, so that the document written again from it is the very document written at issue.

#include "invoice/Invoice.h"

#include <optional>
#include <string>
#include <string_view>

namespace registro {

std::string GuardarFacturaTexto(const invoice::Invoice& factura);
// None when the text is not one GuardarFacturaTexto wrote.
std::optional<invoice::Invoice> LeerFacturaTexto(std::string_view texto);

} // namespace registro
