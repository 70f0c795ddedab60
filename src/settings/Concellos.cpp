#include "settings/Concellos.h"

#include "settings/ProfileFile.h"

#include "base/Texto.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace settings {

namespace {

constexpr const char* kRegistro = "REGISTRO";
constexpr const char* kConcellos = "CONCELLOS";
constexpr const char* kCuantos = "CUANTOS";

// The entries are keys 0..CUANTOS of CONCELLOS. Walking the keys that exist, rather than every number up
// to CUANTOS, gives the same entries and keeps a huge CUANTOS from stalling the program.
std::vector<std::string> Entradas(const ProfileFile& ini, long long cuantos)
{
    std::vector<std::pair<long long, std::string>> numeradas;
    if (cuantos < 0) return {};
    for (const std::string& clave : ini.Claves(kConcellos)) {
        // Only the plain decimal form names an entry: "01" or "+1" is not the key 1.
        if (clave.empty() || clave.size() > 18 || (clave.size() > 1 && clave[0] == '0')) continue;
        if (!std::all_of(clave.begin(), clave.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const long long numero = std::stoll(clave);
        if (numero <= cuantos) numeradas.emplace_back(numero, ini.LeerTexto(kConcellos, clave));
    }
    std::sort(numeradas.begin(), numeradas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> valores;
    for (auto& [numero, valor] : numeradas)
        valores.push_back(std::move(valor));
    return valores;
}

ProfileFile Abrir(const std::filesystem::path& carpeta)
{
    return ProfileFile(carpeta / kConcellosIni);
}

} // namespace

std::vector<std::string> ListarConcellos(const std::filesystem::path& carpeta)
{
    const ProfileFile ini = Abrir(carpeta);
    std::vector<std::string> lista = Entradas(ini, ini.LeerEntero(kRegistro, kCuantos));
    std::erase_if(lista, [](const std::string& s) { return s.empty(); });
    return lista;
}

invoice::UnidadesAdmon LeerUnidades(const std::filesystem::path& carpeta, std::string_view concello)
{
    const ProfileFile ini = Abrir(carpeta);
    invoice::UnidadesAdmon u;
    u.gestorName = ini.LeerTexto(concello, "NOMBRE_ORGANO");
    u.oficinaName = ini.LeerTexto(concello, "Nombre_Oficina");
    u.unidadName = ini.LeerTexto(concello, "Nombre_Unidad");
    u.gestor = ini.LeerTexto(concello, "ORGANO");
    u.oficina = ini.LeerTexto(concello, "Oficina");
    u.unidad = ini.LeerTexto(concello, "Unidad");
    return u;
}

invoice::Party LeerCompradorConcello(const std::filesystem::path& carpeta, std::string_view concello)
{
    const ProfileFile ini = Abrir(carpeta);
    invoice::Party p;
    p.razonSocial = ini.LeerTexto(concello, "NOMBRE");
    p.direccion = ini.LeerTexto(concello, "DIRECCION");
    p.cp = ini.LeerTexto(concello, "CP");
    p.poblacion = ini.LeerTexto(concello, "POBLACION");
    // The catalogue began with one province only; an entry of another province says so.
    p.provincia = ini.LeerTexto(concello, "PROVINCIA", "A CORUÑA");
    p.nif = ini.LeerTexto(concello, "NIF");
    return p;
}

std::string Mayusculas(std::string_view texto)
{
    std::string s(texto);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char& c = s[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < s.size()) {
            // à … þ (but ÷ and ÿ) are two bytes in UTF-8, the second 0x20 above its capital's.
            const auto segundo = static_cast<unsigned char>(s[i + 1]);
            if (segundo >= 0xA0 && segundo <= 0xBE && segundo != 0xB7) s[i + 1] = static_cast<char>(segundo - 0x20);
            ++i;
        }
    }
    return s;
}

bool GuardarConcello(const std::filesystem::path& carpeta, std::string_view nombre,
    const invoice::UnidadesAdmon& unidades, std::string& error)
{
    // Blanks around the name never count in the file, so they are not kept; with no name left the keys would
    // land in a section without a name.
    const std::string texto = Mayusculas(base::Recortar(nombre, " \t\v"));
    if (texto.empty()) return true;
    ProfileFile ini = Abrir(carpeta);
    const long long cuantos = ini.LeerEntero(kRegistro, kCuantos);
    const std::vector<std::string> entradas = Entradas(ini, cuantos);
    // An entry written by other means in another case is the same section: it is updated, not listed twice.
    const bool existe = std::any_of(
        entradas.begin(), entradas.end(), [&texto](const std::string& e) { return Mayusculas(e) == texto; });

    ini.Escribir(texto, "NOMBRE_ORGANO", unidades.gestorName);
    ini.Escribir(texto, "Nombre_Oficina", unidades.oficinaName);
    ini.Escribir(texto, "Nombre_Unidad", unidades.unidadName);
    ini.Escribir(texto, "ORGANO", unidades.gestor);
    ini.Escribir(texto, "Oficina", unidades.oficina);
    ini.Escribir(texto, "Unidad", unidades.unidad);
    if (!existe) {
        const long long siguiente = cuantos < std::numeric_limits<long long>::max() ? cuantos + 1 : cuantos;
        ini.Escribir(kConcellos, std::to_string(siguiente), texto);
        ini.Escribir(kRegistro, kCuantos, std::to_string(siguiente));
    }
    return ini.Guardar(error);
}

} // namespace settings
