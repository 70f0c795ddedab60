// brasvel-cli as a user runs it: a copy of the executable with its own Registro.Ini beside it.

#include "core/Pki.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "import/ImportaFactura.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRegistro
    = "[MISDATOS]\nENTIDAD=2100\nOFICINA=0001\nDC=12\nCUENTA=1234567890\n"
      "IBAN=ES7921000001121234567890\nPERSONA=J\nNOMBRE=Talleres Díaz S.L.\nNIF=B27000001\n";

fs::path Datos(const char* nombre)
{
    const char* carpeta = std::getenv("BRASVEL_TEST_DATA");
    return fs::path(carpeta ? carpeta : "tests/data") / "import" / nombre;
}

struct Salida
{
    int codigo = -1;
    std::string out;
    std::string err;
};

class Cli : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("BRASVEL_BIN");
        ASSERT_NE(bin, nullptr) << "BRASVEL_BIN not set";
        fs::create_directories(m_dir / "bin");
        fs::copy_file(fs::path(bin) / "brasvel-cli", m_dir / "bin" / "brasvel-cli");
        m_dir.Escribir("bin/Registro.Ini", kRegistro);
    }

    // Runs the copy with the given arguments, in the temp folder, under a locale without regional settings.
    Salida Ejecutar(const std::vector<std::string>& argumentos, const std::vector<std::string>& variables = {})
    {
        std::vector<std::string> args {(m_dir / "bin" / "brasvel-cli").string()};
        args.insert(args.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> entorno {"LC_ALL=C.UTF-8"};
        entorno.insert(entorno.end(), variables.begin(), variables.end());
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 3) != "LC_" && std::string_view(*e).substr(0, 5) != "LANG="
                && std::string_view(*e).substr(0, 22) != "BRASVEL_CERT_PASSWORD=")
                entorno.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : entorno)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string out = (m_dir / "stdout").string(), err = (m_dir / "stderr").string();
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&acciones, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Never a terminal: nothing may wait for a password typed by hand.
        posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
        Salida s;
        pid_t pid = 0;
        const int r = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        if (r != 0) return s;
        int estado = 0;
        if (waitpid(pid, &estado, 0) == pid && WIFEXITED(estado)) s.codigo = WEXITSTATUS(estado);
        s.out = m_dir.Leer("stdout");
        s.err = m_dir.Leer("stderr");
        return s;
    }

    fs::path Importacion(const char* fixture, const char* nombre)
    {
        const fs::path destino = m_dir / "facturas" / nombre;
        fs::create_directories(destino.parent_path());
        fs::copy_file(Datos(fixture), destino);
        return destino;
    }

    static std::string Texto(const pugi::xml_document& doc, const char* xpath)
    {
        return doc.select_node(xpath).node().text().get();
    }

    TempDir m_dir;
};

TEST_F(Cli, ConvertEscribeElDocumentoJuntoAlFichero)
{
    const fs::path entrada = Importacion("completa.ini", "F-0001.ini");
    const Salida s = Ejecutar({"convert", entrada.string()});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out + s.err, "");

    const std::string xml = m_dir.Leer("facturas/F-0001.XML");
    const std::vector<std::string> mensajes = prueba::ValidarXsd(xml);
    EXPECT_TRUE(mensajes.empty()) << prueba::UnirMensajes(mensajes);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    EXPECT_EQ(Texto(doc, "//SellerParty/Individual/Name"), "Ana");
    EXPECT_EQ(Texto(doc, "//InvoiceIssueData/IssueDate"), "2021-03-15");
    EXPECT_EQ(Texto(doc, "//AccountToBeCredited/IBAN"), "ES5812345678010123456789");
    EXPECT_EQ(doc.select_nodes("//AdministrativeCentre").size(), 3u);
    EXPECT_EQ(doc.select_nodes("//Items/InvoiceLine").size(), 3u);
    EXPECT_EQ(Texto(doc, "//InvoiceTotals/InvoiceTotal"), "61.80");
    EXPECT_TRUE(doc.select_node("//TaxesWithheld").node().empty());

    // The program's own code path gives the same bytes.
    std::string error;
    const auto factura = importacion::FacturaImportada(
        m_dir / "bin", entrada, "0", invoice::FormatoFecha {invoice::OrdenFecha::DMA, '/'}, invoice::Hoy(), error);
    ASSERT_TRUE(factura.has_value()) << error;
    ASSERT_TRUE(importacion::GenerarDocumento(*factura, m_dir / "propio.XML", error)) << error;
    EXPECT_EQ(m_dir.Leer("propio.XML"), xml);
}

TEST_F(Cli, SalidaYRetencion)
{
    const fs::path entrada = Importacion("completa.ini", "F.ini");
    const fs::path salida = m_dir / "otra" / "Factura 7.xml";
    fs::create_directories(salida.parent_path());
    const Salida s = Ejecutar({"convert", "--irpf", "15", entrada.string(), "-o", salida.string()});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_FALSE(fs::exists(m_dir / "facturas" / "F.XML"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(salida.c_str()));
    EXPECT_EQ(Texto(doc, "//TaxesWithheld/Tax/TaxRate"), "15.00");
    EXPECT_EQ(Texto(doc, "//InvoiceTotals/TotalTaxesWithheld"), "8.00");
    EXPECT_EQ(Texto(doc, "//InvoiceTotals/InvoiceTotal"), "53.80");
}

TEST_F(Cli, RechazoNoEscribeNada)
{
    struct Caso
    {
        const char* contenido;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"[DATOS_GENERALES]\nFECHA=31/02/2021\n[VENDEDOR]\nENTIDAD=2100\n", "'31/02/2021' no es una fecha válida\n"},
        {"[DATOS_GENERALES]\nFECHA=1/2/2021\nLINEAS=2000000000\n[VENDEDOR]\nENTIDAD=2100\n",
            "El fichero de importación indica 2.000.000.000 líneas; el máximo es 100.000.\n"},
        // The import empties the bank account loaded at start.
        {"[DATOS_GENERALES]\nFECHA=1/2/2021\n", "¡¡¡ Debes de cumplimentar los datos bancarios !!!\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const fs::path entrada = m_dir.Escribir("rechazo/F.ini", c.contenido);
        const Salida s = Ejecutar({"convert", entrada.string()});
        EXPECT_EQ(s.codigo, 1);
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err, c.mensaje);
        EXPECT_FALSE(m_dir.Existe("rechazo/F.XML"));
    }
}

TEST_F(Cli, ErroresDeUso)
{
    const fs::path entrada = Importacion("completa.ini", "F.ini");
    const std::vector<std::vector<std::string>> casos = {{}, {"convert"}, {"convert", entrada.string(), "--irpf", "7"},
        {"convert", entrada.string(), "--irpf"}, {"convert", entrada.string(), "--firmar"},
        {"convert", entrada.string(), "otro.ini"}, {"iban"}, {"dc", "12345678"}, {"exportar"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c));
        const Salida s = Ejecutar(c);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_NE(s.err.find("Uso:"), std::string::npos) << s.err;
        EXPECT_FALSE(m_dir.Existe("facturas/F.XML"));
    }
}

TEST_F(Cli, FirmaYComprueba)
{
    prueba::Pki pki(m_dir / "pki");
    pki.Certificado("firmante", "/CN=Ana García - 12345678Z/C=ES", 2);
    const fs::path p12 = pki.Pkcs12("firmante", "secreta", prueba::Pki::Cifrado::Legado, "firmante.p12");
    const fs::path factura = m_dir / "facturas" / "F 1.xml";
    fs::create_directories(factura.parent_path());
    fs::copy_file(Datos("../facturae/completa.xml"), factura);
    const std::string clave = "BRASVEL_CERT_PASSWORD=secreta";

    Salida s = Ejecutar({"sign", factura.string(), "--cert", p12.string()}, {clave});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out + s.err, "");
    const std::string firmada = (m_dir / "facturas/F 1.XSIG").string();
    s = Ejecutar({"verify", firmada});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out.rfind(firmada + ": firmado por Ana García - 12345678Z (NIF 12345678Z) el ", 0), 0u) << s.out;
    EXPECT_NE(s.out.find("\n" + firmada + ": la firma es correcta\n"), std::string::npos) << s.out;
    EXPECT_EQ(s.err, "");

    s = Ejecutar({"sign", factura.string(), "--cert=" + p12.string(), "-o", (m_dir / "otra.XSIG").string()}, {clave});
    EXPECT_EQ(s.codigo, 0) << s.err;
    std::string cambiada = m_dir.Leer("otra.XSIG");
    cambiada.replace(cambiada.find("28.62"), 5, "28.63");
    m_dir.Escribir("otra.XSIG", cambiada);
    // The line of the document's reference in the signature.
    const auto linea = 1 + std::count(cambiada.begin(), cambiada.begin() + cambiada.find("<ds:Reference"), '\n');
    s = Ejecutar({"verify", (m_dir / "otra.XSIG").string(), factura.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err,
        (m_dir / "otra.XSIG").string() + ":" + std::to_string(linea)
            + ": La factura ha cambiado después de firmarla: la huella del documento no coincide.\n" + factura.string()
            + ": El documento no está firmado.\n");
}

TEST_F(Cli, FirmaQueNoSeHace)
{
    prueba::Pki pki(m_dir / "pki");
    pki.Certificado("firmante", "/CN=Ana García/C=ES", 2);
    const fs::path p12 = pki.Pkcs12("firmante", "secreta", prueba::Pki::Cifrado::Actual, "firmante.p12");
    const fs::path factura = m_dir / "F.xml";
    fs::copy_file(Datos("../facturae/completa.xml"), factura);
    struct Caso
    {
        std::vector<std::string> args;
        std::vector<std::string> variables;
        int codigo;
        const char* err; // its beginning
    };
    const Caso casos[] = {
        {{"sign", factura.string(), "--cert", p12.string()}, {"BRASVEL_CERT_PASSWORD=otra"}, 1,
            "La contraseña del certificado «firmante.p12» no es correcta.\n"},
        {{"sign", factura.string(), "--cert", p12.string()}, {}, 1,
            "falta la contraseña del certificado: defina la variable BRASVEL_CERT_PASSWORD\n"},
        {{"sign", factura.string(), "--cert", factura.string()}, {"BRASVEL_CERT_PASSWORD=secreta"}, 1,
            "El fichero «F.xml» no es un certificado"},
        {{"sign", factura.string()}, {"BRASVEL_CERT_PASSWORD=secreta"}, 2, "brasvel-cli: falta el certificado"},
        {{"sign", "--cert", p12.string()}, {"BRASVEL_CERT_PASSWORD=secreta"}, 2, "brasvel-cli: falta la factura"},
        {{"sign", factura.string(), "--cert", p12.string(), "--password", "secreta"}, {}, 2,
            "brasvel-cli: opción desconocida --password"},
        {{"sign", factura.string(), "--cert"}, {}, 2, "brasvel-cli: falta el valor de --cert"},
        {{"verify"}, {}, 2, "brasvel-cli: verify necesita al menos un fichero"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Salida s = Ejecutar(c.args, c.variables);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.err.rfind(c.err, 0), 0u) << s.err;
        EXPECT_EQ(s.out, "");
        EXPECT_FALSE(m_dir.Existe("F.XSIG"));
    }
}

TEST_F(Cli, CuentaBancaria)
{
    struct Caso
    {
        std::vector<std::string> args;
        int codigo;
        const char* out;
    };
    const Caso casos[] = {
        {{"iban", "12345678010123456789"}, 0, "ES5812345678010123456789\n"},
        {{"iban", "1234-5678 01.0123456789"}, 0, "ES5812345678010123456789\n"},
        {{"iban", "ABCD1234"}, 0, "\n"},
        {{"dc", "12345678", "0123456789"}, 0, "01\n"},
        {{"dc", "21000418", "0200051332"}, 0, "45\n"},
        {{"dc", "1234567", "0123456789"}, 1, ""},
        {{"dc", "1234567x", "0123456789"}, 1, ""},
        {{"--version"}, 0, "brasvel-cli 1.0.1.0\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Salida s = Ejecutar(c.args);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.out, c.out);
        EXPECT_EQ(s.err.empty(), c.codigo == 0) << s.err;
    }
}

} // namespace
