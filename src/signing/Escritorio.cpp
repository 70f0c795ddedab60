// Installed programs on Linux: the desktop entries of the XDG application folders stand in for the uninstall list.

#include "signing/Firma.h"

#include "base/Texto.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>

namespace signing {

namespace fs = std::filesystem;

namespace {

// Desktop entries are a few kilobytes; anything far larger is not one and is not read into memory.
constexpr std::uintmax_t kMaximoEntrada = 1024 * 1024;

// What LeerEntrada keeps from a [Desktop Entry] group: the first plain Name, whether any Exec key
// appears, and whether the last Hidden value is exactly "true".
struct Entrada
{
    std::optional<std::string> nombre;
    bool tieneExec = false;
    bool oculta = false;
};

// The CR of a CR LF line end goes with the blanks at the end.
std::string_view SinBlancos(std::string_view texto)
{
    return base::RecortarFinal(base::RecortarInicio(texto), " \t\r");
}

// Undoes the \s, \n, \t and \r escapes of desktop-entry values. Any other escaped character is
// kept without its backslash, and a lone backslash at the end stays. Example: "Auto\sFirma" gives
// "Auto Firma", and "a\\b" gives "a\b".
std::string Desescapar(std::string_view valor)
{
    std::string texto;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] != '\\' || i + 1 == valor.size()) {
            texto += valor[i];
            continue;
        }
        switch (valor[++i]) {
        case 's':
            texto += ' ';
            break;
        case 'n':
            texto += '\n';
            break;
        case 't':
            texto += '\t';
            break;
        case 'r':
            texto += '\r';
            break;
        default:
            texto += valor[i];
        }
    }
    return texto;
}

// Returns the whole file. It gives nullopt when the file is not a regular file, when its size
// cannot be read, when it is larger than kMaximoEntrada, or when it cannot be opened.
std::optional<std::string> LeerPequeno(const fs::path& fichero)
{
    std::error_code ec;
    // Regular files only: a FIFO or device named *.desktop would block or never end.
    if (!fs::is_regular_file(fichero, ec)) return std::nullopt;
    const std::uintmax_t tamano = fs::file_size(fichero, ec);
    if (ec || tamano > kMaximoEntrada) return std::nullopt;
    std::ifstream in(fichero, std::ios::binary);
    if (!in) return std::nullopt;
    std::string contenido(static_cast<std::size_t>(tamano), '\0');
    in.read(contenido.data(), static_cast<std::streamsize>(tamano));
    // The string is cut to what was really read, so a file that shrank after its size was taken
    // leaves no trailing NUL bytes.
    contenido.resize(static_cast<std::size_t>(in.gcount()));
    return contenido;
}

// Only the [Desktop Entry] group is read; nullopt when the file has none.
std::optional<Entrada> LeerEntrada(const fs::path& fichero)
{
    const std::optional<std::string> contenido = LeerPequeno(fichero);
    if (!contenido) return std::nullopt;
    // This stays empty until a [Desktop Entry] header is seen, so a file without that group yields
    // nullopt.
    std::optional<Entrada> entrada;
    bool dentro = false;
    std::string_view resto = *contenido;
    while (!resto.empty()) {
        const std::size_t fin = resto.find('\n');
        const std::string_view linea = SinBlancos(resto.substr(0, fin));
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (linea.empty() || linea.front() == '#') continue;
        if (linea.front() == '[') {
            // The group ends at the next header, so keys of later groups are not read.
            if (dentro) break;
            dentro = linea == "[Desktop Entry]";
            if (dentro) entrada.emplace();
            continue;
        }
        if (!dentro) continue;
        const std::size_t igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        const std::string_view clave = SinBlancos(linea.substr(0, igual));
        const std::string_view valor = SinBlancos(linea.substr(igual + 1));
        // Only the key spelled exactly Name matches. Localized keys such as Name[es] differ as
        // text and are passed over.
        if (clave == "Name" && !entrada->nombre)
            entrada->nombre = Desescapar(valor);
        else if (clave == "Exec")
            entrada->tieneExec = true;
        else if (clave == "Hidden")
            entrada->oculta = valor == "true";
    }
    return entrada;
}

// The desktop-file id: the path below the applications folder with '/' turned into '-'.
std::string IdEscritorio(const fs::path& carpeta, const fs::path& fichero)
{
    // Example: /usr/share/applications/kde/editor.desktop under /usr/share/applications gives
    // kde-editor.desktop.
    std::string id = fichero.lexically_relative(carpeta).generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// Relative entries are invalid in these variables and are skipped.
void AnadirCarpeta(std::vector<fs::path>& carpetas, const fs::path& base)
{
    if (base.is_absolute()) carpetas.push_back(base / "applications");
}

} // namespace

// Folders are walked in the order given, and an id already seen in an earlier folder hides every
// later file with that id. Only a file holding a [Desktop Entry] group claims its id, so an
// unreadable file does not hide a good one further on. A claimed entry that is hidden, nameless or
// without Exec still hides later ones but adds no name. Names come back sorted, and two ids with
// the same Name give it twice.
std::vector<std::string> ProgramasEnEscritorio(const std::vector<fs::path>& carpetas)
{
    std::vector<std::string> nombres;
    std::set<std::string> vistos;
    for (const fs::path& carpeta : carpetas) {
        std::error_code ec;
        // A folder that is missing or unreadable sets ec and is skipped. An error while walking
        // ends that folder, and the walk goes on with the next one.
        fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& fichero = it->path();
            if (fichero.extension() != ".desktop") continue;
            const std::string id = IdEscritorio(carpeta, fichero);
            if (vistos.count(id) != 0) continue;
            const std::optional<Entrada> entrada = LeerEntrada(fichero);
            if (!entrada) continue;
            vistos.insert(id);
            if (entrada->nombre && entrada->tieneExec && !entrada->oculta) nombres.push_back(*entrada->nombre);
        }
    }
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

// The user's folder comes first, so its entries win over the system ones in ProgramasEnEscritorio.
// A relative XDG_DATA_HOME is ignored and HOME/.local/share is used instead. With neither set,
// there is no user folder.
std::vector<fs::path> CarpetasAplicacionesXdg()
{
    std::vector<fs::path> carpetas;
    const char* datosUsuario = std::getenv("XDG_DATA_HOME");
    if (datosUsuario != nullptr && fs::path(datosUsuario).is_absolute()) {
        AnadirCarpeta(carpetas, datosUsuario);
    } else if (const char* casa = std::getenv("HOME"); casa != nullptr) {
        AnadirCarpeta(carpetas, fs::path(casa) / ".local" / "share");
    }

    const char* variable = std::getenv("XDG_DATA_DIRS");
    const std::string sistema
        = variable != nullptr && *variable != '\0' ? std::string(variable) : "/usr/local/share:/usr/share";
    std::size_t inicio = 0;
    // Using <= lets the piece after a final ':' be tried: "/opt/share:" gives "/opt/share" and
    // then "". The empty piece is relative, so AnadirCarpeta drops it.
    while (inicio <= sistema.size()) {
        std::size_t fin = sistema.find(':', inicio);
        if (fin == std::string::npos) fin = sistema.size();
        AnadirCarpeta(carpetas, fs::path(sistema.substr(inicio, fin - inicio)));
        inicio = fin + 1;
    }
    return carpetas;
}

bool AutoFirmaDetectada(const std::vector<std::string>& nombres)
{
    // Only ASCII letters are uppercased before the search, so "Autofirma" matches. The name is
    // taken by value, so the list is left unchanged.
    return std::any_of(nombres.begin(), nombres.end(), [](std::string nombre) {
        for (char& c : nombre) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return nombre.find("AUTOFIRMA") != std::string::npos;
    });
}

} // namespace signing
