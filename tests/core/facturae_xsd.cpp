/*
 * Checks that the Facturae XML from facturae::ConstruirFacturae passes ValidarXsd and that its
 * amounts add up the way SumasDelPortal requires. Each parameterised case starts from
 * FacturaCompleta(), changes some fields, builds the XML and checks it. SumasDelPortal parses the
 * XML again with pugixml and compares line, tax and total figures in whole cents, using Centimos
 * to read each amount. A seeded run of 100 random invoices repeats the same checks. The
 * DocumentoInvalido tests confirm that the validator names the offending element when required
 * content is absent.
 */
#include "core/FacturaPrueba.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "facturae/Facturae.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

using prueba::FacturaCompleta;
using prueba::Linea;
using prueba::UnirMensajes;
using prueba::ValidarXsd;

// A named change applied to the complete sample invoice before it is built; nombre becomes the
// test name suffix, so it may hold only letters, digits and underscores.
struct Variante
{
    const char* nombre;
    std::function<void(invoice::Invoice&)> cambiar;
};

// Every filled invoice the program can make gives a document the schema accepts.
const Variante kVariantes[] = {
    {"juridicas", [](invoice::Invoice&) {}},
    {"fisicas",
        [](invoice::Invoice& f) {
            f.emisor.tipo = invoice::TipoPersona::Fisica;
            f.comprador.tipo = invoice::TipoPersona::Fisica;
        }},
    {"administracion", [](invoice::Invoice& f) { f.administracion = true; }},
    {"administracion_comprador_fisico",
        [](invoice::Invoice& f) {
            f.administracion = true;
            f.comprador.tipo = invoice::TipoPersona::Fisica;
        }},
    {"retencion_y_todo_tipo_de_lineas",
        [](invoice::Invoice& f) {
            using namespace std::chrono;
            f.tasaIrpf = "19";
            f.lineas.push_back(Linea(1, 12.5, 0, 21, "CANON:CUOTA FIJA."));
            // The ampersand and angle brackets must come out escaped, or the document would not
            // even parse.
            f.lineas.push_back(Linea(2.5, 1.125, 5, 10, "Tubería & codos <15 mm>"));
            f.lineas.push_back(Linea(1, 100, 0, 0, "Exento"));
            // The zero-rate line carries an exemption cause, so it is written as an exempt line
            // rather than a taxed one.
            f.lineas.back().causaExencion = "E1";
            f.lineas.push_back(Linea(4, 3, 0, 4, "Libros"));
            f.lineas.push_back(Linea(1, 10, 0, 5, "Tipo sin grupo"));
            // A negative unit price is a credit line inside an otherwise positive invoice.
            f.lineas.push_back(Linea(1, -20, 0, 10, "Abono"));
            f.lineas.push_back(Linea(1, 1, 0, 21, "Con expediente"));
            f.lineas.back().expediente = "EXP-7";
            f.lineas.back().fechaExpediente = year {2023} / December / 24;
            // A file reference with no date covers the case where only one of the two is set.
            f.lineas.push_back(Linea(1, 1, 0, 21, "Expediente sin fecha"));
            f.lineas.back().expediente = "EXP-8";
            // The six totals are assigned directly here instead of being left as FacturaCompleta
            // set them.
            f.totales = {181.81, 1.5, 180.31, 12.34, 34.26, 158.39};
        }},
    {"vencimiento_cero", [](invoice::Invoice& f) { f.fechaVencimiento = invoice::kFechaCero; }},
    {"caracteres_de_control",
        [](invoice::Invoice& f) {
            // XML 1.0 forbids most characters below 0x20, and a lone 0xff byte is not valid UTF-8,
            // so this variant passes only if the builder drops or replaces such bytes.
            f.lineas[0].descripcion = "Pieza\x01\x02 nº\x1b 5";
            f.emisor.razonSocial = "Díaz\x7f \xff Hijos";
        }},
};

class DocumentoValido : public testing::TestWithParam<Variante>
{
};

TEST_P(DocumentoValido, CumpleElEsquema)
{
    invoice::Invoice f = FacturaCompleta();
    // The variant mutates the local copy, so cases never leak into one another.
    GetParam().cambiar(f);
    const std::vector<std::string> errores = ValidarXsd(facturae::ConstruirFacturae(f));
    EXPECT_TRUE(errores.empty()) << UnirMensajes(errores);
}

// The name generator turns each variant into a suffix such as
// Facturas/DocumentoValido.CumpleElEsquema/fisicas.
INSTANTIATE_TEST_SUITE_P(Facturas, DocumentoValido, testing::ValuesIn(kVariantes),
    [](const testing::TestParamInfo<Variante>& i) { return std::string(i.param.nombre); });

// Removes only the first occurrence and returns the text unchanged when trozo is absent; in that
// case the document stays valid and the ASSERT_FALSE below fails.
std::string Quitar(std::string texto, const std::string& trozo)
{
    const auto pos = texto.find(trozo);
    if (pos != std::string::npos) texto.erase(pos, trozo.size());
    return texto;
}

TEST(ValidarXsd, DistingueDocumentosValidosDeLosQueNoLoSon)
{
    // ASSERT_NE makes the test fail, rather than skip, when the data folder variable is unset.
    const char* datos = std::getenv("BRASVEL_TEST_DATA");
    ASSERT_NE(datos, nullptr);
    // Documents shaped as other programs write them: no signature namespace, prices with more decimals.
    const std::filesystem::path muestras = std::filesystem::path(datos) / "check";
    for (const char* nombre : {"ajena_sencilla.xml", "ajena_administracion.xml"}) {
        const std::vector<std::string> errores = ValidarXsd(LeerFichero(muestras / nombre));
        EXPECT_TRUE(errores.empty()) << nombre << "\n" << UnirMensajes(errores);
    }
    const std::string bueno = facturae::ConstruirFacturae(FacturaCompleta());
    // Removing one required element must yield at least one message that names it.
    const std::vector<std::string> sinClase = ValidarXsd(Quitar(bueno, "<InvoiceClass>OO</InvoiceClass>"));
    ASSERT_FALSE(sinClase.empty());
    EXPECT_NE(UnirMensajes(sinClase).find("InvoiceClass"), std::string::npos) << UnirMensajes(sinClase);
    // Cutting the text in half leaves tags unclosed, so the failure comes from parsing rather than
    // from the schema.
    EXPECT_FALSE(ValidarXsd(bueno.substr(0, bueno.size() / 2)).empty()); // not even well formed
}

// Cents of an amount text with up to eight decimals; nullopt when it is not one or carries more than cents.
std::optional<long long> Centimos(std::string_view texto)
{
    // A leading minus is stripped and applied at the end; "-" alone becomes empty and is rejected
    // below.
    const bool negativo = !texto.empty() && texto.front() == '-';
    if (negativo) texto.remove_prefix(1);
    const auto punto = texto.find('.');
    // A point and at least one integer digit are required, so "12" and ".5" give nullopt.
    if (punto == std::string_view::npos || punto == 0) return std::nullopt;
    long long cent = 0;
    for (const char c : texto.substr(0, punto)) {
        if (c < '0' || c > '9') return std::nullopt;
        cent = cent * 10 + (c - '0');
    }
    const std::string_view fraccion = texto.substr(punto + 1);
    for (std::size_t i = 0; i < fraccion.size(); ++i) {
        // Past the second decimal only zeros are accepted: "12.500000" gives 1250, while "0.125"
        // gives nullopt.
        if (fraccion[i] < '0' || fraccion[i] > '9' || (i >= 2 && fraccion[i] != '0')) return std::nullopt;
        if (i < 2) cent = cent * 10 + (fraccion[i] - '0');
    }
    // One decimal is scaled to cents: "1.5" gives 15 and then 150.
    if (fraccion.size() == 1) cent *= 10;
    // Refusing negative zero means a "-0.00" in any checked field is reported as a failure.
    if (negativo && cent == 0) return std::nullopt; // "-0.00"
    return negativo ? -cent : cent;
}

// The sums the portal checks, each failure as a message: every line's gross amount is its cost less its
// discount; the lines add up to the invoice's gross amount, which is the amount before taxes and the sum of the
// tax bases; the taxes add up to the outputs; the invoice total is before taxes + outputs - withheld.
std::vector<std::string> SumasDelPortal(const std::string& xml)
{
    std::vector<std::string> fallos;
    pugi::xml_document doc;
    // An unparsable document yields one message and no sum checks.
    if (!doc.load_string(xml.c_str())) return {"no se lee"};
    // A missing node reads as empty text, which Centimos rejects; the failure is recorded and 0
    // returned, so the remaining checks still run.
    const auto cent = [&](const pugi::xml_node& n, const char* que) -> long long {
        const auto c = Centimos(n.text().get());
        if (!c) fallos.push_back(std::string(que) + ": '" + n.text().get() + "' no son centimos");
        return c.value_or(0);
    };
    // Uses the first match of //InvoiceTotals/<elemento>; if it is absent, a failure is recorded
    // through cent.
    const auto total = [&](const char* elemento) {
        return cent(doc.select_node((std::string("//InvoiceTotals/") + elemento).c_str()).node(), elemento);
    };
    long long lineas = 0;
    for (const pugi::xpath_node& l : doc.select_nodes("//Items/InvoiceLine")) {
        const long long bruto = cent(l.node().child("GrossAmount"), "GrossAmount");
        // The discount is optional and counts as zero when absent; for example, 1.02 less 0.15
        // must give a GrossAmount of 0.87.
        const pugi::xml_node dto = l.node().select_node("DiscountsAndRebates/Discount/DiscountAmount").node();
        const long long coste = cent(l.node().child("TotalCost"), "TotalCost");
        if (bruto != coste - (dto ? cent(dto, "DiscountAmount") : 0))
            fallos.push_back("linea: GrossAmount no es TotalCost - DiscountAmount");
        lineas += bruto;
    }
    long long bases = 0, cuotas = 0;
    // //Invoice/TaxesOutputs matches only the invoice-level tax list; the per-line TaxesOutputs
    // sit under InvoiceLine and are left out.
    for (const pugi::xpath_node& t : doc.select_nodes("//Invoice/TaxesOutputs/Tax")) {
        bases += cent(t.node().select_node("TaxableBase/TotalAmount").node(), "TaxableBase");
        cuotas += cent(t.node().select_node("TaxAmount/TotalAmount").node(), "TaxAmount");
    }
    const long long bruto = total("TotalGrossAmount"), antes = total("TotalGrossAmountBeforeTaxes");
    if (lineas != bruto) fallos.push_back("suma de GrossAmount != TotalGrossAmount");
    if (bruto != antes) fallos.push_back("TotalGrossAmount != TotalGrossAmountBeforeTaxes");
    if (bases != antes) fallos.push_back("suma de bases != TotalGrossAmountBeforeTaxes");
    if (cuotas != total("TotalTaxOutputs")) fallos.push_back("suma de cuotas != TotalTaxOutputs");
    // Worked from total_negativo: bases -99.50, taxes -21.00 + 0.05 = -20.95, withheld -14.93, so
    // InvoiceTotal is -99.50 - 20.95 + 14.93 = -105.52.
    if (total("InvoiceTotal") != antes + total("TotalTaxOutputs") - total("TotalTaxesWithheld"))
        fallos.push_back("InvoiceTotal != antes + repercutidos - retenidos");
    for (const char* mismo : {"TotalOutstandingAmount", "TotalExecutableAmount"})
        if (total(mismo) != total("InvoiceTotal")) fallos.push_back(std::string(mismo) + " != InvoiceTotal");
    // Searches the raw text, so a negative zero in any element is caught, including elements the
    // sums above do not read.
    if (xml.find(">-0.00<") != std::string::npos) fallos.push_back("-0.00");
    return fallos;
}

// A set of lines and an IRPF rate text, plus exact texts expected at the first node each XPath
// selects.
struct FacturaConSumas
{
    const char* nombre;
    std::vector<invoice::InvoiceLine> lineas;
    const char* irpf;
    std::vector<std::pair<const char*, const char*>> valores; // xpath, text
};

// Takes the line by value and returns a copy marked with exemption cause E1.
invoice::InvoiceLine Exenta(invoice::InvoiceLine l)
{
    l.causaExencion = "E1";
    return l;
}

const FacturaConSumas kConSumas[] = {
    {"dos_lineas_de_1_02_al_15", {Linea(1, 1.02, 15, 21), Linea(1, 1.02, 15, 21)}, "0",
        {{"//InvoiceLine[1]/GrossAmount", "0.87"}, {"//InvoiceLine[2]/GrossAmount", "0.87"},
            {"//InvoiceTotals/TotalGrossAmount", "1.74"}, {"//Invoice/TaxesOutputs/Tax/TaxAmount/TotalAmount", "0.37"},
            {"//InvoiceTotals/TotalTaxOutputs", "0.37"}}},
    {"medios_centimos", {Linea(5, 0.895, 0, 21), Linea(1, 5.88, 12.5, 21), Linea(1, 47.7, 0, 5)}, "0",
        {{"//InvoiceLine[1]/TotalCost", "4.48"}, {"//InvoiceLine[2]//DiscountAmount", "0.74"},
            {"//InvoiceLine[3]/TaxesOutputs//TaxAmount/TotalAmount", "2.39"},
            {"//Invoice/TaxesOutputs/Tax[2]/TaxAmount/TotalAmount", "2.39"}}},
    {"tipos_5_y_10_5", {Linea(1, 100, 0, 5), Linea(2, 50, 0, 10.5)}, "15",
        {{"//Invoice/TaxesOutputs/Tax[1]/TaxRate", "10.50"},
            {"//Invoice/TaxesOutputs/Tax[1]/TaxAmount/TotalAmount", "10.50"},
            {"//Invoice/TaxesOutputs/Tax[2]/TaxRate", "5.00"}, {"//InvoiceTotals/InvoiceTotal", "185.50"}}},
    {"exenta_junto_a_gravadas", {Exenta(Linea(1, 100, 0, 0)), Linea(1, 50, 0, 21), Linea(3, 1.5, 0, 4)}, "0",
        {{"//Invoice/TaxesOutputs/Tax[3]/TaxRate", "0.00"},
            {"//Invoice/TaxesOutputs/Tax[3]/TaxableBase/TotalAmount", "100.00"},
            {"//InvoiceLine[1]/SpecialTaxableEvent/SpecialTaxableEventCode", "01"},
            {"//InvoiceTotals/TotalTaxOutputs", "10.68"}}},
    {"linea_de_abono", {Linea(3, 10, 10, 21), Linea(1, -12.5, 0, 21)}, "0",
        {{"//InvoiceLine[2]/GrossAmount", "-12.50"}, {"//InvoiceTotals/TotalGrossAmount", "14.50"},
            {"//InvoiceTotals/TotalTaxOutputs", "3.05"}}},
    {"total_negativo", {Linea(1, -100, 0, 21), Linea(1, 0.5, 0, 10)}, "15",
        {{"//Invoice/TaxesOutputs/Tax[1]/TaxableBase/TotalAmount", "-100.00"},
            {"//InvoiceTotals/TotalTaxesWithheld", "-14.93"}, {"//InvoiceTotals/InvoiceTotal", "-105.52"}}},
    {"precio_0_125_por_8", {Linea(8, 0.125, 0, 21)}, "0",
        {{"//InvoiceLine/Quantity", "8.00"}, {"//InvoiceLine/UnitPriceWithoutTax", "0.125"},
            {"//InvoiceLine/TotalCost", "1.00"}, {"//InvoiceTotals/InvoiceTotal", "1.21"}}},
    {"canon", {Linea(1, 12.5, 0, 21, "CANON:CUOTA FIJA."), Linea(1.125, 2.5, 0, 21)}, "19",
        {{"//InvoiceLine[1]/TotalCost", "12.500000"}, {"//InvoiceLine[2]/Quantity", "1.125"}}},
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const FacturaConSumas& f, std::ostream* os)
{
    *os << f.nombre;
}

class ConSumas : public testing::TestWithParam<FacturaConSumas>
{
};

TEST_P(ConSumas, EsquemaYSumasDelPortal)
{
    invoice::Invoice f = FacturaCompleta();
    // Only the lines and the IRPF rate replace those of the complete invoice; everything else
    // stays as FacturaCompleta sets it.
    f.lineas = GetParam().lineas;
    f.tasaIrpf = GetParam().irpf;
    const std::string xml = facturae::ConstruirFacturae(f);
    const std::vector<std::string> errores = ValidarXsd(xml);
    EXPECT_TRUE(errores.empty()) << UnirMensajes(errores);
    const std::vector<std::string> fallos = SumasDelPortal(xml);
    EXPECT_TRUE(fallos.empty()) << UnirMensajes(fallos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    // A missing node gives empty text, so a mistyped XPath fails the comparison instead of passing
    // silently.
    for (const auto& [xpath, texto] : GetParam().valores)
        EXPECT_STREQ(doc.select_node(xpath).node().text().get(), texto) << xpath;
}

INSTANTIATE_TEST_SUITE_P(Facturas, ConSumas, testing::ValuesIn(kConSumas),
    [](const testing::TestParamInfo<FacturaConSumas>& i) { return std::string(i.param.nombre); });

// Ordinary invoices, of which about half broke the sum of the lines when each figure was rounded on its own.
TEST(ConSumas, CienFacturasCorrientes)
{
    // A fixed seed makes the same 100 invoices on every run, so a reported index can be
    // reproduced.
    std::mt19937 azar(20250412);
    // Prices run from 0.01 to 500.00 in whole cents; the IRPF index reaches 3, so kTasasIrpf must
    // hold at least four rates.
    std::uniform_int_distribution<int> lineas(2, 12), centimos(1, 50000), cantidad(1, 20), dto(0, 20), tipo(0, 2),
        irpf(0, 3);
    const double tipos[] = {21, 10, 4};
    for (int i = 0; i < 100; ++i) {
        invoice::Invoice f = FacturaCompleta();
        f.lineas.clear();
        for (int n = lineas(azar); n > 0; --n)
            f.lineas.push_back(Linea(cantidad(azar), centimos(azar) / 100.0, dto(azar), tipos[tipo(azar)]));
        f.tasaIrpf = invoice::kTasasIrpf[static_cast<std::size_t>(irpf(azar))];
        const std::string xml = facturae::ConstruirFacturae(f);
        const std::vector<std::string> fallos = SumasDelPortal(xml);
        // ASSERT stops at the first failing invoice; the sums are checked before the schema.
        ASSERT_TRUE(fallos.empty()) << "factura " << i << "\n" << UnirMensajes(fallos);
        const std::vector<std::string> errores = ValidarXsd(xml);
        ASSERT_TRUE(errores.empty()) << "factura " << i << "\n" << UnirMensajes(errores);
    }
}

// What the writer alone writes as it is told to but the schema refuses; the check before writing keeps these
// from being written (comprobacion.cpp).
TEST(DocumentoInvalido, SinLineas)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas.clear();
    const std::string errores = UnirMensajes(ValidarXsd(facturae::ConstruirFacturae(f)));
    // With no lines, the invoice-level TaxesOutputs has no Tax child, which the schema requires.
    EXPECT_NE(errores.find("'TaxesOutputs'"), std::string::npos) << errores;
    EXPECT_NE(errores.find("Missing child element(s). Expected is ( Tax )"), std::string::npos) << errores;
}

// Texts with a minimum length; most others (names, invoice number, series) may be empty.
TEST(DocumentoInvalido, TextosObligatoriosVacios)
{
    struct Caso
    {
        const char* elemento;
        std::function<void(invoice::Invoice&)> vaciar;
    };
    // Each case empties one field; the validator's messages must name the matching element in
    // quotes.
    const Caso casos[] = {
        {"'TaxIdentificationNumber'", [](invoice::Invoice& f) { f.emisor.nif.clear(); }},
        {"'PostCode'", [](invoice::Invoice& f) { f.emisor.cp.clear(); }},
        {"'IBAN'", [](invoice::Invoice& f) { f.cuenta.iban.clear(); }},
    };
    for (const Caso& c : casos) {
        invoice::Invoice f = FacturaCompleta();
        c.vaciar(f);
        const std::string errores = UnirMensajes(ValidarXsd(facturae::ConstruirFacturae(f)));
        EXPECT_NE(errores.find(c.elemento), std::string::npos) << c.elemento << "\n" << errores;
    }
}

} // namespace
