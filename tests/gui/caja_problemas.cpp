// The one box for lists of problems, real and modal: all of a long list reachable in a box that fits the screen,
// copied whole or in part, a question answered No by a stray Enter, the title never cut.

#include "gui/Avisos.h"
#include "platform/CajaProblemas.h"
#include "platform/EntornoQt.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

ListaAvisos Muchos(int cuantos)
{
    ListaAvisos l;
    l.cabecera = u"La factura no se ha generado; corrija lo siguiente:"_s;
    for (int i = 1; i <= cuantos; ++i)
        l.problemas << u"Detalle Factura — línea %1, PRECIO: '1.0' no es un número"_s.arg(i);
    return l;
}

// Runs `usuario` on the box once it is up, then lets EntornoQt answer with what the box returned.
bool Mostrar(const ListaAvisos& lista, std::function<void(CajaProblemas&)> usuario)
{
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto* caja = qobject_cast<CajaProblemas*>(QApplication::activeModalWidget());
        if (!caja) return;
        visto = true;
        usuario(*caja);
        // A check that failed left the box up.
        if (caja->isVisible()) caja->reject();
    });
    const bool si = EntornoQt().MostrarProblemas(nullptr, lista);
    if (!visto) qWarning("the box did not come up");
    return si;
}

QPushButton* Boton(const CajaProblemas& c, const QString& texto)
{
    for (QPushButton* b : c.findChildren<QPushButton*>())
        if (b->text() == texto) return b;
    qFatal("no button %s", qPrintable(texto));
}

} // namespace

class PruebaCajaProblemas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    // Two hundred problems: the box stays within the screen and the list scrolls to the last one. Three make a
    // smaller box.
    void listaLargaCabeYSeRecorre()
    {
        int altoCorto = 0;
        Mostrar(Muchos(3), [&](CajaProblemas& c) { altoCorto = c.height(); });
        const ListaAvisos lista = Muchos(200);
        Mostrar(lista, [&](CajaProblemas& c) {
            QVERIFY2(altoCorto < c.height() - 100, qPrintable(u"%1 %2"_s.arg(altoCorto).arg(c.height())));
            const QRect libre = c.screen()->availableGeometry();
            QVERIFY(c.frameGeometry().height() <= libre.height());
            QVERIFY(c.frameGeometry().width() <= libre.width());
            auto* texto = c.findChild<QTextEdit*>(u"ListaProblemas"_s);
            QVERIFY(texto->verticalScrollBar()->maximum() > 0);
            QCOMPARE(texto->document()->blockCount(), 200);
            QVERIFY(texto->toPlainText().endsWith(u"línea 200, PRECIO: '1.0' no es un número"_s));
            QCOMPARE(c.findChild<QLabel*>(u"CabeceraProblemas"_s)->text(),
                u"La factura no se ha generado; corrija lo siguiente:"_s);
            QVERIFY(!c.findChild<QLabel*>(u"PreguntaProblemas"_s)->isVisible());
            Boton(c, u"Aceptar"_s)->click();
        });
    }

    // Copiar and Ctrl+C take the whole text, header included; with part of the list selected, Ctrl+C takes that.
    void copiar()
    {
        ListaAvisos lista = Muchos(3);
        lista.problemas << u"<b>sin marcas</b>"_s;
        const QString entero = lista.cabecera + u'\n' + lista.problemas.join(u'\n');
        QCOMPARE(lista.Texto(), entero);
        Mostrar(lista, [&](CajaProblemas& c) {
            auto* texto = c.findChild<QTextEdit*>(u"ListaProblemas"_s);
            QVERIFY(texto->toPlainText().contains(u"<b>sin marcas</b>"_s));
            QApplication::clipboard()->clear();
            c.findChild<QPushButton*>(u"BotonCopiar"_s)->click();
            QCOMPARE(QApplication::clipboard()->text(), entero);

            QApplication::clipboard()->clear();
            QTest::keyClick(Boton(c, u"Aceptar"_s), Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), entero);

            QApplication::clipboard()->clear();
            QTextCursor cursor(texto->document()->findBlockByNumber(1));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            texto->setTextCursor(cursor);
            QTest::keyClick(texto, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), lista.problemas.at(1));
            c.accept();
        });
    }

    void preguntaConNoPorDefecto_data()
    {
        QTest::addColumn<int>("tecla"); // 0: click Sí
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("Sí") << 0 << true;
        QTest::newRow("Intro") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }

    void preguntaConNoPorDefecto()
    {
        QFETCH(int, tecla);
        QFETCH(bool, respuesta);
        ListaAvisos lista = Muchos(2);
        lista.tipo = ListaAvisos::Tipo::Pregunta;
        lista.titulo = u"Factura Electrónica"_s;
        lista.pregunta = u"¿Desea firmarlo de todos modos?"_s;
        const bool si = Mostrar(lista, [&](CajaProblemas& c) {
            QCOMPARE(c.windowTitle(), u"Factura Electrónica"_s);
            QVERIFY(Boton(c, u"No"_s)->isDefault());
            QCOMPARE(c.findChild<QLabel*>(u"PreguntaProblemas"_s)->text(), lista.pregunta);
            if (tecla == 0)
                Boton(c, u"Sí"_s)->click();
            else
                QTest::keyClick(&c, Qt::Key(tecla));
        });
        QCOMPARE(si, respuesta);
    }

    // A short message under a long title: the box is wide enough for the title.
    void tituloSinCortar()
    {
        const QString titulo = u"Registro de facturas emitidas: una caja con un título largo"_s;
        int ancho = 0;
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja) return;
            ancho = caja->width();
            caja->button(QMessageBox::Ok)->click();
        });
        EntornoQt().Avisar(nullptr, titulo, u"Hecho."_s);
        QFont negrita = QApplication::font();
        negrita.setBold(true);
        QVERIFY2(ancho > QFontMetrics(negrita).horizontalAdvance(titulo), qPrintable(QString::number(ancho)));
    }
};

QTEST_MAIN(PruebaCajaProblemas)
#include "caja_problemas.moc"
