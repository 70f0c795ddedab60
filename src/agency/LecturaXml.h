#pragma once
// Reading the agency's answers and the stored records with libxml2: a whole document from memory, its elements
// found by local name (the agency's prefixes vary from one example to another).

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace agencia {

struct LiberarDocumento
{
    void operator()(xmlDoc* d) const
    {
        xmlFreeDoc(d);
    }
};
using Documento = std::unique_ptr<xmlDoc, LiberarDocumento>;

// nullptr when the text is not well-formed XML or carries a DOCTYPE (no entity of an outside text is expanded,
// and nothing is fetched from the network).
Documento LeerXml(std::string_view texto);

bool EsElemento(const xmlNode* n, std::string_view nombre);
// The first child element with that local name, or nullptr.
const xmlNode* Hijo(const xmlNode* padre, std::string_view nombre);
// The element's text with the blanks at both ends dropped; empty for nullptr.
std::string TextoDe(const xmlNode* n);

} // namespace agencia
