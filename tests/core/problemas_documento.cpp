// A document's problems as the window lists them before signing: the field named as the window names it, in
// Spanish, with no XML name, no line of the file and none of libxml2's English; the same rule on several lines
// gathered.

#include "core/FacturaPrueba.h"
#include "core/TempDir.h"
#include "facturae/ComprobacionDocumento.h"
#include "facturae/Facturae.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using prueba::FacturaCompleta;
using prueba::Linea;

// The schemas are taken from the folder of the file BRASVEL_XSD names when that variable is set,
// and otherwise from a relative "schemas" folder.
std::filesystem::path CarpetaEsquemas()
{
    const char* xsd = std::getenv("BRASVEL_XSD");
    return xsd ? std::filesystem::path(xsd).parent_path() : std::filesystem::path("schemas");
}

// Writes the document to a temporary file, checks it against the schemas and turns the findings
// into the list the user sees.
std::vector<std::string> Lista(const std::string& documento)
{
    TempDir dir;
    const std::filesystem::path ruta = dir.Escribir("factura.xml", documento);
    return facturae::ListaUsuario(facturae::ComprobarDocumento(ruta, CarpetaEsquemas(), 100));
}

struct Caso
{
    const char* nombre;
    // Changes the invoice before its document is built; null when only the written text is
    // altered.
    std::function<void(invoice::Invoice&)> cambiar;
    std::function<void(std::string&)> tocar; // the written document changed by hand, as another program might
    std::vector<std::string> esperado;
};

// Replaces the first occurrence of de and fails when de is absent; ASSERT in a void function only
// returns from here, so the caller carries on.
void Reemplazar(std::string& s, const std::string& de, const std::string& a)
{
    const std::size_t i = s.find(de);
    ASSERT_NE(i, std::string::npos) << de;
    s.replace(i, de.size(), a);
}

TEST(ProblemasDocumento, NombradosComoEnLaVentana)
{
    const Caso casos[] = {
        {"provincia del cliente demasiado larga",
            [](invoice::Invoice& f) { f.comprador.provincia = std::string(25, 'P'); }, nullptr,
            {"Cliente — Provincia: como máximo 20 caracteres; tiene 25"}},
        {"código postal del emisor", [](invoice::Invoice& f) { f.emisor.cp = "123"; }, nullptr,
            {"Mis Datos — C.P.: debe tener 5 caracteres; tiene 3"}},
        {"la misma regla en dos líneas, y otra en una",
            [](invoice::Invoice& f) {
                f.lineas = {Linea(1, 10, 0, 21), Linea(1, 10, 0, 21), Linea(1, 10, 0, 21)};
                f.lineas[0].expediente = std::string(25, 'E');
                f.lineas[2].expediente = std::string(25, 'E');
                f.lineas[1].descripcion = std::string(2600, 'd');
                f.tasaIrpf = "0";
            },
            nullptr,
            {"Detalle Factura — líneas 1 y 3, Expediente Nº: como máximo 20 caracteres; tiene 25",
                "Detalle Factura — línea 2, DESCRIPCIÓN: como máximo 2500 caracteres; tiene 2600"}},
        {"un total que no cuadra", nullptr,
            [](std::string& d) {
                // The text from the opening tag up to the closing one is replaced, so the closing
                // tag stays and the document is still well formed. The invoice total and the batch
                // total then disagree in opposite directions, giving two messages.
                const std::size_t i = d.find("<InvoiceTotal>");
                const std::size_t j = d.find("</InvoiceTotal>");
                ASSERT_NE(i, std::string::npos);
                d.replace(i, j - i, "<InvoiceTotal>1.00");
            },
            {"Totales Factura — TOTAL: el documento dice 1.00, pero sus importes dan 32.67",
                "El total del lote de facturas: el documento dice 32.67, pero sus importes dan 1.00"}},
        {"un dato que la ventana no muestra", nullptr,
            [](std::string& d) {
                // The currency is not a field in the window, so its message names the datum by
                // what it means.
                Reemplazar(d, "<InvoiceCurrencyCode>EUR</InvoiceCurrencyCode>",
                    "<InvoiceCurrencyCode>EURO</InvoiceCurrencyCode>");
            },
            {"La moneda de la factura: «EURO» no es uno de los valores admitidos"}},
        {"un documento cortado", nullptr, [](std::string& d) { d.resize(d.size() / 2); },
            {"El documento está dañado: no es un XML completo y bien formado, así que no se puede comprobar",
                "El dato «I»: sobra o no está en su sitio"}},
    };
    for (const Caso& c : casos) {
        invoice::Invoice f = FacturaCompleta();
        if (c.cambiar) c.cambiar(f);
        std::string documento = facturae::ConstruirFacturae(f);
        if (c.tocar) c.tocar(documento);
        const std::vector<std::string> lista = Lista(documento);
        EXPECT_EQ(lista, c.esperado) << c.nombre;
        // Each message is also checked for English words from the schema or the parser.
        for (const std::string& t : lista)
            for (const char* ingles : {"Element", "line", "facet", "expected", "Invoice"})
                EXPECT_EQ(t.find(ingles), std::string::npos) << c.nombre << ": " << t;
    }
}

} // namespace
