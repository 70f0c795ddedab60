/*
 * Builds and binds the five bank account line edits. Leer and Escribir move a BankAccount out of
 * the fields and back in. CrearCamposCuenta makes the fields, limits typing and lays them out over
 * two grid rows.
 */
#include "banking/ui/CuentaBancaria.h"

#include "platform/ConversionQt.h"
#include "platform/LimiteTecleo.h"
#include "platform/NuevosControles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

invoice::BankAccount CamposCuenta::Leer() const
{
    return {S(entidad), S(oficina), S(dc), S(cuenta), S(iban)};
}

void CamposCuenta::Escribir(const invoice::BankAccount& banco) const
{
    PonerTexto(entidad, Q(banco.entidad));
    PonerTexto(oficina, Q(banco.oficina));
    PonerTexto(dc, Q(banco.dc));
    PonerTexto(cuenta, Q(banco.cuenta));
    PonerTexto(iban, Q(banco.iban));
}

CamposCuenta CrearCamposCuenta(QWidget* g, QGridLayout* r, int fila, const AnchosCuenta& anchos)
{
    const CamposCuenta c {
        NuevoEdit(g, QStringLiteral("Edit13"), QStringLiteral("Cuenta bancaria: entidad")),
        NuevoEdit(g, QStringLiteral("Edit14"), QStringLiteral("Cuenta bancaria: oficina")),
        NuevoEdit(g, QStringLiteral("Edit15"), QStringLiteral("Cuenta bancaria: dígitos de control")),
        NuevoEdit(g, QStringLiteral("Edit16"), QStringLiteral("Cuenta bancaria: número de cuenta")),
        NuevoEdit(g, QStringLiteral("Edit17"), QStringLiteral("IBAN")),
    };
    // The typing limits are the lengths ProblemasCuenta requires of each part; the IBAN field has
    // no limit.
    LimitarTecleo(c.entidad, 4);
    LimitarTecleo(c.oficina, 4);
    LimitarTecleo(c.dc, 2);
    LimitarTecleo(c.cuenta, 10);
    c.entidad->setFixedWidth(anchos.entidad);
    c.oficina->setFixedWidth(anchos.oficina);
    c.dc->setFixedWidth(anchos.dc);
    c.cuenta->setFixedWidth(anchos.cuenta);

    auto* linea = new QHBoxLayout;
    linea->setSpacing(4);
    for (QLineEdit* e : {c.entidad, c.oficina, c.dc, c.cuenta})
        linea->addWidget(e);
    // Stretch factor 1 lets the IBAN take the width that the four fixed-width fields leave.
    linea->addWidget(c.iban, 1);
    // The IBAN needs the whole width, so the account has its label above it.
    r->addWidget(
        NuevaEtiqueta(g, QStringLiteral("Label13"), QStringLiteral("Cuenta Bancaria"), c.entidad), fila, 0, 1, 4);
    // The caller's grid uses two rows, fila and fila + 1, each spanning columns 0 to 3.
    r->addLayout(linea, fila + 1, 0, 1, 4);
    return c;
}
