/*
 * Computes and checks the control digits of Spanish account codes and IBANs, and reports what is
 * wrong with an account's parts. CalcularDC weighs the entity+office digits and the account digits
 * through DigitoControl. CalcularIBAN normalises free text, turns letters into numbers with
 * ADigitos and reduces them with Modulo97. IbanValido checks a finished IBAN with its own
 * digit-by-digit remainder. ProblemasCuenta validates each part's digits and length before any
 * control digit is computed. CompletarCuenta fills the DC and IBAN first and then asks
 * ProblemasCuenta.
 */
#include "banking/Banking.h"

#include "base/Texto.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace banking {

namespace {

// Read from the rightmost position leftwards.
constexpr std::array<int, 10> kPesos = {6, 3, 7, 9, 10, 5, 8, 4, 2, 1};

// CalcularIBAN counts this limit in characters and IbanValido in bytes; IbanValido accepts only
// ASCII letters and digits, so the two counts agree there.
constexpr std::size_t kMaximoIban = 34;

// The text cut into characters (UTF-8 sequences), so that positions and lengths count what the user sees.
std::vector<std::string_view> Caracteres(std::string_view texto)
{
    std::vector<std::string_view> caracteres;
    std::size_t i = 0;
    // Each lead byte starts a piece and the continuation bytes after it join that piece; because
    // fin starts at i + 1, a stray continuation byte at the start still becomes a piece of its
    // own.
    while (i < texto.size()) {
        std::size_t fin = i + 1;
        while (fin < texto.size() && base::EsContinuacionUtf8(texto[fin]))
            ++fin;
        caracteres.push_back(texto.substr(i, fin - i));
        i = fin;
    }
    return caracteres;
}

int Digito(const std::vector<std::string_view>& caracteres, std::size_t posicion)
{
    // posicion counts from 1. A position past the end reads as the empty text and throws the same
    // error as a non-digit. A multibyte character such as 'ñ' fails by its size.
    if (posicion > caracteres.size()) throw ErrorConversion("'' no es un valor entero válido");
    const std::string_view c = caracteres[posicion - 1];
    if (c.size() != 1 || c[0] < '0' || c[0] > '9')
        throw ErrorConversion("'" + std::string(c) + "' no es un valor entero válido");
    return c[0] - '0';
}

// Positions `cuantas` down to 1, weighted from the start of the table; 11 - sum mod 11, with 10 -> 1 and 11 -> 0.
int DigitoControl(std::string_view texto, std::size_t cuantas)
{
    const std::vector<std::string_view> caracteres = Caracteres(texto);
    int suma = 0;
    // k = 0 takes position `cuantas` with weight 6, so for eight positions the weights run
    // 6,3,7,9,10,5,8,4 from the eighth character back to the first; characters past `cuantas` are
    // ignored.
    for (std::size_t k = 0; k < cuantas; ++k)
        suma += Digito(caracteres, cuantas - k) * kPesos[k];
    // Example: sum 45 leaves 45 % 11 = 1, so d = 10, which is returned as 1; sum 44 leaves 0, so d
    // = 11, which is returned as 0. The result is always 0..9.
    const int d = 11 - suma % 11;
    if (d == 10) return 1;
    if (d == 11) return 0;
    return d;
}

bool EsLetra(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool EsDigito(char c)
{
    return c >= '0' && c <= '9';
}

// Nine-digit pieces: the remainder's text plus the next digits never exceeds nine digits.
int Modulo97(std::string_view digitos)
{
    std::size_t pos = std::min<std::size_t>(9, digitos.size());
    int r = std::stoi(std::string(digitos.substr(0, pos))) % 97;
    while (pos < digitos.size()) {
        // A two-digit remainder leaves room for seven more digits and a one-digit remainder for
        // eight, so each parsed number has at most nine digits and fits an int. Example:
        // '1234567890' gives 123456789 % 97 = 39, then '390' % 97 = 2.
        const std::size_t siguientes = std::min<std::size_t>(r >= 10 ? 7 : 8, digitos.size() - pos);
        r = std::stoi(std::to_string(r) + std::string(digitos.substr(pos, siguientes))) % 97;
        pos += siguientes;
    }
    return r;
}

std::string ADigitos(std::string_view texto)
{
    std::string digitos;
    // Each uppercase letter becomes its number, from 10 for 'A' (65 - 55) to 35 for 'Z', so 'ES'
    // gives '1428'; any other character is copied as it stands.
    for (const char c : texto) {
        if (EsLetra(c))
            digitos += std::to_string(c - 55);
        else
            digitos += c;
    }
    return digitos;
}

} // namespace

int CalcularDC(std::string_view entidadOficina, std::string_view cuenta)
{
    // Each half throws ErrorConversion when its first 8 or 10 characters are not all digits;
    // characters beyond those are ignored. Example: d1 = 4 and d2 = 7 give 47.
    const int d1 = DigitoControl(entidadOficina, 8);
    const int d2 = DigitoControl(cuenta, 10);
    return d1 * 10 + d2;
}

std::string CalcularIBAN(std::string_view cuenta)
{
    // Bytes up to the space, control characters included, are trimmed from both ends before the
    // length check, so padding never makes a text too long.
    while (!cuenta.empty() && static_cast<unsigned char>(cuenta.front()) <= ' ')
        cuenta.remove_prefix(1);
    while (!cuenta.empty() && static_cast<unsigned char>(cuenta.back()) <= ' ')
        cuenta.remove_suffix(1);
    if (cuenta.empty() || base::LargoUtf8(cuenta) > kMaximoIban) return {};

    std::string kept;
    // Lowercase ASCII letters are raised, and anything that is neither a letter nor a digit, such
    // as inner spaces or dashes, is dropped; 'es12 3' and 'ES123' give the same result.
    for (char c : cuenta) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (EsLetra(c) || EsDigito(c)) kept += c;
    }
    if (kept.empty()) return {};

    const auto letraEn = [&kept](std::size_t i) { return i < kept.size() && EsLetra(kept[i]); };
    std::string pais = "ES";
    std::string bban = kept;
    // Two leading letters are read as a country followed by check digits, and a letter in the
    // third or fourth place refuses the whole text; any other text is taken whole as a Spanish
    // BBAN.
    if (letraEn(0) && letraEn(1)) {
        if (letraEn(2) || letraEn(3)) return {};
        pais = kept.substr(0, 2);
        // The check digits that came with the text are replaced, never compared.
        bban = kept.size() > 4 ? kept.substr(4) : std::string();
    }

    // Example: BBAN '1234' gives '1234142800', whose remainder is 63, so the check digits are 98 -
    // 63 = 35 and the result is 'ES351234'. r is 0..96, so control is 2..98 and always has two
    // digits.
    const int r = Modulo97(ADigitos(bban + pais + "00"));
    const int control = 98 - r;
    std::string iban = pais;
    iban += static_cast<char>('0' + control / 10);
    iban += static_cast<char>('0' + control % 10);
    return iban + bban;
}

std::string IbanDeCuenta(const invoice::BankAccount& cuenta)
{
    return CalcularIBAN(cuenta.entidad + cuenta.oficina + cuenta.dc + cuenta.cuenta);
}

bool IbanValido(std::string_view iban)
{
    // Lengths are counted in bytes, and only uppercase letters pass, so a lowercase or spaced IBAN
    // is refused rather than normalised as CalcularIBAN would do.
    if (iban.size() < 5 || iban.size() > kMaximoIban) return false;
    if (!EsLetra(iban[0]) || !EsLetra(iban[1]) || !EsDigito(iban[2]) || !EsDigito(iban[3])) return false;
    for (const char c : iban) {
        if (!EsLetra(c) && !EsDigito(c)) return false;
    }
    const std::string reordenado = std::string(iban.substr(4)) + std::string(iban.substr(0, 4));
    // Digit by digit, independent of the piecewise reduction used to compute them.
    int r = 0;
    for (const char c : ADigitos(reordenado))
        r = (r * 10 + (c - '0')) % 97;
    return r == 1;
}

namespace {

bool SoloDigitos(std::string_view t)
{
    return std::all_of(t.begin(), t.end(), EsDigito);
}

// "la entidad ha de tener 4 dígitos; tiene 3", or empty when the part is right.
std::string ProblemaParte(const char* nombre, std::string_view parte, std::size_t largo)
{
    // An empty part passes the digit test and is then reported by its length, as 'tiene 0'.
    if (!SoloDigitos(parte)) return std::string(nombre) + " sólo puede tener dígitos: '" + std::string(parte) + "'";
    if (parte.size() != largo)
        return std::string(nombre) + " ha de tener " + std::to_string(largo) + " dígitos; tiene "
            + std::to_string(parte.size());
    return {};
}

std::string DosCifras(int n)
{
    // n must be 0..99; 7 gives '07'.
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

} // namespace

std::vector<std::string> ProblemasCuenta(const invoice::BankAccount& c)
{
    std::vector<std::string> r;
    // The IBAN is judged alone, by its check digits, only when all four parts are empty.
    const bool conPartes = !(c.entidad.empty() && c.oficina.empty() && c.dc.empty() && c.cuenta.empty());
    if (!conPartes) {
        if (!c.iban.empty() && !IbanValido(c.iban))
            r.push_back("Cuenta bancaria: los dígitos de control del IBAN " + c.iban + " no son correctos");
        return r;
    }
    // An empty DC is no part error here; the code below reports it with the value it should have.
    const std::string partes[] = {ProblemaParte("la entidad", c.entidad, 4), ProblemaParte("la oficina", c.oficina, 4),
        c.dc.empty() ? std::string() : ProblemaParte("los dígitos de control", c.dc, 2),
        ProblemaParte("el número de cuenta", c.cuenta, 10)};
    for (const std::string& p : partes)
        if (!p.empty()) r.push_back("Cuenta bancaria: " + p);
    // Part errors stop here, before CalcularDC, which would throw on a non-digit.
    if (!r.empty()) return r;
    const std::string dc = DosCifras(CalcularDC(c.entidad + c.oficina, c.cuenta));
    if (c.dc.empty())
        r.push_back("Cuenta bancaria: faltan los dígitos de control; deberían ser " + dc);
    else if (c.dc != dc)
        r.push_back("Cuenta bancaria: los dígitos de control " + c.dc + " no corresponden a la entidad, la oficina "
            + "y la cuenta; deberían ser " + dc + ". Revise la cuenta");
    // The IBAN is built from the DC as typed, even a wrong one, and compared as exact text, so
    // spaces or lowercase in the typed IBAN are reported as well.
    const std::string iban = IbanDeCuenta(c);
    if (c.iban != iban)
        r.push_back("Cuenta bancaria: el IBAN " + (c.iban.empty() ? std::string("(vacío)") : c.iban)
            + " no es el de la cuenta, que es " + iban);
    return r;
}

invoice::BankAccount CompletarCuenta(const invoice::BankAccount& cuenta, std::string& problema)
{
    invoice::BankAccount c = cuenta;
    problema.clear();
    const bool partesBien = SoloDigitos(c.entidad) && c.entidad.size() == 4 && SoloDigitos(c.oficina)
        && c.oficina.size() == 4 && SoloDigitos(c.cuenta) && c.cuenta.size() == 10
        && (c.dc.empty() || (SoloDigitos(c.dc) && c.dc.size() == 2));
    if (partesBien) {
        // When the parts are right, a typed IBAN is always replaced by the derived one, so only a
        // wrong typed DC can still be reported afterwards.
        if (c.dc.empty()) c.dc = DosCifras(CalcularDC(c.entidad + c.oficina, c.cuenta));
        c.iban = IbanDeCuenta(c);
    }
    if (!c.entidad.empty() && !c.oficina.empty() && !c.cuenta.empty()) {
        const std::vector<std::string> problemas = ProblemasCuenta(c);
        if (!problemas.empty()) problema = problemas.front();
    }
    return c;
}

} // namespace banking
