/*
 * Renders one PDF page through pdftoppm, reads the PGM header and keeps the grey pixel bytes that
 * Oscuro inspects. LeerQr reads the image file left by the rendering, so RenderizarPagina has to
 * run first.
 */
#include "core/PaginaPdf.h"

#include "core/Proceso.h"
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace prueba {

bool PaginaPdf::Oscuro(int x, int y) const
{
    // Pixels are stored row after row, so with a width of 100 the pixel (3, 2) is byte 2 × 100 + 3
    // = 203.
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) + static_cast<std::size_t>(x);
    // Any grey below 128 on the 0–255 scale counts as dark.
    return static_cast<unsigned char>(grises[i]) < 128;
}

PaginaPdf RenderizarPagina(const std::filesystem::path& pdf, int pagina, const std::filesystem::path& carpeta, int ppp)
{
    const std::string p = std::to_string(pagina);
    const std::filesystem::path base = carpeta / ("pagina" + p);
    const SalidaProceso r = Ejecutar(
        {"pdftoppm", "-r", std::to_string(ppp), "-gray", "-f", p, "-l", p, "-singlefile", pdf.string(), base.string()});
    EXPECT_EQ(r.codigo, 0) << r.salida;
    PaginaPdf img;
    img.imagen = base.string() + ".pgm";
    if (r.codigo != 0) return img;
    const std::string bytes = LeerFichero(img.imagen);
    std::istringstream cabecera(bytes);
    std::string magia;
    int maximo = 0;
    // The header holds the magic text, the width, the height and the maximum grey value, in that
    // order.
    cabecera >> magia >> img.ancho >> img.alto >> maximo;
    EXPECT_EQ(magia, "P5");
    // One blank after the header, then the pixels.
    img.grises = bytes.substr(static_cast<std::size_t>(cabecera.tellg()) + 1);
    EXPECT_EQ(img.grises.size(), static_cast<std::size_t>(img.ancho) * static_cast<std::size_t>(img.alto));
    return img;
}

std::vector<std::string> LeerQr(const PaginaPdf& pagina)
{
    // The --raw option prints only the decoded data of each code, one per line, and -q silences
    // the scan summary.
    const SalidaProceso r = Ejecutar({"zbarimg", "-q", "--raw", pagina.imagen.string()});
    std::vector<std::string> leidos;
    std::istringstream salida(r.salida);
    for (std::string l; std::getline(salida, l);)
        if (l.starts_with("http")) leidos.push_back(l);
    return leidos;
}

} // namespace prueba
