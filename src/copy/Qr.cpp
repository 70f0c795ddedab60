/*
 * Turns a text into a QR module matrix with libqrencode, then draws that matrix on a Cairo surface
 * as filled rectangles. CodificarQr copies the library's result into MatrizQr and frees it, so
 * DibujarQr needs only the matrix.
 */
#include "copy/Qr.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace copia {

std::optional<MatrizQr> CodificarQr(std::string_view texto)
{
    const std::string cadena(texto); // libqrencode reads a NUL-terminated text
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> codigo(
        QRcode_encodeString(cadena.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!codigo) return std::nullopt;
    MatrizQr qr;
    qr.lado = codigo->width;
    qr.oscuros.resize(static_cast<std::size_t>(qr.lado) * static_cast<std::size_t>(qr.lado));
    for (std::size_t i = 0; i < qr.oscuros.size(); ++i)
        qr.oscuros[i] = (codigo->data[i] & 1) != 0;
    return qr;
}

void DibujarQr(cairo_t* cr, const MatrizQr& qr, double x, double y, double lado)
{
    // An empty matrix would divide by zero just below.
    if (qr.lado == 0) return;
    const double modulo = lado / qr.lado;
    // Each row's runs of dark modules as one rectangle, all in one path: a reader's rendering shows no seams
    // between neighbouring modules.
    for (int fila = 0; fila < qr.lado; ++fila) {
        int columna = 0;
        while (columna < qr.lado) {
            if (!qr.Oscuro(columna, fila)) {
                ++columna;
                continue;
            }
            const int inicio = columna;
            while (columna < qr.lado && qr.Oscuro(columna, fila))
                ++columna;
            cairo_rectangle(cr, x + inicio * modulo, y + fila * modulo, (columna - inicio) * modulo, modulo);
        }
    }
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Without antialiasing, the rectangles of adjoining rows leave no faint lines between them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace copia
