/*
 * Runs a corrected import file through the checks a new issue goes through. Only when all of them
 * pass and the file is of the same invoice does it ask the register to append the correction.
 * Every refusal, including a caught register exception, is returned as Spanish lines in Correccion
 * rather than thrown.
 */
#include "edicion/Correccion.h"

#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"
#include "register/Emitidas.h"

#include <optional>

namespace edicion {

Correccion CorregirDesdeFichero(registro::RegistroFacturas& registro, const std::filesystem::path& carpetaAjustes,
    std::string_view numSerie, const std::filesystem::path& fichero, const invoice::Fecha& hoy,
    std::chrono::system_clock::time_point ahora)
{
    Correccion c;
    const std::string numero(numSerie);
    try {
        const std::optional<invoice::Invoice> emitida = registro.Leer(numSerie);
        if (!emitida) {
            c.problemas.push_back("No hay ninguna factura " + numero + " en el registro.");
            return c;
        }
        std::string error;
        std::vector<facturae::Problema> problemas, avisos;
        const std::optional<invoice::Invoice> factura = FacturaImportada(
            carpetaAjustes, fichero, emitida->tasaIrpf.value_or("0"), hoy, error, problemas, &avisos);
        for (const facturae::Problema& p : avisos)
            c.avisos.push_back(importacion::TextoImportacion(p));
        // Each stage runs only while the one before found nothing. ComprobarEmision also needs
        // ComprobarDocumento to have left no error.
        if (factura && problemas.empty()) {
            problemas = importacion::ProblemasDeImportacion(*factura);
            if (problemas.empty()) problemas = importacion::ComprobarDocumento(*factura, error);
            if (error.empty() && problemas.empty()) problemas = registro::ComprobarEmision(*factura, hoy);
        }
        for (const facturae::Problema& p : problemas)
            c.problemas.push_back(importacion::TextoImportacion(p));
        if (!factura || !problemas.empty() || !error.empty()) {
            if (!error.empty()) c.problemas.push_back(error);
            c.problemas.push_back("No se ha corregido el registro de la factura " + numero + ".");
            return c;
        }
        // Checked only after every other check passes, so a file of another invoice is reported
        // only when it is otherwise valid.
        if (registro::NumSerie(*factura) != numSerie) {
            c.problemas.push_back("El fichero " + fichero.string() + " es de la factura " + registro::NumSerie(*factura)
                + ", no de la " + numero + ".");
            return c;
        }
        // Reached only with no problems and no error, so hecha is set only after the register
        // accepted the correction.
        registro.Corregir(*factura, ahora);
    } catch (const registro::ErrorRegistro& e) {
        c.problemas.push_back(e.what());
        return c;
    }
    c.hecha = true;
    return c;
}

} // namespace edicion
