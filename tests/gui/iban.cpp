// The bank account at the window: control digits when left empty and the IBAN derived when the account is left, and
// what is wrong with it said there, naming the part.

#include "app/uPrincipal.h"
#include "banking/Banking.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"

#include <QApplication>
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

    // Left empty, the control digits are computed when the account is left, and the IBAN with them.
    void digitosEIbanAlDejarLaCuenta()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Edit(u"Edit17"_s)->setText(u"ES00 TECLEADO"_s);
        s.TeclearCuenta({u"1234"_s, u"5678"_s, u""_s, u"0123456789"_s});
        QCOMPARE(QApplication::focusWidget(), s.Edit(u"Edit17"_s));
        QCOMPARE(s.Edit(u"Edit15"_s)->text(), u"01"_s);
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES5812345678010123456789"_s);
        QVERIFY(s.entorno.llamadas.empty());
        QCOMPARE(s.ventana.Instantanea().cuenta,
            (invoice::BankAccount {"1234", "5678", "01", "0123456789", "ES5812345678010123456789"}));
    }

    // Typos are named at the field, when the user leaves it, and the check before writing refuses them too.
    void erroresDeLaCuentaDichosAlDejarla_data()
    {
        QTest::addColumn<QStringList>("partes");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("dígitos de control") << QStringList {u"1234"_s, u"5678"_s, u"99"_s, u"0123456789"_s}
                                            << u"Cuenta bancaria: los dígitos de control 99 no corresponden a la "
                                               u"entidad, la oficina y la cuenta; deberían ser 01. Revise la cuenta"_s;
        QTest::newRow("cuenta de nueve cifras") << QStringList {u"1234"_s, u"5678"_s, u"01"_s,
            u"012345678"_s} << u"Cuenta bancaria: el número de cuenta ha de tener 10 dígitos; tiene 9"_s;
        QTest::newRow("letras") << QStringList {u"12A4"_s, u"5678"_s, u""_s, u"0123456789"_s}
                                << u"Cuenta bancaria: la entidad sólo puede tener dígitos: '12A4'"_s;
    }

    void erroresDeLaCuentaDichosAlDejarla()
    {
        QFETCH(QStringList, partes);
        QFETCH(QString, aviso);
        Escena s;
        QVERIFY(s.Mostrar());
        s.TeclearCuenta(partes);
        const auto avisos = s.entorno.De(u"Avisar"_s);
        QVERIFY(!avisos.empty());
        QCOMPARE(avisos.back().titulo, u"Brasvel"_s);
        QCOMPARE(avisos.back().texto, aviso);
    }
};

QTEST_MAIN(PruebaIban)
#include "iban.moc"
