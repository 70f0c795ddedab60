// The reader's PDF copy, judged by independent readers: poppler's pdftotext, pdftoppm and pdffonts, and zbar's
// zbarimg for the tax QR.

#include "copy/Copia.h"
#include "base/ArchivoAtomico.h"
#include "base/Texto.h"
#include "core/FacturaPrueba.h"
#include "core/PaginaPdf.h"
#include "core/Proceso.h"
#include "core/TempDir.h"
#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono;

constexpr double kPuntosPorMm = 72.0 / 25.4;
constexpr int kPpp = 300; // the rendering's pixels per inch
// Pixels per millimetre at 300 ppi, about 11.81. Sizes of the rendered QR are divided by this to
// give millimetres.
constexpr double kPixelesPorMm = kPpp / 25.4;

copia::DatosCopia Datos(invoice::Invoice f)
{
    // The second argument of DatosDeFactura is left at its default here. The QR test passes it
    // explicitly.
    return copia::DatosDeFactura(f);
}

std::string Pdf(const copia::DatosCopia& d)
{
    // On failure the error becomes a test failure and an empty string is returned, so the caller's
    // later checks fail rather than crash.
    std::string error;
    const std::optional<std::string> pdf = copia::ConstruirCopia(d, error);
    EXPECT_TRUE(pdf) << error;
    return pdf.value_or(std::string());
}

// Every run of blanks and line breaks as one blank: a wrapped description reads back as it was.
std::string Plano(std::string_view texto)
{
    std::string plano;
    for (const char c : texto) {
        const bool blanco = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        if (blanco) {
            // A blank is added only after a non-blank. Leading blanks are dropped and runs
            // collapse, while a single trailing blank can remain: "  a\n\nb " becomes "a b ".
            if (!plano.empty() && plano.back() != ' ') plano += ' ';
        } else {
            plano += c;
        }
    }
    return plano;
}

// The text of each page, as pdftotext reads it: in its reading order, or with each row of the page on a line of
// its own (`filas`), where a label and its figure stay together.
std::vector<std::string> Paginas(const TempDir& dir, const std::string& pdf, bool filas)
{
    const auto ruta = dir.Escribir("copia.pdf", pdf);
    std::vector<std::string> orden {"pdftotext", "-enc", "UTF-8", ruta.string(), (dir / "copia.txt").string()};
    // Options must come before the file names, so -layout goes in at position 1, right after the
    // program name.
    if (filas) orden.insert(orden.begin() + 1, "-layout");
    const prueba::SalidaProceso r = prueba::Ejecutar(orden);
    EXPECT_EQ(r.codigo, 0) << r.salida;
    std::vector<std::string> paginas;
    std::stringstream texto(dir.Leer("copia.txt"));
    // Each page ends in a form feed, so the split yields one piece per page plus an empty last
    // piece, which is dropped below.
    for (std::string pagina; std::getline(texto, pagina, '\f');)
        paginas.push_back(Plano(pagina));
    if (!paginas.empty() && paginas.back().empty()) paginas.pop_back();
    return paginas;
}

std::string SinBlancos(std::string_view texto)
{
    // Removes spaces only, because Plano has already turned the other blanks into spaces.
    std::string sin;
    for (const char c : texto)
        if (c != ' ') sin += c;
    return sin;
}

// Found in either reading; pdftotext guesses the blanks between words from their gaps and may join "0 %", so a
// field also counts when it is there with its characters in order and the blanks left aside.
bool Contiene(const std::string& lectura, const std::string& filas, const std::string& campo)
{
    return lectura.find(campo) != std::string::npos || filas.find(campo) != std::string::npos
        || SinBlancos(lectura).find(SinBlancos(campo)) != std::string::npos
        || SinBlancos(filas).find(SinBlancos(campo)) != std::string::npos;
}

std::string Unidas(const std::vector<std::string>& paginas)
{
    // Joins all pages into one text, so each field is looked for over the whole copy, whatever
    // page it fell on.
    std::string todo;
    for (const std::string& p : paginas)
        todo += p + " ";
    return todo;
}

// One copy to check: its data, the fields it must show besides those every invoice shows, and the
// fields that must not appear.
struct Caso
{
    const char* nombre;
    copia::DatosCopia datos;
    std::vector<std::string> esperados; // worked out by hand
    std::vector<std::string> ausentes;
};

std::vector<Caso> Casos()
{
    // Each case starts from the complete test invoice and changes only what it checks; the
    // expected figures follow from its lines.
    std::vector<Caso> casos;
    using prueba::Linea;

    // The single line has 3 × 10,00 = 30,00 gross, less a 10 % discount of 3,00, for a base of
    // 27,00. VAT at 21 % is 5,67 and the total 32,67. Withholding, administration, cancellation
    // and an operation date are unset, so their labels must be absent.
    casos.push_back({"una línea", Datos(prueba::FacturaCompleta()),
        {"Revisión de caldera", "3,00", "10,00 €", "10 %", "21 %", "27,00 €", "Importe bruto 30,00 €",
            "Descuentos -3,00 €", "Base imponible 27,00 €", "IVA 5,67 €", "Importe total factura 32,67 €"},
        {"Retención", "Total a pagar", "ANULADA", "Órgano gestor", "Fecha de operación"}});

    invoice::Invoice larga = prueba::FacturaCompleta();
    larga.lineas.clear();
    // Forty lines of 10 at 21 % give a base of 400,00, VAT of 84,00 and a total of 484,00. That is
    // enough lines to need a second page.
    for (int i = 1; i <= 40; ++i)
        larga.lineas.push_back(Linea(1, 10, 0, 21, "Artículo número " + std::to_string(i) + " del pedido"));
    casos.push_back({"40 líneas", Datos(larga),
        {"Artículo número 1 del pedido", "Artículo número 40 del pedido", "Base imponible 400,00 €", "IVA 84,00 €",
            "Importe total factura 484,00 €"},
        {}});

    invoice::Invoice exenta = prueba::FacturaCompleta();
    // 100 at 21 % carries 21,00 of VAT. The 0 % lines, 2 × 50 and 30, add 130 with no tax, so the
    // total is 100 + 21 + 100 + 30 = 251,00. Each 0 % line must show its cause code with its text.
    exenta.lineas = {Linea(1, 100, 0, 21, "Mantenimiento"), Linea(2, 50, 0, 0, "Exportación de maquinaria"),
        Linea(1, 30, 0, 0, "Instalación en Oporto")};
    exenta.lineas[1].causaExencion = "E2";
    exenta.lineas[2].causaExencion = "N2";
    casos.push_back({"0 % con su causa", Datos(exenta),
        {"0 %", "100,00 €", "E2 · Exenta por el artículo 21 de la Ley 37/1992 del IVA (exportaciones)", "30,00 €",
            "N2 · No sujeta por las reglas de localización", "21,00 €", "Importe total factura 251,00 €"},
        {}});

    invoice::Invoice retenida = prueba::FacturaCompleta();
    // One line of 1000 at 21 % gives 1.210,00 in all. Withholding 15 % of the 1.000,00 base takes
    // 150,00 off, leaving 1.060,00 to pay.
    retenida.tasaIrpf = "15";
    retenida.lineas = {Linea(1, 1000, 0, 21, "Honorarios de dirección de obra")};
    copia::DatosCopia conRetencion = Datos(retenida);
    // The operation date is set on the copy data, not on the invoice, and it is printed as a line
    // of its own.
    conRetencion.fechaOperacion = year {2024} / February / 29;
    casos.push_back({"retención", conRetencion,
        {"Base imponible 1.000,00 €", "IVA 210,00 €", "Importe total factura 1.210,00 €",
            "Retención IRPF (15 %) -150,00 €", "Total a pagar 1.060,00 €", "Fecha de operación: 29/02/2024"},
        {}});

    invoice::Invoice admon = prueba::FacturaCompleta();
    // With administracion set, the test invoice's three administrative units are printed, each
    // with its code and name.
    admon.administracion = true;
    casos.push_back({"administración", Datos(admon),
        {"Órgano gestor: L01150001 · Alcaldía", "Oficina contable: L01150002 · Intervención Municipal",
            "Unidad tramitadora: L01150003 · Servicios Generales"},
        {}});

    invoice::Invoice abono = prueba::FacturaCompleta();
    // A negative quantity carries its sign through: -2 × 15 is -30,00, the VAT is -6,30 and the
    // total -36,30.
    abono.lineas = {Linea(-2, 15, 0, 21, "Devolución de material")};
    casos.push_back(
        {"abono", Datos(abono), {"-2,00", "15,00 €", "-30,00 €", "IVA -6,30 €", "Importe total factura -36,30 €"}, {}});

    invoice::Invoice larguisima = prueba::FacturaCompleta();
    // CortarUtf8 cuts the description at 150. It must read back whole after wrapping, which
    // Plano's joining of rows makes possible.
    const std::string descripcion(base::CortarUtf8(
        "Reparación urgente de la caldera de gasóleo del señor Muñoz: sustitución del quemador, limpieza del "
        "intercambiador, revisión de la chimenea y ajuste del termostato añadido ayer",
        150));
    larguisima.lineas = {Linea(1, 10, 0, 21, descripcion)};
    casos.push_back({"150 caracteres", Datos(larguisima), {descripcion}, {}});

    copia::DatosCopia anulada = Datos(prueba::FacturaCompleta());
    // The word ANULADA is shown only here; the first case lists it as absent.
    anulada.anulada = true;
    casos.push_back({"anulada", anulada, {"ANULADA"}, {}});
    return casos;
}

TEST(Copia, ElTextoLeidoTieneCadaDato)
{
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.nombre);
        TempDir dir;
        const std::string pdf = Pdf(c.datos);
        const std::vector<std::string> paginas = Paginas(dir, pdf, false);
        ASSERT_FALSE(paginas.empty());
        const std::string texto = Unidas(paginas);
        // The -layout reading keeps labels beside their figures and is searched alongside the
        // reading-order one.
        const std::string filas = Unidas(Paginas(dir, pdf, true));
        const invoice::Invoice& f = c.datos.factura;
        // What every invoice shows, as the invoice holds it.
        std::vector<std::string> campos {"QR tributario:", "VERI*FACTU", "Talleres Díaz S.L.", "NIF: B27000001",
            "Rúa Nova, 12", "27001 Lugo", "facturas@talleresdiaz.es", "Concello de Exemplo", "NIF: P1500000A",
            "Praza Maior, 1", "15001 A Coruña", "Número de factura: A-2024-001", "Serie: A", "Número: 2024-001",
            "Fecha de expedición: 01/03/2024", "IBAN: ES29 2100 0001 0612 3456 7890", "Vencimiento: 31/03/2024"};
        for (const invoice::InvoiceLine& l : f.lineas)
            campos.push_back(l.descripcion);
        campos.insert(campos.end(), c.esperados.begin(), c.esperados.end());
        for (const std::string& campo : campos)
            EXPECT_TRUE(Contiene(texto, filas, campo)) << "falta «" << campo << "» en: " << filas;
        for (const std::string& campo : c.ausentes)
            EXPECT_FALSE(Contiene(texto, filas, campo)) << "sobra «" << campo << "»";
        for (std::size_t p = 0; p < paginas.size(); ++p) {
            // The footer counts pages as pdftotext split them, so the printed total must match the
            // real page count.
            const std::string pie = "Página " + std::to_string(p + 1) + " de " + std::to_string(paginas.size());
            EXPECT_NE(paginas[p].find(pie), std::string::npos) << pie;
        }
        // The QR's heading is the first thing on the first page and on no other.
        EXPECT_EQ(paginas[0].rfind("QR tributario:", 0), 0u) << paginas[0];
        for (std::size_t p = 1; p < paginas.size(); ++p)
            EXPECT_EQ(paginas[p].find("QR tributario"), std::string::npos);
    }
}

TEST(Copia, UnaFacturaLargaSigueEnOtrasPaginasConLaCabeceraDeLasLineas)
{
    // The 40-line case.
    const Caso larga = Casos()[1];
    TempDir dir;
    const std::vector<std::string> paginas = Paginas(dir, Pdf(larga.datos), true);
    ASSERT_GE(paginas.size(), 2u);
    int siguiente = 1; // every line once, in order, each page with its own header above its lines
    for (const std::string& p : paginas) {
        const std::size_t cabecera = p.find("Descripción Cantidad Precio Dto. IVA Importe");
        const std::size_t primera = p.find("Artículo número " + std::to_string(siguiente) + " ");
        // A page without the next expected line is skipped. A missing header gives npos, which is
        // never less than a found position, so the check below fails.
        if (primera == std::string::npos) continue;
        EXPECT_LT(cabecera, primera) << p;
        // The trailing blank in the search keeps "número 1" from matching "número 10" to "número
        // 19". The counter moves past every consecutive line found on this page, so a missing line
        // leaves it short of 41.
        while (p.find("Artículo número " + std::to_string(siguiente) + " ") != std::string::npos)
            ++siguiente;
    }
    EXPECT_EQ(siguiente, 41);
    // The second page opens with a continuation title that names the invoice number.
    EXPECT_NE(paginas[1].find("Factura A-2024-001 (continuación)"), std::string::npos);
}

// ---------------------------------------------------------------- the QR

struct Caja
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // points, top-left origin
};

// Where pdftotext places each word of the first page.
std::map<std::string, Caja> Palabras(const TempDir& dir, const std::filesystem::path& pdf)
{
    const auto html = dir / "cajas.html";
    // -bbox writes an HTML page with each word's box in points, and -f 1 -l 1 limits it to the
    // first page.
    prueba::Ejecutar({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), html.string()});
    const std::string texto = LeerFichero(html);
    static const std::regex kPalabra(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::map<std::string, Caja> cajas;
    // When a word repeats, emplace keeps its first box, so the later lookups get the word's first
    // occurrence.
    for (auto it = std::sregex_iterator(texto.begin(), texto.end(), kPalabra); it != std::sregex_iterator(); ++it)
        cajas.emplace(
            (*it)[5].str(), Caja {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return cajas;
}

TEST(Copia, ElQrDaLaDireccionExactaYCumpleSuTamanoYSuMargen)
{
    struct CasoQr
    {
        const char* serie;
        bool pruebas;
        const char* url;
    };
    // The second series holds an ampersand, a slash and blanks, which must be percent-encoded in
    // the URL. It also sets the second argument of DatosDeFactura, which changes the host.
    const CasoQr kCasos[] = {
        {"A", false,
            "https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=B27000001&numserie=A-2024-001"
            "&fecha=01-03-2024&importe=32.67"},
        {"R&D/ 2024 B", true,
            "https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR?nif=B27000001&numserie=R%26D%2F%202024%20B-2024-001"
            "&fecha=01-03-2024&importe=32.67"},
    };
    for (const CasoQr& c : kCasos) {
        SCOPED_TRACE(c.serie);
        invoice::Invoice f = prueba::FacturaCompleta();
        f.serie = c.serie;
        for (int i = 0; i < 45; ++i) // a second page, which must carry no QR
            f.lineas.push_back(prueba::Linea(0, 0, 0, 21, "Sin cargo"));
        TempDir dir;
        const auto pdf = dir.Escribir("qr.pdf", Pdf(copia::DatosDeFactura(f, c.pruebas)));
        const prueba::PaginaPdf img = prueba::RenderizarPagina(pdf, 1, dir.Ruta(), kPpp);
        ASSERT_FALSE(img.grises.empty());
        // Page 1 must hold exactly one QR with exactly this text, and page 2 none.
        EXPECT_EQ(prueba::LeerQr(img), std::vector<std::string> {c.url});
        EXPECT_EQ(prueba::LeerQr(prueba::RenderizarPagina(pdf, 2, dir.Ruta(), kPpp)), std::vector<std::string> {});

        // The symbol: every dark pixel between its heading and its phrase, left of the title.
        const auto palabras = Palabras(dir, pdf);
        ASSERT_TRUE(palabras.count("tributario:") && palabras.count("VERI*FACTU") && palabras.count("FACTURA")
            && palabras.count("EMISOR") && palabras.count("Número"));
        // Points to pixels: 300/72, about 4.17 pixels per point.
        const double px = kPpp / 72.0;
        // The +1 and -1 step off the words' own boxes, so their letters are not counted as part of
        // the symbol.
        const int arriba = static_cast<int>(palabras.at("tributario:").y1 * px) + 1;
        const int abajo = static_cast<int>(palabras.at("VERI*FACTU").y0 * px) - 1;
        const int derecha = static_cast<int>(palabras.at("FACTURA").x0 * px) - 1;
        // The box starts inverted, so the first dark pixel sets all four sides. x1 stays -1 if
        // none is found, which the assertion below catches.
        int x0 = img.ancho, y0 = img.alto, x1 = -1, y1 = -1;
        for (int y = arriba; y < abajo; ++y)
            for (int x = 0; x < derecha; ++x)
                if (img.Oscuro(x, y)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0);
        // Pixels to millimetres: for example, 413 pixels / 11.81 is about 35 mm, inside the 30 to
        // 40 mm required. The height must match within 0.2 mm.
        const double anchoMm = (x1 - x0 + 1) / kPixelesPorMm;
        const double altoMm = (y1 - y0 + 1) / kPixelesPorMm;
        EXPECT_GE(anchoMm, 30);
        EXPECT_LE(anchoMm, 40);
        EXPECT_NEAR(altoMm, anchoMm, 0.2);

        // Nothing dark within 2 mm of it, whatever drew it.
        const int margen = static_cast<int>(2 * kPixelesPorMm + 1);
        int manchas = 0;
        // The scan is clamped to the image, and pixels inside the symbol's own box are excluded.
        for (int y = std::max(0, y0 - margen); y <= std::min(img.alto - 1, y1 + margen); ++y)
            for (int x = std::max(0, x0 - margen); x <= std::min(img.ancho - 1, x1 + margen); ++x)
                if ((x < x0 || x > x1 || y < y0 || y > y1) && img.Oscuro(x, y)) ++manchas;
        EXPECT_EQ(manchas, 0);
        // Above the invoice's content; its heading and phrase in letters no smaller than the invoice's text.
        EXPECT_LT(y1 / px, palabras.at("EMISOR").y0);
        const auto alto = [&](const char* palabra) { return palabras.at(palabra).y1 - palabras.at(palabra).y0; };
        EXPECT_GE(alto("tributario:"), alto("Número"));
        EXPECT_GE(alto("VERI*FACTU"), alto("Número"));

        // Error correction level M, read from the symbol's own format information: the top-left finder is 7
        // modules wide; both copies of the level's two bits, after the standard's mask, read dark-light.
        int finder = 0;
        // Walks right along the third pixel row, which lies in the finder's top module row, dark
        // across all 7 modules.
        while (img.Oscuro(x0 + finder, y0 + 2))
            ++finder;
        // Pixels per module: for example, a 28-pixel run gives 4.
        const double modulo = finder / 7.0;
        // Modules per side. A QR side is 4 × version + 17 modules, so dividing it by 4 leaves 1.
        const int lado = static_cast<int>(std::lround((x1 - x0 + 1) / modulo));
        ASSERT_EQ(lado % 4, 1) << lado;
        // Samples the pixel at the centre of the module at this column and row.
        const auto moduloOscuro = [&](int columna, int fila) {
            return img.Oscuro(
                x0 + static_cast<int>((columna + 0.5) * modulo), y0 + static_cast<int>((fila + 0.5) * modulo));
        };
        // The first copy is read along row 8 at columns 0 and 1, and the second along column 8 at
        // the last two rows.
        EXPECT_TRUE(moduloOscuro(0, 8));
        EXPECT_FALSE(moduloOscuro(1, 8));
        EXPECT_TRUE(moduloOscuro(8, lado - 1));
        EXPECT_FALSE(moduloOscuro(8, lado - 2));
    }
}

// ---------------------------------------------------------------- the file

TEST(Copia, FuentesIncrustadasYLosMismosBytesDeCualquierLlamada)
{
    TempDir dir;
    const copia::DatosCopia d = Datos(prueba::FacturaCompleta());
    const std::string pdf = Pdf(d);
    // Two builds of the same data must give identical bytes. With no CreationDate, the bytes do
    // not depend on when they were made.
    EXPECT_EQ(Pdf(d), pdf);
    EXPECT_EQ(pdf.find("CreationDate"), std::string::npos);

    const auto ruta = dir.Escribir("copia.pdf", pdf);
    const prueba::SalidaProceso fuentes = prueba::Ejecutar({"pdffonts", ruta.string()});
    ASSERT_EQ(fuentes.codigo, 0) << fuentes.salida;
    std::istringstream lineas(fuentes.salida);
    std::string linea;
    int vistas = 0;
    while (std::getline(lineas, linea)) {
        std::vector<std::string> columnas;
        std::istringstream partes(linea);
        for (std::string p; partes >> p;)
            columnas.push_back(p);
        // ++vistas counts every line, so this skips the first two lines and any line too short to
        // hold the columns.
        if (++vistas <= 2 || columnas.size() < 6) continue; // the two heading lines
        // emb is fifth from the end. Counting from the right keeps font names and types that
        // contain blanks from shifting it.
        EXPECT_EQ(columnas[columnas.size() - 5], "yes") << linea; // emb
    }
    // More than two lines means at least one font line was checked.
    EXPECT_GT(vistas, 2);

    // Another program, the developer's tool, through a saved file: the same bytes for the same import.
    const char* bin = std::getenv("BRASVEL_BIN");
    const char* datos = std::getenv("BRASVEL_TEST_DATA");
    // Both paths come from the environment, and the test fails without them.
    ASSERT_TRUE(bin && datos);
    const std::filesystem::path ini = std::filesystem::path(datos) / "import" / "completa.ini";
    const prueba::SalidaProceso r = prueba::Ejecutar(
        {std::string(bin) + "/copia_pdf", ini.string(), (dir / "herramienta.pdf").string(), "--irpf", "15"});
    ASSERT_EQ(r.codigo, 0) << r.salida;
    std::string error;
    std::vector<facturae::Problema> numeros;
    // The same ini is imported in-process with the same withholding of 15, and its copy must equal
    // the tool's file byte for byte.
    const std::optional<invoice::Invoice> f
        = edicion::FacturaImportada(ini.parent_path(), ini, "15", invoice::Hoy(), error, numeros);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(dir.Leer("herramienta.pdf"), Pdf(copia::DatosDeFactura(*f)));
}

TEST(Copia, SinCopiaNiFicheroTocadoCuandoLosDatosNoCuadran)
{
    struct CasoError
    {
        const char* nombre;
        std::function<void(copia::DatosCopia&)> cambio;
        const char* error;
    };
    // 32,67 uses a comma and 32.670 has three decimals, so both are rejected as not an amount.
    // 32.68 is a valid amount, but it differs from the lines' 32.67.
    const CasoError kCasos[] = {
        {"otro total", [](copia::DatosCopia& d) { d.importeTotal = "32.68"; },
            "El importe total del registro (32.68) no es el de las líneas de la factura (32.67)."},
        {"total que no es un importe", [](copia::DatosCopia& d) { d.importeTotal = "32,67"; },
            "El importe total del registro ('32,67') no es un importe."},
        {"tres decimales", [](copia::DatosCopia& d) { d.importeTotal = "32.670"; },
            "El importe total del registro ('32.670') no es un importe."},
    };
    for (const CasoError& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        TempDir dir;
        // A previous file is written first. The failed EscribirCopia through ArchivoAtomico must
        // leave it exactly as it was.
        const auto ruta = dir.Escribir("copia.pdf", "la copia de antes");
        copia::DatosCopia d = Datos(prueba::FacturaCompleta());
        c.cambio(d);
        base::ArchivoAtomico destino(ruta);
        std::string error;
        EXPECT_FALSE(copia::EscribirCopia(d, destino, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(dir.Leer("copia.pdf"), "la copia de antes");
    }
}

} // namespace
