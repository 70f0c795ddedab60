#pragma once
// "Generar Factura" with the register: the document check, the register's refusals, the invoice and its billing
// record stored in one transaction, then the document written from what was stored. The one road of the
// window and of brasvel-cli issue.

#include "facturae/Comprobacion.h"
#include "invoice/Invoice.h"
#include "register/Emitidas.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace base {
class ArchivoAtomico;
}

namespace importacion {

struct ResultadoEmision
{
    // Set once the invoice is in the register, even when its document could not be written afterwards.
    std::optional<registro::Emision> emision;
    bool documentoEscrito = false;
};

// Nothing is stored or written unless `problemas` (which may come with an import's own) and `error` end
// empty. An invoice stored whose document then fails to be written keeps its place in the register: `error`
// says so, and the document can be written again from the register.
ResultadoEmision EmitirDocumento(const invoice::Invoice& factura, registro::RegistroFacturas& registro,
    base::ArchivoAtomico& destino, const invoice::Fecha& hoy, std::chrono::system_clock::time_point ahora,
    std::vector<facturae::Problema>& problemas, std::string& error);

// Where the PDF copy of the document `documento` goes: beside it, the same name up to its last dot, with ".pdf"
// (F001.XML gives F001.pdf). A document itself named ".pdf" keeps its whole name before it, so the copy never
// takes the document's place.
std::filesystem::path RutaCopia(const std::filesystem::path& documento);

} // namespace importacion
