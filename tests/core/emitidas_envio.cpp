// brasvel-cli send, correct and pdf on a register made by brasvel-cli issue, as a user runs them: the records
// sent to a server of our own on 127.0.0.1, a rejected record corrected, the PDF copy of issued invoices.

#include "core/Agencia.h"
#include "core/PaginaPdf.h"
#include "core/Pki.h"
#include "core/Proceso.h"
#include "core/ServidorAgencia.h"
#include "core/TempDir.h"
#include "register/Emitidas.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using prueba::ServidorAgencia;

// One invoice of 2025 with two lines, from the issuer of the test certificate.
std::string Ini(const std::string& numero, const std::string& comprador = "Cliente & Hijos S.A.",
    const std::string& precio = "10,35")
{
    // Two lines, one at 21 % and one at 4 %; `comprador` and `precio` let a corrected invoice
    // change only the buyer's name or also an amount.
    return "[DATOS_GENERALES]\nSERIE=F\nFACTURA=" + numero
        + "\nFECHA=02/06/2025\nLINEAS=2\n[VENDEDOR]\nENTIDAD=2100\nOFICINA=0001\nDC=06\nCUENTA=1234567890\n"
          "PERSONA=J\nNOMBRE=Talleres Díaz S.L.\nDIRECCION=Rúa Nova, 12\nCP=27001\nPOBLACION=Lugo\nPROVINCIA=Lugo\n"
          "NIF=B27000001\n[COMPRADOR]\nPERSONA=J\nNOMBRE="
        + comprador
        + "\nDIRECCION=Praza Maior, 1\nCP=15001\nPOBLACION=A Coruña\nPROVINCIA=A Coruña\nNIF=A15000001\n[LINEAS]\n"
          "NOMBRE1=Servicio\nPRECIO1="
        + precio + "\nCANTIDAD1=2\nDTO1=0\nIVA1=21\nNOMBRE2=Libro\nPRECIO2=20\nCANTIDAD2=1\nDTO2=0\nIVA2=4\n";
}

// The PKI is built once per suite in a shared folder, while each test has its own folder, CLI copy
// and register.
class OrdenesEmitidas : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_carpeta = new TempDir;
        s_pki = new prueba::Pki(s_carpeta->Ruta() / "pki");
        // The server's common name is the loopback address the endpoint uses.
        s_pki->Certificado("servidor", "/CN=127.0.0.1/O=Agencia de pruebas", 2);
        // The client certificate carries the seller's NIF from Ini.
        s_pki->Certificado("cliente", "/CN=Talleres Diaz/serialNumber=IDCES-B27000001", 3);
        // The PKCS#12 password is the one Cli passes in BRASVEL_CERT_PASSWORD.
        s_p12 = new fs::path(s_pki->Pkcs12("cliente", "clave", prueba::Pki::Cifrado::Actual, "cliente.p12"));
    }
    static void TearDownTestSuite()
    {
        // Freed in the reverse order of creation.
        delete s_p12;
        delete s_pki;
        delete s_carpeta;
    }

    void SetUp() override
    {
        ASSERT_FALSE(prueba::CopiaDelCli(m_dir / "bin").empty()) << "BRASVEL_BIN not set";
    }

    prueba::SalidaProceso Cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), (m_dir / "bin" / "brasvel-cli").string());
        // --register goes after the command's own arguments, so every command here targets the
        // test's register.
        args.insert(args.end(), {"--register", Registro().string()});
        return prueba::Ejecutar(args, {"LC_ALL=C.UTF-8", "BRASVEL_REGISTER=", "BRASVEL_CERT_PASSWORD=clave"});
    }

    // Issues F-numero from `ini`, its document into docs/F-numero.xml.
    prueba::SalidaProceso Emitir(const std::string& numero, const std::string& ini, std::vector<std::string> mas = {})
    {
        const fs::path entrada = m_dir.Escribir("in/" + numero + ".ini", ini);
        fs::create_directories(m_dir / "docs");
        std::vector<std::string> args {"issue", entrada.string(), "-o", Documento(numero).string()};
        args.insert(args.end(), mas.begin(), mas.end());
        return Cli(args);
    }

    prueba::SalidaProceso Enviar(const ServidorAgencia& servidor)
    {
        // --ca makes the CLI trust the test CA that signed the server's certificate.
        return Cli(
            {"send", "--cert", s_p12->string(), "--endpoint", servidor.Direccion(), "--ca", s_pki->Ca().string()});
    }

    // A server that answers every record as `decidir` says.
    std::unique_ptr<ServidorAgencia> Servidor(
        std::function<prueba::Contestacion(const prueba::RegistroRecibido&)> decidir)
    {
        // Every request gets HTTP 200 with a body built by RespuestaAgencia from the request body
        // and `decidir`.
        const auto& c = s_pki->Carpeta();
        return std::make_unique<ServidorAgencia>(
            c / "servidor.pem", c / "servidor.key", s_pki->Ca(), [decidir](const ServidorAgencia::Peticion& p) {
                return ServidorAgencia::Contestar {
                    ServidorAgencia::Contestar::Accion::Responder, 200, prueba::RespuestaAgencia(p.cuerpo, decidir, 0)};
            });
    }

    fs::path Registro() const
    {
        return m_dir / "Facturas.db";
    }
    fs::path Documento(const std::string& numero) const
    {
        return m_dir / "docs" / ("F-" + numero + ".xml");
    }
    std::vector<registro::Pendiente> Pendientes()
    {
        // The register is opened again on each call, so the result reflects what the last CLI run
        // stored.
        return registro::RegistroFacturas::Abrir(Registro())->Pendientes();
    }

    static inline TempDir* s_carpeta = nullptr;
    static inline prueba::Pki* s_pki = nullptr;
    static inline fs::path* s_p12 = nullptr;
    TempDir m_dir;
};

TEST_F(OrdenesEmitidas, SendEnviaLoEmitidoYGuardaCadaRespuesta)
{
    ASSERT_EQ(Emitir("1", Ini("1")).codigo, 0);
    ASSERT_EQ(Emitir("2", Ini("2")).codigo, 0);
    // A default Contestacion is answered as Correcto, as the expected output shows.
    const auto servidor = Servidor([](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; });

    const prueba::SalidaProceso s = Enviar(*servidor);
    EXPECT_EQ(s.codigo, 0) << s.salida;
    EXPECT_NE(s.salida.find("F-1: Correcto\nF-2: Correcto\n"), std::string::npos) << s.salida;
    EXPECT_NE(s.salida.find("2 registros contestados: 2 correctos"), std::string::npos) << s.salida;
    const auto recibidas = servidor->Recibidas();
    // Both records go in a single request.
    ASSERT_EQ(recibidas.size(), 1u);
    EXPECT_EQ(prueba::ValidarMensajeAgencia(recibidas[0].cuerpo, "SuministroLR.xsd"), std::vector<std::string> {});
    // Each answer kept with the message's CSV.
    std::vector<std::string> guardadas;
    // Stored answers are walked in order; each keeps its number, state and the CSV the server
    // returned.
    registro::RegistroFacturas::Abrir(Registro())->RecorrerEnvios([&](const registro::EnvioRegistro& e) {
        guardadas.push_back(e.numSerie + " " + std::string(registro::TextoEstadoEnvio(e.estado)) + " " + e.csv);
    });
    EXPECT_EQ(guardadas, (std::vector<std::string> {"F-1 Correcto A-PRUEBA2", "F-2 Correcto A-PRUEBA2"}));

    // Nothing left: nothing is sent.
    const prueba::SalidaProceso otra = Cli({"send", "--cert", s_p12->string(), "--endpoint", servidor->Direccion()});
    EXPECT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_EQ(servidor->Recibidas().size(), 1u);

    // send without a certificate or endpoint is a usage error.
    EXPECT_EQ(Cli({"send"}).codigo, 2);
}

TEST_F(OrdenesEmitidas, CorrectSubsanaUnRegistroRechazadoSinTocarElDocumento)
{
    ASSERT_EQ(Emitir("1", Ini("1")).codigo, 0);
    // The issued document is kept to show below that correcting the record never rewrites it.
    const std::string documento = LeerFichero(Documento("1"));
    // Only the buyer's name changes, which is what a record correction may carry.
    const fs::path corregida = m_dir.Escribir("in/corregida.ini", Ini("1", "Cliente e Fillos S.A."));
    const auto correct = [&](const fs::path& ini) { return Cli({"correct", "F-1", ini.string()}); };

    // Before the agency has answered, there is nothing to correct yet.
    EXPECT_EQ(correct(corregida).codigo, 1);
    ASSERT_EQ(Pendientes().size(), 1u);

    // The lambda holds `estado` by reference, so setting it later turns the server's rejections
    // into acceptances.
    std::string estado = "Incorrecto";
    const auto servidor = Servidor([&](const prueba::RegistroRecibido&) {
        return prueba::Contestacion {estado, estado == "Correcto" ? 0 : 1100, "Valor del NIF incorrecto", ""};
    });
    const prueba::SalidaProceso rechazo = Enviar(*servidor);
    // A rejected record makes send exit with 1 and print the code and message.
    EXPECT_EQ(rechazo.codigo, 1) << rechazo.salida;
    EXPECT_NE(rechazo.salida.find("F-1: Incorrecto (1100) Valor del NIF incorrecto"), std::string::npos)
        << rechazo.salida;

    // Other amounts or another number are another invoice, not a record fix.
    EXPECT_EQ(correct(m_dir.Escribir("in/importe.ini", Ini("1", "Cliente e Fillos S.A.", "11,35"))).codigo, 1);
    EXPECT_EQ(correct(m_dir.Escribir("in/otra.ini", Ini("2"))).codigo, 1);
    // The rejected record has left the queue, and neither refused correction queued anything.
    EXPECT_TRUE(Pendientes().empty());

    // A rejected first record: Subsanacion S, RechazoPrevio X; then, once stored, a plain correction.
    for (const char* rechazoPrevio : {"X", ""}) {
        SCOPED_TRACE(rechazoPrevio);
        const prueba::SalidaProceso s = correct(corregida);
        ASSERT_EQ(s.codigo, 0) << s.salida;
        const auto pendientes = Pendientes();
        ASSERT_EQ(pendientes.size(), 1u);
        EXPECT_EQ(registro::ValorXml(pendientes[0].xml, "sf:Subsanacion"), "S");
        EXPECT_EQ(registro::ValorXml(pendientes[0].xml, "sf:RechazoPrevio").value_or(""), rechazoPrevio);
        EXPECT_EQ(registro::ValorXml(pendientes[0].xml, "sf:NombreRazon"), "Cliente e Fillos S.A.");
        estado = "Correcto";
        EXPECT_EQ(Enviar(*servidor).codigo, 0);
        EXPECT_EQ(prueba::ValidarMensajeAgencia(servidor->Recibidas().back().cuerpo, "SuministroLR.xsd"),
            std::vector<std::string> {});
    }

    const prueba::SalidaProceso v = Cli({"register", "verify"});
    EXPECT_EQ(v.codigo, 0) << v.salida;
    ASSERT_EQ(Cli({"register", "document", "F-1", "-o", (m_dir / "otra-vez.xml").string()}).codigo, 0);
    // The document rebuilt from the register matches the one written at issue, byte for byte.
    EXPECT_EQ(LeerFichero(m_dir / "otra-vez.xml"), documento);
}

TEST_F(OrdenesEmitidas, PdfDeUnaFacturaEmitida)
{
    const fs::path copia = m_dir / "F-1.pdf";
    // --pdf writes the copy next to the XML document.
    const prueba::SalidaProceso s = Emitir("1", Ini("1"), {"--pdf", copia.string()});
    ASSERT_EQ(s.codigo, 0) << s.salida;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(Documento("1").c_str()));
    const std::string url = doc.select_node("//AdditionalData/InvoiceAdditionalInformation").node().text().get();
    ASSERT_TRUE(url.starts_with("https://")) << url;
    // The only QR on page 1 decodes to exactly the address stored in the document.
    EXPECT_EQ(prueba::LeerQr(prueba::RenderizarPagina(copia, 1, m_dir.Ruta())), std::vector<std::string> {url});

    // A cancelled invoice's copy, to standard output.
    ASSERT_EQ(Cli({"cancel", "F-1"}).codigo, 0);
    // "-" sends the PDF to standard output; it is written to a file so pdftotext can read it.
    const prueba::SalidaProceso pdf = Cli({"pdf", "F-1", "-o", "-"});
    ASSERT_EQ(pdf.codigo, 0);
    ASSERT_TRUE(pdf.salida.starts_with("%PDF-")) << pdf.salida.substr(0, 200);
    const fs::path anulada = m_dir.Escribir("anulada.pdf", pdf.salida);
    const prueba::SalidaProceso texto = prueba::Ejecutar({"pdftotext", anulada.string(), "-"});
    // The copy of a cancelled invoice shows the word ANULADA.
    EXPECT_NE(texto.salida.find("ANULADA"), std::string::npos) << texto.salida;

    // An unknown number exits with 1 and leaves no output file.
    EXPECT_EQ(Cli({"pdf", "F-9", "-o", (m_dir / "nada.pdf").string()}).codigo, 1);
    EXPECT_FALSE(fs::exists(m_dir / "nada.pdf"));
}

} // namespace
