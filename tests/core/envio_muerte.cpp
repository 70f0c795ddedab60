// brasvel-cli send killed at any moment of its exchange with a server of our own: after each kill the register's
// chain is whole and the records of the message are either all answered or all still pending; a last send
// settles everything.

#include "core/Agencia.h"
#include "core/Pki.h"
#include "core/Proceso.h"
#include "core/ServidorAgencia.h"
#include "core/TempDir.h"
#include "register/Emitidas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using prueba::ServidorAgencia;

// Runs the command-line tool's send against a local test server and kills it at random moments,
// checking the register after each kill. The server answers every request with HTTP 200 and a
// reply built from the request body. Each round issues one more invoice through emitir, counts the
// pending records, kills one send, then reopens the register. The register's chain must verify,
// and the pending count must be either unchanged or zero. A final uninterrupted send must leave
// nothing pending. The first send is timed with Medir before any Matar, and the two counters only
// feed the printed summary.
std::string Ini(int n)
{
    return "[DATOS_GENERALES]\nSERIE=K\nFACTURA=" + std::to_string(n)
        + "\nFECHA=02/06/2025\nLINEAS=1\n[VENDEDOR]\nENTIDAD=2100\nOFICINA=0001\nDC=06\nCUENTA=1234567890\n"
          "PERSONA=J\nNOMBRE=Talleres Díaz S.L.\nDIRECCION=Rúa Nova, 12\nCP=27001\nPOBLACION=Lugo\nPROVINCIA=Lugo\n"
          "NIF=B27000001\n[COMPRADOR]\nPERSONA=J\nNOMBRE=Cliente S.A.\nDIRECCION=Praza Maior, 1\nCP=15001\n"
          "POBLACION=A Coruña\nPROVINCIA=A Coruña\nNIF=A15000001\n[LINEAS]\nNOMBRE1=Servicio\nPRECIO1=10\n"
          "CANTIDAD1=3\nIVA1=21\n";
}

TEST(EnvioMatado, CadenaEnteraYCadaMensajeGuardadoEnteroONada)
{
    const char* bin = std::getenv("BRASVEL_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    const std::string cli = (fs::path(bin) / "brasvel-cli").string();
    const fs::path registro = dir / "Facturas.db";
    prueba::Pki pki(dir / "pki");
    pki.Certificado("servidor", "/CN=127.0.0.1/O=Agencia de pruebas", 2);
    // The client certificate's serialNumber carries the same NIF as the seller in Ini, B27000001.
    pki.Certificado("cliente", "/CN=Talleres Diaz/serialNumber=IDCES-B27000001", 3);
    const fs::path p12 = pki.Pkcs12("cliente", "clave", prueba::Pki::Cifrado::Actual, "cliente.p12");
    // No wait between messages, so that every send goes at once.
    ServidorAgencia servidor(pki.Carpeta() / "servidor.pem", pki.Carpeta() / "servidor.key", pki.Ca(),
        [](const ServidorAgencia::Peticion& p) {
            // Every request gets status 200 and an answer made from its own body. The inner lambda
            // gives each received record a default Contestacion.
            return ServidorAgencia::Contestar {ServidorAgencia::Contestar::Accion::Responder, 200,
                prueba::RespuestaAgencia(
                    p.cuerpo, [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; }, 0)};
        });
    // The certificate password here is the same "clave" given to Pkcs12 above.
    const std::vector<std::string> entorno {"LC_ALL=C.UTF-8", "BRASVEL_REGISTER=", "BRASVEL_CERT_PASSWORD=clave"};
    const std::vector<std::string> enviar {cli, "send", "--cert", p12.string(), "--endpoint", servidor.Direccion(),
        "--ca", pki.Ca().string(), "--register", registro.string()};
    // Every issue writes to the same doc.xml, because only the register is checked here. An ASSERT
    // failure inside this lambda records the failure and returns from the lambda only.
    const auto emitir = [&](int n) {
        const fs::path ini = dir.Escribir("in/" + std::to_string(n) + ".ini", Ini(n));
        const prueba::SalidaProceso s = prueba::Ejecutar(
            {cli, "issue", ini.string(), "-o", (dir / "doc.xml").string(), "--register", registro.string()}, entorno);
        ASSERT_EQ(s.codigo, 0) << s.salida;
    };

    prueba::MuerteAlAzar muerte;
    SCOPED_TRACE("seed " + std::to_string(muerte.Semilla()));
    // How long one whole send takes here, so that the kills spread over all of one.
    emitir(0);
    const prueba::SalidaProceso primera = muerte.Medir(enviar, entorno);
    ASSERT_EQ(primera.codigo, 0) << primera.salida;

    constexpr int kMuertes = 60;
    int nada = 0, todo = 0;
    for (int k = 1; k <= kMuertes; ++k) {
        emitir(k);
        // Counted before the kill so the count after it can be compared with it.
        const std::int64_t pendientes = registro::RegistroFacturas::Abrir(registro)->ContarPendientes();
        ASSERT_TRUE(muerte.Matar(enviar, entorno));

        auto r = registro::RegistroFacturas::Abrir(registro);
        const std::vector<registro::Fallo> fallos = r->Verificar();
        ASSERT_TRUE(fallos.empty()) << "after kill " << k << ": registro " << fallos[0].id << ": " << fallos[0].texto;
        const std::int64_t quedan = r->ContarPendientes();
        // Example: with 3 records pending before the kill, 3 or 0 afterwards passes, while 1 or 2
        // fails.
        ASSERT_TRUE(quedan == pendientes || quedan == 0)
            << "after kill " << k << ": " << quedan << " of " << pendientes << " still pending";
        ++(quedan == 0 ? todo : nada);
    }
    // Run with no kill, so it must settle whatever the killed rounds left pending.
    const prueba::SalidaProceso ultima = prueba::Ejecutar(enviar, entorno);
    EXPECT_EQ(ultima.codigo, 0) << ultima.salida;
    EXPECT_EQ(registro::RegistroFacturas::Abrir(registro)->ContarPendientes(), 0);
    std::cout << "[ one send: " << muerte.Duracion().count() / 1000 << " ms; after " << kMuertes << " kills: " << todo
              << " messages stored, " << nada << " left pending ]\n";
}

} // namespace
