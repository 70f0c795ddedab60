/*
 * Trims bytes from the ends of string views, and reads, counts, cuts, checks, repairs and writes
 * UTF-8 held in byte strings. The trimming functions and CortarUtf8 return views into the caller's
 * text, so that text must outlive them. LeerCaracterUtf8 is the only decoder: EsUtf8 and
 * Utf8Saneado both walk the text with it. LargoUtf8 and CortarUtf8 share one counting rule, so a
 * cut made to a counted length never splits a character.
 */
#include "base/Texto.h"

namespace base {

std::string_view RecortarInicio(std::string_view texto, std::string_view blancos)
{
    while (!texto.empty() && blancos.find(texto.front()) != std::string_view::npos)
        texto.remove_prefix(1);
    return texto;
}

std::string_view RecortarFinal(std::string_view texto, std::string_view blancos)
{
    while (!texto.empty() && blancos.find(texto.back()) != std::string_view::npos)
        texto.remove_suffix(1);
    return texto;
}

std::string_view SinCola(std::string_view texto)
{
    return RecortarFinal(texto, " \t\r\n.");
}

std::string_view Recortar(std::string_view texto, std::string_view blancos)
{
    return RecortarFinal(RecortarInicio(texto, blancos), blancos);
}

std::string_view RecortarControles(std::string_view texto)
{
    // Only bytes up to 0x20 are removed, so no byte of a multibyte character is ever cut.
    while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ')
        texto.remove_prefix(1);
    while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= ' ')
        texto.remove_suffix(1);
    return texto;
}

std::size_t LargoUtf8(std::string_view texto)
{
    std::size_t caracteres = 0;
    for (const char c : texto)
        if (!EsContinuacionUtf8(c)) ++caracteres;
    return caracteres;
}

std::string_view CortarUtf8(std::string_view texto, std::size_t maximo)
{
    // No text that short in bytes is too long.
    if (texto.size() <= maximo) return texto;
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (EsContinuacionUtf8(texto[i])) continue;
        // The cut falls on the first byte of character maximo+1, so the last kept character keeps
        // all its bytes. "año" with maximo 2 gives "añ", which is three bytes.
        if (++caracteres > maximo) return texto.substr(0, i);
    }
    return texto;
}

bool LeerCaracterUtf8(std::string_view s, std::size_t& i, char32_t& cp, bool sustitutos)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    std::size_t largo;
    char32_t minimo;
    char32_t valor;
    // A lead byte outside these ranges (C0, C1, F5 and up, or a bare continuation byte) fails at
    // once.
    if (c >= 0xC2 && c <= 0xDF)
        largo = 2, valor = c & 0x1Fu, minimo = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        largo = 3, valor = c & 0x0Fu, minimo = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        largo = 4, valor = c & 0x07u, minimo = 0x10000;
    else
        return false;
    // A sequence cut short by the end of the text fails instead of reading past it.
    if (s.size() - i < largo) return false;
    for (std::size_t k = 1; k < largo; ++k) {
        if (!EsContinuacionUtf8(s[i + k])) return false;
        valor = (valor << 6) | (b(i + k) & 0x3Fu);
    }
    // minimo refuses overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800, so it is
    // rejected.
    if (valor < minimo || valor > 0x10FFFF) return false;
    if (valor >= 0xD800 && valor <= 0xDFFF && !sustitutos) return false;
    cp = valor;
    i += largo;
    return true;
}

bool EsUtf8(std::string_view s)
{
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        // ASCII bytes are passed over without the call, since they are always valid on their own.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!LeerCaracterUtf8(s, i, cp)) return false;
    }
    return true;
}

std::string Utf8Saneado(std::string_view s)
{
    // Valid text is copied whole, without the byte-by-byte rebuild.
    if (EsUtf8(s)) return std::string(s);
    std::string salida;
    salida.reserve(s.size() + 8);
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t antes = i;
        if (LeerCaracterUtf8(s, i, cp)) {
            salida.append(s.substr(antes, i - antes));
        } else {
            salida += "\xEF\xBF\xBD";
            // Each bad byte gets its own U+FFFD. A lead byte followed by a non-continuation byte
            // gives one U+FFFD, and the next byte is then read on its own.
            ++i;
        }
    }
    return salida;
}

void AnadirUtf8(std::string& salida, char32_t cp)
{
    // The number of bytes follows from the size of cp alone: U+00F1 gives C3 B1.
    if (cp < 0x80) {
        salida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        salida += static_cast<char>(0xC0 | (cp >> 6));
        salida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        salida += static_cast<char>(0xE0 | (cp >> 12));
        salida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        salida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        salida += static_cast<char>(0xF0 | (cp >> 18));
        salida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        salida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        salida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string NombreDeFichero(std::string_view nombre)
{
    std::string r(nombre);
    for (char& c : r) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 letters survive in the name.
        if (u < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '-';
    }
    // An empty name, or one made only of dots such as "." or "..", returns empty.
    if (r.find_first_not_of('.') == std::string::npos) r.clear();
    return r;
}

} // namespace base
