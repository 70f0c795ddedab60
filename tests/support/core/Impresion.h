#pragma once
// The value types as readable text, so that a test comparing whole values says which field differs:
// PrintTo for GoogleTest, and Texto() for the window tests' QTest::toString.

#include "import/ImportaFactura.h"
#include "invoice/Invoice.h"
#include "settings/Registro.h"
#include "signing/Firma.h"

#include <ostream>
#include <string>

namespace invoice {
void PrintTo(const Party& v, std::ostream* os);
void PrintTo(const BankAccount& v, std::ostream* os);
void PrintTo(const UnidadesAdmon& v, std::ostream* os);
void PrintTo(const InvoiceLine& v, std::ostream* os);
void PrintTo(const Totales& v, std::ostream* os);
void PrintTo(const Invoice& v, std::ostream* os);
} // namespace invoice

namespace importacion {
void PrintTo(const LineaImportada& v, std::ostream* os);
void PrintTo(const DatosImportacion& v, std::ostream* os);
} // namespace importacion

namespace settings {
void PrintTo(const MisDatos& v, std::ostream* os);
void PrintTo(const AutoFirmaSettings& v, std::ostream* os);
} // namespace settings

namespace signing {
void PrintTo(const Orden& v, std::ostream* os);
} // namespace signing

namespace prueba {
template <class T>
std::string Texto(const T& v);
} // namespace prueba
