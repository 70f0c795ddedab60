#pragma once

#include <QRegularExpression>
#include <QString>
#include <QTest>

// Any Qt warning fails the running test, but the offscreen platform's remarks on what it cannot do
// (raise, grab the keyboard, ...): those say nothing about the program.
inline void FallarConAvisos()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support ).*")));
}
