#include "core/FacturaPrueba.h"
#include "core/ValidarXsd.h"
#include "facturae/Facturae.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using prueba::FacturaCompleta;
using prueba::Linea;
using prueba::UnirMensajes;
using prueba::ValidarXsd;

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
            f.lineas.push_back(Linea(2.5, 1.125, 5, 10, "Tubería & codos <15 mm>"));
            f.lineas.push_back(Linea(1, 100, 0, 0, "Exento"));
            f.lineas.back().exento = true;
            f.lineas.push_back(Linea(4, 3, 0, 4, "Libros"));
            f.lineas.push_back(Linea(1, 10, 0, 5, "Tipo sin grupo"));
            f.lineas.push_back(Linea(1, -20, 0, 10, "Abono"));
            f.lineas.push_back(Linea(1, 1, 0, 21, "Con expediente"));
            f.lineas.back().expediente = "EXP-7";
            f.lineas.back().fechaExpediente = year {2023} / December / 24;
            f.lineas.push_back(Linea(1, 1, 0, 21, "Expediente sin fecha"));
            f.lineas.back().expediente = "EXP-8";
            f.totales = {181.81, 1.5, 180.31, 12.34, 34.26, 158.39};
        }},
    {"vencimiento_cero", [](invoice::Invoice& f) { f.fechaVencimiento = invoice::kFechaCero; }},
    {"caracteres_de_control",
        [](invoice::Invoice& f) {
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
    GetParam().cambiar(f);
    const std::vector<std::string> errores = ValidarXsd(facturae::ConstruirFacturae(f));
    EXPECT_TRUE(errores.empty()) << UnirMensajes(errores);
}

INSTANTIATE_TEST_SUITE_P(Facturas, DocumentoValido, testing::ValuesIn(kVariantes),
    [](const testing::TestParamInfo<Variante>& i) { return std::string(i.param.nombre); });

std::string Leer(const std::filesystem::path& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quitar(std::string texto, const std::string& trozo)
{
    const auto pos = texto.find(trozo);
    if (pos != std::string::npos) texto.erase(pos, trozo.size());
    return texto;
}

TEST(ValidarXsd, DistingueDocumentosValidosDeLosQueNoLoSon)
{
    const char* datos = std::getenv("BRASVEL_TEST_DATA");
    ASSERT_NE(datos, nullptr);
    // Documents shaped as other programs write them: no signature namespace, prices with more decimals.
    const std::filesystem::path muestras = std::filesystem::path(datos) / "check";
    for (const char* nombre : {"ajena_sencilla.xml", "ajena_administracion.xml"}) {
        const std::vector<std::string> errores = ValidarXsd(Leer(muestras / nombre));
        EXPECT_TRUE(errores.empty()) << nombre << "\n" << UnirMensajes(errores);
    }
    const std::string bueno = facturae::ConstruirFacturae(FacturaCompleta());
    const std::vector<std::string> sinClase = ValidarXsd(Quitar(bueno, "<InvoiceClass>OO</InvoiceClass>"));
    ASSERT_FALSE(sinClase.empty());
    EXPECT_NE(UnirMensajes(sinClase).find("InvoiceClass"), std::string::npos) << UnirMensajes(sinClase);
    EXPECT_FALSE(ValidarXsd(bueno.substr(0, bueno.size() / 2)).empty()); // not even well formed
}

// What the program writes as it is told to but the schema refuses: these documents fail the portal's
// validation, and the user sees why there.
TEST(DocumentoInvalido, SinNingunaBasePositivaTaxesOutputsQuedaVacio)
{
    for (const bool sinLineas : {true, false}) {
        invoice::Invoice f = FacturaCompleta();
        if (sinLineas)
            f.lineas.clear();
        else
            f.lineas = {Linea(1, -50, 0, 21, "Abono")};
        const std::string errores = UnirMensajes(ValidarXsd(facturae::ConstruirFacturae(f)));
        EXPECT_NE(errores.find("'TaxesOutputs'"), std::string::npos) << errores;
        EXPECT_NE(errores.find("Missing child element(s). Expected is ( Tax )"), std::string::npos) << errores;
    }
}

// Texts with a minimum length; most others (names, invoice number, series) may be empty.
TEST(DocumentoInvalido, TextosObligatoriosVacios)
{
    struct Caso
    {
        const char* elemento;
        std::function<void(invoice::Invoice&)> vaciar;
    };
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
