// The register of issued invoices through its core API: the agency's fingerprint examples, the records and their
// chain, the refusals before issuing, what verify catches, and the sending state.

#include "register/Emitidas.h"
#include "core/FacturaPrueba.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "facturae/Comprobacion.h"
#include "facturae/Facturae.h"
#include "register/FacturaTexto.h"
#include "register/Huella.h"
#include "register/Productor.h"
#include "register/Registros.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using prueba::Linea;
using registro::RegistroFacturas;

// Fixed "today" for the date checks, so results don't depend on the clock: Factura dates its
// invoices 15-03-2025, five days earlier, and the "fecha futura" case moves the date one day past
// it.
const invoice::Fecha kHoy = year {2025} / March / 20;
// Issue moment at 10:00 on that same day; tests add seconds to it so each later record gets a
// distinct generation time.
const system_clock::time_point kAhora = sys_days {year {2025} / March / 20} + hours {10};

// An invoice the register takes: issued on 15-03-2025, one line at 21 % and one exempt.
invoice::Invoice Factura(std::string numero, std::string serie = "F")
{
    // Only series, number and date are overridden, and one line is added; the rest comes from
    // FacturaCompleta. With that line's 2 × 50 exempt, the totals checked at issue are 132.67.
    invoice::Invoice f = prueba::FacturaCompleta();
    f.serie = std::move(serie);
    f.numero = std::move(numero);
    f.fechaFactura = year {2025} / March / 15;
    f.lineas.push_back(Linea(2, 50, 0, 0, "Formación"));
    // Without a cause, the 0 % line would itself be a problem (see CausaDeLaLineaAlCeroPorCiento),
    // and the base invoice would no longer pass ComprobarEmision with an empty list.
    f.lineas.back().causaExencion = "E1";
    return f;
}

std::string Valor(const std::string& xml, const char* nombre)
{
    // A missing element becomes "<ausente>", so an EXPECT_EQ shows a readable mismatch instead of
    // throwing on an empty optional.
    return registro::ValorXml(xml, nombre).value_or("<ausente>");
}

// Each case feeds the previous fingerprint into the next one's string: h1 goes into the second
// alta and h2 into the cancellation. A single wrong hash therefore breaks more than one check.
TEST(Huella, EjemplosOficiales)
{
    struct Caso
    {
        std::string cadena;
        std::string huella;
    };
    // Each is both the expected result of one case and the previous-fingerprint field of the
    // following case.
    const std::string h1 = "3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60";
    const std::string h2 = "F7B94CFD8924EDFF273501B01EE5153E4CE8F259766F88CF6ACB8935802A2B97";
    const Caso casos[] = {
        {registro::CadenaHuella(registro::CamposHuellaAlta {
             "89890001K", "12345678/G33", "01-01-2024", "F1", "12.35", "123.45", "", "2024-01-01T19:20:30+01:00"}),
            h1},
        {registro::CadenaHuella(registro::CamposHuellaAlta {
             "89890001K", "12345679/G34", "01-01-2024", "F1", "12.35", "123.45", h1, "2024-01-01T19:20:35+01:00"}),
            h2},
        {registro::CadenaHuella(registro::CamposHuellaAnulacion {
             "89890001K", "12345679/G34", "01-01-2024", h2, "2024-01-01T19:20:40+01:00"}),
            "177547C0D57AC74748561D054A9CEC14B4C4EA23D1BEFD6F2E69E3A388F90C68"},
    };
    // Only the first string is checked literally: the field order, the "&" separators and an empty
    // Huella= for a record with no predecessor.
    EXPECT_EQ(casos[0].cadena,
        "IDEmisorFactura=89890001K&NumSerieFactura=12345678/G33&FechaExpedicionFactura=01-01-2024&TipoFactura=F1&"
        "CuotaTotal=12.35&ImporteTotal=123.45&Huella=&FechaHoraHusoGenRegistro=2024-01-01T19:20:30+01:00");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cadena);
        // The expected values are 64 upper-case hex characters, so the comparison also pins down
        // the case of Sha256Hex's output.
        EXPECT_EQ(registro::Sha256Hex(c.cadena), c.huella);
    }
}

// Two altas and one cancellation are chained, wrapped in one message and checked against the
// schema, then single elements are read back.
TEST(Registros, AltaConDesgloseYCadenaCumpleElEsquema)
{
    registro::DatosAlta d;
    d.nifEmisor = "B27000001";
    // The "&" here and the "<" in the description must still give XML that passes the schema; the
    // name is expected to read back unchanged.
    d.nombreEmisor = "Talleres & Díaz";
    d.numSerie = "F-0001";
    d.fecha = "15-03-2025";
    d.descripcion = "Revisión <anual>";
    d.nombreDestinatario = "Cliente";
    d.nifDestinatario = "A15000001";
    // One taxed row, one exempt (E2) and one not subject (N1); the totals below add up to 100 + 21
    // + 50 + 10 = 181.00, with 21.00 of VAT.
    d.desglose = {{"", "21.00", "100.00", "21.00"}, {"E2", "", "50.00", ""}, {"N1", "", "10.00", ""}};
    d.cuotaTotal = "21.00";
    d.importeTotal = "181.00";
    d.numeroInstalacion = "20250101T000000Z-0011223344556677";
    d.fechaHora = "2025-03-15T10:00:00+01:00";
    const registro::RegistroXml primero = registro::ConstruirAlta(d);
    d.numSerie = "F-0002";
    // The second record links to the first by issuer, number, date and the first's fingerprint.
    // The first has no link, which is why it carries PrimerRegistro S.
    d.anterior = registro::Enlace {"B27000001", "F-0001", "15-03-2025", primero.huella};
    d.subsanacion = true;
    d.rechazoPrevio = "X";
    const registro::RegistroXml segundo = registro::ConstruirAlta(d);
    // Cancels F-0001 and chains after the second record, so the chain runs alta, alta,
    // cancellation.
    registro::DatosAnulacion a {"B27000001", "F-0001", "15-03-2025",
        registro::Enlace {"B27000001", "F-0002", "15-03-2025", segundo.huella}, d.numeroInstalacion,
        "2025-03-15T10:00:05+01:00"};
    const registro::RegistroXml anulacion = registro::ConstruirAnulacion(a);

    const std::string mensaje = registro::ConstruirMensaje(
        {"Talleres Díaz S.L.", "B27000001", true}, {primero.xml, segundo.xml, anulacion.xml});
    // An empty joined string means the validator found no problem; on failure the whole message is
    // printed.
    EXPECT_EQ(prueba::UnirMensajes(prueba::ValidarMensajeAgencia(mensaje)), "") << mensaje;

    // Each fragment declares its own namespace, so it stands alone.
    EXPECT_TRUE(primero.xml.starts_with("<sf:RegistroAlta xmlns:sf=\"https://www2.agenciatributaria.gob.es/"));
    EXPECT_EQ(Valor(primero.xml, "sf:PrimerRegistro"), "S");
    EXPECT_EQ(Valor(segundo.xml, "sf:Subsanacion"), "S");
    EXPECT_EQ(Valor(segundo.xml, "sf:RechazoPrevio"), "X");
    // Looked for in the whole message rather than in a fragment.
    EXPECT_NE(mensaje.find("<sf:Incidencia>S</sf:Incidencia>"), std::string::npos);
    // Exports go under regime 02; not-subject amounts as a qualification, exempt ones as an exemption.
    EXPECT_NE(
        primero.xml.find("<sf:ClaveRegimen>02</sf:ClaveRegimen>\n      <sf:OperacionExenta>E2"), std::string::npos)
        << primero.xml;
    // Exempt rows go out as OperacionExenta under regime 02, while the N1 row goes as
    // CalificacionOperacion.
    EXPECT_NE(primero.xml.find("<sf:CalificacionOperacion>N1</sf:CalificacionOperacion>"), std::string::npos);
    EXPECT_EQ(Valor(primero.xml, "sf:NombreRazonEmisor"), "Talleres & Díaz");
    EXPECT_EQ(Valor(primero.xml, "sf:NombreSistemaInformatico"), "Brasvel");
    // SistemaInformatico is extracted first, so the sf:NIF read is the one inside that block and
    // not any other sf:NIF of the record.
    EXPECT_EQ(Valor(Valor(primero.xml, "sf:SistemaInformatico"), "sf:NIF"), std::string(registro::NifProductor()));
    // The fingerprint stored is the one of the hashed fields, the previous one included.
    EXPECT_EQ(segundo.huella,
        registro::Huella(registro::CamposHuellaAlta {"B27000001", "F-0002", "15-03-2025", "F1", "21.00", "181.00",
            primero.huella, "2025-03-15T10:00:00+01:00"}));
    // In a cancellation the first sf:Huella met is the link's; 64 characters is a SHA-256 digest
    // in hex.
    EXPECT_EQ(Valor(anulacion.xml, "sf:Huella").size(), 64u); // the previous record's, inside the chain link
}

TEST(Registros, DeclaracionResponsableNombraAlProductor)
{
    const std::string_view d = registro::DeclaracionResponsable();
    EXPECT_NE(d.find(registro::NombreProductor()), std::string_view::npos);
    EXPECT_NE(d.find(registro::NifProductor()), std::string_view::npos);
    EXPECT_NE(d.find("Orden HAC/1177/2024"), std::string_view::npos);
    // BRASVEL_VERSION comes from the build definitions, so the declaration must follow the built
    // version.
    EXPECT_NE(d.find(BRASVEL_VERSION), std::string_view::npos);
}

TEST(FacturaTexto, VueltaExacta)
{
    invoice::Invoice f = Factura("0001");
    // Newline, backslash, tab and carriage return test the escaping of the text format.
    f.emisor.direccion = "Línea 1\nLínea 2\\ con \t tabulador\r";
    f.tasaIrpf.reset();
    // 0.1 + 0.2 is not 0.3, 1e-300 is near the bottom of the range, and 33.333333333333336 needs
    // 17 significant digits. A round trip that lost any bit would show here.
    f.lineas.push_back(Linea(0.1 + 0.2, 1e-300, 33.333333333333336, 21, ""));
    f.lineas.back().fechaExpediente = year {2024} / December / 24;
    f.lineas.back().expediente = "EXP 7";
    f.lineas.back().descuento.reset();
    f.lineas.back().cantidad = std::numeric_limits<double>::quiet_NaN();
    // -0.0 == 0.0, so the sign is checked with signbit apart from the equality.
    f.totales.total = -0.0;
    const std::string texto = registro::GuardarFacturaTexto(f);
    const std::optional<invoice::Invoice> leida = registro::LeerFacturaTexto(texto);
    ASSERT_TRUE(leida.has_value());
    // NaN never equals itself: compare the rest and that one apart.
    EXPECT_TRUE(std::isnan(leida->lineas.back().cantidad));
    invoice::Invoice a = f, b = *leida;
    // Both copies' NaN is set to zero so the whole-invoice comparison can succeed.
    a.lineas.back().cantidad = b.lineas.back().cantidad = 0;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(std::signbit(leida->totales.total));
    // Saving what was read gives the same text again, so the format is deterministic.
    EXPECT_EQ(registro::GuardarFacturaTexto(*leida), texto);
    // Half a file must be refused as a whole, not read in part.
    EXPECT_FALSE(registro::LeerFacturaTexto(texto.substr(0, texto.size() / 2)).has_value());
}

TEST(ComprobarEmision, CadaRechazoNombraSuCampo)
{
    using facturae::Campo;
    struct Caso
    {
        const char* nombre;
        std::function<void(invoice::Invoice&)> cambio;
        Campo campo;
        std::size_t linea;
        // Only a substring is matched, so the wording around it may change.
        const char* texto; // part of the message
    };
    // "más de 60": 59 S's, "-" and "0001" make 59 + 1 + 4 = 64 characters, and the problem is
    // reported on Numero. The line cases show that linea counts from zero.
    const Caso casos[] = {
        {"igual en el número", [](invoice::Invoice& f) { f.numero = "A=1"; }, Campo::Numero, facturae::kSinLinea,
            "lleva '='"},
        {"comilla en la serie", [](invoice::Invoice& f) { f.serie = "O'B"; }, Campo::Serie, facturae::kSinLinea,
            "lleva '''"},
        {"fuera de ASCII", [](invoice::Invoice& f) { f.numero = "Nº1"; }, Campo::Numero, facturae::kSinLinea,
            "fuera de ASCII"},
        {"más de 60", [](invoice::Invoice& f) { f.serie = std::string(59, 'S'); }, Campo::Numero, facturae::kSinLinea,
            "tienen 64 caracteres; como máximo 60"},
        {"blanco al final", [](invoice::Invoice& f) { f.numero = "7 "; }, Campo::Numero, facturae::kSinLinea,
            "acabar en blanco"},
        {"fecha futura", [](invoice::Invoice& f) { f.fechaFactura = year {2025} / March / 21; }, Campo::Fecha,
            facturae::kSinLinea, "21-03-2025 es posterior a hoy (20-03-2025)"},
        {"antes del 28-10-2024", [](invoice::Invoice& f) { f.fechaFactura = year {2024} / October / 27; }, Campo::Fecha,
            facturae::kSinLinea, "27-10-2024 es anterior al 28-10-2024"},
        {"5 % en 2025", [](invoice::Invoice& f) { f.lineas[0] = Linea(1, 10, 0, 5); }, Campo::LineaIva, 0,
            "no admite un I.V.A. del 5,00 % en una factura del 15-03-2025"},
        {"2 % en 2025", [](invoice::Invoice& f) { f.lineas[1] = Linea(1, 10, 0, 2); }, Campo::LineaIva, 1,
            "del 2,00 %"},
        {"NIF del emisor", [](invoice::Invoice& f) { f.emisor.nif = "B2700000"; }, Campo::EmisorNif,
            facturae::kSinLinea, "NIF español de 9 caracteres; tiene 8"},
        {"NIF del cliente", [](invoice::Invoice& f) { f.comprador.nif = "FR123456789"; }, Campo::CompradorNif,
            facturae::kSinLinea, "tiene 11"},
    };
    // The untouched invoice yields nothing, so each case below isolates exactly the one change it
    // makes.
    EXPECT_EQ(registro::ComprobarEmision(Factura("0001"), kHoy), std::vector<facturae::Problema> {});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        invoice::Invoice f = Factura("0001");
        c.cambio(f);
        const std::vector<facturae::Problema> p = registro::ComprobarEmision(f, kHoy);
        // On failure it prints the first and last texts, to show which extra problem appeared.
        ASSERT_EQ(p.size(), 1u) << (p.empty() ? "" : p[0].texto + " / " + p.back().texto);
        EXPECT_EQ(p[0].campo, c.campo);
        EXPECT_EQ(p[0].linea, c.linea);
        EXPECT_NE(p[0].texto.find(c.texto), std::string::npos) << p[0].texto;
    }
    // The reduced rates of the end of 2024 are taken on their dates.
    invoice::Invoice f = Factura("0001");
    // Before 2025 the 2 % and 7.5 % rates are accepted; in 2025 the same 2 % is refused.
    f.fechaFactura = year {2024} / November / 4;
    f.lineas.push_back(Linea(1, 10, 0, 2));
    f.lineas.push_back(Linea(1, 10, 0, 7.5));
    EXPECT_EQ(registro::ComprobarEmision(f, kHoy), std::vector<facturae::Problema> {});
}

TEST(ComprobarFactura, CausaDeLaLineaAlCeroPorCiento)
{
    using facturae::Campo;
    invoice::Invoice f = Factura("0001");
    f.lineas.push_back(Linea(1, 5, 0, 0, "Sin causa"));
    f.lineas.push_back(Linea(1, 5, 0, 21, "Con causa y con I.V.A."));
    f.lineas.back().causaExencion = "N1";
    f.lineas.push_back(Linea(1, 5, 0, 0, "Causa inventada"));
    f.lineas.back().causaExencion = "E9";
    std::vector<facturae::Problema> p = facturae::ComprobarFactura(f);
    ASSERT_EQ(p.size(), 3u);
    // The first problem is the "Sin causa" line, which sits just before linea 3; the window text
    // counts lines from one.
    EXPECT_EQ(facturae::TextoVentana(p[0]),
        "Detalle Factura — línea 3, Causa de exención: una línea al 0 % necesita la causa de exención o de no "
        "sujeción (E1 a E6, N1 o N2)");
    EXPECT_EQ(p[1].linea, 3u);
    // A cause on a taxed line is also a problem.
    EXPECT_NE(p[1].texto.find("no lleva causa de exención; es N1"), std::string::npos);
    EXPECT_EQ(p[2].linea, 4u);
    EXPECT_NE(p[2].texto.find("'E9' no es una causa"), std::string::npos);
}

class Registro : public testing::Test
{
protected:
    std::unique_ptr<RegistroFacturas> Abrir(bool crear = true)
    {
        // crear decides whether a missing file may be made; Abrir(false) on a missing file throws
        // (see RegistroQueNoSePuedeUsar).
        return RegistroFacturas::Abrir(m_dir / "Facturas.db", crear);
    }

    // Direct SQL on the file, as somebody editing it by hand would; the program's guards taken off first.
    void Sql(const std::string& sql)
    {
        Sql(m_dir / "Facturas.db", sql);
    }
    // All statements go in one sqlite3_exec, so the trigger drops run before the tampering SQL.
    // EXPECT rather than ASSERT on the exec lets the connection still be closed after a failure.
    static void Sql(const std::filesystem::path& ruta, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const std::string todo = "DROP TRIGGER IF EXISTS registros_inmutables; DROP TRIGGER IF EXISTS "
                                 "registros_sin_borrado; "
            + sql;
        EXPECT_EQ(sqlite3_exec(db, todo.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    TempDir m_dir;
};

TEST_F(Registro, EmiteEncadenaYRechazaElDuplicadoSinTocarNada)
{
    auto r = Abrir();
    // A register created without naming an environment is production.
    EXPECT_EQ(r->EntornoRegistro(), registro::Entorno::Produccion);
    const std::string instalacion = r->NumeroInstalacion();
    EXPECT_GE(instalacion.size(), 20u);

    const registro::Emision e1 = r->Emitir(Factura("0001"), kAhora);
    const registro::Emision e2 = r->Emitir(Factura("0002"), kAhora + seconds {5});
    EXPECT_EQ(e1.numSerie, "F-0001");
    // 27.00 at 21 % and 100.00 exempt: VAT 5.67, the record's total without withholding.
    EXPECT_EQ(e1.importeTotal, "132.67");
    EXPECT_EQ(e1.urlCotejo,
        "https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=B27000001&numserie=F-0001&fecha=15-03-"
        "2025&importe=132.67");
    // The Emision carries the invoice exactly as given.
    EXPECT_EQ(e1.factura, Factura("0001"));

    // Unsent records come in id order: the first issue, then the second.
    const std::vector<registro::Pendiente> p = r->Pendientes();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Valor(p[0].xml, "sf:PrimerRegistro"), "S");
    EXPECT_EQ(Valor(p[0].xml, "sf:CuotaTotal"), "5.67");
    EXPECT_EQ(Valor(p[0].xml, "sf:NumeroInstalacion"), instalacion);
    // Searching from the end of the chain link skips the previous fingerprint inside it and
    // reaches the record's own.
    const std::string huella1
        = registro::ValorXml(p[0].xml, "sf:Huella", p[0].xml.find("</sf:Encadenamiento>")).value();
    EXPECT_EQ(Valor(p[1].xml, "sf:RegistroAnterior").find(huella1) != std::string::npos, true);
    EXPECT_NE(Valor(p[1].xml, "sf:FechaHoraHusoGenRegistro").find("T"), std::string::npos);

    // The same number again: refused, naming it and its date, and the register as it was.
    try {
        // Same number, later time: refused before anything is written, as the counts and Verificar
        // below confirm.
        r->Emitir(Factura("0001"), kAhora + seconds {10});
        ADD_FAILURE() << "a number issued twice";
    } catch (const registro::ErrorRegistro& e) {
        EXPECT_EQ(std::string(e.what()),
            "La factura F-0001 ya se emitió el 15-03-2025; un número no se emite dos veces. No se ha emitido nada.");
    }
    EXPECT_EQ(r->Pendientes().size(), 2u);
    EXPECT_EQ(r->Listar().size(), 2u);
    EXPECT_TRUE(r->Verificar().empty());

    // A second opening finds the same installation: it is made once.
    r.reset();
    // The register is closed first, and the reopening without leave to create must find the same
    // installation number.
    EXPECT_EQ(Abrir(false)->NumeroInstalacion(), instalacion);
}

TEST_F(Registro, AnuladaQuedaMarcadaYSuNumeroNoVuelve)
{
    auto r = Abrir();
    r->Emitir(Factura("0001"), kAhora);
    r->Anular("F-0001", kAhora + seconds {1});
    const std::vector<registro::Emitida> l = r->Listar();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].anulada);
    // Empty text matches anything, "f-00" matches F-0001 whatever the case, and the other two are
    // searched in the stored invoice's other fields.
    for (const char* texto : {"", "f-00", "concello", "P1500000A"})
        EXPECT_TRUE(registro::Coincide(l[0], texto)) << texto;
    EXPECT_FALSE(registro::Coincide(l[0], "F-0002"));
    EXPECT_EQ(registro::TextoEstado(l[0]), "Anulada");
    const std::vector<registro::Pendiente> p = r->Pendientes();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].tipo, registro::TipoRegistro::Anulacion);
    EXPECT_EQ(Valor(p[1].xml, "sf:NumSerieFacturaAnulada"), "F-0001");
    // A second cancellation and a cancellation of an unissued number are both refused.
    EXPECT_THROW(r->Anular("F-0001", kAhora), registro::ErrorRegistro);
    EXPECT_THROW(r->Anular("F-9999", kAhora), registro::ErrorRegistro);
    try {
        r->Emitir(Factura("0001"), kAhora + seconds {2});
        ADD_FAILURE() << "a cancelled number issued again";
    } catch (const registro::ErrorRegistro& e) {
        EXPECT_NE(std::string(e.what()).find("se anuló; su número no se vuelve a emitir"), std::string::npos);
    }
    EXPECT_TRUE(r->Verificar().empty());
}

TEST_F(Registro, SiguienteNumeroConservaElRelleno)
{
    auto r = Abrir();
    // The width is kept ("0009"→"0010"), it grows when needed ("999"→"1000"), "1" is appended when
    // there are no digits, and only trailing digits change in "2025/099".
    const std::pair<const char*, const char*> casos[]
        = {{"0009", "0010"}, {"A7", "A8"}, {"999", "1000"}, {"X", "X1"}, {"2025/099", "2025/100"}};
    std::vector<invoice::Invoice> facturas;
    for (std::size_t i = 0; i < std::size(casos); ++i)
        facturas.push_back(Factura(casos[i].first, "S" + std::to_string(i)));
    r->EmitirLote(facturas, kAhora);
    for (std::size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(r->SiguienteNumero("S" + std::to_string(i)), casos[i].second) << casos[i].first;
    // A series with no invoice has no next number.
    EXPECT_FALSE(r->SiguienteNumero("Z").has_value());
}

TEST_F(Registro, DocumentoEscritoDeNuevoIgualAlDeLaEmision)
{
    auto r = Abrir();
    invoice::Invoice f = Factura("0001");
    f.tasaIrpf = "15";
    const registro::Emision e = r->Emitir(f, kAhora);
    // The URL sits in InvoiceAdditionalInformation with "&" escaped as "&amp;".
    const std::string original = facturae::ConstruirFacturae(e.factura, e.urlCotejo);
    EXPECT_NE(original.find("<InvoiceAdditionalInformation>"
                  + std::string("https://www2.agenciatributaria.gob.es/"
                                "wlpl/TIKE-CONT/ValidarQR?nif=B27000001&amp;")),
        std::string::npos);
    EXPECT_EQ(prueba::UnirMensajes(prueba::ValidarXsd(original)), "");
    ASSERT_TRUE(r->Leer("F-0001").has_value());
    // Leer gives back the invoice as issued, withholding included.
    EXPECT_EQ(*r->Leer("F-0001"), f);
    std::string error;
    ASSERT_TRUE(r->EscribirDocumento("F-0001", m_dir / "otra.xml", error)) << error;
    // The rewritten document must be byte for byte the one built at issue; an unissued number
    // yields false.
    EXPECT_EQ(m_dir.Leer("otra.xml"), original);
    EXPECT_FALSE(r->EscribirDocumento("F-0002", m_dir / "no.xml", error));
}

// Each way of changing the register by hand, and what verify says about it.
TEST_F(Registro, VerificarDescubreCadaManipulacion)
{
    struct Caso
    {
        const char* nombre;
        std::string sql;
        std::int64_t id; // the record named
        const char* texto;
    };
    // The swap goes through id -2 so no two rows ever share an id. A deleted record 2 is reported
    // on record 3.
    const Caso casos[] = {
        {"importe cambiado", "UPDATE registros SET xml = replace(xml, '132.67', '32.67') WHERE id = 2", 2,
            "la huella no corresponde"},
        {"registro borrado", "DELETE FROM registros WHERE id = 2", 3, "faltan registros entre el 1 y este"},
        {"registros intercambiados",
            "UPDATE registros SET id = -2 WHERE id = 2; UPDATE registros SET id = 2 WHERE id = 3; "
            "UPDATE registros SET id = 3 WHERE id = -2",
            2, "no enlaza con el registro anterior"},
        {"importe de la factura cambiado", "UPDATE facturas SET importe_total = '1.00' WHERE numserie = 'F-0003'", 3,
            "no son los de la factura guardada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets a fresh register, closed at the end of the inner block before the raw SQL
        // opens the file.
        TempDir dir;
        {
            auto r = RegistroFacturas::Abrir(dir / "Facturas.db", true);
            r->EmitirLote({Factura("0001"), Factura("0002"), Factura("0003"), Factura("0004")}, kAhora);
            ASSERT_TRUE(r->Verificar().empty());
        }
        Sql(dir / "Facturas.db", c.sql);
        // f[0] is the first fault found, which must be the record named in the case.
        const std::vector<registro::Fallo> f = RegistroFacturas::Abrir(dir / "Facturas.db")->Verificar();
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f[0].id, c.id);
        EXPECT_NE(f[0].texto.find(c.texto), std::string::npos) << f[0].texto;
    }
}

// A record changed and given a fresh fingerprint breaks the link of the next one; the last one, which no record
// follows, is caught by the chain's end kept apart and by the check at start-up.
TEST_F(Registro, RegistroCambiadoYRehechoSeDescubre)
{
    auto r = Abrir();
    r->EmitirLote({Factura("0001"), Factura("0002"), Factura("0003")}, kAhora);
    // Before any change, the chain's end matches the last record.
    ASSERT_FALSE(r->ComprobarUltimoEnlace().has_value());
    // Rewrites record id with a new total and a recomputed fingerprint, so the record is
    // consistent in itself. The index id - 1 relies on every record still pending and ids starting
    // at 1.
    const auto rehacer = [&](std::int64_t id) {
        const registro::Pendiente p = r->Pendientes()[static_cast<std::size_t>(id - 1)];
        std::string xml = p.xml;
        const std::size_t fin = xml.find("</sf:Encadenamiento>");
        const std::string vieja = registro::ValorXml(xml, "sf:Huella", fin).value();
        // Record 1 has no link, so its first sf:Huella is its own and the previous one is empty.
        const std::string previa = id == 1 ? "" : registro::ValorXml(xml, "sf:Huella").value();
        xml.replace(xml.find("132.67"), 6, "999.99");
        const std::string fecha = registro::ValorXml(xml, "sf:FechaHoraHusoGenRegistro").value();
        const std::string nueva = registro::Huella(
            registro::CamposHuellaAlta {"B27000001", p.numSerie, "15-03-2025", "F1", "5.67", "999.99", previa, fecha});
        // The last occurrence of the old fingerprint is the record's own, after the link.
        xml.replace(xml.rfind(vieja), vieja.size(), nueva);
        // Both tables are updated, so the stored invoice agrees with the changed record.
        Sql("UPDATE registros SET xml = '" + xml + "', huella = '" + nueva + "' WHERE id = " + std::to_string(id)
            + "; UPDATE facturas SET importe_total = '999.99' WHERE numserie = '" + p.numSerie + "'");
    };
    rehacer(2);
    std::vector<registro::Fallo> f = r->Verificar();
    ASSERT_EQ(f.size(), 1u);
    // Record 2 now hashes correctly, but record 3 still links to its old fingerprint.
    EXPECT_EQ(f[0].id, 3);
    EXPECT_EQ(f[0].numSerie, "F-0003");
    EXPECT_TRUE(r->ComprobarUltimoEnlace().has_value()); // the last record no longer links to the one before

    // The last record is also redone, so no following link can catch it. Only the separately kept
    // chain end does.
    rehacer(3);
    f = r->Verificar();
    ASSERT_FALSE(f.empty());
    EXPECT_NE(f.back().texto.find("el último registro no es el que dejó la última emisión"), std::string::npos);
    const std::optional<std::string> aviso = r->ComprobarUltimoEnlace();
    ASSERT_TRUE(aviso.has_value());
    EXPECT_NE(aviso->find("se ha modificado fuera del programa"), std::string::npos);

    // Nor does a later issue hide it: it chains on to what it finds, and what it found stays said.
    r->Emitir(Factura("0004"), kAhora + seconds {20});
    f = r->Verificar();
    ASSERT_FALSE(f.empty());
    // The new record chains to the tampered end, and Verificar still reports what that end was.
    EXPECT_NE(f.back().texto.find("antes del registro 4 (F-0004) el final de la cadena no era"), std::string::npos)
        << f.back().texto;
    EXPECT_TRUE(r->ComprobarUltimoEnlace().has_value());
}

TEST_F(Registro, UltimoRegistroQuitadoNoSeOcultaEmitiendo)
{
    auto r = Abrir();
    r->EmitirLote({Factura("0001"), Factura("0002")}, kAhora);
    Sql("DELETE FROM registros WHERE id = 2");
    EXPECT_FALSE(r->Verificar().empty());
    // The new record links to what it finds, record 1, yet takes id 3, so the gap stays visible.
    r->Emitir(Factura("0003"), kAhora + seconds {20});
    const std::vector<registro::Fallo> f = r->Verificar();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0].id, 3);
    EXPECT_NE(f[0].texto.find("faltan registros entre el 1 y este"), std::string::npos) << f[0].texto;
}

TEST_F(Registro, EnvioPendientesRespuestasColaYSubsanacion)
{
    auto r = Abrir();
    r->EmitirLote({Factura("0001"), Factura("0002"), Factura("0003")}, kAhora);
    // At most two are returned, in rising id order.
    std::vector<registro::Pendiente> p = r->Pendientes(2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_LT(p[0].id, p[1].id);
    r->GuardarRespuesta(p[0].id, registro::EstadoEnvio::Correcto, "", "", "CSV123");
    // A rejected answer also takes the record out of the pending list, leaving only F-0003.
    r->GuardarRespuesta(p[1].id, registro::EstadoEnvio::Incorrecto, "1100", "Valor incorrecto", "CSV123");
    p = r->Pendientes();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].numSerie, "F-0003");
    EXPECT_EQ(r->ContarPendientes(), 1);

    r->PonerValorCola("espera", "60");
    // A second value for the same key replaces the first; an unknown key gives no value.
    r->PonerValorCola("espera", "120");
    EXPECT_EQ(r->ValorCola("espera"), "120");
    EXPECT_FALSE(r->ValorCola("parada").has_value());

    // The correction is a new record for the rejected F-0002; it queues after F-0003 and keeps the
    // chain valid.
    const std::int64_t id = r->Subsanar("F-0002", "S", kAhora + seconds {30});
    p = r->Pendientes();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].id, id);
    EXPECT_EQ(Valor(p[1].xml, "sf:Subsanacion"), "S");
    EXPECT_EQ(Valor(p[1].xml, "sf:RechazoPrevio"), "S");
    EXPECT_TRUE(r->Verificar().empty());
    const registro::Cabecera c = r->CabeceraMensaje();
    EXPECT_EQ(c.nif, "B27000001");
    EXPECT_EQ(c.nombre, "Talleres Díaz S.L.");
}

TEST_F(Registro, RegistroQueNoSePuedeUsar)
{
    // Missing without leave to create it, a text file, a register locked by another program.
    try {
        Abrir(false);
        ADD_FAILURE();
    } catch (const registro::ErrorRegistro& e) {
        EXPECT_EQ(std::string(e.what()), "No existe el registro de facturas " + (m_dir / "Facturas.db").string() + ".");
    }
    // 5000 bytes of text are not an SQLite database, so opening is refused.
    m_dir.Escribir("texto.db", std::string(5000, 'x'));
    EXPECT_THROW(RegistroFacturas::Abrir(m_dir / "texto.db"), registro::ErrorRegistro);

    auto r = Abrir();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "Facturas.db").c_str(), &db), SQLITE_OK);
    // BEGIN IMMEDIATE holds the write lock. The second register waits only 50 ms, then must report
    // the file in use.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto otro = RegistroFacturas::Abrir(m_dir / "Facturas.db", false, registro::Entorno::Produccion, milliseconds {50});
    try {
        otro->Emitir(Factura("0001"), kAhora);
        ADD_FAILURE();
    } catch (const registro::ErrorRegistro& e) {
        EXPECT_NE(std::string(e.what()).find("está en uso por otro programa"), std::string::npos) << e.what();
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // After the rollback nothing from the failed issue is there.
    EXPECT_TRUE(otro->Listar().empty());

    EXPECT_TRUE(registro::SistemaDeRed(0x6969)); // NFS
    EXPECT_TRUE(registro::SistemaDeRed(static_cast<long>(0xFF534D42))); // CIFS
    EXPECT_FALSE(registro::SistemaDeRed(0xEF53)); // ext4
    EXPECT_FALSE(registro::SistemaDeRed(0x01021994)); // tmpfs
}

TEST_F(Registro, EntornoDePruebasFijadoAlCrearlo)
{
    {
        auto r = RegistroFacturas::Abrir(m_dir / "Facturas.db", true, registro::Entorno::Pruebas);
        const registro::Emision e = r->Emitir(Factura("0001"), kAhora);
        EXPECT_TRUE(e.urlCotejo.starts_with("https://prewww2.aeat.es/"));
    }
    // Asking for production later doesn't change the environment fixed at creation.
    EXPECT_EQ(RegistroFacturas::Abrir(m_dir / "Facturas.db", true, registro::Entorno::Produccion)->EntornoRegistro(),
        registro::Entorno::Pruebas);
}

TEST(RutaRegistro, OpcionVariableOCarpeta)
{
    ::unsetenv(registro::kVariableRegistro);
    // Without the variable the register is Facturas.db inside the given folder; the variable
    // replaces that, and an explicit path replaces both. It is unset at the end so other tests see
    // no leftover.
    EXPECT_EQ(registro::RutaRegistro("/datos"), std::filesystem::path("/datos/Facturas.db"));
    ::setenv(registro::kVariableRegistro, "/otro/R.db", 1);
    EXPECT_EQ(registro::RutaRegistro("/datos"), std::filesystem::path("/otro/R.db"));
    EXPECT_EQ(registro::RutaRegistro("/datos", std::filesystem::path("x.db")), std::filesystem::path("x.db"));
    ::unsetenv(registro::kVariableRegistro);
}

} // namespace
