#pragma once
// Running the outside signer on an unsigned document: the command to start, composed from the settings, and the
// search for an installed signer.

#include "settings/Registro.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signing {

// How long the signer may run when the settings do not say: the user has time to pick a certificate and type its
// password, and a signer that hangs does not hold the window for ever.
inline constexpr std::chrono::seconds kEsperaFirmador {120};

// What to start: the program file, its arguments (never through a shell) and the working folder, and how long it
// may run before it is stopped.
struct Orden
{
    std::string programa; // RUTAPROGRAMA + separator + PROGRAMA
    std::vector<std::string> argumentos;
    std::string carpetaTrabajo; // RUTAPROGRAMA
    std::chrono::milliseconds limite = kEsperaFirmador;
    bool operator==(const Orden&) const = default;
};

struct Resultado
{
    // Why a program that started was stopped before it ended by itself.
    enum class Parada {
        Ninguna,
        Cancelada, // by the user, from the box that waits for it
        TiempoAgotado, // at the time limit
    };

    bool iniciado = false;
    std::string error; // the system's text when the program could not start
    bool terminoBien = true; // false when the program crashed or was killed
    int codigoSalida = 0; // of a program that ended by itself
    Parada parada = Parada::Ninguna;
};

// What the output file was like before the signer ran, to tell a new signed file from an older one.
struct MarcaFichero
{
    bool existe = false;
    std::filesystem::file_time_type modificado {};
    std::uintmax_t tamano = 0;
};
MarcaFichero Marcar(const std::filesystem::path& ruta);

// After a signer that started: the Spanish warning when it ended with an error (an exit code other than 0, or a
// crash) or left no new signed file at `salida`; nothing when the signed file is there and new.
std::optional<std::string> ComprobarFirma(
    const Resultado& resultado, const MarcaFichero& antes, const std::filesystem::path& salida);

// RUTAPROGRAMA as the signer is started: a relative folder is taken from the executable's folder (where a portable
// copy keeps Registro.Ini), not from whatever the working folder is at the time.
std::string CarpetaDelFirmador(const std::string& rutaPrograma, const std::filesystem::path& carpetaPrograma);

// Input path with its last three characters replaced by "XSIG". Only characters of the file name are taken, so the
// signed file always lies in the input's folder.
std::string RutaSalida(const std::string& entrada);
// The words of COMANDO, -i, input, -o, output, the words of FIRMA. Each path is one argument whatever it holds.
Orden ComponerOrden(const settings::AutoFirmaSettings& ajustes, const std::string& entrada, const std::string& salida);

// Which way a document is signed: by the outside signer, or by the program itself with the user's certificate file.
enum class Via {
    AutoFirma,
    Certificado,
};
// "Firmar Factura": the outside signer whenever its folder holds any text at all.
Via ViaFirmarFactura(const settings::AutoFirmaSettings& ajustes);
// After "Generar Factura": the outside signer when its folder holds more than blanks and control characters.
Via ViaTrasGenerar(const settings::AutoFirmaSettings& ajustes);
// The sentence the settings dialog shows for the settings as they stand and the remembered certificate file.
std::string DescribirVia(const settings::AutoFirmaSettings& ajustes, const std::string& certificado);

// Display names (`Name`) of the desktop entries in these folders and their subfolders that carry an `Exec` key,
// sorted. An entry found in an earlier folder hides one with the same id in a later folder; `Hidden=true` counts as
// not installed. Unreadable folders and files add nothing.
std::vector<std::string> ProgramasEnEscritorio(const std::vector<std::filesystem::path>& carpetas);
// $XDG_DATA_HOME/applications (default ~/.local/share/applications), then each of $XDG_DATA_DIRS/applications
// (default /usr/local/share, /usr/share). Relative entries are ignored.
std::vector<std::filesystem::path> CarpetasAplicacionesXdg();
// A name whose upper-case form (only a-z change) contains "AUTOFIRMA".
bool AutoFirmaDetectada(const std::vector<std::string>& nombres);

} // namespace signing
