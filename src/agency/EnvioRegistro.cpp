/*
 * Adapts the issued-invoice register to the queue's store interface: pending rows are turned into
 * queue records, stored queue values are parsed through LeerValoresCola, and answers are turned
 * into register rows saved together with the serialised queue state in one GuardarRespuestas call.
 */
#include "agency/EnvioRegistro.h"

#include <string>

namespace agencia {

namespace {

// Any value not matched falls through to Incorrecto, so an unexpected status is never saved as
// accepted.
registro::EstadoEnvio EstadoDelRegistro(EstadoRegistro e)
{
    switch (e) {
    case EstadoRegistro::Correcto:
        return registro::EstadoEnvio::Correcto;
    case EstadoRegistro::AceptadoConErrores:
        return registro::EstadoEnvio::AceptadoConErrores;
    case EstadoRegistro::Incorrecto:
        break;
    }
    return registro::EstadoEnvio::Incorrecto;
}

} // namespace

AlmacenRegistro::AlmacenRegistro(registro::RegistroFacturas& registro)
    : m_registro(registro)
{ }

std::vector<RegistroEnCola> AlmacenRegistro::Pendientes(std::size_t maximo)
{
    std::vector<RegistroEnCola> r;
    // The fragment is moved out of the register's row, which is discarded right after.
    for (registro::Pendiente& p : m_registro.Pendientes(maximo))
        r.push_back({p.id, std::move(p.xml)});
    return r;
}

std::size_t AlmacenRegistro::ContarPendientes()
{
    return static_cast<std::size_t>(m_registro.ContarPendientes());
}

EstadoCola AlmacenRegistro::LeerCola()
{
    // Each key is looked up one at a time in the register's queue table; missing keys are handled
    // by LeerValoresCola.
    return LeerValoresCola([this](std::string_view clave) { return m_registro.ValorCola(clave); });
}

void AlmacenRegistro::Guardar(const std::vector<Anotacion>& respuestas, const EstadoCola& cola)
{
    std::vector<registro::RespuestaEnvio> filas;
    filas.reserve(respuestas.size());
    for (const Anotacion& a : respuestas)
        filas.push_back({a.id, EstadoDelRegistro(a.estado), a.codigo == 0 ? std::string() : std::to_string(a.codigo),
            a.descripcion, a.csv});
    m_registro.GuardarRespuestas(filas, ValoresCola(cola));
}

// Name and tax id come from the register's message header, in that order.
Obligado ObligadoDeRegistro(registro::RegistroFacturas& registro)
{
    const registro::Cabecera c = registro.CabeceraMensaje();
    return {c.nombre, c.nif};
}

// Any environment other than test maps to production.
EntornoAgencia EntornoDeRegistro(const registro::RegistroFacturas& registro)
{
    return registro.EntornoRegistro() == registro::Entorno::Pruebas ? EntornoAgencia::Pruebas
                                                                    : EntornoAgencia::Produccion;
}

} // namespace agencia
