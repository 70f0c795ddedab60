// Control digits on arbitrary text: an IBAN that is produced is always a valid one, and the account
// control digits are either a conversion error or a number of two digits.

#include "banking/Banking.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// ISO 7064 MOD 97-10 over the whole text at once, letters as 10..35.
bool Mod97(const std::string& iban)
{
    if (iban.size() < 4) return false;
    int r = 0;
    const auto sumar = [&r](int d) { r = (r * 10 + d) % 97; };
    for (const char c : iban.substr(4) + iban.substr(0, 4)) {
        if (c >= '0' && c <= '9') {
            sumar(c - '0');
        } else if (c >= 'A' && c <= 'Z') {
            sumar((c - 'A' + 10) / 10);
            sumar((c - 'A' + 10) % 10);
        } else {
            return false;
        }
    }
    return r == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);

    const std::string iban = banking::CalcularIBAN(texto);
    // The check digits are always right. The length is not bounded: a text of only a country code gives an
    // empty BBAN, and a BBAN of 31 to 34 characters makes an IBAN longer than 34, as the account text is
    // taken as given; IbanValido refuses both for their length alone.
    const bool longitudIban = iban.size() >= 5 && iban.size() <= 34;
    if (!iban.empty() && (!Mod97(iban) || (longitudIban && !banking::IbanValido(iban)))) {
        std::fprintf(stderr, "IBAN no válido: '%s'\n", iban.c_str());
        std::abort();
    }

    // The first byte says where the text is split into entity+office and account.
    const std::size_t corte = tamano == 0 ? 0 : datos[0] % (tamano + 1);
    try {
        const int dc = banking::CalcularDC(texto.substr(0, corte), texto.substr(corte));
        if (dc < 0 || dc > 99) {
            std::fprintf(stderr, "DC fuera de 0..99: %d\n", dc);
            std::abort();
        }
    } catch (const banking::ErrorConversion&) { }
    return 0;
}
