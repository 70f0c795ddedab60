/*
 * Builds Facturae XML from test invoices and checks the result. One test compares the full text
 * with a stored reference file, and the rest look at subtrees by XPath. Documento keeps the built
 * text and its pugixml parse. Valor, Cuenta and Hijos read a text, a match count or the child
 * order, and Comprobar runs a list of XPath and expected-text pairs through Valor. Further tests
 * cover how AnadirTextoXml escapes or drops text, the error a bad retention rate raises, and
 * GuardarFacturae replacing a file or failing without leaving one.
 */
#include "facturae/Facturae.h"
#include "core/FacturaPrueba.h"
#include "core/TempDir.h"
#include "facturae/EscritorXml.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace {

namespace fs = std::filesystem;
using facturae::ConstruirFacturae;
using prueba::FacturaCompleta;
using prueba::Linea;

struct Documento
{
    // Builds the text once and parses it. A parse failure is recorded as a test failure, but the
    // object still exists, so later lookups find nothing and show "<falta>".
    explicit Documento(const invoice::Invoice& f)
        : texto(ConstruirFacturae(f))
    {
        const auto r = doc.load_string(texto.c_str());
        EXPECT_TRUE(r) << r.description();
    }

    // Text of the first match, or "<falta>" so that a missing element shows in the failure.
    std::string Valor(const char* xpath) const
    {
        // select_node gives the first match in document order. A null node means nothing matched.
        const pugi::xml_node n = doc.select_node(xpath).node();
        return n ? n.text().get() : "<falta>";
    }

    size_t Cuenta(const char* xpath) const
    {
        // Counts every match, so an absent element gives 0, which tests use to prove something was
        // left out.
        return doc.select_nodes(xpath).size();
    }

    // Element names of the children, in order, joined by ",".
    std::string Hijos(const char* xpath) const
    {
        std::string nombres;
        // Only element children are named, so indentation and text nodes never show. With no
        // match, the null node has no children and the result is empty.
        for (const pugi::xml_node h : doc.select_node(xpath).node().children())
            if (h.type() == pugi::node_element) nombres += (nombres.empty() ? "" : ",") + std::string(h.name());
        return nombres;
    }

    std::string texto;
    pugi::xml_document doc;
};

struct Esperado
{
    const char* xpath;
    const char* texto;
};

// Checks every pair, not just up to the first failure, and tags each failure with its XPath.
void Comprobar(const Documento& d, std::initializer_list<Esperado> casos)
{
    for (const Esperado& c : casos)
        EXPECT_EQ(d.Valor(c.xpath), c.texto) << c.xpath;
}

// The whole indented document; the other tests look at subtrees.
TEST(Facturae, DocumentoCompletoIgualAlDeReferencia)
{
    // The reference also covers a 15 % retention and a line with a file reference and its date, so
    // those branches appear in the compared text.
    invoice::Invoice f = FacturaCompleta();
    f.tasaIrpf = "15";
    // 30 gross less a 3 discount is a 27 base. 21 % VAT on it is 5.67 and 15 % retention is 4.05,
    // so 27 + 5.67 − 4.05 = 28.62.
    f.totales = {30, 3, 27, 5.67, 4.05, 28.62};
    f.lineas[0].expediente = "EXP-7";
    f.lineas[0].fechaExpediente = std::chrono::year {2024} / 2 / 5;
    // The folder of expected files comes from the environment, and the test stops if it is unset.
    const char* datos = std::getenv("BRASVEL_TEST_DATA");
    ASSERT_NE(datos, nullptr);
    const fs::path referencia = fs::path(datos) / "facturae" / "completa.xml";
    const std::string esperado = LeerFichero(referencia);
    // An empty reference would leave nothing real to compare, so the test stops and names the
    // path.
    ASSERT_FALSE(esperado.empty()) << referencia;
    // Compared byte for byte, so indentation, attribute order and line ends must all match.
    EXPECT_EQ(ConstruirFacturae(f), esperado);
}

TEST(Facturae, RaizConSusDosEspaciosDeNombres)
{
    const Documento d(FacturaCompleta());
    // rfind with position 0 checks only that the text begins with exactly this prolog and root
    // tag, including the declared namespaces and the newline.
    EXPECT_EQ(d.texto.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<fe:Facturae "
                            "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                            "xmlns:fe=\"http://www.facturae.es/Facturae/2014/v3.2.1/Facturae\">\n",
                  0),
        0u);
    EXPECT_EQ(d.Hijos("/fe:Facturae"), "FileHeader,Parties,Invoices");
}

TEST(Facturae, LineaConDescuento)
{
    const Documento d(FacturaCompleta()); // 3 x 10 at 10 %, VAT 21
    EXPECT_EQ(d.Hijos("//InvoiceLine"),
        "ItemDescription,Quantity,UnitOfMeasure,UnitPriceWithoutTax,TotalCost,DiscountsAndRebates,GrossAmount,"
        "TaxesOutputs");
    // 3 × 10 is a cost of 30.00. The 10 % discount takes 3.00, leaving 27.00, and 21 % of 27 is
    // 5.67.
    Comprobar(d,
        {{"//InvoiceLine/Quantity", "3.00"}, {"//InvoiceLine/UnitOfMeasure", "01"},
            {"//InvoiceLine/UnitPriceWithoutTax", "10.00"}, {"//InvoiceLine/TotalCost", "30.00"},
            {"//Discount/DiscountReason", "Dto. General"}, {"//Discount/DiscountRate", "10.00"},
            {"//Discount/DiscountAmount", "3.00"}, {"//InvoiceLine/GrossAmount", "27.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxTypeCode", "01"}, {"//InvoiceLine/TaxesOutputs/Tax/TaxRate", "21.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxableBase/TotalAmount", "27.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxAmount/TotalAmount", "5.67"}});
}

TEST(Facturae, TotalesSonLosDeLasLineas)
{
    invoice::Invoice f = FacturaCompleta();
    f.totales = {1, 2, 27.5, 5.75, 0, 33.25}; // not the lines' figures: the document works out its own
    const Documento d(f);
    EXPECT_EQ(d.Hijos("//Invoice/InvoiceTotals"),
        "TotalGrossAmount,TotalGeneralDiscounts,TotalGeneralSurcharges,TotalGrossAmountBeforeTaxes,TotalTaxOutputs,"
        "TotalTaxesWithheld,InvoiceTotal,TotalOutstandingAmount,TotalExecutableAmount,TotalReimbursableExpenses");
    // The lines give 27.00 gross and 5.67 VAT, so the total is 32.67. The same figure is repeated
    // in the batch totals and in the single instalment.
    Comprobar(d,
        {{"//InvoiceTotals/TotalGrossAmount", "27.00"}, {"//InvoiceTotals/TotalGeneralDiscounts", "0.00"},
            {"//InvoiceTotals/TotalGeneralSurcharges", "0.00"},
            {"//InvoiceTotals/TotalGrossAmountBeforeTaxes", "27.00"}, {"//InvoiceTotals/TotalTaxOutputs", "5.67"},
            {"//InvoiceTotals/TotalTaxesWithheld", "0.00"}, {"//InvoiceTotals/InvoiceTotal", "32.67"},
            {"//InvoiceTotals/TotalOutstandingAmount", "32.67"}, {"//InvoiceTotals/TotalExecutableAmount", "32.67"},
            {"//InvoiceTotals/TotalReimbursableExpenses", "0.00"}, {"//Batch/TotalInvoicesAmount/TotalAmount", "32.67"},
            {"//Batch/TotalOutstandingAmount/TotalAmount", "32.67"},
            {"//Batch/TotalExecutableAmount/TotalAmount", "32.67"}, {"//Installment/InstallmentAmount", "32.67"}});
}

TEST(Facturae, RetencionEnLaLineaYEnLaFactura)
{
    invoice::Invoice f = FacturaCompleta();
    f.tasaIrpf = "15";
    f.totales = {30, 3, 27, 5.67, 4.05, 28.62};
    const Documento d(f);
    // At invoice level, TaxesWithheld comes right after TaxesOutputs.
    EXPECT_EQ(d.Hijos("//Invoice"),
        "InvoiceHeader,InvoiceIssueData,TaxesOutputs,TaxesWithheld,InvoiceTotals,Items,"
        "PaymentDetails");
    // 15 % of the 27.00 base is 4.05. The same withheld tax appears once for the invoice and once
    // inside the line.
    Comprobar(d,
        {{"//Invoice/TaxesWithheld/Tax/TaxTypeCode", "04"}, {"//Invoice/TaxesWithheld/Tax/TaxRate", "15.00"},
            {"//Invoice/TaxesWithheld/Tax/TaxableBase/TotalAmount", "27.00"},
            {"//Invoice/TaxesWithheld/Tax/TaxAmount/TotalAmount", "4.05"},
            {"//InvoiceTotals/TotalTaxesWithheld", "4.05"}, {"//InvoiceLine/TaxesWithheld/Tax/TaxTypeCode", "04"},
            {"//InvoiceLine/TaxesWithheld/Tax/TaxRate", "15.00"},
            {"//InvoiceLine/TaxesWithheld/Tax/TaxableBase/TotalAmount", "27.00"},
            {"//InvoiceLine/TaxesWithheld/Tax/TaxAmount/TotalAmount", "4.05"}});
    // Inside the line, TaxesWithheld comes before TaxesOutputs, the reverse of the invoice's
    // order.
    EXPECT_EQ(d.Hijos("//InvoiceLine"),
        "ItemDescription,Quantity,UnitOfMeasure,UnitPriceWithoutTax,TotalCost,"
        "DiscountsAndRebates,GrossAmount,TaxesWithheld,TaxesOutputs");
}

TEST(Facturae, RetencionConDecimalesUsaLaComa)
{
    invoice::Invoice f = FacturaCompleta();
    // The rate is typed with a comma and written with a point. 7.5 % of a 100 base is 7.50.
    f.tasaIrpf = "7,5";
    f.lineas = {Linea(1, 100, 0, 21)};
    const Documento d(f);
    EXPECT_EQ(d.Valor("//Invoice/TaxesWithheld/Tax/TaxRate"), "7.50");
    EXPECT_EQ(d.Valor("//InvoiceLine/TaxesWithheld/Tax/TaxAmount/TotalAmount"), "7.50");
}

TEST(Facturae, RetencionCeroNoEscribeTaxesWithheld)
{
    const Documento d(FacturaCompleta()); // "0"
    EXPECT_EQ(d.Cuenta("//TaxesWithheld"), 0u);
    // With no retention, the whole TaxesWithheld block is left out, but the totals still carry a
    // zero.
    EXPECT_EQ(d.Valor("//InvoiceTotals/TotalTaxesWithheld"), "0.00");
}

TEST(Facturae, UnImpuestoPorTipoDelMayorAlMenor)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas = {Linea(1, 10, 0, 21), Linea(1, 20, 0, 10), Linea(1, 5.25, 0, 21), Linea(1, 7, 0, 21.5),
        Linea(1, 9, 0, 20.99), Linea(1, -3, 0, 4), Linea(1, 1, 0, 4), Linea(1, 100, 0, 5)};
    const Documento d(f);
    // Every rate a line carries, a negative base included.
    const char* esperado[][3] = {{"21.50", "7.00", "1.51"}, {"21.00", "15.25", "3.20"}, {"20.99", "9.00", "1.89"},
        {"10.00", "20.00", "2.00"}, {"5.00", "100.00", "5.00"}, {"4.00", "-2.00", "-0.08"}};
    ASSERT_EQ(d.Cuenta("//Invoice/TaxesOutputs/Tax"), std::size(esperado));
    for (std::size_t i = 0; i < std::size(esperado); ++i) {
        const std::string tax = "//Invoice/TaxesOutputs/Tax[" + std::to_string(i + 1) + "]";
        SCOPED_TRACE(tax);
        EXPECT_EQ(d.Valor((tax + "/TaxTypeCode").c_str()), "01");
        EXPECT_EQ(d.Valor((tax + "/TaxRate").c_str()), esperado[i][0]);
        EXPECT_EQ(d.Valor((tax + "/TaxableBase/TotalAmount").c_str()), esperado[i][1]);
        EXPECT_EQ(d.Valor((tax + "/TaxAmount/TotalAmount").c_str()), esperado[i][2]);
    }
    // The sum of the six group taxes: 1.51 + 3.20 + 1.89 + 2.00 + 5.00 − 0.08 = 13.52.
    EXPECT_EQ(d.Valor("//InvoiceTotals/TotalTaxOutputs"), "13.52");
    EXPECT_EQ(d.Cuenta("//InvoiceLine/TaxesOutputs/Tax"), 8u); // every line keeps its own tax
}

TEST(Facturae, ImportesDeLineaAlCentimo)
{
    invoice::Invoice f = FacturaCompleta();
    // Each amount is rounded to the cent. 15 % of 1.02 is 0.153, giving 0.15 and leaving 0.87,
    // whose 21 % is 0.18. 5 × 0.895 = 4.475 shows as 4.48. 12.5 % of 5.88 is 0.735, giving 0.74
    // and leaving 5.14. 5 % of 47.7 is 2.385, giving 2.39.
    f.lineas = {Linea(1, 1.02, 15, 21), Linea(5, 0.895, 0, 21), Linea(1, 5.88, 12.5, 21), Linea(1, 47.7, 0, 5)};
    const Documento d(f);
    Comprobar(d,
        {{"//InvoiceLine[1]/TotalCost", "1.02"}, {"//InvoiceLine[1]//DiscountAmount", "0.15"},
            {"//InvoiceLine[1]/GrossAmount", "0.87"}, {"//InvoiceLine[1]/TaxesOutputs//TaxAmount/TotalAmount", "0.18"},
            {"//InvoiceLine[2]/TotalCost", "4.48"}, {"//InvoiceLine[3]//DiscountRate", "12.50"},
            {"//InvoiceLine[3]//DiscountAmount", "0.74"}, {"//InvoiceLine[3]/GrossAmount", "5.14"},
            {"//InvoiceLine[4]/TaxesOutputs//TaxAmount/TotalAmount", "2.39"}});
}

TEST(Facturae, CantidadYPrecioConSusDecimales)
{
    struct Caso
    {
        double cantidad, precio;
        const char *textoCantidad, *textoPrecio, *coste;
    };
    // Quantity and price keep their own decimals, with at least two. So 0.125 and 1.125 stay as
    // they are, while the nine-decimal price is cut to eight. The cost is rounded to the cent: 2.5
    // × 1.123456789 ≈ 2.8086 gives 2.81.
    const Caso casos[] = {
        {3, 10, "3.00", "10.00", "30.00"},
        {8, 0.125, "8.00", "0.125", "1.00"},
        {1.125, 2, "1.125", "2.00", "2.25"},
        {2.5, 1.123456789, "2.50", "1.12345679", "2.81"},
        {-1, 0.1, "-1.00", "0.10", "-0.10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.textoPrecio);
        invoice::Invoice f = FacturaCompleta();
        f.lineas = {Linea(c.cantidad, c.precio, 0, 21)};
        const Documento d(f);
        Comprobar(d,
            {{"//InvoiceLine/Quantity", c.textoCantidad}, {"//InvoiceLine/UnitPriceWithoutTax", c.textoPrecio},
                {"//InvoiceLine/TotalCost", c.coste}});
    }
}

TEST(Facturae, LineaAlCincoPorCientoConSuGrupo)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas = {Linea(1, 100, 0, 5)};
    const Documento d(f);
    Comprobar(d,
        {{"//Invoice/TaxesOutputs/Tax/TaxRate", "5.00"},
            {"//Invoice/TaxesOutputs/Tax/TaxableBase/TotalAmount", "100.00"},
            {"//Invoice/TaxesOutputs/Tax/TaxAmount/TotalAmount", "5.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxRate", "5.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxAmount/TotalAmount", "5.00"},
            {"//InvoiceTotals/TotalTaxOutputs", "5.00"}, {"//InvoiceTotals/InvoiceTotal", "105.00"}});
}

TEST(Facturae, LineaExenta)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas = {Linea(1, 100, 0, 0)};
    f.lineas[0].causaExencion = "E1";
    const Documento d(f);
    Comprobar(d,
        {{"//Invoice/TaxesOutputs/Tax/TaxRate", "0.00"},
            {"//Invoice/TaxesOutputs/Tax/TaxableBase/TotalAmount", "100.00"},
            {"//Invoice/TaxesOutputs/Tax/TaxAmount/TotalAmount", "0.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxRate", "0.00"},
            {"//InvoiceLine/TaxesOutputs/Tax/TaxAmount/TotalAmount", "0.00"},
            {"//InvoiceLine/SpecialTaxableEvent/SpecialTaxableEventCode", "01"},
            {"//InvoiceLine/SpecialTaxableEvent/SpecialTaxableEventReason",
                "01 Exenta por el artículo 20 de la Ley 37/1992 del IVA"}});
    EXPECT_EQ(d.Hijos("//InvoiceLine").substr(d.Hijos("//InvoiceLine").rfind("TaxesOutputs")),
        "TaxesOutputs,SpecialTaxableEvent");
}

TEST(Facturae, LineaDeCanonConSeisDecimales)
{
    struct Caso
    {
        const char* descripcion;
        const char* texto;
    };
    // Only the exact upper-case description with no trailing space writes six decimals in
    // TotalCost and GrossAmount. Lower case or a trailing space gives two, and the tax base always
    // has two.
    for (const Caso& c : {Caso {"CANON:CUOTA FIJA.", "12.500000"}, Caso {"canon:cuota fija.", "12.50"},
             Caso {"CANON:CUOTA FIJA. ", "12.50"}}) {
        SCOPED_TRACE(c.descripcion);
        invoice::Invoice f = FacturaCompleta();
        f.lineas = {Linea(1, 12.5, 0, 21, c.descripcion)};
        const Documento d(f);
        EXPECT_EQ(d.Valor("//InvoiceLine/TotalCost"), c.texto);
        EXPECT_EQ(d.Valor("//InvoiceLine/GrossAmount"), c.texto);
        EXPECT_EQ(d.Valor("//InvoiceLine/TaxesOutputs/Tax/TaxableBase/TotalAmount"), "12.50");
    }
    // The six decimals are those of the line's cents.
    invoice::Invoice f = FacturaCompleta();
    f.lineas = {Linea(1, 0.125, 10, 21, "CANON:CUOTA FIJA.")};
    const Documento d(f);
    // 0.125 rounds to 0.13 and is written 0.130000. After the 10 % discount of 0.01, the gross
    // amount is 0.12.
    EXPECT_EQ(d.Valor("//InvoiceLine/TotalCost"), "0.130000");
    EXPECT_EQ(d.Valor("//InvoiceLine/GrossAmount"), "0.120000");
}

TEST(Facturae, ExpedienteYSuFecha)
{
    using namespace std::chrono;
    struct Caso
    {
        const char* expediente;
        std::optional<invoice::Fecha> fecha;
        const char* hijos; // how the line begins
        const char* fechaTexto;
    };
    // A file date is written only together with a file reference. kFechaCero counts as no date,
    // the same as nullopt.
    const Caso casos[] = {
        {"EXP-7", year {2021} / March / 1, "FileReference,FileDate,ItemDescription,", "2021-03-01"},
        {"EXP-7", std::nullopt, "FileReference,ItemDescription,", "<falta>"},
        {"EXP-7", invoice::kFechaCero, "FileReference,ItemDescription,", "<falta>"},
        {"", year {2021} / March / 1, "ItemDescription,", "<falta>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hijos);
        invoice::Invoice f = FacturaCompleta();
        f.lineas[0].expediente = c.expediente;
        f.lineas[0].fechaExpediente = c.fecha;
        const Documento d(f);
        // rfind with position 0 checks that the line's children begin with the expected names.
        EXPECT_EQ(d.Hijos("//InvoiceLine").rfind(c.hijos, 0), 0u) << d.Hijos("//InvoiceLine");
        if (*c.expediente) {
            EXPECT_EQ(d.Valor("//InvoiceLine/FileReference"), c.expediente);
        }
        EXPECT_EQ(d.Valor("//InvoiceLine/FileDate"), c.fechaTexto);
    }
}

TEST(Facturae, SinDescuentoPositivoNoHayDiscountsAndRebates)
{
    for (const double dto : {0.0, -5.0}) {
        invoice::Invoice f = FacturaCompleta();
        f.lineas = {Linea(2, 10, dto, 21)};
        const Documento d(f);
        EXPECT_EQ(d.Cuenta("//DiscountsAndRebates"), 0u) << dto;
        // A negative discount writes no DiscountsAndRebates, yet in the gross amount it adds: 2 ×
        // 10 with −5 % gives 21.00.
        EXPECT_EQ(d.Valor("//InvoiceLine/GrossAmount"), dto < 0 ? "21.00" : "20.00") << dto;
    }
}

TEST(Facturae, EmisorPersonaFisica)
{
    invoice::Invoice f = FacturaCompleta();
    f.emisor.tipo = invoice::TipoPersona::Fisica;
    const Documento d(f);
    // A natural-person seller is written as Individual, with both surnames, in place of
    // LegalEntity.
    EXPECT_EQ(d.Hijos("//SellerParty"), "TaxIdentification,Individual");
    EXPECT_EQ(d.Hijos("//SellerParty/Individual"), "Name,FirstSurname,SecondSurname,AddressInSpain,ContactDetails");
    Comprobar(d,
        {{"//SellerParty/TaxIdentification/PersonTypeCode", "F"}, {"//SellerParty/Individual/Name", "Ana"},
            {"//SellerParty/Individual/FirstSurname", "Díaz"}, {"//SellerParty/Individual/SecondSurname", "Souto"},
            {"//SellerParty/Individual/AddressInSpain/Address", "Rúa Nova, 12"},
            {"//SellerParty/Individual/ContactDetails/ElectronicMail", "facturas@talleresdiaz.es"}});
    EXPECT_EQ(d.Cuenta("//TradeName"), 0u); // the buyer's contact is a contact person
}

TEST(Facturae, EmisorPersonaJuridica)
{
    const Documento d(FacturaCompleta());
    // A legal-entity seller adds its TradeName between the corporate name and the address.
    EXPECT_EQ(d.Hijos("//SellerParty/LegalEntity"), "CorporateName,TradeName,AddressInSpain,ContactDetails");
    EXPECT_EQ(d.Hijos("//SellerParty/LegalEntity/AddressInSpain"), "Address,PostCode,Town,Province,CountryCode");
    Comprobar(d,
        {{"//SellerParty/TaxIdentification/PersonTypeCode", "J"},
            {"//SellerParty/TaxIdentification/ResidenceTypeCode", "R"},
            {"//SellerParty/TaxIdentification/TaxIdentificationNumber", "B27000001"},
            {"//SellerParty/LegalEntity/CorporateName", "Talleres Díaz S.L."},
            {"//SellerParty/LegalEntity/TradeName", "Ana Díaz"},
            {"//SellerParty/LegalEntity/AddressInSpain/PostCode", "27001"},
            {"//SellerParty/LegalEntity/AddressInSpain/Town", "Lugo"},
            {"//SellerParty/LegalEntity/AddressInSpain/CountryCode", "ESP"}});
}

TEST(Facturae, CompradorPersonaFisica)
{
    invoice::Invoice f = FacturaCompleta();
    f.comprador.tipo = invoice::TipoPersona::Fisica;
    const Documento d(f);
    EXPECT_EQ(d.Hijos("//BuyerParty"), "TaxIdentification,Individual");
    EXPECT_EQ(d.Hijos("//BuyerParty/Individual"), "Name,FirstSurname,SecondSurname,AddressInSpain");
    Comprobar(d,
        {{"//BuyerParty/TaxIdentification/PersonTypeCode", "F"}, {"//BuyerParty/Individual/Name", "Xoán"},
            {"//BuyerParty/Individual/FirstSurname", "Pérez"}, {"//BuyerParty/Individual/SecondSurname", "Vila"},
            {"//BuyerParty/Individual/AddressInSpain/Town", "A Coruña"}});
    // A natural-person buyer has no ContactDetails, so only one e-mail address remains in the
    // document.
    EXPECT_EQ(d.Cuenta("//ElectronicMail"), 1u);
}

TEST(Facturae, CompradorAdministracionConSusTresCentros)
{
    invoice::Invoice f = FacturaCompleta();
    f.administracion = true;
    const Documento d(f);
    // A public-administration buyer gets its centres between the tax identification and the legal
    // entity.
    EXPECT_EQ(d.Hijos("//BuyerParty"), "TaxIdentification,AdministrativeCentres,LegalEntity");
    EXPECT_EQ(d.Hijos("//AdministrativeCentre[1]"), "CentreCode,RoleTypeCode,Name,AddressInSpain,CentreDescription");
    // The centres come out with role codes 02, 03 and 01 in that order. Each centre repeats its
    // name as CentreDescription.
    Comprobar(d,
        {{"//AdministrativeCentre[1]/CentreCode", "L01150001"}, {"//AdministrativeCentre[1]/RoleTypeCode", "02"},
            {"//AdministrativeCentre[1]/Name", "Alcaldía"}, {"//AdministrativeCentre[1]/CentreDescription", "Alcaldía"},
            {"//AdministrativeCentre[2]/CentreCode", "L01150003"}, {"//AdministrativeCentre[2]/RoleTypeCode", "03"},
            {"//AdministrativeCentre[2]/Name", "Servicios Generales"},
            {"//AdministrativeCentre[2]/CentreDescription", "Servicios Generales"},
            {"//AdministrativeCentre[3]/CentreCode", "L01150002"}, {"//AdministrativeCentre[3]/RoleTypeCode", "01"},
            {"//AdministrativeCentre[3]/Name", "Intervención Municipal"},
            {"//AdministrativeCentre[3]/CentreDescription", "Intervención Municipal"},
            {"//AdministrativeCentre[3]/AddressInSpain/Address", "Praza Maior, 1"},
            {"//AdministrativeCentre[3]/AddressInSpain/PostCode", "15001"},
            {"//AdministrativeCentre[3]/AddressInSpain/Province", "A Coruña"}});
    // All three centres take the buyer's own address.
    EXPECT_EQ(d.Cuenta("//AdministrativeCentre/AddressInSpain[Address='Praza Maior, 1']"), 3u);
}

TEST(Facturae, CentrosVaciosSeEscribenVacios)
{
    invoice::Invoice f = FacturaCompleta();
    f.administracion = true;
    f.unidades = {};
    const Documento d(f);
    EXPECT_EQ(d.Cuenta("//AdministrativeCentre"), 3u);
    // not(node()) matches an element with no content, so with no units the three centres are still
    // written with empty codes.
    EXPECT_EQ(d.Cuenta("//AdministrativeCentre/CentreCode[not(node())]"), 3u);
    // Empty elements are written self-closed, with a space before the slash and at their depth of
    // indentation.
    EXPECT_NE(d.texto.find("      <AdministrativeCentre>\n          <CentreCode />\n"), std::string::npos);
}

TEST(Facturae, IdentificadorDeLote)
{
    invoice::Invoice f = FacturaCompleta();
    f.emisor.nif = "B12345678";
    f.numero = "7";
    // The batch id is the NIF, then the number, then the series, with no separators: B12345678, 7
    // and A. With no series, it simply ends after the number.
    for (const auto& [serie, lote] : {std::pair {"A", "B123456787A"}, std::pair {"", "B123456787"}}) {
        f.serie = serie;
        EXPECT_EQ(Documento(f).Valor("//Batch/BatchIdentifier"), lote);
    }
}

TEST(Facturae, ContactoDelCompradorEntreSusDatosDeContacto)
{
    invoice::Invoice f = FacturaCompleta();
    Documento d(f);
    EXPECT_EQ(d.Hijos("//BuyerParty/LegalEntity"), "CorporateName,AddressInSpain,ContactDetails");
    EXPECT_EQ(d.Valor("//BuyerParty/LegalEntity/ContactDetails/ContactPersons"), "Intervención");
    f.comprador.contacto.clear();
    // ContactDetails is written only while the buyer has a contact. Clearing it removes the whole
    // element.
    EXPECT_EQ(Documento(f).Hijos("//BuyerParty/LegalEntity"), "CorporateName,AddressInSpain");
}

TEST(Facturae, CabeceraFechasYPago)
{
    invoice::Invoice f = FacturaCompleta();
    // A zero due date still writes InstallmentDueDate, as 1899-12-30.
    f.fechaVencimiento = invoice::kFechaCero;
    const Documento d(f);
    EXPECT_EQ(d.Hijos("//Installment"), "InstallmentDueDate,InstallmentAmount,PaymentMeans,AccountToBeCredited");
    Comprobar(d,
        {{"//FileHeader/SchemaVersion", "3.2.1"}, {"//FileHeader/Modality", "I"},
            {"//FileHeader/InvoiceIssuerType", "EM"}, {"//Batch/InvoicesCount", "1"},
            {"//Batch/InvoiceCurrencyCode", "EUR"}, {"//InvoiceHeader/InvoiceNumber", "2024-001"},
            {"//InvoiceHeader/InvoiceSeriesCode", "A"}, {"//InvoiceHeader/InvoiceDocumentType", "FC"},
            {"//InvoiceHeader/InvoiceClass", "OO"}, {"//InvoiceIssueData/IssueDate", "2024-03-01"},
            {"//InvoiceIssueData/InvoiceCurrencyCode", "EUR"}, {"//InvoiceIssueData/TaxCurrencyCode", "EUR"},
            {"//InvoiceIssueData/LanguageName", "es"}, {"//Installment/InstallmentDueDate", "1899-12-30"},
            {"//Installment/PaymentMeans", "04"}, {"//AccountToBeCredited/IBAN", "ES2921000001061234567890"}});
}

TEST(Facturae, SinLineas)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas.clear();
    f.totales = {};
    f.cuenta.iban.clear();
    const Documento d(f);
    // With no lines and no IBAN, the containers and the IBAN are still written, as empty
    // self-closed elements.
    EXPECT_NE(d.texto.find("\n      <TaxesOutputs />\n"), std::string::npos);
    EXPECT_NE(d.texto.find("\n      <Items />\n"), std::string::npos);
    EXPECT_NE(d.texto.find("\n            <IBAN />\n"), std::string::npos);
    EXPECT_EQ(d.Valor("//InvoiceTotals/InvoiceTotal"), "0.00");
}

TEST(Facturae, CaracteresEspecialesSeEscapanYSeLeenIguales)
{
    invoice::Invoice f = FacturaCompleta();
    f.lineas[0].descripcion = "Tornillos <M6> & tuercas \"inox\"";
    f.emisor.razonSocial = "Díaz & Hijos";
    f.comprador.direccion = "C/ A<B, 3";
    const Documento d(f);
    // In element text only <, > and & are escaped, and the double quote is left as it is.
    EXPECT_NE(d.texto.find("<ItemDescription>Tornillos &lt;M6&gt; &amp; tuercas \"inox\"</ItemDescription>"),
        std::string::npos);
    Comprobar(d,
        {{"//InvoiceLine/ItemDescription", "Tornillos <M6> & tuercas \"inox\""},
            {"//SellerParty/LegalEntity/CorporateName", "Díaz & Hijos"},
            {"//BuyerParty/LegalEntity/AddressInSpain/Address", "C/ A<B, 3"}});
}

TEST(Facturae, TextoQueXmlNoAdmiteSeOmite)
{
    struct Caso
    {
        std::string entrada;
        std::string salida;
    };
    // Control characters other than tab, CR and LF are dropped. So are malformed, cut or overlong
    // UTF-8, surrogate halves, U+FFFE, U+FFFF and anything past U+10FFFF. DEL, U+FFFD and
    // four-byte characters are kept.
    const Caso casos[] = {
        {"a\x01"
         "b\x1f"
         "c",
            "abc"},
        {std::string("a\0b", 3), "ab"},
        {"tab\there\r\nline", "tab\there\r\nline"},
        {"ñandú €", "ñandú €"},
        {"\x7f", "\x7f"},
        {"a\xff"
         "b",
            "ab"}, // not UTF-8
        {"a\xc3", "a"}, // cut sequence
        {"a\xc0\xaf"
         "b",
            "ab"}, // overlong
        {"a\xed\xa0\x80"
         "b",
            "ab"}, // surrogate half
        {"a\xef\xbf\xbe"
         "b\xef\xbf\xbf",
            "ab"}, // U+FFFE, U+FFFF
        {"\xef\xbf\xbd\xf0\x9f\x98\x80", "\xef\xbf\xbd\xf0\x9f\x98\x80"}, // U+FFFD and an emoji stay
        {"a\xf4\x90\x80\x80"
         "b",
            "ab"}, // beyond U+10FFFF
        {"<&>\"", "&lt;&amp;&gt;\""},
    };
    for (const Caso& c : casos) {
        std::string salida;
        facturae::AnadirTextoXml(salida, c.entrada, false);
        EXPECT_EQ(salida, c.salida) << c.entrada;
    }
    std::string atributo;
    // With the attribute flag set, the double quote is escaped as well.
    facturae::AnadirTextoXml(atributo, "a\"b", true);
    EXPECT_EQ(atributo, "a&quot;b");

    invoice::Invoice f = FacturaCompleta();
    f.lineas[0].descripcion = "Pieza\x02 n\xc2\xba 5\x0b";
    // A NIF made only of dropped characters comes out as an empty element.
    f.comprador.nif = "\x01\x02";
    const Documento d(f);
    EXPECT_EQ(d.Valor("//InvoiceLine/ItemDescription"), "Pieza nº 5");
    EXPECT_NE(d.texto.find("<TaxIdentificationNumber />"), std::string::npos);
}

TEST(Facturae, TasaDeRetencionQueNoEsNumero)
{
    struct Caso
    {
        std::optional<std::string> tasa;
        const char* error;
    };
    // The rate must read as the screen reads it. A point is refused, and so is 100.
    const Caso casos[] = {
        {"quince", "I.R.P.F.: 'quince' no es un porcentaje de retención válido (de 0 a 99,99)"},
        {"100", "I.R.P.F.: '100' no es un porcentaje de retención válido (de 0 a 99,99)"},
        {"12.5", "I.R.P.F.: '12.5' no es un porcentaje de retención válido (de 0 a 99,99)"},
    };
    const TempDir carpeta;
    const fs::path& dir = carpeta.Ruta();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.error);
        invoice::Invoice f = FacturaCompleta();
        f.tasaIrpf = c.tasa;
        // ConstruirFacturae throws ErrorConversion, and GuardarFacturae reports the same text
        // through error and returns false.
        try {
            ConstruirFacturae(f);
            ADD_FAILURE() << "sin error";
        } catch (const facturae::ErrorConversion& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        std::string error;
        EXPECT_FALSE(facturae::GuardarFacturae(f, dir / "F001.XML", error));
        EXPECT_EQ(error, c.error);
    }
    // No failed save leaves a file in the folder.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Facturae, GuardarSustituyeElFicheroExistente)
{
    const TempDir carpeta;
    const fs::path& dir = carpeta.Ruta();
    const fs::path destino = dir / "F001.XML";
    // Whatever the old content was, afterwards the file holds exactly the built text.
    std::ofstream(destino) << "viejo contenido mucho mas largo que nada";
    const invoice::Invoice f = FacturaCompleta();
    std::string error;
    ASSERT_TRUE(facturae::GuardarFacturae(f, destino, error)) << error;
    EXPECT_EQ(LeerFichero(destino), ConstruirFacturae(f));
    // Only the destination remains afterwards, with no other file left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Facturae, GuardarEnCarpetaInexistenteFalla)
{
    const TempDir carpeta;
    const fs::path& dir = carpeta.Ruta();
    std::string error;
    // When the parent folder is missing, the save fails with a message and creates nothing, not
    // even the folder.
    EXPECT_FALSE(facturae::GuardarFacturae(FacturaCompleta(), dir / "no-existe" / "F001.XML", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
