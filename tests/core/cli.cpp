// brasvel-cli as a user runs it: a copy of the executable with its own Registro.Ini beside it.

#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "import/ImportaFactura.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
    // `sinPrivilegios`: run as root, the copy runs as user nobody, so that permission bits hold for it.
    Salida Ejecutar(const std::vector<std::string>& argumentos, bool sinPrivilegios = false)
    {
        std::vector<std::string> args {(m_dir / "bin" / "brasvel-cli").string()};
        args.insert(args.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> entorno {"LC_ALL=C.UTF-8"};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 3) != "LC_" && std::string_view(*e).substr(0, 5) != "LANG=")
                entorno.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : entorno)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string out = (m_dir / "stdout").string(), err = (m_dir / "stderr").string();
        if (sinPrivilegios && ::geteuid() == 0) return ComoNadie(argv, envp, out, err);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&acciones, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

    Salida ComoNadie(
        const std::vector<char*>& argv, const std::vector<char*>& envp, const std::string& out, const std::string& err)
    {
        constexpr uid_t kNadie = 65534;
        // Everything readable for nobody whatever the umask; no write permission is added.
        fs::permissions(m_dir.Ruta(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        for (const auto& e : fs::recursive_directory_iterator(m_dir.Ruta()))
            if (!e.is_symlink())
                fs::permissions(e.path(),
                    e.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                    fs::perm_options::add);
        Salida s;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::setgroups(0, nullptr) != 0
                || ::setgid(kNadie) != 0 || ::setuid(kNadie) != 0)
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int estado = 0;
        if (pid > 0 && waitpid(pid, &estado, 0) == pid && WIFEXITED(estado)) s.codigo = WEXITSTATUS(estado);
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
    std::vector<facturae::Problema> problemas;
    const auto factura = importacion::FacturaImportada(m_dir / "bin", entrada, "0",
        invoice::FormatoFecha {invoice::OrdenFecha::DMA, '/'}, invoice::Hoy(), error, problemas);
    ASSERT_TRUE(factura.has_value()) << error;
    ASSERT_TRUE(importacion::GenerarDocumento(*factura, m_dir / "propio.XML", problemas, error)) << error;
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

// A file the check lets through; each case below spoils it in one way.
constexpr const char* kValida = "[DATOS_GENERALES]\nSERIE=A\nFACTURA=7\nFECHA=15/03/2021\nVENCIMIENTO=14/04/2021\n"
                                "LINEAS=1\n[VENDEDOR]\nENTIDAD=1234\nOFICINA=5678\nDC=01\nCUENTA=0123456789\n"
                                "PERSONA=J\nNOMBRE=Talleres Diaz S.L.\nDIRECCION=Rua Nova, 12\nCP=27001\n"
                                "POBLACION=Lugo\nPROVINCIA=Lugo\nNIF=B27000001\n[COMPRADOR]\nPERSONA=J\n"
                                "NOMBRE=Cliente S.A.\nDIRECCION=Praza Maior, 1\nCP=15001\nPOBLACION=A Coruna\n"
                                "PROVINCIA=A Coruna\nNIF=A15000001\n[ADMON]\n[LINEAS]\nNOMBRE1=Revision\n"
                                "PRECIO1=10,5\nCANTIDAD1=3\nDTO1=10\nIVA1=21\n";

std::string Cambiar(std::string texto, const std::vector<std::pair<std::string, std::string>>& cambios)
{
    for (const auto& [de, a] : cambios) {
        const auto pos = texto.find(de);
        EXPECT_NE(pos, std::string::npos) << de;
        if (pos != std::string::npos) texto.replace(pos, de.size(), a);
    }
    return texto;
}

TEST_F(Cli, ConvertRechazaLoQueElEsquemaOElPortalNoAdmiten)
{
    struct Caso
    {
        std::vector<std::pair<std::string, std::string>> cambios;
        const char* err; // every problem, one a line, as the import file names the field
    };
    const Caso casos[] = {
        {{}, ""},
        {{{"PROVINCIA=A Coruna", "PROVINCIA=Santa Cruz de Tenerife"}},
            "[COMPRADOR] PROVINCIA: como máximo 20 caracteres; tiene 22\n"},
        {{{"NOMBRE=Cliente S.A.", "NOMBRE=" + std::string(81, 'S')}},
            "[COMPRADOR] NOMBRE: como máximo 80 caracteres; tiene 81\n"},
        {{{"NOMBRE=Talleres Diaz S.L.\nDIRECCION=Rua Nova, 12\nCP=27001\n", ""}, {"NIF=B27000001\n", ""}},
            "[VENDEDOR] NOMBRE: no puede quedar vacío\n[VENDEDOR] CP: deben ser 5 cifras; está vacío\n"
            "[VENDEDOR] NIF: no puede quedar vacío\n"},
        // The numbers that are no numbers come first, then the rest, all at once.
        {{{"PRECIO1=10,5", "PRECIO1=10.50"}, {"FACTURA=7", "FACTURA="}},
            "[LINEAS] PRECIO1: '10.50' no es un número\n[DATOS_GENERALES] FACTURA: no puede quedar vacío\n"},
        {{{"LINEAS=1", "LINEAS=0"}}, "[DATOS_GENERALES] LINEAS: la factura no tiene ninguna línea\n"},
        {{{"LINEAS=1", "LINEAS=uno"}}, "[DATOS_GENERALES] LINEAS: 'uno' no es un número entero\n"},
        {{{"DTO1=10", "DTO1=-5"}}, "[LINEAS] DTO1: el descuento no puede ser negativo; es -5\n"},
        {{{"[ADMON]\n", "[ADMON]\nGESTOR=L01150001\nOFICINA=L01150002\n"}},
            "[ADMON] UNIDAD: una administración necesita los tres códigos\n"},
        {{{"PRECIO1=10,5", "PRECIO1=1E308"}, {"CANTIDAD1=3", "CANTIDAD1=1E308"}},
            "[LINEAS] CANTIDAD1: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es 1E308\n"
            "[LINEAS] PRECIO1: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es 1E308\n"
            "[LINEAS] CANTIDAD1 × PRECIO1: el importe debe quedar por debajo de 1.000.000.000.000 en valor absoluto; "
            "es 10.000.000.000.000.000,00\n"},
        {{{"ENTIDAD=1234", "ENTIDAD=12345678901234567890"}},
            "[VENDEDOR] ENTIDAD+OFICINA+DC+CUENTA (IBAN): no puede quedar vacío\n"},
        {{{"FECHA=15/03/2021", "FECHA=15/03/0999"}},
            "[DATOS_GENERALES] FECHA: el año debe tener cuatro cifras; es 999\n"},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.err);
        const fs::path entrada = m_dir.Escribir("rechazo/F.ini", Cambiar(kValida, c.cambios));
        // Every other case finds a document of that name already there.
        const bool existia = i % 2 == 1;
        if (existia)
            m_dir.Escribir("rechazo/F.XML", "contenido anterior");
        else
            fs::remove(m_dir / "rechazo/F.XML");
        const Salida s = Ejecutar({"convert", entrada.string()});
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err, c.err);
        if (!*c.err) {
            EXPECT_EQ(s.codigo, 0);
            EXPECT_TRUE(prueba::ValidarXsd(m_dir.Leer("rechazo/F.XML")).empty());
            continue;
        }
        EXPECT_EQ(s.codigo, 1);
        if (existia)
            EXPECT_EQ(m_dir.Leer("rechazo/F.XML"), "contenido anterior");
        else
            EXPECT_FALSE(m_dir.Existe("rechazo/F.XML"));
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "rechazo"), fs::directory_iterator()), existia ? 2 : 1);
    }
}

// Where -o points: a link is followed, a FIFO or a device is written through, "-" is the standard output; what
// cannot be written or read is said in Spanish, naming the file, and nothing else is touched.
TEST_F(Cli, SalidaSeaLoQueSea)
{
    const fs::path entrada = Importacion("completa.ini", "F.ini");
    ASSERT_EQ(Ejecutar({"convert", entrada.string(), "-o", (m_dir / "referencia.XML").string()}).codigo, 0);
    const std::string documento = m_dir.Leer("referencia.XML");
    ASSERT_FALSE(documento.empty());
    const auto junto = [&] { return fs::exists(m_dir / "facturas" / "F.XML"); };

    m_dir.Escribir("guardadas/real.XML", "viejo");
    fs::permissions(m_dir / "guardadas/real.XML", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../guardadas/real.XML", m_dir / "facturas" / "enlace.XML");
    ASSERT_EQ(::mkfifo((m_dir / "facturas" / "tuberia.XML").c_str(), 0600), 0);
    // Opened first and without blocking, so that the program finds a reader; the document fits the buffer.
    const int lector = ::open((m_dir / "facturas" / "tuberia.XML").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lector, 0);
    fs::create_directories(m_dir / "solo-lectura");
    fs::permissions(m_dir / "solo-lectura",
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    const std::string falta = (m_dir / "falta" / "F.XML").string();
    const std::string soloLectura = (m_dir / "solo-lectura" / "F.XML").string();
    const std::string sinImportacion = (m_dir / "facturas" / "nada.ini").string();
    struct Caso
    {
        const char* nombre;
        std::vector<std::string> args;
        int codigo;
        std::string out, err;
        std::function<void()> despues;
        bool sinPrivilegios = false; // root ignores permission bits; the program then runs as nobody
    };
    const Caso casos[] = {
        {"enlace", {"-o", (m_dir / "facturas" / "enlace.XML").string()}, 0, "", "",
            [&] {
                EXPECT_EQ(fs::read_symlink(m_dir / "facturas" / "enlace.XML"), "../guardadas/real.XML");
                EXPECT_EQ(m_dir.Leer("guardadas/real.XML"), documento);
                EXPECT_EQ(fs::status(m_dir / "guardadas/real.XML").permissions(),
                    fs::perms::owner_read | fs::perms::owner_write);
                EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "guardadas"), fs::directory_iterator()), 1);
            }},
        {"FIFO", {"-o", (m_dir / "facturas" / "tuberia.XML").string()}, 0, "", "",
            [&] {
                EXPECT_TRUE(fs::is_fifo(m_dir / "facturas" / "tuberia.XML"));
                std::string leido(documento.size() + 1, '\0');
                const ssize_t n = ::read(lector, leido.data(), leido.size());
                leido.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
                EXPECT_EQ(leido, documento);
            }},
        {"/dev/null", {"-o", "/dev/null"}, 0, "", "", [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
        {"/dev/full", {"-o", "/dev/full"}, 1, "", "No se puede escribir '/dev/full': no queda espacio en el disco\n",
            [] { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
        {"salida estandar", {"-o", "-"}, 0, documento, "", [] {}},
        {"carpeta que falta", {"-o", falta}, 1, "", "No se puede escribir '" + falta + "': no existe la carpeta\n",
            [&] { EXPECT_FALSE(fs::exists(m_dir / "falta")); }},
        {"carpeta de solo lectura", {"-o", soloLectura}, 1, "",
            "No se puede escribir '" + soloLectura + "': permiso denegado\n",
            [&] { EXPECT_TRUE(fs::is_empty(m_dir / "solo-lectura")); }, true},
        {"importacion que falta", {}, 1, "", "No se puede leer '" + sinImportacion + "': no existe\n",
            [&] { EXPECT_FALSE(fs::exists(m_dir / "facturas" / "nada.XML")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::string> args {"convert", c.args.empty() ? sinImportacion : entrada.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Salida s = Ejecutar(args, c.sinPrivilegios);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.out, c.out);
        EXPECT_EQ(s.err, c.err);
        c.despues();
        EXPECT_FALSE(junto());
    }
    ::close(lector);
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
