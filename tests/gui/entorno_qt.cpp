// The real seam against real Qt boxes and processes.

#include "platform/EntornoQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class PruebaEntornoQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmarPreguntaConCancelarPorDefecto_data()
    {
        QTest::addColumn<bool>("aceptar");
        QTest::newRow("Aceptar") << true;
        QTest::newRow("Cancelar") << false;
    }

    void confirmarPreguntaConCancelarPorDefecto()
    {
        QFETCH(bool, aceptar);
        QString visto;
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja) return;
            visto = caja->windowTitle() + u'|' + caja->text() + u'|'
                + QString::number(caja->icon() == QMessageBox::Question) + u'|'
                + QString::number(caja->defaultButton() == caja->button(QMessageBox::Cancel)) + u'|'
                + caja->button(QMessageBox::Ok)->text() + u'|' + caja->button(QMessageBox::Cancel)->text();
            caja->button(aceptar ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        QCOMPARE(EntornoQt().Confirmar(nullptr, u"¿Desea Abandonar la Aplicación?"_s), aceptar);
        QCOMPARE(visto, u"Brasvel|¿Desea Abandonar la Aplicación?|1|1|Aceptar|Cancelar"_s);
    }

    void preguntarSiNoConNoPorDefecto_data()
    {
        QTest::addColumn<int>("tecla"); // 0: click Sí
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("Sí") << 0 << true;
        QTest::newRow("Intro") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }

    void preguntarSiNoConNoPorDefecto()
    {
        QFETCH(int, tecla);
        QFETCH(bool, respuesta);
        QString visto;
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja) return;
            visto = caja->windowTitle() + u'|' + caja->text() + u'|'
                + QString::number(caja->icon() == QMessageBox::Warning) + u'|'
                + QString::number(caja->defaultButton() == caja->button(QMessageBox::No)) + u'|'
                + QString::number(caja->textFormat() == Qt::PlainText) + u'|' + caja->button(QMessageBox::Yes)->text()
                + u'|' + caja->button(QMessageBox::No)->text();
            if (tecla == 0)
                caja->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(caja, Qt::Key(tecla));
        });
        QCOMPARE(EntornoQt().PreguntarSiNo(nullptr, u"Factura Electrónica"_s, u"¿Desea firmarlo?"_s), respuesta);
        QCOMPARE(visto, u"Factura Electrónica|¿Desea firmarlo?|1|1|1|Sí|No"_s);
    }

    void ejecutarEsperaAlPrograma()
    {
        const QString verdadero = QStandardPaths::findExecutable(u"true"_s);
        if (verdadero.isEmpty()) QSKIP("no 'true' program on this system");
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, {verdadero.toStdString(), {"-x"}, "/"});
        QVERIFY(r.iniciado);
        QVERIFY(r.error.empty());
    }

    void ejecutarDaElErrorDelSistemaSiNoArranca()
    {
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, {"/no/existe/AutoFirma", {"sign"}, "/no/existe"});
        QVERIFY(!r.iniciado);
        QVERIFY(!r.error.empty());
    }
};

QTEST_MAIN(PruebaEntornoQt)
#include "entorno_qt.moc"
