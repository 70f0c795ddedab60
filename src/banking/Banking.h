#pragma once
// Control digits of the Spanish account code (CCC) and the IBAN.

#include "base/Errores.h"
#include "invoice/Invoice.h"

#include <string>
#include <string_view>
#include <vector>

namespace banking {

// Conversion error: a character read is not a digit (or a position is missing).
using ErrorConversion = base::ErrorConversion;

// 0..99: tens digit over entity+office (first 8 characters), units over the account (first 10).
int CalcularDC(std::string_view entidadOficina, std::string_view cuenta);
// "ES" + check digits + BBAN, or the empty text when the input is refused. Never throws.
std::string CalcularIBAN(std::string_view cuenta);
// The IBAN of the account's four parts as they stand, joined: an empty DC gives one over the other 18
// characters. The `iban` field is not read.
std::string IbanDeCuenta(const invoice::BankAccount& cuenta);
// ISO 13616 check of a complete IBAN (letters and digits only).
bool IbanValido(std::string_view iban);

// What is wrong with an account, in Spanish and naming the part: a part that is not all digits or not of its length
// (4, 4, 2 and 10), control digits that are not the ones the other parts give, an IBAN that is not the one of the
// four parts (or, with no parts, an IBAN whose check digits fail). Empty for a right account, and for one without
// parts or IBAN (which the generate button refuses on its own).
std::vector<std::string> ProblemasCuenta(const invoice::BankAccount& cuenta);
// The account as the window leaves it once a part is left: empty control digits computed and the IBAN derived, when
// the parts are all digits of their lengths. `problema` gets the first of ProblemasCuenta once entity, office and
// number are all there, so that nobody is told off halfway through typing them.
invoice::BankAccount CompletarCuenta(const invoice::BankAccount& cuenta, std::string& problema);

} // namespace banking
