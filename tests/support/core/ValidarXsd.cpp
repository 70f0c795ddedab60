/*
 * Validates XML against schemas that are parsed on first use and kept until the program ends: the
 * Facturae schema from BRASVEL_XSD under call_once, and the agency schemas by file name in a map
 * guarded by a mutex. Validar parses the document from memory with network access off, picks the
 * element to check (the root, or the single element in a SOAP Body) and validates it. libxml2's
 * structured errors are gathered as lines of text in a vector. Setup failures are kept in the
 * Esquema and returned as messages, so a missing schema is never reported as valid.
 */
#include "core/ValidarXsd.h"

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace prueba {
namespace {

constexpr std::string_view kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

void Recoger(void* datos, xmlErrorPtr error)
{
    auto* mensajes = static_cast<std::vector<std::string>*>(datos);
    std::string texto = error && error->message ? error->message : "error sin texto";
    while (!texto.empty() && texto.back() == '\n')
        texto.pop_back();
    if (error && error->line > 0) texto = "línea " + std::to_string(error->line) + ": " + texto;
    mensajes->push_back(std::move(texto));
}

// Either a parsed schema or, when `esquema` is null, the reasons why it could not be parsed.
struct Esquema
{
    xmlSchemaPtr esquema = nullptr;
    std::vector<std::string> errores;
};

void LeerEsquema(Esquema& e, const std::string& ruta)
{
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(ruta.c_str());
    if (!ctx) {
        e.errores.push_back("no se puede leer el esquema " + ruta);
        return;
    }
    xmlSchemaSetParserStructuredErrors(ctx, Recoger, &e.errores);
    e.esquema = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    // Covers a failed parse that reported no error of its own.
    if (!e.esquema && e.errores.empty()) e.errores.push_back("esquema no válido: " + ruta);
}

// The schema (and the signature schema it imports) is parsed once per test program.
const Esquema& EsquemaFacturae()
{
    // A failed setup is cached as well, so BRASVEL_XSD is read only once and every later call
    // returns the same errors.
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

std::filesystem::path CarpetaAgencia()
{
    if (const char* carpeta = std::getenv("BRASVEL_VERIFACTU"); carpeta && *carpeta) return carpeta;
    if (const char* ruta = std::getenv("BRASVEL_XSD"); ruta && *ruta)
        return std::filesystem::path(ruta).parent_path() / "verifactu";
    return {};
}

// Each of the agency's schemas is parsed once per test program. The signature schema they import from the W3C's
// address is read from the local copy beside them, through their catalog, never from the network.
const Esquema& EsquemaAgencia(std::string_view nombre)
{
    static std::mutex m;
    // Never destroyed: the schemas stay reachable, and in use, until the program ends.
    static auto& leidos = *new std::map<std::string, Esquema, std::less<>>;
    const std::lock_guard bloqueo(m);
    // A name seen before returns its cached result, including a cached failure.
    if (const auto it = leidos.find(nombre); it != leidos.end()) return it->second;
    Esquema& e = leidos[std::string(nombre)];
    const std::filesystem::path carpeta = CarpetaAgencia();
    if (carpeta.empty()) {
        e.errores.push_back("ni BRASVEL_VERIFACTU ni BRASVEL_XSD están definidas");
        return e;
    }
    // The catalog is set up only once, from the folder found on the first call, and its success or
    // failure applies to every schema read later. The no-network loader means imports must be
    // resolved through the catalog.
    static bool catalogo = [&carpeta] {
        xmlInitializeCatalog();
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        return xmlLoadCatalog((carpeta / "catalog.xml").c_str()) == 0;
    }();
    if (!catalogo) {
        e.errores.push_back("no se puede leer " + (carpeta / "catalog.xml").string());
        return e;
    }
    LeerEsquema(e, (carpeta / nombre).string());
    return e;
}

xmlNode* PrimerElemento(xmlNode* n)
{
    for (; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

bool EsSoap(const xmlNode* n, std::string_view nombre)
{
    return n && n->ns && std::string_view(reinterpret_cast<const char*>(n->ns->href)) == kSoap
        && nombre == reinterpret_cast<const char*>(n->name);
}

// What the schema checks: the root, or the one element in the Body of a SOAP envelope. Nothing, and why in
// `mensajes`, when the envelope is not right.
xmlNode* ElementoAValidar(xmlDoc* doc, std::vector<std::string>& mensajes)
{
    xmlNode* raiz = xmlDocGetRootElement(doc);
    // A root outside the SOAP namespace is validated as it stands.
    if (!raiz || !raiz->ns || std::string_view(reinterpret_cast<const char*>(raiz->ns->href)) != kSoap) return raiz;
    // An optional Header, then the Body.
    xmlNode* cuerpo = PrimerElemento(raiz->children);
    // A Header is skipped only when it is the first element; the Body must come next.
    if (EsSoap(cuerpo, "Header")) cuerpo = PrimerElemento(cuerpo->next);
    if (!EsSoap(raiz, "Envelope") || !EsSoap(cuerpo, "Body")) {
        mensajes.push_back("no es un sobre SOAP 1.1 con su Body");
        return nullptr;
    }
    xmlNode* elemento = PrimerElemento(cuerpo->children);
    if (!elemento)
        mensajes.push_back("el Body del sobre está vacío");
    else if (PrimerElemento(elemento->next))
        mensajes.push_back("el Body del sobre tiene más de un elemento");
    return mensajes.empty() ? elemento : nullptr;
}

std::vector<std::string> Validar(const Esquema& e, std::string_view documento)
{
    // A schema that failed to load returns its stored reasons instead of validating.
    if (!e.esquema) return e.errores;
    std::vector<std::string> mensajes;
    // The global handler catches errors raised while reading the document. It is reset at the end
    // so later libxml2 calls do not write into this local vector.
    xmlSetStructuredErrorFunc(&mensajes, Recoger);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documento.data(), static_cast<int>(documento.size()), "documento.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc) {
        if (mensajes.empty()) mensajes.push_back("el documento no es XML bien formado");
    } else if (xmlNode* elemento = ElementoAValidar(doc.get(), mensajes)) {
        xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(e.esquema);
        xmlSchemaSetValidStructuredErrors(ctx, Recoger, &mensajes);
        // A non-zero result that produced no message still yields a generic one, so an invalid
        // document never comes back with an empty list.
        if (xmlSchemaValidateOneElement(ctx, elemento) != 0 && mensajes.empty())
            mensajes.push_back("el documento no cumple el esquema");
        xmlSchemaFreeValidCtxt(ctx);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return mensajes;
}

} // namespace

std::vector<std::string> ValidarXsd(std::string_view documento)
{
    return Validar(EsquemaFacturae(), documento);
}

std::vector<std::string> ValidarMensajeAgencia(std::string_view documento, std::string_view esquema)
{
    return Validar(EsquemaAgencia(esquema), documento);
}

std::string UnirMensajes(const std::vector<std::string>& mensajes)
{
    // Every message, including the last, ends with a line feed; an empty list gives an empty
    // string.
    std::string texto;
    for (const std::string& m : mensajes)
        texto += m + "\n";
    return texto;
}

} // namespace prueba
