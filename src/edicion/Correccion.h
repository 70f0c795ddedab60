#pragma once
// Correcting the billing record of an issued invoice from its corrected import file: the file read as "Capturar
// Datos" reads it, checked as an issue is, and the register's correcting record appended. The one road of the
// window's "Corregir registro…" and of brasvel-cli correct.

#include "invoice/Invoice.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace registro {
class RegistroFacturas;
}

namespace edicion {

struct Correccion
{
    bool hecha = false;
    // What the import took only in part: said, but no obstacle.
    std::vector<std::string> avisos;
    // Why nothing was corrected, one Spanish line each, in the order they are said.
    std::vector<std::string> problemas;
};

// The correcting record of `numSerie` from `fichero`, with the issued invoice's withholding (the record's amounts
// do not change). Refused, with nothing stored, when the number was never issued, the file has problems or is of
// another invoice, or the register refuses it (see RegistroFacturas::Corregir).
Correccion CorregirDesdeFichero(registro::RegistroFacturas& registro, const std::filesystem::path& carpetaAjustes,
    std::string_view numSerie, const std::filesystem::path& fichero, const invoice::Fecha& hoy,
    std::chrono::system_clock::time_point ahora);

} // namespace edicion
