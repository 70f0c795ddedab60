#include "settings/ProfileFile.h"

#include "base/ArchivoAtomico.h"
#include "base/Errores.h"
#include "base/Texto.h"
#include "settings/Codificacion.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>
#include <unordered_map>

namespace settings {

namespace {

constexpr std::uint32_t kVacia = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kNo = std::string::npos;
// Offsets are kept in 32 bits; even a file of Windows-1252 bytes that all take three UTF-8 bytes fits.
static_assert(ProfileFile::kMaxBytes * 3 < kVacia);

// Blanks around names and values: space, tab and vertical tab.
constexpr std::string_view kBlancos = " \t\v";

bool EsBlanco(char c)
{
    return c == ' ' || c == '\t' || c == '\v';
}

std::string_view SinBlancos(std::string_view s)
{
    return base::Recortar(s, kBlancos);
}

unsigned char Minuscula(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool MismoNombre(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Minuscula(static_cast<unsigned char>(a[i])) != Minuscula(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::uint32_t HashNombre(std::string_view s)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : s) {
        h ^= Minuscula(static_cast<unsigned char>(c));
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// Text written by the program is one line: CR and LF would split it.
std::string UnaLinea(std::string_view s)
{
    std::string t = base::Utf8Saneado(s);
    for (char& c : t)
        if (c == '\r' || c == '\n') c = ' ';
    return t;
}

// ---------------------------------------------------------------- lines

enum class Tipo { Otra, Cabecera, Clave };

// One line, classified in a single scan.
struct Linea
{
    std::size_t inicio = 0;
    std::size_t fin = 0; // before the line end
    std::size_t siguiente = 0; // start of the next line
    Tipo tipo = Tipo::Otra;
    std::string_view nombre; // of a header or key, trimmed
    std::size_t igual = kNo; // where a key line's first '=' is
};

bool FinDeLinea(char c)
{
    return c == '\n' || c == '\r';
}

Linea LineaEn(std::string_view t, std::size_t pos)
{
    const char* p = t.data();
    const std::size_t n = t.size();
    Linea l;
    l.inicio = pos;
    std::size_t i = pos;
    while (i < n && EsBlanco(p[i]))
        ++i;
    if (i < n && p[i] == '[') {
        // The name ends at the first ']', or at the line end when there is none.
        const std::size_t desde = ++i;
        std::size_t cierre = kNo;
        for (; i < n && !FinDeLinea(p[i]); ++i)
            if (p[i] == ']' && cierre == kNo) cierre = i;
        l.tipo = Tipo::Cabecera;
        l.nombre = SinBlancos(t.substr(desde, (cierre == kNo ? i : cierre) - desde));
    } else if (i < n && p[i] == ';') {
        while (i < n && !FinDeLinea(p[i]))
            ++i;
    } else {
        while (i < n && !FinDeLinea(p[i]) && p[i] != '=')
            ++i;
        if (i < n && p[i] == '=') {
            l.tipo = Tipo::Clave;
            l.igual = i;
            l.nombre = SinBlancos(t.substr(pos, i - pos));
            while (i < n && !FinDeLinea(p[i]))
                ++i;
        }
    }
    l.fin = i;
    l.siguiente = i == n ? n : i + ((p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1);
    return l;
}

// Open addressing from a name's hash to a line's offset; the first copy of a name stays.
class Tabla
{
public:
    // Room for `cuantas` names at once, so that filling the table never moves it.
    void Reservar(std::size_t cuantas)
    {
        std::size_t ranuras = 16;
        while (Llena(cuantas, ranuras))
            ranuras *= 2;
        m_ranuras.assign(ranuras, Ranura {0, kVacia});
        m_mascara = ranuras - 1;
        m_cuantas = 0;
    }

    template <class Igual>
    std::uint32_t Buscar(std::uint32_t hash, Igual igual) const
    {
        if (m_ranuras.empty()) return kVacia;
        for (std::size_t i = hash & m_mascara;; i = (i + 1) & m_mascara) {
            const Ranura& r = m_ranuras[i];
            if (r.pos == kVacia) return kVacia;
            if (r.hash == hash && igual(r.pos)) return r.pos;
        }
    }

    // False when the name was already there.
    template <class Igual>
    bool Anadir(std::uint32_t hash, std::uint32_t pos, Igual igual)
    {
        if (Llena(m_cuantas + 1, m_ranuras.size())) Crecer();
        for (std::size_t i = hash & m_mascara;; i = (i + 1) & m_mascara) {
            Ranura& r = m_ranuras[i];
            if (r.pos == kVacia) {
                r = {hash, pos};
                ++m_cuantas;
                return true;
            }
            if (r.hash == hash && igual(r.pos)) return false;
        }
    }

private:
    struct Ranura
    {
        std::uint32_t hash;
        std::uint32_t pos;
    };

    // Up to 7/8 full: a huge hostile file must not double the memory of its text.
    static bool Llena(std::size_t cuantas, std::size_t ranuras)
    {
        return cuantas * 8 > ranuras * 7;
    }

    void Crecer()
    {
        std::vector<Ranura> viejas(m_ranuras.empty() ? 16 : m_ranuras.size() * 2, Ranura {0, kVacia});
        viejas.swap(m_ranuras);
        m_mascara = m_ranuras.size() - 1;
        for (const Ranura& r : viejas) {
            if (r.pos == kVacia) continue;
            std::size_t i = r.hash & m_mascara;
            while (m_ranuras[i].pos != kVacia)
                i = (i + 1) & m_mascara;
            m_ranuras[i] = r;
        }
    }

    std::vector<Ranura> m_ranuras;
    std::size_t m_mascara = 0;
    std::size_t m_cuantas = 0;
};

struct IndiceSeccion
{
    std::size_t lineasClave = 0; // counted when the headers are indexed, so the key table is sized once
    bool hecho = false;
    Tabla claves;
    std::size_t ultimaClave = kNo; // start of the last key line, where a new key goes after
};

// `s` itself when it is valid UTF-8, otherwise its sanitized copy kept in `apoyo`.
std::string_view Valido(std::string_view s, std::string& apoyo)
{
    if (base::EsUtf8(s)) return s;
    apoyo = base::Utf8Saneado(s);
    return apoyo;
}

// The value of a key line read the profile way: blanks trimmed, one pair of quotes dropped, cut to
// kMaxValor characters, broken bytes replaced.
std::string_view ValorLeido(
    std::string_view texto, const Linea& l, std::string& apoyo, std::size_t maximo = ProfileFile::kMaxValor)
{
    std::string_view valor = SinBlancos(texto.substr(l.igual + 1, l.fin - l.igual - 1));
    if (valor.size() >= 2 && valor.front() == valor.back() && (valor.front() == '"' || valor.front() == '\''))
        valor = valor.substr(1, valor.size() - 2);
    return Valido(base::CortarUtf8(valor, maximo), apoyo);
}

long long NumeroInicial(std::string_view s)
{
    s = SinBlancos(s);
    bool negativo = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    constexpr long long kTope = std::numeric_limits<long long>::max();
    long long n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') break;
        const int cifra = c - '0';
        n = n > (kTope - cifra) / 10 ? kTope : n * 10 + cifra;
    }
    return negativo ? -n : n;
}

// Why a path that is no regular file cannot be read, for base::MotivoError.
int SinFichero(const std::filesystem::file_status& estado, const std::error_code& ec)
{
    switch (estado.type()) {
    case std::filesystem::file_type::not_found:
        return ENOENT;
    case std::filesystem::file_type::directory:
        return EISDIR;
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::unknown: {
        const std::error_condition condicion = ec.default_error_condition();
        return condicion.category() == std::generic_category() && condicion.value() ? condicion.value() : EIO;
    }
    default:
        // A FIFO or a device could block or never end.
        return base::kNoEsFichero;
    }
}

// False when there is no file to read, with the reason in `motivo`. `fallo` is the error of a file that is
// there but cannot be read: saving over it would destroy what could not be read.
bool LeerBytes(const std::filesystem::path& ruta, std::string& bytes, bool& truncado, int& fallo, int& motivo)
{
    std::error_code ec;
    const std::filesystem::file_status estado = std::filesystem::status(ruta, ec);
    if (!std::filesystem::is_regular_file(estado)) {
        motivo = SinFichero(estado, ec);
        return false;
    }
    std::FILE* f = std::fopen(ruta.c_str(), "rb");
    if (!f) {
        fallo = motivo = errno;
        return false;
    }
    const auto tamano = std::filesystem::file_size(ruta, ec);
    // Room for a Windows-1252 text to grow into UTF-8 in place; pages never touched cost no memory.
    if (!ec) bytes.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(tamano, ProfileFile::kMaxBytes)) * 3);
    // Appended piece by piece: reading into a zero-filled string would be one more pass over a big file.
    char trozo[1 << 15];
    while (bytes.size() < ProfileFile::kMaxBytes) {
        const std::size_t n = std::fread(trozo, 1, std::min(sizeof trozo, ProfileFile::kMaxBytes - bytes.size()), f);
        if (n == 0) break;
        bytes.append(trozo, n);
    }
    if (std::ferror(f)) fallo = motivo = errno ? errno : EIO;
    char c;
    truncado = bytes.size() == ProfileFile::kMaxBytes && std::fread(&c, 1, 1, f) == 1;
    std::fclose(f);
    return fallo == 0;
}

} // namespace

struct ProfileFile::Datos
{
    std::filesystem::path ruta;
    bool existe = false;
    bool truncado = false;
    bool cambios = false;
    int fallo = 0; // errno of a file that exists but could not be read
    int errorLectura = 0; // why nothing was read
    TextoFichero fichero;
    std::string& texto = fichero.texto; // UTF-8
    std::string finLinea = "\r\n";

    // Built at the first look-up and dropped at every change.
    mutable bool indexado = false;
    mutable Tabla secciones;
    mutable std::unordered_map<std::uint32_t, IndiceSeccion> indices;

    Linea En(std::size_t pos) const
    {
        return LineaEn(texto, pos);
    }

    // One pass over the whole text: the first header of each name, and how many key lines it has.
    void Indexar() const
    {
        if (indexado) return;
        secciones = Tabla();
        indices.clear();
        IndiceSeccion* actual = nullptr; // null under a repeated header, whose keys are never read
        for (std::size_t pos = 0; pos < texto.size();) {
            const Linea l = En(pos);
            if (l.tipo == Tipo::Cabecera) {
                const bool primera = secciones.Anadir(HashNombre(l.nombre), static_cast<std::uint32_t>(pos),
                    [&](std::uint32_t otra) { return MismoNombre(En(otra).nombre, l.nombre); });
                actual = primera ? &indices[static_cast<std::uint32_t>(pos)] : nullptr;
            } else if (l.tipo == Tipo::Clave && actual) {
                ++actual->lineasClave;
            }
            pos = l.siguiente;
        }
        indexado = true;
    }

    // Blanks around a name asked for count as little as blanks around one in the file.
    std::uint32_t Seccion(std::string_view nombre) const
    {
        nombre = SinBlancos(nombre);
        Indexar();
        return secciones.Buscar(
            HashNombre(nombre), [&](std::uint32_t pos) { return MismoNombre(En(pos).nombre, nombre); });
    }

    // Every line from the header to the next header belongs to the section.
    template <class Cada>
    void RecorrerCuerpo(std::uint32_t cabecera, Cada cada) const
    {
        for (std::size_t pos = En(cabecera).siguiente; pos < texto.size();) {
            const Linea l = En(pos);
            if (l.tipo == Tipo::Cabecera) break;
            if (l.tipo == Tipo::Clave) cada(l);
            pos = l.siguiente;
        }
    }

    const IndiceSeccion& Indice(std::uint32_t cabecera) const
    {
        IndiceSeccion& ind = indices[cabecera];
        if (!ind.hecho) {
            ind.claves.Reservar(ind.lineasClave);
            RecorrerCuerpo(cabecera, [&](const Linea& l) {
                ind.claves.Anadir(HashNombre(l.nombre), static_cast<std::uint32_t>(l.inicio),
                    [&](std::uint32_t otra) { return MismoNombre(En(otra).nombre, l.nombre); });
                ind.ultimaClave = l.inicio;
            });
            ind.hecho = true;
        }
        return ind;
    }

    // The key line of the (first) section with that name; a line of type Otra when there is none.
    Linea Clave(std::uint32_t cabecera, std::string_view nombre) const
    {
        nombre = SinBlancos(nombre);
        Linea hallada;
        const std::uint32_t pos = Indice(cabecera).claves.Buscar(HashNombre(nombre), [&](std::uint32_t otra) {
            hallada = En(otra);
            return MismoNombre(hallada.nombre, nombre);
        });
        return pos == kVacia ? Linea {} : hallada;
    }

    void Cambiado()
    {
        indexado = false;
        secciones = Tabla();
        indices.clear();
        cambios = true;
    }
};

ProfileFile::ProfileFile(std::filesystem::path ruta)
    : d(std::make_unique<Datos>())
{
    d->ruta = std::move(ruta);
    std::string bytes;
    d->existe = LeerBytes(d->ruta, bytes, d->truncado, d->fallo, d->errorLectura);
    if (d->fallo) bytes.clear();
    d->fichero = Decodificar(std::move(bytes));
    // New lines take the file's own line end.
    const std::string& t = d->texto;
    if (const std::size_t i = t.find_first_of("\r\n"); i != kNo)
        d->finLinea = t[i] == '\n' ? "\n" : (i + 1 < t.size() && t[i + 1] == '\n' ? "\r\n" : "\r");
}

ProfileFile::~ProfileFile() = default;
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;

bool ProfileFile::Existe() const
{
    return d->existe;
}

int ProfileFile::ErrorLectura() const
{
    return d->errorLectura;
}

bool ProfileFile::Truncado() const
{
    return d->truncado;
}

const std::filesystem::path& ProfileFile::Ruta() const
{
    return d->ruta;
}

bool ProfileFile::ExisteSeccion(std::string_view seccion) const
{
    return d->Seccion(seccion) != kVacia;
}

std::optional<std::string> ProfileFile::Leer(std::string_view seccion, std::string_view clave) const
{
    const std::uint32_t cabecera = d->Seccion(seccion);
    if (cabecera == kVacia) return std::nullopt;
    const Linea l = d->Clave(cabecera, clave);
    if (l.tipo != Tipo::Clave) return std::nullopt;
    std::string apoyo;
    return std::string(ValorLeido(d->texto, l, apoyo));
}

std::string ProfileFile::LeerTexto(std::string_view seccion, std::string_view clave, std::string_view defecto) const
{
    auto valor = Leer(seccion, clave);
    return valor ? std::move(*valor) : std::string(defecto);
}

long long ProfileFile::LeerEntero(std::string_view seccion, std::string_view clave, long long defecto) const
{
    const auto valor = Leer(seccion, clave);
    return valor ? NumeroInicial(*valor) : defecto;
}

std::vector<std::string> ProfileFile::Claves(std::string_view seccion) const
{
    std::vector<std::string> nombres;
    const std::uint32_t cabecera = d->Seccion(seccion);
    if (cabecera == kVacia) return nombres;
    d->RecorrerCuerpo(cabecera, [&](const Linea& l) {
        const Linea primera = d->Clave(cabecera, l.nombre);
        if (primera.tipo == Tipo::Clave && primera.inicio == l.inicio) nombres.push_back(base::Utf8Saneado(l.nombre));
    });
    return nombres;
}

void ProfileFile::RecorrerClaves(std::string_view seccion,
    const std::function<void(std::string_view clave, std::string_view valor)>& cada, std::size_t maximo) const
{
    const std::uint32_t cabecera = d->Seccion(seccion);
    if (cabecera == kVacia) return;
    std::string nombre;
    std::string valor;
    d->RecorrerCuerpo(
        cabecera, [&](const Linea& l) { cada(Valido(l.nombre, nombre), ValorLeido(d->texto, l, valor, maximo)); });
}

void ProfileFile::Escribir(std::string_view seccion, std::string_view clave, std::string_view valor)
{
    // A new section or key is written without the blanks around its name, which never count.
    const std::string s(SinBlancos(UnaLinea(seccion)));
    const std::string k(SinBlancos(UnaLinea(clave)));
    const std::string v = UnaLinea(valor);
    std::string& t = d->texto;
    const std::uint32_t cabecera = d->Seccion(s);
    if (cabecera == kVacia) {
        std::string nueva;
        if (!t.empty() && t.back() != '\n' && t.back() != '\r') nueva = d->finLinea;
        nueva += '[' + s + ']' + d->finLinea + k + '=' + v + d->finLinea;
        t += nueva;
    } else if (const Linea l = d->Clave(cabecera, k); l.tipo == Tipo::Clave) {
        // In place: everything up to the '=' keeps its bytes, the key's spelling included.
        t.replace(l.igual + 1, l.fin - l.igual - 1, v);
    } else {
        const std::size_t ultima = d->Indice(cabecera).ultimaClave;
        const Linea tras = d->En(ultima != kNo ? ultima : cabecera);
        std::string nueva = tras.siguiente == tras.fin ? d->finLinea : std::string();
        nueva += k + '=' + v + d->finLinea;
        t.insert(tras.siguiente, nueva);
    }
    d->Cambiado();
}

bool ProfileFile::Guardar(std::string& error)
{
    if (!d->cambios) return true;
    // Writing back only the part that was read would lose the rest of the file.
    if (d->truncado || d->fallo) {
        error = base::NoSePuedeEscribir(d->ruta, d->fallo ? d->fallo : EFBIG);
        return false;
    }
    const BytesFichero bytes = Codificar(d->fichero);
    if (!base::SaveAtomically(d->ruta, bytes.bytes, error)) return false;
    d->fichero.codificacion = bytes.codificacion;
    d->existe = true;
    d->errorLectura = 0;
    d->cambios = false;
    return true;
}

} // namespace settings
