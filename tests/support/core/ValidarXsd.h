#pragma once
// Checks a document text against the Facturae 3.2.1 schema named by the environment variable BRASVEL_XSD, or a
// message against one of the tax agency's schemas.

#include <string>
#include <string_view>
#include <vector>

namespace prueba {

// The validator's messages, one per problem; empty when the document is valid. A schema that cannot be
// found or read gives a message too, so a missing set-up never passes as a valid document.
std::vector<std::string> ValidarXsd(std::string_view documento);

// The same against the tax agency's `esquema` (SuministroLR.xsd: a RegFactuSistemaFacturacion message), read from
// the folder named by BRASVEL_VERIFACTU (schemas/verifactu beside BRASVEL_XSD without it) with its catalog. With a
// SOAP envelope, what is checked is the Body's one element, and a wrong envelope is a message too.
std::vector<std::string> ValidarMensajeAgencia(
    std::string_view documento, std::string_view esquema = "SuministroLR.xsd");

// The messages joined by line feeds, for test output.
std::string UnirMensajes(const std::vector<std::string>& mensajes);

} // namespace prueba
