// Time to append and store one line and read the six totals, around the 10 000th and the 100 000th line.

#include "invoice/Memoria.h"
#include "invoice/Totales.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using Reloj = std::chrono::steady_clock;

} // namespace

int main()
{
    invoice::Memoria memoria;
    invoice::CalculadoraTotales calculadora;
    const std::optional<std::string> tasa = std::string("15");
    invoice::Totales totales;
    // Each notice updates the calculator from that change and reads the totals again, so totales
    // is current after every Guardar.
    memoria.Observar([&](const invoice::Memoria::Aviso& a) {
        calculadora.Actualizar(memoria.Filas(), a);
        totales = calculadora.Valores(tasa);
    });

    constexpr std::size_t kMedidas[] = {10000, 100000};
    constexpr std::size_t kVentana = 1000; // lines timed around each mark
    std::size_t siguiente = 0;
    Reloj::time_point inicio;
    double comprobacion = 0;
    for (std::size_t n = 1; n <= kMedidas[1] + kVentana / 2; ++n) {
        // Each window spans 1000 lines centred on a mark: the clock starts at n = 9500 and stops
        // after n = 10499, then again from 99500 to 100499.
        if (siguiente < 2 && n == kMedidas[siguiente] - kVentana / 2) inicio = Reloj::now();
        memoria.Anadir();
        memoria.Modificar([n](invoice::InvoiceLine& l) {
            l.descripcion = "Linea de prueba";
            l.cantidad = static_cast<double>(n % 7 + 1);
            l.precio = 12.345 + static_cast<double>(n % 100);
            l.dto = static_cast<double>(n % 3) * 5;
            l.iva = n % 4 == 0 ? 10 : 21;
        });
        memoria.Guardar();
        // Summing the totals after each store makes use of every value read.
        comprobacion += totales.total;
        if (siguiente < 2 && n == kMedidas[siguiente] + kVentana / 2 - 1) {
            const std::chrono::duration<double, std::micro> t = Reloj::now() - inicio;
            std::printf("linea %zu: %.2f us por linea guardada con totales\n", kMedidas[siguiente],
                t.count() / static_cast<double>(kVentana));
            ++siguiente;
        }
    }
    // A full walk of all the lines, for comparison with the incremental store.
    const auto t0 = Reloj::now();
    const invoice::Totales completo = invoice::CalcularTotales(memoria.Filas(), tasa);
    const std::chrono::duration<double, std::micro> t = Reloj::now() - t0;
    std::printf("recorrido completo de %zu lineas: %.0f us (total %.2f, incremental %.2f)\n", memoria.Filas().size(),
        t.count(), completo.total, totales.total);
    // Succeeds only if some total was non-zero and the full walk gives exactly the same total as
    // the incremental one, compared with ==.
    return comprobacion != 0 && completo.total == totales.total ? 0 : 1;
}
