// Documents of arbitrary bytes through the check: it never crashes, a document is clean exactly when no problem
// was reported, and every problem says something.

#include "facturae/ComprobacionDocumento.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Fallo(const char* que)
{
    std::fprintf(stderr, "%s\n", que);
    std::abort();
}

std::filesystem::path Documento()
{
    static const std::filesystem::path ruta = [] {
        std::string plantilla = (std::filesystem::temp_directory_path() / "fuzz-comprobar-XXXXXX").string();
        if (!mkdtemp(plantilla.data())) std::abort();
        return std::filesystem::path(plantilla) / "F.xml";
    }();
    return ruta;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    // The schemas are parsed once; every input is a new document.
    static const facturae::Comprobador comprobador(BRASVEL_ESQUEMAS);
    {
        std::FILE* f = std::fopen(Documento().c_str(), "wb");
        if (!f || std::fwrite(datos, 1, tamano, f) != tamano || std::fclose(f) != 0) Fallo("no se escribe la entrada");
    }
    std::size_t problemas = 0;
    const bool limpio = comprobador.Comprobar(Documento(), [&](const facturae::ProblemaDocumento& p) {
        ++problemas;
        if (p.mensaje.empty() || p.linea < 0) Fallo("problema sin mensaje o con línea negativa");
    });
    if (limpio != (problemas == 0)) Fallo("limpio no coincide con los problemas");
    return 0;
}
