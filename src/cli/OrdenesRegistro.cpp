/*
 * Runs the command-line orders that issue, cancel, correct, print and send invoices and manage the
 * register. Each order parses its arguments with Leer against its own lists of value options and
 * flags, and returns ErrorDeUso's code when the usage is wrong. It opens the register through
 * AbrirRegistro, at the path given by --register or in the data folder, and prints any
 * registro::ErrorRegistro before returning 1. Results go to standard output, reasons and warnings
 * to standard error, and every order returns 0 on success. Every order except Enviar first tells
 * OpenSSL not to load its configuration.
 */
#include "cli/OrdenesRegistro.h"

#include "edicion/Correccion.h"
#include "edicion/FacturaEnEdicion.h"
#include "invoice/Totales.h"

#include "agency/EnvioRegistro.h"
#include "agency/Orden.h"
#include "base/ArchivoAtomico.h"
#include "copy/CopiaRegistro.h"
#include "facturae/Facturae.h"
#include "import/Emision.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Invoice.h"
#include "register/Emitidas.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace cli {
namespace {

namespace fs = std::filesystem;

// Options of an order: those that take a value, and flags; everything else is a positional argument.
struct Opciones
{
    // Keyed by the option name as typed, except that --output is stored under -o; std::less<> lets
    // find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> valores;
    // Flags are kept in the order given, repeats included.
    std::vector<std::string> banderas;
    std::vector<std::string> posicionales;
};

// False (after the usage error) on an unknown option or a missing value.
std::optional<Opciones> Leer(const std::vector<std::string_view>& args,
    std::initializer_list<std::string_view> conValor, std::initializer_list<std::string_view> banderas, int& codigo)
{
    Opciones o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        std::optional<std::string_view> valor;
        // Only a long option splits at its first "=". A short one never does, so "-o=x" is looked
        // up whole and refused as an unknown option.
        if (const std::size_t igual = a.find('='); a.starts_with("--") && igual != std::string_view::npos) {
            valor = a.substr(igual + 1);
            a = a.substr(0, igual);
        }
        if (std::find(conValor.begin(), conValor.end(), a) != conValor.end()) {
            if (!valor) {
                if (i + 1 >= args.size()) {
                    codigo = ErrorDeUso("falta el valor de " + std::string(a));
                    return std::nullopt;
                }
                // Otherwise the next argument is the value even when it starts with "-", so "-o -"
                // takes "-" as standard output.
                valor = args[++i];
            }
            if (valor->empty()) {
                codigo = ErrorDeUso("el valor de " + std::string(a) + " está vacío");
                return std::nullopt;
            }
            // A repeated option keeps its last value, and -o and --output share one key.
            o.valores[std::string(a == "--output" ? "-o" : a)] = std::string(*valor);
        } else if (std::find(banderas.begin(), banderas.end(), a) != banderas.end() && !valor) {
            o.banderas.emplace_back(a);
        } else if (a.size() > 1 && a.front() == '-') {
            codigo = ErrorDeUso("opción desconocida " + std::string(args[i]));
            return std::nullopt;
        } else if (!a.empty()) {
            o.posicionales.emplace_back(a);
        }
    }
    return o;
}

std::optional<fs::path> Valor(const Opciones& o, std::string_view clave)
{
    const auto it = o.valores.find(clave);
    if (it == o.valores.end()) return std::nullopt;
    return fs::path(it->second);
}

fs::path RutaDeRegistro(const Opciones& o, const base::Ubicaciones& u)
{
    return registro::RutaRegistro(u.datos, Valor(o, "--register"));
}

std::unique_ptr<registro::RegistroFacturas> AbrirRegistro(const fs::path& ruta, bool crear = false)
{
    // The first issue of an installed copy finds no data folder yet.
    std::error_code ec;
    // The parent folder is made only when creating, and then with CrearCarpeta's private mode; the
    // other orders pass straight to Abrir.
    if (crear && ruta.has_parent_path() && !fs::exists(ruta.parent_path(), ec)) {
        std::string error;
        if (!base::CrearCarpeta(ruta.parent_path(), error)) {
            std::cerr << error << "\n";
            return nullptr;
        }
    }
    try {
        return registro::RegistroFacturas::Abrir(ruta, crear);
    } catch (const registro::ErrorRegistro& e) {
        std::cerr << e.what() << "\n";
        return nullptr;
    }
}

// A date of the command line: the regional short form, or YYYY-MM-DD.
std::optional<invoice::Fecha> LeerFecha(std::string_view texto)
{
    int a = 0;
    unsigned m = 0, d = 0;
    // Exactly ten characters with "-" at positions 4 and 7 are read as year-month-day and in no
    // other way. A day that the month lacks fails f.ok() and returns nothing, without trying the
    // regional form.
    if (texto.size() == 10 && texto[4] == '-' && texto[7] == '-') {
        const char* p = texto.data();
        if (std::from_chars(p, p + 4, a).ec == std::errc() && std::from_chars(p + 5, p + 7, m).ec == std::errc()
            && std::from_chars(p + 8, p + 10, d).ec == std::errc()) {
            const invoice::Fecha f {std::chrono::year {a}, std::chrono::month {m}, std::chrono::day {d}};
            if (f.ok()) return f;
        }
        return std::nullopt;
    }
    return invoice::TextoAFecha(texto, invoice::FormatoFechaRegional(), invoice::Hoy());
}

std::string Fecha(const invoice::Fecha& f)
{
    char buf[16];
    // The date is always written as day-month-year with leading zeros, whatever the regional
    // order, so the columns of the listing keep one form.
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(f.day()), static_cast<unsigned>(f.month()),
        static_cast<int>(f.year()));
    return buf;
}

// Order's own folder name in tab-separated lines: tabs and line breaks inside a value become blanks.
std::string SinTabuladores(std::string t)
{
    // A tab or a line break inside a buyer's name would otherwise shift the columns or split the
    // line.
    for (char& c : t)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return t;
}

// The register's fingerprints need no system configuration of OpenSSL, and reading it would cost every issue a
// good part of its time. Only these orders, which sign nothing, leave it unread.
void SinConfiguracionOpenSsl()
{
    // Called at the very start of each order that uses it, before the register is opened.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
}

base::ArchivoAtomico Destino(const fs::path& salida)
{
    // The path "-" means standard output, both for -o and for --pdf.
    return salida.native() == "-" ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
                                  : base::ArchivoAtomico(salida);
}

// The PDF copy of an issued invoice; false after saying why.
bool EscribirPdf(registro::RegistroFacturas& reg, std::string_view numSerie, const fs::path& salida)
{
    base::ArchivoAtomico destino = Destino(salida);
    std::string error;
    if (!copia::EscribirCopiaDeRegistro(reg, numSerie, destino, error)) {
        std::cerr << error << "\n";
        return false;
    }
    return true;
}

} // namespace

std::optional<invoice::Invoice> ImportarConAvisos(const std::filesystem::path& ajustes,
    const std::filesystem::path& entrada, const std::string& tasa, const invoice::Fecha& hoy, std::string& error,
    std::vector<facturae::Problema>& problemas)
{
    std::vector<facturae::Problema> avisos;
    // problemas gathers what stops the issue and avisos what was taken only in part; error holds
    // the single sentence for a failure.
    std::optional<invoice::Invoice> factura
        = edicion::FacturaImportada(ajustes, entrada, tasa, hoy, error, problemas, &avisos);
    // What was taken only in part is said, and the work goes on.
    for (const facturae::Problema& p : avisos)
        std::cerr << "aviso: " << importacion::TextoImportacion(p) << "\n";
    // The partial-take warnings are printed even when no invoice comes back, but the checks below
    // need the invoice.
    if (!factura) return factura;
    // Removed characters are printed as warnings and are not added to problemas, so they never
    // stop the issue.
    for (const facturae::Problema& p : facturae::CaracteresQuitados(*factura))
        std::cerr << "aviso: " << importacion::TextoImportacion(p) << "\n";
    std::vector<facturae::Problema> propios = importacion::ProblemasDeImportacion(*factura);
    // These are appended after those of FacturaImportada; any of them keeps Emitir from opening
    // the register.
    problemas.insert(problemas.end(), propios.begin(), propios.end());
    return factura;
}

int Emitir(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones)
{
    SinConfiguracionOpenSsl();
    int codigo = 0;
    const std::optional<Opciones> o = Leer(args, {"-o", "--output", "--irpf", "--register", "--pdf"}, {}, codigo);
    if (!o) return codigo;
    if (o->posicionales.size() != 1)
        return ErrorDeUso(o->posicionales.empty() ? "falta el fichero de importación" : "sobra un argumento");
    const fs::path entrada = o->posicionales[0];
    // Without --irpf the rate is the text "0"; a given rate is passed on as typed once
    // LeerTasaIrpf accepts it.
    std::string tasa = "0";
    if (const auto it = o->valores.find("--irpf"); it != o->valores.end()) {
        // The window's rule: its entries or any typed rate.
        if (!invoice::LeerTasaIrpf(it->second))
            return ErrorDeUso("--irpf admite un porcentaje de 0 a 99,99 (0, 7, 15, 18, 19…)");
        tasa = it->second;
    }
    const std::optional<fs::path> salida = Valor(*o, "-o");
    const std::optional<fs::path> pdf = Valor(*o, "--pdf");
    // Both going to standard output would put two documents in one stream.
    if (salida && pdf && salida->native() == "-" && pdf->native() == "-")
        return ErrorDeUso("el documento y la copia en PDF no pueden ir los dos a la salida estándar");

    std::string error;
    std::vector<facturae::Problema> problemas;
    const invoice::Fecha hoy = invoice::Hoy();
    const std::optional<invoice::Invoice> factura
        = ImportarConAvisos(ubicaciones.ajustes, entrada, tasa, hoy, error, problemas);
    importacion::ResultadoEmision r;
    bool copiaFallida = false;
    // The invoice is checked in stages, each run only when the ones before found nothing: the
    // import problems, then ComprobarDocumento, then ComprobarEmision against today.
    if (factura && problemas.empty()) {
        // Refusals of the invoice itself come before the register is even opened.
        std::vector<facturae::Problema> previos = importacion::ComprobarDocumento(*factura, error);
        if (error.empty() && previos.empty()) previos = registro::ComprobarEmision(*factura, hoy);
        problemas.insert(problemas.end(), previos.begin(), previos.end());
        if (error.empty() && problemas.empty()) {
            const std::unique_ptr<registro::RegistroFacturas> reg
                = AbrirRegistro(RutaDeRegistro(*o, ubicaciones), true);
            // AbrirRegistro has already printed the reason.
            if (!reg) return 1;
            base::ArchivoAtomico destino = salida && salida->native() == "-"
                ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
                : base::ArchivoAtomico(salida ? *salida : importacion::RutaDocumento(entrada));
            r = importacion::EmitirDocumento(
                *factura, *reg, destino, hoy, std::chrono::system_clock::now(), problemas, error);
            // The PDF is tried only once the invoice is issued, so its failure cannot undo the
            // issue, and the message points to the pdf order for another try.
            if (r.emision && pdf) {
                copiaFallida = !EscribirPdf(*reg, r.emision->numSerie, *pdf);
                if (copiaFallida)
                    std::cerr << "La factura " << r.emision->numSerie
                              << " está emitida; su copia en PDF puede hacerse con «brasvel-cli pdf».\n";
            }
        }
    }
    // All problems, and then the error, are printed at the end, whichever stage found them.
    for (const facturae::Problema& p : problemas)
        std::cerr << importacion::TextoImportacion(p) << "\n";
    if (!error.empty()) std::cerr << error << "\n";
    // Success needs the document written and, when --pdf was asked for, the copy too; an issued
    // invoice whose copy failed still returns 1.
    return r.documentoEscrito && !copiaFallida ? 0 : 1;
}

int Anular(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones)
{
    SinConfiguracionOpenSsl();
    int codigo = 0;
    const std::optional<Opciones> o = Leer(args, {"--register"}, {}, codigo);
    if (!o) return codigo;
    if (o->posicionales.size() != 1)
        return ErrorDeUso(
            o->posicionales.empty() ? "falta el número de la factura que se anula" : "sobra un argumento");
    const std::unique_ptr<registro::RegistroFacturas> reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
    if (!reg) return 1;
    try {
        // The register decides whether the number exists and may be cancelled; a refusal arrives
        // as the ErrorRegistro caught below.
        reg->Anular(o->posicionales[0], std::chrono::system_clock::now());
    } catch (const registro::ErrorRegistro& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << "Factura " << o->posicionales[0] << " anulada.\n";
    return 0;
}

int Registro(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones)
{
    SinConfiguracionOpenSsl();
    if (args.empty())
        return ErrorDeUso("register necesita una orden: init, list, verify, export, backup, book o document");
    const std::string_view orden = args[0];
    // resto holds the arguments after the subcommand name, parsed separately by each branch.
    const std::vector<std::string_view> resto(args.begin() + 1, args.end());
    int codigo = 0;

    if (orden == "init") {
        const std::optional<Opciones> o = Leer(resto, {"--register"}, {"--test"}, codigo);
        if (!o) return codigo;
        if (!o->posicionales.empty()) return ErrorDeUso("sobra el argumento " + o->posicionales[0]);
        // --test is the only flag, so any flag at all means the test environment.
        const bool pruebas = !o->banderas.empty();
        const fs::path ruta = RutaDeRegistro(*o, ubicaciones);
        std::error_code ec;
        // An existing file is never opened by init, so its environment and installation number
        // stay as they are.
        if (fs::exists(ruta, ec)) {
            std::cerr << "El registro de facturas " << ruta.string() << " ya existe; no se ha cambiado.\n";
            return 1;
        }
        try {
            const auto reg = registro::RegistroFacturas::Abrir(
                ruta, true, pruebas ? registro::Entorno::Pruebas : registro::Entorno::Produccion);
            std::cout << "Registro de facturas creado en " << ruta.string() << " para el entorno de "
                      << (pruebas ? "pruebas" : "producción") << " de la Agencia Tributaria (instalación "
                      << reg->NumeroInstalacion() << ").\n";
        } catch (const registro::ErrorRegistro& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        return 0;
    }

    if (orden == "list") {
        const std::optional<Opciones> o = Leer(resto, {"--register", "--from", "--to"}, {}, codigo);
        if (!o) return codigo;
        if (!o->posicionales.empty()) return ErrorDeUso("sobra el argumento " + o->posicionales[0]);
        std::optional<invoice::Fecha> desde, hasta;
        // Both dates are read the same way, and an unreadable one stops the order before the
        // register is opened.
        for (const auto& [clave, destino] : {std::pair {"--from", &desde}, std::pair {"--to", &hasta}}) {
            const auto it = o->valores.find(clave);
            if (it == o->valores.end()) continue;
            *destino = LeerFecha(it->second);
            if (!*destino) return ErrorDeUso(invoice::ErrorFecha(it->second));
        }
        const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
        if (!reg) return 1;
        std::string bloque;
        try {
            // Each row holds the number, date, buyer's NIF, buyer's name, base, VAT, total and
            // state, separated by tabs.
            reg->RecorrerListado(desde, hasta, [&](const registro::Emitida& e) {
                bloque += SinTabuladores(e.numSerie) + '\t' + Fecha(e.fecha) + '\t' + SinTabuladores(e.nifComprador)
                    + '\t' + SinTabuladores(e.nombreComprador) + '\t' + invoice::TextoCentimos(e.base) + '\t'
                    + invoice::TextoCentimos(e.iva) + '\t' + invoice::TextoCentimos(e.total) + '\t'
                    + std::string(registro::TextoEstado(e)) + '\n';
                // Rows are written in blocks of a little over 64 KiB, so a long register is never
                // held whole in memory.
                if (bloque.size() > (1 << 16)) {
                    std::cout << bloque;
                    bloque.clear();
                }
            });
        } catch (const registro::ErrorRegistro& e) {
            // When an error comes partway, the rows already gathered are still written before the
            // reason.
            std::cout << bloque << std::flush;
            std::cerr << e.what() << "\n";
            return 1;
        }
        std::cout << bloque << std::flush;
        return 0;
    }

    if (orden == "verify") {
        const std::optional<Opciones> o = Leer(resto, {"--register"}, {}, codigo);
        if (!o) return codigo;
        if (!o->posicionales.empty()) return ErrorDeUso("sobra el argumento " + o->posicionales[0]);
        const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
        if (!reg) return 1;
        try {
            const std::vector<registro::Fallo> fallos = reg->Verificar();
            for (const registro::Fallo& f : fallos)
                std::cout << "registro " << f.id << " (" << f.numSerie << "): " << f.texto << "\n";
            // Any failure makes the order return 1 after listing them all, without the success
            // line.
            if (!fallos.empty()) return 1;
            std::cout << "El registro de facturas está completo y su cadena, intacta.\n";
        } catch (const registro::ErrorRegistro& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        return 0;
    }

    // The remaining orders write a file or a folder named by -o.
    const bool conAnio = orden == "book";
    // Only book accepts --year; given to any other order it is an unknown option.
    const std::optional<Opciones> o = conAnio ? Leer(resto, {"--register", "-o", "--output", "--year"}, {}, codigo)
                                              : Leer(resto, {"--register", "-o", "--output"}, {}, codigo);
    if (!o) return codigo;
    const std::optional<fs::path> salida = Valor(*o, "-o");
    // The order's name is checked only after the options are read, so an option error is reported
    // first even for an unknown order.
    if (orden != "export" && orden != "backup" && orden != "book" && orden != "document")
        return ErrorDeUso("orden desconocida register " + std::string(orden));
    if (!salida) return ErrorDeUso("falta la salida (-o)");
    // document takes exactly one invoice number; export, backup and book take none.
    if (orden == "document" ? o->posicionales.size() != 1 : !o->posicionales.empty())
        return ErrorDeUso(
            orden == "document" && o->posicionales.empty() ? "falta el número de la factura" : "sobra un argumento");
    int anio = 0;
    if (conAnio) {
        const auto it = o->valores.find("--year");
        const std::string t = it == o->valores.end() ? "" : it->second;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), anio);
        // The whole text must be a year from 1000 to 9999, so "24" and "2024x" are both refused.
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || anio < 1000 || anio > 9999)
            return ErrorDeUso("--year necesita un año de cuatro cifras");
    }
    const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
    if (!reg) return 1;
    try {
        std::string error;
        if (orden == "export") {
            // n is the number of files written in the folder named by -o.
            const std::size_t n = reg->Exportar(*salida);
            std::cout << n << (n == 1 ? " fichero escrito en " : " ficheros escritos en ") << salida->string() << ".\n";
        } else if (orden == "backup") {
            reg->CopiaSeguridad(*salida);
            std::cout << "Copia de seguridad hecha en " << salida->string() << ".\n";
        } else if (orden == "book") {
            if (!reg->Libro(anio, *salida, error)) {
                std::cerr << error << "\n";
                return 1;
            }
        } else {
            // The issued document is read back from the register and written again by
            // GuardarFacturae, together with e->urlCotejo.
            const std::optional<registro::Emision> e = reg->Documento(o->posicionales[0]);
            if (!e) {
                std::cerr << "No hay ninguna factura " << o->posicionales[0] << " en el registro.\n";
                return 1;
            }
            base::ArchivoAtomico destino = salida->native() == "-"
                ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
                : base::ArchivoAtomico(*salida);
            if (!facturae::GuardarFacturae(e->factura, destino, error, e->urlCotejo)) {
                std::cerr << error << "\n";
                return 1;
            }
        }
    } catch (const registro::ErrorRegistro& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

int Corregir(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones)
{
    SinConfiguracionOpenSsl();
    int codigo = 0;
    const std::optional<Opciones> o = Leer(args, {"--register"}, {}, codigo);
    if (!o) return codigo;
    if (o->posicionales.size() != 2)
        return ErrorDeUso(o->posicionales.size() > 2
                ? "sobra un argumento"
                : "correct necesita el número de la factura y su fichero de importación corregido");
    const std::string& numSerie = o->posicionales[0];
    const fs::path entrada = o->posicionales[1];
    const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
    if (!reg) return 1;
    // CorregirDesdeFichero does the import, the checks and the register write; this order only
    // prints its avisos and problemas and reports the outcome.
    const edicion::Correccion c = edicion::CorregirDesdeFichero(
        *reg, ubicaciones.ajustes, numSerie, entrada, invoice::Hoy(), std::chrono::system_clock::now());
    for (const std::string& aviso : c.avisos)
        std::cerr << "aviso: " << aviso << "\n";
    for (const std::string& problema : c.problemas)
        std::cerr << problema << "\n";
    // The reasons have been printed above, so a correction not made just returns 1.
    if (!c.hecha) return 1;
    std::cout << "Registro de subsanación de la factura " << numSerie
              << " añadido; se envía con «brasvel-cli send». El documento emitido no cambia.\n";
    return 0;
}

int Pdf(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones)
{
    SinConfiguracionOpenSsl();
    int codigo = 0;
    const std::optional<Opciones> o = Leer(args, {"--register", "-o", "--output"}, {}, codigo);
    if (!o) return codigo;
    if (o->posicionales.size() != 1)
        return ErrorDeUso(o->posicionales.empty() ? "falta el número de la factura" : "sobra un argumento");
    const std::optional<fs::path> salida = Valor(*o, "-o");
    if (!salida) return ErrorDeUso("falta la salida (-o FICHERO.pdf, o -o - para la salida estándar)");
    const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
    if (!reg) return 1;
    return EscribirPdf(*reg, o->posicionales[0], *salida) ? 0 : 1;
}

int Enviar(const std::vector<std::string_view>& args, const base::Ubicaciones& ubicaciones, const FuenteClave& clave)
{
    // Enviar signs with a certificate, so unlike the other orders it leaves OpenSSL to load its
    // configuration.
    int codigo = 0;
    const std::optional<Opciones> o = Leer(args, {"--cert", "--register", "--endpoint", "--ca"}, {}, codigo);
    if (!o) return codigo;
    if (!o->posicionales.empty()) return ErrorDeUso("sobra el argumento " + o->posicionales[0]);
    const std::optional<fs::path> certificado = Valor(*o, "--cert");
    if (!certificado) return ErrorDeUso("falta el certificado (--cert FICHERO.p12)");
    const auto reg = AbrirRegistro(RutaDeRegistro(*o, ubicaciones));
    if (!reg) return 1;
    agencia::AlmacenRegistro almacen(*reg);
    agencia::OrdenEnviar orden;
    try {
        // Nothing to send costs no password.
        if (almacen.ContarPendientes() == 0) {
            std::cout << "No hay registros pendientes de envío.\n";
            return 0;
        }
        // The environment, test or production, is the one stored in the register.
        orden.entorno = agencia::EntornoDeRegistro(*reg);
    } catch (const registro::ErrorRegistro& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // --endpoint and --ca change the order only when they are given.
    if (const auto it = o->valores.find("--endpoint"); it != o->valores.end()) orden.direccion = it->second;
    if (const std::optional<fs::path> ca = Valor(*o, "--ca")) orden.ca = *ca;

    std::string error;
    // clave returns the secret or fills error, which is printed after the program's name.
    const std::optional<signing::Secreto> secreto = clave(error);
    if (!secreto) {
        std::cerr << "brasvel-cli: " << error << "\n";
        return 1;
    }
    const signing::AperturaCertificado apertura
        = signing::AbrirCertificado(*certificado, *secreto, std::chrono::system_clock::now());
    // A certificate that cannot be opened stops the order before anything is sent, with
    // apertura.error as the reason.
    if (!apertura.credencial) {
        std::cerr << apertura.error << "\n";
        return 1;
    }
    agencia::RelojSistema reloj;
    agencia::Obligado obligado;
    try {
        obligado = agencia::ObligadoDeRegistro(*reg);
    } catch (const registro::ErrorRegistro& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Progress lines go to standard error and are flushed at once by std::endl; the result lines
    // and the summary go to standard output, and the exit code is the one EjecutarEnviar returns.
    const agencia::SalidaEnviar salida = agencia::EjecutarEnviar(almacen, obligado, *apertura.credencial, orden, reloj,
        [](const std::string& texto) { std::cerr << texto << std::endl; });
    for (const std::string& l : salida.lineas)
        std::cout << l << "\n";
    std::cout << salida.resumen << std::endl;
    return salida.codigo;
}

} // namespace cli
