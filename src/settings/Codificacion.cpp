/*
 * Converts the bytes of a text file to UTF-8 and back again, remembering the encoding so the file
 * can be written in the form it was read. Decodificar detects a UTF-16 or UTF-8 byte order mark,
 * then UTF-8 without a mark, and treats anything else as Windows-1252. Codificar reverses this,
 * falling back to UTF-16LE when Windows-1252 cannot carry the text unchanged. An odd trailing byte
 * of a UTF-16 file is kept aside and appended back on writing.
 */
#include "settings/Codificacion.h"

#include "base/Texto.h"

#include <cstddef>
#include <utility>

namespace settings {

namespace {

// 0x80..0x9F of Windows-1252. The five bytes it leaves undefined map to the C1 controls, as Windows
// does, so that every byte survives a read and a write.
constexpr char32_t kAnsi80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Converted in place, from the end backwards: the text only grows, so no second copy of a big file is needed.
void DesdeAnsi(std::string& texto)
{
    // First pass counts the growth: each byte from 0xA0 up becomes two UTF-8 bytes (+1), and each
    // 0x80..0x9F byte becomes two or three (+1 or +2), depending on its table value.
    std::size_t extra = 0;
    for (const char c : texto) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) extra += (u >= 0xA0 || kAnsi80[u - 0x80] < 0x800) ? 1 : 2;
    }
    // Pure ASCII is already UTF-8 and is left untouched.
    if (extra == 0) return;
    std::size_t leer = texto.size();
    texto.resize(texto.size() + extra);
    std::size_t escribir = texto.size();
    char* p = texto.data();
    // Writing never overtakes reading: the gap between the write and read positions is the growth
    // still owed, so unread bytes are never overwritten.
    while (leer > 0) {
        const unsigned char u = static_cast<unsigned char>(p[--leer]);
        if (u < 0x80) {
            p[--escribir] = static_cast<char>(u);
            continue;
        }
        // A byte from 0xA0 up is its own code point, e.g. 0xE9 is written as 0xC3 0xA9.
        const char32_t cp = u < 0xA0 ? kAnsi80[u - 0x80] : char32_t {u};
        if (cp < 0x800) {
            p[--escribir] = static_cast<char>(0x80 | (cp & 0x3F));
            p[--escribir] = static_cast<char>(0xC0 | (cp >> 6));
        } else {
            p[--escribir] = static_cast<char>(0x80 | (cp & 0x3F));
            p[--escribir] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            p[--escribir] = static_cast<char>(0xE0 | (cp >> 12));
        }
    }
}

std::string DesdeUtf16(const std::string& bytes, std::size_t desde, bool granEndian, std::string& colaImpar)
{
    std::string texto;
    // An odd last byte is not a unit; it is returned in colaImpar.
    const std::size_t pares = (bytes.size() - desde) / 2;
    texto.reserve(pares * 3 / 2 + 16);
    const std::size_t alto = granEndian ? 0 : 1;
    const auto unidad = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[desde + 2 * k + (1 - alto)])
            | (static_cast<unsigned char>(bytes[desde + 2 * k + alto]) << 8));
    };
    for (std::size_t k = 0; k < pares; ++k) {
        const char32_t u = unidad(k);
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. Any other unit is passed to AnadirUtf8 alone.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < pares) {
            const char32_t v = unidad(k + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                base::AnadirUtf8(texto, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++k;
                continue;
            }
        }
        base::AnadirUtf8(texto, u);
    }
    colaImpar = bytes.substr(desde + 2 * pares);
    return texto;
}

// Fails on invalid UTF-8 or on any character outside Latin-1 and the table; Codificar then writes
// UTF-16.
bool HaciaAnsi(std::string_view texto, std::string& salida)
{
    salida.clear();
    salida.reserve(texto.size());
    char32_t cp;
    for (std::size_t i = 0; i < texto.size();) {
        if (!base::LeerCaracterUtf8(texto, i, cp)) return false;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            salida += static_cast<char>(cp);
            continue;
        }
        std::size_t k = 0;
        while (k < 32 && kAnsi80[k] != cp)
            ++k;
        if (k == 32) return false;
        salida += static_cast<char>(0x80 + k);
    }
    return true;
}

std::string HaciaUtf16(std::string_view texto, bool granEndian)
{
    // The output always starts with a byte order mark matching the chosen byte order.
    std::string salida = granEndian ? "\xFE\xFF" : "\xFF\xFE";
    salida.reserve(texto.size() * 2 + 2);
    const auto unidad = [&](char32_t u) {
        const char bajo = static_cast<char>(u & 0xFF);
        const char alto = static_cast<char>((u >> 8) & 0xFF);
        salida += granEndian ? alto : bajo;
        salida += granEndian ? bajo : alto;
    };
    char32_t cp;
    for (std::size_t i = 0; i < texto.size();) {
        // Each undecodable byte becomes U+FFFD, and the read moves on one byte.
        if (!base::LeerCaracterUtf8(texto, i, cp, true)) {
            cp = 0xFFFD;
            ++i;
        }
        // Characters above the BMP are split into a pair: 0x1F600 gives D83D and DE00.
        if (cp >= 0x10000) {
            unidad(0xD800 + ((cp - 0x10000) >> 10));
            unidad(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unidad(cp);
        }
    }
    return salida;
}

} // namespace

TextoFichero Decodificar(std::string&& bytes)
{
    TextoFichero f;
    // The UTF-16 marks are checked first; the UTF-8 mark is removed from the text, and marcaUtf8
    // makes Codificar put it back.
    const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (le || be) {
        f.codificacion = be ? Codificacion::Utf16BE : Codificacion::Utf16LE;
        f.texto = DesdeUtf16(bytes, 2, be, f.colaImpar);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        f.codificacion = Codificacion::Utf8;
        f.marcaUtf8 = true;
        bytes.erase(0, 3);
        f.texto = std::move(bytes);
    } else {
        bool alto = false;
        // Stops at the first byte of 0x80 or above; without one, there is nothing to convert.
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) {
                alto = true;
                break;
            }
        // Plain ASCII counts as Windows-1252, so that a character written into it later stays
        // readable by Windows too.
        if (alto && base::EsUtf8(bytes)) {
            f.codificacion = Codificacion::Utf8;
        } else if (alto) {
            DesdeAnsi(bytes);
        }
        f.texto = std::move(bytes);
    }
    return f;
}

BytesFichero Codificar(const TextoFichero& f)
{
    BytesFichero r {{}, f.codificacion};
    switch (f.codificacion) {
    case Codificacion::Utf8:
        r.bytes = f.marcaUtf8 ? "\xEF\xBB\xBF" + f.texto : f.texto;
        break;
    case Codificacion::Ansi:
        // Windows-1252 bytes that happen to form UTF-8 (beyond ASCII) would be read back as UTF-8, changing
        // every such value, written or not; they go as UTF-16 too.
        if (HaciaAnsi(f.texto, r.bytes) && (r.bytes == f.texto || !base::EsUtf8(r.bytes))) break;
        // Windows-1252 cannot hold some character: UTF-16 with its mark loses nothing and Windows reads it.
        r.codificacion = Codificacion::Utf16LE;
        r.bytes = HaciaUtf16(f.texto, false);
        break;
    case Codificacion::Utf16LE:
    case Codificacion::Utf16BE:
        // The kept odd byte goes back after the text, so a UTF-16 file round-trips byte for byte.
        r.bytes = HaciaUtf16(f.texto, f.codificacion == Codificacion::Utf16BE) + f.colaImpar;
        break;
    }
    return r;
}

} // namespace settings
