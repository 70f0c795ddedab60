#pragma once
// Text on a Cairo drawing through Pango: wrapped to a width, measured before it is drawn, in the few styles the
// copy uses. Lengths are in points, as on the PDF page.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <string_view>

namespace copia {

inline constexpr double kMm = 72.0 / 25.4;

enum class Estilo { Normal, Negrita, Tabla, Cabecera, Etiqueta, Titulo, Pie, Marca };
inline constexpr std::size_t kNumEstilos = 8;
enum class Alineacion { Izquierda, Centro, Derecha };

class Lienzo
{
public:
    explicit Lienzo(cairo_t* cr);
    ~Lienzo();
    Lienzo(const Lienzo&) = delete;
    Lienzo& operator=(const Lienzo&) = delete;

    // The height the text takes in `ancho`, wrapped at words (within a word when one does not fit); with
    // `maxLineas`, each paragraph ends with "…" after that many lines.
    double Alto(std::string_view texto, Estilo estilo, double ancho, int maxLineas = 0);
    // Draws it with its top-left corner at (x, y) in the current colour; returns its height.
    double Texto(double x, double y, double ancho, std::string_view texto, Estilo estilo,
        Alineacion alineacion = Alineacion::Izquierda, int maxLineas = 0);

private:
    PangoLayout* Preparar(std::string_view texto, Estilo estilo, double ancho, Alineacion alineacion, int maxLineas);

    cairo_t* m_cr;
    PangoContext* m_contexto = nullptr;
    std::array<PangoLayout*, kNumEstilos> m_capas {};
};

} // namespace copia
