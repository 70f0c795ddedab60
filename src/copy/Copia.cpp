/*
 * Renders an invoice and its billing record's data as an A4 PDF copy with the tax QR, returning
 * the bytes or an error text. DatosDeFactura fills the record-side fields from an invoice.
 * ConstruirCopia checks the retention rate and that the record's total text equals the total
 * recomputed from the lines, then encodes the verification URL as a QR and lets a Maqueta draw
 * onto a cairo PDF surface that streams into a string. Maqueta works in passes: Componer turns
 * each piece into a measured block with a deferred drawing function, Paginar assigns blocks and
 * repeated table headers to pages, and Dibujar replays them page by page. EscribirCopia hands the
 * finished bytes to an atomic file.
 */
#include "copy/Copia.h"

#include "base/ArchivoAtomico.h"
#include "base/Errores.h"
#include "base/Texto.h"
#include "copy/Lienzo.h"
#include "copy/Qr.h"
#include "facturae/Facturae.h"
#include "invoice/Centimos.h"
#include "invoice/Conversiones.h"
#include "invoice/Exenciones.h"
#include "invoice/Totales.h"
#include "invoice/UrlCotejo.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace copia {

namespace {

using invoice::Centimos;
using invoice::Fecha;
using invoice::InvoiceLine;
using invoice::Party;

// A4 portrait, in points.
constexpr double kAnchoPagina = 210 * kMm;
constexpr double kAltoPagina = 297 * kMm;
constexpr double kMargen = 15 * kMm;
constexpr double kArriba = 12 * kMm;
constexpr double kAnchoUtil = kAnchoPagina - 2 * kMargen;
// The content stops here; the page's foot goes below.
constexpr double kLimite = kAltoPagina - 18 * kMm;
// Top of the footer text, 11 mm from the bottom edge and so below kLimite, where content stops.
constexpr double kPie = kAltoPagina - 11 * kMm;

// The tax QR: the symbol's side and the clear space kept around it (at least 4 modules of any symbol whose URL
// this program makes, and more than the 2 mm the rules ask for); the content keeps further off to its right.
constexpr double kLadoQr = 35 * kMm;
constexpr double kMargenQr = 4 * kMm;
// Width of the QR's column: the symbol plus 10 mm, so text starting at kMargen + kColumnaQr sits
// 10 mm right of the symbol, past its 4 mm quiet zone.
constexpr double kColumnaQr = kLadoQr + 10 * kMm;

constexpr double kRelleno = 2.5; // inside a table cell
constexpr double kGris = 0.88;

// A description longer than any the program lets in still ends within one page, and the first page's blocks
// leave room for the lines whatever a party's address holds.
constexpr int kMaxLineasCelda = 20;
// Both caps are passed to measuring and drawing alike, so a block's measured height matches what
// is later drawn.
constexpr int kMaxLineasDato = 3;

// A table column; in each table here exactly one column has width 0 and takes the remainder that
// AnchoColumna computes.
struct Columna
{
    const char* titulo;
    double ancho; // 0: what the other columns leave
    Alineacion alineacion;
};
using Columnas = std::span<const Columna>;

// Figures, and their titles, to the right.
constexpr Columna kColumnasLineas[] = {{"Descripción", 0, Alineacion::Izquierda}, {"Cantidad", 52, Alineacion::Derecha},
    {"Precio", 70, Alineacion::Derecha}, {"Dto.", 40, Alineacion::Derecha}, {"IVA", 40, Alineacion::Derecha},
    {"Importe", 78, Alineacion::Derecha}};
constexpr Columna kColumnasIva[] = {{"Tipo", 44, Alineacion::Derecha}, {"Base imponible", 84, Alineacion::Derecha},
    {"Cuota", 76, Alineacion::Derecha}, {"Causa de exención o no sujeción", 0, Alineacion::Izquierda}};

// Width of column i: its own width, or kAnchoUtil less the sum of all widths, to which the zero
// column adds nothing. The lines table's fixed columns take 52 + 70 + 40 + 40 + 78 = 280 points,
// so the description gets kAnchoUtil − 280. In the VAT table the cause column gets kAnchoUtil −
// 204.
double AnchoColumna(Columnas columnas, std::size_t i)
{
    if (columnas[i].ancho > 0) return columnas[i].ancho;
    double resto = kAnchoUtil;
    for (const Columna& c : columnas)
        resto -= c.ancho;
    return resto;
}

// Day, month, year with slashes for dates printed on the copy; the QR URL uses its own hyphenated
// format in ConstruirCopia.
const base::FormatoFecha kFechaCopia {base::OrdenFecha::DMA, '/'};

std::string TextoFecha(const Fecha& f)
{
    return invoice::FechaATexto(f, kFechaCopia);
}

std::string Euros(Centimos c)
{
    return invoice::FormatearPantalla(invoice::EnEuros(c)) + " €";
}

// The rate is held like cents, in hundredths, and goes through the same conversion before the
// percent sign is added.
std::string Tasa(Centimos centesimas)
{
    return invoice::FormatearGeneral(invoice::EnEuros(centesimas)) + " %";
}

// "ES79 2100 0001 1212 3456 7890", as an account number is printed.
std::string IbanAgrupado(std::string_view iban)
{
    std::string texto;
    // A space goes before every fourth character after the first, so a 24-character IBAN becomes
    // six groups of four; other lengths end with a shorter group.
    for (std::size_t i = 0; i < iban.size(); ++i) {
        if (i > 0 && i % 4 == 0) texto += ' ';
        texto += iban[i];
    }
    return texto;
}

// Trims each part, skips the ones left empty and joins the rest, so a missing second surname or
// postcode leaves no double space or stray separator. All parts blank give an empty string.
std::string Unir(std::initializer_list<std::string_view> partes, std::string_view separador = " ")
{
    std::string texto;
    for (const std::string_view p : partes) {
        const std::string_view limpio = base::Recortar(p);
        if (limpio.empty()) continue;
        if (!texto.empty()) texto += separador;
        texto += limpio;
    }
    return texto;
}

std::string NombrePersona(const Party& p)
{
    // Legal persons print their trimmed company name; anyone else gets name and surnames joined by
    // single spaces.
    if (p.tipo == invoice::TipoPersona::Juridica) return std::string(base::Recortar(p.razonSocial));
    return Unir({p.nombre, p.apellido1, p.apellido2});
}

// The record's ImporteTotal in cents: "1234.56", "-3.5", "241.4"; nothing for any other text.
std::optional<Centimos> CentimosDeImporte(std::string_view texto)
{
    std::size_t i = 0;
    // Only a leading '-' counts as a sign; a '+' or a space stops the digit loop at once and fails
    // the final check.
    const bool negativo = !texto.empty() && texto[0] == '-';
    if (negativo) ++i;
    Centimos euros = 0;
    std::size_t digitos = 0;
    // The integer part is capped at 15 digits: a sixteenth returns nothing before euros grows
    // further or is multiplied by 100.
    for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i, ++digitos) {
        if (digitos >= 15) return std::nullopt;
        euros = euros * 10 + (texto[i] - '0');
    }
    // Text with no integer digit, such as "" or ".5", is refused.
    if (digitos == 0) return std::nullopt;
    Centimos centimos = 0;
    if (i < texto.size() && texto[i] == '.') {
        ++i;
        std::size_t decimales = 0;
        for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i, ++decimales) {
            if (decimales >= 2) return std::nullopt;
            // The first decimal counts tens of cents and the second units: "-3.5" gives 3 euros
            // and 50 cents, so -350, and "1234.56" gives 123456. A third decimal, or a point with
            // nothing after it ("3."), is refused.
            centimos += (texto[i] - '0') * (decimales == 0 ? 10 : 1);
        }
        if (decimales == 0) return std::nullopt;
    }
    // Anything left over, such as a comma or trailing space, rejects the whole text.
    if (i != texto.size()) return std::nullopt;
    const Centimos total = euros * 100 + centimos;
    return negativo ? -total : total;
}

// One row of the breakdown: a rate's group, or the part of the 0 % group that one cause covers.
struct ParteIva
{
    Centimos tasa = 0;
    Centimos base = 0;
    Centimos cuota = 0;
    std::string causa;
};

// Rows follow importes.grupos in order. A nonzero rate passes through as computed, while the 0 %
// group becomes one row per cause found in its lines, each with no cuota.
std::vector<ParteIva> Desglose(const invoice::ImportesFactura& importes, const std::vector<InvoiceLine>& lineas)
{
    std::vector<ParteIva> filas;
    for (const invoice::GrupoIva& g : importes.grupos) {
        if (g.tasa != 0) {
            filas.push_back(ParteIva {g.tasa, g.base, g.cuota, {}});
            continue;
        }
        // The 0 % group split by the cause its lines give, in the order of the agency's list; lines without
        // one last. The parts add up to the group's base.
        const auto& causas = invoice::CausasExencion();
        // One slot per listed cause plus a last slot for lines whose cause is blank or not found.
        // Sums are kept in Entero128 and narrowed by invoice::Acotar only when a row is made.
        std::vector<invoice::Entero128> bases(causas.size() + 1, 0);
        std::vector<bool> usadas(causas.size() + 1, false);
        for (const InvoiceLine& l : lineas) {
            if (l.centimos.tasa != 0) continue;
            const invoice::CausaExencion* c = invoice::BuscarCausaExencion(l.causaExencion);
            // A found cause's index is its offset in the list, which needs BuscarCausaExencion to
            // return a pointer into the storage of CausasExencion itself.
            const std::size_t i = c ? static_cast<std::size_t>(c - causas.data()) : causas.size();
            bases[i] += l.centimos.total;
            usadas[i] = true;
        }
        // usadas keeps a cause whose lines net to zero as a 0.00 row, while causes no line names
        // are left out.
        for (std::size_t i = 0; i < bases.size(); ++i) {
            if (!usadas[i]) continue;
            ParteIva f {0, invoice::Acotar(bases[i]), 0, {}};
            if (i < causas.size()) f.causa = std::string(causas[i].codigo) + " · " + std::string(causas[i].texto);
            filas.push_back(std::move(f));
        }
    }
    return filas;
}

// The invoice's total in the sense of the billing record: the bases and their VAT, the withholding left out.
Centimos ImporteTotal(const invoice::ImportesFactura& importes)
{
    // The sum is taken in Entero128 before Acotar brings it back to Centimos. Example: base
    // 1000.00 and VAT 210.00 give 1210.00 whatever the withholding.
    return invoice::Acotar(invoice::Entero128(importes.base) + importes.iva);
}

// Which table header, if any, a block needs above it. Consecutive blocks with the same value share
// one header on a page.
enum class Cabecera { Ninguna, Lineas, Iva };

// A piece of the copy that is never split across pages; a table's rows carry the header that goes above them
// at the top of each page they fall on.
struct Bloque
{
    // Fixed in Componer before any page exists; dibujar must use exactly this height from y, or
    // the layout and the drawing disagree.
    double alto = 0;
    double antes = 0; // space above it, dropped at the top of a page
    Cabecera cabecera = Cabecera::Ninguna;
    std::function<void(double y)> dibujar;
};

// Where Paginar put a block or a header. bloque is read only when cabecera is Ninguna.
struct Colocacion
{
    int pagina = 0;
    double y = 0;
    Cabecera cabecera = Cabecera::Ninguna; // a header placed here, or the block
    std::size_t bloque = 0;
};

// Holds references to the caller's data and cairo context, so all of them must outlive Dibujar. A
// second Dibujar would append every block and placement again.
class Maqueta
{
public:
    Maqueta(const DatosCopia& datos, double tasaRetencion, const invoice::ImportesFactura& importes, cairo_t* cr)
        : m_d(datos)
        , m_f(datos.factura)
        , m_retencion(tasaRetencion)
        , m_importes(importes)
        , m_cr(cr)
        , m_lienzo(cr)
    { }

    void Dibujar(const MatrizQr& qr)
    {
        // Stored before Componer because the head block's drawing function reads the QR through
        // m_qr when it runs later.
        m_qr = &qr;
        Componer();
        Paginar();
        std::size_t siguiente = 0; // the placements come in page order
        for (int p = 0; p < m_paginas; ++p) {
            if (p > 0) Continuacion();
            // Each page takes the run of placements with its number, headers and blocks in the
            // order Paginar made them.
            for (; siguiente < m_colocaciones.size() && m_colocaciones[siguiente].pagina == p; ++siguiente) {
                const Colocacion& c = m_colocaciones[siguiente];
                if (c.cabecera != Cabecera::Ninguna)
                    DibujarCabecera(c.cabecera, c.y);
                else
                    m_bloques[c.bloque].dibujar(c.y);
            }
            PieDePagina(p);
            // The watermark comes after the page's content and footer, so its translucent text
            // lies over them; only the first page gets it.
            if (p == 0 && m_d.anulada) MarcaAnulada();
            cairo_show_page(m_cr);
        }
    }

private:
    // Builds blocks in reading order: head, parties, the client's units only when
    // m_f.administracion holds, one block per invoice line, the VAT rows, then payment and totals.
    // Only a table's first row carries the 6 mm space above it, so rows of one table stay flush.
    void Componer()
    {
        Anadir(AltoCabeza(), 0, [this](double y) { Cabeza(y); });
        Anadir(AltoPartes(), 5 * kMm, [this](double y) { Partes(y); });
        if (m_f.administracion) Anadir(AltoUnidades(), 4 * kMm, [this](double y) { Unidades(y); });

        const double antesTabla = 6 * kMm;
        // Each line is measured now, and its cells are rebuilt from m_f.lineas[i] when drawn, so
        // the invoice must not change between Componer and Dibujar.
        for (std::size_t i = 0; i < m_f.lineas.size(); ++i) {
            const double alto = AltoFila(kColumnasLineas, CeldasLinea(m_f.lineas[i]));
            Anadir(
                alto, i == 0 ? antesTabla : 0,
                [this, i, alto](double y) { Fila(y, alto, kColumnasLineas, CeldasLinea(m_f.lineas[i])); },
                Cabecera::Lineas);
        }
        // An invoice with no lines still shows the lines table, with one row holding a single note
        // in the description column.
        if (m_f.lineas.empty()) {
            const std::vector<std::string> celdas {"Factura sin líneas."};
            const double alto = AltoFila(kColumnasLineas, celdas);
            Anadir(
                alto, antesTabla, [this, alto, celdas](double y) { Fila(y, alto, kColumnasLineas, celdas); },
                Cabecera::Lineas);
        }

        // Kept as a member because the VAT rows' drawing functions read m_desglose[i] by index
        // after Componer returns.
        m_desglose = Desglose(m_importes, m_f.lineas);
        for (std::size_t i = 0; i < m_desglose.size(); ++i) {
            const double alto = AltoFila(kColumnasIva, CeldasIva(m_desglose[i]));
            Anadir(
                alto, i == 0 ? antesTabla : 0,
                [this, i, alto](double y) { Fila(y, alto, kColumnasIva, CeldasIva(m_desglose[i])); }, Cabecera::Iva);
        }
        Anadir(AltoFinal(), 6 * kMm, [this](double y) { Final(y); });
    }

    void Anadir(double alto, double antes, std::function<void(double)> dibujar, Cabecera cabecera = Cabecera::Ninguna)
    {
        m_bloques.push_back({alto, antes, cabecera, std::move(dibujar)});
    }

    // Page 0 starts at the top margin. Later pages start under the line Continuacion draws at
    // kArriba in bold, plus 4 mm, so this measure must stay in step with that style.
    double InicioContenido(int pagina)
    {
        if (pagina == 0) return kArriba;
        return kArriba + m_lienzo.Alto("x", Estilo::Negrita, kAnchoUtil) + 4 * kMm;
    }

    // Places blocks top-down in one pass. A block moves to a new page when its space above, its
    // height and, if it opens a table run, its header would cross kLimite. Counting the header
    // means a header never ends a page without a row under it. A block at the very top of a page
    // is placed even if taller than the page, so each pass advances.
    void Paginar()
    {
        int pagina = 0;
        double y = InicioContenido(0);
        Cabecera actual = Cabecera::Ninguna;
        for (std::size_t i = 0; i < m_bloques.size(); ++i) {
            const Bloque& b = m_bloques[i];
            const bool conCabecera = b.cabecera != Cabecera::Ninguna && b.cabecera != actual;
            double antes = b.antes;
            const double necesita = b.alto + (conCabecera ? AltoCabecera(b.cabecera) : 0);
            // Example in points: kLimite is 279 mm, about 791. At y = 760, a 30-high row needing a
            // 20-high header after 17 of space sums to 827. It goes to the next page, where the
            // space is dropped and the header repeats.
            if (y + antes + necesita > kLimite && y > InicioContenido(pagina)) {
                ++pagina;
                y = InicioContenido(pagina);
                actual = Cabecera::Ninguna;
                antes = 0;
            }
            y += antes;
            // After a page break actual was reset, so the table's header is placed again above its
            // first row there.
            if (b.cabecera != Cabecera::Ninguna && b.cabecera != actual) {
                m_colocaciones.push_back({pagina, y, b.cabecera, 0});
                y += AltoCabecera(b.cabecera);
            }
            // A block outside any table resets actual to Ninguna, so a later table gets its header
            // even if it is the same kind as an earlier one.
            actual = b.cabecera;
            m_colocaciones.push_back({pagina, y, Cabecera::Ninguna, i});
            y += b.alto;
        }
        // The count is known before drawing, which the footer's "Página n de m" needs.
        m_paginas = pagina + 1;
    }

    // ---------------------------------------------------------------- first page: QR, title, parties

    double AltoEtiquetaQr()
    {
        return m_lienzo.Alto("QR tributario:", Estilo::Etiqueta, kColumnaQr);
    }

    double AltoTitulo()
    {
        double alto = m_lienzo.Alto("FACTURA", Estilo::Titulo, kAnchoUtil) + 2 * kMm;
        for (const auto& [etiqueta, valor] : DatosTitulo())
            alto += m_lienzo.Alto(etiqueta + valor, Estilo::Normal, kAnchoUtil - kColumnaQr, kMaxLineasDato);
        return alto;
    }

    double AltoCabeza()
    {
        // The QR column stacks its heading, the quiet zone, the symbol, the quiet zone again and
        // the phrase below. The phrase is measured as the heading's height, hence twice. The head
        // is the taller of this column and the title column.
        const double columnaQr = 2 * AltoEtiquetaQr() + 2 * kMargenQr + kLadoQr;
        return std::max(columnaQr, AltoTitulo());
    }

    std::vector<std::pair<std::string, std::string>> DatosTitulo() const
    {
        std::vector<std::pair<std::string, std::string>> datos {
            {"Número de factura: ", m_d.numSerie},
            {"Serie: ", m_f.serie},
            {"Número: ", m_f.numero},
            {"Fecha de expedición: ", TextoFecha(m_d.fechaExpedicion)},
        };
        // The operation date shows only when set and different from the issue date.
        if (m_d.fechaOperacion && *m_d.fechaOperacion != m_d.fechaExpedicion)
            datos.push_back({"Fecha de operación: ", TextoFecha(*m_d.fechaOperacion)});
        return datos;
    }

    // The tax QR first, at the top left, with its heading above and the system's phrase below; the title and the
    // invoice's number and dates to its right, clear of its quiet zone.
    void Cabeza(double y)
    {
        m_lienzo.Texto(kMargen, y, kColumnaQr, "QR tributario:", Estilo::Etiqueta);
        const double yQr = y + AltoEtiquetaQr() + kMargenQr;
        DibujarQr(m_cr, *m_qr, kMargen, yQr, kLadoQr);
        m_lienzo.Texto(kMargen, yQr + kLadoQr + kMargenQr, kColumnaQr, "VERI*FACTU", Estilo::Etiqueta);

        const double x = kMargen + kColumnaQr;
        const double ancho = kAnchoUtil - kColumnaQr;
        // Texto returns the height it used, which advances yt. "ANULADA" shares the title's line,
        // right-aligned, and does not advance it.
        double yt = y + m_lienzo.Texto(x, y, ancho, "FACTURA", Estilo::Titulo);
        if (m_d.anulada) {
            // Red for that word only; the source goes back to black because every later text uses
            // the current source.
            cairo_set_source_rgb(m_cr, 0.75, 0, 0);
            m_lienzo.Texto(x, y, ancho, "ANULADA", Estilo::Titulo, Alineacion::Derecha);
            cairo_set_source_rgb(m_cr, 0, 0, 0);
        }
        yt += 2 * kMm;
        for (const auto& [etiqueta, valor] : DatosTitulo())
            yt += m_lienzo.Texto(x, yt, ancho, etiqueta + valor, Estilo::Normal, Alineacion::Izquierda, kMaxLineasDato);
    }

    // The name comes first, and the callers draw it in bold. The issuer's NIF is taken from
    // m_d.nifEmisor, not from the party. Contact shows only for legal persons, province only when
    // it differs from the town after trimming, and e-mail only for the issuer.
    std::vector<std::string> LineasPersona(const Party& p, bool emisor) const
    {
        std::vector<std::string> lineas {NombrePersona(p), "NIF: " + (emisor ? m_d.nifEmisor : p.nif)};
        if (p.tipo == invoice::TipoPersona::Juridica && !base::Recortar(p.contacto).empty())
            lineas.push_back("Contacto: " + std::string(base::Recortar(p.contacto)));
        lineas.push_back(p.direccion);
        lineas.push_back(Unir({p.cp, p.poblacion}));
        if (base::Recortar(p.provincia) != base::Recortar(p.poblacion)) lineas.push_back(p.provincia);
        if (emisor && !base::Recortar(p.mail).empty()) lineas.push_back(p.mail);
        return lineas;
    }

    // Mirrors BloquePersona: the band plus each line at the inner width and its style, so measured
    // and drawn heights match.
    double AltoBloquePersona(const Party& p, bool emisor)
    {
        const double ancho = AnchoPersona() - 2 * kRelleno;
        double alto = AltoBanda();
        bool primera = true;
        for (const std::string& l : LineasPersona(p, emisor)) {
            alto += m_lienzo.Alto(l, primera ? Estilo::Negrita : Estilo::Normal, ancho, kMaxLineasDato);
            primera = false;
        }
        return alto;
    }

    // The two parties stand side by side with an 8 mm gutter, so the block is as tall as the
    // taller one.
    double AltoPartes()
    {
        return std::max(AltoBloquePersona(m_f.emisor, true), AltoBloquePersona(m_f.comprador, false));
    }

    static double AnchoPersona()
    {
        return (kAnchoUtil - 8 * kMm) / 2;
    }

    double AltoBanda()
    {
        return m_lienzo.Alto("X", Estilo::Cabecera, kAnchoUtil) + 2 * kRelleno;
    }

    // A grey band with a heading, as the tables' heads.
    void Banda(double x, double y, double ancho, std::string_view texto)
    {
        // Grey fill first, then black text; text drawn before the fill would be covered by it.
        cairo_set_source_rgb(m_cr, kGris, kGris, kGris);
        cairo_rectangle(m_cr, x, y, ancho, AltoBanda());
        cairo_fill(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        m_lienzo.Texto(x + kRelleno, y + kRelleno, ancho - 2 * kRelleno, texto, Estilo::Cabecera);
    }

    void BloquePersona(double x, double y, std::string_view titulo, const Party& p, bool emisor)
    {
        const double ancho = AnchoPersona();
        Banda(x, y, ancho, titulo);
        y += AltoBanda();
        bool primera = true;
        for (const std::string& l : LineasPersona(p, emisor)) {
            y += m_lienzo.Texto(x + kRelleno, y, ancho - 2 * kRelleno, l, primera ? Estilo::Negrita : Estilo::Normal,
                Alineacion::Izquierda, kMaxLineasDato);
            primera = false;
        }
    }

    void Partes(double y)
    {
        BloquePersona(kMargen, y, "EMISOR", m_f.emisor, true);
        BloquePersona(kMargen + AnchoPersona() + 8 * kMm, y, "CLIENTE", m_f.comprador, false);
    }

    std::vector<std::string> LineasUnidades() const
    {
        // Each line shows a unit's code and name; either one is left out when blank after
        // trimming.
        const auto& u = m_f.unidades;
        return {
            "Órgano gestor: " + Unir({u.gestor, u.gestorName}, " · "),
            "Oficina contable: " + Unir({u.oficina, u.oficinaName}, " · "),
            "Unidad tramitadora: " + Unir({u.unidad, u.unidadName}, " · "),
        };
    }

    double AltoUnidades()
    {
        double alto = AltoBanda();
        for (const std::string& l : LineasUnidades())
            alto += m_lienzo.Alto(l, Estilo::Normal, kAnchoUtil - 2 * kRelleno, kMaxLineasDato);
        return alto;
    }

    void Unidades(double y)
    {
        Banda(kMargen, y, kAnchoUtil, "UNIDADES ADMINISTRATIVAS DEL CLIENTE");
        y += AltoBanda();
        for (const std::string& l : LineasUnidades())
            y += m_lienzo.Texto(kMargen + kRelleno, y, kAnchoUtil - 2 * kRelleno, l, Estilo::Normal,
                Alineacion::Izquierda, kMaxLineasDato);
    }

    // ---------------------------------------------------------------- tables

    double AltoTitulos()
    {
        return m_lienzo.Alto("X", Estilo::Cabecera, kAnchoUtil) + 2 * kRelleno;
    }

    // Must match DibujarCabecera: the VAT header adds its bold caption and 1.5 mm above the column
    // titles, while the lines table has only the titles.
    double AltoCabecera(Cabecera c)
    {
        if (c == Cabecera::Iva) return m_lienzo.Alto("X", Estilo::Negrita, kAnchoUtil) + 1.5 * kMm + AltoTitulos();
        return AltoTitulos();
    }

    void DibujarCabecera(Cabecera c, double y)
    {
        if (c == Cabecera::Iva) {
            y += m_lienzo.Texto(kMargen, y, kAnchoUtil, "Desglose del IVA", Estilo::Negrita) + 1.5 * kMm;
            Titulos(y, kColumnasIva);
        } else {
            Titulos(y, kColumnasLineas);
        }
    }

    // A table's column titles on a grey band.
    void Titulos(double y, Columnas columnas)
    {
        cairo_set_source_rgb(m_cr, kGris, kGris, kGris);
        cairo_rectangle(m_cr, kMargen, y, kAnchoUtil, AltoTitulos());
        cairo_fill(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        double x = kMargen;
        for (std::size_t i = 0; i < columnas.size(); ++i) {
            const double ancho = AnchoColumna(columnas, i);
            m_lienzo.Texto(x + kRelleno, y + kRelleno, ancho - 2 * kRelleno, columnas[i].titulo, Estilo::Cabecera,
                columnas[i].alineacion);
            x += ancho;
        }
    }

    // Any cell wraps, so that no figure, however long, runs into its neighbour.
    double AltoFila(Columnas columnas, const std::vector<std::string>& celdas)
    {
        // A row is as tall as its tallest wrapped cell, each measured at its column's inner width
        // and capped at kMaxLineasCelda lines, plus padding above and below.
        double alto = 0;
        for (std::size_t i = 0; i < celdas.size(); ++i)
            alto = std::max(alto,
                m_lienzo.Alto(celdas[i], Estilo::Tabla, AnchoColumna(columnas, i) - 2 * kRelleno, kMaxLineasCelda));
        return alto + 2 * kRelleno;
    }

    void Fila(double y, double alto, Columnas columnas, const std::vector<std::string>& celdas)
    {
        double x = kMargen;
        for (std::size_t i = 0; i < celdas.size(); ++i) {
            const double ancho = AnchoColumna(columnas, i);
            m_lienzo.Texto(x + kRelleno, y + kRelleno, ancho - 2 * kRelleno, celdas[i], Estilo::Tabla,
                columnas[i].alineacion, kMaxLineasCelda);
            x += ancho;
        }
        // A thin grey rule on the row's bottom edge, then the source goes back to black for what
        // follows.
        cairo_set_source_rgb(m_cr, 0.7, 0.7, 0.7);
        cairo_set_line_width(m_cr, 0.4);
        cairo_move_to(m_cr, kMargen, y + alto);
        cairo_line_to(m_cr, kMargen + kAnchoUtil, y + alto);
        cairo_stroke(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
    }

    static std::vector<std::string> CeldasLinea(const InvoiceLine& l)
    {
        // Rebuilt on each call from the line; measuring and drawing both call it, so they see the
        // same text.
        std::string descripcion = l.descripcion;
        if (!base::Recortar(l.expediente).empty()) {
            descripcion += "\nExpediente: " + std::string(base::Recortar(l.expediente));
            // A file note is added only when non-blank, and its date only when set and not the
            // zero date.
            if (l.fechaExpediente && *l.fechaExpediente != invoice::kFechaCero)
                descripcion += " de " + TextoFecha(*l.fechaExpediente);
        }
        // The discount cell stays empty when dto is 0; the VAT and amount cells use the line's
        // computed cents.
        return {std::move(descripcion), invoice::FormatearDecimales(l.cantidad),
            invoice::FormatearDecimales(l.precio) + " €",
            l.dto != 0 ? invoice::FormatearGeneral(l.dto) + " %" : std::string(), Tasa(l.centimos.tasa),
            Euros(l.centimos.total)};
    }

    static std::vector<std::string> CeldasIva(const ParteIva& p)
    {
        // The cause is empty for nonzero rates, and 0 % rows show a 0.00 cuota.
        return {Tasa(p.tasa), Euros(p.base), Euros(p.cuota), p.causa};
    }

    // ---------------------------------------------------------------- totals and payment

    std::vector<std::pair<std::string, std::string>> FilasTotales() const
    {
        // Gross and discounts show only when a discount exists, the discount as a negative figure.
        // Withholding rows show only for a positive rate, and the amount to pay is the total less
        // irpf, taken in Entero128. Example: base 1000.00, VAT 210.00 and irpf 150.00 give 1210.00
        // and 1060.00.
        const auto& t = m_importes;
        std::vector<std::pair<std::string, std::string>> filas;
        if (t.descuento != 0) {
            filas.push_back({"Importe bruto", Euros(t.bruto)});
            filas.push_back({"Descuentos", Euros(-t.descuento)});
        }
        filas.push_back({"Base imponible", Euros(t.base)});
        filas.push_back({"IVA", Euros(t.iva)});
        filas.push_back({"Importe total factura", Euros(ImporteTotal())});
        if (m_retencion > 0) {
            filas.push_back({"Retención IRPF (" + invoice::FormatearGeneral(m_retencion) + " %)", Euros(-t.irpf)});
            filas.push_back({"Total a pagar", Euros(invoice::Acotar(invoice::Entero128(ImporteTotal()) - t.irpf))});
        }
        return filas;
    }

    std::vector<std::string> LineasPago() const
    {
        // The IBAN line is left out when the account is blank, and the due date when it is the
        // zero date.
        std::vector<std::string> lineas {"Transferencia bancaria"};
        const std::string_view iban = base::Recortar(m_f.cuenta.iban);
        if (!iban.empty()) lineas.push_back("IBAN: " + IbanAgrupado(iban));
        if (m_f.fechaVencimiento != invoice::kFechaCero)
            lineas.push_back("Vencimiento: " + TextoFecha(m_f.fechaVencimiento));
        return lineas;
    }

    static double AnchoTotales()
    {
        return 92 * kMm;
    }

    double AltoFinal()
    {
        // Payment and totals stand side by side, so the block is the taller of the two. Each
        // totals row is measured by its label in bold at half the column width plus 1.2 mm, the
        // step Final advances by.
        double totales = 0;
        for (const auto& [etiqueta, valor] : FilasTotales())
            totales += m_lienzo.Alto(etiqueta, Estilo::Negrita, AnchoTotales() / 2) + 1.2 * kMm;
        double pago = AltoBanda();
        for (const std::string& l : LineasPago())
            pago += m_lienzo.Alto(l, Estilo::Normal, AnchoPago());
        return std::max(totales, pago);
    }

    static double AnchoPago()
    {
        return kAnchoUtil - AnchoTotales() - 8 * kMm;
    }

    void Final(double y)
    {
        Banda(kMargen, y, AnchoPago(), "FORMA DE PAGO");
        double yp = y + AltoBanda();
        for (const std::string& l : LineasPago())
            yp += m_lienzo.Texto(kMargen + kRelleno, yp, AnchoPago() - 2 * kRelleno, l, Estilo::Normal);

        // Totals sit flush with the right margin, AnchoTotales wide, with labels in the left half
        // and figures right-aligned in the right half.
        const double x = kMargen + kAnchoUtil - AnchoTotales();
        const double mitad = AnchoTotales() / 2;
        for (const auto& [etiqueta, valor] : FilasTotales()) {
            // The figures a reader looks for are bold: the invoice's total and what is to be paid.
            const bool destacada = etiqueta == "Importe total factura" || etiqueta == "Total a pagar";
            // Matched by label text, so a label renamed in FilasTotales must be renamed here too,
            // or its row loses the bold and the rule above it.
            const Estilo e = destacada ? Estilo::Negrita : Estilo::Normal;
            if (destacada) {
                cairo_set_line_width(m_cr, 0.6);
                cairo_move_to(m_cr, x, y);
                cairo_line_to(m_cr, x + AnchoTotales(), y);
                cairo_stroke(m_cr);
            }
            // Row height follows the label, as AltoFinal measures it.
            const double a = m_lienzo.Texto(x, y + 0.6 * kMm, mitad, etiqueta, e);
            m_lienzo.Texto(x + mitad, y + 0.6 * kMm, mitad, valor, e, Alineacion::Derecha);
            y += a + 1.2 * kMm;
        }
    }

    // ---------------------------------------------------------------- every page

    void Continuacion()
    {
        m_lienzo.Texto(kMargen, kArriba, kAnchoUtil, "Factura " + m_d.numSerie + " (continuación)", Estilo::Negrita);
    }

    void PieDePagina(int pagina)
    {
        // Unir drops blank parts. The text is cut to one line and stops 30 mm short of the right
        // edge, leaving room for the page count.
        const std::string izquierda
            = Unir({"Factura " + m_d.numSerie, NombrePersona(m_f.emisor), "NIF " + m_d.nifEmisor}, " · ");
        m_lienzo.Texto(kMargen, kPie, kAnchoUtil - 30 * kMm, izquierda, Estilo::Pie, Alineacion::Izquierda, 1);
        m_lienzo.Texto(kMargen, kPie, kAnchoUtil,
            "Página " + std::to_string(pagina + 1) + " de " + std::to_string(m_paginas), Estilo::Pie,
            Alineacion::Derecha);
    }

    // Across the first page, under the QR and over the lines, light enough to leave them readable.
    void MarcaAnulada()
    {
        // The saved state keeps the translation, rotation and translucent colour from reaching
        // later drawing.
        cairo_save(m_cr);
        // The origin moves 20 mm below the page's centre and turns by -0.6 radians, so the word
        // rises to the right. Offsetting by half its width and height centres it on that point.
        cairo_translate(m_cr, kAnchoPagina / 2, kAltoPagina / 2 + 20 * kMm);
        cairo_rotate(m_cr, -0.6);
        cairo_set_source_rgba(m_cr, 0.8, 0, 0, 0.25);
        const double ancho = 180 * kMm;
        const double alto = m_lienzo.Alto("ANULADA", Estilo::Marca, ancho);
        m_lienzo.Texto(-ancho / 2, -alto / 2, ancho, "ANULADA", Estilo::Marca, Alineacion::Centro);
        cairo_restore(m_cr);
    }

    Centimos ImporteTotal() const
    {
        return copia::ImporteTotal(m_importes);
    }

    const DatosCopia& m_d;
    const invoice::Invoice& m_f;
    const double m_retencion;
    const invoice::ImportesFactura& m_importes;
    cairo_t* m_cr;
    Lienzo m_lienzo;
    const MatrizQr* m_qr = nullptr;
    std::vector<ParteIva> m_desglose;
    std::vector<Bloque> m_bloques;
    std::vector<Colocacion> m_colocaciones;
    int m_paginas = 1;
};

cairo_status_t AlTexto(void* cierre, const unsigned char* datos, unsigned int largo)
{
    // The cairo write callback: cierre is the std::string given to
    // cairo_pdf_surface_create_for_stream, which grows with every chunk. It never reports failure.
    static_cast<std::string*>(cierre)->append(reinterpret_cast<const char*>(datos), largo);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

DatosCopia DatosDeFactura(const invoice::Invoice& factura, bool pruebas)
{
    DatosCopia d;
    d.factura = factura;
    // Series and number joined by a hyphen: series "A" and number "17" give "A-17". The total is
    // the lines' base plus VAT written with TextoCentimos; withholding does not enter it.
    d.numSerie = factura.serie + "-" + factura.numero;
    d.nifEmisor = factura.emisor.nif;
    d.fechaExpedicion = factura.fechaFactura;
    d.pruebas = pruebas;
    d.importeTotal = invoice::TextoCentimos(
        ImporteTotal(invoice::CalcularImportes(factura.lineas, invoice::TasaIrpf(factura.tasaIrpf))));
    return d;
}

std::optional<std::string> ConstruirCopia(const DatosCopia& datos, std::string& error)
{
    // The retention rate can throw ErrorConversion; its message becomes the error and nothing is
    // drawn.
    double tasa = 0;
    try {
        tasa = facturae::TasaRetencion(datos.factura);
    } catch (const base::ErrorConversion& e) {
        error = e.what();
        return std::nullopt;
    }
    const std::optional<Centimos> total = CentimosDeImporte(datos.importeTotal);
    if (!total) {
        error = "El importe total del registro ('" + datos.importeTotal + "') no es un importe.";
        return std::nullopt;
    }

    const invoice::ImportesFactura importes = invoice::CalcularImportes(datos.factura.lineas, tasa);
    // The copy is made only when the record's total equals base plus VAT recomputed from the lines
    // at this rate. The QR's total then always matches the printed figures.
    if (*total != ImporteTotal(importes)) {
        error = "El importe total del registro (" + datos.importeTotal + ") no es el de las líneas de la factura ("
            + invoice::TextoCentimos(ImporteTotal(importes)) + ").";
        return std::nullopt;
    }
    // The URL carries the issue date as day-month-year with hyphens and the record's total text
    // exactly as stored.
    const std::string url = invoice::UrlCotejo(datos.pruebas, datos.nifEmisor, datos.numSerie,
        invoice::FechaATexto(datos.fechaExpedicion, {base::OrdenFecha::DMA, '-'}), datos.importeTotal);
    const std::optional<MatrizQr> qr = CodificarQr(url);
    if (!qr) {
        error = "La dirección del QR tributario no cabe en un código QR.";
        return std::nullopt;
    }

    std::string pdf;
    // The PDF, sized in points to A4, flows into pdf through AlTexto.
    cairo_surface_t* superficie = cairo_pdf_surface_create_for_stream(AlTexto, &pdf, kAnchoPagina, kAltoPagina);
    // No creation time: the same invoice always gives the same bytes.
    cairo_pdf_surface_set_metadata(superficie, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(superficie, CAIRO_PDF_METADATA_TITLE, ("Factura " + datos.numSerie).c_str());
    cairo_pdf_surface_set_metadata(superficie, CAIRO_PDF_METADATA_CREATOR, "Brasvel " BRASVEL_VERSION);
    cairo_t* cr = cairo_create(superficie);
    // Drawing calls are not checked one by one; cairo keeps the first error in the context's
    // status, read here before the context is destroyed.
    Maqueta(datos, tasa, importes, cr).Dibujar(*qr);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing flushes the remaining output through AlTexto. The surface's status is read only if
    // drawing succeeded, so the earlier error is the one reported.
    cairo_surface_finish(superficie);
    if (estado == CAIRO_STATUS_SUCCESS) estado = cairo_surface_status(superficie);
    cairo_surface_destroy(superficie);
    if (estado != CAIRO_STATUS_SUCCESS) {
        error = estado == CAIRO_STATUS_NO_MEMORY ? "No se pudo componer la copia en PDF: no queda memoria."
                                                 : "No se pudo componer la copia en PDF (error "
                + std::to_string(static_cast<int>(estado)) + " de la biblioteca de dibujo).";
        return std::nullopt;
    }
    return pdf;
}

bool EscribirCopia(const DatosCopia& datos, base::ArchivoAtomico& destino, std::string& error)
{
    // The whole PDF is built in memory before the destination is opened, so a failure while
    // building never opens it; the result is Confirmar's.
    const std::optional<std::string> pdf = ConstruirCopia(datos, error);
    if (!pdf) return false;
    if (!destino.Abrir(error)) return false;
    destino.Escribir(*pdf);
    return destino.Confirmar(error);
}

} // namespace copia
