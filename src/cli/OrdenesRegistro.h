#pragma once
// brasvel-cli's orders about the register of issued invoices: issue, cancel and register ….

#include <filesystem>
#include <string_view>
#include <vector>

namespace cli {

// The usage text after a Spanish reason on the standard error; exit code 2.
int ErrorDeUso(std::string_view motivo);

int Emitir(const std::vector<std::string_view>& args, const std::filesystem::path& carpetaPrograma);
int Anular(const std::vector<std::string_view>& args, const std::filesystem::path& carpetaPrograma);
int Registro(const std::vector<std::string_view>& args, const std::filesystem::path& carpetaPrograma);

} // namespace cli
