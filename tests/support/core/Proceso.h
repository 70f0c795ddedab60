#pragma once
// Starts a program for a test with an argument list (never through a shell) and waits for it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <random>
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

// The built brasvel-cli (in $BRASVEL_BIN) copied into `carpeta`, which is made: the copy finds beside it only what
// the test puts there. Empty when BRASVEL_BIN is not set.
std::filesystem::path CopiaDelCli(const std::filesystem::path& carpeta);

// Starts the program without waiting for it, its output discarded, for a test that kills it; -1 when it could not
// start. The caller waits for it.
pid_t Lanzar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno = {});

// Kills a program at random moments of its run, for a test of what a kill leaves behind. The moments come from a
// fixed seed, so that a failure repeats; BRASVEL_SEMILLA tries others.
class MuerteAlAzar
{
public:
    MuerteAlAzar();
    unsigned Semilla() const
    {
        return m_semilla;
    }
    // Runs the program once to its end, as Ejecutar does: the time it took is the span the kills spread over.
    SalidaProceso Medir(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno = {});
    std::chrono::microseconds Duracion() const
    {
        return m_duracion;
    }
    // Starts the program, lets it run a random part of the measured time (now and then a little beyond it), kills it
    // and waits for it. The wait is a busy one: a sleep would leave the moment to the scheduler. False when the
    // program could not start or be waited for.
    bool Matar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno = {});

private:
    unsigned m_semilla;
    std::mt19937 m_azar;
    std::chrono::microseconds m_duracion {0};
};

} // namespace prueba
