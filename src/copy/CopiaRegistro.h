#pragma once
// The copy of an invoice as the register issued it: what the window and brasvel-cli both make the PDF from.

#include "copy/Copia.h"
#include "register/Emitidas.h"

#include <optional>
#include <string_view>

namespace copia {

// The issued invoice `numSerie` with the data of its record (number, issuer's NIF, date, ImporteTotal as
// written), the register's environment and whether it is cancelled; none when the number was never issued.
// Throws registro::ErrorRegistro when the register cannot be read.
std::optional<DatosCopia> DatosDeRegistro(registro::RegistroFacturas& registro, std::string_view numSerie);

} // namespace copia
