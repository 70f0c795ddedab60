// Amounts of the document against an independent reading of the same rule: the exact decimal value of the
// double rounded to 18 significant digits (halves to even), then to two decimals (halves away from zero).

#include "facturae/FormatosTexto.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Adds one unit at position `i` of a string of decimal digits; true when it carries out of the front.
bool SumarUno(std::string& digitos, std::size_t i)
{
    for (;;) {
        if (digitos[i] != '9') {
            ++digitos[i];
            return false;
        }
        digitos[i] = '0';
        if (i == 0) return true;
        --i;
    }
}

std::string Esperado(double valor)
{
    if (!std::isfinite(valor)) return "0.00";
    // Every double has a finite decimal expansion of at most 1074 decimals; glibc prints it exactly.
    static char buf[1500];
    std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(valor));
    std::string digitos;
    std::size_t enteros = 0;
    for (const char* p = buf; *p; ++p) {
        if (*p == '.')
            enteros = digitos.size();
        else
            digitos.push_back(*p);
    }
    // Two leading zeros leave room for carries out of the front.
    digitos.insert(0, "00");
    enteros += 2;

    const std::size_t primera = digitos.find_first_not_of('0');
    if (primera == std::string::npos) return "0.00";
    const std::size_t corte = primera + 18; // first digit beyond the 18 significant ones
    if (corte < digitos.size()) {
        const std::string resto = digitos.substr(corte);
        const std::size_t otra = resto.find_first_not_of('0', 1);
        const bool masDeMitad = resto[0] > '5' || (resto[0] == '5' && otra != std::string::npos);
        const bool mitad = resto[0] == '5' && otra == std::string::npos;
        const bool impar = (digitos[corte - 1] - '0') % 2 == 1;
        std::memset(digitos.data() + corte, '0', digitos.size() - corte);
        if (masDeMitad || (mitad && impar)) SumarUno(digitos, corte - 1);
    }
    // Two decimals, halves away from zero: the third decimal alone decides.
    std::string cent = digitos.substr(0, enteros + 2);
    if (digitos[enteros + 2] >= '5') SumarUno(cent, cent.size() - 1);
    std::string entero = cent.substr(0, enteros);
    const std::size_t nz = entero.find_first_not_of('0');
    entero = nz == std::string::npos ? "0" : entero.substr(nz);
    const std::string texto = entero + "." + cent.substr(enteros);
    return (valor < 0 && texto != "0.00" ? "-" : "") + texto;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    if (tamano < sizeof(double)) return 0;
    double valor;
    std::memcpy(&valor, datos, sizeof valor);
    // Besides the raw bits, values near cents and halves, where the rounding is decided.
    double valores[3] = {valor, valor, valor};
    if (tamano >= sizeof(double) + 4) {
        std::int32_t n;
        std::memcpy(&n, datos + sizeof(double), sizeof n);
        valores[1] = n / 1000.0;
        valores[2] = std::nextafter(n / 200.0, datos[0] & 1 ? 1e300 : -1e300);
    }
    for (const double v : valores) {
        const std::string obtenido = facturae::FormatearImporte(v);
        const std::string esperado = Esperado(v);
        if (obtenido != esperado) {
            std::fprintf(stderr, "%.17g (%a): '%s', se esperaba '%s'\n", v, v, obtenido.c_str(), esperado.c_str());
            std::abort();
        }
    }
    return 0;
}
