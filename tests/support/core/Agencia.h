#pragma once
// The tax agency's side for tests of the sending: billing records as the register stores them, the agency's
// answers (RespuestaSuministro or a SOAP Fault) to a request; ValidarMensajeAgencia checks them against the agency's
// schemas.

#include "core/ValidarXsd.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prueba {

inline constexpr const char* kNifPrueba = "B27000001";

// A valid RegistroAlta, or a RegistroAnulacion of that invoice, declaring its own namespace.
std::string RegistroAltaPrueba(std::string_view numSerie, std::string_view nif = kNifPrueba);
std::string RegistroAnulacionPrueba(std::string_view numSerie, std::string_view nif = kNifPrueba);

struct RegistroRecibido
{
    std::string nif;
    std::string numSerie;
    std::string fecha;
    bool anulacion = false;
};

struct PeticionAgencia
{
    bool incidencia = false; // Cabecera/RemisionVoluntaria/Incidencia is S
    std::vector<RegistroRecibido> registros;
};
PeticionAgencia LeerPeticion(std::string_view sobre);

// What the agency says of one record.
struct Contestacion
{
    std::string estado = "Correcto"; // Correcto, AceptadoConErrores, Incorrecto
    int codigo = 0;
    std::string descripcion;
    std::string duplicado; // EstadoRegistroDuplicado of the record it holds; empty when it is no duplicate
};

// The agency's answer to `sobre`: one RespuestaLinea per record, as `decidir` says, TiempoEsperaEnvio `espera`.
std::string RespuestaAgencia(
    std::string_view sobre, const std::function<Contestacion(const RegistroRecibido&)>& decidir, int espera = 60);
// A SOAP 1.1 Fault with faultcode env:`tipo` (Client, Server).
std::string FalloSoap(std::string_view tipo, std::string_view texto);

} // namespace prueba
