/*
 * Finds the order of day, month and year in the user's short date form, and the separator between
 * them. Each pattern reader turns a system pattern into a string of part letters (D, M, A),
 * merging repeated parts, and keeps the first literal character that follows the first part.
 * Componer turns that string into a FormatoFecha and falls back to the default for any other
 * sequence. FormatoFechaRegional asks the system for its pattern and puts LC_TIME back as it found
 * it.
 */
#include "base/Regional.h"

#include <clocale>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace base {

namespace {

bool EsDigito(char c)
{
    return c >= '0' && c <= '9';
}

// Order from the sequence of parts as they appear ("DMA", "MDA", "AMD"); other orders are not short dates.
FormatoFecha Componer(const std::string& partes, char separador)
{
    FormatoFecha f;
    if (partes == "MDA")
        f.orden = OrdenFecha::MDA;
    else if (partes == "AMD")
        f.orden = OrdenFecha::AMD;
    else if (partes != "DMA")
        return FormatoFecha {};
    const unsigned char s = static_cast<unsigned char>(separador);
    // Only a printable ASCII character that is not a digit is kept as the separator. A blank, a
    // control character, a digit, a byte of a multibyte character or 0 (none seen) all give "/".
    f.separador = s > ' ' && s < 0x7f && !EsDigito(separador) ? separador : '/';
    return f;
}

#ifndef _WIN32
bool EsLocaleC(std::string_view nombre)
{
    return nombre == "C" || nombre == "POSIX" || nombre.starts_with("C.");
}
#endif

} // namespace

FormatoFecha FormatoDesdePatronPosix(std::string_view patron)
{
    std::string partes;
    char separador = 0;
    bool separadorVisto = false;
    for (std::size_t i = 0; i < patron.size(); ++i) {
        const char c = patron[i];
        if (c != '%') {
            // Only the first literal after the first part is taken: "%d.%m.%Y" gives "."; text
            // before any part is ignored.
            if (partes.size() == 1 && !separadorVisto) {
                separador = c;
                separadorVisto = true;
            }
            continue;
        }
        ++i;
        // Flags, a width and the E and O modifiers between "%" and the conversion letter are
        // skipped, so "%-d" and "%Ey" read as d and y.
        while (i < patron.size()
            && (patron[i] == '-' || patron[i] == '_' || patron[i] == '0' || patron[i] == '^' || patron[i] == '#'
                || patron[i] == 'E' || patron[i] == 'O' || EsDigito(patron[i])))
            ++i;
        // A lone "%" at the end stops the reading, and what was gathered so far is used.
        if (i >= patron.size()) break;
        switch (patron[i]) {
        case 'd':
        case 'e':
            partes.push_back('D');
            break;
        case 'm':
            partes.push_back('M');
            break;
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
        case 'g':
            // %C%y is one year
            if (partes.empty() || partes.back() != 'A') partes.push_back('A');
            break;
        case 'D':
            // %D and %F are whole dates by themselves, month/day/year and year-month-day, so they
            // decide the result at once.
            return FormatoFecha {OrdenFecha::MDA, '/'};
        case 'F':
            return FormatoFecha {OrdenFecha::AMD, '-'};
        default:
            break;
        }
    }
    return Componer(partes, separador);
}

FormatoFecha FormatoDesdePatronWindows(std::string_view patron)
{
    std::string partes;
    char separador = 0;
    bool separadorVisto = false;
    bool entreComillas = false;
    for (std::size_t i = 0; i < patron.size(); ++i) {
        const char c = patron[i];
        if (c == '\'') {
            entreComillas = !entreComillas;
            // A quote right after the first part marks the separator as seen without taking one.
            // "d' de 'MMMM' de 'yyyy" leaves separador at 0, so Componer gives DMA with "/".
            if (partes.size() == 1 && !separadorVisto) separadorVisto = true; // quoted text: no one-character separator
            continue;
        }
        char parte = 0;
        if (!entreComillas) parte = c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'A' : 0;
        if (parte != 0) {
            // Runs such as "dd" or "yyyy" give one letter each, so "d/M/yyyy" and "dd/MM/yyyy"
            // both give "DMA".
            if (partes.empty() || partes.back() != parte) partes.push_back(parte);
            continue;
        }
        if (c == 'g' && !entreComillas) continue; // era
        if (partes.size() == 1 && !separadorVisto) {
            separador = c;
            separadorVisto = true;
        }
    }
    return Componer(partes, separador);
}

FormatoFecha FormatoFechaRegional()
{
#ifdef _WIN32
    wchar_t buf[LOCALE_NAME_MAX_LENGTH * 2] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, buf, static_cast<int>(std::size(buf))) <= 0)
        return FormatoFecha {};
    std::string patron;
    for (const wchar_t* w = buf; *w; ++w)
        patron.push_back(*w < 0x80 ? static_cast<char>(*w) : '?');
    return FormatoDesdePatronWindows(patron);
#else
    const char* actual = std::setlocale(LC_TIME, nullptr);
    // The name is copied before the next setlocale call, which may overwrite the string this call
    // returned.
    const std::string previo = actual ? actual : "C";
    FormatoFecha f;
    const char* nombre = std::setlocale(LC_TIME, "");
    // A failed setlocale, or a C or POSIX locale, leaves the default day/month/year with "/".
    if (nombre && !EsLocaleC(nombre)) f = FormatoDesdePatronPosix(nl_langinfo(D_FMT));
    // The rest of the program keeps the locale it had.
    std::setlocale(LC_TIME, previo.c_str());
    return f;
#endif
}

} // namespace base
