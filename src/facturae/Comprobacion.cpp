/*
 * Checks an invoice's fields, before the writer turns them into a document, against the lengths,
 * forms and amount limits below, and turns what it finds into the window's wording.
 * ComprobarFactura builds a Comprobador on the invoice. Its Resultado walks the issuer, the buyer,
 * the units (only for an administration), the account, the numbering, the dates, the lines and the
 * totals, in that order, adding each finding to one vector. CaracteresQuitados reports the
 * characters dropped from the same texts. AgruparProblemas merges findings that share a field and
 * a rule, and TextoLineas and TextoVentana render each group with the labels EnVentana gives.
 */
#include "facturae/Comprobacion.h"

#include "facturae/Facturae.h"
#include "invoice/Centimos.h"
#include "invoice/Conversiones.h"
#include "invoice/Exenciones.h"
#include "invoice/Totales.h"

#include "facturae/EscritorXml.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace facturae {
namespace {

using invoice::Party;
using invoice::TipoPersona;

// Lengths of the schema's text types for the elements the writer fills.
constexpr std::size_t kMaxNombre = 40; // Name, FirstSurname, SecondSurname, TradeName, a centre's Name
constexpr std::size_t kMaxRazonSocial = 80; // CorporateName
constexpr std::size_t kMaxDireccion = 80;
constexpr std::size_t kMaxPoblacion = 50;
constexpr std::size_t kMaxProvincia = 20;
// The tax number is checked through Longitud: an empty one is reported as empty, and one with 1 or
// 2 characters as below this minimum.
constexpr std::size_t kMinNif = 3;
constexpr std::size_t kMaxNif = 30;
constexpr std::size_t kMaxMail = 60;
constexpr std::size_t kMaxCodigoCentro = 10;
constexpr std::size_t kMaxNumero = 20; // InvoiceNumber, InvoiceSeriesCode, FileReference
constexpr std::size_t kMinIban = 5;
constexpr std::size_t kMaxIban = 34;
// A postcode is checked for exactly this many bytes, each '0' to '9', not by a character count.
constexpr std::size_t kCifrasCp = 5;
// Amounts in cents from which a number reaches kLimiteNumeros.
constexpr invoice::Centimos kLimiteCentimos = 100'000'000'000'000;

const std::string kVacio = "no puede quedar vacío";

// Lets Parte and CaracteresQuitados run the same code for issuer and buyer; kEmisor or kComprador
// picks which Campo values the findings carry.
struct CamposParte
{
    Campo razonSocial, nombre, apellido1, apellido2, contacto, direccion, cp, poblacion, provincia, nif;
};

constexpr CamposParte kEmisor {Campo::EmisorRazonSocial, Campo::EmisorNombre, Campo::EmisorApellido1,
    Campo::EmisorApellido2, Campo::EmisorContacto, Campo::EmisorDireccion, Campo::EmisorCp, Campo::EmisorPoblacion,
    Campo::EmisorProvincia, Campo::EmisorNif};
constexpr CamposParte kComprador {Campo::CompradorRazonSocial, Campo::CompradorNombre, Campo::CompradorApellido1,
    Campo::CompradorApellido2, Campo::CompradorContacto, Campo::CompradorDireccion, Campo::CompradorCp,
    Campo::CompradorPoblacion, Campo::CompradorProvincia, Campo::CompradorNif};

// Formats a double the way the messages quote a typed value.
std::string Numero(double valor)
{
    return invoice::FormatearGeneral(valor);
}

// Holds a reference to the invoice, so the invoice must outlive it; ComprobarFactura uses a
// temporary for a single Resultado call.
class Comprobador
{
public:
    explicit Comprobador(const invoice::Invoice& f)
        : m_f(f)
    { }

    // The order of these calls is the order of the findings, which AgruparProblemas keeps by first
    // appearance; the vector is moved out, not copied.
    std::vector<Problema> Resultado()
    {
        Parte(m_f.emisor, kEmisor);
        Maximo(Campo::EmisorMail, m_f.emisor.mail, kMaxMail);
        Parte(m_f.comprador, kComprador);
        if (m_f.administracion) Unidades();
        Longitud(Campo::Iban, m_f.cuenta.iban, kMinIban, kMaxIban);
        Maximo(Campo::Serie, m_f.serie, kMaxNumero);
        Obligatorio(Campo::Numero, m_f.numero, kMaxNumero);
        FechaDeCuatroCifras(Campo::Fecha, m_f.fechaFactura);
        FechaDeCuatroCifras(Campo::Vencimiento, m_f.fechaVencimiento);
        Lineas();
        return std::move(m_problemas);
    }

private:
    void Anotar(Campo campo, std::string texto, std::size_t linea = kSinLinea)
    {
        m_problemas.push_back({campo, linea, std::move(texto)});
    }

    // The count from CaracteresEscritos is only taken when the byte size is over the limit, and
    // the message quotes that count: limit 20, 22 characters gives "como máximo 20 caracteres;
    // tiene 22".
    void Maximo(Campo campo, const std::string& texto, std::size_t maximo, std::size_t linea = kSinLinea)
    {
        // Most texts are far shorter than any limit in bytes already.
        if (texto.size() <= maximo) return;
        const std::size_t n = CaracteresEscritos(texto);
        if (n > maximo)
            Anotar(campo, "como máximo " + std::to_string(maximo) + " caracteres; tiene " + std::to_string(n), linea);
    }

    // Emptiness is judged by CaracteresEscritos, not by the string's size; only a non-empty text
    // goes on to the length check.
    void Obligatorio(Campo campo, const std::string& texto, std::size_t maximo)
    {
        if (CaracteresEscritos(texto) == 0)
            Anotar(campo, kVacio);
        else
            Maximo(campo, texto, maximo);
    }

    // Three outcomes: no characters gives kVacio, fewer than `minimo` a shortfall ("12" for the
    // tax number gives "como mínimo 3 caracteres; tiene 2"), otherwise the upper limit.
    void Longitud(Campo campo, const std::string& texto, std::size_t minimo, std::size_t maximo)
    {
        const std::size_t n = CaracteresEscritos(texto);
        if (n == 0)
            Anotar(campo, kVacio);
        else if (n < minimo)
            Anotar(campo, "como mínimo " + std::to_string(minimo) + " caracteres; tiene " + std::to_string(n));
        else
            Maximo(campo, texto, maximo);
    }

    // The loop runs even when the size is wrong, but `cifras` is already false then. "4800" gives
    // "deben ser 5 cifras; es '4800'"; an empty code gets its own wording.
    void CodigoPostal(Campo campo, const std::string& cp)
    {
        bool cifras = cp.size() == kCifrasCp;
        for (const char c : cp)
            cifras = cifras && c >= '0' && c <= '9';
        if (cifras) return;
        Anotar(campo,
            cp.empty() ? "deben ser " + std::to_string(kCifrasCp) + " cifras; está vacío"
                       : "deben ser " + std::to_string(kCifrasCp) + " cifras; es '" + cp + "'");
    }

    // A legal person is checked on its corporate name and contact, anyone else on name and
    // surnames; the other type's fields are not looked at. Address, postcode, town, province and
    // tax number are checked for both.
    void Parte(const Party& p, const CamposParte& c)
    {
        if (p.tipo == TipoPersona::Juridica) {
            Obligatorio(c.razonSocial, p.razonSocial, kMaxRazonSocial);
            Maximo(c.contacto, p.contacto, kMaxNombre);
        } else {
            Obligatorio(c.nombre, p.nombre, kMaxNombre);
            Maximo(c.apellido1, p.apellido1, kMaxNombre);
            Maximo(c.apellido2, p.apellido2, kMaxNombre);
        }
        Maximo(c.direccion, p.direccion, kMaxDireccion);
        CodigoPostal(c.cp, p.cp);
        Maximo(c.poblacion, p.poblacion, kMaxPoblacion);
        Maximo(c.provincia, p.provincia, kMaxProvincia);
        Longitud(c.nif, p.nif, kMinNif, kMaxNif);
    }

    void Unidades()
    {
        // The portal routes an administration's invoice by its three centre codes.
        const invoice::UnidadesAdmon& u = m_f.unidades;
        // A missing code gives one message and its length is checked only when present; the name
        // is only held to kMaxNombre and may be empty.
        const auto centro = [this](Campo codigo, const std::string& valor, Campo nombre, const std::string& texto) {
            if (CaracteresEscritos(valor) == 0)
                Anotar(codigo, "una administración necesita los tres códigos");
            else
                Maximo(codigo, valor, kMaxCodigoCentro);
            Maximo(nombre, texto, kMaxNombre);
        };
        centro(Campo::Gestor, u.gestor, Campo::GestorNombre, u.gestorName);
        centro(Campo::Oficina, u.oficina, Campo::OficinaNombre, u.oficinaName);
        centro(Campo::Unidad, u.unidad, Campo::UnidadNombre, u.unidadName);
    }

    // Any year outside 1000 to 9999 is reported with its value: year 99 gives "es 99", and 10000
    // fails too.
    void FechaDeCuatroCifras(Campo campo, const invoice::Fecha& fecha, std::size_t linea = kSinLinea)
    {
        const int anio = static_cast<int>(fecha.year());
        if (anio < 1000 || anio > 9999)
            Anotar(campo, "el año debe tener cuatro cifras; es " + std::to_string(anio), linea);
    }

    // A number the document writes as typed.
    void Finito(Campo campo, double valor, std::size_t linea)
    {
        // The finiteness test comes first because comparisons with NaN are false; 1e12 itself is
        // refused, since the test is >=.
        if (!std::isfinite(valor))
            Anotar(campo, "no es un número finito", linea);
        else if (std::fabs(valor) >= kLimiteNumeros)
            Anotar(campo, "debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es " + Numero(valor), linea);
    }

    // An amount the document writes, worked out in cents.
    bool Importe(Campo campo, const char* que, invoice::Centimos valor, std::size_t linea = kSinLinea)
    {
        // kLimiteCentimos is 10^14 cents, the same 10^12 euros as kLimiteNumeros. The false return
        // lets the caller stop at the first amount out of range.
        if (valor < kLimiteCentimos && valor > -kLimiteCentimos) return true;
        Anotar(campo,
            std::string(que) + " debe quedar por debajo de 1.000.000.000.000 en valor absoluto; es "
                + invoice::FormatearPantalla(invoice::EnEuros(valor)),
            linea);
        return false;
    }

    // A 0 % line says why it carries no VAT, with a cause the user chose; a taxed line has none.
    void Exencion(const invoice::InvoiceLine& l, std::size_t i)
    {
        // A rate that is not finite was already reported by Finito. tipoCero is judged after
        // RedondearCentimos, so a rate that rounds to 0 there counts as 0 %.
        if (!std::isfinite(l.iva)) return;
        const bool tipoCero = invoice::RedondearCentimos(l.iva) == 0;
        // An empty cause is a finding only at 0 %; an unknown cause is reported at any rate; a
        // known cause is reported only on a taxed line.
        if (l.causaExencion.empty()) {
            if (tipoCero)
                Anotar(Campo::LineaExencion,
                    "una línea al 0 % necesita la causa de exención o de no sujeción (E1 a E6, N1 o N2)", i);
        } else if (!invoice::BuscarCausaExencion(l.causaExencion)) {
            Anotar(Campo::LineaExencion,
                "'" + l.causaExencion + "' no es una causa de exención o de no sujeción (E1 a E6, N1 o N2)", i);
        } else if (!tipoCero) {
            Anotar(Campo::LineaExencion,
                "una línea con I.V.A. del " + Numero(l.iva) + " % no lleva causa de exención; es " + l.causaExencion,
                i);
        }
    }

    void Lineas()
    {
        // With no lines this is the only finding about lines and totals.
        if (m_f.lineas.empty()) {
            Anotar(Campo::Lineas, "la factura no tiene ninguna línea");
            return;
        }
        // A rate that is no number is the writer's own error, reported before any check.
        const double retencion = invoice::TasaIrpf(m_f.tasaIrpf);
        // Stays true only while every line's amounts are in range; it decides whether the totals
        // are worked out at all.
        bool importesBien = true;
        for (std::size_t i = 0; i < m_f.lineas.size(); ++i) {
            const invoice::InvoiceLine& l = m_f.lineas[i];
            // The expediente's length and date are checked only when it has a number; a date equal
            // to kFechaCero is not checked.
            if (!l.expediente.empty()) {
                Maximo(Campo::LineaExpediente, l.expediente, kMaxNumero, i);
                if (l.fechaExpediente && *l.fechaExpediente != invoice::kFechaCero)
                    FechaDeCuatroCifras(Campo::LineaFechaExpediente, *l.fechaExpediente, i);
            }
            Maximo(Campo::LineaDescripcion, l.descripcion, invoice::kMaxDescripcion, i);
            Finito(Campo::LineaCantidad, l.cantidad, i);
            Finito(Campo::LineaPrecio, l.precio, i);
            // The document has no element for a surcharge written as a negative discount.
            if (l.dto < 0)
                Anotar(Campo::LineaDto, "el descuento no puede ser negativo; es " + Numero(l.dto), i);
            else
                Finito(Campo::LineaDto, l.dto, i);
            Finito(Campo::LineaIva, l.iva, i);
            Exencion(l, i);
            const invoice::CentimosLinea& c = l.centimos;
            // The && chain stops at the first amount out of range, so a line gets at most one such
            // finding. Retention is the line total at the invoice's rate, worked out by
            // Porcentaje.
            importesBien &= Importe(Campo::LineaImporte, "el importe", c.importe, i)
                && Importe(Campo::LineaImporte, "el total", c.total, i)
                && Importe(Campo::LineaDto, "el descuento", c.descuento, i)
                && Importe(Campo::LineaIva, "el I.V.A.", c.iva, i)
                && Importe(Campo::LineaImporte, "la retención", invoice::Porcentaje(c.total, retencion), i);
        }
        // Totals too large follow from a line's amounts; they are named only when the lines are all right.
        if (!importesBien) return;
        // Totals come from CalcularImportes over the same lines and rate. The per-rate bases and
        // VAT are looked at only when the invoice's base is in range, and the loop stops at the
        // first group that fails. VAT, IRPF and total are each checked on their own.
        const invoice::ImportesFactura t = invoice::CalcularImportes(m_f.lineas, retencion);
        // A rate's base goes beyond the invoice's only when bases of opposite signs cancel out.
        if (Importe(Campo::TotalBase, "la base imponible", t.base))
            for (const invoice::GrupoIva& g : t.grupos)
                if (!Importe(Campo::TotalBase, "la base de un tipo de I.V.A.", g.base)
                    || !Importe(Campo::TotalIva, "el I.V.A. de un tipo", g.cuota))
                    break;
        Importe(Campo::TotalIva, "el I.V.A.", t.iva);
        Importe(Campo::TotalIrpf, "la retención", t.irpf);
        Importe(Campo::Total, "el total", t.total);
    }

    const invoice::Invoice& m_f;
    std::vector<Problema> m_problemas;
};

// The window's name for a field: the box it sits in and the label beside it.
struct NombreVentana
{
    const char* grupo;
    const char* etiqueta; // nullptr: the group alone
};

// Covers every Campo; the fallback only answers a value outside the enumeration, with an empty
// group.
NombreVentana EnVentana(Campo c)
{
    switch (c) {
    case Campo::EmisorRazonSocial:
        return {"Mis Datos", "R.Social"};
    case Campo::EmisorNombre:
        return {"Mis Datos", "Nombre"};
    case Campo::EmisorApellido1:
        return {"Mis Datos", "Ap. 1"};
    case Campo::EmisorApellido2:
        return {"Mis Datos", "Ap. 2"};
    case Campo::EmisorContacto:
        return {"Mis Datos", "Contacto"};
    case Campo::EmisorDireccion:
        return {"Mis Datos", "Dirección"};
    case Campo::EmisorCp:
        return {"Mis Datos", "C.P."};
    case Campo::EmisorPoblacion:
        return {"Mis Datos", "Población"};
    case Campo::EmisorProvincia:
        return {"Mis Datos", "Provincia"};
    case Campo::EmisorNif:
        return {"Mis Datos", "N.I.F./C.I.F."};
    case Campo::EmisorMail:
        return {"Mis Datos", "E-Mail"};
    case Campo::CompradorRazonSocial:
        return {"Cliente", "R.Social"};
    case Campo::CompradorNombre:
        return {"Cliente", "Nombre"};
    case Campo::CompradorApellido1:
        return {"Cliente", "Ap. 1"};
    case Campo::CompradorApellido2:
        return {"Cliente", "Ap. 2"};
    case Campo::CompradorContacto:
        return {"Cliente", "Contacto"};
    case Campo::CompradorDireccion:
        return {"Cliente", "Dirección"};
    case Campo::CompradorCp:
        return {"Cliente", "C.P."};
    case Campo::CompradorPoblacion:
        return {"Cliente", "Población"};
    case Campo::CompradorProvincia:
        return {"Cliente", "Provincia"};
    case Campo::CompradorNif:
        return {"Cliente", "N.I.F./C.I.F."};
    case Campo::Gestor:
        return {"Cliente", "Admón. del estado., órgano gestor (código)"};
    case Campo::GestorNombre:
        return {"Cliente", "Admón. del estado., órgano gestor (nombre)"};
    case Campo::Oficina:
        return {"Cliente", "Admón. del estado., oficina contable (código)"};
    case Campo::OficinaNombre:
        return {"Cliente", "Admón. del estado., oficina contable (nombre)"};
    case Campo::Unidad:
        return {"Cliente", "Admón. del estado., unidad tramitadora (código)"};
    case Campo::UnidadNombre:
        return {"Cliente", "Admón. del estado., unidad tramitadora (nombre)"};
    case Campo::Entidad:
        return {"Forma de Pago", "Entidad"};
    case Campo::Iban:
        return {"Forma de Pago", "IBAN"};
    case Campo::Serie:
        return {"Forma de Pago", "Número Factura (serie)"};
    case Campo::Numero:
        return {"Forma de Pago", "Número Factura"};
    case Campo::Fecha:
        return {"Forma de Pago", "Fecha"};
    case Campo::Vencimiento:
        return {"Forma de Pago", "Fecha Vencimiento"};
    case Campo::Lineas:
        return {"Detalle Factura", nullptr};
    case Campo::LineaDescripcion:
        return {"Detalle Factura", "DESCRIPCIÓN"};
    case Campo::LineaCantidad:
        return {"Detalle Factura", "CANT."};
    case Campo::LineaPrecio:
        return {"Detalle Factura", "PRECIO"};
    case Campo::LineaDto:
        return {"Detalle Factura", "DTO %"};
    case Campo::LineaIva:
        return {"Detalle Factura", "I.V.A. %"};
    case Campo::LineaExencion:
        return {"Detalle Factura", "Causa de exención"};
    case Campo::LineaImporte:
        return {"Detalle Factura", "IMPORTE"};
    case Campo::LineaExpediente:
        return {"Detalle Factura", "Expediente Nº"};
    case Campo::LineaFechaExpediente:
        return {"Detalle Factura", "Expediente Fecha"};
    case Campo::TotalBase:
        return {"Totales Factura", "BASE IMPONIBLE"};
    case Campo::TotalIva:
        return {"Totales Factura", "I.V.A."};
    case Campo::TotalIrpf:
        return {"Totales Factura", "I.R.P.F."};
    case Campo::Total:
        return {"Totales Factura", "TOTAL"};
    }
    return {"", nullptr};
}

} // namespace

std::vector<Problema> ComprobarFactura(const invoice::Invoice& factura)
{
    return Comprobador(factura).Resultado();
}

// Makes the same choices of fields as Comprobador: the same split by person type, the units only
// for an administration, and each line's expediente and description. Dates and amounts are not
// texts and are not looked at. One dropped character reads "era 1", two read "eran 2".
std::vector<Problema> CaracteresQuitados(const invoice::Invoice& f)
{
    std::vector<Problema> quitados;
    const auto mirar = [&quitados](Campo campo, const std::string& texto, std::size_t linea = kSinLinea) {
        const std::size_t n = CaracteresOmitidos(texto);
        if (n == 0) return;
        quitados.push_back({campo, linea,
            "se han quitado los caracteres de control o ilegibles, que el documento no admite; "
                + (n == 1 ? std::string("era 1") : "eran " + std::to_string(n))});
    };
    const auto parte = [&mirar](const Party& p, const CamposParte& c) {
        if (p.tipo == TipoPersona::Juridica) {
            mirar(c.razonSocial, p.razonSocial);
            mirar(c.contacto, p.contacto);
        } else {
            mirar(c.nombre, p.nombre);
            mirar(c.apellido1, p.apellido1);
            mirar(c.apellido2, p.apellido2);
        }
        mirar(c.direccion, p.direccion);
        mirar(c.cp, p.cp);
        mirar(c.poblacion, p.poblacion);
        mirar(c.provincia, p.provincia);
        mirar(c.nif, p.nif);
    };
    parte(f.emisor, kEmisor);
    mirar(Campo::EmisorMail, f.emisor.mail);
    parte(f.comprador, kComprador);
    if (f.administracion) {
        const invoice::UnidadesAdmon& u = f.unidades;
        mirar(Campo::Gestor, u.gestor);
        mirar(Campo::GestorNombre, u.gestorName);
        mirar(Campo::Oficina, u.oficina);
        mirar(Campo::OficinaNombre, u.oficinaName);
        mirar(Campo::Unidad, u.unidad);
        mirar(Campo::UnidadNombre, u.unidadName);
    }
    mirar(Campo::Iban, f.cuenta.iban);
    mirar(Campo::Serie, f.serie);
    mirar(Campo::Numero, f.numero);
    for (std::size_t i = 0; i < f.lineas.size(); ++i) {
        mirar(Campo::LineaExpediente, f.lineas[i].expediente, i);
        mirar(Campo::LineaDescripcion, f.lineas[i].descripcion, i);
    }
    return quitados;
}

std::vector<GrupoProblemas> AgruparProblemas(const std::vector<Problema>& problemas)
{
    // The rule is the text before "; ", or the whole text when there is none, because substr with
    // npos takes everything.
    const auto regla = [](const std::string& t) { return std::string_view(t).substr(0, t.find("; ")); };
    std::vector<GrupoProblemas> grupos;
    // Where each field's and rule's group is, so that thousands of lines stay one pass.
    std::map<std::pair<Campo, std::string_view>, std::size_t> indice;
    for (const Problema& p : problemas) {
        const auto [it, nuevo] = indice.try_emplace({p.campo, regla(p.texto)}, grupos.size());
        if (nuevo) {
            grupos.push_back({p.campo, {}, p.texto});
        } else {
            GrupoProblemas& g = grupos[it->second];
            if (g.texto != p.texto) g.texto = std::string(regla(g.texto));
        }
        // Findings about the whole invoice add no line, so their group's list stays empty.
        if (p.linea != kSinLinea) grupos[it->second].lineas.push_back(p.linea);
    }
    return grupos;
}

// Runs are found in the order given, without sorting. {1,2,3,5,6} becomes "2 a 4", then "6" and
// "7" apart, then "2 a 4, 6 y 7".
std::string TextoLineas(const std::vector<std::size_t>& lineas)
{
    std::vector<std::string> tramos;
    for (std::size_t i = 0; i < lineas.size();) {
        std::size_t j = i;
        while (j + 1 < lineas.size() && lineas[j + 1] == lineas[j] + 1)
            ++j;
        const std::string desde = std::to_string(lineas[i] + 1);
        // Two in a row read better apart ("3 y 4") than as a run.
        if (j >= i + 2)
            tramos.push_back(desde + " a " + std::to_string(lineas[j] + 1));
        else
            for (std::size_t k = i; k <= j; ++k)
                tramos.push_back(std::to_string(lineas[k] + 1));
        i = j + 1;
    }
    std::string texto;
    for (std::size_t i = 0; i < tramos.size(); ++i) {
        // " y " goes before the last piece and ", " before every other one after the first.
        if (i > 0) texto += i + 1 == tramos.size() ? " y " : ", ";
        texto += tramos[i];
    }
    return texto;
}

std::string TextoVentana(const GrupoProblemas& g)
{
    const NombreVentana n = EnVentana(g.campo);
    std::string texto = n.grupo;
    // The dash appears only when a label or lines follow, and the comma only when both do. A group
    // for "Detalle Factura" with lines {2, 4} and label "DTO %" reads "Detalle Factura — líneas 3
    // y 5, DTO %: …". Campo::Lineas with no lines reads "Detalle Factura: …".
    if (n.etiqueta || !g.lineas.empty()) texto += " — ";
    if (!g.lineas.empty())
        texto += (g.lineas.size() == 1 ? "línea " : "líneas ") + TextoLineas(g.lineas) + (n.etiqueta ? ", " : "");
    if (n.etiqueta) texto += n.etiqueta;
    return texto + ": " + g.texto;
}

std::string TextoVentana(const Problema& p)
{
    // A single finding is shown as a group of one line, or of none for a field of the whole
    // invoice.
    return TextoVentana(GrupoProblemas {
        p.campo, p.linea == kSinLinea ? std::vector<std::size_t> {} : std::vector<std::size_t> {p.linea}, p.texto});
}

// One text per group, in the order AgruparProblemas gives them, worded by `texto`.
std::vector<std::string> ListaAgrupada(
    const std::vector<Problema>& problemas, std::string (*texto)(const GrupoProblemas&))
{
    std::vector<std::string> lineas;
    for (const GrupoProblemas& g : AgruparProblemas(problemas))
        lineas.push_back(texto(g));
    return lineas;
}

} // namespace facturae
