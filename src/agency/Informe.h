#pragma once
// What a round of sending tells the user: one line per record, a summary, and the exit code of the command
// line's `send` (0 when every record is Correcto, 1 otherwise).

#include "agency/Cola.h"

#include <string>
#include <vector>

namespace agencia {

// "F-2024-001: Correcto", "F-2024-002: Incorrecto (1100) words", "F-2024-003 (anulación): pendiente".
std::vector<std::string> LineasDeEnvio(const ResultadoEnvio& resultado);
// "3 registros enviados: 2 correctos, 1 incorrecto, 0 aceptados con errores; 0 pendientes." and, when the round
// ended early, why.
std::string ResumenDeEnvio(const ResultadoEnvio& resultado);
int CodigoDeSalida(const ResultadoEnvio& resultado);

// The state's word as the agency writes it.
std::string_view NombreEstado(EstadoRegistro estado);

} // namespace agencia
