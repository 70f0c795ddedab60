#pragma once
// Small invoices for the document tests.

#include "invoice/Invoice.h"

#include <string>

namespace prueba {

// A stored line: its amounts as the line table computes them when it stores the row.
invoice::InvoiceLine Linea(
    double cantidad, double precio, double dto, double iva, std::string descripcion = "Servicio");

// Every field filled: legal-person issuer and buyer, one line 3 x 10.00 at 10 % discount and 21 % VAT,
// no withholding ("0"), the window's totals of that line.
invoice::Invoice FacturaCompleta();

} // namespace prueba
