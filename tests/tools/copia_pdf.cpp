// Writes the reader's PDF copy of an import file's invoice, as issued now, to look at it without the register.
//   copia_pdf FACTURA.ini SALIDA.pdf [--irpf 0|15|18|19] [--causa E1] [--pruebas] [--anulada]
// --causa gives every 0 % line that cause; --pruebas takes the agency's test address for the QR; --anulada
// marks the copy of a cancelled invoice. SALIDA "-" is the standard output. Exit 1 with the reason on failure.

#include "base/ArchivoAtomico.h"
#include "copy/Copia.h"
#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
            "uso: copia_pdf FACTURA.ini SALIDA.pdf [--irpf N] [--causa CODIGO] [--pruebas] "
            "[--anulada]\n");
        return 2;
    }
    std::string tasa = "0";
    std::string causa;
    bool pruebas = false;
    bool anulada = false;
    for (int i = 3; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--irpf" && i + 1 < argc) {
            tasa = argv[++i];
        } else if (a == "--causa" && i + 1 < argc) {
            causa = argv[++i];
        } else if (a == "--pruebas") {
            pruebas = true;
        } else if (a == "--anulada") {
            anulada = true;
        } else {
            std::fprintf(stderr, "opción desconocida %s\n", argv[i]);
            return 2;
        }
    }
    const std::filesystem::path entrada = argv[1];
    std::string error;
    std::vector<facturae::Problema> numeros;
    std::optional<invoice::Invoice> factura
        = edicion::FacturaImportada(entrada.parent_path(), entrada, tasa, invoice::Hoy(), error, numeros);
    if (!factura) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (invoice::InvoiceLine& l : factura->lineas)
        if (l.centimos.tasa == 0) l.causaExencion = causa;
    copia::DatosCopia datos = copia::DatosDeFactura(*factura, pruebas);
    datos.anulada = anulada;
    const std::string_view salida = argv[2];
    base::ArchivoAtomico destino = salida == "-" ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
                                                 : base::ArchivoAtomico(std::filesystem::path(salida));
    if (!copia::EscribirCopia(datos, destino, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
