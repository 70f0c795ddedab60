// brasvel-cli: the document of an import file without the window, the check of any document (its signature
// included), the signature with the user's certificate, and the bank-account computations.

#include "banking/Banking.h"
#include "base/ArchivoAtomico.h"
#include "edicion/FacturaEnEdicion.h"
#include "facturae/ComprobacionDocumento.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Invoice.h"
#include "invoice/Totales.h"
#include "signing/Firma.h"
#include "signing/Xades.h"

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

constexpr const char* kUso = "Uso:\n"
                             "  brasvel-cli convert FICHERO_IMPORTACION [-o SALIDA] [--irpf 0|7|15|18|19|TASA]\n"
                             "      Genera la factura electrónica sin firmar de un fichero de importación, como\n"
                             "      \"Capturar Datos\" y \"Generar Factura\" en el programa. Por defecto la guarda\n"
                             "      junto al fichero de importación con su nombre y la extensión .XML; con\n"
                             "      -o - la escribe en la salida estándar. Si la factura no cumple el esquema o\n"
                             "      las reglas del portal, no escribe nada y lista cada problema en la salida de\n"
                             "      errores.\n"
                             "  brasvel-cli check FICHERO...\n"
                             "      Comprueba documentos Facturae 3.2.1, de este programa o de otro, firmados o no:\n"
                             "      el esquema, las sumas que comprueba el portal y, si lo lleva, la firma.\n"
                             "      Escribe cada problema en una línea, FICHERO:LÍNEA: mensaje, y termina con 0 si\n"
                             "      no hay ninguno y 1 si los hay. Los esquemas se buscan junto a brasvel-cli.\n"
                             "  brasvel-cli sign FACTURA.XML --cert CERTIFICADO.p12 [-o SALIDA.XSIG]\n"
                             "      Firma la factura con el certificado (XAdES-EPES, política de Facturae 3.1).\n"
                             "      La contraseña se toma de la variable BRASVEL_CERT_PASSWORD o, si no está y\n"
                             "      la entrada es un terminal, se pide sin mostrarla. Por defecto la factura\n"
                             "      firmada se guarda junto a la original con la extensión .XSIG.\n"
                             "  brasvel-cli verify FICHERO...\n"
                             "      Comprueba la firma de facturas firmadas: quién firmó, cuándo y cada problema.\n"
                             "  brasvel-cli iban CUENTA\n"
                             "      Escribe el IBAN de la cuenta (una línea vacía si no es válida).\n"
                             "  brasvel-cli dc ENTIDAD_Y_OFICINA CUENTA\n"
                             "      Escribe los dos dígitos de control de la cuenta.\n"
                             "  brasvel-cli --help | --version\n";

int ErrorDeUso(std::string_view motivo)
{
    if (!motivo.empty()) std::cerr << "brasvel-cli: " << motivo << "\n";
    std::cerr << kUso;
    return 2;
}

// Registro.Ini is read beside the executable, as the program does.
std::filesystem::path CarpetaPrograma(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path();
}

int Convertir(const std::vector<std::string_view>& args, const char* argv0)
{
    std::optional<std::filesystem::path> entrada;
    std::optional<std::filesystem::path> salida;
    std::string tasa = "0";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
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
            if (i + 1 >= args.size()) return ErrorDeUso(std::string("falta el valor de ") + std::string(a));
            valor = args[++i];
        }
        if (valor) {
            if (opcion == "--irpf") {
                // The window's rule: its entries or any typed rate.
                if (!invoice::LeerTasaIrpf(*valor))
                    return ErrorDeUso("--irpf admite un porcentaje de 0 a 99,99 (0, 7, 15, 18, 19…)");
                tasa = std::string(*valor);
            } else {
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
    std::vector<facturae::Problema> avisos;
    const std::optional<invoice::Invoice> factura = edicion::FacturaImportada(
        CarpetaPrograma(argv0), *entrada, tasa, invoice::Hoy(), error, problemas, &avisos);
    // What was taken only in part is said, and the conversion goes on.
    for (const facturae::Problema& p : avisos)
        std::cerr << "aviso: " << importacion::TextoImportacion(p) << "\n";
    if (factura) {
        // "-" is the standard output; a file of that name is "./-".
        base::ArchivoAtomico destino = salida && salida->native() == "-"
            ? base::ArchivoAtomico(base::ArchivoAtomico::SalidaEstandar {})
            : base::ArchivoAtomico(salida ? *salida : importacion::RutaDocumento(*entrada));
        if (importacion::GenerarDocumento(*factura, destino, problemas, error)) return 0;
    }
    // Every problem at once, one a line, named as the import file names it.
    for (const facturae::Problema& p : problemas)
        std::cerr << importacion::TextoImportacion(p) << "\n";
    if (!error.empty()) std::cerr << error << "\n";
    return 1;
}

constexpr const char* kVariableClave = "BRASVEL_CERT_PASSWORD";

// The password from the environment (wiped there once read) or typed at the terminal without echo.
std::optional<signing::Secreto> ClaveDelCertificado(std::string& error)
{
    if (char* valor = std::getenv(kVariableClave)) {
        signing::Secreto clave(valor);
        signing::BorrarMemoria(valor, std::strlen(valor));
        ::unsetenv(kVariableClave);
        return clave;
    }
    if (!::isatty(STDIN_FILENO)) {
        error = std::string("falta la contraseña del certificado: defina la variable ") + kVariableClave;
        return std::nullopt;
    }
    std::cerr << "Contraseña del certificado: " << std::flush;
    termios antes {};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios sinEco = antes;
        sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    signing::Secreto clave;
    char c = 0;
    bool leida = false;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            leida = true;
            break;
        }
        clave.Anadir(c);
    }
    c = 0;
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    std::cerr << "\n";
    if (!leida && clave.Tamano() == 0) {
        error = "no se ha escrito la contraseña del certificado";
        return std::nullopt;
    }
    return clave;
}

int Firmar(const std::vector<std::string_view>& args)
{
    std::optional<std::filesystem::path> entrada;
    std::optional<std::filesystem::path> certificado;
    std::optional<std::filesystem::path> salida;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::optional<std::filesystem::path>* destino = nullptr;
        std::string_view valor;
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
        if (valor.empty()) return ErrorDeUso("el valor de " + std::string(a.substr(0, a.find('='))) + " está vacío");
        *destino = std::filesystem::path(valor);
    }
    if (!entrada) return ErrorDeUso("falta la factura que se firma");
    if (!certificado) return ErrorDeUso("falta el certificado (--cert FICHERO.p12)");

    std::string error;
    const std::optional<signing::Secreto> clave = ClaveDelCertificado(error);
    if (clave
        && signing::FirmarConCertificado(*entrada,
            salida ? *salida : std::filesystem::path(signing::RutaSalida(entrada->string())), *certificado, *clave,
            std::chrono::system_clock::now(), error))
        return 0;
    std::cerr << error << "\n";
    return 1;
}

int Verificar(const std::vector<std::string_view>& ficheros)
{
    if (ficheros.empty()) return ErrorDeUso("verify necesita al menos un fichero");
    int codigo = 0;
    for (const std::string_view f : ficheros) {
        const signing::Verificacion v = signing::VerificarFirma(std::filesystem::path(f));
        const std::string firmante = signing::Firmante(v);
        if (!firmante.empty()) std::cout << f << ": " << firmante << "\n";
        if (v.Correcta()) std::cout << f << ": la firma es correcta\n";
        for (const std::string& linea : signing::LineasDeProblemas(std::string(f), v))
            std::cerr << linea << "\n";
        if (!v.Correcta()) codigo = 1;
    }
    return codigo;
}

int Comprobar(const std::vector<std::string_view>& args, const char* argv0)
{
    std::vector<std::filesystem::path> ficheros;
    bool opciones = true;
    for (const std::string_view a : args) {
        if (opciones && a == "--")
            opciones = false;
        else if (opciones && a.size() > 1 && a.front() == '-')
            return ErrorDeUso(std::string("opción desconocida ") + std::string(a));
        else if (a.empty())
            return ErrorDeUso("un nombre de fichero vacío");
        else
            ficheros.emplace_back(a);
    }
    if (ficheros.empty()) return ErrorDeUso("falta el fichero que comprobar");

    const facturae::Comprobador comprobador(CarpetaPrograma(argv0));
    bool limpios = true;
    for (const std::filesystem::path& f : ficheros) {
        const std::string nombre = f.string();
        bool firmado = false;
        limpios &= comprobador.Comprobar(
            f,
            [&](const facturae::ProblemaDocumento& p) {
                std::cout << nombre << ':';
                if (p.linea > 0) std::cout << p.linea << ':';
                std::cout << ' ' << p.mensaje << '\n';
            },
            &firmado);
        if (!firmado) continue;
        // The signature is read whole, so only a document that carries one pays for it.
        const signing::Verificacion v = signing::VerificarFirma(f);
        for (const std::string& linea : signing::LineasDeProblemas(nombre, v))
            std::cout << linea << '\n';
        limpios &= v.Correcta();
    }
    std::cout.flush();
    return limpios ? 0 : 1;
}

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
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return ErrorDeUso({});
    const std::string_view orden = args[0];
    if (orden == "--help" || orden == "-h") {
        std::cout << kUso;
        return 0;
    }
    if (orden == "--version") {
        std::cout << "brasvel-cli " << BRASVEL_VERSION << "\n";
        return 0;
    }
    if (orden == "convert") return Convertir({args.begin() + 1, args.end()}, argv[0]);
    if (orden == "check") return Comprobar({args.begin() + 1, args.end()}, argv[0]);
    if (orden == "sign") return Firmar({args.begin() + 1, args.end()});
    if (orden == "verify") return Verificar({args.begin() + 1, args.end()});
    if (orden == "iban") {
        if (args.size() != 2) return ErrorDeUso("iban necesita una cuenta");
        std::cout << banking::CalcularIBAN(args[1]) << "\n";
        return 0;
    }
    if (orden == "dc") {
        if (args.size() != 3) return ErrorDeUso("dc necesita la entidad y oficina y la cuenta");
        return Dc(args[1], args[2]);
    }
    return ErrorDeUso("orden desconocida " + std::string(orden));
}
