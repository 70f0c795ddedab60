/*
 * Keeps one issuer's invoicing register on an Almacen store. It checks an invoice before issue,
 * stores its text, and adds a chained record (alta or anulación) whose fingerprint takes in the
 * previous record's. It later lists, reads, exports, verifies and queues those records for
 * sending. Multi-step writes run inside a Transaccion, so an invoice row, its record and the
 * settings that track the chain end are committed together or not at all. The settings
 * "ultima_huella" and "cadena_alterada" are shared by GuardarRegistro, Verificar and
 * ComprobarUltimoEnlace. Abrir must run first: it writes the environment and installation number
 * once per store.
 */
#include "register/Emitidas.h"

#include "base/ArchivoAtomico.h"
#include "base/Texto.h"
#include "facturae/EscritorXml.h"
#include "facturae/Facturae.h"
#include "facturae/FormatosTexto.h"
#include "invoice/Exenciones.h"
#include "invoice/Totales.h"
#include "invoice/UrlCotejo.h"
#include "register/FacturaTexto.h"
#include "register/Huella.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace registro {
namespace {

using invoice::Centimos;
using invoice::Fecha;
using invoice::Invoice;
using invoice::TextoCentimos;

// Keys of the store's settings. Abrir writes the first three once; EmitirDentro writes the NIF on
// the first issue and the name on every issue; GuardarRegistro writes the last two.
constexpr std::string_view kClaveEntorno = "entorno";
constexpr std::string_view kClaveInstalacion = "numero_instalacion";
constexpr std::string_view kClaveCreado = "creado";
constexpr std::string_view kClaveNif = "nif_emisor";
constexpr std::string_view kClaveNombre = "nombre_emisor";
constexpr std::string_view kClaveUltimaHuella = "ultima_huella";
constexpr std::string_view kClaveCadenaAlterada = "cadena_alterada";

// The earliest issue date ComprobarEmision accepts; its error text repeats it, so the two must
// change together.
constexpr Fecha kPrimeraFecha {std::chrono::year {2024}, std::chrono::month {10}, std::chrono::day {28}};
// Limits on record fields. NumSerie is checked by byte count, names and the description are cut to
// their limit, and the breakdown may have at most kMaxDetalles entries.
constexpr std::size_t kMaxNumSerie = 60;
constexpr std::size_t kMaxDescripcion = 500;
constexpr std::size_t kMaxNombre = 120;
constexpr std::size_t kMaxDetalles = 12;
// From this ImporteTotal on, the record says Macrodato S: 100 000 000 euros.
constexpr Centimos kMacrodato = 10'000'000'000;

// DD-MM-YYYY, as the record writes dates.
std::string FechaRegistro(const Fecha& f)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(f.day()), static_cast<unsigned>(f.month()),
        static_cast<int>(f.year()));
    return buf;
}

// YYYY-MM-DD, as the store keeps dates so that they sort.
std::string FechaIso(const Fecha& f)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(f.year()), static_cast<unsigned>(f.month()),
        static_cast<unsigned>(f.day()));
    return buf;
}

// Reads back the form FechaIso writes. Text without three numbers gives kFechaCero, and nothing
// checks the date, so "2024-13-40" yields a Fecha whose ok() is false.
Fecha DeIso(std::string_view t)
{
    int a = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(std::string(t).c_str(), "%d-%u-%u", &a, &m, &d) != 3) return invoice::kFechaCero;
    return Fecha {std::chrono::year {a}, std::chrono::month {m}, std::chrono::day {d}};
}

// A legal person gives its razón social. Otherwise the trimmed name and two surnames are joined
// with single spaces and empty parts are skipped, so " Ana ", "", "Ruiz" gives "Ana Ruiz". The
// result is trimmed, cut to kMaxNombre on a UTF-8 boundary and trimmed again, so a cut ending at a
// space leaves no trailing blank.
std::string NombreParte(const invoice::Party& p)
{
    std::string n;
    if (p.tipo == invoice::TipoPersona::Juridica) {
        n = p.razonSocial;
    } else {
        for (const std::string* s : {&p.nombre, &p.apellido1, &p.apellido2}) {
            const std::string_view t = base::Recortar(*s);
            if (t.empty()) continue;
            if (!n.empty()) n.push_back(' ');
            n += t;
        }
    }
    return std::string(base::Recortar(base::CortarUtf8(base::Recortar(n), kMaxNombre)));
}

// Joins the non-empty line descriptions with "; ", then falls back to "Factura " plus the number
// when nothing writable is left, e.g. "Factura A-7".
std::string Descripcion(const Invoice& f, const std::string& numSerie)
{
    std::string d;
    for (const invoice::InvoiceLine& l : f.lineas) {
        const std::string_view t = base::Recortar(l.descripcion);
        if (t.empty()) continue;
        if (!d.empty()) d += "; ";
        d += t;
        // Stops gathering once the text is four times the limit, so a long invoice does not build
        // an unbounded string; the real cut to kMaxDescripcion comes at the end.
        if (d.size() > 4 * kMaxDescripcion) break;
    }
    // Characters that XML cannot hold are left out by the writer; what remains must not be blank.
    std::string limpio;
    facturae::AnadirTextoXml(limpio, d, false);
    if (facturae::CaracteresEscritos(d) == 0 || base::Recortar(limpio).empty()) d = "Factura " + numSerie;
    return std::string(base::Recortar(base::CortarUtf8(d, kMaxDescripcion)));
}

// Whether char is signed or not, every byte of a non-ASCII UTF-8 character falls below 32 or above
// 126, so any non-ASCII text is refused.
bool Prohibido(char c)
{
    return c < 32 || c > 126 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=';
}

// Rates are in hundredths of a percent, so 2100 is 21 %. 2100, 1000 and 400 are accepted on any
// date, 500 only inside one date range, 200 and 750 inside another; any other rate gives nullopt.
// Zero never reaches here, as callers skip it.
std::optional<Centimos> TasaAdmitida(Centimos tasa, const Fecha& fecha)
{
    using namespace std::chrono;
    const auto entre = [&](Fecha a, Fecha b) { return fecha >= a && fecha <= b; };
    switch (tasa) {
    case 2100:
    case 1000:
    case 400:
        return tasa;
    case 500:
        if (entre(year {2022} / July / 1, year {2024} / September / 30)) return tasa;
        break;
    case 200:
    case 750:
        if (entre(year {2024} / October / 1, year {2024} / December / 31)) return tasa;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// The taxed groups by rate, then the 0 % lines by cause in the order of the causes.
std::vector<Detalle> Desglose(const Invoice& f, Centimos& cuotaTotal, Centimos& base)
{
    // With a withholding rate of zero, so the groups and base are those of VAT alone, as the
    // record needs.
    const invoice::ImportesFactura imp = invoice::CalcularImportes(f.lineas, 0);
    std::vector<Detalle> r;
    cuotaTotal = 0;
    for (const invoice::GrupoIva& g : imp.grupos) {
        // Zero-rate groups are left out here because those lines are reported further down by
        // exemption cause instead.
        if (g.tasa == 0) continue;
        r.push_back({"", TextoCentimos(g.tasa), TextoCentimos(g.base), TextoCentimos(g.cuota)});
        cuotaTotal += g.cuota;
    }
    // Totals per cause are summed in 128 bits and clamped by Acotar only when written, so many
    // large lines cannot overflow midway.
    std::map<std::string, invoice::Entero128> causas;
    for (const invoice::InvoiceLine& l : f.lineas)
        if (l.centimos.tasa == 0) causas[l.causaExencion] += l.centimos.total;
    // Walking the catalogue gives the catalogue's order; a cause code that is not in the catalogue
    // gets no breakdown entry.
    for (const invoice::CausaExencion& c : invoice::CausasExencion()) {
        const auto it = causas.find(std::string(c.codigo));
        if (it != causas.end())
            r.push_back({std::string(c.codigo), "", TextoCentimos(invoice::Acotar(it->second)), ""});
    }
    // base and cuotaTotal are outputs; DatosDeAlta adds them to form ImporteTotal.
    base = imp.base;
    return r;
}

std::string NumeroInstalacionNuevo(std::chrono::system_clock::time_point ahora)
{
    // The moment the register was made and 64 random bits: never the same twice, not even on a reinstall.
    unsigned char azar[8] {};
    if (RAND_bytes(azar, sizeof azar) != 1) throw ErrorRegistro("No se ha podido generar el número de instalación.");
    const std::time_t t = std::chrono::system_clock::to_time_t(ahora);
    std::tm utc {};
    // gmtime_r gives UTC whatever the local zone, which is why the stamp ends in Z before the dash
    // and the random hex.
    gmtime_r(&t, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ-", &utc);
    return std::string(buf) + Hexadecimal(azar, sizeof azar);
}

// Only the listing fields are copied; irpf, importeTotal and the stored invoice text are not
// carried into Emitida.
Emitida DeFila(const FilaFactura& f)
{
    Emitida e;
    e.id = f.id;
    e.numSerie = f.numSerie;
    e.serie = f.serie;
    e.numero = f.numero;
    e.fecha = DeIso(f.fecha);
    e.nifComprador = f.nifComprador;
    e.nombreComprador = f.nombreComprador;
    e.base = f.base;
    e.iva = f.iva;
    e.total = f.total;
    e.anulada = f.anulada;
    return e;
}

// Undoes the transaction unless it was confirmed.
class Transaccion
{
public:
    // Begins the store's transaction on construction. Any exception before Confirmar runs the
    // destructor, which rolls back every write made through the store meanwhile.
    explicit Transaccion(Almacen& a)
        : m_a(a)
    {
        m_a.Empezar();
    }
    ~Transaccion()
    {
        if (!m_hecha) m_a.Deshacer();
    }
    // m_hecha is set only after the store confirms, so if Confirmar throws, the destructor still
    // rolls back.
    void Confirmar()
    {
        m_a.Confirmar();
        m_hecha = true;
    }

private:
    Almacen& m_a;
    bool m_hecha = false;
};

// The values of a record that its fingerprint and its chain link are made of, read back from its text.
struct Leido
{
    bool alta = true;
    std::string nif, numSerie, fecha, tipoFactura, cuotaTotal, importeTotal, fechaHora, huella;
    // True only when the chain block has PrimerRegistro equal to "S"; a record with a
    // RegistroAnterior block leaves it false.
    bool primero = false;
    std::optional<Enlace> anterior;
    // Set when the record's own Huella is found after the chain block; false means the text is cut
    // or does not have the expected shape.
    bool completo = false;
};

// One pass through the text: the fields come in the schema's order, so each search starts where the last ended.
Leido LeerRegistroXml(const std::string& xml)
{
    Leido r;
    // The prefix is exactly 21 characters. Any other start, empty text included, is read as an
    // alta.
    r.alta = xml.compare(0, 21, "<sf:RegistroAnulacion") != 0;
    std::size_t pos = 0;
    // A missing field gives an empty string and leaves pos where it was, so the next field is
    // still searched from the last one found.
    const auto v = [&](std::string_view nombre) {
        std::size_t fin = 0;
        std::optional<std::string> valor = ValorXml(xml, nombre, pos, &fin);
        if (!valor) return std::string();
        pos = fin;
        return std::move(*valor);
    };
    if (r.alta) {
        r.nif = v("sf:IDEmisorFactura");
        r.numSerie = v("sf:NumSerieFactura");
        r.fecha = v("sf:FechaExpedicionFactura");
        r.tipoFactura = v("sf:TipoFactura");
        r.cuotaTotal = v("sf:CuotaTotal");
        r.importeTotal = v("sf:ImporteTotal");
    } else {
        r.nif = v("sf:IDEmisorFacturaAnulada");
        r.numSerie = v("sf:NumSerieFacturaAnulada");
        r.fecha = v("sf:FechaExpedicionFacturaAnulada");
    }
    // Without both the opening and the closing chain tags, the partial Leido is returned with
    // completo false.
    const std::size_t enc = xml.find("<sf:Encadenamiento", pos);
    const std::size_t finEnc = enc == std::string::npos ? enc : xml.find("</sf:Encadenamiento>", enc);
    if (finEnc == std::string::npos) return r;
    const std::string_view bloque = std::string_view(xml).substr(enc, finEnc - enc);
    // The block is searched with its own cursor, in order, so its IDEmisorFactura and Huella
    // belong to the previous record and not to this one.
    if (bloque.find("<sf:RegistroAnterior") != std::string_view::npos) {
        Enlace e;
        std::size_t p = 0, fin = 0;
        const auto campo = [&](std::string_view nombre) {
            std::optional<std::string> valor = ValorXml(bloque, nombre, p, &fin);
            if (!valor) return std::string();
            p = fin;
            return std::move(*valor);
        };
        e.nif = campo("sf:IDEmisorFactura");
        e.numSerie = campo("sf:NumSerieFactura");
        e.fecha = campo("sf:FechaExpedicionFactura");
        e.huella = campo("sf:Huella");
        r.anterior = e;
    } else {
        r.primero = ValorXml(bloque, "sf:PrimerRegistro").value_or("") == "S";
    }
    // Moving past the block before looking for the Huella makes the match the record's own
    // fingerprint and not the previous record's copy inside the block.
    pos = finEnc;
    r.fechaHora = v("sf:FechaHoraHusoGenRegistro");
    std::size_t fin = 0;
    const std::optional<std::string> propia = ValorXml(xml, "sf:Huella", pos, &fin);
    r.huella = propia.value_or("");
    r.completo = propia.has_value();
    return r;
}

// Recomputes the fingerprint from the fields as written in the text, so editing any of them
// changes the result. The first record has no anterior, and its previous fingerprint is then
// empty.
std::string HuellaCalculada(const Leido& l)
{
    const std::string previa = l.anterior ? l.anterior->huella : std::string();
    if (l.alta)
        return Huella(CamposHuellaAlta {
            l.nif, l.numSerie, l.fecha, l.tipoFactura, l.cuotaTotal, l.importeTotal, previa, l.fechaHora});
    return Huella(CamposHuellaAnulacion {l.nif, l.numSerie, l.fecha, previa, l.fechaHora});
}

// Quotes a field only when it holds the separator ';', a quote or a line break, doubling any inner
// quote: a"b;c becomes "a""b;c".
std::string CampoCsv(std::string_view t)
{
    if (t.find_first_of(";\"\n\r") == std::string_view::npos) return std::string(t);
    std::string r = "\"";
    for (const char c : t) {
        if (c == '"') r.push_back('"');
        r.push_back(c);
    }
    r.push_back('"');
    return r;
}

} // namespace

// Precedence: a non-empty command option, then a non-empty environment variable, then the default
// name inside the data folder.
std::filesystem::path RutaRegistro(
    const std::filesystem::path& carpetaDatos, const std::optional<std::filesystem::path>& opcion)
{
    if (opcion && !opcion->empty()) return *opcion;
    if (const char* v = std::getenv(kVariableRegistro); v && *v) return std::filesystem::path(v);
    return carpetaDatos / kNombreRegistro;
}

// Serie "A" and número "7" give "A-7"; an empty serie gives "7". This string is the invoice's key
// across the store.
std::string NumSerie(const Invoice& f)
{
    return f.serie.empty() ? f.numero : f.serie + "-" + f.numero;
}

// Local time followed by the numeric offset from tm_gmtoff. An offset of -16200 seconds gives 270
// minutes, printed as "-04:30"; zero prints "+00:00".
std::string FechaHoraHuso(std::chrono::system_clock::time_point t)
{
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm local {};
    localtime_r(&s, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    const long desfase = local.tm_gmtoff;
    const long minutos = (desfase < 0 ? -desfase : desfase) / 60;
    char huso[48];
    std::snprintf(huso, sizeof huso, "%c%02ld:%02ld", desfase < 0 ? '-' : '+', minutos / 60, minutos % 60);
    return std::string(buf) + huso;
}

std::string_view TextoEstado(const Emitida& e)
{
    return e.anulada ? "Anulada" : "Emitida";
}

// Folds only ASCII letters, so accented capitals must match exactly. An empty text matches every
// invoice; otherwise it is searched in the number, the buyer's NIF and the buyer's name.
bool Coincide(const Emitida& e, std::string_view texto)
{
    const auto plegar = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto contiene = [&](std::string_view donde) {
        return std::search(donde.begin(), donde.end(), texto.begin(), texto.end(), [&](char a, char b) {
            return plegar(a) == plegar(b);
        }) != donde.end();
    };
    return texto.empty() || contiene(e.numSerie) || contiene(e.nifComprador) || contiene(e.nombreComprador);
}

// Pendiente maps to the empty string, the status a record has before any answer; Corregir and
// RecorrerEnvios read it that way.
std::string_view TextoEstadoEnvio(EstadoEnvio e)
{
    switch (e) {
    case EstadoEnvio::Correcto:
        return "Correcto";
    case EstadoEnvio::AceptadoConErrores:
        return "AceptadoConErrores";
    case EstadoEnvio::Incorrecto:
        return "Incorrecto";
    case EstadoEnvio::Pendiente:
        break;
    }
    return "";
}

// Collects every problem found instead of stopping at the first, each tied to the form field it
// concerns.
std::vector<facturae::Problema> ComprobarEmision(const Invoice& f, const Fecha& hoy)
{
    using facturae::Campo;
    std::vector<facturae::Problema> p;
    const auto anotar = [&p](Campo c, std::string texto, std::size_t linea = facturae::kSinLinea) {
        p.push_back({c, linea, std::move(texto)});
    };
    // Reports only the first forbidden character of a field and then returns, so the blank-edge
    // check runs only on otherwise valid text.
    const auto caracteres = [&](Campo c, const std::string& texto) {
        for (const char ch : texto)
            if (Prohibido(ch)) {
                const std::string cual = ch >= 32 && ch <= 126 ? "'" + std::string(1, ch) + "'" : "fuera de ASCII";
                anotar(c,
                    "el registro de facturación solo admite letras y signos ASCII visibles, sin \" ' < > =; lleva "
                        + cual);
                return;
            }
        if (!texto.empty() && (texto.front() == ' ' || texto.back() == ' '))
            anotar(c, "no puede empezar ni acabar en blanco");
    };
    caracteres(Campo::Serie, f.serie);
    caracteres(Campo::Numero, f.numero);
    const std::string ns = NumSerie(f);
    if (ns.size() > kMaxNumSerie)
        anotar(Campo::Numero,
            "la serie y el número juntos ('" + ns + "') tienen " + std::to_string(ns.size())
                + " caracteres; como máximo " + std::to_string(kMaxNumSerie));

    // Only the first failing date rule is reported. An invalid date also switches off the per-line
    // rate check below, which needs a date.
    if (!f.fechaFactura.ok())
        anotar(Campo::Fecha, "no es una fecha válida");
    else if (f.fechaFactura > hoy)
        anotar(Campo::Fecha,
            "la fecha de expedición " + FechaRegistro(f.fechaFactura) + " es posterior a hoy (" + FechaRegistro(hoy)
                + ")");
    else if (f.fechaFactura < kPrimeraFecha)
        anotar(Campo::Fecha,
            "la fecha de expedición " + FechaRegistro(f.fechaFactura)
                + " es anterior al 28-10-2024, la primera que admite la Agencia Tributaria");

    // A NIF must be exactly 9 bytes; its characters are checked only when the length is right.
    const auto nif = [&](Campo c, const std::string& valor) {
        if (valor.size() != 9)
            anotar(c,
                "el registro de facturación necesita un NIF español de 9 caracteres; tiene "
                    + std::to_string(valor.size()));
        else
            caracteres(c, valor);
    };
    nif(Campo::EmisorNif, f.emisor.nif);
    nif(Campo::CompradorNif, f.comprador.nif);
    if (NombreParte(f.emisor).empty())
        anotar(f.emisor.tipo == invoice::TipoPersona::Juridica ? Campo::EmisorRazonSocial : Campo::EmisorNombre,
            "el registro de facturación necesita el nombre del emisor");
    if (NombreParte(f.comprador).empty())
        anotar(
            f.comprador.tipo == invoice::TipoPersona::Juridica ? Campo::CompradorRazonSocial : Campo::CompradorNombre,
            "el registro de facturación necesita el nombre del cliente");

    for (std::size_t i = 0; i < f.lineas.size(); ++i) {
        const Centimos tasa = f.lineas[i].centimos.tasa;
        // Zero-rate lines are exempt and need a cause, not a rate check; the line index goes with
        // the problem so it points at that line.
        if (tasa == 0 || !f.fechaFactura.ok() || TasaAdmitida(tasa, f.fechaFactura)) continue;
        anotar(Campo::LineaIva,
            "la Agencia Tributaria no admite un I.V.A. del " + TextoCentimos(tasa, ',') + " % en una factura del "
                + FechaRegistro(f.fechaFactura) + " (admite 21, 10 y 4 %, y 0 % con su causa)",
            i);
    }
    Centimos cuota = 0, base = 0;
    // The breakdown is built as for the real record, so taxed rate groups and exemption causes
    // count together towards kMaxDetalles.
    if (Desglose(f, cuota, base).size() > kMaxDetalles)
        anotar(Campo::Lineas, "el registro de facturación admite como mucho 12 grupos de tipo de I.V.A. y causa");
    return p;
}

RegistroFacturas::RegistroFacturas(std::filesystem::path ruta, std::unique_ptr<Almacen> almacen)
    : m_ruta(std::move(ruta))
    , m_almacen(std::move(almacen))
{ }

std::unique_ptr<RegistroFacturas> RegistroFacturas::Abrir(
    const std::filesystem::path& ruta, bool crear, Entorno entorno, std::chrono::milliseconds espera)
{
    std::unique_ptr<RegistroFacturas> r(new RegistroFacturas(ruta, AbrirAlmacenSqlite(ruta, crear, espera)));
    Almacen& a = *r->m_almacen;
    // Read first without a transaction. The common case of an existing register then takes no
    // write lock.
    std::optional<std::string> valor = a.Ajuste(kClaveEntorno);
    if (!valor) {
        // Made once, by whoever gets here first; a second program waits for the write lock and then sees it.
        Transaccion t(a);
        // Read again under the lock: another process may have created the settings between the
        // first read and the lock.
        valor = a.Ajuste(kClaveEntorno);
        if (!valor) {
            const auto ahora = std::chrono::system_clock::now();
            valor = entorno == Entorno::Pruebas ? "pruebas" : "produccion";
            a.PonerAjuste(kClaveEntorno, *valor);
            a.PonerAjuste(kClaveInstalacion, NumeroInstalacionNuevo(ahora));
            a.PonerAjuste(kClaveCreado, FechaHoraHuso(ahora));
        }
        t.Confirmar();
    }
    // Any stored value other than "pruebas" is taken as production.
    r->m_entorno = *valor == "pruebas" ? Entorno::Pruebas : Entorno::Produccion;
    // An installation number missing from the store leaves an empty string rather than failing.
    r->m_numeroInstalacion = a.Ajuste(kClaveInstalacion).value_or("");
    return r;
}

// The store's last record, whatever its type. An empty store gives nullopt, which makes the next
// record the first of the chain.
std::optional<Enlace> RegistroFacturas::EnlaceAnterior()
{
    const std::optional<FilaRegistro> u = m_almacen->UltimoRegistro();
    if (!u) return std::nullopt;
    return Enlace {u->nif, u->numSerie, u->fecha, u->huella};
}

// The total is passed as the record's text so the URL carries the same amount the record does.
std::string RegistroFacturas::UrlCotejo(const Invoice& f, const std::string& importeTotal) const
{
    return invoice::UrlCotejo(
        m_entorno == Entorno::Pruebas, f.emisor.nif, NumSerie(f), FechaRegistro(f.fechaFactura), importeTotal);
}

DatosAlta RegistroFacturas::DatosDeAlta(const Invoice& f, std::chrono::system_clock::time_point ahora)
{
    DatosAlta d;
    d.nifEmisor = f.emisor.nif;
    d.nombreEmisor = NombreParte(f.emisor);
    d.numSerie = NumSerie(f);
    d.fecha = FechaRegistro(f.fechaFactura);
    d.descripcion = Descripcion(f, d.numSerie);
    d.nombreDestinatario = NombreParte(f.comprador);
    d.nifDestinatario = f.comprador.nif;
    Centimos cuota = 0, base = 0;
    d.desglose = Desglose(f, cuota, base);
    d.cuotaTotal = TextoCentimos(cuota);
    // Base plus cuota is summed in 128 bits and clamped by Acotar, so two large values cannot
    // overflow.
    const Centimos importe = invoice::Acotar(static_cast<invoice::Entero128>(base) + cuota);
    d.importeTotal = TextoCentimos(importe);
    // Checked by size in either direction, so a negative total of that size also sets Macrodato.
    d.macrodato = importe >= kMacrodato || importe <= -kMacrodato;
    // Reads the chain end at call time. Callers hold a transaction so that no other record can be
    // appended before this one is saved.
    d.anterior = EnlaceAnterior();
    d.numeroInstalacion = m_numeroInstalacion;
    d.fechaHora = FechaHoraHuso(ahora);
    return d;
}

std::int64_t RegistroFacturas::GuardarRegistro(TipoRegistro tipo, const std::string& nif, const std::string& numSerie,
    const std::string& fecha, const std::optional<Enlace>& anterior, const RegistroXml& r)
{
    FilaRegistro fila;
    fila.tipo = tipo;
    fila.nif = nif;
    fila.numSerie = numSerie;
    fila.fecha = fecha;
    fila.huella = r.huella;
    fila.huellaAnterior = anterior ? anterior->huella : std::string();
    fila.xml = r.xml;
    // The end of the chain found is not the one the last issue left: the records were changed by hand. The new
    // record chains on to what is there, as invoicing goes on, but what was found is kept for verify to say.
    const std::string esperada = m_almacen->Ajuste(kClaveUltimaHuella).value_or("");
    const std::string encontrada = anterior ? anterior->huella : std::string();
    // The row is added before the alert is written so the alert can name the new record's id.
    const std::int64_t id = m_almacen->AnadirRegistro(fila);
    // Only the first mismatch is kept; later ones do not overwrite it, so verify reports where the
    // chain was first found changed.
    if (esperada != encontrada && !m_almacen->Ajuste(kClaveCadenaAlterada))
        m_almacen->PonerAjuste(kClaveCadenaAlterada,
            "antes del registro " + std::to_string(id) + " (" + numSerie
                + ") el final de la cadena no era el que dejó la emisión anterior: se quitó o cambió un registro");
    // Every saved record becomes the expected chain end, so the next save compares against it.
    m_almacen->PonerAjuste(kClaveUltimaHuella, r.huella);
    return id;
}

// Everything EmitirDentro writes is undone if it throws, so a failed issue leaves no invoice row
// and no record.
Emision RegistroFacturas::Emitir(const Invoice& factura, std::chrono::system_clock::time_point ahora)
{
    Transaccion t(*m_almacen);
    Emision e = EmitirDentro(factura, ahora);
    t.Confirmar();
    return e;
}

// All invoices are issued or none. Each one shares the same timestamp and chains on to the record
// the previous one just wrote inside the same transaction.
std::vector<Emision> RegistroFacturas::EmitirLote(
    const std::vector<Invoice>& facturas, std::chrono::system_clock::time_point ahora)
{
    std::vector<Emision> r;
    r.reserve(facturas.size());
    Transaccion t(*m_almacen);
    for (const Invoice& f : facturas)
        r.push_back(EmitirDentro(f, ahora));
    t.Confirmar();
    return r;
}

// Must run inside a transaction opened by the caller, as Emitir and EmitirLote do; it writes the
// invoice row, the record and the settings.
Emision RegistroFacturas::EmitirDentro(const Invoice& factura, std::chrono::system_clock::time_point ahora)
{
    // What is stored is what the document is written from: the stored text read back.
    const std::string datos = GuardarFacturaTexto(factura);
    std::optional<Invoice> guardada = LeerFacturaTexto(datos);
    // The invoice must survive a round trip through its stored text unchanged, or later documents
    // and checks would not describe what was issued.
    if (!guardada || !(*guardada == factura))
        throw ErrorRegistro("La factura no se puede guardar en el registro tal como está; no se ha emitido.");
    const std::string ns = NumSerie(factura);

    // A number is refused once it exists, even when that invoice was cancelled.
    if (const std::optional<FilaFactura> previa = m_almacen->Factura(ns, ConDatos::No)) {
        const std::string cuando = FechaRegistro(DeIso(previa->fecha));
        throw ErrorRegistro(previa->anulada ? "La factura " + ns + " se emitió el " + cuando
                    + " y se anuló; su número no se vuelve a emitir. No se ha emitido nada."
                                            : "La factura " + ns + " ya se emitió el " + cuando
                    + "; un número no se emite dos veces. No se ha emitido nada.");
    }
    // One register, one taxpayer: its chain is that taxpayer's.
    const std::optional<std::string> nif = m_almacen->Ajuste(kClaveNif);
    // The first issue fixes the register's NIF; after that, every invoice must come from the same
    // issuer.
    if (nif && *nif != factura.emisor.nif)
        throw ErrorRegistro("Este registro de facturas es del NIF " + *nif + " y la factura es del NIF "
            + factura.emisor.nif + "; use otro registro (--register) para otro emisor. No se ha emitido nada.");

    const DatosAlta d = DatosDeAlta(factura, ahora);
    const RegistroXml r = ConstruirAlta(d);
    // Unlike Desglose, this includes the withholding rate, so the row's total can differ from the
    // record's ImporteTotal, which is kept separately in importeTotal.
    const invoice::ImportesFactura imp = invoice::CalcularImportes(factura.lineas, facturae::TasaRetencion(factura));

    FilaFactura fila;
    fila.numSerie = ns;
    fila.serie = factura.serie;
    fila.numero = factura.numero;
    fila.fecha = FechaIso(factura.fechaFactura);
    fila.nifComprador = factura.comprador.nif;
    fila.nombreComprador = d.nombreDestinatario;
    fila.base = imp.base;
    fila.iva = imp.iva;
    fila.irpf = imp.irpf;
    fila.total = imp.total;
    fila.importeTotal = d.importeTotal;
    fila.datos = datos;
    m_almacen->AnadirFactura(fila);
    GuardarRegistro(TipoRegistro::Alta, d.nifEmisor, ns, d.fecha, d.anterior, r);
    // The NIF is written only once, while the name is overwritten on every issue, so message
    // headers carry the latest name.
    if (!nif) m_almacen->PonerAjuste(kClaveNif, d.nifEmisor);
    m_almacen->PonerAjuste(kClaveNombre, d.nombreEmisor);

    Emision e;
    // The returned invoice is the one read back from the stored text, the same one later documents
    // are written from.
    e.factura = std::move(*guardada);
    e.numSerie = ns;
    e.importeTotal = d.importeTotal;
    e.urlCotejo = UrlCotejo(e.factura, e.importeTotal);
    return e;
}

// The NIF comes from the register's settings rather than from the invoice. The cancellation record
// and the cancelled mark are committed together.
void RegistroFacturas::Anular(std::string_view numSerie, std::chrono::system_clock::time_point ahora)
{
    Transaccion t(*m_almacen);
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::No);
    if (!f) throw ErrorRegistro("No hay ninguna factura " + std::string(numSerie) + " en el registro.");
    if (f->anulada) throw ErrorRegistro("La factura " + std::string(numSerie) + " ya está anulada.");
    const std::string nif = m_almacen->Ajuste(kClaveNif).value_or("");
    DatosAnulacion d;
    d.nif = nif;
    d.numSerie = f->numSerie;
    d.fecha = FechaRegistro(DeIso(f->fecha));
    d.anterior = EnlaceAnterior();
    d.numeroInstalacion = m_numeroInstalacion;
    d.fechaHora = FechaHoraHuso(ahora);
    const RegistroXml r = ConstruirAnulacion(d);
    GuardarRegistro(TipoRegistro::Anulacion, d.nif, d.numSerie, d.fecha, d.anterior, r);
    m_almacen->MarcarAnulada(numSerie);
    t.Confirmar();
}

// A missing bound is passed as an empty string; the callback always returns true, so every invoice
// in range is visited.
void RegistroFacturas::RecorrerListado(
    const std::optional<Fecha>& desde, const std::optional<Fecha>& hasta, const std::function<void(const Emitida&)>& f)
{
    m_almacen->RecorrerFacturas(
        desde ? FechaIso(*desde) : "", hasta ? FechaIso(*hasta) : "", ConDatos::No, [&](const FilaFactura& fila) {
            f(DeFila(fila));
            return true;
        });
}

std::vector<Emitida> RegistroFacturas::Listar(const std::optional<Fecha>& desde, const std::optional<Fecha>& hasta)
{
    std::vector<Emitida> r;
    RecorrerListado(desde, hasta, [&r](const Emitida& e) { r.push_back(e); });
    return r;
}

// nullopt when the number is not in the store or its stored text cannot be read.
std::optional<Invoice> RegistroFacturas::Leer(std::string_view numSerie)
{
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::Si);
    if (!f) return std::nullopt;
    return LeerFacturaTexto(f->datos);
}

std::optional<Emitida> RegistroFacturas::Buscar(std::string_view numSerie)
{
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::No);
    if (!f) return std::nullopt;
    return DeFila(*f);
}

// Increments the trailing digits of the series' last number: "F-0099" gives "F-0100", "F-99" gives
// "F-100", "A" gives "A1". nullopt when the series has no invoice yet.
std::optional<std::string> RegistroFacturas::SiguienteNumero(std::string_view serie)
{
    const std::optional<FilaFactura> u = m_almacen->UltimaDeSerie(serie);
    if (!u) return std::nullopt;
    std::string n = u->numero;
    std::size_t i = n.size();
    while (i > 0 && n[i - 1] >= '0' && n[i - 1] <= '9')
        --i;
    if (i == n.size()) return n + "1";
    // Adds one to the trailing digits, keeping their width; a carry out of them widens the number.
    std::size_t j = n.size();
    while (j > i) {
        --j;
        if (n[j] != '9') {
            ++n[j];
            return n;
        }
        n[j] = '0';
    }
    n.insert(i, "1");
    return n;
}

// The URL uses the total stored at issue time rather than one recomputed from the invoice.
std::optional<Emision> RegistroFacturas::Documento(std::string_view numSerie)
{
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::Si);
    if (!f) return std::nullopt;
    std::optional<Invoice> factura = LeerFacturaTexto(f->datos);
    if (!factura) return std::nullopt;
    Emision e;
    e.numSerie = f->numSerie;
    e.importeTotal = f->importeTotal;
    e.urlCotejo = UrlCotejo(*factura, f->importeTotal);
    e.factura = std::move(*factura);
    return e;
}

// Returns false with error set when the number is unknown or when the document cannot be written.
bool RegistroFacturas::EscribirDocumento(
    std::string_view numSerie, const std::filesystem::path& destino, std::string& error)
{
    const std::optional<Emision> e = Documento(numSerie);
    if (!e) {
        error = "No hay ninguna factura " + std::string(numSerie) + " en el registro.";
        return false;
    }
    return facturae::GuardarFacturae(e->factura, destino, error, e->urlCotejo);
}

// Walks every record in id order and reports each fault with the record it was found on: content
// against fingerprint, the separate fingerprint column, the number, gaps in ids, the chain link,
// and amounts against the stored invoice.
std::vector<Fallo> RegistroFacturas::Verificar()
{
    std::vector<Fallo> fallos;
    std::optional<Leido> previo;
    std::int64_t idPrevio = 0;
    std::string ultimaHuella;
    m_almacen->RecorrerRegistros(0, false, [&](const FilaRegistro& fila) {
        const auto fallo = [&](std::string texto) { fallos.push_back({fila.id, fila.numSerie, std::move(texto)}); };
        Leido l = LeerRegistroXml(fila.xml);
        if (!l.completo) {
            fallo("el texto del registro está incompleto");
        } else {
            if (HuellaCalculada(l) != l.huella)
                fallo("la huella no corresponde al contenido del registro (se ha modificado)");
            if (fila.huella != l.huella) fallo("la huella guardada aparte no es la del texto del registro");
            if (l.numSerie != fila.numSerie) fallo("el número del texto (" + l.numSerie + ") no es el del registro");
        }
        // Ids are expected to run 1, 2, 3 without gaps, so a missing first record or a hole is
        // reported.
        if (fila.id != idPrevio + 1)
            fallo(idPrevio == 0 ? "faltan los registros anteriores a este"
                                : "faltan registros entre el " + std::to_string(idPrevio) + " y este");
        if (!previo) {
            if (!l.primero)
                fallo("es el primero del registro y no dice PrimerRegistro: falta el comienzo de la cadena");
        } else if (l.primero || !l.anterior) {
            fallo("dice ser el primero de la cadena y no lo es");
        } else {
            // The expected link is built from the previous record's text, not its row, so both
            // sides of the link come from the fingerprinted content.
            const Enlace esperado {previo->nif, previo->numSerie, previo->fecha, previo->huella};
            if (!(*l.anterior == esperado))
                fallo("no enlaza con el registro anterior (" + std::to_string(idPrevio) + ", " + previo->numSerie
                    + "): la cadena está rota");
        }
        // The invoice's own amounts: a record and its invoice that no longer agree were changed by hand.
        if (l.alta) {
            if (!fila.importeFactura)
                fallo("no hay factura emitida con este número");
            else if (*fila.importeFactura != l.importeTotal || TextoCentimos(fila.ivaFactura) != l.cuotaTotal)
                fallo("los importes del registro (total " + l.importeTotal + ", cuota " + l.cuotaTotal
                    + ") no son los de la factura guardada (total " + *fila.importeFactura + ", cuota "
                    + TextoCentimos(fila.ivaFactura) + ")");
        }
        ultimaHuella = l.huella;
        previo = std::move(l);
        idPrevio = fila.id;
        return true;
    });
    // An empty store leaves ultimaHuella empty, so a non-empty stored chain end is reported with
    // id 0.
    const std::string guardada = m_almacen->Ajuste(kClaveUltimaHuella).value_or("");
    if (guardada != ultimaHuella)
        fallos.push_back({idPrevio, previo ? previo->numSerie : std::string(),
            "el último registro no es el que dejó la última emisión: se ha quitado o cambiado el final de la cadena"});
    if (const std::optional<std::string> alterada = m_almacen->Ajuste(kClaveCadenaAlterada))
        fallos.push_back({idPrevio, previo ? previo->numSerie : std::string(), *alterada});
    return fallos;
}

// A quick check of only the last record and the one before it, returned as a message for the user.
// An alert already stored in the settings takes precedence over any new finding.
std::optional<std::string> RegistroFacturas::ComprobarUltimoEnlace()
{
    const std::optional<FilaRegistro> u = m_almacen->UltimoRegistro();
    const std::string guardada = m_almacen->Ajuste(kClaveUltimaHuella).value_or("");
    std::string motivo = m_almacen->Ajuste(kClaveCadenaAlterada).value_or("");
    if (!motivo.empty()) {
    } else if (!u) {
        // The store has no records yet remembers a chain end, so every record was removed.
        if (!guardada.empty()) motivo = "faltan todos los registros de facturación";
    } else {
        const Leido l = LeerRegistroXml(u->xml);
        if (!l.completo || HuellaCalculada(l) != l.huella || l.huella != u->huella)
            motivo = "el último registro de facturación (" + u->numSerie + ") se ha modificado";
        else if (guardada != l.huella)
            motivo = "el final de la cadena de registros no es el que dejó la última emisión";
        else if (u->id > 1) {
            std::optional<FilaRegistro> antes;
            // Asks for records after id − 2 and stops at the first one; that record must have id −
            // 1 and carry the fingerprint the last record links to.
            m_almacen->RecorrerRegistros(u->id - 2, false, [&](const FilaRegistro& r) {
                antes = r;
                return false;
            });
            if (!antes || antes->id != u->id - 1 || !l.anterior || l.anterior->huella != antes->huella)
                motivo = "el último registro de facturación (" + u->numSerie + ") no enlaza con el anterior";
        } else if (!l.primero) {
            motivo = "el primer registro de facturación no dice PrimerRegistro";
        }
    }
    if (motivo.empty()) return std::nullopt;
    return "El registro de facturas " + m_ruta.string() + " se ha modificado fuera del programa: " + motivo
        + ". Puede seguir facturando; compruébelo con «brasvel-cli register verify» y avise a quien le da soporte.";
}

Cabecera RegistroFacturas::CabeceraMensaje(bool incidencia)
{
    return Cabecera {
        m_almacen->Ajuste(kClaveNombre).value_or(""), m_almacen->Ajuste(kClaveNif).value_or(""), incidencia};
}

// Writes every record into numbered files of at most kMaxRegistrosMensaje records each, starting
// at registros-0001.xml, each written atomically. Returns the number of files; an empty store
// writes none and returns 0.
std::size_t RegistroFacturas::Exportar(const std::filesystem::path& carpeta)
{
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec) throw ErrorRegistro("No se puede crear la carpeta " + carpeta.string() + ": " + ec.message() + ".");
    const Cabecera cabecera = CabeceraMensaje();
    std::vector<std::string> lote;
    std::size_t ficheros = 0;
    const auto escribir = [&] {
        std::vector<std::string_view> vistas(lote.begin(), lote.end());
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "registros-%04zu.xml", ++ficheros);
        base::ArchivoAtomico a(carpeta / nombre);
        std::string error;
        if (!a.Abrir(error)) throw ErrorRegistro(error);
        a.Escribir(ConstruirMensaje(cabecera, vistas));
        if (!a.Confirmar(error)) throw ErrorRegistro(error);
        lote.clear();
    };
    m_almacen->RecorrerRegistros(0, false, [&](const FilaRegistro& r) {
        lote.push_back(r.xml);
        if (lote.size() == kMaxRegistrosMensaje) escribir();
        return true;
    });
    if (!lote.empty()) escribir();
    return ficheros;
}

void RegistroFacturas::CopiaSeguridad(const std::filesystem::path& destino)
{
    m_almacen->CopiaSeguridad(destino);
}

// Writes one CSV row per breakdown entry of each invoice dated in the year, with ';' separators,
// decimal commas and CRLF line ends. An invoice with no lines produces no row.
bool RegistroFacturas::Libro(int anio, const std::filesystem::path& destino, std::string& error)
{
    char desde[16], hasta[16];
    std::snprintf(desde, sizeof desde, "%04d-01-01", anio);
    std::snprintf(hasta, sizeof hasta, "%04d-12-31", anio);
    base::ArchivoAtomico a(destino);
    if (!a.Abrir(error)) return false;
    // The mark tells spreadsheets the text is UTF-8.
    a.Escribir("\xEF\xBB\xBF"
               "Fecha expedición;Serie;Número;NIF destinatario;Nombre destinatario;Base imponible;Tipo I.V.A. "
               "%;Cuota I.V.A.;Causa exención o no sujeción;Total factura;Estado\r\n");
    bool bien = true;
    m_almacen->RecorrerFacturas(desde, hasta, ConDatos::Si, [&](const FilaFactura& f) {
        const std::optional<Invoice> factura = LeerFacturaTexto(f.datos);
        if (!factura) {
            error = "La factura " + f.numSerie + " del registro no se puede leer.";
            bien = false;
            // An unreadable invoice stops the walk; the file is then never confirmed, and the
            // function returns false with error set.
            return false;
        }
        Centimos cuota = 0, base = 0;
        bool primera = true;
        // The invoice's total goes on its first row only, so that the column adds up to the invoices' totals.
        for (const Detalle& d : Desglose(*factura, cuota, base)) {
            std::string fila = FechaRegistro(DeIso(f.fecha)) + ";" + CampoCsv(f.serie) + ";" + CampoCsv(f.numero) + ";"
                + CampoCsv(f.nifComprador) + ";" + CampoCsv(f.nombreComprador) + ";";
            const auto coma = [](std::string t) {
                for (char& c : t)
                    if (c == '.') c = ',';
                return t;
            };
            // Exempt entries have no rate or cuota, so "0.00" is written, which becomes "0,00".
            // Cause codes come from the catalogue and are written unquoted.
            fila += coma(d.base) + ";" + coma(d.tipo.empty() ? "0.00" : d.tipo) + ";"
                + coma(d.cuota.empty() ? "0.00" : d.cuota) + ";" + d.causa + ";"
                + (primera ? coma(f.importeTotal) : std::string()) + ";" + (f.anulada ? "Anulada" : "Emitida") + "\r\n";
            a.Escribir(fila);
            primera = false;
        }
        return true;
    });
    if (!bien) return false;
    return a.Confirmar(error);
}

// Records without an answer, in id order, up to maximo; zero returns none without touching the
// store.
std::vector<Pendiente> RegistroFacturas::Pendientes(std::size_t maximo)
{
    std::vector<Pendiente> r;
    if (maximo == 0) return r;
    m_almacen->RecorrerRegistros(0, true, [&](const FilaRegistro& f) {
        r.push_back({f.id, f.tipo, f.numSerie, f.xml});
        return r.size() < maximo;
    });
    return r;
}

std::int64_t RegistroFacturas::ContarPendientes()
{
    return m_almacen->ContarRegistros(true);
}

void RegistroFacturas::GuardarRespuesta(
    std::int64_t id, EstadoEnvio estado, std::string_view codigo, std::string_view descripcion, std::string_view csv)
{
    m_almacen->GuardarRespuesta(id, TextoEstadoEnvio(estado), codigo, descripcion, csv);
}

// A stored status that matches none of the three values leaves estado at EnvioRegistro's default.
void RegistroFacturas::RecorrerEnvios(const std::function<void(const EnvioRegistro&)>& f)
{
    m_almacen->RecorrerRegistros(0, false, [&](const FilaRegistro& r) {
        EnvioRegistro e;
        e.id = r.id;
        e.tipo = r.tipo;
        e.numSerie = r.numSerie;
        for (const EstadoEnvio estado :
            {EstadoEnvio::Correcto, EstadoEnvio::AceptadoConErrores, EstadoEnvio::Incorrecto})
            if (r.estado == TextoEstadoEnvio(estado)) e.estado = estado;
        e.codigo = r.codigo;
        e.descripcion = r.descripcion;
        e.csv = r.csv;
        f(e);
        return true;
    });
}

// The answers and the queue values are committed together, so a failure leaves neither saved.
void RegistroFacturas::GuardarRespuestas(
    const std::vector<RespuestaEnvio>& respuestas, const std::vector<std::pair<std::string, std::string>>& valoresCola)
{
    Transaccion t(*m_almacen);
    for (const RespuestaEnvio& r : respuestas)
        m_almacen->GuardarRespuesta(r.id, TextoEstadoEnvio(r.estado), r.codigo, r.descripcion, r.csv);
    for (const auto& [clave, valor] : valoresCola)
        m_almacen->PonerValorCola(clave, valor);
    t.Confirmar();
}

std::optional<std::string> RegistroFacturas::ValorCola(std::string_view clave)
{
    return m_almacen->ValorCola(clave);
}

void RegistroFacturas::PonerValorCola(std::string_view clave, std::string_view valor)
{
    m_almacen->PonerValorCola(clave, valor);
}

// rechazoPrevio must be empty, "S" or "X". A new alta marked as a correction is built from the
// stored invoice and chained at the current end of the chain.
std::int64_t RegistroFacturas::Subsanar(
    std::string_view numSerie, std::string_view rechazoPrevio, std::chrono::system_clock::time_point ahora)
{
    if (!(rechazoPrevio.empty() || rechazoPrevio == "S" || rechazoPrevio == "X"))
        throw ErrorRegistro("RechazoPrevio admite S o X.");
    Transaccion t(*m_almacen);
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::Si);
    if (!f) throw ErrorRegistro("No hay ninguna factura " + std::string(numSerie) + " en el registro.");
    const std::optional<Invoice> factura = LeerFacturaTexto(f->datos);
    if (!factura) throw ErrorRegistro("La factura " + std::string(numSerie) + " del registro no se puede leer.");
    DatosAlta d = DatosDeAlta(*factura, ahora);
    d.subsanacion = true;
    d.rechazoPrevio = std::string(rechazoPrevio);
    const RegistroXml r = ConstruirAlta(d);
    const std::int64_t id = GuardarRegistro(TipoRegistro::Alta, d.nifEmisor, d.numSerie, d.fecha, d.anterior, r);
    t.Confirmar();
    return id;
}

std::int64_t RegistroFacturas::Corregir(const Invoice& corregida, std::chrono::system_clock::time_point ahora)
{
    const std::string numSerie = NumSerie(corregida);
    Transaccion t(*m_almacen);
    const std::optional<FilaFactura> f = m_almacen->Factura(numSerie, ConDatos::Si);
    if (!f) throw ErrorRegistro("No hay ninguna factura " + numSerie + " en el registro.");
    if (f->anulada)
        throw ErrorRegistro("La factura " + numSerie + " está anulada; su registro de facturación no se corrige.");
    const std::optional<Invoice> emitida = LeerFacturaTexto(f->datos);
    if (!emitida) throw ErrorRegistro("La factura " + numSerie + " del registro no se puede leer.");
    if (emitida->emisor.nif != corregida.emisor.nif || emitida->fechaFactura != corregida.fechaFactura)
        throw ErrorRegistro("La factura corregida no tiene el NIF del emisor y la fecha de la " + numSerie
            + " emitida; otro número o fecha es otra factura.");

    // The last RegistroAlta of the invoice and the agency's answer about it.
    std::optional<FilaRegistro> ultima;
    // Scans every record and keeps the last alta with this number, which is the one the agency's
    // latest answer concerns.
    m_almacen->RecorrerRegistros(0, false, [&](const FilaRegistro& r) {
        if (r.tipo == TipoRegistro::Alta && r.numSerie == numSerie) ultima = r;
        return true;
    });
    if (!ultima) throw ErrorRegistro("La factura " + numSerie + " no tiene registro de facturación.");
    // An empty status means no answer has been saved for that record yet.
    if (ultima->estado.empty())
        throw ErrorRegistro("El registro de la factura " + numSerie
            + " aún espera la respuesta de la Agencia Tributaria; corríjalo cuando haya respondido.");
    std::string rechazoPrevio;
    if (ultima->estado == "Incorrecto")
        // Rejected: the first record never reached the agency's books (X); a rejected correction did not replace
        // the one the agency holds (S).
        rechazoPrevio = ValorXml(ultima->xml, "sf:Subsanacion").value_or("") == "S" ? "S" : "X";

    DatosAlta d = DatosDeAlta(corregida, ahora);
    // The totals are compared as the record's text forms; only non-amount data may change in a
    // correction.
    if (d.importeTotal != f->importeTotal || d.cuotaTotal != TextoCentimos(f->iva))
        throw ErrorRegistro("Los importes de la factura corregida (total " + d.importeTotal + ", cuota " + d.cuotaTotal
            + ") no son los de la " + numSerie + " emitida (total " + f->importeTotal + ", cuota "
            + TextoCentimos(f->iva) + "); un cambio de importes se hace con una factura rectificativa.");
    d.subsanacion = true;
    d.rechazoPrevio = rechazoPrevio;
    const RegistroXml r = ConstruirAlta(d);
    const std::int64_t id = GuardarRegistro(TipoRegistro::Alta, d.nifEmisor, d.numSerie, d.fecha, d.anterior, r);
    t.Confirmar();
    return id;
}

} // namespace registro
