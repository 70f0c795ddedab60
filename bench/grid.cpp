// Storing lines through the grid model of the main window, with the totals group following each store,
// offscreen: the time to append 10 000 lines, then the time of one store at 10 000 lines.

#include "app/uPrincipal.h"
#include "invoice/ui/GridLineas.h"
#include "invoice/ui/LineasModel.h"
#include "platform/EntornoQt.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Linea(LineasModel& m, int n)
{
    m.Anadir();
    m.Modificar([n](invoice::InvoiceLine& l) {
        l.descripcion = "Servicio de mantenimiento, linea " + std::to_string(n);
        l.cantidad = 3;
        l.precio = 10.5;
        l.dto = 10;
    });
    m.Guardar();
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EntornoQt entorno;
    VentanaPrincipal ventana(entorno);
    ventana.show();
    QApplication::processEvents();
    LineasModel& modelo = ventana.Lineas().Modelo();

    constexpr int kLineas = 10000;
    const auto inicio = Reloj::now();
    for (int i = 0; i < kLineas; ++i)
        Linea(modelo, i);
    QApplication::processEvents();
    const double anadir = Ms(Reloj::now() - inicio);

    std::vector<double> alFinal, enMedio;
    for (int i = 0; i < 51; ++i) {
        auto t = Reloj::now();
        Linea(modelo, kLineas + i);
        QApplication::processEvents();
        alFinal.push_back(Ms(Reloj::now() - t));

        // A change in the middle walks every row again. The jump there is painted before the clock starts: it is
        // not part of storing the line.
        modelo.IrA(kLineas / 2);
        QApplication::processEvents();
        t = Reloj::now();
        modelo.Modificar([i](invoice::InvoiceLine& l) { l.precio = 11 + i; });
        modelo.Guardar();
        QApplication::processEvents();
        enMedio.push_back(Ms(Reloj::now() - t));
        modelo.IrA(modelo.rowCount() - 1);
        QApplication::processEvents();
    }

    // The same lines in one block, as an import appends them: the view hears once, the totals after each store.
    const auto bloque = Reloj::now();
    modelo.CambiarEnBloque([](invoice::Memoria& m) {
        m.Vaciar();
        for (int i = 0; i < kLineas; ++i) {
            m.Anadir();
            m.Modificar([](invoice::InvoiceLine& l) {
                l.cantidad = 3;
                l.precio = 10.5;
                l.dto = 10;
            });
            m.Guardar();
        }
    });
    QApplication::processEvents();
    const double enBloque = Ms(Reloj::now() - bloque);

    std::printf("append %d lines one by one (store + totals each): %.1f ms (%.3f ms per line)\n", kLineas, anadir,
        anadir / kLineas);
    std::printf("append %d lines in one block (store + totals each): %.1f ms\n", kLineas, enBloque);
    std::printf("store one line at the end at %d lines, median: %.3f ms (max %.3f)\n", kLineas, Mediana(alFinal),
        *std::max_element(alFinal.begin(), alFinal.end()));
    std::printf("store an edited line in the middle at %d lines, median: %.3f ms (max %.3f)\n", kLineas,
        Mediana(enMedio), *std::max_element(enMedio.begin(), enMedio.end()));
    std::printf("totals shown: %s\n",
        qPrintable(ventana.findChild<QWidget*>(QStringLiteral("eTotal"))->property("text").toString()));
    return 0;
}
