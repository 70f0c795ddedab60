#include "invoice/Conversiones.h"

#include "invoice/Redondeo.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace invoice {
namespace {

bool EsBlanco(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool EsDigito(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Recortar(std::string_view t)
{
    while (!t.empty() && EsBlanco(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && EsBlanco(t.back()))
        t.remove_suffix(1);
    return t;
}

// Index just past the run of digits starting at `i`.
std::size_t FinDigitos(std::string_view t, std::size_t i)
{
    while (i < t.size() && EsDigito(t[i]))
        ++i;
    return i;
}

bool SoloDigitos(std::string_view t)
{
    return !t.empty() && FinDigitos(t, 0) == t.size();
}

int ValorDigitos(std::string_view t)
{
    int v = 0;
    for (char c : t)
        v = v * 10 + (c - '0');
    return v;
}

} // namespace

std::optional<double> TextoANumero(std::string_view texto)
{
    const std::string_view t = Recortar(texto);
    std::size_t i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    const std::size_t inicioEntero = i;
    i = FinDigitos(t, i);
    const std::string_view entero = t.substr(inicioEntero, i - inicioEntero);
    if (entero.empty()) return std::nullopt;
    std::string_view fraccion;
    if (i < t.size() && t[i] == ',') {
        const std::size_t inicio = ++i;
        i = FinDigitos(t, i);
        fraccion = t.substr(inicio, i - inicio);
        if (fraccion.empty()) return std::nullopt;
    }
    std::string_view exponente;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        const std::size_t inicio = ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t digitos = i;
        i = FinDigitos(t, i);
        if (i == digitos) return std::nullopt;
        exponente = t.substr(inicio, i - inicio);
    }
    if (i != t.size()) return std::nullopt;

    // from_chars reads the C form whatever the process locale says.
    std::string c;
    c.reserve(t.size());
    if (negativo) c.push_back('-');
    c.append(entero);
    if (!fraccion.empty()) c.append(".").append(fraccion);
    if (!exponente.empty()) c.append("e").append(exponente);
    double valor = 0;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), valor);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to hold reads as 0, as in the old number routines; too large is refused.
        const std::string digitos = std::string(entero).append(fraccion);
        const auto primero = digitos.find_first_not_of('0');
        long long exp = 0;
        for (char e : exponente)
            if (EsDigito(e) && exp < 1000000000) exp = exp * 10 + (e - '0');
        if (!exponente.empty() && exponente.front() == '-') exp = -exp;
        const long long magnitud = static_cast<long long>(entero.size()) - 1 - static_cast<long long>(primero) + exp;
        if (magnitud < 0) return 0.0;
        return std::nullopt;
    }
    if (r.ec != std::errc() || r.ptr != c.data() + c.size() || !std::isfinite(valor)) return std::nullopt;
    return valor;
}

std::optional<long long> TextoAEntero(std::string_view texto)
{
    std::string_view t = Recortar(texto);
    bool negativo = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negativo = t.front() == '-';
        t.remove_prefix(1);
    }
    if (!SoloDigitos(t)) return std::nullopt;
    std::string c = negativo ? "-" : "";
    c.append(t);
    long long valor = 0;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), valor);
    if (r.ec != std::errc() || r.ptr != c.data() + c.size()) return std::nullopt;
    return valor;
}

std::string FormatearPantalla(double valor)
{
    return TextoRedondeado2(valor, ',', ".");
}

std::string FormatearGeneral(double valor)
{
    if (std::isnan(valor)) return "NAN";
    if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
    if (valor == 0) return "0";

    // 18 significant digits, then 15 with halves away from zero, like the other roundings of the program.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(valor));
    std::string digitos;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (EsDigito(*p)) digitos.push_back(*p);
    int exponente = std::atoi(p + 1);
    std::string d = digitos.substr(0, 15);
    if (digitos[15] >= '5') {
        int i = 14;
        for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i)
            d[static_cast<std::size_t>(i)] = '0';
        if (i < 0) {
            d.insert(d.begin(), '1');
            d.pop_back();
            ++exponente;
        } else {
            ++d[static_cast<std::size_t>(i)];
        }
    }
    d.erase(d.find_last_not_of('0') + 1);

    std::string texto = valor < 0 ? "-" : "";
    const int enteros = exponente + 1;
    if (enteros > 15 || enteros < -3) {
        texto.push_back(d[0]);
        if (d.size() > 1) texto.append(",").append(d, 1);
        texto.push_back('E');
        texto += std::to_string(exponente);
    } else if (enteros <= 0) {
        texto.append("0,").append(static_cast<std::size_t>(-enteros), '0').append(d);
    } else if (d.size() <= static_cast<std::size_t>(enteros)) {
        texto.append(d).append(static_cast<std::size_t>(enteros) - d.size(), '0');
    } else {
        texto.append(d, 0, static_cast<std::size_t>(enteros)).append(",").append(d, static_cast<std::size_t>(enteros));
    }
    return texto;
}

namespace {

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
    f.separador = s > ' ' && s < 0x7f && !EsDigito(separador) ? separador : '/';
    return f;
}

bool EsLocaleC(std::string_view nombre)
{
    return nombre == "C" || nombre == "POSIX" || nombre.starts_with("C.");
}

} // namespace

FormatoFecha FormatoDesdePatronPosix(std::string_view patron)
{
    std::string partes;
    char separador = 0;
    bool separadorVisto = false;
    for (std::size_t i = 0; i < patron.size(); ++i) {
        const char c = patron[i];
        if (c != '%') {
            if (partes.size() == 1 && !separadorVisto) {
                separador = c;
                separadorVisto = true;
            }
            continue;
        }
        ++i;
        while (i < patron.size()
            && (patron[i] == '-' || patron[i] == '_' || patron[i] == '0' || patron[i] == '^' || patron[i] == '#'
                || patron[i] == 'E' || patron[i] == 'O' || EsDigito(patron[i])))
            ++i;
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
            if (partes.size() == 1 && !separadorVisto) separadorVisto = true; // quoted text: no one-character separator
            continue;
        }
        char parte = 0;
        if (!entreComillas) parte = c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'A' : 0;
        if (parte != 0) {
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
    const std::string previo = actual ? actual : "C";
    FormatoFecha f;
    const char* nombre = std::setlocale(LC_TIME, "");
    if (nombre && !EsLocaleC(nombre)) f = FormatoDesdePatronPosix(nl_langinfo(D_FMT));
    // The rest of the program keeps the locale it had.
    std::setlocale(LC_TIME, previo.c_str());
    return f;
#endif
}

std::optional<Fecha> TextoAFecha(std::string_view texto, const FormatoFecha& formato, const Fecha& hoy)
{
    const std::string_view t = Recortar(texto);
    std::string_view partes[3];
    std::size_t inicio = 0;
    for (int n = 0; n < 3; ++n) {
        const std::size_t fin = n < 2 ? t.find(formato.separador, inicio) : t.size();
        if (fin == std::string_view::npos) return std::nullopt;
        partes[n] = t.substr(inicio, fin - inicio);
        if (!SoloDigitos(partes[n])) return std::nullopt;
        inicio = fin + 1;
    }
    std::string_view d, m, a;
    switch (formato.orden) {
    case OrdenFecha::DMA:
        d = partes[0], m = partes[1], a = partes[2];
        break;
    case OrdenFecha::MDA:
        m = partes[0], d = partes[1], a = partes[2];
        break;
    case OrdenFecha::AMD:
        a = partes[0], m = partes[1], d = partes[2];
        break;
    }
    if (d.size() > 2 || m.size() > 2 || (a.size() != 2 && a.size() != 4)) return std::nullopt;
    int anio = ValorDigitos(a);
    if (a.size() == 2) {
        const int desde = static_cast<int>(hoy.year()) - 50;
        anio += desde / 100 * 100;
        if (anio < desde) anio += 100;
    }
    if (anio < 1) return std::nullopt;
    const Fecha f {std::chrono::year {anio}, std::chrono::month {static_cast<unsigned>(ValorDigitos(m))},
        std::chrono::day {static_cast<unsigned>(ValorDigitos(d))}};
    if (!f.ok()) return std::nullopt;
    return f;
}

std::optional<Fecha> FechaTecleada(std::string_view texto, const Fecha& hoy)
{
    std::string t(Recortar(texto));
    if (SoloDigitos(t)) {
        if (t.size() != 6 && t.size() != 8) return std::nullopt;
        t = t.substr(0, 2) + '/' + t.substr(2, 2) + '/' + t.substr(4);
    }
    for (char& c : t)
        if (c == '-' || c == '.') c = '/';
    return TextoAFecha(t, FormatoFecha {OrdenFecha::DMA, '/'}, hoy);
}

std::string FechaATexto(const Fecha& fecha, const FormatoFecha& formato)
{
    char d[8], m[8], a[16];
    std::snprintf(d, sizeof d, "%02u", static_cast<unsigned>(fecha.day()));
    std::snprintf(m, sizeof m, "%02u", static_cast<unsigned>(fecha.month()));
    std::snprintf(a, sizeof a, "%04d", static_cast<int>(fecha.year()));
    const std::string s(1, formato.separador);
    switch (formato.orden) {
    case OrdenFecha::MDA:
        return m + s + d + s + a;
    case OrdenFecha::AMD:
        return a + s + m + s + d;
    case OrdenFecha::DMA:
        break;
    }
    return d + s + m + s + a;
}

std::string ErrorFecha(std::string_view texto)
{
    return "'" + std::string(texto) + "' no es una fecha válida";
}

Fecha Hoy()
{
    const std::time_t ahora = std::time(nullptr);
    std::tm tm {};
#ifdef _WIN32
    localtime_s(&tm, &ahora);
#else
    localtime_r(&ahora, &tm);
#endif
    return Fecha {std::chrono::year {tm.tm_year + 1900}, std::chrono::month {static_cast<unsigned>(tm.tm_mon + 1)},
        std::chrono::day {static_cast<unsigned>(tm.tm_mday)}};
}

} // namespace invoice
