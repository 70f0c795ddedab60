#pragma once
// The bank account block of the main window and the registration dialog: its five fields, made and read the same
// way in both. Each completes the account with the core's rule (banking::CompletarCuenta): the main window when a
// part is left, the registration dialog when it saves.

#include "invoice/Invoice.h"

#include <QString>

#include <string>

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
