/*
 * Starts programs with posix_spawnp. Variables merges the caller's overrides into environ, and
 * Punteros builds the null-terminated pointer arrays into those string vectors, which therefore
 * must outlive the spawn. Ejecutar collects standard output and standard error in a temporary file
 * and waits. Lanzar discards the output and returns the pid. MuerteAlAzar times one full run with
 * Medir, then Matar uses that time to kill later runs, so Medir must come first.
 */
#include "core/Proceso.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace prueba {

std::filesystem::path CopiaDelCli(const std::filesystem::path& carpeta)
{
    const char* bin = std::getenv("BRASVEL_BIN");
    if (!bin) return {};
    std::filesystem::create_directories(carpeta);
    const std::filesystem::path copia = carpeta / "brasvel-cli";
    // With default options copy_file throws if the copy already exists, so each folder takes one
    // call.
    std::filesystem::copy_file(std::filesystem::path(bin) / "brasvel-cli", copia);
    return copia;
}

namespace {

// The test's own environment with `entorno`'s variables added or replacing theirs.
std::vector<std::string> Variables(const std::vector<std::string>& entorno)
{
    std::vector<std::string> variables = entorno;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        bool cambiada = false;
        for (const std::string& nueva : entorno)
            cambiada = cambiada || v.substr(0, v.find('=') + 1) == nueva.substr(0, nueva.find('=') + 1);
        // The overrides come first, and only the inherited entries they do not replace are
        // appended.
        if (!cambiada) variables.emplace_back(v);
    }
    return variables;
}

// The null-terminated array of pointers that the spawn functions take, into `textos`.
std::vector<char*> Punteros(std::vector<std::string>& textos)
{
    std::vector<char*> p;
    for (std::string& t : textos)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

SalidaProceso Ejecutar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno)
{
    SalidaProceso r;
    std::vector<std::string> args = argumentos;
    const std::vector<char*> argv = Punteros(args);

    std::vector<std::string> variables = Variables(entorno);
    const std::vector<char*> envp = Punteros(variables);

    // A file cannot fill up the way a pipe can, so the parent can wait first and read everything
    // afterward.
    std::FILE* salida = std::tmpfile();
    if (!salida) return r;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, fileno(salida), 1);
    posix_spawn_file_actions_adddup2(&acciones, fileno(salida), 2);
    // Standard input is /dev/null, so a program that reads it gets end of file at once.
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (error == 0) {
        int estado = 0;
        // A run ended by a signal leaves codigo at -1.
        if (waitpid(pid, &estado, 0) == pid && WIFEXITED(estado)) r.codigo = WEXITSTATUS(estado);
        // The child shared this file's offset and left it at the end, so reading has to start
        // again from the beginning.
        std::rewind(salida);
        char bloque[4096];
        std::size_t n = 0;
        while ((n = std::fread(bloque, 1, sizeof bloque, salida)) > 0)
            r.salida.append(bloque, n);
    } else {
        r.salida = "no se pudo iniciar " + argumentos.at(0);
    }
    std::fclose(salida);
    return r;
}

pid_t Lanzar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno)
{
    std::vector<std::string> args = argumentos;
    const std::vector<char*> argv = Punteros(args);
    std::vector<std::string> variables = Variables(entorno);
    const std::vector<char*> envp = Punteros(variables);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A spawn failure is reported as -1 whatever posix_spawnp left in pid.
    if (posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&acciones);
    return pid;
}

MuerteAlAzar::MuerteAlAzar()
    : m_semilla([] {
        const char* otra = std::getenv("BRASVEL_SEMILLA");
        // A BRASVEL_SEMILLA value that is not a number parses as 0. Without the variable the seed
        // is a fixed constant.
        return otra ? static_cast<unsigned>(std::strtoul(otra, nullptr, 10)) : 20261214u;
    }())
    , m_azar(m_semilla)
{ }

SalidaProceso MuerteAlAzar::Medir(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno)
{
    const auto antes = std::chrono::steady_clock::now();
    SalidaProceso r = Ejecutar(argumentos, entorno);
    m_duracion = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - antes);
    return r;
}

bool MuerteAlAzar::Matar(const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno)
{
    const pid_t pid = Lanzar(argumentos, entorno);
    if (pid <= 0) return false;
    // The window is 110 % of the measured run. A 2000 µs run gives kill times spread evenly over
    // 0–2200 µs, so about 1 in 11 lands after the measured end.
    const long hasta = static_cast<long>(m_duracion.count()) * 11 / 10;
    const auto momento = std::chrono::steady_clock::now()
        + std::chrono::microseconds(std::uniform_int_distribution<long>(0, hasta)(m_azar));
    while (std::chrono::steady_clock::now() < momento) { }
    ::kill(pid, SIGKILL);
    int estado = 0;
    // Waiting reaps the killed child, so it does not stay behind as a zombie.
    return ::waitpid(pid, &estado, 0) == pid;
}

} // namespace prueba
