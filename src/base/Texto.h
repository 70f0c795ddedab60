#pragma once
// Text helpers for UTF-8 text held in std::string: trimming, and reading, counting and cutting characters so
// that a cut never splits one.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The blanks of INI lines, import values and desktop entries.
inline constexpr std::string_view kEspacioYTab = " \t";

// Without the characters of `blancos` at the start, at the end, or at both ends.
std::string_view RecortarInicio(std::string_view texto, std::string_view blancos = kEspacioYTab);
std::string_view RecortarFinal(std::string_view texto, std::string_view blancos = kEspacioYTab);
std::string_view Recortar(std::string_view texto, std::string_view blancos = kEspacioYTab);
// Without the full stops, blanks and line breaks at its end, as a system's text is put inside a message.
std::string_view SinCola(std::string_view texto);
// Without blanks and control characters (every byte up to the space) at both ends, as a number or a path
// typed by a user is read.
std::string_view RecortarControles(std::string_view texto);

// A byte that continues a UTF-8 sequence (10xxxxxx).
constexpr bool EsContinuacionUtf8(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters of the text, counted on the bytes that start one (so a broken byte counts as one).
std::size_t LargoUtf8(std::string_view texto);
// The first `maximo` characters, counted as LargoUtf8 counts them.
std::string_view CortarUtf8(std::string_view texto, std::size_t maximo);

// Reads one well-formed character at `i` into `cp` and moves `i` past it; false (with `i` unchanged) for a
// broken, overlong or out-of-range sequence. Encoded UTF-16 surrogate halves (ED A0..BF xx) are accepted only
// with `sustitutos`.
bool LeerCaracterUtf8(std::string_view texto, std::size_t& i, char32_t& cp, bool sustitutos = false);
bool EsUtf8(std::string_view texto);
// The text with every byte that is not part of a well-formed character replaced by U+FFFD.
std::string Utf8Saneado(std::string_view texto);
void AnadirUtf8(std::string& destino, char32_t cp);

// `nombre` made fit for a file name on any system: control characters and / \ : * ? " < > | become "-". Empty
// when nothing is left but full stops, which would name a folder.
std::string NombreDeFichero(std::string_view nombre);

} // namespace base
