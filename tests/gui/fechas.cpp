// The date boxes of the main window as a user meets them: the invoice's two dates and the line's date in the band
// "Expediente", typed the way a Spanish user types a date, and the calendar of a line without a date.

#include "gui/Avisos.h"
#include "gui/EntornoConCajas.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Teclado.h"
#include "invoice/ui/GridLineas.h"
#include "platform/ConversionQt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHash>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class Entrada { Tab, Clic, DobleClicEnElDia };

// The control before each date box in the focus order.
const QHash<QString, QString> kAnterior {{u"FechaFactura"_s, u"Edit25"_s}, {u"FechaVencimiento"_s, u"FechaFactura"_s},
    {u"RzDBDateTimeEdit1"_s, u"DBEdit1"_s}};

template <class E>
struct Escena : EscenaCon<E>
{
    // Into the box the way a user gets there; the day is the first thing in it.
    void Entrar(const QString& nombre, Entrada como) const
    {
        QWidget* caja = this->C(nombre);
        const QPoint dia(12, caja->height() / 2);
        switch (como) {
        case Entrada::Tab:
            this->C(kAnterior.value(nombre))->setFocus();
            teclado::Pulsar(Qt::Key_Tab);
            break;
        case Entrada::Clic:
            QTest::mouseClick(caja, Qt::LeftButton, {}, dia);
            break;
        case Entrada::DobleClicEnElDia:
            QTest::mouseDClick(caja, Qt::LeftButton, {}, dia);
            break;
        }
    }
    QDate Factura() const
    {
        return AQDate(this->ventana.Instantanea().fechaFactura);
    }
    QDate Vencimiento() const
    {
        return AQDate(this->ventana.Instantanea().fechaVencimiento);
    }
    QDate DeLaLinea(std::size_t fila) const
    {
        const auto& f = this->ventana.Lineas().Memoria().Fila(fila).fechaExpediente;
        return f ? AQDate(*f) : QDate();
    }
};

} // namespace

Q_DECLARE_METATYPE(Entrada)

class PruebaFechas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void fechasDeLaFacturaTecleadas_data()
    {
        QTest::addColumn<QString>("caja");
        QTest::addColumn<Entrada>("entrada");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QDate>("fecha");
        const QDate diciembre(2026, 12, 10);
        QTest::newRow("clic, con barras") << u"FechaFactura"_s << Entrada::Clic << u"10/12/2026"_s << diciembre;
        QTest::newRow("doble clic en el día")
            << u"FechaFactura"_s << Entrada::DobleClicEnElDia << u"10/12/2026"_s << diciembre;
        QTest::newRow("Tab, sin barras") << u"FechaVencimiento"_s << Entrada::Tab << u"10122026"_s << diciembre;
        QTest::newRow("clic, día y mes de una cifra, año de dos")
            << u"FechaVencimiento"_s << Entrada::Clic << u"1/2/27"_s << QDate(2027, 2, 1);
    }

    void fechasDeLaFacturaTecleadas()
    {
        QFETCH(QString, caja);
        QFETCH(Entrada, entrada);
        QFETCH(QString, tecleado);
        QFETCH(QDate, fecha);
        Escena<FakeEntorno> s;
        QVERIFY(s.Mostrar());
        s.Entrar(caja, entrada);
        teclado::Escribir(tecleado);
        teclado::Pulsar(Qt::Key_Tab);
        QCOMPARE(caja == u"FechaFactura"_s ? s.Factura() : s.Vencimiento(), fecha);
        QCOMPARE(Control<QLineEdit>(s.ventana, caja)->text(), fecha.toString(u"dd/MM/yyyy"_s));
        QVERIFY(s.entorno.llamadas.empty());
    }

    // With a real message box: the wrong date is announced, the box keeps its date and gets the focus back with
    // its text selected, and the date typed next is taken.
    void fechaNoValidaSeDiceYSeVuelveALaCaja()
    {
        Escena<EntornoConCajas> s;
        QVERIFY(s.Mostrar());
        s.Entrar(u"FechaVencimiento"_s, Entrada::Clic);
        teclado::Escribir(u"31/02/2026"_s);
        teclado::Pulsar(Qt::Key_Return);

        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t(1));
        QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(errores.at(0).texto, u"'31/02/2026' no es una fecha válida"_s);
        QCOMPARE(s.Vencimiento(), QDate(2024, 3, 15));
        QVERIFY(s.FocoEn(u"FechaVencimiento"_s));
        QCOMPARE(Control<QLineEdit>(s.ventana, u"FechaVencimiento"_s)->selectedText(), u"15/03/2024"_s);

        teclado::Escribir(u"28/02/2026"_s);
        teclado::Pulsar(Qt::Key_Return);
        QCOMPARE(s.Vencimiento(), QDate(2026, 2, 28));
        QCOMPARE(s.entorno.De(u"MostrarError"_s).size(), std::size_t(1));
    }

    // The line's date typed into the band, and the calendar of a line without a date, which opens on the
    // invoice's date and takes it with Enter.
    void fechaDeLaLinea()
    {
        Escena<FakeEntorno> s;
        QVERIFY(s.Mostrar());
        auto* rejilla = Control<QTableView>(s.ventana, u"SMDBGrid1"_s);
        rejilla->setFocus();
        teclado::Escribir(u"Tornillos"_s);
        teclado::Pulsar(Qt::Key_Return);
        s.Entrar(u"RzDBDateTimeEdit1"_s, Entrada::Clic);
        teclado::Escribir(u"10/12/2026"_s);
        teclado::Pulsar(Qt::Key_Tab);
        QCOMPARE(s.DeLaLinea(0), QDate(2026, 12, 10));

        s.Entrar(u"FechaFactura"_s, Entrada::Clic);
        teclado::Escribir(u"05/11/2026"_s);
        teclado::Pulsar(Qt::Key_Return);
        rejilla->setFocus();
        teclado::Pulsar(Qt::Key_Down);
        teclado::Pulsar(Qt::Key_Home);
        teclado::Escribir(u"Arandelas"_s);
        teclado::Pulsar(Qt::Key_Return);
        QCOMPARE(Control<QLineEdit>(s.ventana, u"RzDBDateTimeEdit1"_s)->text().trimmed(), QString());

        s.Entrar(u"RzDBDateTimeEdit1"_s, Entrada::Tab);
        teclado::Pulsar(Qt::Key_Down, Qt::AltModifier);
        QWidget* emergente = QApplication::activePopupWidget();
        QVERIFY(emergente);
        auto* calendario = emergente->findChild<QCalendarWidget*>();
        QVERIFY(calendario);
        QCOMPARE(calendario->yearShown(), 2026);
        QCOMPARE(calendario->monthShown(), 11);
        teclado::Pulsar(Qt::Key_Return);
        QCOMPARE(s.DeLaLinea(1), QDate(2026, 11, 5));
        QCOMPARE(s.DeLaLinea(0), QDate(2026, 12, 10));
        QVERIFY(s.entorno.llamadas.empty());
    }
};

QTEST_MAIN(PruebaFechas)
#include "fechas.moc"
