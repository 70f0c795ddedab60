/*
 * Builds the VERI*FACTU XML that tests send and answer with, as fixed text with only a few values
 * inserted. RegistroAltaPrueba and RegistroAnulacionPrueba write single records for an issuer and
 * invoice number. LeerPeticion parses a submission envelope back into its incidence flag and one
 * RegistroRecibido per record. RespuestaAgencia passes each of those records to a caller's
 * decision function and wraps the answers in a response envelope. FalloSoap writes a SOAP fault
 * instead. Apart from the inserted values, every record, answer and fault is fixed text.
 */
#include "core/Agencia.h"

#include <pugixml.hpp>

namespace prueba {

namespace {

constexpr std::string_view kBase
    = "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/tike/cont/ws/";
// SOAP 1.1 envelope namespace, used by both the normal answer and the fault.
constexpr const char* kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

// Joins the schema file name to kBase to give an XML namespace, for example the base plus
// "SuministroInformacion.xsd" for the "sf" and "tik" prefixes.
std::string Espacio(std::string_view fichero)
{
    return std::string(kBase) + std::string(fichero);
}

std::string SistemaInformatico()
{
    return "<sf:SistemaInformatico><sf:NombreRazon>Brasvel</sf:NombreRazon><sf:NIF>B27000001</sf:NIF>"
           "<sf:NombreSistemaInformatico>Brasvel</sf:NombreSistemaInformatico><sf:IdSistemaInformatico>BV"
           "</sf:IdSistemaInformatico><sf:Version>1.0.1.0</sf:Version><sf:NumeroInstalacion>1</sf:NumeroInstalacion>"
           "<sf:TipoUsoPosibleSoloVerifactu>N</sf:TipoUsoPosibleSoloVerifactu><sf:TipoUsoPosibleMultiOT>N"
           "</sf:TipoUsoPosibleMultiOT><sf:IndicadorMultiplesOT>N</sf:IndicadorMultiplesOT></sf:SistemaInformatico>";
}

// Fixed record hash. It is the alta record's Huella, and the anulación record uses it as the
// previous record's hash, so the anulación chains onto the alta.
constexpr std::string_view kHuella = "3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60";

// Drops any namespace prefix up to the first colon, so "sf:RegistroAlta" gives "RegistroAlta" and
// an unprefixed "Body" stays as it is. Matching then does not depend on the prefixes the sender
// chose.
std::string Local(const char* nombre)
{
    const std::string_view n(nombre);
    const std::size_t dos = n.find(':');
    return std::string(dos == std::string_view::npos ? n : n.substr(dos + 1));
}

// Returns the first child whose local name matches, or a null node. pugixml lets lookups and
// text() run on a null node and gives empty results, so a missing step in a chain of calls yields
// "" and does not fail.
pugi::xml_node HijoLocal(pugi::xml_node padre, std::string_view nombre)
{
    for (pugi::xml_node h : padre.children())
        if (Local(h.name()) == nombre) return h;
    return {};
}

// Escapes only '&' and '<', which is enough for element text; "Díaz & Hijos" becomes "Díaz &amp;
// Hijos".
void Anadir(std::string& s, std::string_view etiqueta, std::string_view valor)
{
    s += "<" + std::string(etiqueta) + ">";
    for (const char c : valor) {
        if (c == '&')
            s += "&amp;";
        else if (c == '<')
            s += "&lt;";
        else
            s += c;
    }
    s += "</" + std::string(etiqueta) + ">";
}

} // namespace

// Only the issuer NIF and the invoice number vary. The rest describes the first record of a chain:
// issued 15-03-2025, base 100.00 at 21 % giving a quota of 21.00 and a total of 121.00.
std::string RegistroAltaPrueba(std::string_view numSerie, std::string_view nif)
{
    std::string s = "<sf:RegistroAlta xmlns:sf=\"" + Espacio("SuministroInformacion.xsd")
        + "\"><sf:IDVersion>1.0</sf:IDVersion><sf:IDFactura>";
    Anadir(s, "sf:IDEmisorFactura", nif);
    Anadir(s, "sf:NumSerieFactura", numSerie);
    s += "<sf:FechaExpedicionFactura>15-03-2025</sf:FechaExpedicionFactura></sf:IDFactura>"
         "<sf:NombreRazonEmisor>Talleres Díaz &amp; Hijos S.L.</sf:NombreRazonEmisor><sf:TipoFactura>F1"
         "</sf:TipoFactura><sf:DescripcionOperacion>Servicios de mantenimiento</sf:DescripcionOperacion>"
         "<sf:Destinatarios><sf:IDDestinatario><sf:NombreRazon>Cliente S.A.</sf:NombreRazon><sf:NIF>A15000001"
         "</sf:NIF></sf:IDDestinatario></sf:Destinatarios><sf:Desglose><sf:DetalleDesglose><sf:Impuesto>01"
         "</sf:Impuesto><sf:ClaveRegimen>01</sf:ClaveRegimen><sf:CalificacionOperacion>S1</sf:CalificacionOperacion>"
         "<sf:TipoImpositivo>21</sf:TipoImpositivo><sf:BaseImponibleOimporteNoSujeto>100.00"
         "</sf:BaseImponibleOimporteNoSujeto><sf:CuotaRepercutida>21.00</sf:CuotaRepercutida></sf:DetalleDesglose>"
         "</sf:Desglose><sf:CuotaTotal>21.00</sf:CuotaTotal><sf:ImporteTotal>121.00</sf:ImporteTotal>"
         "<sf:Encadenamiento><sf:PrimerRegistro>S</sf:PrimerRegistro></sf:Encadenamiento>"
        + SistemaInformatico()
        + "<sf:FechaHoraHusoGenRegistro>2025-03-15T10:00:00+01:00</sf:FechaHoraHusoGenRegistro>"
          "<sf:TipoHuella>01</sf:TipoHuella><sf:Huella>"
        + std::string(kHuella) + "</sf:Huella></sf:RegistroAlta>";
    return s;
}

// Cancels the invoice that RegistroAltaPrueba describes. RegistroAnterior repeats its NIF, number,
// date and kHuella, and the timestamp is five seconds after the alta's.
std::string RegistroAnulacionPrueba(std::string_view numSerie, std::string_view nif)
{
    std::string s = "<sf:RegistroAnulacion xmlns:sf=\"" + Espacio("SuministroInformacion.xsd")
        + "\"><sf:IDVersion>1.0</sf:IDVersion><sf:IDFactura>";
    Anadir(s, "sf:IDEmisorFacturaAnulada", nif);
    Anadir(s, "sf:NumSerieFacturaAnulada", numSerie);
    s += "<sf:FechaExpedicionFacturaAnulada>15-03-2025</sf:FechaExpedicionFacturaAnulada></sf:IDFactura>"
         "<sf:Encadenamiento><sf:RegistroAnterior>";
    Anadir(s, "sf:IDEmisorFactura", nif);
    Anadir(s, "sf:NumSerieFactura", numSerie);
    s += "<sf:FechaExpedicionFactura>15-03-2025</sf:FechaExpedicionFactura><sf:Huella>" + std::string(kHuella)
        + "</sf:Huella></sf:RegistroAnterior></sf:Encadenamiento>" + SistemaInformatico()
        + "<sf:FechaHoraHusoGenRegistro>2025-03-15T10:00:05+01:00</sf:FechaHoraHusoGenRegistro>"
          "<sf:TipoHuella>01</sf:TipoHuella><sf:Huella>177547C0D57AC74748561D054A9CEC14B4C4EA23D1BEFD6F2E69E3A388F90C68"
          "</sf:Huella></sf:RegistroAnulacion>";
    return s;
}

// A buffer that fails to parse returns the default PeticionAgencia with no records.
PeticionAgencia LeerPeticion(std::string_view sobre)
{
    PeticionAgencia p;
    pugi::xml_document doc;
    if (!doc.load_buffer(sobre.data(), sobre.size())) return p;
    const pugi::xml_node mensaje = HijoLocal(HijoLocal(doc.document_element(), "Body"), "RegFactuSistemaFacturacion");
    // Incidencia counts only when the text is exactly "S". A missing element gives "" and so
    // false.
    p.incidencia
        = std::string_view(
              HijoLocal(HijoLocal(HijoLocal(mensaje, "Cabecera"), "RemisionVoluntaria"), "Incidencia").text().get())
        == "S";
    for (pugi::xml_node r : mensaje.children()) {
        if (Local(r.name()) != "RegistroFactura") continue;
        RegistroRecibido rr;
        pugi::xml_node registro = HijoLocal(r, "RegistroAlta");
        const char* sufijo = "";
        // Without RegistroAlta the record is read as an anulación, and its fields carry the suffix
        // "Anulada". A RegistroFactura holding neither element is still marked as an anulación,
        // with empty fields.
        if (!registro) {
            registro = HijoLocal(r, "RegistroAnulacion");
            rr.anulacion = true;
            sufijo = "Anulada";
        }
        const pugi::xml_node id = HijoLocal(registro, "IDFactura");
        rr.nif = HijoLocal(id, std::string("IDEmisorFactura") + sufijo).text().get();
        rr.numSerie = HijoLocal(id, std::string("NumSerieFactura") + sufijo).text().get();
        rr.fecha = HijoLocal(id, std::string("FechaExpedicionFactura") + sufijo).text().get();
        p.registros.push_back(std::move(rr));
    }
    return p;
}

// Each record counts as wrong only when its estado is exactly "Incorrecto". The reply line repeats
// the record's NIF, number and date as they were read from the request.
std::string RespuestaAgencia(
    std::string_view sobre, const std::function<Contestacion(const RegistroRecibido&)>& decidir, int espera)
{
    const PeticionAgencia p = LeerPeticion(sobre);
    std::string lineas;
    std::size_t incorrectos = 0, correctos = 0;
    for (const RegistroRecibido& r : p.registros) {
        const Contestacion c = decidir(r);
        (c.estado == "Incorrecto" ? incorrectos : correctos) += 1;
        lineas += "<tikR:RespuestaLinea><tikR:IDFactura>";
        Anadir(lineas, "tik:IDEmisorFactura", r.nif);
        Anadir(lineas, "tik:NumSerieFactura", r.numSerie);
        Anadir(lineas, "tik:FechaExpedicionFactura", r.fecha);
        lineas += std::string("</tikR:IDFactura><tikR:Operacion><tik:TipoOperacion>")
            + (r.anulacion ? "Anulacion" : "Alta") + "</tik:TipoOperacion></tikR:Operacion>";
        Anadir(lineas, "tikR:EstadoRegistro", c.estado);
        // A zero codigo means no error, so the code and description elements are left out.
        if (c.codigo) {
            Anadir(lineas, "tikR:CodigoErrorRegistro", std::to_string(c.codigo));
            Anadir(lineas, "tikR:DescripcionErrorRegistro", c.descripcion);
        }
        // A non-empty duplicado adds the duplicate block with a fixed request id and that value as
        // its state.
        if (!c.duplicado.empty()) {
            lineas += "<tikR:RegistroDuplicado><tik:IdPeticionRegistroDuplicado>202503150001"
                      "</tik:IdPeticionRegistroDuplicado>";
            Anadir(lineas, "tik:EstadoRegistroDuplicado", c.duplicado);
            lineas += "</tikR:RegistroDuplicado>";
        }
        lineas += "</tikR:RespuestaLinea>";
    }
    // With no wrong records the result is Correcto, also when there are no records at all. With no
    // right ones it is Incorrecto. One wrong record out of two gives ParcialmenteCorrecto.
    const std::string estado = incorrectos == 0 ? "Correcto" : correctos == 0 ? "Incorrecto" : "ParcialmenteCorrecto";
    std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"") + kSoap
        + "\"><env:Header/><env:Body><tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\""
        + Espacio("RespuestaSuministro.xsd") + "\" xmlns:tik=\"" + Espacio("SuministroInformacion.xsd") + "\">";
    // The CSV appears only when at least one record is right. Its number is the total record
    // count, so three records with one wrong give "A-PRUEBA3".
    if (correctos > 0)
        s += "<tikR:CSV>A-PRUEBA" + std::to_string(p.registros.size())
            + "</tikR:CSV><tikR:DatosPresentacion><tik:NIFPresentador>B27000001</tik:NIFPresentador>"
              "<tik:TimestampPresentacion>2025-03-15T10:00:00+01:00</tik:TimestampPresentacion>"
              "</tikR:DatosPresentacion>";
    // `espera` goes straight into TiempoEsperaEnvio as a decimal number.
    s += "<tikR:Cabecera><tik:ObligadoEmision><tik:NombreRazon>Talleres</tik:NombreRazon><tik:NIF>B27000001</tik:NIF>"
         "</tik:ObligadoEmision></tikR:Cabecera><tikR:TiempoEsperaEnvio>"
        + std::to_string(espera) + "</tikR:TiempoEsperaEnvio><tikR:EstadoEnvio>" + estado + "</tikR:EstadoEnvio>"
        + lineas + "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";
    return s;
}

// `tipo` is given the "env:" prefix, so "Server" gives the faultcode "env:Server". The text is
// escaped into faultstring, and the detail is fixed.
std::string FalloSoap(std::string_view tipo, std::string_view texto)
{
    std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"") + kSoap
        + "\"><env:Body><env:Fault><faultcode>env:" + std::string(tipo) + "</faultcode>";
    Anadir(s, "faultstring", texto);
    s += "<detail><callstack>WSExcepcion</callstack></detail></env:Fault></env:Body></env:Envelope>";
    return s;
}

} // namespace prueba
