/*
 * Turns the value types into one line of text. Each PrintTo builds a temporary Campos on the
 * stream. It writes "Tipo{" when it is built, then name=value pairs separated by ", ", then "}"
 * when it is destroyed at the end of the full expression. Valor and Lista print nested values by
 * calling PrintTo unqualified, so an inner value writes its own braces inside the outer one. Texto
 * puts that output into a string and is instantiated explicitly below for each printable type.
 */
#include "core/Impresion.h"

#include <sstream>

namespace {

// Quotes strings that reach Valor or Lista, for example a vector of arguments. Element types from
// other namespaces find their own PrintTo by argument-dependent lookup instead.
void PrintTo(const std::string& v, std::ostream* os)
{
    *os << '"' << v << '"';
}

// Writes `nombre=valor` pairs, texts quoted so that blanks show.
class Campos
{
public:
    Campos(std::ostream* os, const char* tipo)
        : m_os(*os)
    {
        m_os << tipo << '{';
    }
    // The destructor writes the closing brace. Because every PrintTo uses Campos as a temporary,
    // the brace comes after the last chained field.
    ~Campos()
    {
        m_os << '}';
    }
    // A copy would write a second closing brace when it is destroyed, so copying is forbidden.
    Campos(const Campos&) = delete;
    Campos& operator=(const Campos&) = delete;

    Campos& operator()(const char* nombre, const std::string& v)
    {
        Nombre(nombre) << '"' << v << '"';
        return *this;
    }
    // Without this overload a string literal would convert to bool, a standard conversion that
    // beats the user-defined conversion to std::string, and would print "true".
    Campos& operator()(const char* nombre, const char* v)
    {
        return (*this)(nombre, std::string(v));
    }
    // Doubles use the stream's default format, so 5.67 prints as 5.67 and 30 prints as 30.
    Campos& operator()(const char* nombre, double v)
    {
        Nombre(nombre) << v;
        return *this;
    }
    Campos& operator()(const char* nombre, bool v)
    {
        Nombre(nombre) << (v ? "true" : "false");
        return *this;
    }
    Campos& operator()(const char* nombre, const invoice::Fecha& v)
    {
        // The month and day are not padded: 1 March 2024 prints as 2024-3-1.
        Nombre(nombre) << static_cast<int>(v.year()) << '-' << static_cast<unsigned>(v.month()) << '-'
                       << static_cast<unsigned>(v.day());
        return *this;
    }
    Campos& operator()(const char* nombre, const std::optional<invoice::TipoPersona>& v)
    {
        // This overload is not a template, so it is chosen over the generic optional overload.
        // Every value other than Fisica prints as Juridica.
        Nombre(nombre) << (!v ? "nullopt" : *v == invoice::TipoPersona::Fisica ? "Fisica" : "Juridica");
        return *this;
    }
    template <class T>
    Campos& operator()(const char* nombre, const std::optional<T>& v)
    {
        if (!v) {
            Nombre(nombre) << "nullopt";
            return *this;
        }
        // A present value goes through the overload for its own type, for example the Fecha
        // overload for an optional date.
        return (*this)(nombre, *v);
    }
    template <class T>
    Campos& Valor(const char* nombre, const T& v)
    {
        Nombre(nombre);
        PrintTo(v, &m_os);
        return *this;
    }
    // The elements go between brackets, separated by ", ". An empty vector prints [].
    template <class T>
    Campos& Lista(const char* nombre, const std::vector<T>& v)
    {
        Nombre(nombre) << '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) m_os << ", ";
            PrintTo(v[i], &m_os);
        }
        m_os << ']';
        return *this;
    }

private:
    std::ostream& Nombre(const char* nombre)
    {
        // Every pair but the first is preceded by a separator.
        if (m_primero)
            m_primero = false;
        else
            m_os << ", ";
        return m_os << nombre << '=';
    }

    std::ostream& m_os;
    bool m_primero = true;
};

} // namespace

namespace invoice {

void PrintTo(const Party& v, std::ostream* os)
{
    // Wrapping tipo in an optional sends it to the TipoPersona overload, which prints the
    // enumerator's name rather than a number.
    Campos(os, "Party")("tipo", std::optional<TipoPersona>(v.tipo))("razonSocial", v.razonSocial)("nombre", v.nombre)(
        "apellido1", v.apellido1)("apellido2", v.apellido2)("direccion", v.direccion)("cp", v.cp)(
        "poblacion", v.poblacion)("provincia", v.provincia)("nif", v.nif)("contacto", v.contacto)("mail", v.mail);
}

void PrintTo(const BankAccount& v, std::ostream* os)
{
    Campos(os, "BankAccount")("entidad", v.entidad)("oficina", v.oficina)("dc", v.dc)("cuenta", v.cuenta)(
        "iban", v.iban);
}

void PrintTo(const UnidadesAdmon& v, std::ostream* os)
{
    Campos(os, "UnidadesAdmon")("gestor", v.gestor)("gestorName", v.gestorName)("oficina", v.oficina)(
        "oficinaName", v.oficinaName)("unidad", v.unidad)("unidadName", v.unidadName);
}

void PrintTo(const InvoiceLine& v, std::ostream* os)
{
    const CentimosLinea& c = v.centimos;
    // The cent amounts are cast to double so that they use the double overload, since no integer
    // overload exists here.
    Campos(os, "InvoiceLine")("descripcion", v.descripcion)("cantidad", v.cantidad)("precio", v.precio)("dto", v.dto)(
        "importe", v.importe)("iva", v.iva)("total", v.total)("expediente", v.expediente)(
        "causaExencion", v.causaExencion)("fechaExpediente", v.fechaExpediente)("descuento", v.descuento)(
        "centimos.importe", static_cast<double>(c.importe))("centimos.descuento", static_cast<double>(c.descuento))(
        "centimos.total", static_cast<double>(c.total))("centimos.iva", static_cast<double>(c.iva))(
        "centimos.tasa", static_cast<double>(c.tasa));
}

void PrintTo(const Totales& v, std::ostream* os)
{
    Campos(os, "Totales")("bruto", v.bruto)("descuento", v.descuento)("base", v.base)("iva", v.iva)("irpf", v.irpf)(
        "total", v.total);
}

void PrintTo(const Invoice& v, std::ostream* os)
{
    Campos(os, "Invoice")
        .Valor("emisor", v.emisor)
        .Valor("comprador", v.comprador)("administracion", v.administracion)
        .Valor("unidades", v.unidades)
        .Valor("cuenta", v.cuenta)("serie", v.serie)("numero", v.numero)("fechaFactura", v.fechaFactura)(
            "fechaVencimiento", v.fechaVencimiento)
        .Lista("lineas", v.lineas)("tasaIrpf", v.tasaIrpf)
        .Valor("totales", v.totales);
}

} // namespace invoice

namespace importacion {

void PrintTo(const LineaImportada& v, std::ostream* os)
{
    Campos(os, "LineaImportada")("nombre", v.nombre)("precio", v.precio)("cantidad", v.cantidad)("dto", v.dto)(
        "iva", v.iva);
}

void PrintTo(const DatosImportacion& v, std::ostream* os)
{
    Campos(os, "DatosImportacion")("serie", v.serie)("factura", v.factura)("fecha", v.fecha)(
        "vencimiento", v.vencimiento)
        .Valor("banco", v.banco)("tipoEmisor", v.tipoEmisor)
        .Valor("emisor", v.emisor)("tipoComprador", v.tipoComprador)
        .Valor("comprador", v.comprador)
        .Valor("unidades", v.unidades)
        .Lista("lineas", v.lineas);
}

} // namespace importacion

namespace settings {

void PrintTo(const MisDatos& v, std::ostream* os)
{
    Campos(os, "MisDatos").Valor("banco", v.banco)("tipo", v.tipo).Valor("emisor", v.emisor);
}

void PrintTo(const AutoFirmaSettings& v, std::ostream* os)
{
    Campos(os, "AutoFirmaSettings")("rutaPrograma", v.rutaPrograma)("programa", v.programa)("comando", v.comando)(
        "firma", v.firma);
}

} // namespace settings

namespace signing {

void PrintTo(const Orden& v, std::ostream* os)
{
    Campos(os, "Orden")("programa", v.programa).Lista("argumentos", v.argumentos)("carpetaTrabajo", v.carpetaTrabajo);
}

} // namespace signing

namespace prueba {

// The template is defined only in this file, so every type Texto is used with must be listed
// below, or the link fails.
template <class T>
std::string Texto(const T& v)
{
    std::ostringstream os;
    PrintTo(v, &os);
    return os.str();
}

template std::string Texto(const invoice::Party&);
template std::string Texto(const invoice::BankAccount&);
template std::string Texto(const invoice::UnidadesAdmon&);
template std::string Texto(const invoice::InvoiceLine&);
template std::string Texto(const invoice::Totales&);
template std::string Texto(const invoice::Invoice&);
template std::string Texto(const importacion::LineaImportada&);
template std::string Texto(const importacion::DatosImportacion&);
template std::string Texto(const settings::MisDatos&);
template std::string Texto(const settings::AutoFirmaSettings&);
template std::string Texto(const signing::Orden&);

} // namespace prueba
