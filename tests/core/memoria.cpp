/*
 * Tests Memoria, a table of invoice lines in which a row being added or edited is kept apart from
 * the stored rows until Guardar, IrA, Anadir or PrepararRecorrido stores it, and Cancelar brings
 * back the stored copy. Amounts are recomputed when a column is left and rounded to the cent on
 * storing through MemoriaBeforePost, so the pending row already shows what will be kept. Observers
 * registered with Observar are told of each stored, deleted or emptied row. Eliminar reports
 * whether there was nothing, an unsaved row or a stored row to remove.
 */
#include "invoice/Memoria.h"
#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using invoice::InvoiceLine;
using invoice::Memoria;
using Estado = Memoria::Estado;
using Tipo = Memoria::Aviso::Tipo;

// Records what the observers hear.
struct Oyente
{
    // Captures this, so every notice m sends after construction lands in this object's avisos.
    explicit Oyente(Memoria& m)
    {
        m.Observar([this](const Memoria::Aviso& a) { avisos.push_back(a); });
    }
    std::vector<Memoria::Aviso> avisos;
};

// Sets the four inputs of the current row in one Modificar call; iva defaults to 21, the rate a
// new row starts with.
void Poner(Memoria& m, double cantidad, double precio, double dto, double iva = 21)
{
    m.Modificar([&](InvoiceLine& l) {
        l.cantidad = cantidad;
        l.precio = precio;
        l.dto = dto;
        l.iva = iva;
    });
}

// Adds a row, fills it and stores it at once, leaving the table in Navegar with that row stored.
void AnadirGuardada(Memoria& m, const std::string& descripcion, double cantidad = 1, double precio = 1)
{
    m.Anadir();
    Poner(m, cantidad, precio, 0);
    m.Modificar([&](InvoiceLine& l) { l.descripcion = descripcion; });
    m.Guardar();
}

// Reads through Fila, so a pending unsaved row is included, unlike Filas, which holds only stored
// rows.
std::vector<std::string> Descripciones(const Memoria& m)
{
    std::vector<std::string> d;
    for (std::size_t i = 0; i < m.NumFilas(); ++i)
        d.push_back(m.Fila(i).descripcion);
    return d;
}

TEST(Memoria, FilaNuevaConSusValores)
{
    Memoria m;
    m.Anadir();
    ASSERT_EQ(m.NumFilas(), 1u);
    EXPECT_EQ(m.EstadoActual(), Estado::Insertar);
    EXPECT_TRUE(m.Filas().empty()); // visible, not stored yet
    const InvoiceLine& l = m.Fila(0);
    for (double v : {l.cantidad, l.precio, l.importe, l.dto, l.total})
        EXPECT_EQ(invoice::FormatearPantalla(v), "0,00");
    EXPECT_EQ(invoice::FormatearPantalla(l.iva), "21,00");
    EXPECT_FALSE(l.descuento.has_value());
    EXPECT_EQ(l.causaExencion, "");
    EXPECT_TRUE(l.descripcion.empty() && l.expediente.empty() && !l.fechaExpediente);
}

TEST(Memoria, ImportesAlEditarYAlGuardar)
{
    Memoria m;
    m.Anadir();
    // 3 x 10 with 10 % off: importe 30,00, discount 3 and total 27,00; at 21 % the line's VAT is
    // 27 x 0,21 = 5,67.
    Poner(m, 3, 10, 10);
    m.SalirDeColumna();
    // While editing, what storing will keep: one rounding, never one figure before and another after.
    EXPECT_EQ(invoice::FormatearPantalla(m.Fila(0).importe), "30,00");
    EXPECT_EQ(invoice::FormatearPantalla(m.Fila(0).total), "27,00");
    EXPECT_EQ(m.Fila(0).descuento, 3);

    ASSERT_TRUE(m.Guardar());
    const InvoiceLine& l = m.Filas().at(0);
    EXPECT_EQ(invoice::FormatearPantalla(l.importe), "30,00");
    EXPECT_EQ(invoice::FormatearGeneral(l.descuento.value()), "3");
    EXPECT_EQ(invoice::FormatearPantalla(l.total), "27,00");
    EXPECT_EQ(invoice::Redondear2(l.IvaLinea()), 5.67);
    EXPECT_EQ(m.EstadoActual(), Estado::Navegar);
}

TEST(Memoria, GuardarRedondeaCadaImporteAlCentimo)
{
    struct Caso
    {
        double cantidad, precio, dto, iva;
        invoice::CentimosLinea esperado; // importe, descuento, total, iva, tasa
    };
    // Each figure is rounded to the cent on its own, halves going up: 3 x 0,1 gives 30 cents,
    // 0,125 gives 13, and 7 x 1,15 = 8,05 less 2,6565 gives 266 off and 539 total, whose 10 % VAT
    // of 0,539 gives 54. Negative lines keep their sign, the rate is kept to two decimals (10,555
    // becomes 1056 hundredths), and a product out of range is held at kMaxCentimos.
    const Caso casos[] = {
        {3, 0.1, 0, 21, {30, 0, 30, 6, 2100}},
        {1, 0.125, 0, 21, {13, 0, 13, 3, 2100}},
        {5, 0.895, 0, 21, {448, 0, 448, 94, 2100}}, // 4,475 and 0,9408
        {7, 1.15, 33, 10, {805, 266, 539, 54, 1000}}, // 2,6565 off; 0,539 of VAT
        {1, 5.88, 12.5, 4, {588, 74, 514, 21, 400}}, // 0,735 off
        {1, 47.7, 0, 5, {4770, 0, 4770, 239, 500}}, // 2,385 of VAT
        {-2, 10, 10, 21, {-2000, -200, -1800, -378, 2100}},
        {1, 100, 0, 10.555, {10000, 0, 10000, 1056, 1056}}, // the rate too
        {1e308, 1e308, 0, 21,
            {invoice::kMaxCentimos, 0, invoice::kMaxCentimos, invoice::kMaxCentimos / 100 * 21, 2100}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.cantidad << " x " << c.precio << " - " << c.dto << "% al " << c.iva);
        InvoiceLine l;
        l.cantidad = c.cantidad;
        l.precio = c.precio;
        l.dto = c.dto;
        l.iva = c.iva;
        invoice::MemoriaBeforePost(l);
        const invoice::CentimosLinea& r = l.centimos;
        EXPECT_EQ(r.importe, c.esperado.importe);
        EXPECT_EQ(r.descuento, c.esperado.descuento);
        EXPECT_EQ(r.total, c.esperado.total);
        EXPECT_EQ(r.iva, c.esperado.iva);
        EXPECT_EQ(r.tasa, c.esperado.tasa);
        // The fields the grid shows hold the same amounts.
        EXPECT_EQ(l.importe, invoice::EnEuros(r.importe));
        EXPECT_EQ(l.descuento, invoice::EnEuros(r.descuento));
        EXPECT_EQ(l.total, invoice::EnEuros(r.total));
        // l.iva holds the rate, so it matches tasa; the line's VAT amount comes from IvaLinea
        // instead.
        EXPECT_EQ(l.iva, invoice::EnEuros(r.tasa));
        EXPECT_EQ(l.IvaLinea(), invoice::EnEuros(r.iva));
    }
}

// A 0 % line's cause is the user's choice: storing the row neither invents one nor takes one away.
TEST(Memoria, GuardarNoTocaLaCausaDeExencion)
{
    Memoria m;
    m.Anadir();
    Poner(m, 1, 5, 0, 0);
    m.Guardar();
    EXPECT_EQ(m.Filas()[0].causaExencion, "");
    m.Modificar([](InvoiceLine& l) { l.causaExencion = "N2"; });
    m.Guardar();
    EXPECT_EQ(m.Filas()[0].causaExencion, "N2");
}

TEST(Memoria, SalirDeColumnaSinEditarNoHaceNada)
{
    Memoria m;
    AnadirGuardada(m, "a", 3, 10);
    const InvoiceLine antes = m.Filas()[0];
    m.SalirDeColumna();
    EXPECT_EQ(m.EstadoActual(), Estado::Navegar);
    EXPECT_EQ(m.Fila(0).importe, antes.importe);
    EXPECT_EQ(m.Fila(0).total, antes.total);

    // Editing a stored row: the amounts shown are those the row will keep.
    m.Modificar([](InvoiceLine& l) { l.dto = 50; });
    // 50 % off 30,00 gives 15 off and 15 total on the pending copy, while the stored copy keeps
    // its total of 30.
    m.SalirDeColumna();
    EXPECT_EQ(m.Fila(0).importe, 30);
    EXPECT_EQ(m.Fila(0).total, 15);
    EXPECT_EQ(m.Fila(0).descuento, 15);
    EXPECT_EQ(m.Filas()[0].total, 30); // the stored row is untouched until stored
}

TEST(Memoria, Eliminar)
{
    Memoria m;
    Oyente oyente(m);
    // With no rows Eliminar changes nothing and reports TablaVacia; kMensajeTablaVacia is the text
    // for that case.
    EXPECT_EQ(m.Eliminar(), Memoria::ResultadoEliminar::TablaVacia);
    EXPECT_STREQ(invoice::kMensajeTablaVacia, "No hay ninguna línea que eliminar");

    m.Anadir();
    Poner(m, 1, 2, 0);
    // An unsaved new row is simply discarded and reported as Descartada.
    EXPECT_EQ(m.Eliminar(), Memoria::ResultadoEliminar::Descartada);
    EXPECT_EQ(m.NumFilas(), 0u);
    EXPECT_TRUE(oyente.avisos.empty()); // nothing stored, nothing to tell

    AnadirGuardada(m, "a");
    AnadirGuardada(m, "b");
    AnadirGuardada(m, "c");
    m.IrA(1);
    m.Modificar([](InvoiceLine& l) { l.descripcion = "b editada"; });
    oyente.avisos.clear();
    // The pending edit on "b" goes with the row; one Eliminada notice names index 1.
    EXPECT_EQ(m.Eliminar(), Memoria::ResultadoEliminar::Eliminada);
    EXPECT_EQ(Descripciones(m), (std::vector<std::string> {"a", "c"}));
    EXPECT_EQ(m.Actual(), 1u);
    ASSERT_EQ(oyente.avisos.size(), 1u);
    EXPECT_EQ(oyente.avisos[0].tipo, Tipo::Eliminada);
    EXPECT_EQ(oyente.avisos[0].fila, 1u);

    m.Eliminar();
    EXPECT_EQ(m.Actual(), 0u); // the last row went: the one before becomes current
    m.Eliminar();
    // Deleting the only row leaves no current row.
    EXPECT_EQ(m.Actual(), Memoria::kNinguna);
    EXPECT_EQ(m.Eliminar(), Memoria::ResultadoEliminar::TablaVacia);
}

TEST(Memoria, PrepararRecorrido)
{
    struct Caso
    {
        const char* nombre;
        bool cambiar;
        std::vector<std::string> filas;
    };
    const Caso casos[] = {
        {"fila nueva sin tocar", false, {"a"}},
        {"fila nueva cambiada", true, {"a", "nueva"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Memoria m;
        AnadirGuardada(m, "a");
        m.Anadir();
        m.SalirDeColumna(); // passing through columns is not a change
        if (c.cambiar) m.Modificar([](InvoiceLine& l) { l.descripcion = "nueva"; });
        // A changed pending row is stored and an untouched new one dropped; either way the table
        // ends in Navegar.
        m.PrepararRecorrido();
        EXPECT_EQ(m.EstadoActual(), Estado::Navegar);
        ASSERT_EQ(m.Filas().size(), c.filas.size());
        for (std::size_t i = 0; i < c.filas.size(); ++i)
            EXPECT_EQ(m.Filas()[i].descripcion, c.filas[i]);
    }

    Memoria m;
    AnadirGuardada(m, "a", 2, 5);
    m.Modificar([](InvoiceLine& l) { l.cantidad = 4; });
    // An edit on a stored row is stored as well, with its amounts recomputed: 4 x 5 = 20.
    m.PrepararRecorrido();
    EXPECT_EQ(m.Filas()[0].importe, 20);
}

TEST(Memoria, MoverseGuardaLaFilaPendiente)
{
    Memoria m;
    AnadirGuardada(m, "a");
    AnadirGuardada(m, "b");
    m.IrA(0);
    // Insertar puts the new row before the current one, at index 0, and makes it current.
    m.Insertar();
    EXPECT_EQ(Descripciones(m), (std::vector<std::string> {"", "a", "b"}));
    EXPECT_EQ(m.Actual(), 0u);

    // An untouched new row vanishes: row 2 as shown ("b") becomes row 1.
    EXPECT_EQ(m.IrA(2), 1u);
    EXPECT_EQ(m.Fila(m.Actual()).descripcion, "b");

    // Changing cantidad makes row 1 pending; IrA stores it before moving, so its importe becomes 2
    // x 1 = 2.
    m.Modificar([](InvoiceLine& l) { l.cantidad = 2; });
    EXPECT_EQ(m.IrA(0), 0u);
    EXPECT_EQ(m.Filas()[1].importe, 2); // stored on leaving

    m.Anadir();
    m.Modificar([](InvoiceLine& l) { l.descripcion = "c"; });
    m.Anadir(); // the changed row is stored before the next one starts
    EXPECT_EQ(m.Filas().back().descripcion, "c");
    // a, b, the stored c and the untouched new row: four as shown.
    EXPECT_EQ(m.NumFilas(), 4u);
    // An index past the end moves nowhere and returns kNinguna.
    EXPECT_EQ(m.IrA(9), Memoria::kNinguna);
}

TEST(Memoria, CancelarDevuelveLoGuardado)
{
    Memoria m;
    AnadirGuardada(m, "a", 3, 10);
    m.Modificar([](InvoiceLine& l) { l.cantidad = 99; });
    EXPECT_EQ(m.Fila(0).cantidad, 99);
    // Cancelar returns true when it undid an edit, restoring the stored values, and false when
    // nothing was pending.
    EXPECT_TRUE(m.Cancelar());
    EXPECT_EQ(m.Fila(0).cantidad, 3);
    EXPECT_FALSE(m.Cancelar());

    // Cancelling an added row drops it, and row 0 becomes current again.
    m.Anadir();
    m.Cancelar();
    EXPECT_EQ(m.NumFilas(), 1u);
    EXPECT_EQ(m.Actual(), 0u);
}

TEST(Memoria, AvisosTrasGuardarYEliminar)
{
    Memoria m;
    Oyente oyente(m);
    std::vector<int> orden;
    // The row replaced or deleted, as the observers see it while they are told.
    std::vector<std::string> anteriores;
    // Observar returns an id, which DejarDeObservar uses to remove this observer before Vaciar.
    const int id = m.Observar([&](const Memoria::Aviso& a) {
        orden.push_back(2);
        anteriores.push_back(
            a.anterior ? a.anterior->descripcion + "/" + invoice::FormatearGeneral(a.anterior->cantidad) : "-");
    });
    AnadirGuardada(m, "a");
    AnadirGuardada(m, "b");
    m.IrA(0);
    m.Modificar([](InvoiceLine& l) { l.cantidad = 2; });
    m.Guardar();
    m.IrA(1);
    m.Eliminar();
    m.DejarDeObservar(id);
    m.Vaciar();

    // Oyente hears five notices: rows "a" and "b" stored as new, the edit of row 0, the deletion
    // and the emptying. The second observer, removed before Vaciar, hears four, and sees no
    // anterior for new rows but the row as it was before the edit ("a/1") and before the deletion
    // ("b/1").
    ASSERT_EQ(oyente.avisos.size(), 5u);
    EXPECT_EQ(oyente.avisos[0].tipo, Tipo::Guardada);
    EXPECT_TRUE(oyente.avisos[1].nueva);
    EXPECT_EQ(oyente.avisos[1].fila, 1u);
    EXPECT_FALSE(oyente.avisos[2].nueva);
    EXPECT_EQ(oyente.avisos[2].fila, 0u);
    EXPECT_EQ(oyente.avisos[3].tipo, Tipo::Eliminada);
    EXPECT_EQ(oyente.avisos[4].tipo, Tipo::Vaciada);
    EXPECT_EQ(orden.size(), 4u);
    EXPECT_EQ(anteriores, (std::vector<std::string> {"-", "-", "a/1", "b/1"}));
    EXPECT_EQ(m.NumFilas(), 0u);
}

} // namespace
