/*
 * Checks the invoice totals. CalcularTotales turns lines and a withholding rate given as text into
 * six amounts. CalcularImportes works in hundredths and keeps one VAT group per rate.
 * CalculadoraTotales keeps its sums up to date from a Memoria's change notices. The random test
 * drives a Memoria through adds, edits, inserts and deletes, and compares the calculator with a
 * full recount after every step.
 */
#include "invoice/Totales.h"
#include "core/FacturaPrueba.h"
#include "invoice/Conversiones.h"
#include "invoice/Memoria.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using invoice::InvoiceLine;
using invoice::Memoria;

using prueba::Linea;

// The six screen texts go in one value so a case is checked with a single comparison and prints
// readably when it fails.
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

// FormatearPantalla writes a decimal comma, as the expected texts show.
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
    // Line arguments are quantity, price, discount percent and VAT rate. For example, 3 x 10 gives
    // 30, the 10 % discount is 3 and the base 27. VAT at 21 % is 5.67, for a total of 32.67. A
    // rate of 15 withholds 4.05, leaving 28.62. A missing rate and the text "15.0" both withhold
    // nothing.
    const Caso casos[] = {
        {"tabla vacia", {}, "0", {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}},
        {"3 x 10 al 10 %", {Linea(3, 10, 10, 21)}, "0", {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        {"con retencion 15", {Linea(3, 10, 10, 21)}, "15", {"30,00", "3,00", "27,00", "5,67", "4,05", "28,62"}},
        {"sin entrada elegida", {Linea(3, 10, 10, 21)}, std::nullopt,
            {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        {"retencion que no es numero", {Linea(3, 10, 10, 21)}, "15.0",
            {"30,00", "3,00", "27,00", "5,67", "0,00", "32,67"}},
        // every rate a line carries makes its own group
        {"tipo 5", {Linea(1, 100, 0, 5)}, "0", {"100,00", "0,00", "100,00", "5,00", "0,00", "105,00"}},
        {"tipo 10,5", {Linea(1, 100, 0, 10.5)}, "0", {"100,00", "0,00", "100,00", "10,50", "0,00", "110,50"}},
        {"tipo 21,5", {Linea(1, 100, 0, 21.5)}, "0", {"100,00", "0,00", "100,00", "21,50", "0,00", "121,50"}},
        {"tipo 2", {Linea(1, 100, 0, 2)}, "0", {"100,00", "0,00", "100,00", "2,00", "0,00", "102,00"}},
        {"base 0,125", {Linea(1, 0.125, 0, 0)}, "0", {"0,13", "0,00", "0,13", "0,00", "0,00", "0,13"}},
        {"total de lo redondeado", {Linea(1, 0.125, 0, 21)}, "0", {"0,13", "0,00", "0,13", "0,03", "0,00", "0,16"}},
        {"grupos por tipo", {Linea(2, 50, 0, 21), Linea(1, 40, 25, 10), Linea(1, 10, 0, 4), Linea(1, 7, 0, 0)}, "19",
            {"157,00", "10,00", "147,00", "24,40", "27,93", "143,47"}},
        // the lines add up to the base: 0,87 + 0,87, and the VAT is that of the group
        {"dos lineas de 1,02 al 15 %", {Linea(1, 1.02, 15, 21), Linea(1, 1.02, 15, 21)}, "0",
            {"2,04", "0,30", "1,74", "0,37", "0,00", "2,11"}},
        {"medios centimos", {Linea(5, 0.895, 0, 0), Linea(1, 5.88, 12.5, 0), Linea(1, 47.7, 0, 5)}, "0",
            {"58,06", "0,74", "57,32", "2,39", "0,00", "59,71"}},
        {"abono: total negativo", {Linea(1, 10, 0, 21), Linea(1, -60, 0, 21)}, "15",
            {"-50,00", "0,00", "-50,00", "-10,50", "-7,50", "-53,00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(EnPantalla(invoice::CalcularTotales(c.lineas, c.tasa)), c.esperado);
    }
}

TEST(CalcularTotales, LaCausaDeExencionNoCuentaSoloElTipo)
{
    InvoiceLine l = Linea(3, 10, 10, 21);
    // Setting an exemption cause does not zero the VAT; the line's rate alone decides it.
    l.causaExencion = "E1";
    EXPECT_EQ(invoice::FormatearPantalla(invoice::CalcularTotales({l}, "0").iva), "5,67");
}

TEST(CalcularImportes, UnGrupoPorTipoDelMayorAlMenor)
{
    // Rates and amounts are in hundredths, and the second argument is the withholding rate. The
    // 10.5 % group has a base of 13.00, and its VAT of 1.365 rounds to 1.37. The groups come out
    // from the highest rate down to 0 %.
    const invoice::ImportesFactura r = invoice::CalcularImportes(
        {Linea(1, 10, 0, 10.5), Linea(1, 100, 0, 0), Linea(1, 20, 0, 21), Linea(1, -20, 0, 21), Linea(1, 3, 0, 10.5)},
        0);
    using G = invoice::GrupoIva;
    // A group whose lines cancel out is still a group.
    EXPECT_EQ(r.grupos, (std::vector<G> {G {2100, 0, 0}, G {1050, 1300, 137}, G {0, 10000, 0}}));
    EXPECT_EQ(r.iva, 137);
    EXPECT_EQ(r.base, 11300);
    EXPECT_EQ(r.total, 11437);
}

// The calculator follows a Memoria through its observer, as the window does.
struct Factura
{
    // The callback passes every change notice and the current rows to the calculator, so the
    // calculator always mirrors this Memoria.
    Memoria memoria;
    invoice::CalculadoraTotales calculadora;
    Factura()
    {
        memoria.Observar([this](const Memoria::Aviso& a) { calculadora.Actualizar(memoria.Filas(), a); });
    }
    // Adds a row at the end, overwrites it with `valores` and saves it, the same add, edit and
    // save sequence an edit goes through.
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
    // The same line and rate as the table case with withholding 15, so the total is 28.62.
    EXPECT_EQ(EnPantalla(f.calculadora.Valores("15")).total, "28,62");
    f.memoria.Eliminar();
    // Deleting the last row must bring every sum back to zero rather than leave the old amounts
    // behind.
    EXPECT_EQ(EnPantalla(f.calculadora.Valores("15")), (Textos {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}));
}

TEST(CalculadoraTotales, CadaCambioIgualAlRecorridoCompleto)
{
    // A fixed seed makes a failing step happen again at the same index on every run. Quantities
    // can be negative so credit lines are covered too.
    std::mt19937_64 azar(20240615);
    std::uniform_real_distribution<double> cantidad(-5, 50), precio(0, 2000), dto(0, 60);
    const double tipos[] = {0, 4, 10, 21, 5, 10.5, 21.5};
    std::uniform_int_distribution<int> tipo(0, 6), accion(0, 9);
    Factura f;
    for (int i = 0; i < 3000; ++i) {
        // Called only when rows exist: an empty Memoria always takes the default branch, which
        // avoids a modulo by zero.
        const auto fila = [&] { return static_cast<std::size_t>(azar() % f.memoria.Filas().size()); };
        // The action draws from 0 to 9: values 1 to 3 edit, delete or insert, and all other values
        // append, so the table tends to grow.
        switch (f.memoria.Filas().empty() ? 0 : accion(azar)) {
        case 1: // an edit in the middle, which may move the row to another group
            f.memoria.IrA(fila());
            f.memoria.Modificar([&](InvoiceLine& l) {
                l.precio = precio(azar);
                l.iva = tipos[tipo(azar)];
            });
            f.memoria.Guardar();
            break;
        case 2:
            f.memoria.IrA(fila());
            f.memoria.Eliminar();
            break;
        case 3: // a new row inserted in the middle
            f.memoria.IrA(fila());
            f.memoria.Insertar();
            f.memoria.Modificar([&](InvoiceLine& l) { l = Linea(cantidad(azar), precio(azar), dto(azar), 21); });
            f.memoria.Guardar();
            break;
        default:
            f.Anadir(Linea(cantidad(azar), precio(azar), dto(azar), tipos[tipo(azar)]));
        }
        // Recounts every row from scratch, giving the reference the incremental sums must equal.
        invoice::SumasTotales completas;
        for (const InvoiceLine& l : f.memoria.Filas())
            invoice::SumarFila(completas, l);
        ASSERT_TRUE(f.calculadora.Sumas() == completas) << "paso " << i;
        // The amounts are also compared for three withholding rates, through the same TasaIrpf
        // parsing the calculator receives.
        for (const char* tasa : {"0", "15", "19"})
            ASSERT_EQ(
                f.calculadora.Importes(tasa), invoice::CalcularImportes(f.memoria.Filas(), invoice::TasaIrpf(tasa)))
                << "paso " << i << " tasa " << tasa;
    }
}

} // namespace
