#pragma once
// Where the program keeps its files. A portable copy (its folder writable and holding Registro.Ini) keeps
// everything beside the executable; an installed one keeps the settings under the user's configuration folder
// and the register of issued invoices under the user's data folder, as desktops expect. The schemas come from
// beside the executable (build folder, portable copy) or from the installed share/brasvel.

#include <filesystem>
#include <optional>
#include <string>

namespace base {

inline constexpr const char* kFicheroAjustes = "Registro.Ini"; // its presence marks a portable copy
inline constexpr const char* kCarpetaImporta = "Importa";
inline constexpr const char* kFicheroRegistroFacturas = "Facturas.db";

struct Ubicaciones
{
    bool portatil = false;
    std::filesystem::path ajustes; // Registro.Ini, Concellos.Ini
    std::filesystem::path importa; // Factura.Ini
    std::filesystem::path datos; // the register of issued invoices
    std::filesystem::path registro; // the register's default file: datos / Facturas.db
    std::filesystem::path recursos; // the schemas (and verifactu/ below them)
    bool operator==(const Ubicaciones&) const = default;
};

// What the decision looks at, read from the system by UbicacionesDelSistema; tests fill it by hand.
struct Sistema
{
    std::filesystem::path carpetaPrograma; // the executable's folder
    bool programaEscribible = false;
    std::optional<std::string> home; // HOME
    std::optional<std::string> xdgConfig; // XDG_CONFIG_HOME
    std::optional<std::string> xdgDatos; // XDG_DATA_HOME
};

Ubicaciones DecidirUbicaciones(const Sistema& sistema);
// Everything in `carpeta`, as a portable copy keeps it.
Ubicaciones UbicacionesPortatiles(const std::filesystem::path& carpeta);
// The decision for this process: HOME and the XDG variables of its environment, and whether this user may
// write the program's folder.
Ubicaciones UbicacionesDelSistema(const std::filesystem::path& carpetaPrograma);

// The folder of the running executable (through /proc/self/exe; `argv0` when that cannot be read).
std::filesystem::path CarpetaEjecutable(const char* argv0);

// Makes `carpeta` and every missing folder above it, each new one for this user alone (0700) as the settings
// and the register hold personal data. True when it exists afterwards; otherwise the Spanish reason in `error`.
bool CrearCarpeta(const std::filesystem::path& carpeta, std::string& error);

} // namespace base
