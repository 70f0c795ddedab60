#include "agency/LecturaXml.h"

#include "base/Texto.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <limits>

namespace agencia {

namespace {

void Callar(void*, const char*, ...)
{ }

} // namespace

Documento LeerXml(std::string_view texto)
{
    if (texto.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    // Parsing errors are the caller's to report; libxml2 would print them on the standard error, its encoding
    // errors even with the options that silence the rest. Its error handler belongs to this thread.
    const xmlGenericErrorFunc antes = xmlGenericError;
    void* contextoAntes = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, Callar);
    Documento doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "respuesta.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetGenericErrorFunc(contextoAntes, antes);
    if (doc && doc->intSubset) return nullptr;
    return doc;
}

bool EsElemento(const xmlNode* n, std::string_view nombre)
{
    return n && n->type == XML_ELEMENT_NODE && nombre == reinterpret_cast<const char*>(n->name);
}

const xmlNode* Hijo(const xmlNode* padre, std::string_view nombre)
{
    if (!padre) return nullptr;
    for (const xmlNode* h = padre->children; h; h = h->next)
        if (EsElemento(h, nombre)) return h;
    return nullptr;
}

std::string TextoDe(const xmlNode* n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    if (!t) return {};
    std::string texto(base::Recortar(reinterpret_cast<const char*>(t), " \t\r\n"));
    xmlFree(t);
    return texto;
}

} // namespace agencia
