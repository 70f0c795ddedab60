// The real seam against real Qt boxes and processes.

#include "gui/Avisos.h"
#include "gui/FirmadorColgado.h"
#include "platform/EntornoQt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

class PruebaEntornoQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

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
        // A zero timer fires once the box's own event loop runs; if no QMessageBox is modal,
        // `visto` stays empty and the final comparison fails.
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja) return;
            // Title, text, icon, default button and both button texts joined into one string, each
            // test shown as 1 or 0, so one comparison checks them all.
            visto = caja->windowTitle() + u'|' + caja->text() + u'|'
                + QString::number(caja->icon() == QMessageBox::Question) + u'|'
                + QString::number(caja->defaultButton() == caja->button(QMessageBox::Cancel)) + u'|'
                + caja->button(QMessageBox::Ok)->text() + u'|' + caja->button(QMessageBox::Cancel)->text();
            caja->button(aceptar ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        QCOMPARE(EntornoQt().Confirmar(nullptr, u"¿Desea Abandonar la Aplicación?"_s), aceptar);
        // "Brasvel" is expected as the title though Confirmar is given only the text.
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
            // The box must have a warning icon, "No" as default and plain-text format.
            visto = caja->windowTitle() + u'|' + caja->text() + u'|'
                + QString::number(caja->icon() == QMessageBox::Warning) + u'|'
                + QString::number(caja->defaultButton() == caja->button(QMessageBox::No)) + u'|'
                + QString::number(caja->textFormat() == Qt::PlainText) + u'|' + caja->button(QMessageBox::Yes)->text()
                + u'|' + caja->button(QMessageBox::No)->text();
            // Enter presses the default "No" and Escape also answers no, so only clicking "Sí"
            // gives true.
            if (tecla == 0)
                caja->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(caja, Qt::Key(tecla));
        });
        QCOMPARE(EntornoQt().PreguntarSiNo(nullptr, u"Factura Electrónica"_s, u"¿Desea firmarlo?"_s), respuesta);
        // The title and text passed to PreguntarSiNo come back unchanged in the box.
        QCOMPARE(visto, u"Factura Electrónica|¿Desea firmarlo?|1|1|1|Sí|No"_s);
    }

    // The plain message box: caption, text, no icon, a single "Aceptar".
    void mensajeSinIcono()
    {
        QString visto;
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja) return;
            visto = caja->windowTitle() + u'|' + caja->text() + u'|'
                + QString::number(caja->icon() == QMessageBox::NoIcon) + u'|' + QString::number(caja->buttons().size())
                + u'|' + caja->button(QMessageBox::Ok)->text();
            caja->button(QMessageBox::Ok)->click();
        });
        // The newline and the path are shown unchanged, as the expected string below checks.
        EntornoQt().MostrarMensaje(nullptr, u"Brasvel"_s, u"No hay nada\n/opt/AutoFirma/AutoFirma"_s);
        QCOMPARE(visto, u"Brasvel|No hay nada\n/opt/AutoFirma/AutoFirma|1|1|Aceptar"_s);
    }

    void ejecutarEsperaAlPrograma()
    {
        // findExecutable gives an empty string when the program is not on PATH, and the test is
        // skipped.
        const QString verdadero = QStandardPaths::findExecutable(u"true"_s);
        if (verdadero.isEmpty()) QSKIP("no 'true' program on this system");
        // The order is program, arguments and working folder.
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, {verdadero.toStdString(), {"-x"}, "/"});
        QVERIFY(r.iniciado);
        QVERIFY(r.error.empty());
    }

    // The program's exit: a code other than 0, and a crash.
    void ejecutarDaComoTermino_data()
    {
        QTest::addColumn<QStringList>("orden");
        QTest::addColumn<bool>("terminoBien");
        QTest::addColumn<int>("codigo");
        QTest::newRow("0") << QStringList {u"-c"_s, u"exit 0"_s} << true << 0;
        QTest::newRow("3") << QStringList {u"-c"_s, u"exit 3"_s} << true << 3;
        // The shell kills itself with signal 9: it did not end normally, and the exit code is 0.
        QTest::newRow("muerto") << QStringList {u"-c"_s, u"kill -9 $$"_s} << false << 0;
    }

    void ejecutarDaComoTermino()
    {
        QFETCH(QStringList, orden);
        QFETCH(bool, terminoBien);
        QFETCH(int, codigo);
        const QString sh = QStandardPaths::findExecutable(u"sh"_s);
        if (sh.isEmpty()) QSKIP("no 'sh' program on this system");
        std::vector<std::string> argumentos;
        for (const QString& a : orden)
            argumentos.push_back(a.toStdString());
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, {sh.toStdString(), argumentos, "/"});
        QVERIFY(r.iniciado);
        QCOMPARE(r.terminoBien, terminoBien);
        QCOMPARE(r.codigoSalida, codigo);
    }

    // A signer that hangs is stopped from the wait box's "Cancelar" or at the time limit, with what it started:
    // here a shell that starts the stand-in signer and waits for it, as a launcher script starts Java.
    void ejecutarDetieneAlFirmadorColgado_data()
    {
        QTest::addColumn<bool>("cancelar");
        QTest::addColumn<int>("limite"); // milliseconds
        // Ten minutes is longer than the test runs, so only the "Cancelar" press can stop the
        // signer; the other row has no press and a 200 ms limit.
        QTest::newRow("Cancelar") << true << 600000;
        QTest::newRow("tiempo agotado") << false << 200;
    }

    void ejecutarDetieneAlFirmadorColgado()
    {
        QFETCH(bool, cancelar);
        QFETCH(int, limite);
        const QByteArray bin = qgetenv("BRASVEL_BIN");
        const QString sh = QStandardPaths::findExecutable(u"sh"_s);
        if (bin.isEmpty() || sh.isEmpty()) QSKIP("BRASVEL_BIN not set or no 'sh' program");
        // The signer runs in this temporary folder; PidDelFirmador reads from it whether the
        // signer has started.
        QTemporaryDir carpeta;
        QVERIFY(carpeta.isValid());

        // Once the signer hangs (its log is written), the user presses "Cancelar" in the wait box.
        QTimer usuario;
        bool pulsado = false;
        // Runs every 10 ms inside the wait box's event loop; it presses once, only after the
        // signer has started and the modal widget is the wait dialog with its button.
        QObject::connect(&usuario, &QTimer::timeout, [&] {
            if (!cancelar || pulsado || PidDelFirmador(carpeta.path()) == 0) return;
            auto* espera = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!espera || espera->objectName() != u"DialogoEsperaFirma"_s) return;
            auto* boton = espera->findChild<QPushButton*>(u"BotonCancelarFirma"_s);
            if (!boton) return;
            pulsado = true;
            boton->click();
        });
        // Started before Ejecutar, which does not return until the program is stopped.
        usuario.start(10);
        signing::Orden orden {sh.toStdString(),
            {"-c", "\"$0\" --colgado; exit $?", (QString::fromLocal8Bit(bin) + u"/firmador_falso"_s).toStdString()},
            carpeta.path().toStdString()};
        orden.limite = std::chrono::milliseconds(limite);
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, orden);
        usuario.stop();

        QVERIFY(r.iniciado);
        QVERIFY(!r.terminoBien);
        QCOMPARE(
            r.parada, cancelar ? signing::Resultado::Parada::Cancelada : signing::Resultado::Parada::TiempoAgotado);
        QCOMPARE(pulsado, cancelar);
        // The wait box is closed once Ejecutar returns.
        QVERIFY(!QApplication::activeModalWidget());
        // The signer the shell started is stopped too, not left behind.
        if (const qint64 pid = PidDelFirmador(carpeta.path())) QTRY_VERIFY(Terminado(pid));
    }

    // The system's description alone, without the name of the call that failed.
    void ejecutarDaElErrorDelSistemaSiNoArranca()
    {
        const signing::Resultado r = EntornoQt().Ejecutar(nullptr, {"/no/existe/AutoFirma", {"sign"}, "/no/existe"});
        QVERIFY(!r.iniciado);
        // Only the text strerror gives for ENOENT is expected.
        QCOMPARE(QString::fromStdString(r.error), QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
};

QTEST_MAIN(PruebaEntornoQt)
#include "entorno_qt.moc"
