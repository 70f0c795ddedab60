#include "invoice/Memoria.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace invoice {

void MemoriaBeforePost(InvoiceLine& linea)
{
    // Each step reads what the step before wrote.
    CentimosLinea& c = linea.centimos;
    c.importe = RedondearProducto(linea.cantidad, linea.precio);
    c.descuento = Porcentaje(c.importe, linea.dto);
    c.total = Acotar(static_cast<Entero128>(c.importe) - c.descuento);
    c.tasa = RedondearCentimos(linea.iva);
    // A cause of exemption belongs to a line without VAT only.
    if (c.tasa != 0) linea.causaExencion.clear();
    // A rate that is not a number stays as it is, for the check before writing to name.
    if (std::isfinite(linea.iva)) linea.iva = EnEuros(c.tasa);
    c.iva = PorcentajeCentesimas(c.total, c.tasa);
    linea.importe = EnEuros(c.importe);
    linea.descuento = EnEuros(c.descuento);
    linea.total = EnEuros(c.total);
}

void ImportesEnEdicion(InvoiceLine& linea)
{
    // What storing will give, so that the grid never shows one figure while a row is edited and another after.
    InvoiceLine guardada = linea;
    MemoriaBeforePost(guardada);
    linea.importe = guardada.importe;
    linea.descuento = guardada.descuento;
    linea.total = guardada.total;
}

InvoiceLine LineaNueva()
{
    return InvoiceLine {};
}

std::size_t Memoria::NumFilas() const
{
    return m_filas.size() + (m_estado == Estado::Insertar ? 1 : 0);
}

const InvoiceLine& Memoria::Fila(std::size_t i) const
{
    if (m_estado == Estado::Insertar) {
        if (i == m_posNueva) return m_buffer;
        return m_filas.at(i > m_posNueva ? i - 1 : i);
    }
    if (m_estado == Estado::Editar && i == m_actual) return m_buffer;
    return m_filas.at(i);
}

void Memoria::Anadir()
{
    Terminar();
    Nueva(m_filas.size());
}

void Memoria::Insertar()
{
    Terminar();
    Nueva(m_actual == kNinguna ? m_filas.size() : m_actual);
}

void Memoria::Nueva(std::size_t pos)
{
    m_posNueva = pos;
    m_buffer = LineaNueva();
    m_estado = Estado::Insertar;
    m_modificada = false;
    m_actual = m_posNueva;
}

bool Memoria::Modificar(const std::function<void(InvoiceLine&)>& cambio)
{
    if (m_actual == kNinguna) return false;
    if (m_estado == Estado::Navegar) {
        m_buffer = m_filas[m_actual];
        m_estado = Estado::Editar;
    }
    cambio(m_buffer);
    m_modificada = true;
    return true;
}

void Memoria::SalirDeColumna()
{
    if (m_estado == Estado::Navegar) return;
    const InvoiceLine antes = m_buffer;
    ImportesEnEdicion(m_buffer);
    // Recomputing values that do not change leaves an untouched new row untouched, so leaving the grid
    // still discards it.
    if (m_buffer.importe != antes.importe || m_buffer.total != antes.total
        || m_buffer.descuento.value_or(0) != antes.descuento.value_or(0))
        m_modificada = true;
}

bool Memoria::Guardar()
{
    if (m_estado == Estado::Navegar) return false;
    MemoriaBeforePost(m_buffer);
    Aviso aviso {Aviso::Tipo::Guardada, m_actual, m_estado == Estado::Insertar};
    // The replaced row lives on until the observers have heard, so that they can take it out of their sums.
    InvoiceLine anterior;
    if (m_estado == Estado::Insertar) {
        m_filas.insert(m_filas.begin() + static_cast<std::ptrdiff_t>(m_posNueva), std::move(m_buffer));
        aviso.fila = m_posNueva;
        m_actual = m_posNueva;
    } else {
        anterior = std::exchange(m_filas[m_actual], std::move(m_buffer));
        aviso.anterior = &anterior;
    }
    m_buffer = InvoiceLine {};
    m_estado = Estado::Navegar;
    m_modificada = false;
    Avisar(aviso);
    return true;
}

void Memoria::Descartar()
{
    if (m_estado == Estado::Insertar) m_actual = m_filas.empty() ? kNinguna : std::min(m_posNueva, m_filas.size() - 1);
    m_buffer = InvoiceLine {};
    m_estado = Estado::Navegar;
    m_modificada = false;
}

bool Memoria::Cancelar()
{
    if (m_estado == Estado::Navegar) return false;
    Descartar();
    return true;
}

Memoria::ResultadoEliminar Memoria::Eliminar()
{
    if (m_estado == Estado::Insertar) {
        Descartar();
        return ResultadoEliminar::Descartada;
    }
    if (m_actual == kNinguna) return ResultadoEliminar::TablaVacia;
    // Pending changes of the row go with it.
    Descartar();
    const std::size_t fila = m_actual;
    const InvoiceLine borrada = std::move(m_filas[fila]);
    m_filas.erase(m_filas.begin() + static_cast<std::ptrdiff_t>(fila));
    m_actual = m_filas.empty() ? kNinguna : std::min(fila, m_filas.size() - 1);
    Avisar(Aviso {Aviso::Tipo::Eliminada, fila, false, &borrada});
    return ResultadoEliminar::Eliminada;
}

void Memoria::Terminar()
{
    if (m_estado == Estado::Insertar && !m_modificada)
        Descartar();
    else
        Guardar();
}

std::size_t Memoria::IrA(std::size_t fila)
{
    if (fila >= NumFilas()) return kNinguna;
    if (fila == m_actual) return m_actual;
    const bool descartaNueva = m_estado == Estado::Insertar && !m_modificada;
    const std::size_t posNueva = m_posNueva;
    Terminar();
    if (descartaNueva && fila > posNueva) --fila;
    m_actual = fila;
    return m_actual;
}

void Memoria::PrepararRecorrido()
{
    Terminar();
}

void Memoria::Vaciar()
{
    m_filas.clear();
    m_buffer = InvoiceLine {};
    m_estado = Estado::Navegar;
    m_modificada = false;
    m_actual = kNinguna;
    Avisar(Aviso {Aviso::Tipo::Vaciada, 0, false});
}

std::vector<InvoiceLine> Memoria::SacarFilas()
{
    std::vector<InvoiceLine> filas = std::move(m_filas);
    m_filas.clear(); // a moved-from vector is only promised to be valid
    Vaciar();
    return filas;
}

void Memoria::Reservar(std::size_t filas)
{
    m_filas.reserve(filas);
}

int Memoria::Observar(Observador observador)
{
    m_observadores.emplace_back(m_siguienteId, std::move(observador));
    return m_siguienteId++;
}

void Memoria::DejarDeObservar(int id)
{
    std::erase_if(m_observadores, [id](const auto& o) { return o.first == id; });
}

void Memoria::Avisar(const Aviso& aviso)
{
    // A copy, so an observer may unsubscribe while being told.
    const auto observadores = m_observadores;
    for (const auto& o : observadores)
        o.second(aviso);
}

} // namespace invoice
