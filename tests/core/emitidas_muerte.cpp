// brasvel-cli issue killed at any moment, two hundred times over one register: after each kill the chain is
// whole, and every document on disk has its invoice and record in the register (an invoice stored whose document
// was not written yet is fine: its document can be written again from the register).

#include "core/Proceso.h"
#include "core/TempDir.h"
#include "register/Emitidas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Ini(int n)
{
    return "[DATOS_GENERALES]\nSERIE=K\nFACTURA=" + std::to_string(n)
        + "\nFECHA=02/06/2025\nLINEAS=2\n[VENDEDOR]\nENTIDAD=2100\nOFICINA=0001\nDC=06\nCUENTA=1234567890\n"
          "PERSONA=J\nNOMBRE=Talleres Díaz S.L.\nDIRECCION=Rúa Nova, 12\nCP=27001\nPOBLACION=Lugo\nPROVINCIA=Lugo\n"
          "NIF=B27000001\n[COMPRADOR]\nPERSONA=J\nNOMBRE=Cliente S.A.\nDIRECCION=Praza Maior, 1\nCP=15001\n"
          "POBLACION=A Coruña\nPROVINCIA=A Coruña\nNIF=A15000001\n[LINEAS]\nNOMBRE1=Servicio\nPRECIO1=10\n"
          "CANTIDAD1=3\nIVA1=21\nNOMBRE2=Curso\nPRECIO2=20\nCANTIDAD2=1\nIVA2=0\nEXENCION2=E1\n";
}

pid_t Lanzar(const std::vector<std::string>& argumentos)
{
    return prueba::Lanzar(argumentos, {"LC_ALL=C.UTF-8", "BRASVEL_REGISTER="});
}

TEST(EmisionMatada, CadenaEnteraYCadaDocumentoConSuRegistro)
{
    const char* bin = std::getenv("BRASVEL_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    const fs::path cli = fs::path(bin) / "brasvel-cli";
    const fs::path registro = dir / "Facturas.db";

    // A fixed seed repeats a failure; BRASVEL_SEMILLA tries others.
    const char* otra = std::getenv("BRASVEL_SEMILLA");
    const unsigned semilla = otra ? static_cast<unsigned>(std::strtoul(otra, nullptr, 10)) : 20261214u;
    SCOPED_TRACE("seed " + std::to_string(semilla));
    std::mt19937 azar(semilla);

    // How long one issue takes here, so that the kills spread over the whole of one.
    const auto antes = std::chrono::steady_clock::now();
    {
        const fs::path ini = dir.Escribir("in/0.ini", Ini(0));
        const pid_t pid = Lanzar(
            {cli.string(), "issue", ini.string(), "-o", (dir / "K-0.xml").string(), "--register", registro.string()});
        ASSERT_GT(pid, 0);
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    }
    const auto duracion
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - antes);

    constexpr int kMuertes = 200;
    int sinNada = 0, soloRegistro = 0, completas = 0;
    for (int k = 1; k <= kMuertes; ++k) {
        const std::string numSerie = "K-" + std::to_string(k);
        const fs::path ini = dir.Escribir("in/" + std::to_string(k) + ".ini", Ini(k));
        const fs::path doc = dir / (numSerie + ".xml");
        const pid_t pid
            = Lanzar({cli.string(), "issue", ini.string(), "-o", doc.string(), "--register", registro.string()});
        ASSERT_GT(pid, 0);
        // A busy wait of a random part of one issue's time (now and then a little beyond it), then the kill.
        const auto hasta = std::chrono::steady_clock::now()
            + std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, static_cast<long>(duracion.count()) * 11 / 10)(azar));
        while (std::chrono::steady_clock::now() < hasta) { }
        ::kill(pid, SIGKILL);
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);

        auto r = registro::RegistroFacturas::Abrir(registro, true);
        const std::vector<registro::Fallo> fallos = r->Verificar();
        ASSERT_TRUE(fallos.empty()) << "after kill " << k << ": registro " << fallos[0].id << ": " << fallos[0].texto;
        const bool enRegistro = r->Buscar(numSerie).has_value();
        const bool conDocumento = fs::exists(doc);
        ASSERT_TRUE(enRegistro || !conDocumento) << "a document without its record after kill " << k;
        if (conDocumento) {
            ++completas;
            // Written whole: the very document the register writes again.
            std::string error;
            ASSERT_TRUE(r->EscribirDocumento(numSerie, dir / "otra.xml", error)) << error;
            ASSERT_EQ(LeerFichero(dir / "otra.xml"), LeerFichero(doc)) << "after kill " << k;
        } else if (enRegistro) {
            ++soloRegistro;
        } else {
            ++sinNada;
        }
    }
    std::cout << "[ one issue: " << duracion.count() / 1000 << " ms; after " << kMuertes << " kills: " << sinNada
              << " not issued, " << soloRegistro << " issued without their document yet, " << completas
              << " complete ]\n";
}

} // namespace
