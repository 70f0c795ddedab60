// brasvel-cli as a user runs it: a copy of the executable with its own Registro.Ini and the schemas beside it.

#include "core/Pki.h"
#include "core/Proceso.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "edicion/FacturaEnEdicion.h"
#include "facturae/ComprobacionDocumento.h"
#include "import/ImportaFactura.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The POSIX process environment; Ejecutar copies it, filtered, into each child it starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Written as bin/Registro.Ini next to the copied executable, these are the seller and bank details
// the program starts from; an imported file's own [VENDEDOR] data replaces them, and one without
// ENTIDAD empties the account.
constexpr const char* kRegistro
    = "[MISDATOS]\nENTIDAD=2100\nOFICINA=0001\nDC=12\nCUENTA=1234567890\n"
      "IBAN=ES7921000001121234567890\nPERSONA=J\nNOMBRE=Talleres Díaz S.L.\nNIF=B27000001\n";

// Fixtures live under BRASVEL_TEST_DATA, or under tests/data relative to the working folder when
// it is unset; the subfolder defaults to "import", and other tests ask for "facturae" or "check".
fs::path Datos(const char* nombre, const char* subcarpeta = "import")
{
    const char* carpeta = std::getenv("BRASVEL_TEST_DATA");
    return fs::path(carpeta ? carpeta : "tests/data") / subcarpeta / nombre;
}

// codigo stays -1 when the child cannot be started or does not exit normally, so no expected 0, 1
// or 2 can match by chance.
struct Salida
{
    int codigo = -1;
    std::string out;
    std::string err;
};

// Each test gets its own TempDir whose bin folder holds the copy, both schemas and Registro.Ini;
// every other path a test uses is inside that folder as well.
class Cli : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty path means BRASVEL_BIN is unset; the fatal assertion ends SetUp before getenv
        // below is used, and gtest then skips the test body.
        ASSERT_FALSE(prueba::CopiaDelCli(m_dir / "bin").empty()) << "BRASVEL_BIN not set";
        const fs::path bin = std::getenv("BRASVEL_BIN");
        // The copy looks for both schemas beside itself, and CheckSinEsquemas removes one of them
        // to show what check then reports.
        for (const std::string_view esquema : {facturae::kEsquemaFacturae, facturae::kEsquemaFirma})
            fs::copy_file(bin / esquema, m_dir / "bin" / esquema);
        m_dir.Escribir("bin/Registro.Ini", kRegistro);
    }

    // Runs the copy with the given arguments, in the temp folder, under a locale without regional settings.
    // `sinPrivilegios`: run as root, the copy runs as user nobody, so that permission bits hold for it.
    // `variables` are added to the environment ("NOMBRE=valor").
    Salida Ejecutar(const std::vector<std::string>& argumentos, bool sinPrivilegios = false,
        const std::vector<std::string>& variables = {})
    {
        // argv[0] is the full path of the copy, because posix_spawn, unlike posix_spawnp, searches
        // no PATH.
        std::vector<std::string> args {(m_dir / "bin" / "brasvel-cli").string()};
        args.insert(args.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay alive until the spawn or execve
        // has copied them.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The locale goes first, then the caller's variables, then the inherited ones without
        // LC_*, LANG or BRASVEL_CERT_PASSWORD, so neither the developer's locale nor a password
        // set in the shell changes what sign or the messages do.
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

        // Both streams go to files in the temp folder, truncated by each run and read back after
        // it, so each Salida holds only that run's output.
        const std::string out = (m_dir / "stdout").string(), err = (m_dir / "stderr").string();
        // The drop to nobody happens only when asked and when the test runs as root; any other
        // user is already subject to the permission bits.
        if (sinPrivilegios && ::geteuid() == 0) return ComoNadie(argv, envp, out, err);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&acciones, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Never a terminal: nothing may wait for a password typed by hand.
        posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
        Salida s;
        pid_t pid = 0;
        // A failed spawn returns Salida with codigo -1 and empty text, which makes every
        // expectation on it fail.
        const int r = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        if (r != 0) return s;
        int estado = 0;
        // The exit status is kept only for a normal exit; out and err are read after waitpid, so
        // the child has finished writing them.
        if (waitpid(pid, &estado, 0) == pid && WIFEXITED(estado)) s.codigo = WEXITSTATUS(estado);
        s.out = m_dir.Leer("stdout");
        s.err = m_dir.Leer("stderr");
        return s;
    }

    Salida ComoNadie(
        const std::vector<char*>& argv, const std::vector<char*>& envp, const std::string& out, const std::string& err)
    {
        // Used as both the user and the group id that the child takes before execve.
        constexpr uid_t kNadie = 65534;
        // Everything readable for nobody whatever the umask; no write permission is added.
        fs::permissions(m_dir.Ruta(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        // Symlinks are skipped because fs::permissions would follow them to their targets; files
        // gain read, folders read and search, so nobody can reach every file but write nowhere
        // new, which is what the read-only folder case needs.
        for (const auto& e : fs::recursive_directory_iterator(m_dir.Ruta()))
            if (!e.is_symlink())
                fs::permissions(e.path(),
                    e.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                    fs::perm_options::add);
        Salida s;
        const pid_t pid = ::fork();
        // In the child the order matters: the output files are opened and dup2'ed while still
        // root, then the supplementary groups and the gid are dropped, and the uid last, since
        // after setuid the process could no longer change its groups. 126 marks a failed setup,
        // 127 a failed execve.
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
        // A failed fork (pid -1) leaves codigo at -1, and out and err keep whatever the files
        // already held.
        if (pid > 0 && waitpid(pid, &estado, 0) == pid && WIFEXITED(estado)) s.codigo = WEXITSTATUS(estado);
        s.out = m_dir.Leer("stdout");
        s.err = m_dir.Leer("stderr");
        return s;
    }

    // The fixture is copied into facturas under the given name, so convert without -o writes its
    // document beside it in that folder.
    fs::path Importacion(const char* fixture, const char* nombre)
    {
        const fs::path destino = m_dir / "facturas" / nombre;
        fs::create_directories(destino.parent_path());
        fs::copy_file(Datos(fixture), destino);
        return destino;
    }

    // Text of the first node that matches the XPath, or an empty string when nothing matches.
    static std::string Texto(const pugi::xml_document& doc, const char* xpath)
    {
        return doc.select_node(xpath).node().text().get();
    }

    TempDir m_dir;
};

// Without -o the document goes beside the import with its extension in capitals, F-0001.ini giving
// F-0001.XML, and a successful run prints nothing.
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
    // The fixture brings three administrative centres and three lines totalling 61.80; without
    // --irpf no TaxesWithheld element is written.
    EXPECT_EQ(doc.select_nodes("//AdministrativeCentre").size(), 3u);
    EXPECT_EQ(doc.select_nodes("//Items/InvoiceLine").size(), 3u);
    EXPECT_EQ(Texto(doc, "//InvoiceTotals/InvoiceTotal"), "61.80");
    EXPECT_TRUE(doc.select_node("//TaxesWithheld").node().empty());

    // The program's own code path gives the same bytes.
    std::string error;
    std::vector<facturae::Problema> problemas;
    // The same import goes through edicion::FacturaImportada and importacion::GenerarDocumento,
    // with the bin folder for Registro.Ini, so the byte comparison shows the command line adds
    // nothing of its own.
    const auto factura = edicion::FacturaImportada(m_dir / "bin", entrada, "0", invoice::Hoy(), error, problemas);
    ASSERT_TRUE(factura.has_value()) << error;
    ASSERT_TRUE(importacion::GenerarDocumento(*factura, m_dir / "propio.XML", problemas, error)) << error;
    EXPECT_EQ(m_dir.Leer("propio.XML"), xml);
}

TEST_F(Cli, SalidaYRetencion)
{
    const fs::path entrada = Importacion("completa.ini", "F.ini");
    const fs::path salida = m_dir / "otra" / "Factura 7.xml";
    fs::create_directories(salida.parent_path());
    // --irpf 15 adds a 15 % withholding: 8.00 is withheld, taking the total from 61.80 to 53.80,
    // and -o sends the document to another folder, a name with a blank included.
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
    // A declared count of 2,000,000,000 lines is refused against the 100,000 maximum with exit 1,
    // the message on stderr and no document written.
    const Caso casos[] = {
        {"[DATOS_GENERALES]\nFECHA=1/2/2021\nLINEAS=2000000000\n[VENDEDOR]\nENTIDAD=2100\n",
            "El fichero de importación indica 2.000.000.000 líneas; el máximo es 100.000.\n"},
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

// Replaces the first occurrence of each `de`, in order, so a later change sees the earlier ones; a
// pattern that is not found fails the test and leaves the text as it was.
std::string Cambiar(std::string texto, const std::vector<std::pair<std::string, std::string>>& cambios)
{
    for (const auto& [de, a] : cambios) {
        const auto pos = texto.find(de);
        EXPECT_NE(pos, std::string::npos) << de;
        if (pos != std::string::npos) texto.replace(pos, de.size(), a);
    }
    return texto;
}

// Control characters are left out of the document, which is written, and each field that lost some is named.
TEST_F(Cli, ConvertDiceQueCaracteresQuita)
{
    // One control character goes into NOMBRE1 and two into POBLACION; warnings come [VENDEDOR]
    // first, then [LINEAS], with "era" for one and "eran" for more, and the run still exits 0.
    const fs::path entrada = m_dir.Escribir("control/F.ini",
        Cambiar(kValida, {{"NOMBRE1=Revision", "NOMBRE1=Revi\x01sion"}, {"POBLACION=Lugo", "POBLACION=Lu\x02\x03go"}}));
    const Salida s = Ejecutar({"convert", entrada.string()});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.err,
        "aviso: [VENDEDOR] POBLACION: se han quitado los caracteres de control o ilegibles, que el documento no "
        "admite; eran 2\n"
        "aviso: [LINEAS] NOMBRE1: se han quitado los caracteres de control o ilegibles, que el documento no admite; "
        "era 1\n");
    const std::string documento = m_dir.Leer("control/F.XML");
    EXPECT_NE(documento.find("<ItemDescription>Revision</ItemDescription>"), std::string::npos);
    EXPECT_NE(documento.find("<Town>Lugo</Town>"), std::string::npos);
}

TEST_F(Cli, ConvertRechazaLoQueElEsquemaOElPortalNoAdmiten)
{
    struct Caso
    {
        std::vector<std::pair<std::string, std::string>> cambios;
        const char* err; // every problem, one a line, as the import file names the field
    };
    // The first case, with no changes, shows that kValida itself passes; an empty expected err
    // marks a case that must write a document valid against the schema.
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
            "[VENDEDOR] ENTIDAD+OFICINA+DC+CUENTA (IBAN): no puede quedar vacío\n[VENDEDOR] ENTIDAD+OFICINA+DC+CUENTA "
            "(IBAN): Cuenta bancaria: la entidad ha de tener 4 dígitos; tiene 20\n"},
        {{{"FECHA=15/03/2021", "FECHA=15/03/0999"}},
            "[DATOS_GENERALES] FECHA: el año debe tener cuatro cifras; es 999\n"},
        // A date that is no date hides nothing else, and names its key.
        {{{"FECHA=15/03/2021", "FECHA=31/02/2021"}, {"VENCIMIENTO=14/04/2021", "VENCIMIENTO=mañana"},
             {"CP=15001", "CP=1500"}},
            "[DATOS_GENERALES] FECHA: '31/02/2021' no es una fecha válida\n"
            "[DATOS_GENERALES] VENCIMIENTO: 'mañana' no es una fecha válida\n"
            "[COMPRADOR] CP: deben ser 5 cifras; es '1500'\n"},
        // The import empties the bank account loaded at start: without an entity there are no bank details.
        {{{"ENTIDAD=1234\n", ""}, {"PROVINCIA=A Coruna", "PROVINCIA=Santa Cruz de Tenerife"}},
            "[VENDEDOR] ENTIDAD: no puede quedar vacía: faltan los datos bancarios\n"
            "[COMPRADOR] PROVINCIA: como máximo 20 caracteres; tiene 22\n"},
    };
    // An index rather than a range loop, because its parity decides whether an older F.XML is
    // waiting.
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
        // The one case with nothing to report: exit 0 and a document that passes the schema.
        if (!*c.err) {
            EXPECT_EQ(s.codigo, 0);
            EXPECT_TRUE(prueba::ValidarXsd(m_dir.Leer("rechazo/F.XML")).empty());
            continue;
        }
        // A refusal keeps an older document byte for byte and creates none; the count of entries
        // then shows no temporary file was left: only F.ini, plus F.XML when it was there before.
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
    // The document written once to a plain file is the reference that every target below must
    // receive.
    const fs::path entrada = Importacion("completa.ini", "F.ini");
    ASSERT_EQ(Ejecutar({"convert", entrada.string(), "-o", (m_dir / "referencia.XML").string()}).codigo, 0);
    const std::string documento = m_dir.Leer("referencia.XML");
    ASSERT_FALSE(documento.empty());
    // After each case no document may have been written beside the import in place of the -o
    // target.
    const auto junto = [&] { return fs::exists(m_dir / "facturas" / "F.XML"); };

    // The link's target is left with owner read and write only; writing through the link must keep
    // these bits, keep the link as a link and leave no other file in guardadas.
    m_dir.Escribir("guardadas/real.XML", "viejo");
    fs::permissions(m_dir / "guardadas/real.XML", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../guardadas/real.XML", m_dir / "facturas" / "enlace.XML");
    ASSERT_EQ(::mkfifo((m_dir / "facturas" / "tuberia.XML").c_str(), 0600), 0);
    // Opened first and without blocking, so that the program finds a reader; the document fits the buffer.
    const int lector = ::open((m_dir / "facturas" / "tuberia.XML").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lector, 0);
    // The folder becomes 0555; root ignores these bits, which is why its case runs as nobody.
    fs::create_directories(m_dir / "solo-lectura");
    fs::permissions(m_dir / "solo-lectura",
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    // Three targets that cannot be used: a folder that does not exist, a read-only folder, and an
    // import file that does not exist.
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
    // Each case's despues checks the file system after the run, and runs after the exit code and
    // both streams have been compared.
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
                // One byte more than the document is asked for, so any extra output would show; a
                // failed read gives empty text instead of a negative size.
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
        // A case without extra arguments converts the missing nada.ini instead of the real import.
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
    // Usage errors exit 2 with "Uso:" on stderr and write nothing: no command, convert without a
    // file, a missing or non-numeric --irpf value, an unknown option, a second input, iban without
    // an account, dc with one argument and an unknown command.
    const std::vector<std::vector<std::string>> casos
        = {{}, {"convert"}, {"convert", entrada.string(), "--irpf", "quince"}, {"convert", entrada.string(), "--irpf"},
            {"convert", entrada.string(), "--firmar"}, {"convert", entrada.string(), "otro.ini"}, {"iban"},
            {"dc", "12345678"}, {"exportar"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c));
        const Salida s = Ejecutar(c);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_NE(s.err.find("Uso:"), std::string::npos) << s.err;
        EXPECT_FALSE(m_dir.Existe("facturas/F.XML"));
    }
}

// `texto` with `de` replaced by `a` on line `linea` (from 1) only, so that the other lines keep their numbers.
std::string CambiarLinea(const std::string& texto, int linea, const std::string& de, const std::string& a)
{
    // Walks to the start of line `linea` by skipping that many newlines less one.
    std::size_t inicio = 0;
    for (int i = 1; i < linea; ++i)
        inicio = texto.find('\n', inicio) + 1;
    const std::size_t pos = texto.find(de, inicio);
    // The match must start before the next newline, that is on the chosen line; on a last line
    // without a newline find gives npos and any later match counts.
    if (pos == std::string::npos || pos > texto.find('\n', inicio)) {
        ADD_FAILURE() << "'" << de << "' not on line " << linea;
        return texto;
    }
    // Only the first match on the line is replaced; while `de` and `a` hold no newlines the
    // following lines keep their numbers, so every change of a case can name a line of the
    // untouched fixture.
    return std::string(texto).replace(pos, de.size(), a);
}

// The fake signature of tests/data/check/firmada.xml: its 40-digit serial number passes the schema, and its
// signature is named for what it is.
constexpr const char* kFirmaFalsa
    = ":172: La factura ha cambiado después de firmarla: la huella del documento no coincide.\n"
      ":169: Las propiedades firmadas (SignedProperties de XAdES) no están referenciadas en "
      "la firma.\n"
      ":181: La firma no incluye el certificado del firmante (KeyInfo/X509Certificate).\n";

TEST_F(Cli, FirmaYComprueba)
{
    // A test authority and a certificate for the signer; the PKCS#12 uses the legacy cipher here
    // and the current one in FirmaQueNoSeHace.
    prueba::Pki pki(m_dir / "pki");
    pki.Certificado("firmante", "/CN=Ana García - 12345678Z/C=ES", 2);
    const fs::path p12 = pki.Pkcs12("firmante", "secreta", prueba::Pki::Cifrado::Legado, "firmante.p12");
    const fs::path factura = m_dir / "facturas" / "F 1.xml";
    fs::create_directories(factura.parent_path());
    fs::copy_file(Datos("completa.xml", "facturae"), factura);
    // The password reaches the program only through this variable, since Ejecutar strips any
    // inherited one.
    const std::string clave = "BRASVEL_CERT_PASSWORD=secreta";

    // sign writes beside the input with the extension XSIG in capitals, "F 1.xml" giving "F
    // 1.XSIG", and prints nothing.
    Salida s = Ejecutar({"sign", factura.string(), "--cert", p12.string()}, false, {clave});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out + s.err, "");
    // The signed document passes the whole check: schema, sums and signature.
    const std::string firmada = (m_dir / "facturas/F 1.XSIG").string();
    // --ca=path here and --ca path below: both forms are accepted.
    const std::string ca = "--ca=" + pki.Ca().string();
    s = Ejecutar({"check", ca, firmada});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.out + s.err, "");
    s = Ejecutar({"verify", "--ca", pki.Ca().string(), firmada});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // rfind(..., 0) == 0 tests a prefix: the signing time that follows "el " is not compared.
    EXPECT_EQ(s.out.rfind(firmada + ": firmado por Ana García - 12345678Z (NIF 12345678Z) el ", 0), 0u) << s.out;
    EXPECT_NE(s.out.find("\n" + firmada + ": la firma es correcta\n"), std::string::npos) << s.out;
    EXPECT_EQ(s.err, "");
    // Without its authority the same signature is not taken on trust, and nobody is named as its signer.
    const auto lineaKeyInfo = [](const std::string& t) {
        return std::to_string(1 + std::count(t.begin(), t.begin() + t.find("<ds:KeyInfo"), '\n'));
    };
    const std::string desconfianza = lineaKeyInfo(m_dir.Leer("facturas/F 1.XSIG"))
        + ": La firma es íntegra, pero el certificado no es de una autoridad de confianza: su emisor, «Autoridad de "
          "pruebas de Brasvel», no está entre las autoridades de confianza.\n";
    // verify reports on stderr and check on stdout, both with exit 1, and no signer is named.
    s = Ejecutar({"verify", firmada});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, firmada + ":" + desconfianza);
    s = Ejecutar({"check", firmada});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out, firmada + ":" + desconfianza);

    s = Ejecutar(
        {"sign", factura.string(), "--cert=" + p12.string(), "-o", (m_dir / "otra.XSIG").string()}, false, {clave});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // A byte the sums do not read.
    std::string cambiada = m_dir.Leer("otra.XSIG");
    cambiada.replace(cambiada.find("S.L."), 4, "S.A.");
    const std::string otra = m_dir.Escribir("otra.XSIG", cambiada).string();
    // The line of the document's reference in the signature.
    const auto linea = 1 + std::count(cambiada.begin(), cambiada.begin() + cambiada.find("<ds:Reference"), '\n');
    const std::string cambio = ": La factura ha cambiado después de firmarla: la huella del documento no coincide.\n";
    const std::string falsa = Datos("firmada.xml", "check").string();
    // The unsigned factura passes check with no line at all, while the altered copy and the
    // fixture with the fake signature each report theirs; one faulty file is enough for exit 1.
    s = Ejecutar({"check", ca, otra, factura.string(), falsa});
    EXPECT_EQ(s.codigo, 1);
    std::string esperado = otra + ":" + std::to_string(linea) + cambio;
    // Each line of kFirmaFalsa gets the fixture's path in front, as the program writes it.
    for (std::string_view resto = kFirmaFalsa; !resto.empty();) {
        const std::size_t fin = resto.find('\n') + 1;
        esperado += falsa + std::string(resto.substr(0, fin));
        resto.remove_prefix(fin);
    }
    EXPECT_EQ(s.out, esperado);
    EXPECT_EQ(s.err, "");
    // Unlike check, verify fails a document that carries no signature.
    s = Ejecutar({"verify", ca, otra, factura.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(
        s.err, otra + ":" + std::to_string(linea) + cambio + factura.string() + ": El documento no está firmado.\n");
}

TEST_F(Cli, FirmaQueNoSeHace)
{
    prueba::Pki pki(m_dir / "pki");
    pki.Certificado("firmante", "/CN=Ana García/C=ES", 2);
    const fs::path p12 = pki.Pkcs12("firmante", "secreta", prueba::Pki::Cifrado::Actual, "firmante.p12");
    const fs::path factura = m_dir / "F.xml";
    fs::copy_file(Datos("completa.xml", "facturae"), factura);
    struct Caso
    {
        std::vector<std::string> args;
        std::vector<std::string> variables;
        int codigo;
        const char* err; // its beginning
    };
    // Exit 1 for what fails at run time (wrong or missing password, a file that is no certificate)
    // and 2 for usage, including --password, since the password comes only from the environment;
    // err is compared by its beginning.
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
        const Salida s = Ejecutar(c.args, false, c.variables);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.err.rfind(c.err, 0), 0u) << s.err;
        EXPECT_EQ(s.out, "");
        // No failed case leaves an XSIG behind.
        EXPECT_FALSE(m_dir.Existe("F.XSIG"));
    }

    // A document the check finds fault with is signed only when the user insists, and the faults are listed
    // either way.
    const std::string mala
        = m_dir.Escribir("mala.xml", CambiarLinea(LeerFichero(factura), 110, "28.62", "28.63")).string();
    const std::string problemas = mala
        + ":110: InvoiceTotal es 28.63; TotalGrossAmountBeforeTaxes más TotalTaxOutputs menos TotalTaxesWithheld "
          "da 28.62\n"
        + mala + ":11: TotalInvoicesAmount es 28.62; la suma de los InvoiceTotal de las facturas da 28.63\n";
    // Without --force the run exits 1, lists the problems with a hint and writes nothing; with
    // --force it exits 0, lists the same problems and writes the XSIG.
    Salida s = Ejecutar({"sign", mala, "--cert", p12.string()}, false, {"BRASVEL_CERT_PASSWORD=secreta"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err,
        problemas
            + "La factura no se ha firmado porque tiene problemas; corríjalos o use --force para firmarla "
              "igualmente.\n");
    EXPECT_FALSE(m_dir.Existe("mala.XSIG"));
    s = Ejecutar({"sign", "--force", mala, "--cert", p12.string()}, false, {"BRASVEL_CERT_PASSWORD=secreta"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.err, problemas);
    EXPECT_TRUE(m_dir.Existe("mala.XSIG"));
}

TEST_F(Cli, CuentaBancaria)
{
    struct Caso
    {
        std::vector<std::string> args;
        int codigo;
        const char* out;
    };
    // iban prints an empty line with exit 0 when no IBAN comes out (four leading letters); dc
    // prints two digits, 1 as "01", and bad input exits 1.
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
        // stderr must be empty exactly when the run exits 0.
        EXPECT_EQ(s.err.empty(), c.codigo == 0) << s.err;
    }
}

// ---------------------------------------------------------------- check

std::string LeerDato(const char* nombre)
{
    // A fixture of the check subfolder read as text.
    return LeerFichero(Datos(nombre, "check"));
}

TEST_F(Cli, CheckAceptaDocumentosPropiosYAjenos)
{
    // The program's own documents, with and without withholding, and documents as other programs
    // write them all pass check with no output and exit 0.
    const fs::path entrada = Importacion("completa.ini", "F-0001.ini");
    ASSERT_EQ(Ejecutar({"convert", entrada.string()}).codigo, 0);
    ASSERT_EQ(Ejecutar({"convert", "--irpf", "15", entrada.string(), "-o", (m_dir / "irpf.XML").string()}).codigo, 0);
    const std::vector<std::string> documentos = {(m_dir / "facturas" / "F-0001.XML").string(),
        (m_dir / "irpf.XML").string(), Datos("completa.xml", "facturae").string(),
        // as other programs write them (a signed one, whose signature is checked too, is in FirmaYComprueba)
        Datos("ajena_sencilla.xml", "check").string(), Datos("ajena_administracion.xml", "check").string()};
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), documentos.begin(), documentos.end());
    const Salida s = Ejecutar(args);
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, "");
}

// One CambiarLinea edit; linea is a line of the untouched fixture.
struct Cambio
{
    int linea;
    std::string de;
    std::string a;
};

// An empty salida marks a case that must pass with exit 0; otherwise the lines are expected in the
// program's order.
struct CasoCheck
{
    const char* nombre;
    const char* base; // a clean document of tests/data/check
    std::vector<Cambio> cambios;
    const char* salida; // each line without the file name, which the program puts before it
};

// The expected lines follow the program's order, a line's own sum before the totals built from it,
// as in 191 before 135.
const CasoCheck kDocumentosConProblemas[] = {
    {"bruto de una linea con cargo", "ajena_administracion.xml", {{191, "42.50", "42.00"}},
        ":191: GrossAmount es 42.00; TotalCost menos descuentos más cargos de la línea da 42.50\n"
        ":135: TotalGrossAmount es 137.50; la suma de los GrossAmount de las líneas da 137.00\n"},
    {"total bruto que no suma las lineas", "ajena_administracion.xml",
        {{135, "137.50", "137.49"}, {142, "7.50", "7.49"}},
        ":135: TotalGrossAmount es 137.49; la suma de los GrossAmount de las líneas da 137.50\n"},
    {"descuentos generales", "ajena_administracion.xml", {{142, "7.50", "7.00"}},
        ":144: TotalGrossAmountBeforeTaxes es 130.00; TotalGrossAmount menos TotalGeneralDiscounts más "
        "TotalGeneralSurcharges da 130.50\n"},
    {"bases del desglose", "ajena_administracion.xml", {{115, "130.00", "129.00"}},
        ":144: TotalGrossAmountBeforeTaxes es 130.00; la suma de las bases de TaxesOutputs da 129.00\n"},
    {"cuotas del desglose", "ajena_administracion.xml", {{118, "27.30", "27.29"}},
        ":145: TotalTaxOutputs es 27.30; la suma de las cuotas de TaxesOutputs da 27.29\n"},
    {"total de la factura", "ajena_administracion.xml", {{147, "137.80", "137.90"}},
        ":147: InvoiceTotal es 137.90; TotalGrossAmountBeforeTaxes más TotalTaxOutputs menos TotalTaxesWithheld "
        "da 137.80\n"
        ":11: TotalInvoicesAmount es 137.80; la suma de los InvoiceTotal de las facturas da 137.90\n"},
    // Beyond what a double tells apart: the sums are exact.
    {"importes enormes", "ajena_sencilla.xml",
        {{101, "24.79", "9007199254740993.01"}, {102, "24.79", "9007199254740993.00"}},
        ":102: GrossAmount es 9007199254740993.00; TotalCost menos descuentos más cargos de la línea da "
        "9007199254740993.01\n"
        ":87: TotalGrossAmount es 24.79; la suma de los GrossAmount de las líneas da 9007199254740993.00\n"},
    // Zeros after the second decimal are no decimals of their own.
    {"tres decimales en una linea", "ajena_administracion.xml", {{174, "19.95", "19.9500"}, {200, "8.93", "8.925"}},
        ":200: TotalAmount es 8.925: un importe de línea lleva como mucho dos decimales\n"},
    {"retencion -0.00", "ajena_sencilla.xml", {{90, "0.00", "-0.00"}},
        ":90: TotalTaxesWithheld es -0.00: el cero se escribe sin signo\n"},
    {"retencion negativa", "ajena_administracion.xml",
        {{146, "19.50", "-19.50"}, {147, "137.80", "176.80"}, {11, "137.80", "176.80"}},
        ":146: TotalTaxesWithheld es -19.50: no puede ser negativo cuando TotalGrossAmountBeforeTaxes es "
        "positivo\n"},
    {"esquema", "ajena_administracion.xml", {{102, "OO", "XX"}},
        ":102: Element 'InvoiceClass': [facet 'enumeration'] The value 'XX' is not an element of the set {'OO', "
        "'OR', 'OC', 'CO', 'CR', 'CC'}.\n"},
    // Only the schema speaks: the sums that need the amount are left out.
    {"importe que no es un numero", "ajena_administracion.xml", {{191, "42.50", "42,50"}},
        ":191: Element 'GrossAmount': '42,50' is not a valid value of the atomic type "
        "'{http://www.facturae.es/Facturae/2014/v3.2.1/Facturae}DoubleUpToEightDecimalType'.\n"},
    {"mal formado", "ajena_sencilla.xml", {{87, "</TotalGrossAmount>", "</TotalGross>"}},
        ":87: Opening and ending tag mismatch: TotalGrossAmount line 87 and TotalGross\n"},
    // A second tax on the same base, as the electricity tax beside VAT: each tax type adds up on its own.
    {"dos impuestos en la misma base", "ajena_administracion.xml",
        {{120, "</Tax>",
             "</Tax><Tax><TaxTypeCode>07</TaxTypeCode><TaxRate>5.11</TaxRate><TaxableBase><TotalAmount>130.00"
             "</TotalAmount></TaxableBase><TaxAmount><TotalAmount>6.65</TotalAmount></TaxAmount></Tax>"},
            {145, "27.30", "33.95"}, {147, "137.80", "144.45"}, {148, "137.80", "144.45"}, {149, "137.80", "144.45"},
            {11, "137.80", "144.45"}, {14, "137.80", "144.45"}, {17, "137.80", "144.45"}},
        ""},
    {"segundo impuesto que no cubre la base", "ajena_administracion.xml",
        {{120, "</Tax>",
            "</Tax><Tax><TaxTypeCode>07</TaxTypeCode><TaxRate>5.11</TaxRate><TaxableBase><TotalAmount>100.00"
            "</TotalAmount></TaxableBase><TaxAmount><TotalAmount>0.00</TotalAmount></TaxAmount></Tax>"}},
        ":144: TotalGrossAmountBeforeTaxes es 130.00; la suma de las bases de TaxesOutputs del impuesto 07 da "
        "100.00\n"},
    // The rules the portal applies after the schema.
    {"factura sin numero", "ajena_administracion.xml", {{99, ">13<", "><"}},
        ":99: InvoiceNumber está vacío: el portal no admite una factura sin número\n"},
    {"centros sin oficina contable", "ajena_administracion.xml", {{73, "01", "02"}},
        ":46: AdministrativeCentres no tiene el centro con RoleTypeCode 01 (oficina contable): una administración "
        "necesita los tres, 01 oficina contable, 02 órgano gestor y 03 unidad tramitadora\n"},
    {"centro sin codigo", "ajena_administracion.xml", {{60, "L01150303", ""}},
        ":60: CentreCode está vacío en el centro con RoleTypeCode 03 (unidad tramitadora): el portal dirige la "
        "factura por ese código\n"},
    {"cuenta del lote", "ajena_administracion.xml", {{9, "1", "2"}},
        ":9: InvoicesCount es 2; el lote tiene 1 factura\n"},
    {"importes del lote", "ajena_administracion.xml",
        {{11, "137.80", "137.08"}, {14, "137.80", "137.00"}, {17, "137.80", "137.90"}},
        ":11: TotalInvoicesAmount es 137.08; la suma de los InvoiceTotal de las facturas da 137.80\n"
        ":14: TotalOutstandingAmount del lote es 137.00; la suma de los TotalOutstandingAmount de las facturas da "
        "137.80\n"
        ":17: TotalExecutableAmount del lote es 137.90; la suma de los TotalExecutableAmount de las facturas da "
        "137.80\n"},
    // Figures that cannot be checked are said, never passed over; blanks around a figure do not hide it.
    {"mas de 18 cifras", "ajena_administracion.xml", {{191, "42.50", "1234567890123456789.00"}},
        ":191: GrossAmount es 1234567890123456789.00: no se puede comprobar, tiene más de 18 cifras enteras\n"},
    {"suma de mas de 64 bits", "ajena_administracion.xml",
        {{163, "</Discount>",
            "</Discount>" +
                [] {
                    std::string d;
                    for (int i = 0; i < 10; ++i)
                        d += "<Discount><DiscountReason>D</DiscountReason><DiscountAmount>999999999999999999.00"
                             "</DiscountAmount></Discount>";
                    return d;
                }()}},
        ":165: GrossAmount es 95.00: no se puede comprobar, TotalCost menos descuentos más cargos de la línea pasa "
        "de 18 cifras enteras\n"},
    {"blancos alrededor de un importe", "ajena_administracion.xml",
        {{191, "42.50", std::string(100, ' ') + "42.00" + std::string(100, ' ')}},
        ":191: GrossAmount es 42.00; TotalCost menos descuentos más cargos de la línea da 42.50\n"
        ":135: TotalGrossAmount es 137.50; la suma de los GrossAmount de las líneas da 137.00\n"},
    // Dollars have no two-decimal rule.
    {"tres decimales en otra moneda", "ajena_administracion.xml", {{106, "EUR", "USD"}, {200, "8.93", "8.925"}}, ""},
    {"otra version", "ajena_administracion.xml", {{2, "2014/v3.2.1", "2009/v3.2"}},
        ": es una factura Facturae de otra versión o de otro espacio de nombres "
        "(«http://www.facturae.es/Facturae/2009/v3.2/Facturae»); solo se comprueba la versión 3.2.1\n"},
    {"numero de serie que no es un numero", "firmada.xml", {{185, "12345", "12a45"}},
        ":185: Element '{http://www.w3.org/2000/09/xmldsig#}X509SerialNumber': [facet 'pattern'] The value "
        "'12a4567890123456789012345678901234567890' is not accepted by the pattern '[+\\-]?[0-9]+'.\n"
        ":172: La factura ha cambiado después de firmarla: la huella del documento no coincide.\n"
        ":169: Las propiedades firmadas (SignedProperties de XAdES) no están referenciadas en la firma.\n"
        ":181: La firma no incluye el certificado del firmante (KeyInfo/X509Certificate).\n"},
};

TEST_F(Cli, CheckDocumentosConProblemas)
{
    // Each case rewrites F.xml from its fixture, so no change carries over to the next case.
    for (const CasoCheck& c : kDocumentosConProblemas) {
        SCOPED_TRACE(c.nombre);
        std::string texto = LeerDato(c.base);
        for (const Cambio& k : c.cambios)
            texto = CambiarLinea(texto, k.linea, k.de, k.a);
        const fs::path documento = m_dir.Escribir("F.xml", texto);
        const Salida s = Ejecutar({"check", documento.string()});
        // Exit 1 exactly when some line is expected.
        EXPECT_EQ(s.codigo, *c.salida ? 1 : 0);
        std::string esperado;
        // Each expected line gets the file's path in front, since the program writes "path:line:
        // message".
        for (std::string_view resto = c.salida; !resto.empty();) {
            const std::size_t fin = resto.find('\n') + 1;
            esperado += documento.string() + std::string(resto.substr(0, fin));
            resto.remove_prefix(fin);
        }
        EXPECT_EQ(s.out, esperado);
        EXPECT_EQ(s.err, "");
    }
}

// Every invoice of a batch is checked, each with its own sums; a clean file beside a broken one stays silent.
TEST_F(Cli, CheckVariasFacturasYVariosFicheros)
{
    const std::string sencilla = LeerDato("ajena_sencilla.xml");
    const std::size_t inicio = sencilla.find("    <Invoice>");
    const std::size_t fin = sencilla.find("  </Invoices>");
    const std::string factura = sencilla.substr(inicio, fin - inicio); // lines 61 to 117
    const std::string segunda = CambiarLinea(factura, 29, "5.21", "5.12");
    std::string lote = sencilla;
    lote.insert(fin, segunda);
    // The batch's header counts both.
    lote = CambiarLinea(lote, 9, ">1<", ">2<");
    for (const int linea : {11, 14, 17})
        lote = CambiarLinea(lote, linea, "30.00", "60.00");
    const fs::path documento = m_dir.Escribir("lote.xml", lote);
    const fs::path limpio = Datos("ajena_sencilla.xml", "check");

    // The clean fixture is given before and after the broken batch and adds no output of its own.
    const Salida s = Ejecutar({"check", limpio.string(), documento.string(), limpio.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out,
        documento.string() + ":146: TotalTaxOutputs es 5.12; la suma de las cuotas de TaxesOutputs da 5.21\n"
            + documento.string()
            + ":148: InvoiceTotal es 30.00; TotalGrossAmountBeforeTaxes más TotalTaxOutputs menos "
              "TotalTaxesWithheld da 29.91\n");
}

// What cannot be read, or is no XML at all, is said for what it is, in Spanish.
TEST_F(Cli, CheckFicherosQueNoSePuedenLeer)
{
    // Four inputs that are not readable invoices: a missing file, an empty one, PDF header bytes
    // and a folder; each gives one line on stdout in the order given.
    const fs::path vacio = m_dir.Escribir("vacio.xml", "");
    const fs::path pdf = m_dir.Escribir("factura.xml", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    const fs::path falta = m_dir / "no existe.xml";
    const Salida s = Ejecutar({"check", falta.string(), vacio.string(), pdf.string(), m_dir.Ruta().string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out,
        falta.string() + ": no se puede abrir: no existe\n" + vacio.string() + ": está vacío\n" + pdf.string()
            + ": es un documento PDF, no una factura electrónica en XML\n" + m_dir.Ruta().string()
            + ": no se puede abrir: es una carpeta\n");
}

// A document with a DOCTYPE is refused before its entities are read: one that names a file is not read, and
// one whose entities would grow without end is refused as fast.
TEST_F(Cli, CheckNoLeeLoQueElDocumentoNombra)
{
    // A file whose text must not show up in any output.
    m_dir.Escribir("secreto.txt", "SECRETO-0123456789-0123456789-012345678");
    const std::string sencilla = LeerDato("ajena_sencilla.xml");
    std::string texto
        = CambiarLinea(sencilla, 1, "?>", "?><!DOCTYPE fe:Facturae [<!ENTITY e SYSTEM \"secreto.txt\">]>");
    texto = CambiarLinea(texto, 63, "<InvoiceNumber>12<", "<InvoiceNumber>&e;<");
    std::string entidades = "<!DOCTYPE fe:Facturae [\n<!ENTITY e0 \"" + std::string(1000, 'x') + "\">\n";
    for (int i = 1; i < 4000; ++i)
        entidades += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1)
            + ";&e" + std::to_string(i - 1) + ";\">\n";
    entidades += "]>";
    const std::string bomba = CambiarLinea(
        CambiarLinea(sencilla, 63, "<InvoiceNumber>12<", "<InvoiceNumber>&e3999;<"), 1, "?>", "?>\n" + entidades);
    ASSERT_GT(bomba.size(), 160'000u); // as large as the files that took minutes
    const fs::path documento = m_dir.Escribir("F.xml", texto);
    const fs::path entidadesSinFin = m_dir.Escribir("entidades.xml", bomba);
    const Salida s = Ejecutar({"check", documento.string(), entidadesSinFin.string()});
    EXPECT_EQ(s.codigo, 1);
    const std::string motivo = ": lleva una declaración DOCTYPE, que una factura electrónica no tiene: no se lee\n";
    EXPECT_EQ(s.out, documento.string() + ":1" + motivo + entidadesSinFin.string() + ":2" + motivo);
    EXPECT_EQ(s.err, "");
}

// Without its schemas beside it, nothing passes as checked.
TEST_F(Cli, CheckSinEsquemas)
{
    // With the signature schema gone, each file checked reports the missing schema by its full
    // path on stdout, and the run exits 1.
    fs::remove(m_dir / "bin" / std::string(facturae::kEsquemaFirma));
    const fs::path limpio = Datos("ajena_sencilla.xml", "check");
    const Salida s = Ejecutar({"check", limpio.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out,
        limpio.string() + ": no se puede leer el esquema " + (m_dir / "bin" / "xmldsig-core-schema.xsd").string()
            + ": no existe\n");
}

TEST_F(Cli, CheckErroresDeUso)
{
    const std::string limpio = Datos("ajena_sencilla.xml", "check").string();
    // check with no file, with the unknown option --stream, with an empty file name, or with "--"
    // and nothing after it: all exit 2 with the usage text.
    const std::vector<std::vector<std::string>> casos
        = {{"check"}, {"check", "--stream", limpio}, {"check", limpio, ""}, {"check", "--"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c));
        const Salida s = Ejecutar(c);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_EQ(s.out, "");
        EXPECT_NE(s.err.find("Uso:"), std::string::npos) << s.err;
    }
    // After "--" a name that starts with a dash is a file.
    const Salida s = Ejecutar({"check", "--", "-no-existe.xml"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.out, "-no-existe.xml: no se puede abrir: no existe\n");
}

} // namespace
