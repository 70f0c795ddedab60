// The reader's PDF copy: the CPU time of a 10-line invoice (the first one, which also loads the fonts, and the
// best of the next 20), then of a 2 000-line one (or as many lines as the argument says) with its wall time, size and
// the process's peak memory. Targets: 10 lines under 50 ms of CPU; 2 000 lines under 2 s and 128 MB.

#include "copy/Copia.h"
#include "invoice/Memoria.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

double Cpu()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

copia::DatosCopia Factura(int lineas)
{
    invoice::Invoice f;
    f.emisor.razonSocial = "Talleres Díaz S.L.";
    f.emisor.nif = "B27000001";
    f.emisor.direccion = "Rúa Nova, 12";
    f.emisor.cp = "27001";
    f.emisor.poblacion = f.emisor.provincia = "Lugo";
    f.comprador.razonSocial = "Concello de Exemplo";
    f.comprador.nif = "P1500000A";
    f.cuenta.iban = "ES7921000001121234567890";
    f.serie = "A";
    f.numero = std::to_string(lineas);
    f.fechaFactura = f.fechaVencimiento = std::chrono::year {2026} / 12 / 14;
    f.tasaIrpf = "15";
    const double tipos[] = {21, 10, 4, 0};
    for (int i = 0; i < lineas; ++i) {
        invoice::InvoiceLine l;
        l.descripcion = "Artículo número " + std::to_string(i) + " & accesorios";
        if (i % 10 == 0)
            l.descripcion += ", con montaje, revisión y ajuste en el taller de la señora Muñoz antes de la entrega";
        l.cantidad = 1 + i % 7;
        l.precio = 10.125 + i % 100;
        l.dto = i % 3 == 0 ? 5 : 0;
        l.iva = tipos[i % 4];
        if (l.iva == 0) l.causaExencion = "E1";
        invoice::MemoriaBeforePost(l);
        f.lineas.push_back(std::move(l));
    }
    return copia::DatosDeFactura(f);
}

} // namespace

int main(int argc, char** argv)
{
    const int lineas = argc > 1 ? std::stoi(argv[1]) : 2000;
    std::string error;
    const copia::DatosCopia diez = Factura(10);
    double inicio = Cpu();
    if (!copia::ConstruirCopia(diez, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    const double primera = Cpu() - inicio;
    double mejor = 1e9;
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) {
        inicio = Cpu();
        bytes = copia::ConstruirCopia(diez, error)->size();
        mejor = std::min(mejor, Cpu() - inicio);
    }
    std::printf("10 lineas: cpu=%.1f ms (la primera, con las fuentes: %.1f ms) tamano=%.1f kB\n", mejor * 1e3,
        primera * 1e3, static_cast<double>(bytes) / 1e3);

    const copia::DatosCopia larga = Factura(lineas);
    const auto reloj = std::chrono::steady_clock::now();
    inicio = Cpu();
    const std::optional<std::string> pdf = copia::ConstruirCopia(larga, error);
    const double cpu = Cpu() - inicio;
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - reloj).count();
    if (!pdf) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("%d lineas: %.3f s cpu=%.3f s tamano=%.1f kB memoria_maxima=%.1f MB\n", lineas, segundos, cpu,
        static_cast<double>(pdf->size()) / 1e3, static_cast<double>(uso.ru_maxrss) / 1024);
    return 0;
}
