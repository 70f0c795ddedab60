// The stored amounts against an independent reading of their rule: the shortest decimal texts of two doubles
// multiplied digit by digit, the product rounded to the cent half away from zero, beyond 10^18 cents the bound.
// Any two doubles, infinities and NaN included, and never undefined behaviour on the way.

#include "invoice/Centimos.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Decimales
{
    bool negativo = false;
    std::vector<int> digitos; // most significant first
    int exponente = 0; // value = digitos x 10^exponente
};

Decimales Leer(double valor)
{
    char texto[64];
    char* const fin = std::to_chars(texto, texto + sizeof texto - 1, valor, std::chars_format::scientific).ptr;
    *fin = '\0';
    Decimales d;
    const char* p = texto;
    if (*p == '-') {
        d.negativo = true;
        ++p;
    }
    int decimales = 0;
    bool fraccion = false;
    for (; p < fin && *p != 'e'; ++p) {
        if (*p == '.') {
            fraccion = true;
            continue;
        }
        d.digitos.push_back(*p - '0');
        if (fraccion) ++decimales;
    }
    d.exponente = std::atoi(p + 1) - decimales;
    return d;
}

// Cents of a x b as decimal digits, or nothing past the bound.
invoice::Centimos Referencia(double a, double b)
{
    const Decimales x = Leer(a), y = Leer(b);
    std::vector<int> producto(x.digitos.size() + y.digitos.size(), 0);
    for (std::size_t i = x.digitos.size(); i-- > 0;)
        for (std::size_t j = y.digitos.size(); j-- > 0;)
            producto[i + j + 1] += x.digitos[i] * y.digitos[j];
    for (std::size_t k = producto.size(); k-- > 1;) {
        producto[k - 1] += producto[k] / 10;
        producto[k] %= 10;
    }
    // Cents: the product x 10^(exponente + 2); the digit after the cut decides the rounding.
    const int exponente = x.exponente + y.exponente + 2;
    const int largo = static_cast<int>(producto.size());
    const int enteros = largo + exponente; // digits of the cents before the cut
    bool cero = true;
    for (int d : producto)
        cero = cero && d == 0;
    const invoice::Centimos tope = invoice::kMaxCentimos;
    const bool negativo = !cero && x.negativo != y.negativo;
    if (cero) return 0;
    unsigned long long cent = 0;
    bool pasa = false;
    for (int k = 0; k < enteros; ++k) {
        const int d = k < largo ? producto[static_cast<std::size_t>(k)] : 0;
        if (cent > (static_cast<unsigned long long>(tope) - static_cast<unsigned long long>(d)) / 10) {
            pasa = true;
            break;
        }
        cent = cent * 10 + static_cast<unsigned long long>(d);
    }
    if (!pasa && enteros >= 0 && enteros < largo && producto[static_cast<std::size_t>(enteros)] >= 5) ++cent;
    if (pasa || cent > static_cast<unsigned long long>(tope)) cent = static_cast<unsigned long long>(tope);
    return negativo ? -static_cast<invoice::Centimos>(cent) : static_cast<invoice::Centimos>(cent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    if (tamano < 2 * sizeof(double)) return 0;
    double a = 0, b = 0;
    std::memcpy(&a, datos, sizeof a);
    std::memcpy(&b, datos + sizeof a, sizeof b);
    const invoice::Centimos r = invoice::RedondearProducto(a, b);
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return 0;
    const invoice::Centimos esperado = Referencia(a, b);
    if (r != esperado) {
        std::fprintf(stderr, "%.17g x %.17g: %lld, esperado %lld\n", a, b, static_cast<long long>(r),
            static_cast<long long>(esperado));
        std::abort();
    }
    // A finite value always has a text of up to eight decimals, and never a negative zero.
    const std::string texto = invoice::TextoDecimales(a, 2, 8);
    if (texto.empty() || (texto.front() == '-' && texto.find_first_not_of("-0.") == std::string::npos)) std::abort();
    return 0;
}
