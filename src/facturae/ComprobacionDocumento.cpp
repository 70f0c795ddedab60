#include "facturae/ComprobacionDocumento.h"

#include "base/Errores.h"
#include "base/TipoFichero.h"
#include "facturae/Comprobacion.h"
#include "facturae/Facturae.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace facturae {
namespace {

// ---------------------------------------------------------------- exact amounts

// An amount as written, without a double in between: whole euros and hundred-millionths, the finest the schema
// allows. The value is euros + fraccion / 10^8 with 0 <= fraccion < 10^8, so a negative amount has its euros
// rounded down (-0.25 is -1 and 75000000).
struct Importe
{
    std::int64_t euros = 0;
    std::int64_t fraccion = 0;

    bool operator==(const Importe&) const = default;
    bool Negativo() const
    {
        return euros < 0;
    }
    bool Positivo() const
    {
        return euros > 0 || (euros == 0 && fraccion > 0);
    }
};

constexpr std::int64_t kEscala = 100000000;
constexpr int kMaxCifrasEnteras = 18;

bool SumarEnteros(std::int64_t a, std::int64_t b, std::int64_t& r)
{
    // One below the largest on both sides, so that every result, and the opposite of every result with a
    // fraction (whose euros move one down), can change sign again.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() - 1;
    if ((b > 0 && a > kMax - b) || (b < 0 && a < -kMax - b)) return false;
    r = a + b;
    return true;
}

Importe Opuesto(Importe a)
{
    if (a.fraccion == 0) return {-a.euros, 0};
    return {-a.euros - 1, kEscala - a.fraccion};
}

std::optional<Importe> Sumar(Importe a, Importe b)
{
    Importe r;
    r.fraccion = a.fraccion + b.fraccion;
    std::int64_t acarreo = 0;
    if (r.fraccion >= kEscala) {
        r.fraccion -= kEscala;
        acarreo = 1;
    }
    if (!SumarEnteros(a.euros, b.euros, r.euros) || !SumarEnteros(r.euros, acarreo, r.euros)) return std::nullopt;
    return r;
}

// The shortest text with at least two decimals: "1.74", "-0.25", "1.125".
std::string TextoImporte(Importe v)
{
    const bool negativo = v.Negativo();
    const Importe a = negativo ? Opuesto(v) : v;
    std::string fraccion = std::to_string(kEscala + a.fraccion).substr(1);
    while (fraccion.size() > 2 && fraccion.back() == '0')
        fraccion.pop_back();
    return (negativo ? "-" : "") + std::to_string(a.euros) + "." + fraccion;
}

bool EsBlanco(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Recortar(std::string_view t)
{
    while (!t.empty() && EsBlanco(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && EsBlanco(t.back()))
        t.remove_suffix(1);
    return t;
}

struct Lectura
{
    Importe valor;
    int decimales = 0; // significant ones: "12.500000" has one
    bool signoMenos = false; // written with "-", "-0.00" included
};

// The schema's form of an amount, -?[0-9]+(\.[0-9]{1,8})?, with blanks around; nothing else is an amount here
// (the schema check says why).
std::optional<Lectura> LeerImporte(std::string_view texto)
{
    std::string_view t = Recortar(texto);
    Lectura l;
    if (!t.empty() && t.front() == '-') {
        l.signoMenos = true;
        t.remove_prefix(1);
    }
    const std::size_t punto = t.find('.');
    const std::string_view entera = t.substr(0, punto);
    const std::string_view decimal = punto == std::string_view::npos ? std::string_view() : t.substr(punto + 1);
    if (entera.empty() || entera.size() > kMaxCifrasEnteras) return std::nullopt;
    if (punto != std::string_view::npos && (decimal.empty() || decimal.size() > 8)) return std::nullopt;
    Importe v;
    for (const char c : entera) {
        if (c < '0' || c > '9') return std::nullopt;
        v.euros = v.euros * 10 + (c - '0');
    }
    std::int64_t peso = kEscala;
    for (std::size_t i = 0; i < decimal.size(); ++i) {
        const char c = decimal[i];
        if (c < '0' || c > '9') return std::nullopt;
        peso /= 10;
        v.fraccion += (c - '0') * peso;
        if (c != '0') l.decimales = static_cast<int>(i) + 1;
    }
    l.valor = l.signoMenos ? Opuesto(v) : v;
    return l;
}

// An amount of the schema's form whose whole part has more digits than 64 bits hold: it cannot be checked.
bool DemasiadasCifras(std::string_view texto)
{
    std::string_view t = Recortar(texto);
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    const std::size_t punto = t.find('.');
    const std::string_view entera = t.substr(0, punto);
    if (entera.size() <= kMaxCifrasEnteras) return false;
    for (const char c : t)
        if ((c < '0' || c > '9') && c != '.') return false;
    return punto == std::string_view::npos || (t.size() > punto + 1 && t.size() - punto - 1 <= 8);
}

// A running sum that stays unknown once a term is not an amount, and says so when it left the range.
class Suma
{
public:
    void Anadir(const std::optional<Importe>& termino)
    {
        if (m_valor && termino) {
            m_valor = Sumar(*m_valor, *termino);
            m_desbordada = m_desbordada || !m_valor;
        } else {
            m_valor.reset();
        }
    }
    void Quitar(const std::optional<Importe>& termino)
    {
        Anadir(termino ? std::optional<Importe>(Opuesto(*termino)) : std::nullopt);
    }
    void Anadir(const Suma& otra)
    {
        Anadir(otra.m_valor);
        m_desbordada = m_desbordada || otra.m_desbordada;
    }
    void Quitar(const Suma& otra)
    {
        Quitar(otra.m_valor);
        m_desbordada = m_desbordada || otra.m_desbordada;
    }
    const std::optional<Importe>& Valor() const
    {
        return m_valor;
    }
    // Unknown because it went beyond 18 whole digits, not because a term was no amount.
    bool Desbordada() const
    {
        return m_desbordada && !m_valor;
    }

private:
    std::optional<Importe> m_valor = Importe {};
    bool m_desbordada = false;
};

// ---------------------------------------------------------------- the walk over the document

// What an element is, for the sums; everything the sums do not read is Otro.
enum class Tipo : std::uint8_t {
    Otro,
    Documento, // above the root
    Facturae,
    Firma, // the root's ds:Signature, which only the signature check reads
    CabeceraFichero, // FileHeader
    Lote, // Batch
    NumeroFacturasLote, // InvoicesCount
    LoteTotal, // TotalInvoicesAmount
    LotePendiente, // TotalOutstandingAmount
    LoteEjecutable, // TotalExecutableAmount
    ImporteLoteTotal, // their TotalAmount
    ImporteLotePendiente,
    ImporteLoteEjecutable,
    Partes, // Parties
    Vendedor, // SellerParty
    Comprador, // BuyerParty
    Centros, // AdministrativeCentres
    Centro, // AdministrativeCentre
    CodigoCentro, // CentreCode
    RolCentro, // RoleTypeCode
    Invoices,
    Invoice,
    CabeceraFactura, // InvoiceHeader
    NumeroFactura, // InvoiceNumber
    DatosEmision, // InvoiceIssueData
    Moneda, // its InvoiceCurrencyCode
    Impuestos, // TaxesOutputs of the invoice
    Impuesto, // its Tax
    CodigoImpuesto, // TaxTypeCode
    Base, // TaxableBase
    Cuota, // TaxAmount or EquivalenceSurchargeAmount
    ImporteBase, // their TotalAmount
    ImporteCuota, //
    Totales, // InvoiceTotals
    TotalBruto,
    TotalDescuentos,
    TotalCargos,
    AntesDeImpuestos,
    TotalRepercutido,
    TotalRetenido,
    TotalFactura,
    TotalPendiente,
    TotalEjecutable,
    Items,
    Linea,
    CosteLinea,
    BrutoLinea,
    Descuentos,
    Descuento,
    ImporteDescuento,
    Cargos,
    Cargo,
    ImporteCargo,
    ImpuestosLinea, // TaxesOutputs or TaxesWithheld of a line
    ImpuestoLinea,
    ImporteDeImpuestoLinea,
    TotalImpuestoLinea,
};

Tipo Hijo(Tipo padre, std::string_view n)
{
    switch (padre) {
    case Tipo::Documento:
        return n == "Facturae" ? Tipo::Facturae : Tipo::Otro;
    case Tipo::Facturae:
        if (n == "Signature") return Tipo::Firma;
        if (n == "FileHeader") return Tipo::CabeceraFichero;
        if (n == "Parties") return Tipo::Partes;
        return n == "Invoices" ? Tipo::Invoices : Tipo::Otro;
    case Tipo::CabeceraFichero:
        return n == "Batch" ? Tipo::Lote : Tipo::Otro;
    case Tipo::Lote:
        if (n == "InvoicesCount") return Tipo::NumeroFacturasLote;
        if (n == "TotalInvoicesAmount") return Tipo::LoteTotal;
        if (n == "TotalOutstandingAmount") return Tipo::LotePendiente;
        if (n == "TotalExecutableAmount") return Tipo::LoteEjecutable;
        return Tipo::Otro;
    case Tipo::LoteTotal:
        return n == "TotalAmount" ? Tipo::ImporteLoteTotal : Tipo::Otro;
    case Tipo::LotePendiente:
        return n == "TotalAmount" ? Tipo::ImporteLotePendiente : Tipo::Otro;
    case Tipo::LoteEjecutable:
        return n == "TotalAmount" ? Tipo::ImporteLoteEjecutable : Tipo::Otro;
    case Tipo::Partes:
        if (n == "SellerParty") return Tipo::Vendedor;
        return n == "BuyerParty" ? Tipo::Comprador : Tipo::Otro;
    case Tipo::Comprador:
        return n == "AdministrativeCentres" ? Tipo::Centros : Tipo::Otro;
    case Tipo::Centros:
        return n == "AdministrativeCentre" ? Tipo::Centro : Tipo::Otro;
    case Tipo::Centro:
        if (n == "CentreCode") return Tipo::CodigoCentro;
        return n == "RoleTypeCode" ? Tipo::RolCentro : Tipo::Otro;
    case Tipo::Invoices:
        return n == "Invoice" ? Tipo::Invoice : Tipo::Otro;
    case Tipo::Invoice:
        if (n == "InvoiceHeader") return Tipo::CabeceraFactura;
        if (n == "InvoiceIssueData") return Tipo::DatosEmision;
        if (n == "TaxesOutputs") return Tipo::Impuestos;
        if (n == "InvoiceTotals") return Tipo::Totales;
        if (n == "Items") return Tipo::Items;
        return Tipo::Otro;
    case Tipo::CabeceraFactura:
        return n == "InvoiceNumber" ? Tipo::NumeroFactura : Tipo::Otro;
    case Tipo::DatosEmision:
        return n == "InvoiceCurrencyCode" ? Tipo::Moneda : Tipo::Otro;
    case Tipo::Impuestos:
        return n == "Tax" ? Tipo::Impuesto : Tipo::Otro;
    case Tipo::Impuesto:
        if (n == "TaxTypeCode") return Tipo::CodigoImpuesto;
        if (n == "TaxableBase") return Tipo::Base;
        if (n == "TaxAmount" || n == "EquivalenceSurchargeAmount") return Tipo::Cuota;
        return Tipo::Otro;
    case Tipo::Base:
        return n == "TotalAmount" ? Tipo::ImporteBase : Tipo::Otro;
    case Tipo::Cuota:
        return n == "TotalAmount" ? Tipo::ImporteCuota : Tipo::Otro;
    case Tipo::Totales:
        if (n == "TotalGrossAmount") return Tipo::TotalBruto;
        if (n == "TotalGeneralDiscounts") return Tipo::TotalDescuentos;
        if (n == "TotalGeneralSurcharges") return Tipo::TotalCargos;
        if (n == "TotalGrossAmountBeforeTaxes") return Tipo::AntesDeImpuestos;
        if (n == "TotalTaxOutputs") return Tipo::TotalRepercutido;
        if (n == "TotalTaxesWithheld") return Tipo::TotalRetenido;
        if (n == "InvoiceTotal") return Tipo::TotalFactura;
        if (n == "TotalOutstandingAmount") return Tipo::TotalPendiente;
        if (n == "TotalExecutableAmount") return Tipo::TotalEjecutable;
        return Tipo::Otro;
    case Tipo::Items:
        return n == "InvoiceLine" ? Tipo::Linea : Tipo::Otro;
    case Tipo::Linea:
        if (n == "TotalCost") return Tipo::CosteLinea;
        if (n == "GrossAmount") return Tipo::BrutoLinea;
        if (n == "DiscountsAndRebates") return Tipo::Descuentos;
        if (n == "Charges") return Tipo::Cargos;
        if (n == "TaxesOutputs" || n == "TaxesWithheld") return Tipo::ImpuestosLinea;
        return Tipo::Otro;
    case Tipo::Descuentos:
        return n == "Discount" ? Tipo::Descuento : Tipo::Otro;
    case Tipo::Descuento:
        return n == "DiscountAmount" ? Tipo::ImporteDescuento : Tipo::Otro;
    case Tipo::Cargos:
        return n == "Charge" ? Tipo::Cargo : Tipo::Otro;
    case Tipo::Cargo:
        return n == "ChargeAmount" ? Tipo::ImporteCargo : Tipo::Otro;
    case Tipo::ImpuestosLinea:
        return n == "Tax" ? Tipo::ImpuestoLinea : Tipo::Otro;
    case Tipo::ImpuestoLinea:
        if (n == "TaxableBase" || n == "TaxAmount" || n == "EquivalenceSurchargeAmount")
            return Tipo::ImporteDeImpuestoLinea;
        return Tipo::Otro;
    case Tipo::ImporteDeImpuestoLinea:
        return n == "TotalAmount" ? Tipo::TotalImpuestoLinea : Tipo::Otro;
    default:
        return Tipo::Otro;
    }
}

bool EsHoja(Tipo t)
{
    switch (t) {
    case Tipo::NumeroFacturasLote:
    case Tipo::ImporteLoteTotal:
    case Tipo::ImporteLotePendiente:
    case Tipo::ImporteLoteEjecutable:
    case Tipo::CodigoCentro:
    case Tipo::RolCentro:
    case Tipo::NumeroFactura:
    case Tipo::Moneda:
    case Tipo::CodigoImpuesto:
    case Tipo::TotalPendiente:
    case Tipo::TotalEjecutable:
    case Tipo::ImporteBase:
    case Tipo::ImporteCuota:
    case Tipo::TotalBruto:
    case Tipo::TotalDescuentos:
    case Tipo::TotalCargos:
    case Tipo::AntesDeImpuestos:
    case Tipo::TotalRepercutido:
    case Tipo::TotalRetenido:
    case Tipo::TotalFactura:
    case Tipo::CosteLinea:
    case Tipo::BrutoLinea:
    case Tipo::ImporteDescuento:
    case Tipo::ImporteCargo:
    case Tipo::TotalImpuestoLinea:
        return true;
    default:
        return false;
    }
}

// The element's name, for the messages about an amount.
std::string_view NombreHoja(Tipo t)
{
    switch (t) {
    case Tipo::CosteLinea:
        return "TotalCost";
    case Tipo::BrutoLinea:
        return "GrossAmount";
    case Tipo::ImporteDescuento:
        return "DiscountAmount";
    case Tipo::ImporteCargo:
        return "ChargeAmount";
    case Tipo::TotalBruto:
        return "TotalGrossAmount";
    case Tipo::TotalDescuentos:
        return "TotalGeneralDiscounts";
    case Tipo::TotalCargos:
        return "TotalGeneralSurcharges";
    case Tipo::AntesDeImpuestos:
        return "TotalGrossAmountBeforeTaxes";
    case Tipo::TotalRepercutido:
        return "TotalTaxOutputs";
    case Tipo::TotalRetenido:
        return "TotalTaxesWithheld";
    case Tipo::TotalFactura:
        return "InvoiceTotal";
    case Tipo::TotalPendiente:
        return "TotalOutstandingAmount";
    case Tipo::TotalEjecutable:
        return "TotalExecutableAmount";
    default:
        return "TotalAmount";
    }
}

// The DIR3 roles an administration's centres must all have, as bits of a mask.
constexpr std::pair<std::string_view, std::string_view> kRoles[]
    = {{"01", "oficina contable"}, {"02", "órgano gestor"}, {"03", "unidad tramitadora"}};

// One amount of the document: its text as written, its value when it is an amount, its line.
struct Valor
{
    bool presente = false;
    std::string texto;
    std::optional<Importe> importe;
    long linea = 0;
};

using Informar = std::function<void(const ProblemaDocumento&)>;

// What the root says the document is: nothing to say for a Facturae 3.2.1 document.
std::optional<std::string> OtraRaiz(std::string_view nombre, std::string_view espacio)
{
    if (nombre != "Facturae")
        return "no es una factura electrónica Facturae: su elemento raíz es «" + std::string(nombre) + "»";
    if (espacio != kEspacioFacturae)
        return "es una factura Facturae de otra versión o de otro espacio de nombres («" + std::string(espacio)
            + "»); solo se comprueba la versión 3.2.1";
    return std::nullopt;
}

class Recorrido
{
public:
    Recorrido(xmlTextReaderPtr lector, const Informar& informar, MapaDocumento* mapa)
        : m_lector(lector)
        , m_informar(informar)
        , m_mapa(mapa)
    { }

    bool Firmado() const
    {
        return m_firmado;
    }
    // The root is not Facturae 3.2.1: said once, and nothing more is read.
    bool Detenido() const
    {
        return m_detenido;
    }
    // The root was seen and is Facturae 3.2.1 (false also before the root).
    bool RaizValida() const
    {
        return m_raizValida;
    }

    void Nodo()
    {
        const int tipoNodo = xmlTextReaderNodeType(m_lector);
        // Most text is no amount the sums read: it is passed over without asking for its depth.
        const bool texto = tipoNodo == XML_READER_TYPE_TEXT || tipoNodo == XML_READER_TYPE_CDATA
            || tipoNodo == XML_READER_TYPE_WHITESPACE || tipoNodo == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
        if (texto && !m_hoja) return;
        const int profundidad = xmlTextReaderDepth(m_lector);
        if (profundidad < 0) return;
        const auto d = static_cast<std::size_t>(profundidad);
        if (texto) {
            if (d == m_profundidadHoja + 1) Texto();
            return;
        }
        switch (tipoNodo) {
        case XML_READER_TYPE_ELEMENT: {
            // Below an element the sums do not read, nothing is read either: its name is not even looked at.
            const Tipo padre = d == 0 ? Tipo::Documento : d <= m_tipos.size() ? m_tipos[d - 1] : Tipo::Otro;
            Tipo t = Tipo::Otro;
            if (padre != Tipo::Otro) {
                const auto* nombre = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(m_lector));
                t = Hijo(padre, nombre ? nombre : "");
            }
            if (d == 0 && !Raiz()) return;
            m_tipos.resize(d + 1);
            m_tipos[d] = t;
            Abrir(t, d);
            if (xmlTextReaderIsEmptyElement(m_lector)) Cerrar(d);
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            Cerrar(d);
            break;
        default:
            break;
        }
    }

    // Said from outside: the reading stopped before the root.
    void Detener()
    {
        m_detenido = true;
    }

private:
    static constexpr std::size_t kMaxTexto = 64; // longer is no amount; the text is not kept whole

    bool Raiz()
    {
        const auto* nombre = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(m_lector));
        const auto* espacio = reinterpret_cast<const char*>(xmlTextReaderConstNamespaceUri(m_lector));
        if (const std::optional<std::string> otra = OtraRaiz(nombre ? nombre : "", espacio ? espacio : "")) {
            m_detenido = true;
            Avisar(0, *otra);
            return false;
        }
        m_raizValida = true;
        return true;
    }

    long LineaActual() const
    {
        return xmlGetLineNo(xmlTextReaderCurrentNode(m_lector));
    }

    // The zones the window's names depend on, marked where they begin; leaving one is marked at the next element
    // that is not inside it.
    void Zona(Tipo t, std::size_t d)
    {
        using Z = MapaDocumento::Zona;
        if (d <= m_profundidadZona) {
            m_profundidadZona = kSinZona;
            m_mapa->marcas.push_back({LineaActual(), Z::Otra, 0});
        }
        Z zona = Z::Otra;
        switch (t) {
        case Tipo::Vendedor:
            zona = Z::Emisor;
            break;
        case Tipo::Comprador:
            zona = Z::Comprador;
            break;
        case Tipo::Linea:
            zona = Z::Linea;
            break;
        case Tipo::Impuestos:
        case Tipo::Totales:
            zona = Z::Totales;
            break;
        default:
            return;
        }
        m_profundidadZona = d;
        m_mapa->marcas.push_back({LineaActual(), zona, m_lineasFactura});
        if (t == Tipo::Linea) ++m_lineasFactura;
    }

    void Abrir(Tipo t, std::size_t d)
    {
        if (m_mapa) Zona(t, d);
        switch (t) {
        case Tipo::Firma:
            m_firmado = true;
            break;
        case Tipo::Invoice:
            m_factura = {};
            ++m_documento.facturas;
            m_lineasFactura = 0;
            break;
        case Tipo::Linea:
            m_linea = {};
            break;
        case Tipo::Impuesto:
            m_factura.tipoImpuesto.clear();
            break;
        case Tipo::Centros:
            m_centros = {};
            m_centros.linea = LineaActual();
            break;
        case Tipo::Centro:
            m_centro = {};
            m_centro.linea = LineaActual();
            break;
        default:
            break;
        }
        if (EsHoja(t)) {
            m_hoja = true;
            m_profundidadHoja = d;
            m_textoHoja.clear();
            m_textoLargo = false;
            // An empty element has no text to take the line from.
            m_lineaHoja = 0;
            m_lineaElemento = t == Tipo::NumeroFactura || t == Tipo::CodigoCentro ? LineaActual() : 0;
        }
    }

    void Texto()
    {
        if (m_lineaHoja == 0) m_lineaHoja = xmlGetLineNo(xmlTextReaderCurrentNode(m_lector));
        const auto* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(m_lector));
        if (!v) return;
        std::string_view trozo(v);
        // Blanks around a number are no part of it, however many: they are not kept.
        if (m_textoHoja.empty())
            while (!trozo.empty() && EsBlanco(trozo.front()))
                trozo.remove_prefix(1);
        const std::size_t cabe = kMaxTexto + 1 - std::min(m_textoHoja.size(), kMaxTexto + 1);
        if (trozo.size() > cabe) {
            for (const char c : trozo.substr(cabe))
                m_textoLargo = m_textoLargo || !EsBlanco(c);
            trozo = trozo.substr(0, cabe);
        }
        m_textoHoja.append(trozo);
    }

    void Cerrar(std::size_t d)
    {
        if (d >= m_tipos.size()) return;
        const Tipo t = m_tipos[d];
        if (m_hoja && d == m_profundidadHoja) {
            m_hoja = false;
            Hoja(t);
        } else if (t == Tipo::Linea) {
            FinLinea();
        } else if (t == Tipo::Invoice) {
            FinFactura();
        } else if (t == Tipo::Centro) {
            FinCentro();
        } else if (t == Tipo::Centros) {
            FinCentros();
        } else if (t == Tipo::Facturae) {
            FinDocumento();
        }
    }

    void Avisar(long linea, std::string mensaje)
    {
        m_informar(ProblemaDocumento {linea, std::move(mensaje)});
    }

    // The texts that are no amounts.
    bool HojaDeTexto(Tipo t, const std::string& texto)
    {
        switch (t) {
        case Tipo::NumeroFactura:
            if (texto.empty())
                Avisar(m_lineaHoja ? m_lineaHoja : m_lineaElemento,
                    "InvoiceNumber está vacío: el portal no admite una factura sin número");
            return true;
        case Tipo::Moneda:
            m_factura.euros = texto == "EUR";
            return true;
        case Tipo::CodigoImpuesto:
            m_factura.tipoImpuesto = texto;
            return true;
        case Tipo::CodigoCentro:
            m_centro.codigo = !texto.empty();
            m_centro.linea = m_lineaHoja ? m_lineaHoja : m_lineaElemento;
            return true;
        case Tipo::RolCentro:
            m_centro.rol = texto;
            return true;
        case Tipo::NumeroFacturasLote:
            m_documento.cuenta.presente = true;
            m_documento.cuenta.texto = texto;
            m_documento.cuenta.linea = m_lineaHoja;
            return true;
        default:
            return false;
        }
    }

    void Hoja(Tipo t)
    {
        const std::string texto(Recortar(m_textoHoja));
        if (HojaDeTexto(t, texto)) return;
        Valor v;
        v.presente = true;
        v.texto = texto;
        v.linea = m_lineaHoja;
        const std::optional<Lectura> l = m_textoLargo ? std::nullopt : LeerImporte(m_textoHoja);
        if (l) v.importe = l->valor;
        // An amount the schema takes but 64 bits do not hold is said, never skipped.
        if (!l && !m_textoLargo && DemasiadasCifras(m_textoHoja))
            Avisar(v.linea,
                std::string(NombreHoja(t)) + " es " + v.texto
                    + ": no se puede comprobar, tiene más de 18 cifras enteras");

        switch (t) {
        case Tipo::CosteLinea:
        case Tipo::BrutoLinea:
        case Tipo::ImporteDescuento:
        case Tipo::ImporteCargo:
        case Tipo::TotalImpuestoLinea:
            // Other currencies have their own decimals.
            if (l && l->decimales > 2 && m_factura.euros)
                Avisar(v.linea,
                    std::string(NombreHoja(t)) + " es " + v.texto
                        + ": un importe de línea lleva como mucho dos decimales");
            break;
        default:
            break;
        }

        switch (t) {
        case Tipo::ImporteLoteTotal:
            m_documento.total = v;
            break;
        case Tipo::ImporteLotePendiente:
            m_documento.pendiente = v;
            break;
        case Tipo::ImporteLoteEjecutable:
            m_documento.ejecutable = v;
            break;
        case Tipo::ImporteBase:
            BasesDelTipo().Anadir(v.importe);
            break;
        case Tipo::ImporteCuota:
            m_factura.cuotas.Anadir(v.importe);
            break;
        case Tipo::TotalBruto:
            m_factura.bruto = v;
            break;
        case Tipo::TotalDescuentos:
            m_factura.descuentos = v;
            break;
        case Tipo::TotalCargos:
            m_factura.cargos = v;
            break;
        case Tipo::AntesDeImpuestos:
            m_factura.antesDeImpuestos = v;
            break;
        case Tipo::TotalRepercutido:
            m_factura.repercutido = v;
            break;
        case Tipo::TotalRetenido:
            if (l && l->signoMenos && l->valor == Importe {})
                Avisar(v.linea, "TotalTaxesWithheld es " + v.texto + ": el cero se escribe sin signo");
            m_factura.retenido = v;
            break;
        case Tipo::TotalFactura:
            m_factura.total = v;
            m_documento.totales.Anadir(v.importe);
            break;
        case Tipo::TotalPendiente:
            m_documento.pendientes.Anadir(v.importe);
            break;
        case Tipo::TotalEjecutable:
            m_documento.ejecutables.Anadir(v.importe);
            break;
        case Tipo::CosteLinea:
            m_linea.coste = v;
            break;
        case Tipo::BrutoLinea:
            m_linea.bruto = v;
            break;
        case Tipo::ImporteDescuento:
            m_linea.descuentos.Anadir(v.importe);
            break;
        case Tipo::ImporteCargo:
            m_linea.cargos.Anadir(v.importe);
            break;
        default:
            break;
        }
    }

    // The sum of the bases of the tax being read, one sum for each tax type.
    Suma& BasesDelTipo()
    {
        for (auto& [tipo, suma] : m_factura.bases)
            if (tipo == m_factura.tipoImpuesto) return suma;
        return m_factura.bases.emplace_back(m_factura.tipoImpuesto, Suma {}).second;
    }

    // Both known and different: the problem, on the line of `total`. Unknown for being too large: said too.
    void Comparar(const Valor& total, const Suma& esperado, std::string_view nombre, std::string_view comoSeCalcula)
    {
        if (!total.presente || !total.importe) return;
        if (esperado.Desbordada()) {
            Avisar(total.linea,
                std::string(nombre) + " es " + total.texto + ": no se puede comprobar, " + std::string(comoSeCalcula)
                    + " pasa de 18 cifras enteras");
            return;
        }
        if (!esperado.Valor() || *total.importe == *esperado.Valor()) return;
        Avisar(total.linea,
            std::string(nombre) + " es " + total.texto + "; " + std::string(comoSeCalcula) + " da "
                + TextoImporte(*esperado.Valor()));
    }

    void FinLinea()
    {
        if (m_linea.coste.presente) {
            Suma bruto;
            bruto.Anadir(m_linea.coste.importe);
            bruto.Quitar(m_linea.descuentos);
            bruto.Anadir(m_linea.cargos);
            Comparar(m_linea.bruto, bruto, "GrossAmount", "TotalCost menos descuentos más cargos de la línea");
        }
        m_factura.brutosLineas.Anadir(m_linea.bruto.presente ? m_linea.bruto.importe : std::nullopt);
    }

    void FinFactura()
    {
        Factura& f = m_factura;
        Comparar(f.bruto, f.brutosLineas, "TotalGrossAmount", "la suma de los GrossAmount de las líneas");
        Suma antes;
        antes.Anadir(f.bruto.importe);
        if (f.descuentos.presente) antes.Quitar(f.descuentos.importe);
        if (f.cargos.presente) antes.Anadir(f.cargos.importe);
        if (f.bruto.presente)
            Comparar(f.antesDeImpuestos, antes, "TotalGrossAmountBeforeTaxes",
                "TotalGrossAmount menos TotalGeneralDiscounts más TotalGeneralSurcharges");
        // Each tax falls on the whole base: a line with VAT and another tax on the same amount counts it once
        // for each tax type.
        for (const auto& [tipo, bases] : f.bases)
            Comparar(f.antesDeImpuestos, bases, "TotalGrossAmountBeforeTaxes",
                f.bases.size() == 1 ? std::string("la suma de las bases de TaxesOutputs")
                                    : "la suma de las bases de TaxesOutputs del impuesto " + tipo);
        if (f.bases.empty())
            Comparar(
                f.antesDeImpuestos, Suma {}, "TotalGrossAmountBeforeTaxes", "la suma de las bases de TaxesOutputs");
        Comparar(f.repercutido, f.cuotas, "TotalTaxOutputs", "la suma de las cuotas de TaxesOutputs");
        if (f.retenido.importe && f.retenido.importe->Negativo() && f.antesDeImpuestos.importe
            && f.antesDeImpuestos.importe->Positivo())
            Avisar(f.retenido.linea,
                "TotalTaxesWithheld es " + f.retenido.texto
                    + ": no puede ser negativo cuando TotalGrossAmountBeforeTaxes es positivo");
        if (f.antesDeImpuestos.presente && f.repercutido.presente && f.retenido.presente) {
            Suma total;
            total.Anadir(f.antesDeImpuestos.importe);
            total.Anadir(f.repercutido.importe);
            total.Quitar(f.retenido.importe);
            Comparar(f.total, total, "InvoiceTotal",
                "TotalGrossAmountBeforeTaxes más TotalTaxOutputs menos TotalTaxesWithheld");
        }
    }

    void FinCentro()
    {
        for (std::size_t i = 0; i < std::size(kRoles); ++i) {
            if (m_centro.rol != kRoles[i].first) continue;
            m_centros.roles |= 1u << i;
            if (!m_centro.codigo)
                Avisar(m_centro.linea,
                    "CentreCode está vacío en el centro con RoleTypeCode " + std::string(kRoles[i].first) + " ("
                        + std::string(kRoles[i].second) + "): el portal dirige la factura por ese código");
        }
    }

    // The portal routes an administration's invoice by its three centres, one for each role.
    void FinCentros()
    {
        for (std::size_t i = 0; i < std::size(kRoles); ++i)
            if (!(m_centros.roles & (1u << i)))
                Avisar(m_centros.linea,
                    "AdministrativeCentres no tiene el centro con RoleTypeCode " + std::string(kRoles[i].first) + " ("
                        + std::string(kRoles[i].second)
                        + "): una administración necesita los tres, 01 oficina contable, 02 órgano gestor y 03 "
                          "unidad tramitadora");
    }

    // The batch's header against its invoices.
    void FinDocumento()
    {
        Documento& d = m_documento;
        if (d.cuenta.presente) {
            const std::string facturas = std::to_string(d.facturas);
            if (d.cuenta.texto != facturas)
                Avisar(d.cuenta.linea,
                    "InvoicesCount es " + d.cuenta.texto + "; el lote tiene " + facturas
                        + (d.facturas == 1 ? " factura" : " facturas"));
        }
        Comparar(d.total, d.totales, "TotalInvoicesAmount", "la suma de los InvoiceTotal de las facturas");
        Comparar(d.pendiente, d.pendientes, "TotalOutstandingAmount del lote",
            "la suma de los TotalOutstandingAmount de las facturas");
        Comparar(d.ejecutable, d.ejecutables, "TotalExecutableAmount del lote",
            "la suma de los TotalExecutableAmount de las facturas");
    }

    struct Factura
    {
        Valor bruto, descuentos, cargos, antesDeImpuestos, repercutido, retenido, total;
        std::vector<std::pair<std::string, Suma>> bases; // by TaxTypeCode, in the order they come
        Suma cuotas, brutosLineas;
        std::string tipoImpuesto; // TaxTypeCode of the Tax being read
        bool euros = true; // until InvoiceCurrencyCode says otherwise
    };
    struct Linea
    {
        Valor coste, bruto;
        Suma descuentos, cargos;
    };
    struct Cuenta
    {
        bool presente = false;
        std::string texto;
        long linea = 0;
    };
    struct Documento
    {
        Cuenta cuenta; // InvoicesCount
        Valor total, pendiente, ejecutable; // of the batch
        Suma totales, pendientes, ejecutables; // of the invoices
        std::size_t facturas = 0;
    };
    struct Centros
    {
        unsigned roles = 0;
        long linea = 0;
    };
    struct Centro
    {
        std::string rol;
        bool codigo = false;
        long linea = 0;
    };

    static constexpr std::size_t kSinZona = static_cast<std::size_t>(-1);

    xmlTextReaderPtr m_lector;
    const Informar& m_informar;
    MapaDocumento* m_mapa;
    std::size_t m_profundidadZona = kSinZona;
    std::size_t m_lineasFactura = 0;
    std::vector<Tipo> m_tipos;
    Factura m_factura;
    Linea m_linea;
    Documento m_documento;
    Centros m_centros;
    Centro m_centro;

    bool m_hoja = false;
    std::size_t m_profundidadHoja = 0;
    bool m_firmado = false;
    bool m_detenido = false;
    bool m_raizValida = false;
    std::string m_textoHoja;
    bool m_textoLargo = false; // more than blanks beyond what is kept
    long m_lineaHoja = 0;
    long m_lineaElemento = 0;
};

// ---------------------------------------------------------------- errors, files and schemas

std::string SinSaltoFinal(const char* texto)
{
    std::string t = texto ? texto : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    return t;
}

struct Errores
{
    const Informar* informar = nullptr;
    bool alguno = false;
    // Until the root shows whether the document is Facturae 3.2.1 the errors wait: a document of another kind
    // gets one message, not the schema's dozen.
    bool retener = true;
    bool callar = false;
    std::vector<ProblemaDocumento> pendientes;

    void Soltar()
    {
        retener = false;
        for (const ProblemaDocumento& p : pendientes)
            (*informar)(p);
        pendientes.clear();
    }
};

void RecogerError(void* datos, xmlErrorPtr error)
{
    if (!error || error->level < XML_ERR_ERROR) return; // warnings do not make a document wrong
    auto* e = static_cast<Errores*>(datos);
    e->alguno = true;
    if (e->callar) return;
    ProblemaDocumento p {error->line > 0 ? error->line : 0, SinSaltoFinal(error->message)};
    if (e->retener)
        e->pendientes.push_back(std::move(p));
    else
        (*e->informar)(p);
}

void Callar(void*, const char*, ...)
{ }

// Sends the thread's libxml2 errors to RecogerError while it lives. The library's notes on the generic channel
// ("Unimplemented block" for an entity reference) are no finding about the document, which the structured
// errors and the validity flag already judge, and they would only reach standard error.
class ErroresDelHilo
{
public:
    explicit ErroresDelHilo(Errores* errores)
        : m_funcion(xmlStructuredError)
        , m_contexto(xmlStructuredErrorContext)
        , m_generica(xmlGenericError)
        , m_contextoGenerico(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(errores, RecogerError);
        xmlSetGenericErrorFunc(nullptr, Callar);
    }
    ~ErroresDelHilo()
    {
        xmlSetStructuredErrorFunc(m_contexto, m_funcion);
        xmlSetGenericErrorFunc(m_contextoGenerico, m_generica);
    }
    ErroresDelHilo(const ErroresDelHilo&) = delete;
    ErroresDelHilo& operator=(const ErroresDelHilo&) = delete;

private:
    xmlStructuredErrorFunc m_funcion;
    void* m_contexto;
    xmlGenericErrorFunc m_generica;
    void* m_contextoGenerico;
};

void RecogerErrorEsquema(void* datos, xmlErrorPtr error)
{
    auto* texto = static_cast<std::string*>(datos);
    if (error && error->level >= XML_ERR_ERROR && texto->empty()) *texto = SinSaltoFinal(error->message);
}

struct Fichero
{
    std::FILE* f = nullptr;
    int error = 0; // errno of a failed read
    std::string inicio; // read first to see what the file is, served before the rest
    std::size_t servido = 0;
    // A DOCTYPE stops the reading before the parser sees its entities.
    base::Prologo prologo;
    bool doctype = false;
};

int LeerDeFichero(void* contexto, char* destino, int longitud)
{
    auto* fichero = static_cast<Fichero*>(contexto);
    std::size_t leidos = 0;
    if (fichero->servido < fichero->inicio.size()) {
        leidos = std::min(fichero->inicio.size() - fichero->servido, static_cast<std::size_t>(longitud));
        std::memcpy(destino, fichero->inicio.data() + fichero->servido, leidos);
        fichero->servido += leidos;
    } else {
        leidos = std::fread(destino, 1, static_cast<std::size_t>(longitud), fichero->f);
        if (leidos == 0 && std::ferror(fichero->f)) {
            fichero->error = errno;
            return -1;
        }
    }
    if (fichero->prologo.Actual() == base::Prologo::Estado::Leyendo
        && fichero->prologo.Anadir(std::string_view(destino, leidos)) == base::Prologo::Estado::Doctype) {
        fichero->doctype = true;
        return -1;
    }
    return static_cast<int>(leidos);
}

std::optional<std::string> LeerFichero(const std::filesystem::path& ruta, std::string& error)
{
    std::ifstream in(ruta, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    if (!in || in.bad()) {
        error = "no se puede leer el esquema " + ruta.string() + ": " + base::MotivoError(errno);
        return std::nullopt;
    }
    return std::move(s).str();
}

// libxml2 takes no more than 24 digits for an xs:integer, and certificate serial numbers often have about 40,
// so a signed document would be refused for its serial number alone: any number of digits is taken instead.
constexpr std::string_view kSerieEntera = R"(<element name="X509SerialNumber" type="integer"/>)";
constexpr std::string_view kSerieCifras = R"(<element name="X509SerialNumber"><simpleType>)"
                                          R"(<restriction base="token"><pattern value="[+\-]?[0-9]+"/>)"
                                          R"(</restriction></simpleType></element>)";

// The Facturae schema imports the signature schema by its file name. While it is parsed, that name is served
// from memory and nothing else is loaded (no network, no other file); the loader is process-wide, hence the lock.
std::mutex g_cargaEsquema;
const std::string* g_esquemaFirma = nullptr;

xmlParserInputPtr CargarImportado(const char* url, const char*, xmlParserCtxtPtr ctxt)
{
    const std::string_view u = url ? url : "";
    const bool esFirma = u == kEsquemaFirma
        || (u.size() > kEsquemaFirma.size() && u.ends_with(kEsquemaFirma)
            && u[u.size() - kEsquemaFirma.size() - 1] == '/');
    if (!esFirma || !g_esquemaFirma) return nullptr;
    return xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar*>(g_esquemaFirma->c_str()));
}

} // namespace

struct Comprobador::Esquema
{
    xmlSchemaPtr esquema = nullptr;
    std::string error;

    ~Esquema()
    {
        if (esquema) xmlSchemaFree(esquema);
    }
};

Comprobador::Comprobador(const std::filesystem::path& carpetaEsquemas)
    : m_esquema(std::make_unique<Esquema>())
{
    const std::filesystem::path rutaFacturae = carpetaEsquemas / kEsquemaFacturae;
    const std::optional<std::string> facturae = LeerFichero(rutaFacturae, m_esquema->error);
    if (!facturae) return;
    std::optional<std::string> firma = LeerFichero(carpetaEsquemas / kEsquemaFirma, m_esquema->error);
    if (!firma) return;
    if (const std::size_t pos = firma->find(kSerieEntera); pos != std::string::npos)
        firma->replace(pos, kSerieEntera.size(), kSerieCifras);

    std::string error;
    {
        const std::lock_guard<std::mutex> cerrojo(g_cargaEsquema);
        g_esquemaFirma = &*firma;
        const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(CargarImportado);
        xmlSchemaParserCtxtPtr ctx = xmlSchemaNewMemParserCtxt(facturae->data(), static_cast<int>(facturae->size()));
        if (ctx) {
            xmlSchemaSetParserStructuredErrors(ctx, RecogerErrorEsquema, &error);
            m_esquema->esquema = xmlSchemaParse(ctx);
            xmlSchemaFreeParserCtxt(ctx);
        }
        xmlSetExternalEntityLoader(anterior);
        g_esquemaFirma = nullptr;
    }
    if (!m_esquema->esquema)
        m_esquema->error = "el esquema " + rutaFacturae.string() + " no se puede cargar"
            + (error.empty() ? std::string() : ": " + error);
}

Comprobador::~Comprobador() = default;

void LiberarArbol::operator()(_xmlDoc* documento) const
{
    xmlFreeDoc(documento);
}

bool Comprobador::Comprobar(const std::filesystem::path& documento, const Informar& informar, bool* firmado,
    ArbolDocumento* arbol, MapaDocumento* mapa) const
{
    if (mapa) mapa->marcas.clear();
    if (firmado) *firmado = false;
    if (arbol) arbol->reset();
    bool limpio = true;
    const Informar avisar = [&](const ProblemaDocumento& p) {
        limpio = false;
        informar(p);
    };
    if (!m_esquema->esquema) {
        avisar({0, m_esquema->error});
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(documento, ec)) {
        avisar({0, "no se puede abrir: " + base::MotivoError(EISDIR)});
        return false;
    }
    // The parser asks for a few kilobytes at a time; one read of the disk serves many of them. Declared first,
    // the buffer outlives the file that uses it.
    std::vector<char> bufer(std::size_t {1} << 16);
#ifdef _WIN32
    std::unique_ptr<std::FILE, decltype(&std::fclose)> abierto(_wfopen(documento.c_str(), L"rb"), &std::fclose);
#else
    std::unique_ptr<std::FILE, decltype(&std::fclose)> abierto(std::fopen(documento.c_str(), "rb"), &std::fclose);
#endif
    if (!abierto) {
        avisar({0, "no se puede abrir: " + base::MotivoError(errno)});
        return false;
    }
    std::setvbuf(abierto.get(), bufer.data(), _IOFBF, bufer.size());
    Fichero fichero;
    fichero.f = abierto.get();
    // An empty file or a PDF is said for what it is.
    fichero.inicio.resize(512);
    fichero.inicio.resize(std::fread(fichero.inicio.data(), 1, fichero.inicio.size(), abierto.get()));
    if (std::ferror(abierto.get())) {
        avisar({0, "no se puede leer: " + base::MotivoError(errno)});
        return false;
    }
    if (const std::optional<std::string> otro = base::NoEsXml(std::string_view(fichero.inicio))) {
        avisar({0, *otro});
        return false;
    }

    // Freed after the reader, which still uses it while it is freed.
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validacion(
        xmlSchemaNewValidCtxt(m_esquema->esquema), &xmlSchemaFreeValidCtxt);
    // No network and no entity substitution: what the document names is never fetched or read. The blanks
    // between elements still reach the schema check but make no nodes, which the reader would build for nothing,
    // unless the tree is kept: then it is the document as written, as the signer reads it.
    const int opciones = XML_PARSE_NONET | XML_PARSE_BIG_LINES | (arbol ? XML_PARSE_COMPACT : XML_PARSE_NOBLANKS);
    std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> lector(
        xmlReaderForIO(LeerDeFichero, nullptr, &fichero, documento.string().c_str(), nullptr, opciones),
        &xmlFreeTextReader);
    if (!lector || !validacion) {
        avisar({0, "no hay memoria para leerlo"});
        return false;
    }
    // The reader's own error hook does not survive the schema check plugged into it, so parse errors are taken
    // from the thread's handler, set for this reading only, and schema errors from the check.
    Errores errores;
    errores.informar = &avisar;
    const ErroresDelHilo hilo(&errores);
    xmlSchemaSetValidStructuredErrors(validacion.get(), RecogerError, &errores);
    if (xmlTextReaderSchemaValidateCtxt(lector.get(), validacion.get(), 0) != 0) {
        avisar({0, "no se puede preparar la comprobación del esquema"});
        return false;
    }

    Recorrido recorrido(lector.get(), avisar, mapa);
    int r = 0;
    while ((r = xmlTextReaderRead(lector.get())) == 1) {
        // A node the reader is told to keep at the top keeps every node read after it too.
        if (arbol && xmlTextReaderDepth(lector.get()) == 0) xmlTextReaderPreserve(lector.get());
        recorrido.Nodo();
        if (recorrido.Detenido()) {
            errores.callar = true;
            break;
        }
        if (errores.retener && recorrido.RaizValida()) errores.Soltar();
    }
    if (fichero.doctype) {
        // Whatever the parser made of the cut, only this is said.
        errores.callar = true;
        avisar({fichero.prologo.Linea(), base::kConDoctype + std::string(": no se lee")});
        return false;
    }
    if (errores.retener && !errores.callar) errores.Soltar();
    if (recorrido.Detenido()) return false;
    if (firmado) *firmado = recorrido.Firmado();
    if (fichero.error != 0)
        avisar({0, "no se puede leer: " + base::MotivoError(fichero.error)});
    else if (!errores.alguno) {
        if (r < 0)
            avisar({0, "no se puede leer hasta el final"});
        else if (xmlTextReaderIsValid(lector.get()) != 1)
            avisar({0, "no cumple el esquema"});
    }
    if (arbol && r == 0 && fichero.error == 0 && recorrido.RaizValida())
        arbol->reset(xmlTextReaderCurrentDoc(lector.get()));
    return limpio;
}

ComprobacionDocumento ComprobarDocumento(
    const std::filesystem::path& documento, const std::filesystem::path& carpetaEsquemas, std::size_t maximo)
{
    ComprobacionDocumento c;
    Comprobador(carpetaEsquemas)
        .Comprobar(
            documento,
            [&](const ProblemaDocumento& p) {
                if (c.problemas.size() < maximo) c.problemas.push_back(p);
                ++c.total;
            },
            nullptr, nullptr, &c.mapa);
    return c;
}

} // namespace facturae

namespace facturae {

MapaDocumento::Marca MapaDocumento::ZonaDe(long linea) const
{
    const auto despues
        = std::upper_bound(marcas.begin(), marcas.end(), linea, [](long l, const Marca& m) { return l < m.linea; });
    if (despues == marcas.begin()) return {0, Zona::Otra, 0};
    return *std::prev(despues);
}

namespace {

using Zona = MapaDocumento::Zona;

// The field of the window an element of the document fills, in the zone it stands in.
std::optional<Campo> CampoDeElemento(std::string_view e, Zona zona)
{
    struct Par
    {
        std::string_view elemento;
        Campo emisor, comprador;
    };
    static constexpr Par kPartes[] = {
        {"CorporateName", Campo::EmisorRazonSocial, Campo::CompradorRazonSocial},
        {"TradeName", Campo::EmisorContacto, Campo::CompradorContacto},
        {"ContactPersons", Campo::EmisorContacto, Campo::CompradorContacto},
        {"Name", Campo::EmisorNombre, Campo::CompradorNombre},
        {"FirstSurname", Campo::EmisorApellido1, Campo::CompradorApellido1},
        {"SecondSurname", Campo::EmisorApellido2, Campo::CompradorApellido2},
        {"Address", Campo::EmisorDireccion, Campo::CompradorDireccion},
        {"PostCode", Campo::EmisorCp, Campo::CompradorCp},
        {"Town", Campo::EmisorPoblacion, Campo::CompradorPoblacion},
        {"Province", Campo::EmisorProvincia, Campo::CompradorProvincia},
        {"TaxIdentificationNumber", Campo::EmisorNif, Campo::CompradorNif},
        {"ElectronicMail", Campo::EmisorMail, Campo::EmisorMail},
    };
    static constexpr std::pair<std::string_view, Campo> kResto[] = {
        {"CentreCode", Campo::Gestor},
        {"InvoiceNumber", Campo::Numero},
        {"InvoiceSeriesCode", Campo::Serie},
        {"IssueDate", Campo::Fecha},
        {"InstallmentDueDate", Campo::Vencimiento},
        {"IBAN", Campo::Iban},
        {"ItemDescription", Campo::LineaDescripcion},
        {"Quantity", Campo::LineaCantidad},
        {"UnitPriceWithoutTax", Campo::LineaPrecio},
        {"DiscountRate", Campo::LineaDto},
        {"DiscountAmount", Campo::LineaDto},
        {"TaxRate", Campo::LineaIva},
        {"TotalCost", Campo::LineaImporte},
        {"GrossAmount", Campo::LineaImporte},
        {"FileReference", Campo::LineaExpediente},
        {"FileDate", Campo::LineaFechaExpediente},
        {"SpecialTaxableEventCode", Campo::LineaExencion},
        {"SpecialTaxableEventReason", Campo::LineaExencion},
        {"TotalGrossAmountBeforeTaxes", Campo::TotalBase},
        {"TaxableBase", Campo::TotalBase},
        {"TotalTaxOutputs", Campo::TotalIva},
        {"TaxAmount", Campo::TotalIva},
        {"TotalTaxesWithheld", Campo::TotalIrpf},
        {"InvoiceTotal", Campo::Total},
        {"TotalOutstandingAmount", Campo::Total},
        {"TotalExecutableAmount", Campo::Total},
    };
    if (zona == Zona::Emisor || zona == Zona::Comprador) {
        for (const Par& p : kPartes)
            if (p.elemento == e) return zona == Zona::Emisor ? p.emisor : p.comprador;
        if (e == "CentreDescription") return Campo::GestorNombre;
    }
    for (const auto& [elemento, campo] : kResto) {
        if (elemento != e) continue;
        // A line's tax rate is the line's; the invoice's own taxes are its totals.
        if (campo == Campo::LineaIva && zona == Zona::Totales) return Campo::TotalIva;
        return campo;
    }
    return std::nullopt;
}

// What the window does not show, said in words.
std::string DatoEnPalabras(std::string_view e)
{
    static constexpr std::pair<std::string_view, std::string_view> kPalabras[] = {
        {"TotalGrossAmount", "el importe bruto de la factura"},
        {"TotalGeneralDiscounts", "los descuentos generales de la factura"},
        {"TotalGeneralSurcharges", "los cargos generales de la factura"},
        {"TotalInvoicesAmount", "el total del lote de facturas"},
        {"InvoicesCount", "el número de facturas del lote"},
        {"BatchIdentifier", "el identificador del lote de facturas"},
        {"InvoiceCurrencyCode", "la moneda de la factura"},
        {"TaxCurrencyCode", "la moneda de los impuestos"},
        {"PersonTypeCode", "el tipo de persona"},
        {"ResidenceTypeCode", "la residencia"},
        {"CountryCode", "el país"},
        {"RoleTypeCode", "el papel de una unidad de la administración"},
        {"PaymentMeans", "la forma de pago"},
        {"InvoiceDocumentType", "el tipo de factura"},
        {"InvoiceClass", "la clase de factura"},
        {"SchemaVersion", "la versión del formato"},
        {"Modality", "la modalidad"},
        {"InvoiceIssuerType", "quién emite la factura"},
        {"LanguageName", "el idioma"},
        {"UnitOfMeasure", "la unidad de medida"},
        {"TaxTypeCode", "el tipo de impuesto"},
        {"TotalAmount", "un importe"},
        {"Signature", "la firma"},
    };
    for (const auto& [elemento, palabras] : kPalabras)
        if (elemento == e) return std::string(palabras);
    return "el dato «" + std::string(e) + "»";
}

// The text between the first pair of quotes after `desde`, and where it ends.
std::optional<std::string> Citado(std::string_view texto, std::size_t& desde)
{
    const std::size_t a = texto.find('\'', desde);
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t b = texto.find('\'', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    desde = b + 1;
    return std::string(texto.substr(a + 1, b - a - 1));
}

std::string SinEspacio(std::string nombre)
{
    if (const std::size_t llave = nombre.rfind('}'); llave != std::string::npos) nombre.erase(0, llave + 1);
    if (const std::size_t dos = nombre.rfind(':'); dos != std::string::npos) nombre.erase(0, dos + 1);
    return nombre;
}

// A value quoted back: a long text by its start only.
std::string Citar(const std::string& v)
{
    constexpr std::size_t kMaximo = 40;
    std::size_t fin = 0, caracteres = 0;
    while (fin < v.size() && caracteres < kMaximo) {
        ++fin;
        while (fin < v.size() && (static_cast<unsigned char>(v[fin]) & 0xC0) == 0x80)
            ++fin;
        ++caracteres;
    }
    return "«" + v.substr(0, fin) + (fin < v.size() ? "…" : "") + "»";
}

// The first element name in an "Expected is ( A, B )" list.
std::string Esperado(std::string_view m)
{
    const std::size_t a = m.find("Expected is");
    if (a == std::string_view::npos) return {};
    std::size_t i = m.find('(', a);
    if (i == std::string_view::npos) return {};
    ++i;
    while (i < m.size() && m[i] == ' ')
        ++i;
    std::size_t j = i;
    while (j < m.size() && m[j] != ' ' && m[j] != ',' && m[j] != ')')
        ++j;
    return SinEspacio(std::string(m.substr(i, j - i)));
}

std::string NumeroDe(std::string_view m, std::string_view tras)
{
    std::size_t i = m.find(tras);
    if (i == std::string_view::npos) return {};
    std::size_t desde = i + tras.size();
    return Citado(m, desde).value_or("");
}

// What a schema message of libxml2 says is wrong, in Spanish; the named element's zone picks the field.
std::string QueFalla(std::string_view m, Zona zona)
{
    std::size_t pos = m.find(": ");
    pos = pos == std::string_view::npos ? m.size() : pos;
    const std::string_view resto = m.substr(pos);
    const auto faceta = [&](std::string_view nombre) {
        return resto.find("[facet '" + std::string(nombre) + "']") != std::string_view::npos;
    };
    std::size_t desde = resto.find("The value");
    const std::string valor = desde == std::string_view::npos ? std::string() : Citado(resto, desde).value_or("");
    if (faceta("maxLength"))
        return "como máximo " + NumeroDe(resto, "maximum length of") + " caracteres; tiene "
            + NumeroDe(resto, "has a length of");
    if (faceta("minLength")) {
        const std::string largo = NumeroDe(resto, "has a length of");
        if (largo == "0") return "no puede quedar vacío";
        return "como mínimo " + NumeroDe(resto, "minimum length of") + " caracteres; tiene " + largo;
    }
    if (faceta("length"))
        return "debe tener " + NumeroDe(resto, "allowed length of") + " caracteres; tiene "
            + NumeroDe(resto, "has a length of");
    if (faceta("pattern")) return Citar(valor) + " no tiene la forma que admite la factura electrónica";
    if (faceta("enumeration")) return Citar(valor) + " no es uno de los valores admitidos";
    if (faceta("totalDigits")) return Citar(valor) + " tiene más cifras de las admitidas";
    if (faceta("fractionDigits")) return Citar(valor) + " tiene más decimales de los admitidos";
    if (resto.find("[facet '") != std::string_view::npos) return Citar(valor) + " está fuera de lo admitido";
    if (resto.find("is not a valid value") != std::string_view::npos) {
        std::size_t d = 0;
        return Citar(Citado(resto, d).value_or("")) + " no es un valor válido";
    }
    if (resto.find("Missing child element") != std::string_view::npos) {
        const std::string falta = Esperado(resto);
        if (falta.empty()) return "le faltan datos obligatorios";
        const std::optional<Campo> c = CampoDeElemento(falta, zona);
        if (!c) return "falta " + DatoEnPalabras(falta);
        const std::string nombre = TextoVentana(GrupoProblemas {*c, {}, ""});
        return "falta " + nombre.substr(0, nombre.size() - 2);
    }
    if (resto.find("not expected") != std::string_view::npos) return "sobra o no está en su sitio";
    if (resto.find("Character content") != std::string_view::npos) return "lleva un texto donde no se admite";
    return "no cumple el formato de la factura electrónica";
}

} // namespace

namespace {

// A finding named as the window names it: a field's problem when the field is one the window shows, a sentence
// otherwise.
struct Traducido
{
    std::optional<Problema> problema;
    std::string texto;
};

Traducido Traducir(const ProblemaDocumento& p, const MapaDocumento& mapa)
{
    const std::string_view m = p.mensaje;
    const MapaDocumento::Marca marca = mapa.ZonaDe(p.linea);
    const std::size_t linea = marca.zona == Zona::Linea ? marca.numero : kSinLinea;
    if (m.starts_with("Element '")) {
        std::size_t desde = 0;
        const std::string elemento = SinEspacio(Citado(m, desde).value_or(""));
        const std::string que = QueFalla(m, marca.zona);
        if (const std::optional<Campo> c = CampoDeElemento(elemento, marca.zona))
            return {Problema {*c, linea, que}, {}};
        std::string donde = DatoEnPalabras(elemento);
        if (linea != kSinLinea) donde += " de la línea " + std::to_string(marca.numero + 1);
        donde[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(donde[0])));
        return {std::nullopt, donde + ": " + que};
    }
    // The check's own findings name an element first: "TotalGrossAmount es 10.00; la suma … da 12.00",
    // "InvoiceNumber está vacío: …", "CentreCode está vacío en el centro con RoleTypeCode 01 (oficina contable)…".
    const std::size_t blanco = m.find(' ');
    const std::string primero(m.substr(0, blanco));
    if (primero == "CentreCode" || primero == "AdministrativeCentres") {
        const std::size_t a = m.find('('), b = m.find(')');
        const std::string unidad
            = a < b && b != std::string_view::npos ? std::string(m.substr(a + 1, b - a - 1)) : std::string("unidad");
        return {std::nullopt,
            "Cliente — Admón. del estado.: "
                + (primero == "CentreCode" ? "falta el código de " + unidad : "falta " + unidad)
                + "; una administración necesita las tres unidades"};
    }
    const std::optional<Campo> campo = CampoDeElemento(primero, marca.zona);
    const std::string palabras = DatoEnPalabras(primero);
    if (blanco != std::string_view::npos && (campo || !palabras.starts_with("el dato"))) {
        std::string que(m.substr(blanco + 1));
        const std::size_t puntoYComa = que.find("; ");
        const std::size_t da = que.rfind(" da ");
        if (que.starts_with("es ") && puntoYComa != std::string::npos && da != std::string::npos && da > puntoYComa)
            que = "el documento dice " + que.substr(3, puntoYComa - 3) + ", pero sus importes dan "
                + que.substr(da + 4);
        if (campo) return {Problema {*campo, linea, que}, {}};
        std::string dato = palabras;
        if (linea != kSinLinea) dato += " de la línea " + std::to_string(marca.numero + 1);
        dato[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(dato[0])));
        return {std::nullopt, dato + ": " + que};
    }
    // The parser's findings (a tag left open, bytes that are no UTF-8) are libxml2's English: the user learns the
    // file is damaged. The program's own findings about the whole file are Spanish already.
    if (!m.empty() && std::isupper(static_cast<unsigned char>(m.front())))
        return {std::nullopt,
            "El documento está dañado: no es un XML completo y bien formado, así que no se puede comprobar"};
    // The schemas themselves missing is no fault of the document's.
    const bool esquema = m.find("esquema ") != std::string_view::npos && m.find(".xsd") != std::string_view::npos;
    for (const std::string_view verbo : {"no ", "es ", "está ", "solo "})
        if (!esquema && m.starts_with(verbo)) return {std::nullopt, "El documento " + std::string(m)};
    std::string texto(m);
    if (!texto.empty()) texto[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0])));
    return {std::nullopt, texto};
}

} // namespace

std::string TextoUsuario(const ProblemaDocumento& p, const MapaDocumento& mapa)
{
    const Traducido t = Traducir(p, mapa);
    return t.problema ? TextoVentana(*t.problema) : t.texto;
}

std::vector<std::string> ListaUsuario(const ComprobacionDocumento& c)
{
    // In the order found: a sentence, or the place of a field's group, which takes the first of its problems'.
    std::vector<std::string> sueltos;
    std::vector<Problema> deCampos;
    std::vector<std::pair<bool, std::size_t>> orden; // (a group, its index) or (a sentence, its index)
    std::set<std::pair<Campo, std::string>> vistos;
    for (const ProblemaDocumento& p : c.problemas) {
        Traducido t = Traducir(p, c.mapa);
        if (t.problema) {
            const std::string& texto = t.problema->texto;
            if (vistos.insert({t.problema->campo, texto.substr(0, texto.find("; "))}).second)
                orden.push_back({true, vistos.size() - 1});
            deCampos.push_back(std::move(*t.problema));
        } else if (std::find(sueltos.begin(), sueltos.end(), t.texto) == sueltos.end()) {
            orden.push_back({false, sueltos.size()});
            sueltos.push_back(std::move(t.texto));
        }
    }
    const std::vector<std::string> grupos
        = ListaAgrupada(deCampos, [](const GrupoProblemas& g) { return TextoVentana(g); });
    std::vector<std::string> lista;
    for (const auto& [grupo, i] : orden)
        lista.push_back(grupo ? grupos.at(i) : sueltos.at(i));
    // What concerns the whole file leads: a damaged one explains what follows.
    std::stable_partition(
        lista.begin(), lista.end(), [](const std::string& t) { return t.starts_with("El documento "); });
    return lista;
}

} // namespace facturae
