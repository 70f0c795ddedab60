// Huge or hostile import files get an answer (data or a refusal) in bounded memory and time. Each read runs in
// a child process, so that its peak memory can be measured and a hang can be stopped.

#include "core/TempDir.h"
#include "facturae/Facturae.h"
#include "import/ImportaFactura.h"
#include "invoice/Memoria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr long kMaxMemoriaKb = 512 * 1024;
constexpr int kEsperaMs = 300 * 1000; // far beyond any sane reading, even under the sanitizers

const char* const kCabecera = "[DATOS_GENERALES]\r\nFECHA=15/03/2021\r\n";

struct Respuesta
{
    bool termino = false; // the child answered and exited normally
    bool documento = false; // data accepted and the document built
    std::string mensaje; // refusal message
    long memoriaKb = 0; // child's peak resident size
};

// Reads the import file in a child, applies it and builds its document when accepted.
Respuesta Importar(const fs::path& ruta)
{
    Respuesta r;
    int tubo[2];
    if (::pipe(tubo) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tubo[0]);
        std::string texto;
        const importacion::Lectura lectura = importacion::LeerImportacion(ruta, year {2021} / 3 / 15);
        if (lectura.datos) {
            invoice::Invoice factura;
            factura.tasaIrpf = "0";
            invoice::Memoria lineas;
            importacion::AplicarImportacion(*lectura.datos, factura, lineas);
            factura.lineas = lineas.Filas();
            texto = "D" + std::to_string(facturae::ConstruirFacturae(factura).size());
        } else {
            texto = "E" + lectura.error;
        }
        rusage uso {};
        ::getrusage(RUSAGE_SELF, &uso);
        texto = std::to_string(uso.ru_maxrss) + " " + texto;
        const bool bien = ::write(tubo[1], texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
        ::_exit(bien ? 0 : 1);
    }
    ::close(tubo[1]);

    std::string texto;
    const auto limite = steady_clock::now() + milliseconds(kEsperaMs);
    for (;;) {
        const int quedan = static_cast<int>(duration_cast<milliseconds>(limite - steady_clock::now()).count());
        pollfd p {tubo[0], POLLIN, 0};
        if (quedan <= 0 || ::poll(&p, 1, quedan) == 0) {
            ::kill(pid, SIGKILL); // hung: the test fails on `termino`
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(tubo[0], buf, sizeof buf);
        if (n > 0)
            texto.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    const std::size_t espacio = texto.find(' ');
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || espacio == std::string::npos) return r;
    r.termino = true;
    r.memoriaKb = std::stol(texto.substr(0, espacio));
    r.documento = texto[espacio + 1] == 'D';
    if (!r.documento) r.mensaje = texto.substr(espacio + 2);
    return r;
}

// Writes `cabecera`, then `relleno` repeated up to `bytes` in all, without building it in memory.
fs::path Generar(const TempDir& dir, const std::string& nombre, const std::string& cabecera, const std::string& relleno,
    std::size_t bytes)
{
    const fs::path ruta = dir / nombre;
    std::ofstream f(ruta, std::ios::binary);
    f << cabecera;
    std::string bloque;
    while (!relleno.empty() && bloque.size() < (1u << 20))
        bloque += relleno;
    for (std::size_t escrito = cabecera.size(); !bloque.empty() && escrito < bytes; escrito += bloque.size())
        f.write(bloque.data(), static_cast<std::streamsize>(std::min(bloque.size(), bytes - escrito)));
    return ruta;
}

TEST(Recursos, HugeImportFilesAnswerInBoundedMemory)
{
    TempDir dir;
    struct Caso
    {
        const char* nombre;
        fs::path ruta;
        bool documento;
        const char* mensaje; // part of the refusal
    };
    const Caso casos[] = {
        {"200 MB of lines",
            Generar(dir, "grande.ini", std::string(kCabecera) + "LINEAS=3\r\n[LINEAS]\r\n",
                "NOMBRE1=Servicio de mantenimiento\r\nPRECIO1=10,5\r\n", std::size_t {200} << 20),
            false, "demasiado grande"},
        {"one line of 50 MB",
            Generar(dir, "linea.ini", std::string(kCabecera) + "LINEAS=1\r\n[LINEAS]\r\nNOMBRE1=", "ñx",
                std::size_t {50} << 20),
            true, ""},
        // The largest count accepted: every line is read (as defaults) and goes into the document.
        {"100 000 lines", Generar(dir, "maximo.ini", std::string(kCabecera) + "LINEAS=100000\r\n", "", 0), true, ""},
        {"2 000 000 000 lines", Generar(dir, "lineas.ini", std::string(kCabecera) + "LINEAS=2000000000\r\n", "", 0),
            false, "2.000.000.000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Respuesta r = Importar(c.ruta);
        fs::remove(c.ruta);
        ASSERT_TRUE(r.termino) << "no answer: hung, crashed or killed";
        EXPECT_EQ(r.documento, c.documento) << r.mensaje;
        if (!c.documento) {
            EXPECT_NE(r.mensaje.find(c.mensaje), std::string::npos) << r.mensaje;
        }
        EXPECT_LT(r.memoriaKb, kMaxMemoriaKb);
        std::printf("[ %s: peak %ld MB ]\n", c.nombre, r.memoriaKb / 1024);
    }
}

} // namespace
