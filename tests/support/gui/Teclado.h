#pragma once
// Typing as a Spanish keyboard delivers it: each character goes to whatever has the focus at that moment, and
// capitals and the symbols over the digits ("/" is Shift+7) come with Shift held, the Shift key itself pressed
// first and released after, shortcut override included.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace teclado {

inline bool ConMayusculas(QChar c)
{
    static const QString kSimbolos = QStringLiteral("ª!\"·$%&/()=?¿^*¨;:_>");
    return c.isUpper() || kSimbolos.contains(c);
}

inline void Escribir(const QString& texto)
{
    for (const QChar c : texto) {
        const bool mayusculas = ConMayusculas(c);
        const Qt::KeyboardModifiers mods = mayusculas ? Qt::ShiftModifier : Qt::NoModifier;
        if (mayusculas) QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        // Qt's key codes for Latin-1 characters are the codes of their capitals.
        const auto tecla = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), tecla, QString(c), mods);
        if (mayusculas) QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift);
    }
}

inline void Pulsar(Qt::Key tecla, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), tecla, mods);
}

} // namespace teclado
