#pragma once
// Running the outside signer on an unsigned document: the command to start, composed from the settings.

#include "settings/Registro.h"

#include <string>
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

// Input path with its last three characters replaced by "XSIG".
std::string RutaSalida(const std::string& entrada);
// The words of COMANDO, -i, input, -o, output, the words of FIRMA.
Orden ComponerOrden(const settings::AutoFirmaSettings& ajustes, const std::string& entrada, const std::string& salida);
// Blanks and control characters stripped from both ends.
std::string Recortar(std::string_view texto);

} // namespace signing
