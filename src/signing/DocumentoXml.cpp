// Reading a document for signing or checking: libxml2's messages with their line, and the shapes refused.

#include "signing/Interno.h"

#include "base/TipoFichero.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace signing {

namespace {

void PrimerError(void* datos, xmlErrorPtr e)
{
    auto* destino = static_cast<ErrorXml*>(datos);
    if (!destino->mensaje.empty() || !e || e->level < XML_ERR_ERROR) return;
    destino->linea = e->line;
    destino->mensaje = e->message ? e->message : "error de XML";
    while (!destino->mensaje.empty() && (destino->mensaje.back() == '\n' || destino->mensaje.back() == ' '))
        destino->mensaje.pop_back();
}

} // namespace

PunteroDoc LeerDocumentoXml(const std::filesystem::path& ruta, ErrorXml& error)
{
    error = {};
    // A missing file, an empty one or a PDF is said in Spanish, not in the parser's words.
    if (std::optional<std::string> motivo = base::NoEsXml(ruta)) {
        error.mensaje = std::move(*motivo);
        return nullptr;
    }
    xmlSetStructuredErrorFunc(&error, PrimerError);
    // Nothing is fetched; line numbers past 65535 are kept for the messages. Entities are not replaced: a
    // document with a DOCTYPE is refused below, so there are none.
    PunteroDoc doc(xmlReadFile(ruta.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!doc) {
        if (error.mensaje.empty()) error.mensaje = "no se puede leer el fichero";
        return nullptr;
    }
    if (doc->intSubset || doc->extSubset) {
        error = {1, "lleva una declaración DOCTYPE, que una factura electrónica no tiene"};
        return nullptr;
    }
    if (!xmlDocGetRootElement(doc.get())) {
        error = {1, "no tiene elemento raíz"};
        return nullptr;
    }
    return doc;
}

bool EsFacturae(const xmlNode* raiz)
{
    static constexpr std::string_view kPrefijo = "http://www.facturae.es/Facturae/";
    return raiz && xmlStrEqual(raiz->name, BAD_CAST "Facturae") && raiz->ns && raiz->ns->href
        && std::string_view(reinterpret_cast<const char*>(raiz->ns->href)).starts_with(kPrefijo);
}

bool Es(const xmlNode* n, const char* espacio, const char* nombre)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nombre) && n->ns
        && xmlStrEqual(n->ns->href, BAD_CAST espacio);
}

xmlNode* Hijo(const xmlNode* padre, const char* espacio, const char* nombre)
{
    if (!padre) return nullptr;
    for (xmlNode* n = padre->children; n; n = n->next)
        if (Es(n, espacio, nombre)) return n;
    return nullptr;
}

std::string Texto(const xmlNode* n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    std::string texto = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return texto;
}

std::string Atributo(const xmlNode* n, const char* nombre)
{
    if (!n) return {};
    xmlChar* t = xmlGetNoNsProp(n, BAD_CAST nombre);
    if (!t) return {};
    std::string texto = reinterpret_cast<const char*>(t);
    xmlFree(t);
    return texto;
}

} // namespace signing
