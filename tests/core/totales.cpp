#include "invoice/Totales.h"
#include "invoice/Conversiones.h"
#include "invoice/Memoria.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using invoice::InvoiceLine;
using invoice::Memoria;

InvoiceLine Linea(double cantidad, double precio, double dto, double iva)
{
    InvoiceLine l;
    l.cantidad = cantidad;
    l.precio = precio;
    l.dto = dto;
    l.iva = iva;
    invoice::MemoriaBeforePost(l);
    return l;
}

struct Textos
{
    std::string bruto, descuento, base, iva, irpf, total;
    bool operator==(const Textos&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Textos& t)
{
    return os << t.bruto << " / " << t.descuento << " / " << t.base << " / " << t.iva << " / " << t.irpf << " / "
              << t.total;
}

Textos EnPantalla(const invoice::Totales& t)
{
    using invoice::FormatearPantalla;
    return {FormatearPantalla(t.bruto), FormatearPantalla(t.descuento), FormatearPantalla(t.base),
        FormatearPantalla(t.iva), FormatearPantalla(t.irpf), FormatearPantalla(t.total)};
}

TEST(CalcularTotales, Ejemplos)
{
    struct Caso
    {
        const char* nombre;
        std::vector<InvoiceLine> lineas;
        std::optional<std::string> tasa;
        Textos esperado;
    };
    const Caso casos[] = {
        {"tabla vacia", {}, "0", {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}},
        {"3 x 10 al 10 %", {Linea(3, 10, 10, 21)}, "0", {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        {"con retencion 15", {Linea(3, 10, 10, 21)}, "15", {"30,00", "3,00", "27,00", "5,67", "4,05", "28,62"}},
        {"sin entrada elegida", {Linea(3, 10, 10, 21)}, std::nullopt,
            {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        {"retencion que no es numero", {Linea(3, 10, 10, 21)}, "15.0",
            {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        {"tipo 5: sin IVA", {Linea(1, 100, 0, 5)}, "0", {"100,00", "0,00", "100,00", "0,00", "0,00", "100,00"}},
        {"tipo 10,5: al 10", {Linea(1, 100, 0, 10.5)}, "0", {"100,00", "0,00", "100,00", "10,00", "0,00", "110,00"}},
        {"tipo 21,5: sin IVA", {Linea(1, 100, 0, 21.5)}, "0", {"100,00", "0,00", "100,00", "0,00", "0,00", "100,00"}},
        {"tipo 4,5: al 4", {Linea(1, 100, 0, 4.5)}, "0", {"100,00", "0,00", "100,00", "4,00", "0,00", "104,00"}},
        {"base 0,125", {Linea(1, 0.125, 0, 0)}, "0", {"0,13", "0,00", "0,13", "0,00", "0,00", "0,13"}},
        // the total adds the rounded values: 0,13 + 0,03, not 0,15125 rounded
        {"total de lo mostrado", {Linea(1, 0.125, 0, 21)}, "0", {"0,13", "0,00", "0,13", "0,03", "0,00", "0,16"}},
        {"grupos por tipo", {Linea(2, 50, 0, 21), Linea(1, 40, 25, 10), Linea(1, 10, 0, 4), Linea(1, 7, 0, 0)}, "19",
            {"157,00", "10,00", "147,00", "24,40", "27,93", "143,47"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(EnPantalla(invoice::CalcularTotales(c.lineas, c.tasa)), c.esperado);
    }
}

TEST(CalcularTotales, ElExentoNoCuentaSoloElTipo)
{
    InvoiceLine l = Linea(3, 10, 10, 21);
    l.exento = true;
    EXPECT_EQ(invoice::FormatearPantalla(invoice::CalcularTotales({l}, "0").iva), "5,67");
}

TEST(CalcularTotales, DescuentoVacioCuentaComoCero)
{
    InvoiceLine l; // never stored: no discount amount
    l.total = 10;
    EXPECT_EQ(
        EnPantalla(invoice::CalcularTotales({l}, "0")), (Textos {"10,00", "0,00", "10,00", "2,10", "0,00", "12,10"}));
}

// The calculator follows a Memoria through its observer, as the window does.
struct Factura
{
    Memoria memoria;
    invoice::CalculadoraTotales calculadora;
    Factura()
    {
        memoria.Observar([this](const Memoria::Aviso& a) { calculadora.Actualizar(memoria.Filas(), a); });
    }
    void Anadir(const InvoiceLine& valores)
    {
        memoria.Anadir();
        memoria.Modificar([&](InvoiceLine& l) { l = valores; });
        memoria.Guardar();
    }
};

TEST(CalculadoraTotales, EliminarLaUnicaFilaDejaTodoACero)
{
    Factura f;
    f.Anadir(Linea(3, 10, 10, 21));
    EXPECT_EQ(EnPantalla(f.calculadora.Valores("15")).total, "28,62");
    f.memoria.Eliminar();
    EXPECT_EQ(EnPantalla(f.calculadora.Valores("15")), (Textos {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}));
}

bool MismosBits(const invoice::Totales& a, const invoice::Totales& b)
{
    const double x[] = {a.bruto, a.descuento, a.base, a.iva, a.irpf, a.total};
    const double y[] = {b.bruto, b.descuento, b.base, b.iva, b.irpf, b.total};
    for (int i = 0; i < 6; ++i)
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    return true;
}

bool MismosBits(const invoice::SumasTotales& a, const invoice::SumasTotales& b)
{
    const double x[] = {a.base, a.descuento, a.grupo21, a.grupo10, a.grupo4, a.grupo0};
    const double y[] = {b.base, b.descuento, b.grupo21, b.grupo10, b.grupo4, b.grupo0};
    for (int i = 0; i < 6; ++i)
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    return a.filas == b.filas;
}

TEST(CalculadoraTotales, IncrementalIgualAlRecorridoCompleto)
{
    std::mt19937_64 azar(20240615);
    std::uniform_real_distribution<double> cantidad(-5, 50), precio(0, 2000), dto(0, 60);
    const double tipos[] = {0, 4, 10, 21, 5, 10.5, 21.5};
    std::uniform_int_distribution<int> tipo(0, 6);
    Factura f;
    for (int i = 0; i < 3000; ++i) {
        f.Anadir(Linea(cantidad(azar), precio(azar), dto(azar), tipos[tipo(azar)]));
        if (i % 500 == 250) {
            // an edit and a delete in the middle walk again; appending carries on from there
            f.memoria.IrA(static_cast<std::size_t>(i / 2));
            f.memoria.Modificar([&](InvoiceLine& l) { l.precio = precio(azar); });
            f.memoria.Guardar();
            f.memoria.IrA(static_cast<std::size_t>(i / 3));
            f.memoria.Eliminar();
        }
        invoice::SumasTotales completas;
        for (const InvoiceLine& l : f.memoria.Filas())
            invoice::SumarFila(completas, l);
        ASSERT_TRUE(MismosBits(f.calculadora.Sumas(), completas)) << "fila " << i;
        for (const char* tasa : {"0", "15", "19"})
            ASSERT_TRUE(MismosBits(f.calculadora.Valores(tasa), invoice::CalcularTotales(f.memoria.Filas(), tasa)))
                << "fila " << i << " tasa " << tasa;
    }
}

} // namespace
