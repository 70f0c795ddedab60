#pragma once
// Control digits of the Spanish account code (CCC) and the IBAN.

#include "base/Errores.h"
#include "invoice/Invoice.h"

#include <string>
#include <string_view>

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

} // namespace banking
