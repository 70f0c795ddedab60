#include "invoice/Redondeo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace invoice {
namespace {

// Cents of |valor| straight from the double when the third decimal is clearly away from a half: the
// product carries at most half an ulp of error and the 18-digit expansion differs from the value by less
// than 1e-16 relative, both far inside the margin. Near a half the decimal expansion decides.
bool CentimosRapidos(double valor, unsigned long long& cent)
{
    const double a = std::fabs(valor);
    if (!(a < 1e13)) return false;
    const double y = a * 100;
    const double piso = std::floor(y);
    const double f = y - piso;
    if (std::fabs(f - 0.5) <= y * 1e-14 + 1e-300) return false;
    cent = static_cast<unsigned long long>(piso) + (f > 0.5 ? 1 : 0);
    return true;
}

// Cents of |valor| rounded half away from zero, as decimal digits without leading zeros ("0" for none).
std::string Centimos(double valor)
{
    if (unsigned long long c; CentimosRapidos(valor, c)) return std::to_string(c);
    char buf[40];
    // 18 significant digits: d.ddddddddddddddddde±XX
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(valor));
    std::string digitos;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digitos.push_back(*p);
    const int exponente = std::atoi(p + 1);
    // Digit i weighs 10^(exponente - i); the cents are the digits down to weight 10^-2.
    const int n = exponente + 3;
    if (n < 0) return "0";
    std::string cent = digitos.substr(0, static_cast<size_t>(std::min<int>(n, 18)));
    if (n > 18) cent.append(static_cast<size_t>(n - 18), '0');
    if (n < 18 && digitos[static_cast<size_t>(n)] >= '5') {
        int i = static_cast<int>(cent.size()) - 1;
        for (; i >= 0 && cent[static_cast<size_t>(i)] == '9'; --i)
            cent[static_cast<size_t>(i)] = '0';
        if (i < 0)
            cent.insert(cent.begin(), '1');
        else
            ++cent[static_cast<size_t>(i)];
    }
    const auto primero = cent.find_first_not_of('0');
    return primero == std::string::npos ? "0" : cent.substr(primero);
}

} // namespace

std::string TextoRedondeado2(double valor, char separadorDecimal, const char* separadorMiles)
{
    const std::string cent = std::isfinite(valor) ? Centimos(valor) : "0";
    std::string entero = cent.size() > 2 ? cent.substr(0, cent.size() - 2) : "0";
    std::string fraccion = cent.size() >= 2 ? cent.substr(cent.size() - 2) : "0" + cent;
    const std::string_view miles(separadorMiles);
    if (!miles.empty()) {
        std::string agrupado;
        const size_t n = entero.size();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) agrupado += miles;
            agrupado.push_back(entero[i]);
        }
        entero = std::move(agrupado);
    }
    std::string texto;
    if (valor < 0 && cent != "0") texto.push_back('-');
    texto += entero;
    texto.push_back(separadorDecimal);
    texto += fraccion;
    return texto;
}

double Redondear2(double valor)
{
    if (!std::isfinite(valor)) return valor;
    if (unsigned long long c; CentimosRapidos(valor, c)) {
        if (c == 0) return 0.0;
        const double r = static_cast<double>(c) / 100;
        return valor < 0 ? -r : r;
    }
    const std::string cent = Centimos(valor);
    if (cent == "0") return 0.0;
    const std::string texto = (valor < 0 ? "-" : "") + cent + "e-2";
    return std::strtod(texto.c_str(), nullptr);
}

double RedondearTasa(double tasa)
{
    return std::nearbyint(tasa);
}

} // namespace invoice
