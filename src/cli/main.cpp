// brasvel-cli: the document of an import file without the window, the check of any document (its signature
// included), the signature with the user's certificate, and the bank-account computations.

#include "banking/Banking.h"
#include "base/ArchivoAtomico.h"
#include "base/Ubicaciones.h"
#include "cli/OrdenesRegistro.h"
#include "edicion/FacturaEnEdicion.h"
#include "facturae/ComprobacionDocumento.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Invoice.h"
#include "invoice/Totales.h"
#include "register/Emitidas.h"
#include "signing/Firma.h"
#include "signing/Xades.h"

#include <malloc.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The usage text printed after every usage error and, with the settings folder and register path
// added, by --help. Like every message of this program it is in Spanish, and the orders it lists
// are the ones main dispatches below.
constexpr const char* kUso
    = "Uso:\n"
      "  brasvel-cli convert FICHERO_IMPORTACION [-o SALIDA] [--irpf 0|7|15|18|19|TASA]\n"
      "      Genera la factura electrónica sin firmar de un fichero de importación, como\n"
      "      \"Capturar Datos\" y \"Generar Factura\" en el programa. Por defecto la guarda\n"
      "      junto al fichero de importación con su nombre y la extensión .XML; con\n"
      "      -o - la escribe en la salida estándar. Si la factura no cumple el esquema o\n"
      "      las reglas del portal, no escribe nada y lista cada problema en la salida de\n"
      "      errores.\n"
      "  brasvel-cli issue FICHERO_IMPORTACION [-o SALIDA] [--irpf N] [--register REGISTRO]\n"
      "      Emite la factura: la comprueba como convert y además rechaza un número ya\n"
      "      emitido, una fecha futura o anterior al 28-10-2024, un tipo de I.V.A. que la\n"
      "      Agencia Tributaria no admita en esa fecha y una línea al 0 % sin causa\n"
      "      (EXENCIONn: E1 a E6, N1, N2). Después guarda la factura y su registro de\n"
      "      facturación (VERI*FACTU) en el registro de facturas emitidas y escribe el\n"
      "      documento, con la dirección de cotejo de la Agencia. El registro es\n"
      "      Facturas.db en la carpeta de datos (al final de esta ayuda), salvo --register o\n"
      "      la variable BRASVEL_REGISTER; si no existe, se crea para el entorno de producción.\n"
      "      Con --pdf FICHERO.pdf escribe además su copia en PDF (-: salida estándar).\n"
      "  brasvel-cli cancel NUMERO [--register REGISTRO]\n"
      "      Anula una factura que no debió emitirse (registro de anulación encadenado).\n"
      "      Queda en el registro, anulada, y su número no se vuelve a emitir. Una\n"
      "      factura con errores se corrige con una factura rectificativa.\n"
      "  brasvel-cli register init [--test] [--register REGISTRO]\n"
      "      Crea el registro para el entorno de producción o, con --test, de pruebas.\n"
      "  brasvel-cli register list [--from FECHA] [--to FECHA] [--register REGISTRO]\n"
      "      Una línea por factura, separada por tabuladores: número, fecha, NIF y\n"
      "      nombre del cliente, base, I.V.A., total y estado.\n"
      "  brasvel-cli register verify [--register REGISTRO]\n"
      "      Recalcula cada huella y sigue la cadena; termina con 0 si está intacta y con\n"
      "      1 y una línea \"registro N (NUMERO): …\" por cada fallo.\n"
      "  brasvel-cli register export -o CARPETA [--register REGISTRO]\n"
      "      Los registros en orden, en mensajes RegFactuSistemaFacturacion de hasta 1000\n"
      "      registros: CARPETA/registros-0001.xml, …\n"
      "  brasvel-cli register backup -o FICHERO [--register REGISTRO]\n"
      "      Copia de seguridad coherente, aunque el programa esté emitiendo.\n"
      "  brasvel-cli register book --year AÑO -o FICHERO.csv [--register REGISTRO]\n"
      "      Libro registro de facturas expedidas: una fila por factura y tipo de I.V.A.,\n"
      "      separada por punto y coma y con coma decimal.\n"
      "  brasvel-cli register document NUMERO -o SALIDA [--register REGISTRO]\n"
      "      Escribe de nuevo el documento de una factura emitida, idéntico al original.\n"
      "  brasvel-cli pdf NUMERO -o FICHERO.pdf [--register REGISTRO]\n"
      "      La copia en PDF de una factura emitida, con el código QR de la Agencia; la\n"
      "      de una factura anulada lo dice. Con -o - la escribe en la salida estándar.\n"
      "  brasvel-cli send --cert CERTIFICADO.p12 [--register REGISTRO] [--endpoint URL]\n"
      "                  [--ca AUTORIDAD.pem]\n"
      "      Envía a la Agencia Tributaria (VERI*FACTU) los registros pendientes, al\n"
      "      servicio de producción o de pruebas según el registro, y escribe una línea\n"
      "      por registro (NUMERO: Correcto, …, con el código y el texto de la Agencia)\n"
      "      y un resumen. Termina con 0 si todos son correctos, con 1 si alguno es\n"
      "      incorrecto, aceptado con errores o sigue pendiente, y con 2 si la orden está\n"
      "      mal escrita. La contraseña, como en sign. --endpoint y --ca son solo para\n"
      "      pruebas: otra dirección del servicio y otra autoridad en que confiar.\n"
      "  brasvel-cli correct NUMERO FICHERO_IMPORTACION [--register REGISTRO]\n"
      "      Añade el registro de subsanación de una factura emitida con los datos\n"
      "      corregidos del fichero (mismo número, fecha e importes); el documento\n"
      "      emitido no cambia. Un cambio de importes necesita una factura rectificativa.\n"
      "  brasvel-cli check [--ca AUTORIDAD.pem]... FICHERO...\n"
      "      Comprueba documentos Facturae 3.2.1, de este programa o de otro, firmados o no:\n"
      "      el esquema, las sumas y reglas que comprueba el portal y, si lo lleva, la firma.\n"
      "      Escribe cada problema en una línea, FICHERO:LÍNEA: mensaje, y termina con 0 si\n"
      "      no hay ninguno y 1 si los hay. Los esquemas se buscan junto a brasvel-cli o,\n"
      "      instalado, en share/brasvel.\n"
      "  brasvel-cli sign FACTURA.XML --cert CERTIFICADO.p12 [-o SALIDA.XSIG] [--force]\n"
      "      Comprueba la factura como check y, si no tiene problemas (o con --force),\n"
      "      la firma con el certificado (XAdES-EPES, política de Facturae 3.1).\n"
      "      La contraseña se toma de la variable BRASVEL_CERT_PASSWORD o, si no está y\n"
      "      la entrada es un terminal, se pide sin mostrarla. Por defecto la factura\n"
      "      firmada se guarda junto a la original con la extensión .XSIG.\n"
      "  brasvel-cli verify [--ca AUTORIDAD.pem]... FICHERO...\n"
      "      Comprueba la firma de facturas firmadas: cada problema y, si es correcta,\n"
      "      quién firmó y cuándo. El certificado debe venir de una autoridad de confianza\n"
      "      del sistema o de un fichero --ca (certificados PEM).\n"
      "  brasvel-cli iban CUENTA\n"
      "      Escribe el IBAN de la cuenta (una línea vacía si no es válida).\n"
      "  brasvel-cli dc ENTIDAD_Y_OFICINA CUENTA\n"
      "      Escribe los dos dígitos de control de la cuenta.\n"
      "  brasvel-cli --help | --version\n";

} // namespace

// An empty reason, as main passes when no order is given at all, prints the usage alone. Exit code
// 2 marks a badly written order, kept apart from the 1 that orders return when their task fails.
int cli::ErrorDeUso(std::string_view motivo)
{
    if (!motivo.empty()) std::cerr << "brasvel-cli: " << motivo << "\n";
    std::cerr << kUso;
    return 2;
}

namespace {

using cli::ErrorDeUso;

// The program's own places: Registro.Ini is read where the program keeps it, the schemas where they were installed.
base::Ubicaciones Ubicaciones(const char* argv0)
{
    // The settings folder, data folder and resources are all located from the folder of the
    // executable as argv0 names it, so each order that needs them calls this again.
    return base::UbicacionesDelSistema(base::CarpetaEjecutable(argv0));
}

// The help, ending with where this copy keeps its settings and its register.
std::string Ayuda(const char* argv0)
{
    // The register path is the default one (no --register), so the help shows where the register
    // lives when neither an option nor the environment variable points elsewhere.
    const base::Ubicaciones u = Ubicaciones(argv0);
    return std::string(kUso) + "\nCarpeta de ajustes (Registro.Ini, Concellos.Ini, Importa/):\n  " + u.ajustes.string()
        + "\nRegistro de facturas emitidas:\n  " + registro::RutaRegistro(u.datos, std::nullopt).string() + "\n";
}

// Parses its arguments in one pass: "--irpf N" and "--irpf=N", "-o N", "--output N" and
// "--output=N". For example, "a.txt -o - --irpf=15" gives the input a.txt, the standard output as
// destination and the rate "15". The form "-o=x" is not accepted and is reported as an unknown
// option.
int Convertir(const std::vector<std::string_view>& args, const char* argv0)
{
    std::optional<std::filesystem::path> entrada;
    std::optional<std::filesystem::path> salida;
    // The rate passed on to the import when --irpf is absent.
    std::string tasa = "0";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Only the separate forms take the next argument; the "=" forms are tested first, so
        // "--irpf=7" never consumes what follows it.
        const bool conValor = a == "-o" || a == "--output" || a == "--irpf";
        std::optional<std::string_view> valor;
        std::string_view opcion = a;
        if (a.starts_with("--irpf=")) {
            opcion = "--irpf";
            valor = a.substr(7);
        } else if (a.starts_with("--output=")) {
            opcion = "--output";
            valor = a.substr(9);
        } else if (conValor) {
            // A value option as the last argument has nothing to take, so it is a usage error
            // rather than an out-of-range read.
            if (i + 1 >= args.size()) return ErrorDeUso(std::string("falta el valor de ") + std::string(a));
            valor = args[++i];
        }
        if (valor) {
            if (opcion == "--irpf") {
                // The window's rule: its entries or any typed rate.
                if (!invoice::LeerTasaIrpf(*valor))
                    return ErrorDeUso("--irpf admite un porcentaje de 0 a 99,99 (0, 7, 15, 18, 19…)");
                // The rate is kept as the text typed; it is only validated here and handed to the
                // import unchanged.
                tasa = std::string(*valor);
            } else {
                // An empty value such as -o "" has no file to write to.
                if (valor->empty()) return ErrorDeUso("la salida no puede estar vacía");
                salida = std::filesystem::path(*valor);
            }
        } else if (a.size() > 1 && a.front() == '-') {
            return ErrorDeUso(std::string("opción desconocida ") + std::string(a));
        } else if (!entrada && !a.empty()) {
            entrada = std::filesystem::path(a);
        } else {
            return ErrorDeUso("sobra el argumento " + std::string(a));
        }
    }
    if (!entrada) return ErrorDeUso("falta el fichero de importación");

    std::string error;
    std::vector<facturae::Problema> problemas;
    const std::optional<invoice::Invoice> factura
        = cli::ImportarConAvisos(Ubicaciones(argv0).ajustes, *entrada, tasa, invoice::Hoy(), error, problemas);
    // The document is written only when the import succeeded with no problems, so a rejected
    // invoice leaves nothing on disk; any problems GenerarDocumento itself adds are printed by the
    // loop below.
    if (factura && problemas.empty()) {
        // "-" is the standard output; a file of that name is "./-".
        base::ArchivoAtomico destino = salida && salida->native() == "-"
            ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
            : base::ArchivoAtomico(salida ? *salida : importacion::RutaDocumento(*entrada));
        // Returns 0 only when the document was written; any failure falls through, so its problems
        // and error are reported the same way as the import's.
        if (importacion::GenerarDocumento(*factura, destino, problemas, error)) return 0;
    }
    // Every problem at once, one a line, named as the import file names it.
    for (const facturae::Problema& p : problemas)
        std::cerr << importacion::TextoImportacion(p) << "\n";
    // The error may come alone (an unreadable file) or alongside the problems.
    if (!error.empty()) std::cerr << error << "\n";
    return 1;
}

// Read by ClaveDelCertificado for both sign and send, and tested by Firmar to decide whether the
// password will be typed.
constexpr const char* kVariableClave = "BRASVEL_CERT_PASSWORD";

// The password from the environment (wiped there once read) or typed at the terminal without echo.
std::optional<signing::Secreto> ClaveDelCertificado(std::string& error)
{
    // The value is copied into a Secreto, then the environment's own bytes are overwritten and the
    // variable removed, so a later call in the same process no longer finds it and falls through
    // to the terminal check.
    if (char* valor = std::getenv(kVariableClave)) {
        signing::Secreto clave(valor);
        signing::BorrarMemoria(valor, std::strlen(valor));
        ::unsetenv(kVariableClave);
        return clave;
    }
    // Without the variable and without a terminal nothing is read from a pipe or file: the caller
    // gets the reason and no password.
    if (!::isatty(STDIN_FILENO)) {
        error = std::string("falta la contraseña del certificado: defina la variable ") + kVariableClave;
        return std::nullopt;
    }
    std::cerr << "Contraseña del certificado: " << std::flush;
    termios antes {};
    // The echo is only switched off, and later restored, when the terminal settings could be read,
    // so a failed tcgetattr leaves the terminal untouched.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios sinEco = antes;
        // Only ECHO is cleared; TCSAFLUSH also drops anything typed before the prompt appeared, so
        // stray input does not become part of the password.
        sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    signing::Secreto clave;
    char c = 0;
    bool leida = false;
    // Reading one byte at a time appends straight into the Secreto; reading stops at the first
    // newline or carriage return, or at the end of input.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            leida = true;
            break;
        }
        clave.Anadir(c);
    }
    // Clears the last byte read so it does not linger in the local variable.
    c = 0;
    // The saved settings are restored before returning, whatever was read, so the shell gets its
    // echo back.
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    // The Enter that ended the password was not echoed, so the line is ended here.
    std::cerr << "\n";
    // Only an end of input with nothing typed is refused; pressing Enter alone gives an empty
    // password that is returned, as is text cut short by end of input.
    if (!leida && clave.Tamano() == 0) {
        error = "no se ha escrito la contraseña del certificado";
        return std::nullopt;
    }
    return clave;
}

// Each problem of the check on a line of its own, "FICHERO:LÍNEA: mensaje".
void EscribirProblema(std::ostream& salida, const std::string& nombre, const facturae::ProblemaDocumento& p)
{
    salida << nombre << ':';
    // A line of zero or less means no line is known, giving "FICHERO: mensaje".
    if (p.linea > 0) salida << p.linea << ':';
    salida << ' ' << p.mensaje << '\n';
}

// The tree of a document of thousands of lines is millions of small blocks, and the page faults of the memory they
// take cost as much as the reading itself. The heap grows in one large step backed by huge pages where the system
// lends them, and is not given back in between. Only for this process, which does this one task and ends.
void MontonParaUnArbolGrande()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // 512 MiB added on top of every growth of the heap, 2 MiB huge pages, and 32 MiB as the size
    // above which blocks still get their own mapping.
    constexpr std::size_t kPaso = std::size_t {512} << 20;
    constexpr std::uintptr_t kPagina = std::uintptr_t {2} << 20;
    constexpr std::size_t kBloqueGrande = std::size_t {32} << 20;
    // The trim threshold is twice the step, 1 GiB, so memory freed at the top is kept instead of
    // being returned between allocations.
    mallopt(M_TOP_PAD, static_cast<int>(kPaso));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kPaso));
    // Large buffers (the canonical form, the output) come from the same heap instead of mappings of their own.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBloqueGrande));
    // sbrk(0) before and after the allocation measures how far the heap actually grew.
    const auto antes = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // More than the heap has left: it grows now, by this and the step.
    void* volatile crece = std::malloc(kBloqueGrande / 2);
    const auto despues = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::free(crece);
    // The grown range is narrowed to whole 2 MiB pages: the start rounds up and the end rounds
    // down. For example, a start at 1 MiB past a boundary moves on to the next boundary, and
    // nothing is advised when no whole page fits.
    const std::uintptr_t inicio = (antes + kPagina - 1) & ~(kPagina - 1);
    const std::uintptr_t fin = despues & ~(kPagina - 1);
    if (fin > inicio) ::madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_HUGEPAGE);
#endif
}

// Parses the input, --cert and -o/--output, each with a separate or "=" value, and --force
// anywhere. Then it checks the document, obtains the password, opens the certificate and signs,
// returning 0 only when the signed file was written.
int Firmar(const std::vector<std::string_view>& args, const char* argv0)
{
    std::optional<std::filesystem::path> entrada;
    std::optional<std::filesystem::path> certificado;
    std::optional<std::filesystem::path> salida;
    bool forzar = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::optional<std::filesystem::path>* destino = nullptr;
        std::string_view valor;
        if (a == "--force") {
            forzar = true;
            continue;
        }
        if (a == "--cert" || a == "-o" || a == "--output") {
            if (i + 1 >= args.size()) return ErrorDeUso(std::string("falta el valor de ") + std::string(a));
            destino = a == "--cert" ? &certificado : &salida;
            valor = args[++i];
        } else if (a.starts_with("--cert=") || a.starts_with("--output=")) {
            destino = a.starts_with("--cert=") ? &certificado : &salida;
            valor = a.substr(a.find('=') + 1);
        } else if (a.size() > 1 && a.front() == '-') {
            return ErrorDeUso(std::string("opción desconocida ") + std::string(a));
        } else if (!entrada && !a.empty()) {
            entrada = std::filesystem::path(a);
            continue;
        } else {
            return ErrorDeUso("sobra el argumento " + std::string(a));
        }
        // Reached only from the two value branches, so destino is set. For "--cert=" the name
        // shown is "--cert"; without '=', find gives npos and the whole option is shown.
        if (valor.empty()) return ErrorDeUso("el valor de " + std::string(a.substr(0, a.find('='))) + " está vacío");
        *destino = std::filesystem::path(valor);
    }
    if (!entrada) return ErrorDeUso("falta la factura que se firma");
    if (!certificado) return ErrorDeUso("falta el certificado (--cert FICHERO.p12)");

    // As "Firmar Factura": a document the portal would refuse is not signed unless the user insists. The check
    // reads the document first and keeps its tree, which the signer then signs: the document is read once. A
    // password typed at the terminal is asked for only after the check, so that a refused document costs no
    // typing; otherwise the check's problems are said once the signing has its own outcome.
    MontonParaUnArbolGrande();
    // The schemas the check needs come from the installed resources.
    const facturae::Comprobador comprobador(Ubicaciones(argv0).recursos);
    const std::string nombre = entrada->string();
    std::vector<facturae::ProblemaDocumento> problemas;
    facturae::ArbolDocumento arbol;
    // Problems are only collected here, not printed, and the parsed tree is kept in arbol for the
    // signer. No signature flag is asked for (nullptr).
    const bool limpia = comprobador.Comprobar(
        *entrada, [&](const facturae::ProblemaDocumento& p) { problemas.push_back(p); }, nullptr, &arbol);
    bool dicho = false;
    // Says the check's problems once, and whether the signing may be written.
    const auto veredicto = [&] {
        if (!dicho) {
            dicho = true;
            for (const facturae::ProblemaDocumento& p : problemas)
                EscribirProblema(std::cerr, nombre, p);
            if (!limpia && !forzar)
                std::cerr << "La factura no se ha firmado porque tiene problemas; corríjalos o use --force para "
                             "firmarla igualmente.\n";
        }
        return limpia || forzar;
    };
    // Mirrors ClaveDelCertificado's choice: no variable and a terminal mean the password will be
    // typed. In that case the verdict comes first, and a refused document returns 1 before any
    // prompt.
    const bool aMano = !std::getenv(kVariableClave) && ::isatty(STDIN_FILENO);
    if (aMano && !veredicto()) return 1;

    std::string error;
    // When not typed, the password is taken even for a document that will be refused; the verdict
    // is still applied through veredicto.
    const std::optional<signing::Secreto> clave = ClaveDelCertificado(error);
    const auto ahora = std::chrono::system_clock::now();
    // A missing password becomes an opening with no credential that carries the reason, so both
    // failures share the path below.
    signing::AperturaCertificado apertura = clave ? signing::AbrirCertificado(*certificado, *clave, ahora)
                                                  : signing::AperturaCertificado {std::nullopt, error};
    // With no credential FirmarFacturae is never called; the tree is moved in because it is used
    // only once. Without -o the output name is derived from the input by RutaSalida.
    const bool firmado = apertura.credencial
        && signing::FirmarFacturae(*entrada, std::move(arbol),
            salida ? *salida : std::filesystem::path(signing::RutaSalida(entrada->string())), *apertura.credencial,
            ahora, error, veredicto);
    // The opening's reason replaces whatever error was set before.
    if (!apertura.credencial) error = apertura.error;
    // Called again so the check's problems are said even when signing stopped early or never ran;
    // dicho keeps them from being printed twice.
    veredicto();
    if (firmado) return 0;
    if (!error.empty()) std::cerr << error << "\n";
    return 1;
}

// The files and the --ca authorities of check and verify; nullopt after a usage error, already said.
std::optional<int> LeerFicherosYAutoridades(const std::vector<std::string_view>& args,
    std::vector<std::filesystem::path>& ficheros, std::vector<std::filesystem::path>& autoridades)
{
    // Once "--" is seen, everything that follows, even names starting with '-', is a file, so
    // "check -- -a.xml" checks a file named "-a.xml".
    bool opciones = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (opciones && a == "--") {
            opciones = false;
        } else if (opciones && (a == "--ca" || a.starts_with("--ca="))) {
            if (a == "--ca" && i + 1 >= args.size()) return ErrorDeUso("falta el valor de --ca");
            // In the "=" form the value starts after the five characters of "--ca=".
            const std::string_view valor = a == "--ca" ? args[++i] : a.substr(5);
            if (valor.empty()) return ErrorDeUso("el valor de --ca está vacío");
            autoridades.emplace_back(valor);
        } else if (opciones && a.size() > 1 && a.front() == '-') {
            // A lone "-" is not an option and is kept as a file name.
            return ErrorDeUso(std::string("opción desconocida ") + std::string(a));
        } else if (a.empty()) {
            return ErrorDeUso("un nombre de fichero vacío");
        } else {
            ficheros.emplace_back(a);
        }
    }
    // nullopt also means everything parsed; a returned value is the exit code of a usage error
    // whose message has already been written.
    return std::nullopt;
}

// Every file is verified even after one fails. The signer and the success line go to the standard
// output, and problems to the standard error. The exit code is 1 if any signature is not correct.
int Verificar(const std::vector<std::string_view>& args)
{
    std::vector<std::filesystem::path> ficheros, autoridades;
    if (const std::optional<int> uso = LeerFicherosYAutoridades(args, ficheros, autoridades)) return *uso;
    if (ficheros.empty()) return ErrorDeUso("verify necesita al menos un fichero");
    MontonParaUnArbolGrande();
    int codigo = 0;
    for (const std::filesystem::path& f : ficheros) {
        const signing::Verificacion v = signing::VerificarFirma(f, autoridades);
        // Who and when only for a sound signature: a forged one must not be read as signed by anyone.
        if (v.Correcta())
            std::cout << f.string() << ": " << signing::Firmante(v) << "\n" << f.string() << ": la firma es correcta\n";
        // Problem lines are written whether or not the signature is correct.
        for (const std::string& linea : signing::LineasDeProblemas(f.string(), v))
            std::cerr << linea << "\n";
        if (!v.Correcta()) codigo = 1;
    }
    return codigo;
}

// Unlike verify, problems go to the standard output as FICHERO:LÍNEA lines, and a signature is
// verified only when the check reports that the document has one.
int Comprobar(const std::vector<std::string_view>& args, const char* argv0)
{
    std::vector<std::filesystem::path> ficheros, autoridades;
    if (const std::optional<int> uso = LeerFicherosYAutoridades(args, ficheros, autoridades)) return *uso;
    if (ficheros.empty()) return ErrorDeUso("falta el fichero que comprobar");

    const facturae::Comprobador comprobador(Ubicaciones(argv0).recursos);
    bool limpios = true;
    for (const std::filesystem::path& f : ficheros) {
        const std::string nombre = f.string();
        bool firmado = false;
        // The &= keeps checking the remaining files after a failure, and the exit code turns to 1
        // if any file has a problem.
        limpios &= comprobador.Comprobar(
            f, [&](const facturae::ProblemaDocumento& p) { EscribirProblema(std::cout, nombre, p); }, &firmado);
        if (!firmado) continue;
        // The signature is read whole, so only a document that carries one pays for it.
        const signing::Verificacion v = signing::VerificarFirma(f, autoridades);
        for (const std::string& linea : signing::LineasDeProblemas(nombre, v))
            std::cout << linea << '\n';
        // A failed signature makes the exit code 1 just as a check problem does.
        limpios &= v.Correcta();
    }
    std::cout.flush();
    return limpios ? 0 : 1;
}

// The two digits are printed zero-padded, so a result of 7 prints "07"; input that CalcularDC
// rejects throws ErrorConversion, whose message is written with exit code 1.
int Dc(std::string_view entidadOficina, std::string_view cuenta)
{
    try {
        const int dc = banking::CalcularDC(entidadOficina, cuenta);
        std::printf("%02d\n", dc);
        return 0;
    } catch (const banking::ErrorConversion& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The orders receive the arguments without the program name or the order word, and each one
    // that needs the program's places gets them from argv[0].
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // No arguments at all: the usage alone, exit code 2.
    if (args.empty()) return ErrorDeUso({});
    const std::string_view orden = args[0];
    if (orden == "--help" || orden == "-h") {
        std::cout << Ayuda(argv[0]);
        return 0;
    }
    if (orden == "--version") {
        std::cout << "brasvel-cli " << BRASVEL_VERSION << "\n";
        return 0;
    }
    if (orden == "convert") return Convertir({args.begin() + 1, args.end()}, argv[0]);
    if (orden == "check") return Comprobar({args.begin() + 1, args.end()}, argv[0]);
    if (orden == "issue") return cli::Emitir({args.begin() + 1, args.end()}, Ubicaciones(argv[0]));
    if (orden == "cancel") return cli::Anular({args.begin() + 1, args.end()}, Ubicaciones(argv[0]));
    if (orden == "register") return cli::Registro({args.begin() + 1, args.end()}, Ubicaciones(argv[0]));
    if (orden == "correct") return cli::Corregir({args.begin() + 1, args.end()}, Ubicaciones(argv[0]));
    if (orden == "pdf") return cli::Pdf({args.begin() + 1, args.end()}, Ubicaciones(argv[0]));
    // ClaveDelCertificado is passed as the FuenteClave, so send takes the password from the same
    // variable or terminal prompt as sign.
    if (orden == "send") return cli::Enviar({args.begin() + 1, args.end()}, Ubicaciones(argv[0]), ClaveDelCertificado);
    if (orden == "sign") return Firmar({args.begin() + 1, args.end()}, argv[0]);
    if (orden == "verify") return Verificar({args.begin() + 1, args.end()});
    if (orden == "iban") {
        // Exactly one account is accepted; the code is 0 even when the account is invalid and the
        // printed IBAN is empty, as the usage text says.
        if (args.size() != 2) return ErrorDeUso("iban necesita una cuenta");
        std::cout << banking::CalcularIBAN(args[1]) << "\n";
        return 0;
    }
    if (orden == "dc") {
        // Exactly two values are required: entity and office together, then the account.
        if (args.size() != 3) return ErrorDeUso("dc necesita la entidad y oficina y la cuenta");
        return Dc(args[1], args[2]);
    }
    // Any other first word, including an unknown option, is a usage error with exit code 2.
    return ErrorDeUso("orden desconocida " + std::string(orden));
}
