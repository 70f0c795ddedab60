// The check before writing: what it refuses, how the window and the import file name each problem, and that
// every refusal for the schema's sake is one the schema itself makes.

#include "facturae/Comprobacion.h"
#include "core/FacturaPrueba.h"
#include "core/ValidarXsd.h"
#include "facturae/Facturae.h"
#include "import/ImportaFactura.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using facturae::Campo;
using facturae::Problema;
using invoice::Invoice;
using prueba::FacturaCompleta;
using prueba::Linea;

// Tests the check run before a Facturae document is written, how each problem reads in the window
// and in the import file, and which of its rules the schema also enforces. Each Caso starts from
// FacturaCompleta and applies one change. It expects ComprobarFactura's problems, rendered by
// TextoVentana and by TextoImportacion, to match its two lists exactly and in order. It then
// builds the document and runs it through ValidarXsd, expecting rejection or acceptance as the
// case says. Other tests check that values exactly at each limit pass, that CaracteresQuitados
// reports stripped characters field by field, and that ListaAgrupada and TextoLineas merge one
// rule broken on many lines into a single entry.
enum class Esquema {
    Rechaza, // the schema refuses the document too
    Acepta, // the schema lets it through: a rule of the portal's, or of common sense
};

// One table row; nombre also becomes the test's name, and both lists are compared whole, so they
// hold every problem in the order the check yields it.
struct Caso
{
    const char* nombre;
    // Edits the complete invoice in place so that it breaks exactly the rules the expected lists
    // name and no others.
    std::function<void(Invoice&)> cambiar;
    std::vector<std::string> ventana; // every problem as the window names it
    std::vector<std::string> importacion; // the same as the import file names it
    // Acepta marks rules that the check enforces but the generated XML still passes, so no schema
    // error is expected for them.
    Esquema esquema;
};

// Joins trozo veces times; zero or a negative count gives an empty string. With a two-byte trozo
// such as "ñ", 21 copies are 42 bytes but 21 characters, which the "caracteres, no bytes" case
// relies on.
std::string Repetir(const char* trozo, int veces)
{
    std::string r;
    for (int i = 0; i < veces; ++i)
        r += trozo;
    return r;
}

// The expected lists show the window prefix (section — label) against the import prefix ([SECTION]
// FIELD), in the check's own order: in "numero y serie de 21" the serie comes before the número.
// In "tipo de un billon", a rate of 1e12 % on a price of 1000 gives an I.V.A. of
// 10.000.000.000.000,00, so the rate and the tax amount are each reported.
const Caso kRechazadas[] = {
    {"provincia de 22", [](Invoice& f) { f.comprador.provincia = "Santa Cruz de Tenerife"; },
        {"Cliente — Provincia: como máximo 20 caracteres; tiene 22"},
        {"[COMPRADOR] PROVINCIA: como máximo 20 caracteres; tiene 22"}, Esquema::Rechaza},
    {"caracteres, no bytes", [](Invoice& f) { f.emisor.provincia = Repetir("ñ", 21); },
        {"Mis Datos — Provincia: como máximo 20 caracteres; tiene 21"},
        {"[VENDEDOR] PROVINCIA: como máximo 20 caracteres; tiene 21"}, Esquema::Rechaza},
    {"razon social de 81", [](Invoice& f) { f.comprador.razonSocial = Repetir("a", 81); },
        {"Cliente — R.Social: como máximo 80 caracteres; tiene 81"},
        {"[COMPRADOR] NOMBRE: como máximo 80 caracteres; tiene 81"}, Esquema::Rechaza},
    {"emisor vacio", [](Invoice& f) { f.emisor = {}; },
        {"Mis Datos — R.Social: no puede quedar vacío", "Mis Datos — C.P.: deben ser 5 cifras; está vacío",
            "Mis Datos — N.I.F./C.I.F.: no puede quedar vacío"},
        {"[VENDEDOR] NOMBRE: no puede quedar vacío", "[VENDEDOR] CP: deben ser 5 cifras; está vacío",
            "[VENDEDOR] NIF: no puede quedar vacío"},
        Esquema::Rechaza},
    {"persona fisica sin nombre",
        [](Invoice& f) {
            // Switching the buyer to a natural person makes nombre required, so clearing it is
            // reported even though the company name is still set.
            f.comprador.tipo = invoice::TipoPersona::Fisica;
            f.comprador.nombre.clear();
            f.comprador.apellido2 = Repetir("x", 41);
        },
        {"Cliente — Nombre: no puede quedar vacío", "Cliente — Ap. 2: como máximo 40 caracteres; tiene 41"},
        {"[COMPRADOR] NOMBRE: no puede quedar vacío", "[COMPRADOR] APELLIDO2: como máximo 40 caracteres; tiene 41"},
        Esquema::Rechaza},
    {"contacto y correo largos",
        [](Invoice& f) {
            f.emisor.contacto = Repetir("c", 41);
            f.emisor.mail = Repetir("m", 61);
        },
        {"Mis Datos — Contacto: como máximo 40 caracteres; tiene 41",
            "Mis Datos — E-Mail: como máximo 60 caracteres; tiene 61"},
        {"[VENDEDOR] CONTACTO: como máximo 40 caracteres; tiene 41",
            "[VENDEDOR] MAIL: como máximo 60 caracteres; tiene 61"},
        Esquema::Rechaza},
    {"NIF de 2 y de 31",
        [](Invoice& f) {
            // "B2" is one character under the minimum of 3, and 31 nines is one over the maximum
            // of 30; both ends of the same rule are tested at once.
            f.emisor.nif = "B2";
            f.comprador.nif = Repetir("9", 31);
        },
        {"Mis Datos — N.I.F./C.I.F.: como mínimo 3 caracteres; tiene 2",
            "Cliente — N.I.F./C.I.F.: como máximo 30 caracteres; tiene 31"},
        {"[VENDEDOR] NIF: como mínimo 3 caracteres; tiene 2", "[COMPRADOR] NIF: como máximo 30 caracteres; tiene 31"},
        Esquema::Rechaza},
    {"codigos postales",
        [](Invoice& f) {
            // Both fail the five-digit rule in different ways, a letter among five characters and
            // only four digits; the message quotes the value as written.
            f.emisor.cp = "15A01";
            f.comprador.cp = "1500";
        },
        {"Mis Datos — C.P.: deben ser 5 cifras; es '15A01'", "Cliente — C.P.: deben ser 5 cifras; es '1500'"},
        {"[VENDEDOR] CP: deben ser 5 cifras; es '15A01'", "[COMPRADOR] CP: deben ser 5 cifras; es '1500'"},
        Esquema::Rechaza},
    {"direccion y poblacion largas",
        [](Invoice& f) {
            // Each value is one character over its limit (80 and 50), so both buyer fields report
            // together.
            f.comprador.direccion = Repetir("d", 81);
            f.comprador.poblacion = Repetir("p", 51);
        },
        {"Cliente — Dirección: como máximo 80 caracteres; tiene 81",
            "Cliente — Población: como máximo 50 caracteres; tiene 51"},
        {"[COMPRADOR] DIRECCION: como máximo 80 caracteres; tiene 81",
            "[COMPRADOR] POBLACION: como máximo 50 caracteres; tiene 51"},
        Esquema::Rechaza},
    {"sin numero de factura", [](Invoice& f) { f.numero.clear(); },
        {"Forma de Pago — Número Factura: no puede quedar vacío"}, {"[DATOS_GENERALES] FACTURA: no puede quedar vacío"},
        Esquema::Acepta},
    {"numero y serie de 21",
        [](Invoice& f) {
            // Twenty-one characters each, one over the limit of 20 shared by serie and número.
            f.numero = Repetir("1", 21);
            f.serie = Repetir("A", 21);
        },
        {"Forma de Pago — Número Factura (serie): como máximo 20 caracteres; tiene 21",
            "Forma de Pago — Número Factura: como máximo 20 caracteres; tiene 21"},
        {"[DATOS_GENERALES] SERIE: como máximo 20 caracteres; tiene 21",
            "[DATOS_GENERALES] FACTURA: como máximo 20 caracteres; tiene 21"},
        Esquema::Rechaza},
    {"año de tres cifras", [](Invoice& f) { f.fechaFactura = std::chrono::year {999} / 12 / 31; },
        {"Forma de Pago — Fecha: el año debe tener cuatro cifras; es 999"},
        {"[DATOS_GENERALES] FECHA: el año debe tener cuatro cifras; es 999"}, Esquema::Rechaza},
    {"año de cinco cifras", [](Invoice& f) { f.fechaVencimiento = std::chrono::year {10000} / 1 / 1; },
        {"Forma de Pago — Fecha Vencimiento: el año debe tener cuatro cifras; es 10000"},
        {"[DATOS_GENERALES] VENCIMIENTO: el año debe tener cuatro cifras; es 10000"}, Esquema::Acepta},
    {"iban vacio", [](Invoice& f) { f.cuenta.iban.clear(); }, {"Forma de Pago — IBAN: no puede quedar vacío"},
        {"[VENDEDOR] ENTIDAD+OFICINA+DC+CUENTA (IBAN): no puede quedar vacío"}, Esquema::Rechaza},
    {"iban de 35", [](Invoice& f) { f.cuenta.iban = "ES" + Repetir("1", 33); },
        {"Forma de Pago — IBAN: como máximo 34 caracteres; tiene 35"},
        {"[VENDEDOR] ENTIDAD+OFICINA+DC+CUENTA (IBAN): como máximo 34 caracteres; tiene 35"}, Esquema::Rechaza},
    {"administracion sin dos codigos",
        [](Invoice& f) {
            // With administracion on, each missing code gives its own problem (two here, one per
            // cleared code), yet the schema still accepts the document.
            f.administracion = true;
            f.unidades.gestor.clear();
            f.unidades.unidad.clear();
        },
        {"Cliente — Admón. del estado., órgano gestor (código): una administración necesita los tres códigos",
            "Cliente — Admón. del estado., unidad tramitadora (código): una administración necesita los tres códigos"},
        {"[ADMON] GESTOR: una administración necesita los tres códigos",
            "[ADMON] UNIDAD: una administración necesita los tres códigos"},
        Esquema::Acepta},
    {"centro largo",
        [](Invoice& f) {
            // An 11-character office code is one over 10, and a 41-character name is one over 40.
            f.administracion = true;
            f.unidades.oficina = "L0115000200";
            f.unidades.oficinaName = Repetir("n", 41);
        },
        {"Cliente — Admón. del estado., oficina contable (código): como máximo 10 caracteres; tiene 11",
            "Cliente — Admón. del estado., oficina contable (nombre): como máximo 40 caracteres; tiene 41"},
        {"[ADMON] OFICINA: como máximo 10 caracteres; tiene 11",
            "[ADMON] NOMBREOFICINA: como máximo 40 caracteres; tiene 41"},
        Esquema::Rechaza},
    {"sin lineas", [](Invoice& f) { f.lineas.clear(); }, {"Detalle Factura: la factura no tiene ninguna línea"},
        {"[DATOS_GENERALES] LINEAS: la factura no tiene ninguna línea"}, Esquema::Rechaza},
    {"descuento negativo", [](Invoice& f) { f.lineas.push_back(Linea(2, 10, -5, 21)); },
        {"Detalle Factura — línea 2, DTO %: el descuento no puede ser negativo; es -5"},
        {"[LINEAS] DTO2: el descuento no puede ser negativo; es -5"}, Esquema::Acepta},
    {"precio de 1E308", [](Invoice& f) { f.lineas = {Linea(1, 1e308, 0, 21)}; },
        {"Detalle Factura — línea 1, PRECIO: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es 1E308",
            "Detalle Factura — línea 1, IMPORTE: el importe debe quedar por debajo de 1.000.000.000.000 en valor "
            "absoluto; es 10.000.000.000.000.000,00"},
        {"[LINEAS] PRECIO1: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es 1E308",
            "[LINEAS] CANTIDAD1 × PRECIO1: el importe debe quedar por debajo de 1.000.000.000.000 en valor absoluto; "
            "es 10.000.000.000.000.000,00"},
        Esquema::Acepta}, // a price of 309 digits is a valid xs:double
    {"cantidad negativa de un billon y precio que no es numero",
        [](Invoice& f) {
            // The limit is strict: an absolute value of exactly 1e12 is already refused, as the
            // message's "por debajo" says. A NaN price is reported as not finite rather than as
            // too large.
            f.lineas[0].cantidad = -1e12;
            f.lineas[0].precio = std::numeric_limits<double>::quiet_NaN();
            invoice::MemoriaBeforePost(f.lineas[0]);
        },
        {"Detalle Factura — línea 1, CANT.: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
         "-1000000000000",
            "Detalle Factura — línea 1, PRECIO: no es un número finito"},
        {"[LINEAS] CANTIDAD1: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es -1000000000000",
            "[LINEAS] PRECIO1: no es un número finito"},
        Esquema::Rechaza},
    {"tipo de un billon", [](Invoice& f) { f.lineas = {Linea(1, 1000, 0, 1e12)}; },
        {"Detalle Factura — línea 1, I.V.A. %: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
         "1000000000000",
            "Detalle Factura — línea 1, I.V.A. %: el I.V.A. debe quedar por debajo de 1.000.000.000.000 en valor "
            "absoluto; es 10.000.000.000.000,00"},
        {"[LINEAS] IVA1: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es 1000000000000",
            "[LINEAS] IVA1: el I.V.A. debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
            "10.000.000.000.000,00"},
        Esquema::Acepta},
    {"lineas que juntas llegan a un billon",
        [](Invoice& f) {
            // Each line is under the limit on its own, but the base adds up to
            // 1.200.000.000.000,00 and, with 21 %, the total to 1.452.000.000.000,00. Totals are
            // therefore checked apart from the line amounts.
            f.lineas = {Linea(1, 600000000000, 0, 21), Linea(1, 600000000000, 0, 21)};
        },
        {"Totales Factura — BASE IMPONIBLE: la base imponible debe quedar por debajo de 1.000.000.000.000 en valor "
         "absoluto; es 1.200.000.000.000,00",
            "Totales Factura — TOTAL: el total debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
            "1.452.000.000.000,00"},
        {"[LINEAS] BASE IMPONIBLE: la base imponible debe quedar por debajo de 1.000.000.000.000 en valor absoluto; "
         "es 1.200.000.000.000,00",
            "[LINEAS] TOTAL: el total debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
            "1.452.000.000.000,00"},
        Esquema::Acepta},
    {"expediente largo y su fecha",
        [](Invoice& f) {
            f.lineas[0].expediente = Repetir("E", 21);
            f.lineas[0].fechaExpediente = std::chrono::year {210} / 1 / 1;
        },
        {"Detalle Factura — línea 1, Expediente Nº: como máximo 20 caracteres; tiene 21",
            "Detalle Factura — línea 1, Expediente Fecha: el año debe tener cuatro cifras; es 210"},
        {"[LINEAS] expediente de la línea 1: como máximo 20 caracteres; tiene 21",
            "[LINEAS] fecha de expediente de la línea 1: el año debe tener cuatro cifras; es 210"},
        Esquema::Rechaza},
};

// Lets gtest print a Caso in failure output by its nombre instead of as raw bytes.
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nombre;
}

class Rechazada : public testing::TestWithParam<Caso>
{
};

TEST_P(Rechazada, CadaProblemaConSuNombre)
{
    Invoice f = FacturaCompleta();
    GetParam().cambiar(f);
    std::vector<std::string> ventana, importacion;
    // Every problem is rendered both ways, so the two lists stay index-aligned.
    for (const Problema& p : facturae::ComprobarFactura(f)) {
        ventana.push_back(facturae::TextoVentana(p));
        importacion.push_back(importacion::TextoImportacion(p));
    }
    EXPECT_EQ(ventana, GetParam().ventana);
    EXPECT_EQ(importacion, GetParam().importacion);
    // Either the schema refuses the document as well, or the rule is the portal's alone.
    const std::vector<std::string> esquema = prueba::ValidarXsd(facturae::ConstruirFacturae(f));
    // Rechaza only asks for some schema error, not a particular one, since the schema's wording is
    // not under test.
    if (GetParam().esquema == Esquema::Rechaza)
        EXPECT_FALSE(esquema.empty());
    else
        EXPECT_TRUE(esquema.empty()) << prueba::UnirMensajes(esquema);
}

// gtest parameter names may hold only letters, digits and '_'. Each byte of "ñ" in "año de tres
// cifras" is non-alphanumeric and becomes '_', and the cast to unsigned char keeps isalnum defined
// for those bytes.
INSTANTIATE_TEST_SUITE_P(Facturas, Rechazada, testing::ValuesIn(kRechazadas), [](const auto& i) {
    std::string n = i.param.nombre;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Every value here sits exactly at its limit, and neither the check nor the schema may complain.
TEST(ComprobarFactura, LoQueCabeJustoPasa)
{
    Invoice f = FacturaCompleta();
    f.administracion = true;
    // Twenty "ñ" are 40 bytes but 20 characters, exactly the province limit.
    f.emisor.provincia = Repetir("ñ", 20);
    // Three characters, the NIF minimum.
    f.emisor.nif = "B27";
    f.comprador.razonSocial = Repetir("a", 80);
    // 79 letters plus CR LF count as 80 characters, exactly the limit.
    f.comprador.direccion = Repetir("d", 79) + "\r\n"; // a CR LF reads as one character
    f.unidades.gestor = Repetir("L", 10);
    f.cuenta.iban = Repetir("E", 34);
    f.numero = Repetir("1", 20);
    // A due date set to kFechaCero must not trigger the four-digit-year rule.
    f.fechaVencimiento = invoice::kFechaCero;
    f.lineas.push_back(Linea(1, 999999999900, 0, 0, "CANON:CUOTA FIJA."));
    f.lineas.back().causaExencion = "N2";
    // A negative quantity (-2 × 10) is accepted, so credit lines pass.
    f.lineas.push_back(Linea(-2, 10, 0, 21, "Abono"));
    // Two control bytes are dropped from the output and not counted, so they cannot push a field
    // over a limit.
    f.lineas[0].descripcion = "Pieza\x01\x02"; // what XML cannot hold is not written and does not count
    const std::vector<Problema> problemas = facturae::ComprobarFactura(f);
    // Shows only the first problem's window text, and only when there is one.
    EXPECT_TRUE(problemas.empty()) << (problemas.empty() ? "" : facturae::TextoVentana(problemas.front()));
    const std::vector<std::string> esquema = prueba::ValidarXsd(facturae::ConstruirFacturae(f));
    EXPECT_TRUE(esquema.empty()) << prueba::UnirMensajes(esquema);
}

// What the document cannot hold is left out of it, and said field by field; a tab, a line feed and a CR LF are
// text, not cuts.
TEST(CaracteresQuitados, CadaCampoQueLosPierde)
{
    Invoice f = FacturaCompleta();
    // Tab and CR LF are kept as text; this line must produce no entry.
    f.lineas.push_back(Linea(1, 1, 0, 21, "Dos\tlíneas\r\nbien"));
    f.lineas.push_back(Linea(1, 1, 0, 21, "Pieza\x01\x02"));
    // A lone 0xC3 is an incomplete UTF-8 sequence and counts as one removed character.
    f.lineas.push_back(Linea(1, 1, 0, 21, "Roto \xC3"));
    f.comprador.provincia = "Lugo\x1B";
    const std::vector<Problema> quitados = facturae::CaracteresQuitados(f);
    // Buyer fields come before lines. Line indices are zero-based: FacturaCompleta has one line,
    // so the lines pushed above are 1 to 3. The count switches from "era 1" to "eran 2".
    EXPECT_EQ(quitados,
        (std::vector<Problema> {
            {Campo::CompradorProvincia, facturae::kSinLinea,
                "se han quitado los caracteres de control o ilegibles, que el documento no admite; era 1"},
            {Campo::LineaDescripcion, 2,
                "se han quitado los caracteres de control o ilegibles, que el documento no admite; eran 2"},
            {Campo::LineaDescripcion, 3,
                "se han quitado los caracteres de control o ilegibles, que el documento no admite; era 1"},
        }));
    // The import text turns zero-based index 2 into NOMBRE3.
    EXPECT_EQ(importacion::TextoImportacion(quitados[1]),
        "[LINEAS] NOMBRE3: se han quitado los caracteres de control o ilegibles, que el documento no admite; eran 2");
    // The complete invoice has nothing to strip.
    EXPECT_TRUE(facturae::CaracteresQuitados(FacturaCompleta()).empty());
}

// The same rule broken on several lines is one entry naming the lines; a value that differs from line to line is
// left to each line, one shared by all is kept.
TEST(AgruparProblemas, UnaEntradaPorCampoYRegla)
{
    const std::vector<Problema> problemas {
        {Campo::LineaDto, 2, "el descuento no puede ser negativo; es -5"},
        {Campo::CompradorCp, facturae::kSinLinea, "deben ser 5 cifras; es '123'"},
        {Campo::LineaDto, 4, "el descuento no puede ser negativo; es -2"},
        {Campo::LineaDescripcion, 0, "como máximo 2500 caracteres; tiene 2600"},
        {Campo::LineaDto, 8, "el descuento no puede ser negativo; es -5"},
        {Campo::LineaDescripcion, 1, "como máximo 2500 caracteres; tiene 2600"},
        {Campo::LineaPrecio, 4, "el descuento no puede ser negativo; es -2"}, // another field: apart
    };
    // ListaAgrupada groups once and takes the renderer as a callback, so the window and the import
    // text share the same grouping.
    const std::vector<std::string> ventana = facturae::ListaAgrupada(
        problemas, [](const facturae::GrupoProblemas& g) { return facturae::TextoVentana(g); });
    EXPECT_EQ(ventana,
        (std::vector<std::string> {
            "Detalle Factura — líneas 3, 5 y 9, DTO %: el descuento no puede ser negativo",
            "Cliente — C.P.: deben ser 5 cifras; es '123'",
            "Detalle Factura — líneas 1 y 2, DESCRIPCIÓN: como máximo 2500 caracteres; tiene 2600",
            "Detalle Factura — línea 5, PRECIO: el descuento no puede ser negativo; es -2",
        }));
    const std::vector<std::string> importacion = facturae::ListaAgrupada(
        problemas, [](const facturae::GrupoProblemas& g) { return importacion::TextoImportacion(g); });
    // A group reads "DTO de las líneas …", while a lone problem keeps the field-plus-number form
    // such as PRECIO5.
    EXPECT_EQ(importacion.at(0), "[LINEAS] DTO de las líneas 3, 5 y 9: el descuento no puede ser negativo");
    EXPECT_EQ(importacion.at(3), "[LINEAS] PRECIO5: el descuento no puede ser negativo; es -2");
}

TEST(AgruparProblemas, LasLineasSeguidasSeDicenComoTramo)
{
    struct Tramo
    {
        std::vector<std::size_t> lineas;
        const char* texto;
    };
    // Indices go from zero-based to one-based. Three or more consecutive lines become "a" ranges,
    // while a pair stays "y", as 12 y 13 shows. Input order is kept: {4, 2} reads "5 y 3",
    // unsorted.
    const Tramo casos[] = {
        {{0}, "1"},
        {{0, 1}, "1 y 2"},
        {{0, 1, 2}, "1 a 3"},
        {{1, 2, 3, 4, 9, 11, 12}, "2 a 5, 10, 12 y 13"},
        {{4, 2}, "5 y 3"},
    };
    for (const Tramo& c : casos)
        EXPECT_EQ(facturae::TextoLineas(c.lineas), c.texto);

    // A thousand lines with the same problem make one short entry.
    std::vector<Problema> muchos;
    // One thousand consecutive lines with one message collapse to the range "1 a 1000".
    for (std::size_t i = 0; i < 1000; ++i)
        muchos.push_back({Campo::LineaPrecio, i, "'1.0' no es un número"});
    EXPECT_EQ(
        facturae::ListaAgrupada(muchos, [](const facturae::GrupoProblemas& g) { return facturae::TextoVentana(g); }),
        std::vector<std::string> {"Detalle Factura — líneas 1 a 1000, PRECIO: '1.0' no es un número"});
}

} // namespace
