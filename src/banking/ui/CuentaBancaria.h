#pragma once
// The bank account on the main window: the control digits when left empty and the IBAN, derived each time the
// IBAN field receives the focus.

#include <QString>

#include <functional>
#include <string>

class Entorno;
class QLineEdit;
class QWidget;

struct CamposCuenta
{
    QLineEdit* entidad;
    QLineEdit* oficina;
    QLineEdit* dc;
    QLineEdit* cuenta;
    QLineEdit* iban;
};

// Fills empty control digits (two digits, "01") and sets the IBAN from the four parts. Digits that cannot be
// computed end it with the error shown: the control digits stay empty and the IBAN as it was. False in that case.
bool DerivarIban(Entorno& entorno, QWidget* padre, const CamposCuenta& campos);

// Runs `accion` each time `control` receives the focus from another control, by keyboard or mouse; not when its
// window merely becomes active again, so that closing a message box opened by `accion` does not run it again.
void AlRecibirFoco(QWidget* control, std::function<void()> accion);
