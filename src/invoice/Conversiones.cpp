/*
 * Reads and writes numbers and dates in the Spanish form: a decimal comma, dots grouping
 * thousands, and day/month/year dates. TextoANumero is the strict reader the others end in.
 * LeerPantalla strips the grouping dots before calling it, and FechaTecleada brings typed dates to
 * "dd/mm/yy" before TextoAFecha. Numbers are written to two decimals, to two to eight decimals, or
 * to fifteen significant digits.
 */
#include "invoice/Conversiones.h"

#include "invoice/Centimos.h"
#include "invoice/Redondeo.h"

#include "base/Texto.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace invoice {
namespace {

bool EsDigito(char c)
{
    return c >= '0' && c <= '9';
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

// Accepts an optional sign, at least one digit, an optional comma followed by at least one digit,
// and an optional E exponent with digits. "1,", ",5", "1.5" and "1e" all give nothing.
std::optional<double> TextoANumero(std::string_view texto)
{
    const std::string_view t = base::RecortarControles(texto);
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
    // magnitud is the power of ten of the first non-zero digit. "0,000001E-400" gives 1 - 1 - 6 -
    // 400 = -406, which reads as 0. "1E400" gives 400 and is refused. The exponent's digits stop
    // accumulating past 10^9, so the sum cannot overflow.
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
    // The whole converted text must be consumed, and infinities are refused.
    if (r.ec != std::errc() || r.ptr != c.data() + c.size() || !std::isfinite(valor)) return std::nullopt;
    return valor;
}

// Only a sign and digits are accepted; from_chars refuses values beyond long long, which give
// nothing.
std::optional<long long> TextoAEntero(std::string_view texto)
{
    std::string_view t = base::RecortarControles(texto);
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

// 1234567.5 becomes "1234567.50" and then "1.234.567,50": dots go in at 4 and then 1, counting
// back from the comma. inicio keeps a dot from going right after a minus sign.
std::string FormatearDecimales(double valor)
{
    std::string texto = TextoDecimales(valor, 2, 8);
    if (texto.empty()) return FormatearPantalla(0);
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    std::size_t punto = texto.find('.');
    if (punto == std::string::npos) punto = texto.size();
    texto[punto] = ',';
    for (std::size_t i = punto; i > inicio + 3; i -= 3)
        texto.insert(i - 3, 1, '.');
    return texto;
}

std::optional<double> LeerPantalla(std::string_view texto)
{
    // A dot is taken only where it groups thousands: after one to three digits, then before every group of
    // exactly three, all in the whole part. "1.500,50" and "1500,50" are the same number; "12.50" is none, since
    // whoever typed it meant a decimal point this program does not read.
    const std::string_view t = base::Recortar(texto);
    // Text with no dot goes straight to the strict reader.
    if (t.find('.') == std::string_view::npos) return TextoANumero(t);
    std::size_t inicio = (!t.empty() && (t.front() == '-' || t.front() == '+')) ? 1 : 0;
    const std::size_t coma = t.find(',');
    const std::string_view entera = t.substr(inicio, coma == std::string_view::npos ? t.npos : coma - inicio);
    // A dot after the comma is refused.
    if (coma != std::string_view::npos && t.find('.', coma) != std::string_view::npos) return std::nullopt;
    std::size_t grupo = 0;
    bool primero = true;
    for (const char c : entera) {
        if (c == '.') {
            // "1.500,50" has groups of 1 and 3 and passes. "1234.567" is refused on its first
            // group of 4.
            if (grupo == 0 || grupo > 3 || (!primero && grupo != 3)) return std::nullopt;
            primero = false;
            grupo = 0;
        } else if (EsDigito(c)) {
            ++grupo;
        } else {
            return std::nullopt;
        }
    }
    // The last group must also be 3, so "12.50" and a trailing dot are refused.
    if (grupo != 3) return std::nullopt;
    std::string sinPuntos;
    sinPuntos.reserve(t.size());
    for (const char c : t)
        if (c != '.') sinPuntos.push_back(c);
    // The dots are dropped, while the sign and the comma are kept for the strict reader.
    return TextoANumero(sinPuntos);
}

// "%.17e" gives 18 significant digits. The 16th digit alone decides whether the first 15 round up.
// A carry through all nines, such as 999999999999999, becomes 100000000000000 with the exponent
// one higher. Trailing zeros are then dropped.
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
    // Beyond 15 whole digits, or with more than three zeros after the comma, the exponent form is
    // used: 1e-5 gives "1E-5". By contrast, 0.001234 gives "0,001234".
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

// Splits the text at formato.separador into three parts of digits only; the third runs to the end,
// so an extra separator makes it fail.
std::optional<Fecha> TextoAFecha(std::string_view texto, const FormatoFecha& formato, const Fecha& hoy)
{
    const std::string_view t = base::RecortarControles(texto);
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
    // Two-digit years fall in the 100 years from desde, which is 50 years before today's year.
    // With desde 1990, "95" gives 1995 and "20" gives 1920, moved up to 2020.
    if (a.size() == 2) {
        const int desde = static_cast<int>(hoy.year()) - 50;
        anio += desde / 100 * 100;
        if (anio < desde) anio += 100;
    }
    if (anio < 1) return std::nullopt;
    const Fecha f {std::chrono::year {anio}, std::chrono::month {static_cast<unsigned>(ValorDigitos(m))},
        std::chrono::day {static_cast<unsigned>(ValorDigitos(d))}};
    // ok() refuses day 0, month 13, a 31st in a 30-day month, and 29 February outside leap years.
    if (!f.ok()) return std::nullopt;
    return f;
}

// A run of 6 or 8 digits is read as DDMMYY or DDMMYYYY, so "010325" becomes "01/03/25". "-" and
// "." also count as slashes, and the order is always day, month, year.
std::optional<Fecha> FechaTecleada(std::string_view texto, const Fecha& hoy)
{
    std::string t(base::Recortar(texto));
    if (SoloDigitos(t)) {
        if (t.size() != 6 && t.size() != 8) return std::nullopt;
        t = t.substr(0, 2) + '/' + t.substr(2, 2) + '/' + t.substr(4);
    }
    for (char& c : t)
        if (c == '-' || c == '.') c = '/';
    return TextoAFecha(t, FormatoFecha {OrdenFecha::DMA, '/'}, hoy);
}

// Day and month are padded to two digits and the year to four, in the format's order.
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

// The local calendar date; the Windows call takes its arguments in the reverse order.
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
