// Saves killed at any moment, and saves onto a full disk, leave the complete old file or the complete new
// one, never a torn or empty one, and do not leave temporary files piling up.

#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kArchivos[] = {"Registro.Ini", "factura.xml"};

fs::path Escritor()
{
    const char* bin = std::getenv("BRASVEL_BIN");
    return fs::path(bin ? bin : ".") / "escritor_ini";
}

struct Hijo
{
    pid_t pid = -1;
    int salida = -1; // read end of the child's standard output
};

Hijo Lanzar(const std::vector<std::string>& argumentos)
{
    int tubo[2];
    if (::pipe(tubo) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(tubo[1], STDOUT_FILENO);
        ::close(tubo[0]);
        ::close(tubo[1]);
        std::vector<char*> argv;
        for (const std::string& a : argumentos)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(tubo[1]);
    return {pid, tubo[0]};
}

// Runs the writer to its end; its exit code, and its output in `salida`.
int Ejecutar(const std::vector<std::string>& argumentos, std::string* salida = nullptr)
{
    const Hijo h = Lanzar(argumentos);
    std::string texto;
    char buf[256];
    for (ssize_t n; (n = ::read(h.salida, buf, sizeof buf)) != 0;)
        if (n > 0)
            texto.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(h.salida);
    int estado = 0;
    ::waitpid(h.pid, &estado, 0);
    if (salida) *salida = texto;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// Hidden temporary files beside each destination, by destination.
std::map<std::string, int> Temporales(const fs::path& carpeta)
{
    std::map<std::string, int> n;
    for (const auto& e : fs::directory_iterator(carpeta)) {
        const std::string nombre = e.path().filename().string();
        for (const std::string destino : kArchivos)
            if (nombre.rfind("." + destino + ".", 0) == 0) ++n[destino];
    }
    return n;
}

class CrashSafe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(Escritor())) << Escritor();
        // Three rounds leave version 0 written over version 1; two more, version 1 written over that.
        for (const int rondas : {3, 2}) {
            ASSERT_EQ(Ejecutar({Escritor(), ref.Ruta().string(), std::to_string(rondas)}), 0);
            for (const char* a : kArchivos)
                versiones[a].push_back(LeerFichero(ref / a));
        }
        for (const char* a : kArchivos) {
            ASSERT_NE(versiones[a][0], versiones[a][1]) << a;
            ASSERT_FALSE(versiones[a][0].empty()) << a;
        }
    }

    // The file is one of the two complete versions.
    ::testing::AssertionResult Completo(const fs::path& carpeta, const std::string& archivo)
    {
        const std::string texto = LeerFichero(carpeta / archivo);
        if (texto == versiones[archivo][0] || texto == versiones[archivo][1]) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << archivo << " is neither complete version (" << texto.size() << " bytes, versions of "
            << versiones[archivo][0].size() << " and " << versiones[archivo][1].size() << ")";
    }

    TempDir ref;
    std::map<std::string, std::vector<std::string>> versiones; // version 0 and version 1 of each file
};

TEST_F(CrashSafe, KilledAtRandomMomentsLeavesACompleteFile)
{
    TempDir dir;
    ASSERT_EQ(Ejecutar({Escritor(), dir.Ruta().string(), "2"}), 0);

    // A fixed seed repeats a failure; BRASVEL_SEMILLA tries others.
    const char* otra = std::getenv("BRASVEL_SEMILLA");
    const unsigned semilla = otra ? static_cast<unsigned>(std::strtoul(otra, nullptr, 10)) : 20261214u;
    SCOPED_TRACE("seed " + std::to_string(semilla));
    std::mt19937 azar(semilla);
    constexpr int kMuertes = 300;
    int aMedias = 0; // kills that left a temporary file, i.e. landed inside a save
    // A slow build (sanitizers, a loaded machine) lands few kills inside a save: go on until one does.
    int k = 0;
    for (; k < kMuertes || (aMedias == 0 && k < 10 * kMuertes); ++k) {
        const Hijo h = Lanzar({Escritor(), dir.Ruta().string()});
        ASSERT_GT(h.pid, 0);
        // Wait for some finished saves (none at all: the kill may come before the first one), then a
        // random number of spins so that the kill lands anywhere inside the next save.
        const int avisos = std::uniform_int_distribution<int>(0, 2)(azar);
        char c;
        for (int i = 0; i < avisos && ::read(h.salida, &c, 1) == 1; ++i) { }
        const int vueltas = std::uniform_int_distribution<int>(0, 400000)(azar);
        volatile int giro = 0;
        for (int i = 0; i < vueltas; ++i)
            giro = giro + 1;
        ::kill(h.pid, SIGKILL);
        int estado = 0;
        ::waitpid(h.pid, &estado, 0);
        ::close(h.salida);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the writer ended on its own, status " << estado;

        for (const char* a : kArchivos)
            ASSERT_TRUE(Completo(dir.Ruta(), a)) << "after kill " << k;
        const std::map<std::string, int> temporales = Temporales(dir.Ruta());
        for (const auto& [destino, n] : temporales)
            ASSERT_LE(n, 1) << destino << " after kill " << k;
        if (!temporales.empty()) ++aMedias;
    }
    std::cout << "[ kills survived: " << k << ", of which inside a save: " << aMedias << " ]\n";
    // Otherwise the spins never reach into a save and the test proves nothing.
    EXPECT_GT(aMedias, 0);
}

TEST_F(CrashSafe, FullDiskFailsWithMessageAndKeepsOldFile)
{
    TempDir dir;
    ASSERT_EQ(Ejecutar({Escritor(), dir.Ruta().string(), "3"}), 0); // version 0 of both
    // Room for neither new version.
    const std::size_t limite = std::min(versiones["Registro.Ini"][1].size(), versiones["factura.xml"][1].size()) / 2;
    ASSERT_GT(limite, 0u);

    std::string salida;
    EXPECT_EQ(Ejecutar({Escritor(), dir.Ruta().string(), "lleno", std::to_string(limite)}, &salida), 0) << salida;
    // One message per save, naming the file.
    EXPECT_EQ(salida,
        "No se puede escribir '" + (dir / "Registro.Ini").string() + "': el fichero es demasiado grande\n"
            + "No se puede escribir '" + (dir / "factura.xml").string() + "': el fichero es demasiado grande\n");
    for (const char* a : kArchivos)
        EXPECT_EQ(LeerFichero(dir / a), versiones[a][0]) << a;
    EXPECT_TRUE(Temporales(dir.Ruta()).empty());
}

} // namespace
