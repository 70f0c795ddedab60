/*
 * Builds the copy's data from the register rather than from the invoice alone. DatosDeRegistro
 * reads both the issued document and its row, and EscribirCopiaDeRegistro turns a register
 * exception or an unknown number into a Spanish reason before passing the data on to
 * EscribirCopia.
 */
#include "copy/CopiaRegistro.h"

#include <utility>

namespace copia {

std::optional<DatosCopia> DatosDeRegistro(registro::RegistroFacturas& registro, std::string_view numSerie)
{
    std::optional<registro::Emision> e = registro.Documento(numSerie);
    const std::optional<registro::Emitida> fila = registro.Buscar(numSerie);
    // Both reads must find the number; if either finds nothing, there is no copy.
    if (!e || !fila) return std::nullopt;
    DatosCopia d;
    d.numSerie = e->numSerie;
    d.nifEmisor = e->factura.emisor.nif;
    d.fechaExpedicion = e->factura.fechaFactura;
    d.importeTotal = e->importeTotal;
    d.pruebas = registro.EntornoRegistro() == registro::Entorno::Pruebas;
    d.anulada = fila->anulada;
    // Moved last, because the fields above still read from e->factura.
    d.factura = std::move(e->factura);
    return d;
}

bool EscribirCopiaDeRegistro(
    registro::RegistroFacturas& registro, std::string_view numSerie, base::ArchivoAtomico& destino, std::string& error)
{
    std::optional<DatosCopia> datos;
    try {
        datos = DatosDeRegistro(registro, numSerie);
    } catch (const registro::ErrorRegistro& e) {
        error = e.what();
        return false;
    }
    if (!datos) {
        error = "No hay ninguna factura " + std::string(numSerie) + " en el registro.";
        return false;
    }
    return EscribirCopia(*datos, destino, error);
}

} // namespace copia
