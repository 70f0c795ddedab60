// The invoice being edited, without a window: the import from a fresh base, the catalogue's buyer, the proposed
// document name, and the one reading of typed numbers, rates and accounts that the window and the command line share.

#include "edicion/FacturaEnEdicion.h"

#include "banking/Banking.h"
#include "base/Texto.h"
#include "core/TempDir.h"
#include "invoice/Conversiones.h"
#include "invoice/Totales.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono;
using invoice::TipoPersona;

// A fixed "today" passed to Empezar and Importar, so that the results never depend on the clock.
const invoice::Fecha kHoy = year {2024} / March / 15;

// Settings written as Registro.Ini before each test, with CRLF line ends. Its NOMBRE is the issuer
// expected after import, and its entity 2100 is what Cuenta shows after a restart.
const std::string kRegistro = "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\nCUENTA=0200051332\r\n"
                              "IBAN=ES9121000418450200051332\r\nPERSONA=J\r\nNOMBRE=Talleres Souto S.L.\r\n";

// Puts generales inside [DATOS_GENERALES], then a fixed seller bank account, then resto as given.
// Callers therefore add [COMPRADOR] or [LINEAS] sections through resto.
std::string Importacion(const std::string& generales, const std::string& resto = {})
{
    return "[DATOS_GENERALES]\r\n" + generales + "[VENDEDOR]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\n"
        + "CUENTA=0200051332\r\n" + resto;
}

// Each test gets a fresh temporary folder holding the settings file, with the invoice started from
// that folder.
struct Edicion : ::testing::Test
{
    TempDir dir;
    edicion::FacturaEnEdicion f;
    void SetUp() override
    {
        dir.Escribir("Registro.Ini", kRegistro);
        f.Empezar(dir.Ruta(), kHoy);
    }
    edicion::ResultadoImportacion Importar(const std::string& bytes)
    {
        // Writes the bytes as F-7.ini in the test folder, so the proposed document name is derived
        // from that file.
        return f.Importar(dir.Escribir("F-7.ini", bytes), true, kHoy);
    }
};

TEST_F(Edicion, ImportarEmpiezaDeCeroYNingunCompradorAnteriorSobrevive)
{
    // Buyer, numbering and rate are set before the import to show which of them the import
    // replaces.
    invoice::Party comprador;
    comprador.razonSocial = "Cliente de antes S.A.";
    comprador.nif = "A15000001";
    f.PonerComprador(comprador);
    f.PonerNumeracion("X", "99");
    f.PonerTasaIrpf("7");

    // "j" reads as "J"; the dates are day/month/year whatever the system says.
    const auto r = Importar(Importacion("SERIE=A\r\nFACTURA=0007\r\nFECHA=05/03/2024\r\nLINEAS=1\r\n",
        "[COMPRADOR]\r\nPERSONA=f\r\nNOMBRE=Ana\r\nAPELLIDO1=Díaz\r\n"
        "[LINEAS]\r\nNOMBRE1=Revisión\r\nPRECIO1=100\r\nCANTIDAD1=1\r\nIVA1=21\r\n"));
    ASSERT_TRUE(r.hecha) << r.error;
    EXPECT_EQ(f.Comprador().tipo, TipoPersona::Fisica);
    EXPECT_EQ(f.Comprador().nombre, "Ana");
    // The earlier buyer's company name and NIF are gone, because the import starts the buyer from
    // empty instead of merging.
    EXPECT_EQ(f.Comprador().razonSocial, "");
    EXPECT_EQ(f.Comprador().nif, "");
    EXPECT_EQ(f.Emisor().razonSocial, "Talleres Souto S.L."); // the settings' issuer, the file naming none
    EXPECT_EQ(f.FechaFactura(), invoice::Fecha(year {2024} / March / 5));
    EXPECT_EQ(f.Serie(), "A");
    EXPECT_EQ(f.TasaIrpf(), "7"); // the rate the user chose stays
    // Base 100, no discount, 21 % VAT is 21, 7 % retention is 7, so the total is 100 + 21 − 7 =
    // 114.
    EXPECT_EQ(f.Totales(), (invoice::Totales {100, 0, 100, 21, 7, 114}));
    // The document is proposed beside the imported file, with its name and an upper-case .XML
    // extension.
    EXPECT_EQ(f.DocumentoJunto(), dir / "F-7.XML");
}

TEST_F(Edicion, UnaImportacionRechazadaDejaLaFacturaComoEstaba)
{
    // Set first, so each rejected case can show that the series X survived.
    f.PonerNumeracion("X", "99");
    struct Caso
    {
        const char* nombre;
        std::string fichero;
        std::string error; // part of the message
    };
    // The third case expects an empty message fragment, which find always matches. It is told
    // apart from the others by its non-empty numeros instead.
    const Caso casos[] = {
        {"fecha al revés", Importacion("FECHA=2024-03-05\r\n"), "no es una fecha válida"},
        {"vencimiento antes de la fecha", Importacion("FECHA=15/03/2024\r\nVENCIMIENTO=14/03/2024\r\n"),
            "[DATOS_GENERALES] VENCIMIENTO (14/03/2024) es anterior a FECHA (15/03/2024)"},
        {"precio con punto", Importacion("FECHA=15/03/2024\r\n", "[LINEAS]\r\nPRECIO1=12.50\r\n"), ""},
    };
    for (const Caso& c : casos) {
        const auto r = Importar(c.fichero);
        EXPECT_FALSE(r.hecha) << c.nombre;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.nombre << ": " << r.error;
        // A rejection either explains itself in error with numeros empty, or, like the price
        // written with a point, lists entries in numeros.
        EXPECT_EQ(r.numeros.empty(), !c.error.empty()) << c.nombre;
        EXPECT_EQ(f.Serie(), "X") << c.nombre;
        EXPECT_TRUE(f.DocumentoJunto().empty()) << c.nombre;
    }
}

TEST_F(Edicion, DescripcionesHastaLoQueAdmiteElDocumentoYElCorteSeDice)
{
    // larga4000 is 4000 characters, since each of the 1000 rounds adds four, but it has more bytes
    // than that because ñ and é take two bytes each.
    const std::string larga165(165, 'a');
    std::string larga4000;
    for (int i = 0; i < 1000; ++i)
        larga4000 += "ñamé";
    const auto r = Importar(Importacion(
        "FECHA=15/03/2024\r\nLINEAS=2\r\n", "[LINEAS]\r\nNOMBRE1=" + larga165 + "\r\nNOMBRE2=" + larga4000 + "\r\n"));
    ASSERT_TRUE(r.hecha) << r.error;
    const invoice::Invoice i = f.Instantanea();
    EXPECT_EQ(i.lineas.at(0).descripcion, larga165);
    // The cut counts UTF-8 characters, not bytes. The 4000-character line keeps 2500, while the
    // 165-character one is kept whole.
    EXPECT_EQ(base::LargoUtf8(i.lineas.at(1).descripcion), 2500u);
    // Only the line that was cut gives a warning, and only one.
    ASSERT_EQ(r.avisos.size(), 1u);
    EXPECT_EQ(importacion::TextoImportacion(r.avisos.at(0)),
        "[LINEAS] NOMBRE2: se ha cortado a 2.500 caracteres, lo más que admite la factura");
}

TEST_F(Edicion, LaEntradaDelCatalogoHaceJuridicoAlCompradorYSoloCambiaLoQueTiene)
{
    invoice::Party antes;
    antes.tipo = TipoPersona::Fisica;
    antes.nombre = "Ana";
    antes.direccion = "Rúa Nova, 12";
    antes.nif = "33333333A";
    f.PonerComprador(antes);
    const invoice::UnidadesAdmon unidades {"L01", "Alcaldía", "L02", "Intervención", "L03", "Tesorería"};

    // An entry saved with its units alone.
    f.ElegirEntradaCatalogo(unidades, invoice::Party {});
    EXPECT_TRUE(f.Administracion());
    EXPECT_EQ(f.Unidades(), unidades);
    // Even an empty catalogue entry turns the buyer into a legal entity while keeping its address
    // and NIF.
    EXPECT_EQ(f.Comprador().tipo, TipoPersona::Juridica);
    EXPECT_EQ(f.Comprador().direccion, "Rúa Nova, 12");
    EXPECT_EQ(f.Comprador().nif, "33333333A");

    invoice::Party entrada;
    entrada.razonSocial = "CONCELLO DE LUGO";
    entrada.nif = "P2702800I";
    // The fields set in the entry replace the buyer's own, and the address, empty in the entry,
    // stays as it was.
    f.ElegirEntradaCatalogo(unidades, entrada);
    EXPECT_EQ(f.Comprador().razonSocial, "CONCELLO DE LUGO");
    EXPECT_EQ(f.Comprador().nif, "P2702800I");
    EXPECT_EQ(f.Comprador().direccion, "Rúa Nova, 12");
}

TEST_F(Edicion, NombrePropuestoDeSerieYNumero)
{
    // A slash in the series becomes a hyphen, and an empty series drops the hyphen. With nothing
    // usable, as with empty fields or a series of "..", the name is Factura.XML.
    const struct
    {
        const char* serie;
        const char* numero;
        const char* nombre;
    } casos[] = {
        {"A", "0007", "A-0007.XML"},
        {"", "0007", "0007.XML"},
        {"2024/B", "7", "2024-B-7.XML"},
        {"", "", "Factura.XML"},
        {"..", "", "Factura.XML"},
    };
    for (const auto& c : casos) {
        f.PonerNumeracion(c.serie, c.numero);
        EXPECT_EQ(f.NombrePropuesto(), c.nombre) << c.serie << " " << c.numero;
    }
}

TEST_F(Edicion, TieneDatosConUnaLineaOElComprador)
{
    EXPECT_FALSE(f.TieneDatos());
    f.Lineas().Anadir();
    EXPECT_FALSE(f.TieneDatos()); // an untouched new row is nothing to lose
    f.Lineas().Modificar([](invoice::InvoiceLine& l) { l.descripcion = "Algo"; });
    EXPECT_TRUE(f.TieneDatos());
    // Starting again clears the lines and reads the account back from Registro.Ini.
    f.Empezar(dir.Ruta(), kHoy);
    EXPECT_FALSE(f.TieneDatos());
    EXPECT_EQ(f.Cuenta().entidad, "2100");
}

// The point only separates thousands, in groups of exactly three digits after a leading group, and
// a comma marks the decimals. So "1.500" is 1500, while "12.50", "1.5", "1234.567" and ".500" are
// refused. Surrounding spaces are ignored.
TEST(LecturaDeNumeros, PuntosSoloDeMiles)
{
    const struct
    {
        const char* texto;
        std::optional<double> valor;
    } casos[] = {
        {"1.500,50", 1500.5},
        {"1500,50", 1500.5},
        {"-1.234.567,8", -1234567.8},
        {"1.500", 1500},
        {"12.50", std::nullopt},
        {"1.5", std::nullopt},
        {"1234.567", std::nullopt},
        {".500", std::nullopt},
        {"1.500,5.0", std::nullopt},
        {" 7 ", 7},
    };
    for (const auto& c : casos)
        EXPECT_EQ(invoice::LeerPantalla(c.texto), c.valor) << c.texto;
}

TEST(LecturaDeNumeros, TasaDeRetencion)
{
    // The rate goes from 0 up to below 100 and may have a comma decimal. A blank entry reads as 0,
    // and 100, negatives and words are refused.
    EXPECT_EQ(invoice::LeerTasaIrpf("7"), 7);
    EXPECT_EQ(invoice::LeerTasaIrpf("7,5"), 7.5);
    EXPECT_EQ(invoice::LeerTasaIrpf("0"), 0);
    EXPECT_EQ(invoice::LeerTasaIrpf("100"), std::nullopt);
    EXPECT_EQ(invoice::LeerTasaIrpf("-1"), std::nullopt);
    EXPECT_EQ(invoice::LeerTasaIrpf(" "), 0);
    EXPECT_EQ(invoice::LeerTasaIrpf("quince"), std::nullopt);
    EXPECT_EQ(invoice::TasaIrpf(std::string("7")), 7);
}

TEST(CuentaBancaria, DigitosDeControlEIbanComparados)
{
    const invoice::BankAccount buena {"2100", "0418", "45", "0200051332", "ES9121000418450200051332"};
    // A fully empty account gives no problems at all.
    EXPECT_TRUE(banking::ProblemasCuenta(buena).empty());
    EXPECT_TRUE(banking::ProblemasCuenta({}).empty());

    invoice::BankAccount dc = buena;
    dc.dc = "99";
    dc.iban = banking::IbanDeCuenta(dc); // valid-looking, yet the account's digits are wrong
    // The wrong control digits, the short account number and the wrong IBAN each give exactly one
    // message.
    ASSERT_EQ(banking::ProblemasCuenta(dc).size(), 1u);
    EXPECT_NE(banking::ProblemasCuenta(dc).front().find("los dígitos de control 99"), std::string::npos);
    EXPECT_NE(banking::ProblemasCuenta(dc).front().find("deberían ser 45"), std::string::npos);

    invoice::BankAccount corta = buena;
    corta.cuenta = "020005133";
    EXPECT_EQ(banking::ProblemasCuenta(corta),
        std::vector<std::string> {"Cuenta bancaria: el número de cuenta ha de tener 10 dígitos; tiene 9"});

    invoice::BankAccount iban = buena;
    // Only the IBAN's check digits differ from the good account, 00 in place of 91.
    iban.iban = "ES0021000418450200051332";
    EXPECT_EQ(banking::ProblemasCuenta(iban).size(), 1u);

    // Left empty, the control digits are computed and the IBAN derived; nothing to say.
    std::string problema;
    invoice::BankAccount sinDc = buena;
    sinDc.dc.clear();
    sinDc.iban.clear();
    EXPECT_EQ(banking::CompletarCuenta(sinDc, problema), buena);
    EXPECT_EQ(problema, "");
    // Halfway through typing nothing is said.
    EXPECT_EQ(banking::CompletarCuenta({"2100", "", "", "", ""}, problema).entidad, "2100");
    EXPECT_EQ(problema, "");
}

} // namespace
