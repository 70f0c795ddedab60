#pragma once
// Finds a control by its object name and stops the test program with a message when it is missing; and the
// few things a user does to a named control.

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtGlobal>

template <class T>
T* Control(const QWidget& ventana, const QString& nombre)
{
    auto* c = ventana.findChild<T*>(nombre);
    if (!c) qFatal("control %s missing", qPrintable(nombre));
    return c;
}

inline void Pulsar(const QWidget& ventana, const QString& boton)
{
    QTest::mouseClick(Control<QAbstractButton>(ventana, boton), Qt::LeftButton);
}

// Replaces the box's text key by key, each key with its text, since QTest::keyClicks takes ASCII only.
inline void Teclear(const QWidget& ventana, const QString& campo, const QString& texto)
{
    auto* e = Control<QLineEdit>(ventana, campo);
    e->clear();
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline QString Texto(const QWidget& ventana, const QString& campo)
{
    return Control<QLineEdit>(ventana, campo)->text();
}
