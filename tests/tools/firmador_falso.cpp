// Stand-in for the signer in tests. Appends one record per run to the file named by FIRMADOR_REGISTRO, or to
// "firmador.log" in the working folder:
//
//   programa=<argv[0]>
//   carpeta=<working folder>
//   argumento=<argument>      (one line per argument, in order)
//   fin
//
// and, when the file after "-i" exists, writes "FIRMADO:" followed by its content to the file after "-o".
// Always exits with 0, as the program never looks at the signer's exit code.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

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
        log << "argumento=" << argv[i] << '\n';
    log << "fin\n";
    log.close();

    std::optional<std::string> entrada;
    std::optional<std::string> salida;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string opcion = argv[i];
        if (opcion == "-i" && !entrada)
            entrada = argv[++i];
        else if (opcion == "-o" && !salida)
            salida = argv[++i];
    }
    if (entrada && salida) {
        std::ifstream in(*entrada, std::ios::binary);
        if (in) {
            const std::string contenido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(*salida, std::ios::binary | std::ios::trunc);
            out << "FIRMADO:" << contenido;
        }
    }
    return 0;
}
