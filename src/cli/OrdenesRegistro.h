#pragma once
// brasvel-cli's orders about the register of issued invoices: issue, cancel, correct, pdf, send and register ….

#include "base/Ubicaciones.h"
#include "facturae/Comprobacion.h"
#include "invoice/Invoice.h"
#include "signing/Certificado.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The usage text after a Spanish reason on the standard error; exit code 2.
int ErrorDeUso(std::string_view motivo);

// The import file read as `convert` and `issue` read it: what was taken only in part and the characters the
// document leaves out are said on the standard error as "aviso:" lines; the invoice's own problems are added to
// `problemas`.
std::optional<invoice::Invoice> ImportarConAvisos(const std::filesystem::path& ajustes,
    const std::filesystem::path& entrada, const std::string& tasa, const invoice::Fecha& hoy, std::string& error,
    std::vector<facturae::Problema>& problemas);

int Emitir(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Anular(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Registro(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Corregir(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);
int Pdf(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones);

// The certificate's password, or none with the reason in the string.
using FuenteClave = std::function<std::optional<signing::Secreto>(std::string& error)>;
int Enviar(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones, const FuenteClave& clave);

} // namespace cli
