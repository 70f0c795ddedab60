#pragma once
// The copy of an invoice as the register issued it: what the window and brasvel-cli both make the PDF from.

#include "copy/Copia.h"
#include "register/Emitidas.h"

#include <optional>
#include <string>
#include <string_view>

namespace base {
class ArchivoAtomico;
}

namespace copia {

// The issued invoice `numSerie` with the data of its record (number, issuer's NIF, date, ImporteTotal as
// written), the register's environment and whether it is cancelled; none when the number was never issued.
// Throws registro::ErrorRegistro when the register cannot be read.
std::optional<DatosCopia> DatosDeRegistro(registro::RegistroFacturas& registro, std::string_view numSerie);

// The copy of the issued invoice `numSerie`, as it stands now, written to `destino` (not yet opened) whole or not
// at all. False with the Spanish reason in `error`: a number never issued, a register that cannot be read, a file
// that cannot be written.
bool EscribirCopiaDeRegistro(
    registro::RegistroFacturas& registro, std::string_view numSerie, base::ArchivoAtomico& destino, std::string& error);

} // namespace copia
