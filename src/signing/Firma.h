#pragma once
// Running the outside signer on an unsigned document: the command to start, composed from the settings, and the
// search for an installed signer.

#include "settings/Registro.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace signing {

// What to start: the program file, its arguments (never through a shell) and the working folder.
struct Orden
{
    std::string programa; // RUTAPROGRAMA + separator + PROGRAMA
    std::vector<std::string> argumentos;
    std::string carpetaTrabajo; // RUTAPROGRAMA
};

struct Resultado
{
    bool iniciado = false;
    std::string error; // the system's text when the program could not start
};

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
