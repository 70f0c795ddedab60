/*
 * Decides where the settings, the data, the register and the schemas live. UbicacionesDelSistema
 * reads the environment and whether the program's folder can be written into a Sistema.
 * DecidirUbicaciones turns that Sistema into Ubicaciones, touching the system only to check
 * whether files exist, so a Sistema filled by hand gives the same decision. CarpetaEjecutable
 * finds the folder to start from, and CrearCarpeta makes the chosen folders for this user alone.
 */
#include "base/Ubicaciones.h"

#include "base/Errores.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace base {

namespace {

constexpr const char* kNombre = "brasvel";
// The schema every check needs: where it lies beside the executable, the executable's folder holds them all.
constexpr const char* kEsquemaDeMuestra = "Facturaev3_2_1.xsd";

// An error counts as no file, so a place that cannot be examined is treated as missing.
bool EsFichero(const std::filesystem::path& ruta)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(ruta, ec);
}

// An XDG variable counts only when set to an absolute path; otherwise the default under the home folder.
std::filesystem::path CarpetaXdg(
    const std::optional<std::string>& variable, const std::filesystem::path& home, const char* defecto)
{
    // An unset, empty or relative value falls back to the default under the home folder.
    if (variable && !variable->empty()) {
        const std::filesystem::path ruta(*variable);
        if (ruta.is_absolute()) return ruta;
    }
    return home / defecto;
}

std::optional<std::string> Variable(const char* nombre)
{
    const char* valor = std::getenv(nombre);
    if (valor == nullptr) return std::nullopt;
    return std::string(valor);
}

} // namespace

Ubicaciones DecidirUbicaciones(const Sistema& sistema)
{
    Ubicaciones u;
    const std::filesystem::path& programa = sistema.carpetaPrograma;
    // With no schema beside the executable, a program in /usr/bin gets /usr/share/brasvel.
    u.recursos = EsFichero(programa / kEsquemaDeMuestra)
        ? programa
        : (programa.parent_path() / "share" / kNombre).lexically_normal();

    const bool sinHome = !sistema.home || sistema.home->empty();
    // Without a home folder there is nowhere else to write, so the copy runs as portable even when
    // Registro.Ini is absent.
    u.portatil = (sistema.programaEscribible && EsFichero(programa / kFicheroAjustes)) || sinHome;
    if (u.portatil) {
        // The schema folder chosen above is kept, because UbicacionesPortatiles would otherwise
        // set it to the program's folder.
        const std::filesystem::path recursos = u.recursos;
        u = UbicacionesPortatiles(programa);
        u.recursos = recursos;
        return u;
    }
    const std::filesystem::path home(*sistema.home);
    u.ajustes = CarpetaXdg(sistema.xdgConfig, home, ".config") / kNombre;
    u.datos = CarpetaXdg(sistema.xdgDatos, home, ".local/share") / kNombre;
    u.importa = u.ajustes / kCarpetaImporta;
    u.registro = u.datos / kFicheroRegistroFacturas;
    return u;
}

Ubicaciones UbicacionesPortatiles(const std::filesystem::path& carpeta)
{
    Ubicaciones u;
    u.portatil = true;
    u.ajustes = carpeta;
    u.datos = carpeta;
    u.recursos = carpeta;
    u.importa = carpeta / kCarpetaImporta;
    u.registro = carpeta / kFicheroRegistroFacturas;
    return u;
}

Ubicaciones UbicacionesDelSistema(const std::filesystem::path& carpetaPrograma)
{
    Sistema s;
    s.carpetaPrograma = carpetaPrograma;
#ifdef _WIN32
    s.programaEscribible = ::_waccess(carpetaPrograma.c_str(), 2) == 0;
    s.home = Variable("USERPROFILE");
#else
    s.programaEscribible = ::access(carpetaPrograma.c_str(), W_OK) == 0;
    s.home = Variable("HOME");
    if (!s.home || s.home->empty()) {
        // An unset or empty HOME falls back to the home folder that the password database holds
        // for the real user.
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) s.home = pw->pw_dir;
    }
#endif
    s.xdgConfig = Variable("XDG_CONFIG_HOME");
    s.xdgDatos = Variable("XDG_DATA_HOME");
    return DecidirUbicaciones(s);
}

std::filesystem::path CarpetaEjecutable(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, argv0 is made absolute against the current folder. A
    // bare program name therefore gives the current folder.
    if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
    return exe.parent_path();
}

bool CrearCarpeta(const std::filesystem::path& carpeta, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(carpeta, ec)) return true;
    // From the outermost missing folder inwards, so that each one made gets the private mode.
    std::vector<std::filesystem::path> faltan;
    // The walk climbs until it finds a folder that exists; p == p.parent_path() stops it at the
    // root. For /a/b/c with /a present, faltan holds c then b, and b is made before c.
    for (std::filesystem::path p = carpeta; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        faltan.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = faltan.rbegin(); it != faltan.rend(); ++it) {
#ifdef _WIN32
        std::filesystem::create_directory(*it, ec);
        const bool hecha = !ec;
        const int codigo = ec.value();
#else
        // EEXIST counts as done, since the folder may appear between the check and the call. errno
        // is read straight after mkdir, before any other call can change it.
        const bool hecha = ::mkdir(it->c_str(), 0700) == 0 || errno == EEXIST;
        const int codigo = errno;
#endif
        if (!hecha) {
            error = "No se puede crear la carpeta '" + carpeta.string() + "': " + MotivoError(codigo);
            return false;
        }
    }
    // A path that already exists as a file is never made by the loop, so this last check reports
    // it as not a folder.
    if (std::filesystem::is_directory(carpeta, ec)) return true;
    error = "No se puede crear la carpeta '" + carpeta.string() + "': " + MotivoError(ENOTDIR);
    return false;
}

} // namespace base
