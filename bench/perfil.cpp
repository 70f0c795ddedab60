// Figures for the INI layer on import-sized files: load plus one look-up per key (wall and CPU time), and
// peak memory of loading files at the read limit, each measured in a child process of its own.
#include "settings/ProfileFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double Cpu()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Reloj()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Escribir(const std::filesystem::path& ruta, const std::string& texto)
{
    std::ofstream(ruta, std::ios::binary).write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

// Runs `medir` in a child so that its peak memory is its own.
void EnHijo(const std::function<void()>& medir)
{
    std::fflush(stdout);
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        medir();
        rusage uso {};
        ::getrusage(RUSAGE_SELF, &uso);
        std::printf("    peak memory %ld MB\n", uso.ru_maxrss / 1024);
        std::fflush(stdout);
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
}

} // namespace

int main()
{
    const auto carpeta
        = std::filesystem::temp_directory_path() / ("brasvel-bench-perfil-" + std::to_string(::getpid()));
    std::filesystem::create_directories(carpeta);
    const char* kClaves[] = {"DESCRIPCION", "CANTIDAD", "PRECIO", "DTO", "IVA"};
    constexpr int kLineas = 100000;

    {
        std::string texto = "[DATOS_GENERALES]\r\nLINEAS=100000\r\n[LINEAS]\r\n";
        for (int i = 1; i <= kLineas; ++i)
            for (const char* k : kClaves)
                texto += std::string(k) + std::to_string(i)
                    + "=\"Valor de prueba de la l\xED"
                      "nea n\xFAmero "
                    + std::to_string(i) + "\"\r\n";
        Escribir(carpeta / "import.ini", texto);
        std::printf("import file, %.1f MB, Windows-1252:\n", static_cast<double>(texto.size()) / 1e6);
    }
    EnHijo([&] {
        const double r0 = Reloj(), c0 = Cpu();
        const settings::ProfileFile ini(carpeta / "import.ini");
        const double r1 = Reloj(), c1 = Cpu();
        std::size_t bytes = 0;
        std::string clave;
        for (int i = 1; i <= kLineas; ++i)
            for (const char* k : kClaves) {
                clave = k;
                clave += std::to_string(i);
                bytes += ini.LeerTexto("lineas", clave).size();
            }
        std::printf("    load %.3f s (cpu %.3f), %d look-ups %.3f s (cpu %.3f), %zu bytes of values\n", r1 - r0,
            c1 - c0, kLineas * 5, Reloj() - r1, Cpu() - c1, bytes);
    });

    // At the read limit: one section of short distinct keys (the largest index).
    {
        std::string claves = "[S]\n";
        for (int i = 0; claves.size() < settings::ProfileFile::kMaxBytes; ++i)
            claves += std::to_string(i) + "=\n";
        Escribir(carpeta / "claves.ini", claves);
    }
    std::printf("64 MiB of short keys in one section:\n");
    EnHijo([&] {
        const double r0 = Reloj();
        const settings::ProfileFile ini(carpeta / "claves.ini");
        const bool hallada = ini.Leer("s", "7000000").has_value();
        std::printf("    load and index %.3f s, key %s\n", Reloj() - r0, hallada ? "found" : "missing");
    });

    // The worst growth: 100 MB of Windows-1252 bytes that each take three bytes in UTF-8.
    Escribir(carpeta / "linea.ini", "[S]\na=1\n" + std::string(100u << 20, '\x80'));
    std::printf("100 MB file, one line of euro signs:\n");
    EnHijo([&] {
        const double r0 = Reloj();
        const settings::ProfileFile ini(carpeta / "linea.ini");
        std::printf("    load %.3f s, truncated %s, a=%s\n", Reloj() - r0, ini.Truncado() ? "yes" : "no",
            ini.LeerTexto("S", "a").c_str());
    });
    std::filesystem::remove_all(carpeta);
}
