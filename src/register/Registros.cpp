/*
 * Writes billing records as XML and wraps stored records into a submission message. ConstruirAlta
 * and ConstruirAnulacion compute the fingerprint from the same strings they then write, so hash
 * and XML agree. Both end with the same chaining, system and closing blocks from the shared
 * helpers. ConstruirMensaje builds only the header frame with the XML writer and splices the
 * stored record texts in verbatim. ValorXml reads one element's text back out of such XML by plain
 * string search, without a parser.
 */
#include "register/Registros.h"

#include "facturae/EscritorXml.h"
#include "register/Huella.h"
#include "register/Productor.h"

#include <utility>

namespace registro {
namespace {

using facturae::SalidaTexto;

// The first record of a chain has no link and says so with PrimerRegistro. Later records name the
// previous record and repeat its fingerprint.
void Encadenamiento(facturae::EscritorXml& x, const std::optional<Enlace>& anterior)
{
    x.Abrir("sf:Encadenamiento");
    if (!anterior) {
        x.Texto("sf:PrimerRegistro", "S");
    } else {
        x.Abrir("sf:RegistroAnterior");
        x.Texto("sf:IDEmisorFactura", anterior->nif);
        x.Texto("sf:NumSerieFactura", anterior->numSerie);
        x.Texto("sf:FechaExpedicionFactura", anterior->fecha);
        x.Texto("sf:Huella", anterior->huella);
        x.Cerrar();
    }
    x.Cerrar();
}

void SistemaInformatico(facturae::EscritorXml& x, const std::string& numeroInstalacion)
{
    x.Abrir("sf:SistemaInformatico");
    x.Texto("sf:NombreRazon", NombreProductor());
    x.Texto("sf:NIF", NifProductor());
    x.Texto("sf:NombreSistemaInformatico", kNombreSistema);
    x.Texto("sf:IdSistemaInformatico", kIdSistema);
    x.Texto("sf:Version", kVersionSistema);
    x.Texto("sf:NumeroInstalacion", numeroInstalacion);
    x.Texto("sf:TipoUsoPosibleSoloVerifactu", "S");
    x.Texto("sf:TipoUsoPosibleMultiOT", "N");
    x.Texto("sf:IndicadorMultiplesOT", "N");
    x.Cerrar();
}

// Written last. fechaHora must be the value that went into the fingerprint, or the record's hash
// will not match its own fields.
void Cierre(facturae::EscritorXml& x, const std::string& fechaHora, const std::string& huella)
{
    x.Texto("sf:FechaHoraHusoGenRegistro", fechaHora);
    x.Texto("sf:TipoHuella", "01");
    x.Texto("sf:Huella", huella);
}

// Empty for the first record, which CadenaHuella then writes as "Huella=" with no value.
std::string HuellaAnterior(const std::optional<Enlace>& anterior)
{
    return anterior ? anterior->huella : std::string();
}

} // namespace

RegistroXml ConstruirAlta(const DatosAlta& d)
{
    // The fingerprint is computed before any XML so that r.huella exists when Cierre writes it.
    const std::string previa = HuellaAnterior(d.anterior);
    RegistroXml r;
    r.huella = Huella(CamposHuellaAlta {
        d.nifEmisor, d.numSerie, d.fecha, d.tipoFactura, d.cuotaTotal, d.importeTotal, previa, d.fechaHora});
    SalidaTexto salida(r.xml);
    facturae::EscritorXml x(salida);
    // The namespace is declared on each record's root so the record is complete XML by itself and
    // can be stored, then later spliced into a message.
    x.Abrir("sf:RegistroAlta", {{"xmlns:sf", kEspacioSuministroInformacion}});
    x.Texto("sf:IDVersion", "1.0");
    x.Abrir("sf:IDFactura");
    x.Texto("sf:IDEmisorFactura", d.nifEmisor);
    x.Texto("sf:NumSerieFactura", d.numSerie);
    x.Texto("sf:FechaExpedicionFactura", d.fecha);
    x.Cerrar();
    x.Texto("sf:NombreRazonEmisor", d.nombreEmisor);
    if (d.subsanacion) x.Texto("sf:Subsanacion", "S");
    if (!d.rechazoPrevio.empty()) x.Texto("sf:RechazoPrevio", d.rechazoPrevio);
    x.Texto("sf:TipoFactura", d.tipoFactura);
    x.Texto("sf:DescripcionOperacion", d.descripcion);
    if (d.macrodato) x.Texto("sf:Macrodato", "S");
    x.Abrir("sf:Destinatarios");
    x.Abrir("sf:IDDestinatario");
    x.Texto("sf:NombreRazon", d.nombreDestinatario);
    x.Texto("sf:NIF", d.nifDestinatario);
    x.Cerrar();
    x.Cerrar();
    x.Abrir("sf:Desglose");
    for (const Detalle& g : d.desglose) {
        x.Abrir("sf:DetalleDesglose");
        x.Texto("sf:Impuesto", "01");
        // Exports and the operations treated as exports go under the export regime.
        x.Texto("sf:ClaveRegimen", g.causa == "E2" || g.causa == "E3" ? "02" : "01");
        // Without a cause, the line is taxed (S1) with its rate and quota. Otherwise only the base
        // is written, and the cause goes under CalificacionOperacion when it starts with 'N' and
        // under OperacionExenta otherwise. For example, "E2" gives OperacionExenta E2 with
        // ClaveRegimen 02.
        if (g.causa.empty()) {
            x.Texto("sf:CalificacionOperacion", "S1");
            x.Texto("sf:TipoImpositivo", g.tipo);
            x.Texto("sf:BaseImponibleOimporteNoSujeto", g.base);
            x.Texto("sf:CuotaRepercutida", g.cuota);
        } else {
            x.Texto(g.causa.front() == 'N' ? "sf:CalificacionOperacion" : "sf:OperacionExenta", g.causa);
            x.Texto("sf:BaseImponibleOimporteNoSujeto", g.base);
        }
        x.Cerrar();
    }
    x.Cerrar();
    x.Texto("sf:CuotaTotal", d.cuotaTotal);
    x.Texto("sf:ImporteTotal", d.importeTotal);
    Encadenamiento(x, d.anterior);
    SistemaInformatico(x, d.numeroInstalacion);
    Cierre(x, d.fechaHora, r.huella);
    x.Terminar();
    return r;
}

RegistroXml ConstruirAnulacion(const DatosAnulacion& d)
{
    const std::string previa = HuellaAnterior(d.anterior);
    RegistroXml r;
    r.huella = Huella(CamposHuellaAnulacion {d.nif, d.numSerie, d.fecha, previa, d.fechaHora});
    SalidaTexto salida(r.xml);
    facturae::EscritorXml x(salida);
    x.Abrir("sf:RegistroAnulacion", {{"xmlns:sf", kEspacioSuministroInformacion}});
    x.Texto("sf:IDVersion", "1.0");
    x.Abrir("sf:IDFactura");
    x.Texto("sf:IDEmisorFacturaAnulada", d.nif);
    x.Texto("sf:NumSerieFacturaAnulada", d.numSerie);
    x.Texto("sf:FechaExpedicionFacturaAnulada", d.fecha);
    x.Cerrar();
    Encadenamiento(x, d.anterior);
    SistemaInformatico(x, d.numeroInstalacion);
    Cierre(x, d.fechaHora, r.huella);
    x.Terminar();
    return r;
}

std::string ConstruirMensaje(const Cabecera& cabecera, const std::vector<std::string_view>& registros)
{
    std::string texto;
    SalidaTexto salida(texto);
    facturae::EscritorXml x(salida);
    x.Declaracion();
    x.Abrir("sfLR:RegFactuSistemaFacturacion",
        {{"xmlns:sfLR", kEspacioSuministroLR}, {"xmlns:sf", kEspacioSuministroInformacion}});
    x.Abrir("sfLR:Cabecera");
    x.Abrir("sf:ObligadoEmision");
    x.Texto("sf:NombreRazon", cabecera.nombre);
    x.Texto("sf:NIF", cabecera.nif);
    x.Cerrar();
    if (cabecera.incidencia) {
        x.Abrir("sf:RemisionVoluntaria");
        x.Texto("sf:Incidencia", "S");
        x.Cerrar();
    }
    x.Cerrar();
    x.Terminar();
    // The records go in as they are stored; the writer only made the frame around them.
    const std::string_view cierre = "</sfLR:RegFactuSistemaFacturacion>\n";
    // Relies on Terminar leaving the text ending in exactly this closing tag and line feed: the
    // tag is cut off, the records are appended, and the tag is put back.
    texto.resize(texto.size() - cierre.size());
    for (const std::string_view r : registros) {
        texto += "  <sfLR:RegistroFactura>\n";
        texto += r;
        // Keeps each closing wrapper on its own line; an empty record adds nothing between the
        // wrappers.
        if (!r.empty() && r.back() != '\n') texto.push_back('\n');
        texto += "  </sfLR:RegistroFactura>\n";
    }
    texto += cierre;
    return texto;
}

namespace {

// Where the tag `nombre` ("<nombre", or "</nombre" when `cierre`) starts at or after `desde`, followed by the end
// of its name; npos when there is none. No text is built: a check runs once per field of every record.
std::size_t BuscarEtiqueta(std::string_view xml, std::string_view nombre, std::size_t desde, bool cierre)
{
    // previos is the length of "<" or "</". Starting the search that far past desde keeps p -
    // previos at or after desde and keeps the look-back inside the text.
    const std::size_t previos = cierre ? 2 : 1;
    for (std::size_t p = xml.find(nombre, desde + previos); p != std::string_view::npos; p = xml.find(nombre, p + 1)) {
        const std::size_t tras = p + nombre.size();
        const bool marca = cierre ? xml[p - 2] == '<' && xml[p - 1] == '/' : xml[p - 1] == '<';
        // The name must be directly preceded by its marker and followed by '>', a space or '/'. So
        // a search for "sf:NIF" skips "<sf:NIFx" and skips text that merely contains the name.
        if (marca && tras < xml.size() && (xml[tras] == '>' || xml[tras] == ' ' || xml[tras] == '/'))
            return p - previos;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::string> ValorXml(std::string_view xml, std::string_view nombre, std::size_t desde, std::size_t* fin)
{
    const std::size_t p = BuscarEtiqueta(xml, nombre, desde, false);
    if (p == std::string_view::npos) return std::nullopt;
    const std::size_t gt = xml.find('>', p);
    if (gt == std::string_view::npos) return std::nullopt;
    // A self-closing element such as "<sf:Huella/>" yields an empty value, with *fin just past its
    // '>'.
    if (xml[gt - 1] == '/') {
        if (fin) *fin = gt + 1;
        return std::string();
    }
    const std::size_t c = BuscarEtiqueta(xml, nombre, gt + 1, true);
    // The closing tag spans the name length plus 3: two for "</" and one for '>'. For example,
    // "</sf:NIF>" is 6 + 3 = 9 characters from c.
    if (c == std::string_view::npos || xml.size() < c + nombre.size() + 3) return std::nullopt;
    if (fin) *fin = c + nombre.size() + 3;
    const std::string_view crudo = xml.substr(gt + 1, c - gt - 1);
    std::string valor;
    valor.reserve(crudo.size());
    // Decodes the five predefined XML entities. An '&' that starts none of them is kept and
    // scanning resumes after it, so "A&amp;B" gives "A&B" and "A&x" stays "A&x".
    for (std::size_t i = 0; i < crudo.size();) {
        const std::size_t amp = crudo.find('&', i);
        if (amp == std::string_view::npos) {
            valor.append(crudo.substr(i));
            break;
        }
        valor.append(crudo.substr(i, amp - i));
        static constexpr std::pair<std::string_view, char> kReferencias[]
            = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        i = amp + 1;
        valor.push_back('&');
        for (const auto& [ref, caracter] : kReferencias)
            if (crudo.substr(amp, ref.size()) == ref) {
                valor.back() = caracter;
                i = amp + ref.size();
                break;
            }
    }
    return valor;
}

} // namespace registro
