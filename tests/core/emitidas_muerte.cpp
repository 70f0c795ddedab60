// brasvel-cli issue killed at any moment, two hundred times over one register: after each kill the chain is
// whole, and every document on disk has its invoice and record in the register (an invoice stored whose document
// was not written yet is fine: its document can be written again from the register).

#include "core/Proceso.h"
#include "core/TempDir.h"
#include "register/Emitidas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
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

const std::vector<std::string> kEntorno {"LC_ALL=C.UTF-8", "BRASVEL_REGISTER="};

TEST(EmisionMatada, CadenaEnteraYCadaDocumentoConSuRegistro)
{
    const char* bin = std::getenv("BRASVEL_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    const fs::path cli = fs::path(bin) / "brasvel-cli";
    const fs::path registro = dir / "Facturas.db";

    prueba::MuerteAlAzar muerte;
    SCOPED_TRACE("seed " + std::to_string(muerte.Semilla()));
    // How long one issue takes here, so that the kills spread over the whole of one.
    {
        const fs::path ini = dir.Escribir("in/0.ini", Ini(0));
        const prueba::SalidaProceso s = muerte.Medir(
            {cli.string(), "issue", ini.string(), "-o", (dir / "K-0.xml").string(), "--register", registro.string()},
            kEntorno);
        ASSERT_EQ(s.codigo, 0) << s.salida;
    }

    constexpr int kMuertes = 200;
    int sinNada = 0, soloRegistro = 0, completas = 0;
    for (int k = 1; k <= kMuertes; ++k) {
        const std::string numSerie = "K-" + std::to_string(k);
        const fs::path ini = dir.Escribir("in/" + std::to_string(k) + ".ini", Ini(k));
        const fs::path doc = dir / (numSerie + ".xml");
        ASSERT_TRUE(muerte.Matar(
            {cli.string(), "issue", ini.string(), "-o", doc.string(), "--register", registro.string()}, kEntorno));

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
    std::cout << "[ one issue: " << muerte.Duracion().count() / 1000 << " ms; after " << kMuertes
              << " kills: " << sinNada << " not issued, " << soloRegistro << " issued without their document yet, "
              << completas << " complete ]\n";
}

} // namespace
