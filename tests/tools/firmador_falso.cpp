// Stand-in for the signer in tests. Appends one record per run to the file named by FIRMADOR_REGISTRO, or to
// "firmador.log" in the working folder:
//
//   programa=<argv[0]>
//   carpeta=<working folder>
//   argumento=<argument>      (one line per argument, in order)
//   fin
//
// and, when the file after "-i" exists, writes "FIRMADO:" followed by its content to the file after "-o". Exits
// with 0. Arguments of its own change that: "--codigo=N" exits with N and "--sin-salida" writes no signed file,
// the failures a real signer has; "--ver-entrada" adds after the folder a line "entrada=" with what its standard
// input is: nula (the null device), tuberia, fichero, terminal, cerrada or otra. "--colgado" is a signer that hangs:
// it adds a line "pid=" with its process id before "fin" and then waits for a signal that never comes, until it
// is killed.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace {

const char* EntradaEstandar()
{
    struct stat e
    {
    };
    if (fstat(STDIN_FILENO, &e) != 0) return "cerrada";
    struct stat nula
    {
    };
    if (S_ISCHR(e.st_mode) && stat("/dev/null", &nula) == 0 && e.st_rdev == nula.st_rdev) return "nula";
    if (S_ISFIFO(e.st_mode)) return "tuberia";
    if (S_ISREG(e.st_mode)) return "fichero";
    if (isatty(STDIN_FILENO)) return "terminal";
    return "otra";
}

} // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::filesystem::path carpeta = std::filesystem::current_path(ec);
    const char* variable = std::getenv("FIRMADOR_REGISTRO");
    const std::filesystem::path registro
        = variable != nullptr && *variable != '\0' ? std::filesystem::path(variable) : carpeta / "firmador.log";

    std::ofstream log(registro, std::ios::binary | std::ios::app);
    log << "programa=" << (argc > 0 ? argv[0] : "") << '\n';
    log << "carpeta=" << carpeta.string() << '\n';
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--ver-entrada") == 0) log << "entrada=" << EntradaEstandar() << '\n';
    for (int i = 1; i < argc; ++i)
        log << "argumento=" << argv[i] << '\n';
    bool colgado = false;
    for (int i = 1; i < argc; ++i)
        colgado = colgado || std::strcmp(argv[i], "--colgado") == 0;
    if (colgado) log << "pid=" << ::getpid() << '\n';
    log << "fin\n";
    log.close();
    while (colgado)
        ::pause();

    std::optional<std::string> entrada;
    std::optional<std::string> salida;
    int codigo = 0;
    bool sinSalida = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opcion = argv[i];
        if (opcion == "-i" && !entrada && i + 1 < argc)
            entrada = argv[++i];
        else if (opcion == "-o" && !salida && i + 1 < argc)
            salida = argv[++i];
        else if (opcion.starts_with("--codigo="))
            codigo = std::atoi(opcion.c_str() + std::strlen("--codigo="));
        else if (opcion == "--sin-salida")
            sinSalida = true;
    }
    if (entrada && salida && !sinSalida) {
        std::ifstream in(*entrada, std::ios::binary);
        if (in) {
            const std::string contenido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(*salida, std::ios::binary | std::ios::trunc);
            out << "FIRMADO:" << contenido;
        }
    }
    return codigo;
}
