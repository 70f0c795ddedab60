/*
 * Tests for importing an invoice INI file. LeerImportacion turns the file's bytes into a Lectura:
 * either data or an error, plus lists of number problems and warnings. AplicarImportacion then
 * writes that data into an invoice and a Memoria line table. FacturaInicial, GenerarDocumento,
 * RutaDocumento and RutaCopia build the starting invoice, the written document and its file names.
 * Inputs are either written into a TempDir or taken from the data folder named by
 * BRASVEL_TEST_DATA. The Ventana fixture stands for the window before an import: a filled invoice
 * and two stored lines, so that what the import clears, keeps or replaces can be seen.
 */
#include "import/ImportaFactura.h"

#include "banking/Banking.h"
#include "core/FacturaPrueba.h"
#include "core/Impresion.h"
#include "core/TempDir.h"
#include "facturae/Facturae.h"
#include "import/Emision.h"
#include "invoice/Memoria.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono;
using importacion::DatosImportacion;
using invoice::TipoPersona;

// Fixed reading day passed to every read so no result depends on the clock; FacturaInicial puts it
// in both invoice dates, as its test below expects.
const invoice::Fecha kHoy = year {2024} / June / 1;

// Path of a stored input under the import subfolder; when BRASVEL_TEST_DATA is unset the root is
// the relative tests/data, so it depends on the working directory.
std::filesystem::path Datos(const char* nombre)
{
    const char* carpeta = std::getenv("BRASVEL_TEST_DATA");
    return std::filesystem::path(carpeta ? carpeta : "tests/data") / "import" / nombre;
}

// The file lives in a folder that exists only during this call, so the returned Lectura must carry
// everything the test checks and not point back at the file.
importacion::Lectura LeerTexto(const std::string& bytes)
{
    TempDir dir;
    return importacion::LeerImportacion(dir.Escribir("Factura.Ini", bytes), kHoy);
}

// A failed read is reported with its error as a non-fatal failure, and an empty DatosImportacion
// is returned so the test keeps running and reports its other checks too.
DatosImportacion Leido(const importacion::Lectura& l)
{
    EXPECT_TRUE(l.datos.has_value()) << l.error;
    return l.datos.value_or(DatosImportacion {});
}

// What the window holds before the import: every field filled, two lines stored.
struct Ventana
{
    invoice::Invoice factura = prueba::FacturaCompleta();
    invoice::Memoria lineas;
    // Each pass adds a row, gives it quantity 1 and stores it, in the Anadir, Modificar, Guardar
    // order these tests use for Memoria, leaving two stored rows for the import to replace.
    Ventana()
    {
        for (int i = 0; i < 2; ++i) {
            lineas.Anadir();
            lineas.Modificar([](invoice::InvoiceLine& l) { l.cantidad = 1; });
            lineas.Guardar();
        }
    }
    // Read and apply in one step, returning what AplicarImportacion reports about the
    // administration box.
    importacion::Aplicacion Importar(const std::string& bytes)
    {
        return importacion::AplicarImportacion(Leido(LeerTexto(bytes)), factura, lineas);
    }
};

// A file with only FECHA: series, number, due date, bank account and administrative units are
// cleared, both parties stay as they were, and the two stored rows give way to one empty line with
// zero amounts, zero VAT and no exemption cause.
TEST(AplicarImportacion, SoloFechaVaciaLoDemasYDejaUnaLineaExenta)
{
    Ventana v;
    // Copy of the invoice before the import, so the parties can be compared afterwards.
    const invoice::Invoice antes = v.factura;
    const auto r = importacion::AplicarImportacion(
        Leido(importacion::LeerImportacion(Datos("solo_fecha.ini"), kHoy)), v.factura, v.lineas);

    EXPECT_FALSE(r.administracionMarcada);
    EXPECT_EQ(v.factura.fechaFactura, year {2021} / March / 15);
    EXPECT_EQ(v.factura.fechaVencimiento, invoice::kFechaCero);
    EXPECT_EQ(v.factura.serie, "");
    EXPECT_EQ(v.factura.numero, "");
    EXPECT_EQ(v.factura.cuenta, invoice::BankAccount {});
    EXPECT_EQ(v.factura.unidades, invoice::UnidadesAdmon {});
    EXPECT_EQ(v.factura.emisor, antes.emisor);
    EXPECT_EQ(v.factura.comprador, antes.comprador);

    // With no LINEAS key the count is one (as CuentaDeLineas also expects), so the two stored rows
    // are replaced by a single row.
    ASSERT_EQ(v.lineas.Filas().size(), 1u);
    const invoice::InvoiceLine& l = v.lineas.Filas()[0];
    EXPECT_EQ(l.descripcion, "");
    EXPECT_EQ(l.importe, 0);
    EXPECT_EQ(l.total, 0);
    EXPECT_EQ(l.iva, 0);
    EXPECT_EQ(l.causaExencion, "");
    EXPECT_EQ(v.factura.totales.total, 0);
}

TEST(AplicarImportacion, FicheroCompleto)
{
    Ventana v;
    // Buyer first name set beforehand; the file makes the buyer a legal person, and the check
    // below expects this name to survive untouched.
    v.factura.comprador.nombre = "Xoán";
    int guardadas = 0;
    // Counts Guardada notices to check that each imported line is stored through the Memoria, one
    // notice per line.
    v.lineas.Observar([&](const invoice::Memoria::Aviso& a) {
        if (a.tipo == invoice::Memoria::Aviso::Tipo::Guardada) ++guardadas;
    });
    const auto r = importacion::AplicarImportacion(
        Leido(importacion::LeerImportacion(Datos("completa.ini"), kHoy)), v.factura, v.lineas);

    EXPECT_EQ(v.factura.serie, "B");
    EXPECT_EQ(v.factura.numero, "0042");
    EXPECT_EQ(v.factura.fechaVencimiento, year {2021} / April / 14);
    EXPECT_EQ(v.factura.cuenta.iban, "ES5812345678010123456789");

    // Natural-person issuer: no contact whatever the file says; the hidden company name keeps its text.
    const invoice::Party& e = v.factura.emisor;
    EXPECT_EQ(e.tipo, TipoPersona::Fisica);
    EXPECT_EQ(e.nombre + "|" + e.apellido1 + "|" + e.apellido2, "Ana|Díaz|Souto");
    EXPECT_EQ(e.contacto, "");
    EXPECT_EQ(e.razonSocial, "Talleres Díaz S.L.");
    EXPECT_EQ(e.mail, "ana@example.es");
    // Legal-person buyer keeps the contact; the buyer has no e-mail.
    const invoice::Party& c = v.factura.comprador;
    EXPECT_EQ(c.tipo, TipoPersona::Juridica);
    EXPECT_EQ(c.razonSocial, "Concello de Exemplo");
    EXPECT_EQ(c.contacto, "Intervención");
    EXPECT_EQ(c.nombre, "Xoán");
    EXPECT_EQ(c.mail, "");

    EXPECT_TRUE(r.administracionMarcada);
    EXPECT_TRUE(v.factura.administracion);
    EXPECT_EQ(v.factura.unidades.oficinaName, "Intervención Municipal");

    // Three lines although the file only has keys for two (and one beyond the count).
    const auto& f = v.lineas.Filas();
    ASSERT_EQ(f.size(), 3u);
    // Three rows and three Guardada notices: every line, including the one with no keys, is
    // stored.
    EXPECT_EQ(guardadas, 3);
    EXPECT_EQ(f[0].descripcion, "Revisión de caldera & <filtro>");
    EXPECT_DOUBLE_EQ(f[0].importe, 31.5);
    EXPECT_DOUBLE_EQ(f[0].total, 28.35);
    EXPECT_EQ(f[0].causaExencion, "");
    EXPECT_EQ(f[1].precio, 12.5);
    EXPECT_EQ(f[2].descripcion, "");
    EXPECT_EQ(f[2].iva, 0);
    EXPECT_EQ(f[2].causaExencion, "N1");
    EXPECT_EQ(f[2].expediente, "");
    EXPECT_FALSE(f[2].fechaExpediente.has_value());

    // All six totals are compared at once; they satisfy 56.5 − 3.15 = 53.35 and 53.35 + 8.45 + 0 =
    // 61.8.
    EXPECT_EQ(v.factura.totales, (invoice::Totales {56.5, 3.15, 53.35, 8.45, 0, 61.8}));
}

// PERSONA is accepted only as the single letter J or F, in either case. A quoted value with a
// blank inside, a whole word or an empty value leaves each party exactly as it was.
TEST(AplicarImportacion, TipoDePersona)
{
    struct Caso
    {
        const char* persona;
        std::optional<TipoPersona> tipo; // no value: the party stays as it was
    };
    const Caso casos[] = {{"J", TipoPersona::Juridica}, {"F", TipoPersona::Fisica}, {"j", TipoPersona::Juridica},
        {"\"J \"", std::nullopt}, {"Juridica", std::nullopt}, {"", std::nullopt}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.persona);
        Ventana v;
        // Both parties start as natural persons, so reading J is a visible change.
        v.factura.emisor.tipo = v.factura.comprador.tipo = TipoPersona::Fisica;
        const invoice::Invoice antes = v.factura;
        // The same key block goes under VENDEDOR and COMPRADOR, so each case checks both parties
        // with one file.
        const std::string parte
            = std::string("PERSONA=") + c.persona + "\nNOMBRE=Nuevo\nAPELLIDO1=Ap\nNIF=X1\nCONTACTO=Con\nMAIL=m@x.es\n";
        v.Importar("[DATOS_GENERALES]\nFECHA=1/2/2024\n[VENDEDOR]\nENTIDAD=9999\n" + parte + "[COMPRADOR]\n" + parte);

        // The bank account is replaced whatever the person type.
        EXPECT_EQ(v.factura.cuenta.entidad, "9999");
        // Each tuple holds the party after the import, the party before it, and whether it is the
        // issuer. Structured bindings over copies keep the loop independent of later changes.
        for (const auto& [ahora, previo, esEmisor] : {std::tuple {v.factura.emisor, antes.emisor, true},
                 std::tuple {v.factura.comprador, antes.comprador, false}}) {
            SCOPED_TRACE(esEmisor ? "emisor" : "comprador");
            if (!c.tipo) {
                EXPECT_EQ(ahora, previo);
                continue;
            }
            // A legal person takes NOMBRE as company name and keeps the contact, with the name
            // fields untouched. A natural person takes NOMBRE and APELLIDO1 and loses the contact.
            // Only the issuer takes MAIL.
            const bool juridica = *c.tipo == TipoPersona::Juridica;
            EXPECT_EQ(ahora.tipo, *c.tipo);
            EXPECT_EQ(ahora.nif, "X1");
            EXPECT_EQ(ahora.razonSocial, juridica ? "Nuevo" : previo.razonSocial);
            EXPECT_EQ(ahora.nombre, juridica ? previo.nombre : "Nuevo");
            EXPECT_EQ(ahora.apellido1, juridica ? previo.apellido1 : "Ap");
            EXPECT_EQ(ahora.contacto, juridica ? "Con" : "");
            EXPECT_EQ(ahora.mail, esEmisor ? "m@x.es" : previo.mail);
        }
    }
}

// A non-empty GESTOR always turns the administration box on, and an empty one turns it off.
// administracionMarcada is true only when the box went from off to on. The gestor text is copied
// as given, and the unit name is left empty because the section has no key for it.
TEST(AplicarImportacion, CasillaDeAdministracion)
{
    struct Caso
    {
        bool antes;
        const char* gestor;
        bool despues;
        bool marcada;
    };
    const Caso casos[]
        = {{false, "L01", true, true}, {true, "L01", true, false}, {true, "", false, false}, {false, "", false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.antes << " '" << c.gestor << "'");
        Ventana v;
        v.factura.administracion = c.antes;
        const auto r = v.Importar(std::string("[DATOS_GENERALES]\nFECHA=1/2/2024\n[ADMON]\nGESTOR=") + c.gestor);
        EXPECT_EQ(v.factura.administracion, c.despues);
        EXPECT_EQ(r.administracionMarcada, c.marcada);
        EXPECT_EQ(v.factura.unidades.gestor, c.gestor);
        EXPECT_EQ(v.factura.unidades.unidadName, "");
    }
}

// With DC empty the IBAN is computed from entity, office and account joined, 4 + 4 + 10 = 18
// characters, and the result is 22 characters long, four more than its input.
TEST(AplicarImportacion, SinDigitosDeControlElIbanVaSobreDieciochoCaracteres)
{
    Ventana v;
    v.Importar("[DATOS_GENERALES]\nFECHA=1/2/2024\n[VENDEDOR]\nENTIDAD=1234\nOFICINA=5678\nDC=\nCUENTA=0123456789\n");
    EXPECT_EQ(v.factura.cuenta.dc, "");
    EXPECT_EQ(v.factura.cuenta.iban, banking::CalcularIBAN("123456780123456789"));
    EXPECT_EQ(v.factura.cuenta.iban.size(), 22u);
}

// Every case fills the four numeric keys of one line with the same text. Comma decimals read, even
// with outer blanks, an exponent or quotes. A dot decimal, thousands grouping, a trailing symbol,
// letters or an out-of-range exponent give 0 and are named once per key. An empty value gives 0
// without being named.
TEST(LeerImportacion, NumerosDeLasLineas)
{
    struct Caso
    {
        const char* texto;
        double valor;
        bool numero; // a text that is no number is named, an empty one is not
    };
    const Caso casos[] = {{"12,50", 12.5, true}, {" -3,5E1 ", -35, true}, {"\"7\"", 7, true}, {"12.50", 0, false},
        {"1.250,00", 0, false}, {"12,5 €", 0, false}, {"abc", 0, false}, {"", 0, true}, {"1e999", 0, false}};
    // LINEAS equals the number of cases, so line i + 1 holds case i.
    std::string fichero
        = "[DATOS_GENERALES]\nFECHA=1/2/2024\nLINEAS=" + std::to_string(std::size(casos)) + "\n[LINEAS]\n";
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const std::string n = std::to_string(i + 1);
        fichero += "PRECIO" + n + "=" + casos[i].texto + "\nCANTIDAD" + n + "=" + casos[i].texto + "\nDTO" + n + "="
            + casos[i].texto + "\nIVA" + n + "=" + casos[i].texto + "\n";
    }
    const importacion::Lectura lectura = LeerTexto(fichero);
    const DatosImportacion d = Leido(lectura);
    ASSERT_EQ(d.lineas.size(), std::size(casos));
    std::vector<std::string> esperados;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].texto);
        const importacion::LineaImportada& l = d.lineas[i];
        EXPECT_EQ(l.precio, casos[i].valor);
        EXPECT_EQ(l.cantidad, casos[i].valor);
        EXPECT_EQ(l.dto, casos[i].valor);
        EXPECT_EQ(l.iva, casos[i].valor);
        // Only non-numbers are expected in lectura.numeros. They are built in file order, line by
        // line and PRECIO, CANTIDAD, DTO, IVA within a line, and the vector comparison below
        // requires that same order.
        if (casos[i].numero) continue;
        // The blanks around and the quotes go, as for any value.
        const std::string n = std::to_string(i + 1), texto = casos[i].texto;
        for (const char* clave : {"PRECIO", "CANTIDAD", "DTO", "IVA"})
            esperados.push_back("[LINEAS] " + std::string(clave) + n + ": '" + texto + "' no es un número");
    }
    // Each problem is turned into its message text so the comparison covers the wording, the
    // section, the key and the quoted value.
    std::vector<std::string> nombrados;
    for (const facturae::Problema& p : lectura.numeros)
        nombrados.push_back(importacion::TextoImportacion(p));
    EXPECT_EQ(nombrados, esperados);
}

// A missing or empty LINEAS means one line. A fraction or letters also mean one line, and the
// count is named. Zero or a negative gives no lines, blanks and a plus sign are accepted, and
// 100000 is read as it stands, while Rechazos shows 100001 refused.
TEST(LeerImportacion, CuentaDeLineas)
{
    struct Caso
    {
        const char* linea; // the LINEAS line of DATOS_GENERALES, or nothing
        std::size_t lineas;
        const char* problema; // how the count is named when it is no whole number
    };
    const Caso casos[] = {{"", 1, nullptr}, {"LINEAS=\n", 1, nullptr},
        {"LINEAS=2,5\n", 1, "[DATOS_GENERALES] LINEAS: '2,5' no es un número entero"},
        {"LINEAS=abc\n", 1, "[DATOS_GENERALES] LINEAS: 'abc' no es un número entero"}, {"LINEAS=0\n", 0, nullptr},
        {"LINEAS=-4\n", 0, nullptr}, {"LINEAS= +3 \n", 3, nullptr}, {"LINEAS=100000\n", 100000, nullptr}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        const importacion::Lectura l = LeerTexto(std::string("[DATOS_GENERALES]\nFECHA=1/2/2024\n") + c.linea);
        EXPECT_EQ(Leido(l).lineas.size(), c.lineas);
        // ASSERT, not EXPECT, so l.numeros[0] is never read from an empty list.
        ASSERT_EQ(l.numeros.size(), c.problema ? 1u : 0u);
        if (c.problema) {
            EXPECT_EQ(importacion::TextoImportacion(l.numeros[0]), c.problema);
        }
    }
}

// Each "ñ" is two bytes. The first description has 2600 of them (5200 bytes) and is cut to 2500
// characters, 5000 bytes, on a character boundary. The second, 400 characters, is kept whole.
TEST(LeerImportacion, DescripcionCortadaEnCaracteres)
{
    std::string largo;
    for (int i = 0; i < 2600; ++i)
        largo += "ñ";
    const importacion::Lectura l = LeerTexto("[DATOS_GENERALES]\nFECHA=1/2/2024\nLINEAS=2\n[LINEAS]\nNOMBRE1=" + largo
        + "\nNOMBRE2=" + largo.substr(0, 400));
    const DatosImportacion d = Leido(l);
    ASSERT_EQ(d.lineas.size(), 2u);
    EXPECT_EQ(d.lineas[0].nombre, largo.substr(0, 5000)); // 2 500 two-byte characters, what the document holds
    EXPECT_EQ(d.lineas[1].nombre, largo.substr(0, 400)); // beyond the old 150, whole
    // Only the cut description raises a warning, and its linea is 0 for the first line, so
    // warnings count lines from zero.
    ASSERT_EQ(l.avisos.size(), 1u);
    EXPECT_EQ(l.avisos[0].linea, 0u);
}

// Any of these refuses the whole file: a missing, empty or malformed FECHA (only day/month/year
// reads), an unreadable VENCIMIENTO, or a LINEAS above 100.000. The count in the message is
// grouped with dots, and even a count too large for any integer type is echoed digit for digit.
TEST(LeerImportacion, Rechazos)
{
    struct Caso
    {
        const char* generales;
        const char* error;
    };
    const Caso casos[] = {
        {"SERIE=A\n", "'' no es una fecha válida"},
        {"FECHA=\n", "'' no es una fecha válida"},
        {"FECHA=32/01/2024\n", "'32/01/2024' no es una fecha válida"},
        {"FECHA=2024-02-01\n", "'2024-02-01' no es una fecha válida"},
        {"FECHA=1/2/2024\nVENCIMIENTO=mañana\n", "'mañana' no es una fecha válida"},
        {"FECHA=1/2/2024\nLINEAS=100001\n", "El fichero de importación indica 100.001 líneas; el máximo es 100.000."},
        {"FECHA=1/2/2024\nLINEAS=2000000000\n",
            "El fichero de importación indica 2.000.000.000 líneas; el máximo es 100.000."},
        {"FECHA=1/2/2024\nLINEAS=99999999999999999999999\n",
            "El fichero de importación indica 99.999.999.999.999.999.999.999 líneas; el máximo es 100.000."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.generales);
        const importacion::Lectura l = LeerTexto(std::string("[DATOS_GENERALES]\n") + c.generales);
        EXPECT_FALSE(l.datos.has_value());
        EXPECT_EQ(l.error, c.error);
    }
}

// Three unreadable paths, each with its own reason: a path that does not exist, a folder, and a
// named pipe.
TEST(LeerImportacion, FicheroQueNoSePuedeLeerLoDice)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "carpeta.ini");
    ::mkfifo((dir / "tuberia.ini").c_str(), 0600); // never opened: reading it could wait for ever
    const struct
    {
        const char* nombre;
        const char* motivo;
    } casos[] = {{"no.ini", "no existe"}, {"carpeta.ini", "es una carpeta"}, {"tuberia.ini", "no es un fichero"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const importacion::Lectura l = importacion::LeerImportacion(dir / c.nombre, kHoy);
        EXPECT_FALSE(l.datos.has_value());
        EXPECT_EQ(l.error, "No se puede leer '" + (dir / c.nombre).string() + "': " + c.motivo);
    }
}

// Damaged input must end either in a refusal with a message, or in data that the Facturae writer
// turns into well-formed XML.
TEST(LeerImportacion, FicherosDanadosDanUnDocumentoValidoOUnRechazo)
{
    // Ends with no line end after PRECIO1=1 and holds keys for only one of its two lines, standing
    // for a file cut short.
    const std::string valido = "[DATOS_GENERALES]\r\nFECHA=1/2/2024\r\nLINEAS=2\r\n[VENDEDOR]\r\nENTIDAD=2100\r\n"
                               "[LINEAS]\r\nNOMBRE1=Servicio\r\nPRECIO1=1";
    // UTF-16 little-endian without a mark, made by putting a zero byte after each ASCII byte. It
    // is refused as it stands and read once the FF FE mark is put in front.
    std::string utf16;
    for (const char ch : valido) {
        utf16.push_back(ch);
        utf16.push_back('\0');
    }
    // Bytes from a fixed formula, so the garbage case is the same on every run.
    std::string basura;
    for (int i = 0; i < 4096; ++i)
        basura.push_back(static_cast<char>((i * 7919 + 13) % 256));
    const std::string largo(3000, 'x');
    struct Caso
    {
        const char* nombre;
        std::string bytes;
        bool acepta;
    };
    const Caso casos[] = {
        {"vacío", "", false},
        {"basura binaria", basura, false},
        {"UTF-16 sin marca", utf16, false},
        {"UTF-16 con marca", "\xFF\xFE" + utf16, true},
        {"cortado a media línea", valido, true},
        {"valores de 3000 caracteres",
            "[DATOS_GENERALES]\nFECHA=1/2/2024\nSERIE=" + largo + "\n[VENDEDOR]\nENTIDAD=" + largo
                + "\nPERSONA=J\nNOMBRE=" + largo + "\n[LINEAS]\nNOMBRE1=" + largo + "\n",
            true},
        {"caracteres de control",
            std::string(
                "[DATOS_GENERALES]\nFECHA=1/2/2024\nSERIE=A\x01\x1F\n[VENDEDOR]\nENTIDAD=21\x0B\x30\nPERSONA=J\n"
                "NOMBRE=Ta\x02ller\n[LINEAS]\nNOMBRE1=L\x7F\x08ínea\nPRECIO1=1\x03\n"),
            true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const importacion::Lectura l = LeerTexto(c.bytes);
        ASSERT_EQ(l.datos.has_value(), c.acepta) << l.error;
        if (!c.acepta) {
            EXPECT_FALSE(l.error.empty());
            continue;
        }
        // Starts from FacturaInicial with an empty path, applies the data, then copies the Memoria
        // rows into f.lineas, since the writer is given only the invoice.
        invoice::Invoice f = importacion::FacturaInicial({}, kHoy);
        invoice::Memoria m;
        importacion::AplicarImportacion(*l.datos, f, m);
        f.lineas = m.Filas();
        TempDir dir;
        std::string error;
        // The writer alone: the check before writing refuses most of these.
        ASSERT_TRUE(facturae::GuardarFacturae(f, dir / "F.XML", error)) << error;
        // Empty or over-long values may fail the schema, as typed ones would; the text must still be XML.
        const std::string xml = dir.Leer("F.XML");
        // XML_PARSE_NONET stops the parser from fetching anything over the network, and the two
        // silencing flags keep libxml from printing. A null result is the only failure checked.
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "F.XML", nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        EXPECT_NE(doc, nullptr) << xml;
        xmlFreeDoc(doc);
    }
}

// FacturaInicial reads issuer and bank account from the MISDATOS section of Registro.Ini in the
// given folder. The stored IBAN is taken as written, and CONTACTO is not carried for a
// natural-person issuer. A folder without that file gives the otherwise empty invoice with both
// dates on the reading day.
TEST(FacturaInicial, CargaEmisorYCuentaDeRegistro)
{
    TempDir dir;
    dir.Escribir("Registro.Ini",
        "[MISDATOS]\nENTIDAD=2100\nOFICINA=0001\nDC=12\nCUENTA=1234567890\nIBAN=ES00 guardado\nPERSONA=Fisica\n"
        "NOMBRE=Ana\nAPELLIDO1=Díaz\nCONTACTO=No llega\nMAIL=ana@example.es\n");
    // Nothing else is filled: no buyer, no numbering, no lines, the first withholding entry.
    invoice::Invoice vacia;
    vacia.fechaFactura = vacia.fechaVencimiento = kHoy;
    invoice::Invoice esperada = vacia;
    esperada.cuenta = {"2100", "0001", "12", "1234567890", "ES00 guardado"};
    esperada.emisor.tipo = TipoPersona::Fisica;
    esperada.emisor.nombre = "Ana";
    esperada.emisor.apellido1 = "Díaz";
    esperada.emisor.mail = "ana@example.es";
    EXPECT_EQ(importacion::FacturaInicial(dir.Ruta(), kHoy), esperada);
    EXPECT_EQ(importacion::FacturaInicial(dir / "sin registro", kHoy), vacia);
}

// An empty bank entity stops GenerarDocumento before anything else. The error is set, the problem
// list stays empty and no file is written, even though the IBAN is filled.
TEST(GenerarDocumento, SinEntidadNoEscribeNada)
{
    TempDir dir;
    invoice::Invoice f = prueba::FacturaCompleta();
    f.cuenta = {"", "0001", "12", "1234567890", "ES7921000001121234567890"};
    std::string error;
    std::vector<facturae::Problema> problemas;
    EXPECT_FALSE(importacion::GenerarDocumento(f, dir / "F.XML", problemas, error));
    EXPECT_EQ(error, "¡¡¡ Debes de cumplimentar los datos bancarios !!!");
    EXPECT_TRUE(problemas.empty());
    EXPECT_FALSE(dir.Existe("F.XML"));
}

// Everything after the last dot of the file name is replaced with XML, or .XML is appended when
// the name has no dot. A dot in a folder name does not count.
TEST(RutaDocumento, NombreHastaElUltimoPunto)
{
    struct Caso
    {
        const char* fichero;
        const char* documento;
    };
    const Caso casos[] = {{"/d/Facturas/F-0001.ini", "/d/Facturas/F-0001.XML"}, {"/d/x.y.txt", "/d/x.y.XML"},
        {"/d/sin_punto", "/d/sin_punto.XML"}, {"/d/carpeta.v2/F", "/d/carpeta.v2/F.XML"}, {"F.ini", "F.XML"}};
    for (const Caso& c : casos)
        EXPECT_EQ(importacion::RutaDocumento(c.fichero), std::filesystem::path(c.documento)) << c.fichero;
}

// The PDF copy beside its document; a document named .pdf is never the copy's name.
TEST(RutaCopia, JuntoAlDocumentoYNuncaEnSuLugar)
{
    struct Caso
    {
        const char* documento;
        const char* copia;
    };
    // The extension is replaced with pdf. When the document already ends in .pdf, in any case,
    // .pdf is appended instead, so the copy never takes the document's own path.
    const Caso casos[]
        = {{"/d/F-0001.XML", "/d/F-0001.pdf"}, {"/d/x.y.xml", "/d/x.y.pdf"}, {"/d/sin_punto", "/d/sin_punto.pdf"},
            {"/d/carpeta.v2/F", "/d/carpeta.v2/F.pdf"}, {"/d/F.pdf", "/d/F.pdf.pdf"}, {"/d/F.PDF", "/d/F.PDF.pdf"}};
    for (const Caso& c : casos)
        EXPECT_EQ(importacion::RutaCopia(c.documento), std::filesystem::path(c.copia)) << c.documento;
}

} // namespace
