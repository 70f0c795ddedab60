/*
 * Turns the agency's HTTP body into a Respuesta. Anything that is not a SOAP 1.1 Envelope with a
 * recognised body becomes Ilegible with a reason. A SOAP Fault becomes FalloServidor or
 * FalloCliente, and a RespuestaRegFactuSistemaFacturacion is read field by field. Checking is all
 * or nothing: one unreadable line, an unknown EstadoEnvio or a bad TiempoEsperaEnvio makes the
 * whole answer Ilegible rather than giving a partial result.
 */
#include "agency/Respuesta.h"

#include "agency/LecturaXml.h"

#include <charconv>

namespace agencia {

namespace {

Respuesta Ilegible(std::string motivo)
{
    Respuesta r;
    r.tipo = Respuesta::Tipo::Ilegible;
    r.fallo = std::move(motivo);
    return r;
}

std::optional<int> Entero(const std::string& texto)
{
    int valor = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // Only a whole string of digits counts. "" or "12a" give nullopt, as does a value beyond int's
    // range; TextoDe has already trimmed the blanks.
    if (error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

bool DeSoap(const xmlNode* n)
{
    // Envelope and Fault are accepted only in the SOAP 1.1 namespace, compared by the namespace's
    // URI, so any prefix works.
    return n && n->ns && n->ns->href && kEspacioSoap == reinterpret_cast<const char*>(n->ns->href);
}

const xmlNode* PrimerElemento(const xmlNode* padre)
{
    for (const xmlNode* h = padre ? padre->children : nullptr; h; h = h->next)
        if (h->type == XML_ELEMENT_NODE) return h;
    return nullptr;
}

Respuesta LeerFallo(const xmlNode* fallo)
{
    // faultcode is a qualified name ("env:Client", "soapenv:Server.Timeout"): its local part decides.
    std::string codigo = TextoDe(Hijo(fallo, "faultcode"));
    // Example: "soapenv:Server.Timeout" becomes "Server.Timeout", which starts with "Server." and
    // gives FalloServidor. "env:Client", or an unprefixed code such as "Receiver", gives
    // FalloCliente.
    if (const std::size_t dos = codigo.find(':'); dos != std::string::npos) codigo.erase(0, dos + 1);
    Respuesta r;
    r.tipo = codigo == "Server" || codigo.rfind("Server.", 0) == 0 ? Respuesta::Tipo::FalloServidor
                                                                   : Respuesta::Tipo::FalloCliente;
    r.fallo = TextoDe(Hijo(fallo, "faultstring"));
    // An empty faultstring still yields a fallo text, showing the raw faultcode with its prefix.
    if (r.fallo.empty()) r.fallo = "Sin descripción (" + TextoDe(Hijo(fallo, "faultcode")) + ")";
    return r;
}

std::optional<EstadoRegistro> Estado(const std::string& texto)
{
    if (texto == "Correcto") return EstadoRegistro::Correcto;
    if (texto == "AceptadoConErrores") return EstadoRegistro::AceptadoConErrores;
    if (texto == "Incorrecto") return EstadoRegistro::Incorrecto;
    return std::nullopt;
}

std::optional<LineaRespuesta> LeerLinea(const xmlNode* n)
{
    LineaRespuesta l;
    const xmlNode* factura = Hijo(n, "IDFactura");
    l.id.nif = TextoDe(Hijo(factura, "IDEmisorFactura"));
    l.id.numSerie = TextoDe(Hijo(factura, "NumSerieFactura"));
    l.id.fecha = TextoDe(Hijo(factura, "FechaExpedicionFactura"));
    const std::string operacion = TextoDe(Hijo(Hijo(n, "Operacion"), "TipoOperacion"));
    // The line's kind comes from TipoOperacion, while the invoice is always read from the plain
    // IDFactura names, for anulaciones too.
    if (operacion != "Alta" && operacion != "Anulacion") return std::nullopt;
    l.id.anulacion = operacion == "Anulacion";
    const std::optional<EstadoRegistro> estado = Estado(TextoDe(Hijo(n, "EstadoRegistro")));
    if (!estado || l.id.numSerie.empty()) return std::nullopt;
    l.estado = *estado;
    // A CodigoErrorRegistro that is present but not a number rejects the line; an absent one
    // leaves codigo at 0. In the duplicate block, an unreadable code simply becomes 0.
    if (const xmlNode* c = Hijo(n, "CodigoErrorRegistro")) {
        const std::optional<int> codigo = Entero(TextoDe(c));
        if (!codigo) return std::nullopt;
        l.codigo = *codigo;
    }
    l.descripcion = TextoDe(Hijo(n, "DescripcionErrorRegistro"));
    if (const xmlNode* d = Hijo(n, "RegistroDuplicado")) {
        l.duplicado = true;
        l.estadoDuplicado = TextoDe(Hijo(d, "EstadoRegistroDuplicado"));
        l.codigoDuplicado = Entero(TextoDe(Hijo(d, "CodigoErrorRegistro"))).value_or(0);
        l.descripcionDuplicado = TextoDe(Hijo(d, "DescripcionErrorRegistro"));
    }
    return l;
}

} // namespace

Respuesta LeerRespuesta(std::string_view cuerpo)
{
    const Documento doc = LeerXml(cuerpo);
    if (!doc) return Ilegible("la respuesta no es XML");
    const xmlNode* sobre = xmlDocGetRootElement(doc.get());
    if (!EsElemento(sobre, "Envelope") || !DeSoap(sobre)) return Ilegible("la respuesta no es un sobre SOAP 1.1");
    const xmlNode* cuerpoSoap = Hijo(sobre, "Body");
    const xmlNode* contenido = PrimerElemento(cuerpoSoap);
    if (EsElemento(contenido, "Fault") && DeSoap(contenido)) return LeerFallo(contenido);
    if (!EsElemento(contenido, "RespuestaRegFactuSistemaFacturacion"))
        return Ilegible("la respuesta no trae el resultado del envío");

    Respuesta r;
    r.tipo = Respuesta::Tipo::Respuesta;
    r.csv = TextoDe(Hijo(contenido, "CSV"));
    r.estadoEnvio = TextoDe(Hijo(contenido, "EstadoEnvio"));
    if (r.estadoEnvio != "Correcto" && r.estadoEnvio != "ParcialmenteCorrecto" && r.estadoEnvio != "Incorrecto")
        return Ilegible("la respuesta no trae el estado del envío");
    if (const xmlNode* t = Hijo(contenido, "TiempoEsperaEnvio")) {
        // A negative wait is rejected along with anything that is not a number; an absent element
        // leaves tiempoEspera empty.
        r.tiempoEspera = Entero(TextoDe(t));
        if (!r.tiempoEspera || *r.tiempoEspera < 0)
            return Ilegible("el tiempo de espera de la respuesta no es un número");
    }
    // Only RespuestaLinea children are read, in document order; other children such as CSV and
    // EstadoEnvio are skipped here.
    for (const xmlNode* h = contenido->children; h; h = h->next) {
        if (!EsElemento(h, "RespuestaLinea")) continue;
        std::optional<LineaRespuesta> l = LeerLinea(h);
        if (!l) return Ilegible("una línea de la respuesta no se puede leer");
        r.lineas.push_back(std::move(*l));
    }
    return r;
}

} // namespace agencia
