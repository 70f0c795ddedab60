// Import files of arbitrary bytes: the reader answers with data or a message, never crashes; accepted data
// are applied to a fresh invoice, checked, and its document is built in memory, and that document is
// well-formed XML.

#include "CarpetaFuzz.h"
#include "facturae/Comprobacion.h"
#include "facturae/Facturae.h"
#include "import/ImportaFactura.h"
#include "invoice/Memoria.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& Carpeta()
{
    // Static, so that it is removed when the fuzzer exits.
    static const CarpetaFuzz carpeta("fuzz-importa");
    return carpeta.Ruta();
}

void Fallo(const char* que)
{
    std::fprintf(stderr, "%s\n", que);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    const std::filesystem::path ruta = Carpeta() / "Factura.Ini";
    {
        std::FILE* f = std::fopen(ruta.c_str(), "wb");
        if (!f || std::fwrite(datos, 1, tamano, f) != tamano || std::fclose(f) != 0) Fallo("no se escribe la entrada");
    }
    using namespace std::chrono;
    const invoice::Fecha hoy {year {2021}, month {3}, day {15}};
    const importacion::Lectura lectura = importacion::LeerImportacion(ruta, hoy);
    if (!lectura.datos) {
        if (lectura.error.empty()) Fallo("rechazo sin mensaje");
        return 0;
    }
    if (lectura.datos->lineas.size() > static_cast<std::size_t>(importacion::kMaxLineas)) Fallo("demasiadas líneas");

    invoice::Invoice factura;
    factura.fechaFactura = hoy;
    factura.fechaVencimiento = hoy;
    factura.tasaIrpf = "15";
    invoice::Memoria lineas;
    importacion::AplicarImportacion(*lectura.datos, factura, lineas);
    factura.lineas = lineas.Filas();
    // Whatever the file holds, every problem of the check names its field.
    for (const facturae::Problema& p : facturae::ComprobarFactura(factura))
        if (p.texto.empty() || importacion::TextoImportacion(p).empty()) Fallo("problema sin texto");
    for (const facturae::Problema& p : lectura.numeros)
        if (importacion::TextoImportacion(p).find("no es un número") == std::string::npos) Fallo("número sin nombrar");
    const std::string documento = facturae::ConstruirFacturae(factura);

    // Streamed, so that a document of the largest accepted line count is checked in little memory.
    xmlTextReaderPtr lector = xmlReaderForMemory(documento.data(), static_cast<int>(documento.size()), "factura.xml",
        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!lector) Fallo("sin lector XML");
    int r;
    while ((r = xmlTextReaderRead(lector)) == 1) { }
    xmlFreeTextReader(lector);
    if (r != 0) {
        std::fwrite(documento.data(), 1, std::min<std::size_t>(documento.size(), 1 << 16), stderr);
        Fallo("\nel documento no es XML bien formado");
    }
    return 0;
}
