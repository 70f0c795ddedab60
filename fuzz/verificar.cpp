// The signature check on arbitrary documents: it never crashes, never reports a sound signature for a document
// it found unsigned, and always says why a signature is not sound.

#include "CarpetaFuzz.h"
#include "signing/Xades.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    // Static, so that it is removed when the fuzzer exits.
    static const CarpetaFuzz carpeta("fuzz-verificar");
    static const std::string ruta = (carpeta.Ruta() / "F.xsig").string();
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(datos, 1, tamano, f);
    std::fclose(f);

    const signing::Verificacion v = signing::VerificarFirma(ruta);
    if (!v.firmado && v.Correcta()) std::abort();
    if (!v.Correcta() && v.problemas.empty()) std::abort();
    for (const signing::Problema& p : v.problemas)
        if (p.mensaje.empty() || p.linea < 0) std::abort();
    (void)signing::Informe(v);
    return 0;
}
