#pragma once
// Finds a control by its object name and stops the test program with a message when it is missing.

#include <QString>
#include <QWidget>
#include <QtGlobal>

template <class T>
T* Control(const QWidget& ventana, const QString& nombre)
{
    auto* c = ventana.findChild<T*>(nombre);
    if (!c) qFatal("control %s missing", qPrintable(nombre));
    return c;
}
