#pragma once
// The main window on a recording entorno, for window tests: EscenaPrincipal on a FakeEntorno, or EscenaCon<E>
// on another fake (real message boxes, a real process start). The window reads the program folder when it is
// first shown, so a test writes Registro.Ini into `entorno` before Mostrar().

#include "app/uPrincipal.h"
#include "gui/Controles.h"
#include "gui/FakeEntorno.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

template <class E>
struct EscenaCon
{
    E entorno;
    VentanaPrincipal ventana {entorno};

    bool Mostrar()
    {
        ventana.show();
        return QTest::qWaitForWindowActive(&ventana);
    }
    template <class T = QWidget>
    T* C(const QString& nombre) const
    {
        return Control<T>(ventana, nombre);
    }
    QLineEdit* Edit(const QString& nombre) const
    {
        return Control<QLineEdit>(ventana, nombre);
    }
    QString Texto(const QString& nombre) const
    {
        return Edit(nombre)->text();
    }
    void Pulsar(const QString& boton) const
    {
        ::Pulsar(ventana, boton);
    }
    // The focused control; the focus of a date edit or an editable list sits in its inner line edit.
    QWidget* Foco() const
    {
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().startsWith(QLatin1String("qt_")))
            w = w->parentWidget();
        return w;
    }
    // Whether the focus is on the control or on something inside it.
    bool FocoEn(const QString& nombre) const
    {
        const QWidget* control = C(nombre);
        const QWidget* foco = QApplication::focusWidget();
        return foco && (foco == control || control->isAncestorOf(foco));
    }
    // The entorno's methods called so far, in order.
    QStringList Metodos() const
    {
        QStringList r;
        for (const LlamadaEntorno& l : entorno.llamadas)
            r << l.metodo;
        return r;
    }
};

using EscenaPrincipal = EscenaCon<FakeEntorno>;
