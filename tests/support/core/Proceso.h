#pragma once
// Starts a program for a test with an argument list (never through a shell) and waits for it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace prueba {

struct SalidaProceso
{
    int codigo = -1; // exit code; -1 when it could not start or did not exit normally
    std::string salida; // standard output and standard error, together
};

// `argumentos[0]` is looked up in PATH. `entorno` adds or replaces variables ("NOMBRE=valor").
SalidaProceso Ejecutar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno = {});

// Starts the program without waiting for it, its output discarded, for a test that kills it; -1 when it could not
// start. The caller waits for it.
pid_t Lanzar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno = {});

} // namespace prueba
