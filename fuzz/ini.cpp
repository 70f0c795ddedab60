// Profile files of arbitrary bytes, then a sequence of writes decoded from the rest of the input. Every value
// written reads back as the profile rules make it (CR and LF as blanks, blanks trimmed, one pair of quotes
// removed, 2047 characters), every other key keeps its value, in memory and again from the saved file.

#include "CarpetaFuzz.h"
#include "settings/ProfileFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kSecciones[] = {"S", "s", "MISDATOS", "MisDatos", "A B", "Otra"};
const char* const kClaves[] = {"k", "K", "NOMBRE", "nombre", "x y", "CP", "n1"};
// Pieces of values: blanks, quotes, line breaks, INI syntax, characters outside ASCII, inside and outside
// Windows-1252 (and one it leaves undefined), beyond the BMP.
const char* const kTrozos[] = {" ", "\t", "\"", "'", "\r", "\n", "\r\n", "a", "Z", "=", ";", "[", "]", "#", "ñ", "€",
    "\xC2\x81", "中", "😀", "x y", "\x01", "0"};

const std::filesystem::path& Carpeta()
{
    // Static, so that it is removed when the fuzzer exits.
    static const CarpetaFuzz carpeta("fuzz-ini");
    return carpeta.Ruta();
}

std::string Minusculas(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Blanco(char c)
{
    return c == ' ' || c == '\t';
}

// What reading gives back for a value written as `v`.
std::string Esperado(std::string v)
{
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    std::size_t a = 0, b = v.size();
    while (a < b && Blanco(v[a]))
        ++a;
    while (b > a && Blanco(v[b - 1]))
        --b;
    v = v.substr(a, b - a);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if ((static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) continue;
        if (++caracteres > settings::ProfileFile::kMaxValor) {
            v.resize(i);
            break;
        }
    }
    return v;
}

using Clave = std::pair<std::string, std::string>; // section and key, in small letters
using Modelo = std::map<Clave, std::optional<std::string>>;

void Comprobar(
    const settings::ProfileFile& ini, const Modelo& modelo, const std::map<Clave, Clave>& nombres, const char* donde)
{
    for (const auto& [clave, valor] : modelo) {
        const Clave& nombre = nombres.at(clave);
        const std::optional<std::string> leido = ini.Leer(nombre.first, nombre.second);
        if (leido != valor) {
            std::fprintf(stderr, "%s: [%s] %s = '%s', se esperaba '%s'\n", donde, nombre.first.c_str(),
                nombre.second.c_str(), leido ? leido->c_str() : "(falta)", valor ? valor->c_str() : "(falta)");
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    FuzzedDataProvider fdp(datos, tamano);
    const std::string bytes = fdp.ConsumeRandomLengthString(8192);
    const std::filesystem::path ruta = Carpeta() / "Registro.Ini";
    {
        std::FILE* f = std::fopen(ruta.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
    }
    settings::ProfileFile ini(ruta);

    // Every key of the chosen sections that the file already has, and every key the writes may touch.
    Modelo modelo;
    std::map<Clave, Clave> nombres;
    const auto anotar = [&](const std::string& s, const std::string& k) {
        const Clave c {Minusculas(s), Minusculas(k)};
        if (nombres.emplace(c, Clave {s, k}).second) modelo[c] = ini.Leer(s, k);
    };
    for (const char* s : kSecciones) {
        for (const std::string& k : ini.Claves(s))
            anotar(s, k);
        for (const char* k : kClaves)
            anotar(s, k);
    }
    Comprobar(ini, modelo, nombres, "lectura");

    while (fdp.remaining_bytes() > 0) {
        const std::string s = kSecciones[fdp.ConsumeIntegralInRange<std::size_t>(0, std::size(kSecciones) - 1)];
        const std::string k = kClaves[fdp.ConsumeIntegralInRange<std::size_t>(0, std::size(kClaves) - 1)];
        std::string valor;
        const int trozos = fdp.ConsumeIntegralInRange(0, 12);
        for (int i = 0; i < trozos; ++i) {
            const std::size_t t = fdp.ConsumeIntegralInRange<std::size_t>(0, std::size(kTrozos));
            if (t == std::size(kTrozos)) // a long run around the 2047-character cut
                valor.append(fdp.ConsumeIntegralInRange<std::size_t>(2040, 2050), fdp.ConsumeBool() ? 'a' : ' ');
            else
                valor += kTrozos[t];
        }
        ini.Escribir(s, k, valor);
        modelo[{Minusculas(s), Minusculas(k)}] = Esperado(valor);
        Comprobar(ini, modelo, nombres, "escritura");
    }

    std::string error;
    if (!ini.Guardar(error)) {
        std::fprintf(stderr, "no se guarda: %s\n", error.c_str());
        std::abort();
    }
    Comprobar(settings::ProfileFile(ruta), modelo, nombres, "fichero");
    return 0;
}
