#pragma once
// The value types as QCOMPARE shows them when they differ.

#include "core/Impresion.h"

#include <QByteArray>

namespace signing {
inline char* toString(const Orden& v)
{
    return qstrdup(prueba::Texto(v).c_str());
}
} // namespace signing

namespace invoice {
inline char* toString(const Invoice& v)
{
    return qstrdup(prueba::Texto(v).c_str());
}
inline char* toString(const InvoiceLine& v)
{
    return qstrdup(prueba::Texto(v).c_str());
}
inline char* toString(const Totales& v)
{
    return qstrdup(prueba::Texto(v).c_str());
}
} // namespace invoice
