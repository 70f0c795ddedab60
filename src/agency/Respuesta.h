#pragma once
// The agency's answer to a message of records, read from the HTTP body: the answer itself
// (RespuestaRegFactuSistemaFacturacion) or a SOAP 1.1 Fault, and anything else as unreadable.

#include "agency/Mensaje.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agencia {

enum class EstadoRegistro {
    Correcto,
    AceptadoConErrores, // stored by the agency, to be corrected
    Incorrecto, // not stored
};

struct LineaRespuesta
{
    IdRegistro id;
    EstadoRegistro estado = EstadoRegistro::Incorrecto;
    int codigo = 0; // CodigoErrorRegistro, 0 when none
    std::string descripcion;
    // A record the agency already holds: the state and error of the one it holds.
    bool duplicado = false;
    std::string estadoDuplicado; // Correcta, AceptadaConErrores, Anulada
    int codigoDuplicado = 0;
    std::string descripcionDuplicado;
};

struct Respuesta
{
    enum class Tipo {
        Respuesta, // the answer, with a state per record
        FalloCliente, // a Fault that is not of type Server: the message is refused, sending it again will not help
        FalloServidor, // a Fault of type Server: send again
        Ilegible, // not the agency's answer: send again
    };
    Tipo tipo = Tipo::Ilegible;
    std::string csv;
    std::optional<int> tiempoEspera; // seconds
    std::string estadoEnvio; // Correcto, ParcialmenteCorrecto, Incorrecto
    std::vector<LineaRespuesta> lineas;
    std::string fallo; // the Fault's faultstring, or why the body could not be read
};

Respuesta LeerRespuesta(std::string_view cuerpo);

} // namespace agencia
