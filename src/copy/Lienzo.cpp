#include "copy/Lienzo.h"

#include "base/Texto.h"

#include <string>

namespace copia {

namespace {

struct DatosEstilo
{
    const char* fuente;
};

// DejaVu Sans covers every Spanish and Galician letter and is installed with the program's dependencies.
constexpr DatosEstilo kEstilos[kNumEstilos] = {
    {"DejaVu Sans 9"}, // Normal
    {"DejaVu Sans Bold 9"}, // Negrita
    {"DejaVu Sans 8.5"}, // Tabla
    {"DejaVu Sans Bold 8"}, // Cabecera
    {"DejaVu Sans Bold 10"}, // Etiqueta: the QR's heading and phrase, larger than the invoice's text
    {"DejaVu Sans Bold 18"}, // Titulo
    {"DejaVu Sans 7.5"}, // Pie
    {"DejaVu Sans Bold 80"}, // Marca
};

// Text from the invoice may carry broken UTF-8 or control characters: each becomes something Pango draws
// without complaint. Line breaks the copy itself puts in are kept.
std::string Limpio(std::string_view texto)
{
    std::string limpio = base::Utf8Saneado(texto);
    for (char& c : limpio) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b == 0x7F) c = ' ';
    }
    return limpio;
}

} // namespace

Lienzo::Lienzo(cairo_t* cr)
    : m_cr(cr)
{
    m_contexto = pango_cairo_create_context(cr);
    // Points on the page, not pixels at 96 dpi; metrics without hinting, so that the layout does not depend on
    // any screen.
    pango_cairo_context_set_resolution(m_contexto, 72);
    cairo_font_options_t* opciones = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opciones, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opciones, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(m_contexto, opciones);
    cairo_font_options_destroy(opciones);
    pango_context_set_round_glyph_positions(m_contexto, FALSE);
    for (std::size_t i = 0; i < kNumEstilos; ++i) {
        m_capas[i] = pango_layout_new(m_contexto);
        PangoFontDescription* fuente = pango_font_description_from_string(kEstilos[i].fuente);
        pango_layout_set_font_description(m_capas[i], fuente);
        pango_font_description_free(fuente);
        pango_layout_set_wrap(m_capas[i], PANGO_WRAP_WORD_CHAR);
    }
}

Lienzo::~Lienzo()
{
    for (PangoLayout* capa : m_capas)
        g_object_unref(capa);
    g_object_unref(m_contexto);
}

PangoLayout* Lienzo::Preparar(std::string_view texto, Estilo estilo, double ancho, Alineacion alineacion, int maxLineas)
{
    PangoLayout* capa = m_capas[static_cast<std::size_t>(estilo)];
    pango_layout_set_width(capa, static_cast<int>(ancho * PANGO_SCALE));
    pango_layout_set_alignment(capa,
        alineacion == Alineacion::Derecha      ? PANGO_ALIGN_RIGHT
            : alineacion == Alineacion::Centro ? PANGO_ALIGN_CENTER
                                               : PANGO_ALIGN_LEFT);
    pango_layout_set_ellipsize(capa, maxLineas > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(capa, maxLineas > 0 ? -maxLineas : -1);
    const std::string limpio = Limpio(texto);
    pango_layout_set_text(capa, limpio.data(), static_cast<int>(limpio.size()));
    return capa;
}

double Lienzo::Alto(std::string_view texto, Estilo estilo, double ancho, int maxLineas)
{
    PangoLayout* capa = Preparar(texto, estilo, ancho, Alineacion::Izquierda, maxLineas);
    PangoRectangle logico;
    pango_layout_get_extents(capa, nullptr, &logico);
    return static_cast<double>(logico.height) / PANGO_SCALE;
}

double Lienzo::Texto(
    double x, double y, double ancho, std::string_view texto, Estilo estilo, Alineacion alineacion, int maxLineas)
{
    PangoLayout* capa = Preparar(texto, estilo, ancho, alineacion, maxLineas);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, capa);
    PangoRectangle logico;
    pango_layout_get_extents(capa, nullptr, &logico);
    return static_cast<double>(logico.height) / PANGO_SCALE;
}

} // namespace copia
