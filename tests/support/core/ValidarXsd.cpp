#include "core/ValidarXsd.h"

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace prueba {
namespace {

void Recoger(void* datos, xmlErrorPtr error)
{
    auto* mensajes = static_cast<std::vector<std::string>*>(datos);
    std::string texto = error && error->message ? error->message : "error sin texto";
    while (!texto.empty() && texto.back() == '\n')
        texto.pop_back();
    if (error && error->line > 0) texto = "línea " + std::to_string(error->line) + ": " + texto;
    mensajes->push_back(std::move(texto));
}

struct Esquema
{
    xmlSchemaPtr esquema = nullptr;
    std::vector<std::string> errores;
};

void LeerEsquema(Esquema& e, const char* ruta)
{
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(ruta);
    if (!ctx) {
        e.errores.push_back(std::string("no se puede leer el esquema ") + ruta);
        return;
    }
    xmlSchemaSetParserStructuredErrors(ctx, Recoger, &e.errores);
    e.esquema = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    if (!e.esquema && e.errores.empty()) e.errores.push_back(std::string("esquema no válido: ") + ruta);
}

// The agency's message schema; the signature schema it imports from the W3C's address is read from the local
// copy beside it, through its catalog, never from the network.
const Esquema& EsquemaVerifactu()
{
    static Esquema e;
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        const char* carpeta = std::getenv("BRASVEL_VERIFACTU");
        if (!carpeta || !*carpeta) {
            e.errores.push_back("BRASVEL_VERIFACTU no está definida");
            return;
        }
        const std::string base = carpeta;
        xmlInitializeCatalog();
        if (xmlLoadCatalog((base + "/catalog.xml").c_str()) != 0) {
            e.errores.push_back("no se puede leer " + base + "/catalog.xml");
            return;
        }
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        LeerEsquema(e, (base + "/SuministroLR.xsd").c_str());
    });
    return e;
}

// The schema (and the signature schema it imports) is parsed once per test program.
const Esquema& EsquemaFacturae()
{
    static Esquema e;
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        const char* ruta = std::getenv("BRASVEL_XSD");
        if (!ruta || !*ruta) {
            e.errores.push_back("BRASVEL_XSD no está definida");
            return;
        }
        LeerEsquema(e, ruta);
    });
    return e;
}

std::vector<std::string> Validar(const Esquema& e, std::string_view documento)
{
    if (!e.esquema) return e.errores;
    std::vector<std::string> mensajes;
    xmlSetStructuredErrorFunc(&mensajes, Recoger);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documento.data(), static_cast<int>(documento.size()), "documento.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    if (doc) {
        xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(e.esquema);
        xmlSchemaSetValidStructuredErrors(ctx, Recoger, &mensajes);
        if (xmlSchemaValidateDoc(ctx, doc.get()) != 0 && mensajes.empty())
            mensajes.push_back("el documento no cumple el esquema");
        xmlSchemaFreeValidCtxt(ctx);
    } else if (mensajes.empty()) {
        mensajes.push_back("el documento no es XML bien formado");
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return mensajes;
}

} // namespace

std::vector<std::string> ValidarXsd(std::string_view documento)
{
    return Validar(EsquemaFacturae(), documento);
}

std::vector<std::string> ValidarVerifactu(std::string_view documento)
{
    return Validar(EsquemaVerifactu(), documento);
}

std::string UnirMensajes(const std::vector<std::string>& mensajes)
{
    std::string texto;
    for (const std::string& m : mensajes)
        texto += m + "\n";
    return texto;
}

} // namespace prueba
