#pragma once
// brasvel-cli's orders about the register of issued invoices: issue, cancel and register ….

#include "base/Ubicaciones.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace cli {

// The usage text after a Spanish reason on the standard error; exit code 2.
int ErrorDeUso(std::string_view motivo);

int Emitir(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Anular(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Registro(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);

} // namespace cli
