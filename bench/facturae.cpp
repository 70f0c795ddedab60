// The document of a 100 000-line invoice: the time to produce its text (sent nowhere), then the time to
// save it to a temporary file (synced to disk) and the process's peak memory.

#include "facturae/Facturae.h"
#include "invoice/Memoria.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// An output that counts the bytes and keeps none of the text, so the first timing measures
// producing the document without a file or a buffer holding it.
class Descarte : public facturae::Salida
{
public:
    void Escribir(std::string_view texto) override
    {
        bytes += texto.size();
    }
    size_t bytes = 0;
};

double Segundos(std::chrono::steady_clock::time_point desde)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int lineas = argc > 1 ? std::stoi(argv[1]) : 100000;
    invoice::Invoice f;
    f.emisor.razonSocial = "Talleres Díaz S.L.";
    f.comprador.razonSocial = "Concello de Exemplo";
    f.tasaIrpf = "15";
    f.lineas.reserve(static_cast<size_t>(lineas));
    const double tipos[] = {21, 10, 4, 0};
    for (int i = 0; i < lineas; ++i) {
        invoice::InvoiceLine l;
        l.descripcion = "Artículo número " + std::to_string(i) + " & accesorios";
        l.cantidad = 1 + i % 7;
        l.precio = 10.125 + i % 100;
        l.dto = i % 3 == 0 ? 5 : 0;
        l.iva = tipos[i % 4];
        invoice::MemoriaBeforePost(l);
        // Every fifth line (0, 5, 10…) gets an expediente; the rest get an empty one.
        l.expediente = i % 5 == 0 ? "EXP-" + std::to_string(i) : "";
        f.lineas.push_back(std::move(l));
    }
    const std::filesystem::path destino = std::filesystem::temp_directory_path()
        / ("brasvel-bench-facturae-" + std::to_string(::getpid()) + ".xml"); // two runs at once keep apart
    Descarte descarte;
    auto inicio = std::chrono::steady_clock::now();
    facturae::EscribirFacturae(f, descarte);
    const double texto = Segundos(inicio);

    std::string error;
    inicio = std::chrono::steady_clock::now();
    // Writes the same invoice again, this time to destino; on failure error holds the message.
    const bool bien = facturae::GuardarFacturae(f, destino, error);
    const double guardado = Segundos(inicio);
    if (!bien) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    // The peak covers the whole run, including building the 100 000 lines in memory.
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("lineas=%d texto=%.3f s guardado=%.3f s tamano=%.1f MB memoria_maxima=%.1f MB\n", lineas, texto,
        guardado, static_cast<double>(std::filesystem::file_size(destino)) / 1e6,
        static_cast<double>(uso.ru_maxrss) / 1024);
    std::filesystem::remove(destino);
    return 0;
}
