/*
 * Turns an invoice into line-based "key value" text and parses it back. GuardarFacturaTexto drives
 * an Escritor that appends lines to one string in a fixed order: header, the two parties,
 * administrative units, bank account, numbering, dates, totals, a line count and then each line's
 * fields. LeerFacturaTexto drives a Lector over the same text and requires every key in exactly
 * that order, failing the whole read at the first mismatch. A field added, removed or moved on one
 * side must be mirrored on the other. Doubles are written in their shortest round-trip form, so
 * reading restores the same values.
 */
#include "register/FacturaTexto.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace registro {
namespace {

// First line of every saved text; LeerFacturaTexto rejects any text that does not begin with it
// followed by a line feed.
constexpr std::string_view kCabecera = "brasvel-factura 1";

// "clave valor\n", the value with backslash, line feed, carriage return and tab escaped.
class Escritor
{
public:
    // Escaping keeps each value on a single line, so the reader can split on line feeds. The key
    // is written unescaped and must hold no space or line feed, because the reader ends the key at
    // the first space.
    void Texto(std::string_view clave, std::string_view valor)
    {
        m_s += clave;
        m_s.push_back(' ');
        for (const char c : valor) {
            switch (c) {
            case '\\':
                m_s += "\\\\";
                break;
            case '\n':
                m_s += "\\n";
                break;
            case '\r':
                m_s += "\\r";
                break;
            case '\t':
                m_s += "\\t";
                break;
            default:
                m_s.push_back(c);
            }
        }
        m_s.push_back('\n');
    }
    void Numero(std::string_view clave, double v)
    {
        // std::to_chars with no format or precision writes the shortest text that std::from_chars
        // reads back as the same double, which keeps every stored amount exact.
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        Texto(clave, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    void Entero(std::string_view clave, std::int64_t v)
    {
        Texto(clave, std::to_string(v));
    }
    // Year, month and day are unpadded and joined by hyphens, so month 3 and day 7 end in "-3-7";
    // Lector::Fecha parses exactly this shape.
    void Fecha(std::string_view clave, const invoice::Fecha& f)
    {
        Texto(clave,
            std::to_string(static_cast<int>(f.year())) + "-" + std::to_string(static_cast<unsigned>(f.month())) + "-"
                + std::to_string(static_cast<unsigned>(f.day())));
    }
    void Parte(std::string_view p, const invoice::Party& x)
    {
        const std::string s(p);
        // Only two person types are stored. The reader maps "F" to Fisica and anything else to
        // Juridica.
        Texto(s + ".tipo", x.tipo == invoice::TipoPersona::Fisica ? "F" : "J");
        Texto(s + ".razonSocial", x.razonSocial);
        Texto(s + ".nombre", x.nombre);
        Texto(s + ".apellido1", x.apellido1);
        Texto(s + ".apellido2", x.apellido2);
        Texto(s + ".direccion", x.direccion);
        Texto(s + ".cp", x.cp);
        Texto(s + ".poblacion", x.poblacion);
        Texto(s + ".provincia", x.provincia);
        Texto(s + ".nif", x.nif);
        Texto(s + ".contacto", x.contacto);
        Texto(s + ".mail", x.mail);
    }
    std::string m_s;
};

// m_clave points into the caller's text, so that text must outlive the Lector; m_valor holds its
// own unescaped copy.
class Lector
{
public:
    explicit Lector(std::string_view t)
        : m_t(t)
    { }

    // The next line's key and value; false at the end or on a line without a key.
    bool Siguiente()
    {
        // After the last line m_p can sit one past the end, and this test catches that too.
        if (m_p >= m_t.size()) return false;
        std::size_t fin = m_t.find('\n', m_p);
        if (fin == std::string_view::npos) fin = m_t.size();
        const std::string_view linea = m_t.substr(m_p, fin - m_p);
        m_p = fin + 1;
        const std::size_t esp = linea.find(' ');
        // A line without a space still returns true, with the whole line as key and an empty
        // value.
        if (esp == std::string_view::npos) {
            m_clave = linea;
            m_valor.clear();
            return true;
        }
        m_clave = linea.substr(0, esp);
        m_valor.clear();
        const std::string_view crudo = linea.substr(esp + 1);
        // Undoes Escritor's escaping. Backslash then n, r or t gives the control character, and
        // backslash then anything else gives that character, so two backslashes give one. A
        // backslash as the last character is kept as it is.
        for (std::size_t i = 0; i < crudo.size(); ++i) {
            if (crudo[i] != '\\' || i + 1 == crudo.size()) {
                m_valor.push_back(crudo[i]);
                continue;
            }
            const char c = crudo[++i];
            m_valor.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        }
        return true;
    }
    // Reads the next line, which must carry `clave`.
    bool Clave(std::string_view clave)
    {
        return Siguiente() && m_clave == clave;
    }
    bool Texto(std::string_view clave, std::string& v)
    {
        if (!Clave(clave)) return false;
        v = m_valor;
        return true;
    }
    bool Numero(std::string_view clave, double& v)
    {
        if (!Clave(clave)) return false;
        const auto r = std::from_chars(m_valor.data(), m_valor.data() + m_valor.size(), v);
        // The whole value must parse, so trailing characters or an empty value fail.
        return r.ec == std::errc() && r.ptr == m_valor.data() + m_valor.size();
    }
    bool Entero(std::string_view clave, std::int64_t& v)
    {
        if (!Clave(clave)) return false;
        const auto r = std::from_chars(m_valor.data(), m_valor.data() + m_valor.size(), v);
        return r.ec == std::errc() && r.ptr == m_valor.data() + m_valor.size();
    }
    bool Fecha(std::string_view clave, invoice::Fecha& f)
    {
        if (!Clave(clave)) return false;
        int a = 0;
        unsigned m = 0, d = 0;
        const char* p = m_valor.data();
        const char* fin = p + m_valor.size();
        // Each hyphen must follow its number directly. "1-2-3" gives year 1, month 2 and day 3,
        // while "1-2" and "1-2-3x" fail.
        auto r = std::from_chars(p, fin, a);
        if (r.ec != std::errc() || r.ptr == fin || *r.ptr != '-') return false;
        r = std::from_chars(r.ptr + 1, fin, m);
        if (r.ec != std::errc() || r.ptr == fin || *r.ptr != '-') return false;
        r = std::from_chars(r.ptr + 1, fin, d);
        if (r.ec != std::errc() || r.ptr != fin) return false;
        f = invoice::Fecha {std::chrono::year {a}, std::chrono::month {m}, std::chrono::day {d}};
        return true;
    }
    bool Parte(std::string_view p, invoice::Party& x)
    {
        const std::string s(p);
        std::string tipo;
        if (!Texto(s + ".tipo", tipo)) return false;
        x.tipo = tipo == "F" ? invoice::TipoPersona::Fisica : invoice::TipoPersona::Juridica;
        return Texto(s + ".razonSocial", x.razonSocial) && Texto(s + ".nombre", x.nombre)
            && Texto(s + ".apellido1", x.apellido1) && Texto(s + ".apellido2", x.apellido2)
            && Texto(s + ".direccion", x.direccion) && Texto(s + ".cp", x.cp) && Texto(s + ".poblacion", x.poblacion)
            && Texto(s + ".provincia", x.provincia) && Texto(s + ".nif", x.nif) && Texto(s + ".contacto", x.contacto)
            && Texto(s + ".mail", x.mail);
    }
    const std::string& Valor() const
    {
        return m_valor;
    }
    std::string_view ClaveLeida() const
    {
        return m_clave;
    }

private:
    std::string_view m_t;
    std::size_t m_p = 0;
    std::string_view m_clave;
    std::string m_valor;
};

} // namespace

// The order of writes here is the contract that LeerFacturaTexto checks line by line.
std::string GuardarFacturaTexto(const invoice::Invoice& f)
{
    Escritor e;
    // This is only a size estimate, about 1 KB for the fixed fields plus 300 bytes per line; the
    // string still grows if needed.
    e.m_s.reserve(1024 + 300 * f.lineas.size());
    e.m_s += kCabecera;
    e.m_s.push_back('\n');
    e.Parte("emisor", f.emisor);
    e.Parte("comprador", f.comprador);
    e.Texto("administracion", f.administracion ? "1" : "0");
    const invoice::UnidadesAdmon& u = f.unidades;
    e.Texto("gestor", u.gestor);
    e.Texto("gestorName", u.gestorName);
    e.Texto("oficina", u.oficina);
    e.Texto("oficinaName", u.oficinaName);
    e.Texto("unidad", u.unidad);
    e.Texto("unidadName", u.unidadName);
    e.Texto("entidad", f.cuenta.entidad);
    e.Texto("sucursal", f.cuenta.oficina);
    e.Texto("dc", f.cuenta.dc);
    e.Texto("cuenta", f.cuenta.cuenta);
    e.Texto("iban", f.cuenta.iban);
    e.Texto("serie", f.serie);
    e.Texto("numero", f.numero);
    e.Fecha("fechaFactura", f.fechaFactura);
    e.Fecha("fechaVencimiento", f.fechaVencimiento);
    // A present rate is written with a leading "=" so that an empty rate string stays distinct
    // from no rate. Absent gives an empty value, "" gives "=", and "15" gives "=15".
    e.Texto("tasaIrpf", f.tasaIrpf ? "=" + *f.tasaIrpf : std::string());
    const invoice::Totales& t = f.totales;
    e.Numero("bruto", t.bruto);
    e.Numero("descuento", t.descuento);
    e.Numero("base", t.base);
    e.Numero("iva", t.iva);
    e.Numero("irpf", t.irpf);
    e.Numero("total", t.total);
    e.Entero("lineas", static_cast<std::int64_t>(f.lineas.size()));
    for (const invoice::InvoiceLine& l : f.lineas) {
        e.Texto("l.descripcion", l.descripcion);
        e.Numero("l.cantidad", l.cantidad);
        e.Numero("l.precio", l.precio);
        e.Numero("l.dto", l.dto);
        e.Numero("l.importe", l.importe);
        e.Numero("l.iva", l.iva);
        e.Numero("l.total", l.total);
        e.Texto("l.expediente", l.expediente);
        e.Texto("l.causaExencion", l.causaExencion);
        // Optional fields keep their line but write an empty value when absent, so every invoice
        // line takes the same number of text lines.
        if (l.fechaExpediente)
            e.Fecha("l.fechaExpediente", *l.fechaExpediente);
        else
            e.Texto("l.fechaExpediente", "");
        if (l.descuento)
            e.Numero("l.descuento", *l.descuento);
        else
            e.Texto("l.descuento", "");
        const invoice::CentimosLinea& c = l.centimos;
        // Five cent amounts joined by single spaces, in the order the reader's loop fills them.
        e.Texto("l.centimos",
            std::to_string(c.importe) + " " + std::to_string(c.descuento) + " " + std::to_string(c.total) + " "
                + std::to_string(c.iva) + " " + std::to_string(c.tasa));
    }
    return std::move(e.m_s);
}

std::optional<invoice::Invoice> LeerFacturaTexto(std::string_view texto)
{
    // The header must be followed by a line feed. Text equal to the bare header, or with anything
    // else after it, is rejected.
    if (!texto.starts_with(kCabecera) || texto.size() == kCabecera.size() || texto[kCabecera.size()] != '\n')
        return std::nullopt;
    Lector r(texto.substr(kCabecera.size() + 1));
    invoice::Invoice f;
    std::string administracion, tasa;
    invoice::UnidadesAdmon& u = f.unidades;
    bool bien = r.Parte("emisor", f.emisor) && r.Parte("comprador", f.comprador)
        && r.Texto("administracion", administracion) && r.Texto("gestor", u.gestor)
        && r.Texto("gestorName", u.gestorName) && r.Texto("oficina", u.oficina) && r.Texto("oficinaName", u.oficinaName)
        && r.Texto("unidad", u.unidad) && r.Texto("unidadName", u.unidadName) && r.Texto("entidad", f.cuenta.entidad)
        && r.Texto("sucursal", f.cuenta.oficina) && r.Texto("dc", f.cuenta.dc) && r.Texto("cuenta", f.cuenta.cuenta)
        && r.Texto("iban", f.cuenta.iban) && r.Texto("serie", f.serie) && r.Texto("numero", f.numero)
        && r.Fecha("fechaFactura", f.fechaFactura) && r.Fecha("fechaVencimiento", f.fechaVencimiento)
        && r.Texto("tasaIrpf", tasa);
    if (!bien) return std::nullopt;
    f.administracion = administracion == "1";
    if (tasa.empty())
        f.tasaIrpf.reset();
    else
        f.tasaIrpf = tasa.substr(1);
    invoice::Totales& t = f.totales;
    std::int64_t n = 0;
    bien = r.Numero("bruto", t.bruto) && r.Numero("descuento", t.descuento) && r.Numero("base", t.base)
        && r.Numero("iva", t.iva) && r.Numero("irpf", t.irpf) && r.Numero("total", t.total) && r.Entero("lineas", n)
        && n >= 0;
    if (!bien) return std::nullopt;
    // The up-front reservation is capped at a million so a huge count in bad text cannot force a
    // huge allocation. The loop still fails once lines run out.
    f.lineas.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, 1'000'000)));
    for (std::int64_t i = 0; i < n; ++i) {
        invoice::InvoiceLine l;
        std::string fecha, descuento, centimos;
        bien = r.Texto("l.descripcion", l.descripcion) && r.Numero("l.cantidad", l.cantidad)
            && r.Numero("l.precio", l.precio) && r.Numero("l.dto", l.dto) && r.Numero("l.importe", l.importe)
            && r.Numero("l.iva", l.iva) && r.Numero("l.total", l.total) && r.Texto("l.expediente", l.expediente)
            && r.Texto("l.causaExencion", l.causaExencion);
        // Read by hand rather than through Texto, because an empty value here means absent and
        // only a non-empty one is parsed as a date.
        if (!bien || !r.Siguiente() || r.ClaveLeida() != "l.fechaExpediente") return std::nullopt;
        if (!r.Valor().empty()) {
            invoice::Fecha fe;
            // Rebuilds a one-line text so a second reader can reuse Lector::Fecha's parsing; the
            // main reader's position is unaffected.
            std::string copia = "l.fechaExpediente " + r.Valor();
            Lector otra(copia);
            if (!otra.Fecha("l.fechaExpediente", fe)) return std::nullopt;
            l.fechaExpediente = fe;
        }
        if (!r.Siguiente() || r.ClaveLeida() != "l.descuento") return std::nullopt;
        if (!r.Valor().empty()) {
            double d = 0;
            const std::string& v = r.Valor();
            const auto res = std::from_chars(v.data(), v.data() + v.size(), d);
            if (res.ec != std::errc() || res.ptr != v.data() + v.size()) return std::nullopt;
            l.descuento = d;
        }
        if (!r.Texto("l.centimos", centimos)) return std::nullopt;
        invoice::CentimosLinea& c = l.centimos;
        const char* p = centimos.data();
        const char* fin = p + centimos.size();
        // Fills the five fields in the writer's order, and each number must be followed by one
        // space or the end. "120 0 145 25 21" fills all five; if the text ends early, from_chars
        // at the end fails and the read is rejected.
        for (invoice::Centimos* campo : {&c.importe, &c.descuento, &c.total, &c.iva, &c.tasa}) {
            const auto res = std::from_chars(p, fin, *campo);
            if (res.ec != std::errc()) return std::nullopt;
            p = res.ptr;
            if (p != fin) {
                if (*p != ' ') return std::nullopt;
                ++p;
            }
        }
        f.lineas.push_back(std::move(l));
    }
    return f;
}

} // namespace registro
