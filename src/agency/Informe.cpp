/*
 * Turns a sending round's result into text for the user and an exit status: one line per record, a
 * summary with counts by status and pending, and 0 only when everything sent came back as
 * Correcto.
 */
#include "agency/Informe.h"

namespace agencia {

namespace {

// E.g. (1, "pendiente", "pendientes") gives "1 pendiente"; 0 and 2 take the plural.
std::string Contar(std::size_t n, std::string_view singular, std::string_view plural)
{
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

} // namespace

std::string_view NombreEstado(EstadoRegistro estado)
{
    switch (estado) {
    case EstadoRegistro::Correcto:
        return "Correcto";
    case EstadoRegistro::AceptadoConErrores:
        return "AceptadoConErrores";
    case EstadoRegistro::Incorrecto:
        return "Incorrecto";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::vector<std::string> LineasDeEnvio(const ResultadoEnvio& resultado)
{
    std::vector<std::string> lineas;
    for (const LineaEnvio& l : resultado.lineas) {
        std::string texto = l.id.numSerie;
        if (l.id.anulacion) texto += " (anulación)";
        texto += ": ";
        // A record without a final answer shows "pendiente"; e.g. "A-7 (anulación): Incorrecto
        // (4102) text".
        texto += l.estado ? NombreEstado(*l.estado) : "pendiente";
        if (l.codigo != 0) texto += " (" + std::to_string(l.codigo) + ")";
        if (!l.descripcion.empty()) texto += " " + l.descripcion;
        lineas.push_back(std::move(texto));
    }
    return lineas;
}

std::string ResumenDeEnvio(const ResultadoEnvio& resultado)
{
    std::size_t correctos = 0, conErrores = 0, incorrectos = 0;
    for (const LineaEnvio& l : resultado.lineas) {
        if (!l.estado) continue;
        correctos += *l.estado == EstadoRegistro::Correcto;
        conErrores += *l.estado == EstadoRegistro::AceptadoConErrores;
        incorrectos += *l.estado == EstadoRegistro::Incorrecto;
    }
    // The answered total counts only lines with a status; pending comes from the round's end
    // count, not from the lines.
    std::string texto = Contar(correctos + conErrores + incorrectos, "registro contestado", "registros contestados")
        + ": " + Contar(correctos, "correcto", "correctos") + ", "
        + Contar(conErrores, "aceptado con errores", "aceptados con errores") + ", "
        + Contar(incorrectos, "incorrecto", "incorrectos") + "; "
        + Contar(resultado.pendientes, "pendiente", "pendientes") + ".";
    // The reason is added on its own line only when the round did not end as Hecho.
    if (resultado.fin != ResultadoEnvio::Fin::Hecho && !resultado.mensaje.empty()) texto += "\n" + resultado.mensaje;
    return texto;
}

int CodigoDeSalida(const ResultadoEnvio& resultado)
{
    if (resultado.fin != ResultadoEnvio::Fin::Hecho || resultado.pendientes != 0) return 1;
    for (const LineaEnvio& l : resultado.lineas)
        if (l.estado != EstadoRegistro::Correcto) return 1;
    return 0;
}

} // namespace agencia
