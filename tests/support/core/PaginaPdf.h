#pragma once
// A page of a PDF as independent readers see it: rendered in grey by poppler's pdftoppm, its QR codes read by zbar's
// zbarimg.

#include <filesystem>
#include <string>
#include <vector>

namespace prueba {

struct PaginaPdf
{
    int ancho = 0, alto = 0; // pixels
    std::string grises; // one byte a pixel, row after row
    std::filesystem::path imagen; // the rendering, a binary PGM

    bool Oscuro(int x, int y) const;
};

// Page `pagina` (from 1) of `pdf` at `ppp` pixels per inch, rendered into `carpeta`. A failed rendering fails the test
// and gives an empty page.
PaginaPdf RenderizarPagina(
    const std::filesystem::path& pdf, int pagina, const std::filesystem::path& carpeta, int ppp = 300);

// The addresses (http…) zbarimg reads in the page's QR codes, one for each code; the rest of its output (it may
// complain about D-Bus) is left out.
std::vector<std::string> LeerQr(const PaginaPdf& pagina);

} // namespace prueba
