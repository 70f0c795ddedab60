#pragma once
// The bank account block of the main window and the registration dialog: its five fields, made and read the same
// way in both; on the main window, the control digits when left empty and the IBAN, derived each time the IBAN
// field receives the focus.

#include "invoice/Invoice.h"

#include <QString>

#include <functional>
#include <string>

class Entorno;
class QGridLayout;
class QLineEdit;
class QWidget;

struct CamposCuenta
{
    QLineEdit* entidad;
    QLineEdit* oficina;
    QLineEdit* dc;
    QLineEdit* cuenta;
    QLineEdit* iban;

    // The five fields exactly as they stand: nothing trimmed or completed.
    invoice::BankAccount Leer() const;
    // Each value placed whole, however long: the typing limits bind the user only.
    void Escribir(const invoice::BankAccount& banco) const;
};

// Widths of the four account fields; the IBAN takes the rest of the row.
struct AnchosCuenta
{
    int entidad;
    int oficina;
    int dc;
    int cuenta;
};

// Creates the account fields Edit13 to Edit16 (typing limited to 4, 4, 2 and 10 characters) and the IBAN Edit17 on
// `grupo`: the label "Cuenta Bancaria" across the four columns of row `fila` of `rejilla`, the fields in the row
// below it.
CamposCuenta CrearCamposCuenta(QWidget* grupo, QGridLayout* rejilla, int fila, const AnchosCuenta& anchos);

// Fills empty control digits (two digits, "01") and sets the IBAN from the four parts. Digits that cannot be
// computed end it with the error shown: the control digits stay empty and the IBAN as it was. False in that case.
bool DerivarIban(Entorno& entorno, QWidget* padre, const CamposCuenta& campos);

// Runs `accion` each time `control` receives the focus from another control, by keyboard or mouse; not when its
// window merely becomes active again, so that closing a message box opened by `accion` does not run it again.
void AlRecibirFoco(QWidget* control, std::function<void()> accion);
