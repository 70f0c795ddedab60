// Entering the IBAN field: control digits when empty, then the IBAN from the four parts of the account.

#include "app/uPrincipal.h"
#include "banking/Banking.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Escena : EscenaPrincipal
{
    // Types each part and presses Enter, as the user moves through the account.
    void TeclearCuenta(const QStringList& partes) const
    {
        Edit(u"Edit13"_s)->setFocus();
        for (const QString& parte : partes) {
            QTest::keyClicks(QApplication::focusWidget(), parte);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }
};

} // namespace

class PruebaIban : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    void digitosEIbanAlLlegarConEnter()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Edit(u"Edit17"_s)->setText(u"ES00 TECLEADO"_s);
        s.TeclearCuenta({u"1234"_s, u"5678"_s, u""_s, u"0123456789"_s});
        QCOMPARE(QApplication::focusWidget(), s.Edit(u"Edit17"_s));
        QCOMPARE(s.Edit(u"Edit15"_s)->text(), u"01"_s);
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES5812345678010123456789"_s);
        QVERIFY(s.entorno.llamadas.empty());
    }

    void digitosTecleadosSeRespetanYElRatonTambienRecalcula()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.TeclearCuenta({u"1234"_s, u"5678"_s, u"99"_s, u"0123456789"_s});
        QCOMPARE(s.Edit(u"Edit15"_s)->text(), u"99"_s);
        const QString iban = s.Edit(u"Edit17"_s)->text();
        QVERIFY(iban.endsWith(u"12345678990123456789"_s));
        QVERIFY(banking::IbanValido(iban.toStdString()));

        // A typed IBAN is replaced the next time the field is entered, here with the mouse.
        QTest::keyClicks(s.Edit(u"Edit17"_s), u"X"_s);
        s.Edit(u"Edit24"_s)->setFocus();
        QTest::mouseClick(s.Edit(u"Edit17"_s), Qt::LeftButton);
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), iban);
    }

    void digitosImposiblesDejanElIbanComoEstaba()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Edit(u"Edit17"_s)->setText(u"ES00PREVIO"_s);
        s.TeclearCuenta({u"12"_s, u""_s, u""_s, u"0123456789"_s});
        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t(1));
        QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(errores.at(0).texto, u"'' no es un valor entero válido"_s);
        QVERIFY(s.Edit(u"Edit15"_s)->text().isEmpty());
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES00PREVIO"_s);

        // The window getting the focus back after the message box is no new entry into the field.
        QFocusEvent vuelta(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(s.Edit(u"Edit17"_s), &vuelta);
        QCOMPARE(s.entorno.De(u"MostrarError"_s).size(), std::size_t(1));
    }
};

QTEST_MAIN(PruebaIban)
#include "iban.moc"
