/*
 * Reads an import file in INI form into DatosImportacion, applies it onto an invoice and its line
 * store, and checks and writes the document. LeerImportacion stops at the first hard error in
 * error; otherwise it gathers per-field problems and warnings with their line and sorts them into
 * line order. AplicarImportacion copies only the parties whose type the file gave, replaces the
 * lines in the store, and derives the IBAN and totals. TextoImportacion maps a problem's field
 * back to the section and key of the import file, so messages point at what the user typed.
 */
#include "import/ImportaFactura.h"

#include "banking/Banking.h"
#include "base/ArchivoAtomico.h"
#include "base/Errores.h"
#include "base/Texto.h"
#include "facturae/Facturae.h"
#include "invoice/Totales.h"
#include "settings/PersonaIni.h"
#include "settings/ProfileFile.h"
#include "settings/Registro.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace importacion {

namespace {

using invoice::TipoPersona;

constexpr const char* kGenerales = "DATOS_GENERALES";
constexpr const char* kVendedor = "VENDEDOR";
constexpr const char* kComprador = "COMPRADOR";
constexpr const char* kAdmon = "ADMON";
constexpr const char* kLineas = "LINEAS";

std::optional<TipoPersona> Persona(const std::string& valor)
{
    // Exactly one letter, in either case; "Juridica" or " J " inside quotes leave the party alone.
    if (valor == "J" || valor == "j") return TipoPersona::Juridica;
    if (valor == "F" || valor == "f") return TipoPersona::Fisica;
    return std::nullopt;
}

// Reads the keys of the chosen type only, as the window would show them.
void LeerParte(const settings::ProfileFile& ini, const char* seccion, bool conMail, std::optional<TipoPersona>& tipo,
    invoice::Party& p)
{
    // An absent or unrecognised PERSONA leaves tipo empty and p untouched, and AplicarParte then
    // keeps the invoice's party as it was.
    tipo = Persona(ini.LeerTexto(seccion, "PERSONA"));
    if (tipo) settings::LeerPersona(ini, seccion, *tipo, conMail, p);
}

void AplicarParte(
    const std::optional<TipoPersona>& tipo, const invoice::Party& origen, bool conMail, invoice::Party& destino)
{
    if (!tipo) return;
    destino.tipo = *tipo;
    if (*tipo == TipoPersona::Juridica) {
        destino.razonSocial = origen.razonSocial;
        destino.contacto = origen.contacto;
    } else {
        destino.nombre = origen.nombre;
        destino.apellido1 = origen.apellido1;
        destino.apellido2 = origen.apellido2;
        // A natural person has no contact, whatever the file says.
        destino.contacto.clear();
    }
    // Address, tax number and, for the issuer, mail are copied whatever the type; the other type's
    // name fields stay as they were in destino.
    destino.direccion = origen.direccion;
    destino.cp = origen.cp;
    destino.poblacion = origen.poblacion;
    destino.provincia = origen.provincia;
    destino.nif = origen.nif;
    if (conMail) destino.mail = origen.mail;
}

// "2000000000" -> "2.000.000.000".
std::string AgruparMiles(std::string_view digitos)
{
    // Leading zeros go first, keeping at least one digit, so "0012000" groups as "12.000" and
    // "000" as "0".
    while (digitos.size() > 1 && digitos.front() == '0')
        digitos.remove_prefix(1);
    std::string r;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        // A point goes before each digit whose distance from the end is a multiple of three.
        if (i > 0 && (digitos.size() - i) % 3 == 0) r.push_back('.');
        r.push_back(digitos[i]);
    }
    return r;
}

std::string MensajeDemasiadasLineas(std::string_view digitos)
{
    return "El fichero de importación indica " + AgruparMiles(digitos) + " líneas; el máximo es "
        + AgruparMiles(std::to_string(kMaxLineas)) + ".";
}

std::string NoEsNumero(std::string_view texto, bool entero)
{
    return "'" + std::string(texto) + (entero ? "' no es un número entero" : "' no es un número");
}

// The line count: a whole number, 1 when it is missing or is not one (named in `numeros` unless empty). Refused
// (message in `error`) above the bound, including a run of digits too long for any integer.
std::optional<long long> LeerCuenta(
    const settings::ProfileFile& ini, std::string& error, std::vector<facturae::Problema>& numeros)
{
    const std::optional<std::string> valor = ini.Leer(kGenerales, kLineas);
    // No LINEAS key at all reads as one line.
    if (!valor) return 1;
    const std::optional<long long> n = invoice::TextoAEntero(*valor);
    if (n) {
        // Zero and negative counts pass too; the caller then reads no lines.
        if (*n <= kMaxLineas) return *n;
        std::string_view t = base::Recortar(*valor);
        // The plus sign is dropped so the message shows the digits only.
        if (t.front() == '+') t.remove_prefix(1);
        error = MensajeDemasiadasLineas(t);
        return std::nullopt;
    }
    // Not a number: a run of digits after an optional plus is taken as too long for any integer
    // and refused as too many lines; any other text is named on the LINEAS key and reads as one
    // line.
    std::string_view t = base::Recortar(*valor);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const bool soloDigitos = !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    if (!soloDigitos) {
        // A blank value is not named; it only reads as one line.
        if (!base::Recortar(*valor).empty())
            numeros.push_back({facturae::Campo::Lineas, facturae::kSinLinea, NoEsNumero(*valor, true)});
        return 1;
    }
    error = MensajeDemasiadasLineas(t);
    return std::nullopt;
}

// The order of these fields gives each its bit in LeerLineas' per-line mask; six fields fit in one
// unsigned char.
enum class Campo { Nombre, Precio, Cantidad, Dto, Iva, Exencion };

struct NombreCampo
{
    std::string_view palabra;
    Campo campo;
};

// The first word that matches decides; no word here is a prefix of another, so their order does
// not change the result.
constexpr NombreCampo kCampos[] = {{"NOMBRE", Campo::Nombre}, {"PRECIO", Campo::Precio}, {"CANTIDAD", Campo::Cantidad},
    {"DTO", Campo::Dto}, {"IVA", Campo::Iva}, {"EXENCION", Campo::Exencion}};

// A problem found while reading sits on the same field as the check's own problems for that value.
facturae::Campo CampoComprobacion(Campo c)
{
    switch (c) {
    case Campo::Precio:
        return facturae::Campo::LineaPrecio;
    case Campo::Cantidad:
        return facturae::Campo::LineaCantidad;
    case Campo::Dto:
        return facturae::Campo::LineaDto;
    case Campo::Iva:
        return facturae::Campo::LineaIva;
    case Campo::Exencion:
        return facturae::Campo::LineaExencion;
    case Campo::Nombre:
        break;
    }
    return facturae::Campo::LineaDescripcion;
}

// Only a to z is raised, so palabra must be in capitals and any other byte must match as it is.
bool EmpiezaSinMayusculas(std::string_view texto, std::string_view palabra)
{
    if (texto.size() < palabra.size()) return false;
    for (std::size_t i = 0; i < palabra.size(); ++i) {
        const char c = texto[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c) != palabra[i]) return false;
    }
    return true;
}

// The field and line number a key names, as the key NOMBRE<n> … IVA<n> of line n would be looked up: the
// word in any case and n written the way std::to_string writes it, 1 to `lineas`.
std::optional<std::pair<Campo, std::size_t>> CampoDeClave(std::string_view clave, std::size_t lineas)
{
    for (const NombreCampo& c : kCampos) {
        if (!EmpiezaSinMayusculas(clave, c.palabra)) continue;
        const std::string_view cifras = clave.substr(c.palabra.size());
        if (cifras.empty() || cifras.size() > 7 || cifras.front() == '0') return std::nullopt;
        std::size_t n = 0;
        for (const char d : cifras) {
            if (d < '0' || d > '9') return std::nullopt;
            n = n * 10 + static_cast<std::size_t>(d - '0');
        }
        if (n > lineas) return std::nullopt;
        return std::pair {c.campo, n};
    }
    return std::nullopt;
}

// The keys of every line in one pass over the section, rather than five look-ups a line: a big file reads in
// file order instead of jumping about. A field's first key wins, as a look-up would find it.
void LeerLineas(const settings::ProfileFile& ini, std::size_t cuantas, std::vector<LineaImportada>& lineas,
    std::vector<facturae::Problema>& numeros, std::vector<facturae::Problema>& avisos)
{
    // Ties CampoDeClave's seven-digit limit to kMaxLineas: a larger bound would need longer line
    // numbers there.
    static_assert(static_cast<std::size_t>(kMaxLineas) < 10000000, "line numbers have at most 7 digits");
    lineas.assign(cuantas, LineaImportada {});
    std::vector<unsigned char> leidos(cuantas); // one bit per field already read
    // Values one character longer than a description holds, so that a cut is seen and said.
    ini.RecorrerClaves(
        kLineas,
        [&](std::string_view clave, std::string_view valor) {
            const auto campo = CampoDeClave(clave, cuantas);
            if (!campo) return;
            const Campo que = campo->first;
            const std::size_t n = campo->second;
            // One bit per field in enum order, Dto being 1 << 3 = 8; a second key for the same
            // field and line finds the bit set and is skipped.
            const auto bit = static_cast<unsigned char>(1u << static_cast<unsigned>(que));
            if (leidos[n - 1] & bit) return;
            leidos[n - 1] |= bit;
            LineaImportada& l = lineas[n - 1];
            // An empty number reads as 0; any other text that is no number is named too.
            const auto numero = [&] {
                const std::optional<double> leido = invoice::TextoANumero(valor);
                // The problem's line is n - 1, zero-based like the lines vector.
                if (!leido && !base::Recortar(valor).empty())
                    numeros.push_back({CampoComprobacion(que), n - 1, NoEsNumero(valor, false)});
                return leido.value_or(0);
            };
            switch (que) {
            case Campo::Nombre:
                // The INI layer hands over UTF-8: the cut never splits a character.
                l.nombre = base::CortarUtf8(valor, invoice::kMaxDescripcion);
                // The warning counts characters, not bytes, against the limit the cut used.
                if (base::LargoUtf8(valor) > invoice::kMaxDescripcion)
                    avisos.push_back({facturae::Campo::LineaDescripcion, n - 1,
                        "se ha cortado a " + AgruparMiles(std::to_string(invoice::kMaxDescripcion))
                            + " caracteres, lo más que admite la factura"});
                break;
            case Campo::Precio:
                l.precio = numero();
                break;
            case Campo::Cantidad:
                l.cantidad = numero();
                break;
            case Campo::Dto:
                l.dto = numero();
                break;
            case Campo::Iva:
                l.iva = numero();
                break;
            case Campo::Exencion:
                // The codes are capitals; "e1" is taken as E1, anything else is named by the check.
                l.exencion = base::Recortar(valor);
                for (char& c : l.exencion)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
                break;
            }
        },
        invoice::kMaxDescripcion + 1);
}

// `Lineas` is const when the descriptions are to be copied.
template <class Lineas>
Aplicacion Aplicar(const DatosImportacion& datos, Lineas& origen, invoice::Invoice& factura, invoice::Memoria& lineas)
{
    Aplicacion r;
    // General data and the four account parts are copied as read, even when empty.
    factura.serie = datos.serie;
    factura.numero = datos.factura;
    factura.fechaFactura = datos.fecha;
    factura.fechaVencimiento = datos.vencimiento;
    factura.cuenta.entidad = datos.banco.entidad;
    factura.cuenta.oficina = datos.banco.oficina;
    factura.cuenta.dc = datos.banco.dc;
    factura.cuenta.cuenta = datos.banco.cuenta;
    // The issuer takes its mail from the file; the buyer never does.
    AplicarParte(datos.tipoEmisor, datos.emisor, true, factura.emisor);
    AplicarParte(datos.tipoComprador, datos.comprador, false, factura.comprador);

    factura.unidades = datos.unidades;
    // The box follows the file: a buyer without a managing body is no administration, whatever the invoice
    // before it was.
    const bool administracion = !datos.unidades.gestor.empty();
    // Reports only the change from not administration to administration.
    r.administracionMarcada = administracion && !factura.administracion;
    factura.administracion = administracion;

    // The store is emptied first: the file's lines replace every line the invoice had, each added,
    // filled and saved in turn.
    lineas.Vaciar();
    lineas.Reservar(origen.size());
    for (auto& l : origen) {
        lineas.Anadir();
        lineas.Modificar([&l](invoice::InvoiceLine& fila) {
            // With const input the name is copied; otherwise it is moved out of datos, which the
            // rvalue overload owns.
            if constexpr (std::is_const_v<Lineas>)
                fila.descripcion = l.nombre;
            else
                fila.descripcion = std::move(l.nombre);
            fila.precio = l.precio;
            fila.cantidad = l.cantidad;
            fila.dto = l.dto;
            fila.iva = l.iva;
            fila.causaExencion = l.exencion;
        });
        lineas.Guardar();
    }

    // The control digits are not supplied here: an empty DC gives an IBAN over the other 18 characters.
    factura.cuenta.iban = banking::IbanDeCuenta(factura.cuenta);
    // Totals come from the stored rows and the invoice's withholding text, once every line is in
    // place.
    factura.totales = invoice::CalcularTotales(lineas.Filas(), factura.tasaIrpf);
    return r;
}

} // namespace

Lectura LeerImportacion(const std::filesystem::path& ruta, const invoice::Fecha& hoy, bool fechasComoProblemas)
{
    constexpr invoice::FormatoFecha formato {invoice::OrdenFecha::DMA, '/'};
    Lectura r;
    const settings::ProfileFile ini(ruta);
    // A read failure, or a file cut at ProfileFile::kMaxBytes, ends the reading with one message
    // and no data; the size is shown in whole megabytes, rounded down by the shift.
    if (const int motivo = ini.ErrorLectura()) {
        r.error = base::NoSePuedeLeer(ruta, motivo);
        return r;
    }
    if (ini.Truncado()) {
        r.error = "El fichero de importación es demasiado grande; el máximo es "
            + std::to_string(settings::ProfileFile::kMaxBytes >> 20) + " MB.";
        return r;
    }
    DatosImportacion d;
    d.serie = ini.LeerTexto(kGenerales, "SERIE");
    d.factura = ini.LeerTexto(kGenerales, "FACTURA");

    std::vector<facturae::Problema> fechas;
    // With fechasComoProblemas off, a bad date is a hard error and reading stops; with it on, the
    // date is gathered in fechas and reading goes on.
    const auto fechaMala = [&](facturae::Campo campo, const std::string& texto) {
        if (!fechasComoProblemas) {
            r.error = invoice::ErrorFecha(texto);
            return true;
        }
        fechas.push_back({campo, facturae::kSinLinea, invoice::ErrorFecha(texto)});
        return false;
    };
    const std::string fecha = ini.LeerTexto(kGenerales, "FECHA");
    const std::optional<invoice::Fecha> emision = invoice::TextoAFecha(fecha, formato, hoy);
    if (emision)
        d.fecha = *emision;
    else if (fechaMala(facturae::Campo::Fecha, fecha))
        return r;
    const std::string vencimiento = ini.LeerTexto(kGenerales, "VENCIMIENTO");
    // An empty VENCIMIENTO is not checked and leaves the default due date.
    if (!vencimiento.empty()) {
        const std::optional<invoice::Fecha> v = invoice::TextoAFecha(vencimiento, formato, hoy);
        if (!v && fechaMala(facturae::Campo::Vencimiento, vencimiento)) return r;
        if (v) {
            d.vencimiento = *v;
            // The order of the dates is checked only when both were read.
            if (emision && d.vencimiento < d.fecha) {
                const std::string motivo = "(" + vencimiento + ") es anterior a FECHA (" + fecha
                    + "): el vencimiento no puede ser anterior a la fecha de la factura.";
                if (!fechasComoProblemas) {
                    r.error = "[DATOS_GENERALES] VENCIMIENTO " + motivo;
                    return r;
                }
                fechas.push_back({facturae::Campo::Vencimiento, facturae::kSinLinea, motivo});
            }
        }
    }

    d.banco.entidad = ini.LeerTexto(kVendedor, "ENTIDAD");
    d.banco.oficina = ini.LeerTexto(kVendedor, "OFICINA");
    d.banco.dc = ini.LeerTexto(kVendedor, "DC");
    d.banco.cuenta = ini.LeerTexto(kVendedor, "CUENTA");
    // Only a count above kMaxLineas stops the reading here; a missing or non-numeric count reads
    // as one line.
    const std::optional<long long> cuenta = LeerCuenta(ini, r.error, r.numeros);
    if (!cuenta) return r;

    LeerParte(ini, kVendedor, true, d.tipoEmisor, d.emisor);
    LeerParte(ini, kComprador, false, d.tipoComprador, d.comprador);

    const auto admon = [&](const char* clave) { return ini.LeerTexto(kAdmon, clave); };
    d.unidades.gestor = admon("GESTOR");
    d.unidades.oficina = admon("OFICINA");
    d.unidades.unidad = admon("UNIDAD");
    d.unidades.gestorName = admon("NOMBREGESTOR");
    d.unidades.oficinaName = admon("NOMBREOFICINA");
    d.unidades.unidadName = admon("NOMBREUNIDAD");

    // A count of zero or less reads no lines.
    if (*cuenta > 0) LeerLineas(ini, static_cast<std::size_t>(*cuenta), d.lineas, r.numeros, r.avisos);
    // A stored taxed line drops any cause, so the file's contradiction is named here, where it still shows.
    for (std::size_t i = 0; i < d.lineas.size(); ++i) {
        const LineaImportada& l = d.lineas[i];
        // isfinite keeps NaN and infinity out; a rate that rounds to a non-zero number of cents
        // with a cause present is named.
        if (!l.exencion.empty() && std::isfinite(l.iva) && invoice::RedondearCentimos(l.iva) != 0)
            r.numeros.push_back({facturae::Campo::LineaExencion, i,
                "una línea con I.V.A. del " + invoice::FormatearGeneral(l.iva) + " % no lleva causa de exención; es "
                    + l.exencion});
    }
    // In the lines' order, whatever the order of the keys in the file; the line count first.
    const auto orden = [](const facturae::Problema& p) { return p.linea == facturae::kSinLinea ? 0 : p.linea + 1; };
    std::stable_sort(r.numeros.begin(), r.numeros.end(),
        [&orden](const facturae::Problema& a, const facturae::Problema& b) { return orden(a) < orden(b); });
    r.numeros.insert(r.numeros.begin(), fechas.begin(), fechas.end());
    r.datos = std::move(d);
    return r;
}

Aplicacion AplicarImportacion(const DatosImportacion& datos, invoice::Invoice& factura, invoice::Memoria& lineas)
{
    // This overload copies the descriptions and leaves datos intact.
    return Aplicar(datos, datos.lineas, factura, lineas);
}

Aplicacion AplicarImportacion(DatosImportacion&& datos, invoice::Invoice& factura, invoice::Memoria& lineas)
{
    // This overload moves the descriptions, leaving the names in datos.lineas moved-from.
    return Aplicar(datos, datos.lineas, factura, lineas);
}

invoice::Invoice FacturaInicial(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy)
{
    invoice::Invoice f;
    f.fechaFactura = hoy;
    f.fechaVencimiento = hoy;
    // Both dates start at today; with no register in the program folder, that is all the invoice
    // gets.
    if (!settings::ExisteRegistro(carpetaPrograma)) return f;
    settings::MisDatos datos = settings::LeerMisDatos(carpetaPrograma);
    // The IBAN is taken as stored, not derived.
    f.cuenta = std::move(datos.banco);
    // The stored issuer is used only with a known type.
    if (datos.tipo) {
        f.emisor = std::move(datos.emisor);
        f.emisor.tipo = *datos.tipo;
    }
    return f;
}

std::filesystem::path RutaDocumento(const std::filesystem::path& ficheroImportacion)
{
    // The name up to its last dot (the whole name without one); a dot in a folder name does not count.
    std::filesystem::path::string_type nombre = ficheroImportacion.filename().native();
    // rfind on the file name alone, so dir.v2/factura.ini gives dir.v2/factura.XML and a name
    // without a dot simply gets .XML.
    if (const std::size_t punto = nombre.rfind('.'); punto != nombre.npos) nombre.resize(punto);
    std::filesystem::path destino = ficheroImportacion.parent_path() / nombre;
    destino += ".XML";
    return destino;
}

bool SinDatosBancarios(const invoice::BankAccount& cuenta)
{
    // Only the entity decides whether bank data were given.
    return cuenta.entidad.empty();
}

namespace {

// A typo in the account (its control digits, the length of a part, the IBAN's check digits) named at its field.
void AnadirProblemasCuenta(const invoice::BankAccount& cuenta, std::vector<facturae::Problema>& problemas)
{
    for (std::string& p : banking::ProblemasCuenta(cuenta))
        problemas.push_back({facturae::Campo::Iban, facturae::kSinLinea, std::move(p)});
}

} // namespace

std::vector<facturae::Problema> ComprobarDocumento(const invoice::Invoice& factura, std::string& error)
{
    // Missing bank data and an unreadable withholding rate are hard errors returned with an empty
    // list; only past them do the invoice check and the account's own problems run.
    if (SinDatosBancarios(factura.cuenta)) {
        error = kMensajeDatosBancarios;
        return {};
    }
    try {
        // Called only for its ErrorConversion; the rate itself is dropped.
        facturae::TasaRetencion(factura);
    } catch (const facturae::ErrorConversion& e) {
        error = e.what();
        return {};
    }
    std::vector<facturae::Problema> problemas = facturae::ComprobarFactura(factura);
    AnadirProblemasCuenta(factura.cuenta, problemas);
    return problemas;
}

std::vector<facturae::Problema> ProblemasDeImportacion(const invoice::Invoice& factura)
{
    std::vector<facturae::Problema> problemas;
    // For an import, missing bank data is one problem on the entity among the rest, not a hard
    // stop; the account's parts are checked only when present.
    if (SinDatosBancarios(factura.cuenta))
        problemas.push_back(
            {facturae::Campo::Entidad, facturae::kSinLinea, "no puede quedar vacía: faltan los datos bancarios"});
    std::vector<facturae::Problema> resto = facturae::ComprobarFactura(factura);
    problemas.insert(problemas.end(), std::make_move_iterator(resto.begin()), std::make_move_iterator(resto.end()));
    if (!SinDatosBancarios(factura.cuenta)) AnadirProblemasCuenta(factura.cuenta, problemas);
    return problemas;
}

bool GenerarDocumento(const invoice::Invoice& factura, base::ArchivoAtomico& destino,
    std::vector<facturae::Problema>& problemas, std::string& error)
{
    std::vector<facturae::Problema> propios = ComprobarDocumento(factura, error);
    problemas.insert(problemas.end(), std::make_move_iterator(propios.begin()), std::make_move_iterator(propios.end()));
    // Same gate as issuing, without the register: any problem passed in or found, or an error,
    // means nothing is written.
    if (!error.empty() || !problemas.empty()) return false;
    return facturae::GuardarFacturae(factura, destino, error);
}

bool GenerarDocumento(const invoice::Invoice& factura, const std::filesystem::path& destino,
    std::vector<facturae::Problema>& problemas, std::string& error)
{
    base::ArchivoAtomico archivo(destino);
    return GenerarDocumento(factura, archivo, problemas, error);
}

namespace {

struct Clave
{
    const char* seccion;
    const char* clave;
};

Clave EnImportacion(facturae::Campo c)
{
    using facturae::Campo;
    // Each field maps to the section and key that fed it; line keys carry no number here, since
    // TextoImportacion appends it.
    switch (c) {
    case Campo::EmisorRazonSocial:
    case Campo::EmisorNombre:
        return {kVendedor, "NOMBRE"};
    case Campo::EmisorApellido1:
        return {kVendedor, "APELLIDO1"};
    case Campo::EmisorApellido2:
        return {kVendedor, "APELLIDO2"};
    case Campo::EmisorContacto:
        return {kVendedor, "CONTACTO"};
    case Campo::EmisorDireccion:
        return {kVendedor, "DIRECCION"};
    case Campo::EmisorCp:
        return {kVendedor, "CP"};
    case Campo::EmisorPoblacion:
        return {kVendedor, "POBLACION"};
    case Campo::EmisorProvincia:
        return {kVendedor, "PROVINCIA"};
    case Campo::EmisorNif:
        return {kVendedor, "NIF"};
    case Campo::EmisorMail:
        return {kVendedor, "MAIL"};
    case Campo::CompradorRazonSocial:
    case Campo::CompradorNombre:
        return {kComprador, "NOMBRE"};
    case Campo::CompradorApellido1:
        return {kComprador, "APELLIDO1"};
    case Campo::CompradorApellido2:
        return {kComprador, "APELLIDO2"};
    case Campo::CompradorContacto:
        return {kComprador, "CONTACTO"};
    case Campo::CompradorDireccion:
        return {kComprador, "DIRECCION"};
    case Campo::CompradorCp:
        return {kComprador, "CP"};
    case Campo::CompradorPoblacion:
        return {kComprador, "POBLACION"};
    case Campo::CompradorProvincia:
        return {kComprador, "PROVINCIA"};
    case Campo::CompradorNif:
        return {kComprador, "NIF"};
    case Campo::Gestor:
        return {kAdmon, "GESTOR"};
    case Campo::GestorNombre:
        return {kAdmon, "NOMBREGESTOR"};
    case Campo::Oficina:
        return {kAdmon, "OFICINA"};
    case Campo::OficinaNombre:
        return {kAdmon, "NOMBREOFICINA"};
    case Campo::Unidad:
        return {kAdmon, "UNIDAD"};
    case Campo::UnidadNombre:
        return {kAdmon, "NOMBREUNIDAD"};
    case Campo::Entidad:
        return {kVendedor, "ENTIDAD"};
    case Campo::Iban:
        // The IBAN is worked out from the four parts of the account.
        return {kVendedor, "ENTIDAD+OFICINA+DC+CUENTA (IBAN)"};
    case Campo::Serie:
        return {kGenerales, "SERIE"};
    case Campo::Numero:
        return {kGenerales, "FACTURA"};
    case Campo::Fecha:
        return {kGenerales, "FECHA"};
    case Campo::Vencimiento:
        return {kGenerales, "VENCIMIENTO"};
    case Campo::Lineas:
        return {kGenerales, kLineas};
    case Campo::LineaDescripcion:
        return {kLineas, "NOMBRE"};
    case Campo::LineaCantidad:
        return {kLineas, "CANTIDAD"};
    case Campo::LineaPrecio:
        return {kLineas, "PRECIO"};
    case Campo::LineaDto:
        return {kLineas, "DTO"};
    case Campo::LineaIva:
        return {kLineas, "IVA"};
    case Campo::LineaExencion:
        return {kLineas, "EXENCION"};
    case Campo::LineaImporte:
        // No key: the amount is derived, and TextoImportacion writes CANTIDAD × PRECIO instead.
        return {kLineas, nullptr};
    case Campo::LineaExpediente:
        // Not import keys but wording ending in "de la línea ", which TextoImportacion rewrites
        // when several lines are named.
        return {kLineas, "expediente de la línea "};
    case Campo::LineaFechaExpediente:
        return {kLineas, "fecha de expediente de la línea "};
    case Campo::TotalBase:
        return {kLineas, "BASE IMPONIBLE"};
    case Campo::TotalIva:
        return {kLineas, "I.V.A."};
    case Campo::TotalIrpf:
        return {kLineas, "I.R.P.F."};
    case Campo::Total:
        return {kLineas, "TOTAL"};
    }
    // Reached only for a value outside the enumerators.
    return {"", ""};
}

} // namespace

std::string TextoImportacion(const facturae::GrupoProblemas& g)
{
    const Clave c = EnImportacion(g.campo);
    std::string texto = std::string("[") + c.seccion + "] ";
    // The line amount comes from the line's quantity and price.
    const std::string clave = c.clave ? c.clave : "CANTIDAD × PRECIO";
    // No lines gives the bare key; one line appends its 1-based number, index 2 giving PRECIO3 or,
    // with no key, CANTIDAD3 × PRECIO3; several lines give the key, or the wording without "de la
    // línea ", then "de las líneas " and the list.
    if (g.lineas.empty()) {
        texto += clave;
    } else if (g.lineas.size() == 1) {
        const std::string n = std::to_string(g.lineas.front() + 1);
        texto += c.clave ? clave + n : "CANTIDAD" + n + " × PRECIO" + n;
    } else {
        const std::string_view deLaLinea = "de la línea ";
        texto += clave.ends_with(deLaLinea) ? clave.substr(0, clave.size() - deLaLinea.size()) + "de las líneas "
                                            : clave + " de las líneas ";
        texto += facturae::TextoLineas(g.lineas);
    }
    return texto + ": " + g.texto;
}

std::string TextoImportacion(const facturae::Problema& p)
{
    // A single problem becomes a group of one line, or of none for kSinLinea.
    return TextoImportacion(facturae::GrupoProblemas {p.campo,
        p.linea == facturae::kSinLinea ? std::vector<std::size_t> {} : std::vector<std::size_t> {p.linea}, p.texto});
}

} // namespace importacion
