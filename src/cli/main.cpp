// brasvel-cli: the document of an import file without the window, the check of any document, and the
// bank-account computations.

#include "banking/Banking.h"
#include "base/ArchivoAtomico.h"
#include "facturae/ComprobacionDocumento.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Invoice.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUso = "Uso:\n"
                             "  brasvel-cli convert FICHERO_IMPORTACION [-o SALIDA] [--irpf 0|15|18|19]\n"
                             "      Genera la factura electrónica sin firmar de un fichero de importación, como\n"
                             "      \"Capturar Datos\" y \"Generar Factura\" en el programa. Por defecto la guarda\n"
                             "      junto al fichero de importación con su nombre y la extensión .XML; con\n"
                             "      -o - la escribe en la salida estándar. Si la factura no cumple el esquema o\n"
                             "      las reglas del portal, no escribe nada y lista cada problema en la salida de\n"
                             "      errores.\n"
                             "  brasvel-cli check FICHERO...\n"
                             "      Comprueba documentos Facturae 3.2.1, de este programa o de otro, firmados o no:\n"
                             "      el esquema y las sumas que comprueba el portal. Escribe cada problema en una\n"
                             "      línea, FICHERO:LÍNEA: mensaje, y termina con 0 si no hay ninguno y 1 si los hay.\n"
                             "      Los esquemas se buscan junto a brasvel-cli.\n"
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
                if (std::find(invoice::kTasasIrpf.begin(), invoice::kTasasIrpf.end(), *valor)
                    == invoice::kTasasIrpf.end())
                    return ErrorDeUso("--irpf admite 0, 15, 18 o 19");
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
    const std::optional<invoice::Invoice> factura = importacion::FacturaImportada(
        CarpetaPrograma(argv0), *entrada, tasa, invoice::FormatoFechaRegional(), invoice::Hoy(), error, problemas);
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
        limpios &= comprobador.Comprobar(f, [&](const facturae::ProblemaDocumento& p) {
            std::cout << nombre << ':';
            if (p.linea > 0) std::cout << p.linea << ':';
            std::cout << ' ' << p.mensaje << '\n';
        });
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
