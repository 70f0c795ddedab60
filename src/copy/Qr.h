#pragma once
// The tax QR: the symbol of a text at error-correction level M, and its drawing as vector squares.

#include <cairo.h>

#include <optional>
#include <string_view>
#include <vector>

namespace copia {

struct MatrizQr
{
    int lado = 0; // modules on each side, quiet zone not included
    std::vector<bool> oscuros; // row by row

    bool Oscuro(int x, int y) const
    {
        return oscuros[static_cast<std::size_t>(y * lado + x)];
    }
};

// No value when the text does not fit in any QR symbol.
std::optional<MatrizQr> CodificarQr(std::string_view texto);

// The symbol with its top-left corner at (x, y) and `lado` points a side; the quiet zone is the caller's to
// keep clear.
void DibujarQr(cairo_t* cr, const MatrizQr& qr, double x, double y, double lado);

} // namespace copia
