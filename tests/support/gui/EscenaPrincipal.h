#pragma once
// A main window on a recording FakeEntorno, for window tests.

#include "app/uPrincipal.h"
#include "gui/Controles.h"
#include "gui/FakeEntorno.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

struct EscenaPrincipal
{
    FakeEntorno entorno;
    TForm2 ventana {entorno};

    bool Mostrar()
    {
        ventana.show();
        return QTest::qWaitForWindowActive(&ventana);
    }
    QLineEdit* Edit(const QString& nombre) const
    {
        return Control<QLineEdit>(ventana, nombre);
    }
    QString Texto(const QString& nombre) const
    {
        return Edit(nombre)->text();
    }
    // The focused control; the focus of a date edit or an editable list sits in its inner line edit.
    QWidget* Foco() const
    {
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().startsWith(QLatin1String("qt_")))
            w = w->parentWidget();
        return w;
    }
};
