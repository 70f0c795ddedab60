#include "invoice/Centimos.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace invoice {
namespace {

__extension__ typedef unsigned __int128 Natural128;

// 10^n for 0 <= n <= 38, the largest power a 128-bit unsigned integer holds.
Natural128 Potencia10(int n)
{
    Natural128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

Centimos ConSigno(Natural128 magnitud, bool negativo)
{
    const auto c = static_cast<Centimos>(magnitud > static_cast<Natural128>(kMaxCentimos) ? kMaxCentimos : magnitud);
    return negativo ? -c : c;
}

// The cents of producto x 10^exponente: exact when the exponent is not negative, otherwise rounded half away from
// zero. |producto| < 2^127, the product of two int64.
Centimos ACentimos(Entero128 producto, int exponente)
{
    if (producto == 0) return 0;
    const bool negativo = producto < 0;
    const Natural128 m = negativo ? -static_cast<Natural128>(producto) : static_cast<Natural128>(producto);
    if (exponente >= 0) {
        // Past 10^18 nothing but a zero product stays within the bounds.
        if (exponente > 18) return ConSigno(static_cast<Natural128>(kMaxCentimos), negativo);
        const Natural128 p = Potencia10(exponente);
        if (m > static_cast<Natural128>(kMaxCentimos) / p)
            return ConSigno(static_cast<Natural128>(kMaxCentimos), negativo);
        return ConSigno(m * p, negativo);
    }
    // 10^39 / 2 is beyond any 128-bit product: all of it rounds to 0.
    if (exponente < -38) return 0;
    const Natural128 p = Potencia10(-exponente);
    Natural128 q = m / p;
    const Natural128 r = m % p;
    if (r >= p - r) ++q;
    return ConSigno(q, negativo);
}

// An infinity in a product: the bound, with the sign of the product.
Centimos Infinito(bool negativo)
{
    return negativo ? -kMaxCentimos : kMaxCentimos;
}

} // namespace

std::optional<Decimal> DecimalDe(double valor)
{
    if (!std::isfinite(valor)) return std::nullopt;
    if (valor == 0) return Decimal {};
    // Whole quantities and rates, the common case, without going through the text.
    if (std::fabs(valor) < 1e15 && valor == std::trunc(valor)) return Decimal {static_cast<std::int64_t>(valor), 0};
    // Shortest round-trip text, in the form "-d.ddde-05": at most 17 significant digits.
    char texto[40];
    const auto fin = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::scientific).ptr;
    const char* p = texto;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    std::int64_t mantisa = 0;
    int decimales = 0;
    bool enFraccion = false;
    for (; p < fin && *p != 'e'; ++p) {
        if (*p == '.') {
            enFraccion = true;
            continue;
        }
        mantisa = mantisa * 10 + (*p - '0');
        if (enFraccion) ++decimales;
    }
    int exponente = 0;
    if (p < fin) std::from_chars(p + (p[1] == '+' ? 2 : 1), fin, exponente);
    return Decimal {negativo ? -mantisa : mantisa, exponente - decimales};
}

Centimos RedondearCentimos(double valor)
{
    if (std::isnan(valor)) return 0;
    if (std::isinf(valor)) return Infinito(valor < 0);
    const Decimal d = *DecimalDe(valor);
    return ACentimos(d.mantisa, d.exponente + 2);
}

Centimos RedondearProducto(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return 0;
    if (std::isinf(a) || std::isinf(b)) return a == 0 || b == 0 ? 0 : Infinito((a < 0) != (b < 0));
    const Decimal x = *DecimalDe(a);
    const Decimal y = *DecimalDe(b);
    return ACentimos(static_cast<Entero128>(x.mantisa) * y.mantisa, x.exponente + y.exponente + 2);
}

Centimos Porcentaje(Centimos importe, double tasa)
{
    if (std::isnan(tasa)) return 0;
    if (std::isinf(tasa)) return importe == 0 ? 0 : Infinito((importe < 0) != (tasa < 0));
    const Decimal t = *DecimalDe(tasa);
    // importe / 100 euros x tasa / 100, in cents: importe x tasa x 10^-2.
    return ACentimos(static_cast<Entero128>(importe) * t.mantisa, t.exponente - 2);
}

Centimos PorcentajeCentesimas(Centimos importe, Centimos tasa)
{
    return ACentimos(static_cast<Entero128>(importe) * tasa, -4);
}

Centimos Acotar(Entero128 suma)
{
    if (suma > kMaxCentimos) return kMaxCentimos;
    if (suma < -kMaxCentimos) return -kMaxCentimos;
    return static_cast<Centimos>(suma);
}

double EnEuros(Centimos c)
{
    return static_cast<double>(c) / 100;
}

std::string TextoCentimos(Centimos c, char separadorDecimal)
{
    const auto magnitud = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
    std::string digitos = std::to_string(magnitud);
    if (digitos.size() < 3) digitos.insert(0, 3 - digitos.size(), '0');
    std::string texto = c < 0 ? "-" : "";
    texto.append(digitos, 0, digitos.size() - 2);
    texto.push_back(separadorDecimal);
    texto.append(digitos, digitos.size() - 2, 2);
    return texto;
}

std::string TextoDecimales(double valor, int minimo, int maximo)
{
    const std::optional<Decimal> d = DecimalDe(valor);
    if (!d) return {};
    const bool negativo = d->mantisa < 0;
    std::uint64_t m = negativo ? 0 - static_cast<std::uint64_t>(d->mantisa) : static_cast<std::uint64_t>(d->mantisa);
    int exponente = d->exponente;
    if (exponente < -maximo) {
        // At most 17 digits: cutting 19 or more leaves less than half a unit.
        const int corte = -maximo - exponente;
        if (corte > 18) {
            m = 0;
        } else {
            const auto p = static_cast<std::uint64_t>(Potencia10(corte));
            const std::uint64_t r = m % p;
            m = m / p + (r >= p - r ? 1 : 0);
        }
        exponente = -maximo;
    }
    std::string digitos = std::to_string(m);
    if (exponente > 0) digitos.append(static_cast<std::size_t>(exponente), '0');
    const auto decimales = static_cast<std::size_t>(exponente < 0 ? -exponente : 0);
    if (digitos.size() <= decimales) digitos.insert(0, decimales + 1 - digitos.size(), '0');
    std::string fraccion = digitos.substr(digitos.size() - decimales);
    while (fraccion.size() > static_cast<std::size_t>(minimo) && fraccion.back() == '0')
        fraccion.pop_back();
    if (fraccion.size() < static_cast<std::size_t>(minimo))
        fraccion.append(static_cast<std::size_t>(minimo) - fraccion.size(), '0');
    std::string texto = negativo && m != 0 ? "-" : "";
    texto.append(digitos, 0, digitos.size() - decimales);
    if (!fraccion.empty()) texto.append(".").append(fraccion);
    return texto;
}

} // namespace invoice
