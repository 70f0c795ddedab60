#pragma once
// The invoice's line table: stored rows plus at most one row in progress (a new row, or a stored row being
// edited), with the amounts computed when a row is stored. The grid model wraps it; the import fills it.

#include "invoice/Invoice.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace invoice {

inline constexpr const char* kMensajeTablaVacia = "No hay ninguna línea que eliminar";

// Row amounts when a row is stored, in order, each to the cent: Importe = R(Cantidad x Precio), DESCUENTO =
// R(Dto x Importe / 100), Total = Importe - DESCUENTO, the rate R(iva) and the VAT R(Total x iva / 100). A rate
// of 0 marks the row exempt for good.
void MemoriaBeforePost(InvoiceLine& linea);
// Amounts shown while a row is edited: Importe, DESCUENTO and Total as storing the row will give them.
void ImportesEnEdicion(InvoiceLine& linea);
// The values a row starts with.
InvoiceLine LineaNueva();

class Memoria
{
public:
    enum class Estado { Navegar, Insertar, Editar };

    struct Aviso
    {
        enum class Tipo { Guardada, Eliminada, Vaciada };
        Tipo tipo;
        std::size_t fila = 0; // index among the stored rows
        bool nueva = false; // a stored row that was a new row
        // The row as it was before an edited row was stored or a row deleted; only while observers are told.
        const InvoiceLine* anterior = nullptr;
    };
    using Observador = std::function<void(const Aviso&)>;

    enum class ResultadoEliminar { Eliminada, Descartada, TablaVacia };

    static constexpr std::size_t kNinguna = static_cast<std::size_t>(-1);

    // Rows as the grid shows them: the stored rows, with the row in progress in its place.
    std::size_t NumFilas() const;
    const InvoiceLine& Fila(std::size_t i) const;
    // Stored rows only, in order.
    const std::vector<InvoiceLine>& Filas() const
    {
        return m_filas;
    }
    Estado EstadoActual() const
    {
        return m_estado;
    }
    // Index (as the grid shows rows) of the current row; kNinguna when the table is empty.
    std::size_t Actual() const
    {
        return m_actual;
    }
    bool Modificada() const
    {
        return m_modificada;
    }

    // New row at the end (Anadir) or before the current row (Insertar; at the end on an empty table), with the
    // values of a new row; it becomes current. The row in progress is finished first.
    void Anadir();
    void Insertar();
    // Changes the current row; a stored row starts being edited. False when there is no current row.
    bool Modificar(const std::function<void(InvoiceLine&)>& cambio);
    // Leaving a grid column: the amounts while editing. Nothing when no row is in progress.
    void SalirDeColumna();
    // Stores the row in progress. False when there is none.
    bool Guardar();
    // Drops the row in progress: a new row disappears, an edited row gets its stored values back.
    bool Cancelar();
    // Deletes the current row; a row never stored is just discarded.
    ResultadoEliminar Eliminar();
    // Makes row `fila` (as shown before the move) current, finishing the row in progress unless it is that
    // same row. Returns the index of the reached row, or kNinguna when `fila` is out of range.
    std::size_t IrA(std::size_t fila);
    // Before walking the rows from the first: an edited or changed new row is stored, an untouched new row
    // is discarded.
    void PrepararRecorrido();
    // Empties the table.
    void Vaciar();
    // Empties the table as Vaciar does, handing over the stored rows instead of destroying them (a snapshot
    // of a long table without copying it).
    std::vector<InvoiceLine> SacarFilas();
    void Reservar(std::size_t filas);

    // Observers hear of every store and delete, after the fact, in the order they registered.
    int Observar(Observador observador);
    void DejarDeObservar(int id);

private:
    void Nueva(std::size_t pos);
    void Terminar();
    void Descartar();
    void Avisar(const Aviso& aviso);

    std::vector<InvoiceLine> m_filas;
    Estado m_estado = Estado::Navegar;
    InvoiceLine m_buffer;
    std::size_t m_posNueva = 0; // where a new row sits among the stored rows
    std::size_t m_actual = kNinguna;
    bool m_modificada = false;
    std::vector<std::pair<int, Observador>> m_observadores;
    int m_siguienteId = 0;
};

} // namespace invoice
