#pragma once
// Registro.Ini in the settings folder (base::Ubicaciones): the issuer, its bank account and the AutoFirma settings.

#include "base/Ubicaciones.h"
#include "invoice/Invoice.h"

#include <filesystem>
#include <optional>
#include <string>

namespace settings {

inline constexpr const char* kRegistroIni = base::kFicheroAjustes;

struct MisDatos
{
    invoice::BankAccount banco;
    // From the first character of PERSONA, case-sensitive: 'J' or 'F'; anything else reads no person key.
    std::optional<invoice::TipoPersona> tipo;
    invoice::Party emisor; // only the keys of `tipo` are filled
    bool operator==(const MisDatos&) const = default;
};

struct AutoFirmaSettings
{
    std::string rutaPrograma; // RUTAPROGRAMA
    std::string programa; // PROGRAMA
    std::string comando; // COMANDO
    std::string firma; // FIRMA
    bool operator==(const AutoFirmaSettings&) const = default;
};

bool ExisteRegistro(const std::filesystem::path& carpeta);
MisDatos LeerMisDatos(const std::filesystem::path& carpeta);
// Writes MISDATOS in the fixed order for the party's type; keys the type does not write keep their values.
bool GuardarMisDatos(const std::filesystem::path& carpeta, const invoice::BankAccount& banco,
    const invoice::Party& emisor, std::string& error);

AutoFirmaSettings LeerAutoFirma(const std::filesystem::path& carpeta);
// The certificate file of the own signer, remembered in AUTOFIRMA as its path only (key CERTIFICADO).
std::string LeerCertificado(const std::filesystem::path& carpeta);
bool GuardarCertificado(const std::filesystem::path& carpeta, const std::string& ruta, std::string& error);
bool GuardarAutoFirma(const std::filesystem::path& carpeta, const AutoFirmaSettings& valores, std::string& error);
// How long the outside signer may run, in whole seconds (key ESPERA of AUTOFIRMA): `porDefecto` when the key is
// missing or holds no positive number; at most a day.
int LeerEsperaFirmador(const std::filesystem::path& carpeta, int porDefecto);
bool GuardarEsperaFirmador(const std::filesystem::path& carpeta, int segundos, std::string& error);

} // namespace settings
