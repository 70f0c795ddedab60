// brasvel-cli issue, cancel and register … as a user runs them: a thousand invoices into one register, every
// refusal before issuing, two issues at once, the exported messages against the agency's schema, documents
// written again, the book's sums.

#include "core/Proceso.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "register/Emitidas.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One invoice of 2025 with `lineas` lines; every third line at 10 %, every seventh at 0 % exempt (E1).
std::string Ini(
    const std::string& numero, int lineas = 3, const std::string& extra = "", const std::string& fecha = "02/06/2025")
{
    // Builds the import file as four sections, DATOS_GENERALES, VENDEDOR, COMPRADOR and LINEAS,
    // with the series fixed at F and the seller and buyer the same on every invoice, so only
    // number, date and lines differ between calls.
    std::ostringstream s;
    s << "[DATOS_GENERALES]\nSERIE=F\nFACTURA=" << numero << "\nFECHA=" << fecha << "\nLINEAS=" << lineas
      << "\n[VENDEDOR]\nENTIDAD=2100\nOFICINA=0001\nDC=06\nCUENTA=1234567890\nPERSONA=J\n"
         "NOMBRE=Talleres Díaz S.L.\nDIRECCION=Rúa Nova, 12\nCP=27001\nPOBLACION=Lugo\nPROVINCIA=Lugo\nNIF=B27000001\n"
         "[COMPRADOR]\nPERSONA=J\nNOMBRE=Cliente & Hijos S.A.\nDIRECCION=Praza Maior, 1\nCP=15001\n"
         "POBLACION=A Coruña\nPROVINCIA=A Coruña\nNIF=A15000001\n[LINEAS]\n";
    for (int i = 1; i <= lineas; ++i) {
        const int iva = i % 7 == 0 ? 0 : i % 3 == 0 ? 10 : 21;
        s << "NOMBRE" << i << "=Servicio " << i << "\nPRECIO" << i << "=" << (10 + i) << ",35\nCANTIDAD" << i << "="
          << (i % 4 + 1) << "\nDTO" << i << "=" << (i % 2 ? 0 : 5) << "\nIVA" << i << "=" << iva << "\n";
        // Only exempt lines carry a cause, which keeps the default invoice acceptable; the refusal
        // cases below break exactly this pairing.
        if (iva == 0) s << "EXENCION" << i << "=E1\n";
    }
    // `extra` goes after the last line, so unless it opens a section of its own its keys fall
    // inside [LINEAS].
    return s.str() + extra;
}

// Each test gets its own temporary folder holding a copy of the CLI under bin/, the input files
// under in/, the documents under docs/ and the register file.
class EmitidasCli : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty path means no binary could be copied; every test stops here rather than running
        // a missing program.
        ASSERT_FALSE(prueba::CopiaDelCli(m_dir / "bin").empty()) << "BRASVEL_BIN not set";
    }

    prueba::SalidaProceso Cli(std::vector<std::string> args)
    {
        // The executable path becomes argv[0], so callers pass only the command and its options.
        args.insert(args.begin(), (m_dir / "bin" / "brasvel-cli").string());
        // BRASVEL_REGISTER is passed empty, so each command here names its register with
        // --register.
        return prueba::Ejecutar(args, {"LC_ALL=C.UTF-8", "BRASVEL_REGISTER="});
    }

    // Issues the import file `ini` as numero, its document into docs/F-numero.xml.
    prueba::SalidaProceso Emitir(const std::string& numero, const std::string& ini, std::vector<std::string> mas = {})
    {
        // The input file is kept under in/ by number, so later commands, such as a second issue of
        // the same number, can reuse it.
        const fs::path entrada = m_dir.Escribir("in/" + numero + ".ini", ini);
        // The output goes into docs/, which must exist before the CLI writes there.
        fs::create_directories(m_dir / "docs");
        std::vector<std::string> args {"issue", entrada.string(), "-o",
            (m_dir / "docs" / ("F-" + numero + ".xml")).string(), "--register", Registro().string()};
        // Extra options such as --irpf or --pdf come after --register.
        args.insert(args.end(), mas.begin(), mas.end());
        return Cli(args);
    }

    fs::path Registro() const
    {
        // The register lives in the test's own folder, so every test starts with no register at
        // all.
        return m_dir / "Facturas.db";
    }

    TempDir m_dir;
};

std::string Texto(const pugi::xml_document& d, const char* xpath)
{
    // An XPath that matches nothing gives an empty string, which Centimos reads as zero.
    return d.select_node(xpath).node().text().get();
}

long long Centimos(std::string t)
{
    for (char& c : t)
        if (c == ',') c = '.';
    // A comma is turned into a point before parsing, and rounding avoids truncation errors:
    // "12,35" becomes 12.35 and then 1235 cents.
    return std::llround(std::stod(t.empty() ? "0" : t) * 100);
}

TEST_F(EmitidasCli, MilFacturasEnUnRegistro)
{
    // Issued one by one, so the register holds 1000 records plus the later cancellation.
    constexpr int kFacturas = 1000;
    for (int i = 1; i <= kFacturas; ++i) {
        char numero[8];
        // The eight-byte buffer fits four digits and the terminator: 7 becomes "0007".
        std::snprintf(numero, sizeof numero, "%04d", i);
        // Line counts cycle from 1 to 9 (invoice 8 has 9 lines, invoice 9 has 1), and every fifth
        // invoice carries a 15 % withholding.
        const prueba::SalidaProceso s = Emitir(numero, Ini(numero, 1 + i % 9),
            i % 5 == 0 ? std::vector<std::string> {"--irpf", "15"} : std::vector<std::string> {});
        ASSERT_EQ(s.codigo, 0) << numero << ": " << s.salida;
    }
    // The cancellation adds a 1001st record, which forces the export onto a second message.
    ASSERT_EQ(Cli({"cancel", "F-0500", "--register", Registro().string()}).codigo, 0);

    prueba::SalidaProceso v = Cli({"register", "verify", "--register", Registro().string()});
    EXPECT_EQ(v.codigo, 0) << v.salida;

    // 1001 records: two messages, each valid against the agency's schema.
    ASSERT_EQ(
        Cli({"register", "export", "-o", (m_dir / "exportado").string(), "--register", Registro().string()}).codigo, 0);
    // Records are exported in numbered files; 1001 records fill exactly two, so no third file may
    // exist.
    for (const char* f : {"registros-0001.xml", "registros-0002.xml"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(prueba::UnirMensajes(prueba::ValidarMensajeAgencia(m_dir.Leer(std::string("exportado/") + f))), "");
    }
    EXPECT_FALSE(m_dir.Existe("exportado/registros-0003.xml"));

    // Every record's totals are its document's: VAT, and base + VAT without the withholding.
    auto r = registro::RegistroFacturas::Abrir(Registro());
    std::map<std::string, std::string> altas;
    // The limit of 2000 is above the 1001 records, so all are read; only Alta records are kept,
    // which drops the cancellation.
    for (const registro::Pendiente& p : r->Pendientes(2000))
        if (p.tipo == registro::TipoRegistro::Alta) altas[p.numSerie] = p.xml;
    ASSERT_EQ(altas.size(), std::size_t(kFacturas));
    long long baseDocs = 0, ivaDocs = 0, totalDocs = 0;
    for (const auto& [numSerie, xml] : altas) {
        pugi::xml_document doc;
        // numSerie is "F-" plus the number, which is the name Emitir gave the document.
        ASSERT_TRUE(doc.load_file((m_dir / "docs" / (numSerie + ".xml")).c_str())) << numSerie;
        const long long base = Centimos(Texto(doc, "//InvoiceTotals/TotalGrossAmountBeforeTaxes"));
        const long long iva = Centimos(Texto(doc, "//InvoiceTotals/TotalTaxOutputs"));
        ASSERT_EQ(Centimos(registro::ValorXml(xml, "sf:CuotaTotal").value()), iva) << numSerie;
        // The total is base plus VAT; the withholding of every fifth invoice is not subtracted.
        ASSERT_EQ(Centimos(registro::ValorXml(xml, "sf:ImporteTotal").value()), base + iva) << numSerie;
        baseDocs += base;
        ivaDocs += iva;
        totalDocs += base + iva;
    }

    // The book adds up to the documents.
    ASSERT_EQ(Cli({"register", "book", "--year", "2025", "-o", (m_dir / "libro.csv").string(), "--register",
                      Registro().string()})
                  .codigo,
        0);
    std::istringstream libro(m_dir.Leer("libro.csv"));
    std::string linea;
    std::getline(libro, linea);
    // The book starts with a UTF-8 byte order mark before the header.
    EXPECT_TRUE(linea.starts_with("\xEF\xBB\xBF"
                                  "Fecha expedición;Serie;Número;"));
    long long baseLibro = 0, ivaLibro = 0, totalLibro = 0;
    int filas = 0;
    while (std::getline(libro, linea)) {
        std::vector<std::string> c;
        // Anything from a carriage return on is cut, so CRLF line ends do not leak into the last
        // field.
        std::istringstream campos(linea.substr(0, linea.find('\r')));
        for (std::string t; std::getline(campos, t, ';');)
            c.push_back(t);
        // Columns 5, 7 and 9 of the eleven hold base, VAT and total.
        ASSERT_EQ(c.size(), 11u) << linea;
        baseLibro += Centimos(c[5]);
        ivaLibro += Centimos(c[7]);
        totalLibro += Centimos(c[9]);
        ++filas;
    }
    // Invoices of three or more lines have both 21 % and 10 % lines, and the book gives one row
    // per rate.
    EXPECT_GT(filas, kFacturas); // several rates an invoice
    // The document sums include F-0500, so the book must count the cancelled invoice's rows as
    // well.
    EXPECT_EQ(baseLibro, baseDocs);
    EXPECT_EQ(ivaLibro, ivaDocs);
    EXPECT_EQ(totalLibro, totalDocs);

    // A document written again from the register is the one written at issue, byte for byte.
    for (const char* n : {"F-0001", "F-0005", "F-0999"}) {
        ASSERT_EQ(
            Cli({"register", "document", n, "-o", (m_dir / "otra.xml").string(), "--register", Registro().string()})
                .codigo,
            0);
        EXPECT_EQ(m_dir.Leer("otra.xml"), m_dir.Leer(std::string("docs/") + n + ".xml")) << n;
    }

    // The list: one line per invoice, the cancelled one marked.
    const prueba::SalidaProceso l
        = Cli({"register", "list", "--from", "2025-06-01", "--to", "02/06/2025", "--register", Registro().string()});
    ASSERT_EQ(l.codigo, 0);
    // One line per invoice: the cancellation marks F-0500's line instead of adding a line of its
    // own.
    EXPECT_EQ(std::count(l.salida.begin(), l.salida.end(), '\n'), kFacturas);
    // Fields are tab-separated and the date is printed day-month-year with hyphens.
    EXPECT_NE(l.salida.find("F-0500\t02-06-2025\tA15000001\tCliente & Hijos S.A.\t"), std::string::npos);
    EXPECT_NE(l.salida.find("\tAnulada\n"), std::string::npos);
    // A range starting after the only date in the register lists nothing, with no header.
    EXPECT_EQ(Cli({"register", "list", "--from", "03/06/2025", "--register", Registro().string()}).salida, "");

    // A backup made from the live register passes the check on its own.
    ASSERT_EQ(
        Cli({"register", "backup", "-o", (m_dir / "copia.db").string(), "--register", Registro().string()}).codigo, 0);
    v = Cli({"register", "verify", "--register", (m_dir / "copia.db").string()});
    EXPECT_EQ(v.codigo, 0) << v.salida;
    // A second backup onto the existing copy exits with 1.
    EXPECT_EQ(
        Cli({"register", "backup", "-o", (m_dir / "copia.db").string(), "--register", Registro().string()}).codigo, 1);
}

TEST_F(EmitidasCli, CadaRechazoAntesDeEmitirNoEscribeNada)
{
    struct Caso
    {
        const char* nombre;
        std::string ini;
        const char* mensaje;
    };
    // The unchanged invoice; each case alters one key of it.
    const std::string bien = Ini("0001");
    const auto cambiar = [&](const std::string& de, const std::string& a) {
        std::string t = bien;
        // `de` must occur in the text, or find returns npos and replace throws.
        t.replace(t.find(de), de.size(), a);
        return t;
    };
    const Caso casos[] = {
        {"número con =", cambiar("FACTURA=0001", "FACTURA=A=1"),
            "[DATOS_GENERALES] FACTURA: el registro de facturación solo admite"},
        {"fecha futura", cambiar("FECHA=02/06/2025", "FECHA=01/01/2099"),
            "[DATOS_GENERALES] FECHA: la fecha de expedición 01-01-2099 es posterior a hoy"},
        {"fecha antigua", cambiar("FECHA=02/06/2025", "FECHA=27/10/2024"),
            "[DATOS_GENERALES] FECHA: la fecha de expedición 27-10-2024 es anterior al 28-10-2024"},
        {"tipo no admitido", cambiar("IVA2=21", "IVA2=7,5"),
            "[LINEAS] IVA2: la Agencia Tributaria no admite un I.V.A. del 7,50 %"},
        {"0 % sin causa", cambiar("IVA2=21", "IVA2=0"), "[LINEAS] EXENCION2: una línea al 0 % necesita la causa"},
        {"causa con I.V.A.", cambiar("IVA2=21", "IVA2=21\nEXENCION2=N2"),
            "[LINEAS] EXENCION2: una línea con I.V.A. del 21 % no lleva causa"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const prueba::SalidaProceso s = Emitir("0001", c.ini);
        EXPECT_EQ(s.codigo, 1);
        EXPECT_NE(s.salida.find(c.mensaje), std::string::npos) << s.salida;
        // A refused issue leaves neither the document nor the register file behind.
        EXPECT_FALSE(m_dir.Existe("docs/F-0001.xml"));
        EXPECT_FALSE(fs::exists(Registro()));
    }

    // A number issued before: refused with its date, the second document not written, the register as it was.
    ASSERT_EQ(Emitir("0001", bien).codigo, 0);
    // The listing is kept so the refused second issue can be shown to leave the register
    // unchanged.
    const std::string lista = Cli({"register", "list", "--register", Registro().string()}).salida;
    const fs::path otra = m_dir / "otra.xml";
    // The same input goes to a different output, so any written document would show up as
    // otra.xml.
    const prueba::SalidaProceso s
        = Cli({"issue", (m_dir / "in" / "0001.ini").string(), "-o", otra.string(), "--register", Registro().string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.salida,
        "La factura F-0001 ya se emitió el 02-06-2025; un número no se emite dos veces. No se ha emitido nada.\n");
    EXPECT_FALSE(fs::exists(otra));
    EXPECT_EQ(Cli({"register", "list", "--register", Registro().string()}).salida, lista);
    // Only the first issue's record is pending.
    EXPECT_EQ(registro::RegistroFacturas::Abrir(Registro())->Pendientes().size(), 1u);

    // convert registers nothing.
    ASSERT_EQ(Cli({"convert", (m_dir / "in" / "0001.ini").string(), "-o", otra.string()}).codigo, 0);
    EXPECT_EQ(registro::RegistroFacturas::Abrir(Registro())->Pendientes().size(), 1u);
}

TEST_F(EmitidasCli, DosEmisionesALaVezDanUnaSolaCadena)
{
    // Repeated rounds make it likely that the two processes really overlap at least once.
    constexpr int kRondas = 25;
    for (int i = 0; i < kRondas; ++i) {
        prueba::SalidaProceso a, b;
        const std::string na = "A" + std::to_string(i), nb = "B" + std::to_string(i);
        const fs::path ia = m_dir.Escribir("in/" + na + ".ini", Ini(na)),
                       ib = m_dir.Escribir("in/" + nb + ".ini", Ini(nb));
        // Each thread fills its own result by reference; they are read only after both joins.
        std::thread ta([&] {
            a = Cli({"issue", ia.string(), "-o", (m_dir / (na + ".xml")).string(), "--register", Registro().string()});
        });
        std::thread tb([&] {
            b = Cli({"issue", ib.string(), "-o", (m_dir / (nb + ".xml")).string(), "--register", Registro().string()});
        });
        ta.join();
        tb.join();
        ASSERT_EQ(a.codigo, 0) << a.salida;
        ASSERT_EQ(b.codigo, 0) << b.salida;
    }
    // Verification of the whole chain shows the concurrent issues did not fork it.
    const prueba::SalidaProceso v = Cli({"register", "verify", "--register", Registro().string()});
    EXPECT_EQ(v.codigo, 0) << v.salida;
    // All 50 issues are recorded, two per round.
    EXPECT_EQ(registro::RegistroFacturas::Abrir(Registro())->Pendientes().size(), std::size_t(2 * kRondas));
}

TEST_F(EmitidasCli, AyudaYErroresDeUso)
{
    const prueba::SalidaProceso a = Cli({"--help"});
    for (const char* orden : {"brasvel-cli issue FICHERO_IMPORTACION", "brasvel-cli cancel NUMERO",
             "register init [--test]", "register list", "register verify", "register export -o CARPETA",
             "register backup -o FICHERO", "register book --year AÑO -o FICHERO.csv"})
        EXPECT_NE(a.salida.find(orden), std::string::npos) << orden;
    // Usage errors exit with 2, unlike refusals, which exit with 1: no subcommand, book without
    // --year, an unreadable date, cancel without a number.
    EXPECT_EQ(Cli({"register"}).codigo, 2);
    EXPECT_EQ(Cli({"register", "book", "-o", "x.csv"}).codigo, 2);
    EXPECT_EQ(Cli({"register", "list", "--from", "ayer"}).codigo, 2);
    EXPECT_EQ(Cli({"cancel"}).codigo, 2);

    // A register that does not exist is not made by the orders that only read it.
    const prueba::SalidaProceso v = Cli({"register", "verify", "--register", Registro().string()});
    // Reading orders fail on a missing register with this exact message and leave no file behind.
    EXPECT_EQ(v.codigo, 1);
    EXPECT_EQ(v.salida, "No existe el registro de facturas " + Registro().string() + ".\n");
    EXPECT_FALSE(fs::exists(Registro()));

    const prueba::SalidaProceso i = Cli({"register", "init", "--test", "--register", Registro().string()});
    EXPECT_EQ(i.codigo, 0) << i.salida;
    EXPECT_NE(i.salida.find("entorno de pruebas"), std::string::npos);
    // init on an existing register is refused.
    EXPECT_EQ(Cli({"register", "init", "--register", Registro().string()}).codigo, 1);
    ASSERT_EQ(Emitir("0001", Ini("0001")).codigo, 0);
    // The test environment's QR address appears in the document with its ampersands escaped for
    // XML.
    EXPECT_NE(m_dir.Leer("docs/F-0001.xml")
                  .find("https://prewww2.aeat.es/wlpl/TIKE-CONT/"
                        "ValidarQR?nif=B27000001&amp;numserie=F-0001&amp;fecha=02-06-2025&amp;importe="),
        std::string::npos);
}

} // namespace
