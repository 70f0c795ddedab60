/*
 * Builds the message that goes to the agency from stored record fragments, and reads back each
 * fragment's identity. ConstruirMensaje strips any leading XML declaration from each fragment and
 * passes them, with the header's issuer name, NIF and incident flag, to the register's own message
 * builder. EnvolverEnSoap places the result inside a SOAP 1.1 Envelope and Body, and
 * ConstruirSobre chains the two. IdentificarRegistro parses a fragment on its own and takes the
 * invoice's NIF, series number and date from the alta or anulación element names, so the answer's
 * lines can be matched to what was sent.
 */
#include "agency/Mensaje.h"

#include "agency/LecturaXml.h"
#include "register/Registros.h"

namespace agencia {

namespace {

// A stored fragment may start with its own XML declaration, which cannot stand inside another document.
std::string_view SinDeclaracion(std::string_view xml)
{
    // The index only moves forward: a matching three-byte prefix first, then the declaration
    // through its closing ?>, then the blanks after it. For example, "<?xml
    // version="1.0"?>\n<RegistroAlta ..." returns the view starting at "<RegistroAlta". A
    // declaration with no closing ?> is kept as it is.
    std::size_t i = 0;
    if (xml.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    if (xml.substr(i, 5) == "<?xml") {
        const std::size_t fin = xml.find("?>", i);
        if (fin != std::string_view::npos) i = fin + 2;
    }
    while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\n' || xml[i] == '\r' || xml[i] == '\t'))
        ++i;
    return xml.substr(i);
}

} // namespace

std::string ConstruirMensaje(const Cabecera& cabecera, const std::vector<std::string_view>& registros)
{
    // The register's own message, the one its export writes, so that what is sent and what is exported agree.
    std::vector<std::string_view> fragmentos;
    fragmentos.reserve(registros.size());
    for (const std::string_view r : registros)
        fragmentos.push_back(SinDeclaracion(r));
    return registro::ConstruirMensaje(
        {cabecera.obligado.nombreRazon, cabecera.obligado.nif, cabecera.incidencia}, fragmentos);
}

std::string EnvolverEnSoap(std::string_view mensaje)
{
    std::string s;
    s.reserve(mensaje.size() + 256);
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soapenv:Envelope xmlns:soapenv=\"";
    s += kEspacioSoap;
    s += "\"><soapenv:Header/><soapenv:Body>";
    s += SinDeclaracion(mensaje);
    s += "</soapenv:Body></soapenv:Envelope>\n";
    return s;
}

std::string ConstruirSobre(const Cabecera& cabecera, const std::vector<std::string_view>& registros)
{
    return EnvolverEnSoap(ConstruirMensaje(cabecera, registros));
}

std::optional<IdRegistro> IdentificarRegistro(std::string_view fragmento)
{
    const Documento doc = LeerXml(fragmento);
    const xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    IdRegistro id;
    const xmlNode* factura = nullptr;
    if (EsElemento(raiz, "RegistroAlta")) {
        factura = Hijo(raiz, "IDFactura");
        id.nif = TextoDe(Hijo(factura, "IDEmisorFactura"));
        id.numSerie = TextoDe(Hijo(factura, "NumSerieFactura"));
        id.fecha = TextoDe(Hijo(factura, "FechaExpedicionFactura"));
    } else if (EsElemento(raiz, "RegistroAnulacion")) {
        factura = Hijo(raiz, "IDFactura");
        id.anulacion = true;
        id.nif = TextoDe(Hijo(factura, "IDEmisorFacturaAnulada"));
        id.numSerie = TextoDe(Hijo(factura, "NumSerieFacturaAnulada"));
        id.fecha = TextoDe(Hijo(factura, "FechaExpedicionFacturaAnulada"));
    }
    // A root of any other name, or an IDFactura missing any of the three values, gives nullopt.
    if (id.nif.empty() || id.numSerie.empty() || id.fecha.empty()) return std::nullopt;
    return id;
}

} // namespace agencia
