// The line grid driven from the keyboard and the mouse, the band "Expediente" and the totals group.

#include "gui/Avisos.h"
#include "gui/EntornoConCajas.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Impresion.h"
#include "gui/Teclado.h"
#include "invoice/ui/EditFecha.h"
#include "invoice/ui/EditNumerico.h"
#include "invoice/ui/GridLineas.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace Qt::StringLiterals;

namespace {

enum Col { Desc, Cant, Precio, Importe, Dto, DtoE, Total, Iva };

// The main window shown with the focus in its line grid.
template <class E>
struct EscenaRejilla : EscenaCon<E>
{
    QTableView* rejilla = this->template C<QTableView>(u"SMDBGrid1"_s);

    bool Mostrar()
    {
        if (!EscenaCon<E>::Mostrar()) return false;
        rejilla->setFocus();
        return rejilla->hasFocus();
    }
    static void Tecla(int tecla)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(tecla));
    }
    // Characters go one by one to whatever has the focus, as they would from a keyboard.
    static void Teclear(const QString& texto)
    {
        for (const QChar c : texto)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void Celda(const QString& texto, int tecla = Qt::Key_Return) const
    {
        Teclear(texto);
        Tecla(tecla);
    }
    QString Ver(int fila, int col) const
    {
        return rejilla->model()->index(fila, col).data().toString();
    }
    QStringList Fila(int fila) const
    {
        QStringList r;
        for (int c = Desc; c <= Iva; ++c)
            r << Ver(fila, c);
        return r;
    }
    QString Total(const QString& nombre) const
    {
        return this->template C<EditNumerico>(nombre)->text();
    }
    QStringList Totales() const
    {
        return {Total(u"eBruto"_s), Total(u"eDto"_s), Total(u"eBase"_s), Total(u"eIva"_s), Total(u"eIRPF"_s),
            Total(u"eTotal"_s)};
    }
    int Columna() const
    {
        return rejilla->currentIndex().column();
    }
    int Filas() const
    {
        return rejilla->model()->rowCount();
    }
    QString Indicador(int fila) const
    {
        return rejilla->model()->headerData(fila, Qt::Vertical).toString();
    }
    // The cause of a 0 % line, in the band below the grid.
    QComboBox* Causa() const
    {
        return this->template C<QComboBox>(u"DBCheckBox1"_s);
    }
    const invoice::Memoria& Memoria() const
    {
        return this->ventana.Lineas().Memoria();
    }
    // Lines "Línea 1" to "Línea `n`", each typed into a new row that the down arrow leaves.
    void Descripciones(int n) const
    {
        for (int i = 1; i <= n; ++i) {
            teclado::Escribir(u"Línea %1"_s.arg(i));
            Tecla(Qt::Key_Down);
        }
    }
    // Description, quantity, price and discount typed with Enter between them; the row is left in I.V.A. %.
    void LineaTecleada(const QString& desc, const QString& cant, const QString& precio, const QString& dto) const
    {
        Celda(desc);
        Celda(cant);
        Celda(precio);
        Celda(dto);
    }
};

using Escena = EscenaRejilla<FakeEntorno>;

const QStringList kTotalesCero {u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s};

} // namespace

class PruebaLineas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void filaNuevaConSusValoresIniciales()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        QCOMPARE(s.Filas(), 0);
        s.Tecla(Qt::Key_Down);
        QCOMPARE(s.Filas(), 1);
        QCOMPARE(s.Fila(0),
            QStringList({u""_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"21,00"_s}));
        QCOMPARE(s.Indicador(0), u"*"_s);
        // A line with VAT has no cause to choose.
        QVERIFY(!s.Causa()->isEnabled());
        QCOMPARE(s.Causa()->currentIndex(), 0);
        QVERIFY(Control<QLineEdit>(s.ventana, u"DBEdit1"_s)->text().isEmpty());
        QCOMPARE(Control<EditFecha>(s.ventana, u"RzDBDateTimeEdit1"_s)->text().trimmed(), QString());
        QCOMPARE(s.Totales(), kTotalesCero);
    }

    void lineaConDescuentoYTotales()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // Typing into the empty grid starts the row.
        s.LineaTecleada(u"Tornillos"_s, u"3"_s, u"10"_s, u"10"_s);
        QCOMPARE(s.Columna(), int(Iva));
        QCOMPARE(s.Memoria().EstadoActual(), invoice::Memoria::Estado::Insertar);
        // While editing, the figures the row will keep: one rounding, the same before and after storing.
        const QStringList guardada {
            u"Tornillos"_s, u"3,00"_s, u"10,00"_s, u"30,00"_s, u"10,00"_s, u"3,00"_s, u"27,00"_s, u"21,00"_s};
        QCOMPARE(s.Fila(0), guardada);
        QCOMPARE(s.Totales(), kTotalesCero);

        s.Tecla(Qt::Key_Return); // stores; a new row starts at its description
        QCOMPARE(s.Columna(), int(Desc));
        QCOMPARE(s.rejilla->currentIndex().row(), 1);
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(1));
        QCOMPARE(s.Indicador(1), u"*"_s);
        QCOMPARE(s.Fila(0), guardada);
        QVERIFY(qFuzzyCompare(s.Memoria().Filas().at(0).IvaLinea(), 5.67));
        QCOMPARE(s.Totales(), QStringList({u"30,00"_s, u"3,00"_s, u"27,00"_s, u"5,67"_s, u"0,00"_s, u"32,67"_s}));

        // Choosing 7 (a professional's first years) in the rate list recomputes at once.
        auto* tasa = Control<QComboBox>(s.ventana, u"ComboBox1"_s);
        tasa->setFocus();
        s.Tecla(Qt::Key_Down);
        QCOMPARE(tasa->currentText(), u"7"_s);
        QCOMPARE(s.Total(u"eIRPF"_s), u"1,89"_s);
        QCOMPARE(s.Total(u"eTotal"_s), u"30,78"_s);
        s.Tecla(Qt::Key_Down);
        QCOMPARE(s.Total(u"eIRPF"_s), u"4,05"_s);
        QCOMPARE(s.Total(u"eTotal"_s), u"28,62"_s);

        const invoice::Invoice f = s.ventana.Instantanea();
        QCOMPARE(f.lineas.size(), std::size_t(1));
        QCOMPARE(f.lineas.at(0).descripcion, std::string("Tornillos"));
        QCOMPARE(f.tasaIrpf, std::optional<std::string>("15"));
        QCOMPARE(f.totales.total, 28.62);
    }

    // A real keyboard sends the capital with Shift held: the first key into an empty grid, after a click into it or
    // after the last line was deleted, reaches the cell all the same.
    void primeraTeclaEnLaRejillaVacia()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        QTest::mouseClick(s.rejilla->viewport(), Qt::LeftButton, {}, QPoint(200, 40));
        teclado::Escribir(u"Tornillos M8"_s);
        s.Tecla(Qt::Key_Return);
        QCOMPARE(s.Ver(0, Desc), u"Tornillos M8"_s);

        s.entorno.respuestasConfirmar = {true};
        QTest::mouseDClick(s.rejilla->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(s.Filas(), 0);
        teclado::Escribir(u"Ñandú"_s);
        s.Tecla(Qt::Key_Return);
        QCOMPARE(s.Ver(0, Desc), u"Ñandú"_s);
    }

    void importesAlCentimoComoEnElDocumento()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // Two lines 1 x 1,02 at 15 %: 0,87 each, a base of 1,74; 5 x 0,895 is 4,475, which goes up to 4,48.
        const QStringList lineas[] = {{u"a"_s, u"1"_s, u"1,02"_s, u"15"_s}, {u"b"_s, u"1"_s, u"1,02"_s, u"15"_s},
            {u"c"_s, u"5"_s, u"0,895"_s, u"0"_s}};
        for (const QStringList& l : lineas) {
            if (s.Filas() > 0) s.Tecla(Qt::Key_Down);
            s.LineaTecleada(l[0], l[1], l[2], l[3]);
            s.Tecla(Qt::Key_Return); // stored
        }
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(3));
        QCOMPARE(s.Fila(0),
            QStringList({u"a"_s, u"1,00"_s, u"1,02"_s, u"1,02"_s, u"15,00"_s, u"0,15"_s, u"0,87"_s, u"21,00"_s}));
        QCOMPARE(s.Ver(2, Importe), u"4,48"_s);
        QCOMPARE(s.Totales(), QStringList({u"6,52"_s, u"0,30"_s, u"6,22"_s, u"1,31"_s, u"0,00"_s, u"7,53"_s}));
        // The window and the document show the same figures.
        const invoice::Invoice f = s.ventana.Instantanea();
        QCOMPARE(f.totales, invoice::CalcularTotales(f.lineas, f.tasaIrpf));
    }

    // Enter and Tab go through the columns the user types into, I.V.A. % included, and pass over the worked-out ones;
    // Enter in I.V.A. % stores the row and starts the next at its description. Ctrl+Tab leaves the grid.
    void tecladoRecorreSoloLoQueSeTeclea()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Celda(u"x"_s);
        QList<int> columnas;
        for (int i = 0; i < 5; ++i) {
            columnas << s.Columna();
            s.Tecla(Qt::Key_Return);
        }
        QCOMPARE(columnas, QList<int>({Cant, Precio, Dto, Iva, Desc}));
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(1));
        QCOMPARE(s.rejilla->currentIndex().row(), 1);

        s.Tecla(Qt::Key_Escape);
        s.rejilla->setCurrentIndex(s.rejilla->model()->index(0, Desc));
        s.Tecla(Qt::Key_Tab);
        s.Tecla(Qt::Key_Tab);
        s.Tecla(Qt::Key_Tab);
        QCOMPARE(s.Columna(), int(Dto));
        for (const int col : {Importe, DtoE, Total}) {
            const QModelIndex i = s.rejilla->model()->index(0, col);
            QVERIFY(!(s.rejilla->model()->flags(i) & Qt::ItemIsEditable));
        }
        // The keypad's decimal key writes the comma; the grid's own form with its thousands point is read back.
        s.Teclear(u"1"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::KeypadModifier);
        s.Celda(u"5"_s);
        QCOMPARE(s.Ver(0, Dto), u"1,50"_s);
        for (int i = 0; i < 3; ++i)
            s.Tecla(Qt::Key_Backtab); // from I.V.A. % over IMPORTE
        QCOMPARE(s.Columna(), int(Cant));
        s.Celda(u"1.500,50"_s);
        QCOMPARE(s.Ver(0, Cant), u"1.500,50"_s);
        QVERIFY(s.entorno.De(u"Avisar"_s).empty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY2(!s.rejilla->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != s.rejilla,
            qPrintable(QApplication::focusWidget()->metaObject()->className() + u" "_s
                + QApplication::focusWidget()->objectName()));
        QCOMPARE(s.Foco(), Control<QWidget>(s.ventana, u"DBEdit1"_s));
    }

    // The cause of a 0 % line is the user's choice, offered only on lines without VAT; a taxed line loses it.
    void causaDeExencionSoloEnLineasAlCero()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Teclear(u"Libro"_s);
        for (int i = 0; i < 4; ++i)
            s.Tecla(Qt::Key_Tab);
        QCOMPARE(s.Columna(), int(Iva));
        s.Celda(u"0"_s);
        s.Tecla(Qt::Key_Up);
        QVERIFY(s.Causa()->isEnabled());
        QCOMPARE(s.Causa()->currentIndex(), 0); // never chosen by itself
        QCOMPARE(s.Memoria().Filas().at(0).causaExencion, std::string());

        const int e1 = s.Causa()->findData(u"E1"_s);
        QVERIFY(e1 > 0);
        QVERIFY(s.Causa()->itemText(e1).startsWith(u"E1 — "_s));
        s.Causa()->setFocus();
        s.Causa()->setCurrentIndex(e1);
        Q_EMIT s.Causa()->activated(e1);
        s.rejilla->setFocus();
        s.Tecla(Qt::Key_Down);
        QCOMPARE(s.Memoria().Filas().at(0).causaExencion, std::string("E1"));

        s.Tecla(Qt::Key_Up);
        for (int i = 0; i < 4; ++i)
            s.Tecla(Qt::Key_Tab);
        s.Celda(u"21"_s);
        QCOMPARE(s.Memoria().Filas().at(0).causaExencion, std::string());
        s.Tecla(Qt::Key_Up);
        QVERIFY(!s.Causa()->isEnabled());
        QCOMPARE(s.Causa()->currentIndex(), 0);
    }

    void numeroInvalidoRechazado_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::newRow("punto decimal") << u"12.50"_s;
        QTest::newRow("letras") << u"doce"_s;
        QTest::newRow("punto fuera de los miles") << u"1.23,5"_s;
    }

    void numeroInvalidoRechazado()
    {
        QFETCH(QString, tecleado);
        Escena s;
        QVERIFY(s.Mostrar());
        s.Celda(u"Tuercas"_s);
        s.Celda(u"3"_s, Qt::Key_Tab);
        s.Tecla(Qt::Key_Backtab);
        QCOMPARE(s.Columna(), int(Cant));
        // Back in the open cell editor, the number is replaced.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        s.Celda(tecleado);

        const auto avisos = s.entorno.De(u"Avisar"_s);
        QCOMPARE(avisos.size(), std::size_t(1));
        QCOMPARE(avisos.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(avisos.at(0).texto, u"CANT.: '%1' no es un valor numérico válido"_s.arg(tecleado));
        QCOMPARE(s.Ver(0, Cant), u"3,00"_s);
        QCOMPARE(s.Columna(), int(Cant));
    }

    // With a real message box, which takes the focus while it is up, the refused cell gets it back with its text
    // selected, so that what is typed next replaces it there.
    void numeroRechazadoVuelveALaCelda()
    {
        EscenaRejilla<EntornoConCajas> s;
        QVERIFY(s.Mostrar());
        s.Celda(u"Tuercas"_s);
        s.Celda(u"3"_s);
        QCOMPARE(s.Columna(), int(Precio));
        s.Celda(u"12.50"_s);
        QCOMPARE(s.entorno.De(u"Avisar"_s).size(), std::size_t(1));

        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(s.rejilla->isAncestorOf(editor));
        QCOMPARE(s.Columna(), int(Precio));
        QCOMPARE(editor->selectedText(), u"12.50"_s);
        s.Celda(u"12,50"_s);
        QCOMPARE(s.Ver(0, Precio), u"12,50"_s);
        QCOMPARE(s.Columna(), int(Dto));
        QCOMPARE(s.entorno.De(u"Avisar"_s).size(), std::size_t(1));
    }

    void borrarLineaConDobleClic()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.LineaTecleada(u"Tornillos"_s, u"3"_s, u"10"_s, u"10"_s);
        s.Tecla(Qt::Key_Return);
        s.Tecla(Qt::Key_Up);
        QCOMPARE(s.Total(u"eTotal"_s), u"32,67"_s);
        const QPoint celda = s.rejilla->visualRect(s.rejilla->model()->index(0, Precio)).center();

        s.entorno.respuestasConfirmar = {false};
        QTest::mouseDClick(s.rejilla->viewport(), Qt::LeftButton, {}, celda);
        QCOMPARE(s.Filas(), 1);

        s.entorno.respuestasConfirmar = {true};
        QTest::mouseDClick(s.rejilla->viewport(), Qt::LeftButton, {}, celda);
        QCOMPARE(s.Filas(), 0);
        QCOMPARE(s.Totales(), kTotalesCero);
        const auto preguntas = s.entorno.De(u"Confirmar"_s);
        QCOMPARE(preguntas.size(), std::size_t(2));
        QCOMPARE(preguntas.at(1).texto, u"¿Desea eliminar la línea?"_s);

        // On an empty grid the answer OK meets an error of its own.
        s.entorno.respuestasConfirmar = {true};
        QTest::mouseDClick(s.rejilla->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t(1));
        QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(errores.at(0).texto, u"No hay ninguna línea que eliminar"_s);
    }

    void teclaSuprimirPreguntaYBorra()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Celda(u"uno"_s, Qt::Key_Down); // stores it and opens a second row
        s.Celda(u"dos"_s, Qt::Key_Up);
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(2));
        s.entorno.respuestasConfirmar = {true};
        s.Tecla(Qt::Key_Delete);
        QCOMPARE(s.entorno.De(u"Confirmar"_s).at(0).texto, u"¿Desea eliminar la línea?"_s);
        QCOMPARE(s.Filas(), 1);
        QCOMPARE(s.Ver(0, Desc), u"dos"_s);
    }

    // Appending, moving, inserting, abandoning and deleting rows keep the model consistent for its views.
    void recorridoDeFilasConModeloVerificado()
    {
        Escena s;
        QAbstractItemModelTester verificador(
            s.rejilla->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(s.Mostrar());
        auto* expediente = Control<QLineEdit>(s.ventana, u"DBEdit1"_s);

        s.Celda(u"primera"_s, Qt::Key_Down);
        s.Celda(u"segunda"_s, Qt::Key_Down);
        QCOMPARE(s.Filas(), 3);
        // Down on an untouched new row does not pile up rows; Up drops it.
        s.Tecla(Qt::Key_Down);
        QCOMPARE(s.Filas(), 3);
        s.Tecla(Qt::Key_Up);
        QCOMPARE(s.Filas(), 2);
        QCOMPARE(s.rejilla->currentIndex().row(), 1);
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(2));

        // The band edits the current row and follows it.
        expediente->setFocus();
        s.Teclear(u"EXP-7"_s);
        QCOMPARE(s.Indicador(1), u"✎"_s);
        s.rejilla->setFocus();
        s.Tecla(Qt::Key_Up);
        QCOMPARE(expediente->text(), QString());
        QCOMPARE(s.Memoria().Filas().at(1).expediente, std::string("EXP-7"));
        s.Tecla(Qt::Key_Down);
        QCOMPARE(expediente->text(), u"EXP-7"_s);

        // Insert puts a new row above the current one; leaving the grid drops it while untouched.
        s.Tecla(Qt::Key_Insert);
        QCOMPARE(s.Filas(), 3);
        QCOMPARE(s.rejilla->currentIndex().row(), 1);
        QCOMPARE(s.Ver(1, Iva), u"21,00"_s);
        expediente->setFocus();
        QCOMPARE(s.Filas(), 2);
        QCOMPARE(s.Ver(1, Desc), u"segunda"_s);

        s.rejilla->setFocus();
        s.entorno.respuestasConfirmar = {true, true};
        s.Tecla(Qt::Key_Delete);
        s.Tecla(Qt::Key_Delete);
        QCOMPARE(s.Filas(), 0);
        QCOMPARE(s.Totales(), kTotalesCero);
    }

    void totalesPorTasaYSeleccionDeLaLista()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // 100 at 10 %, 100 at 10.5 %, 100 at 5 %: each rate its own group, VAT 25,50 over a base of 300,00.
        for (const QString& iva : {u"10"_s, u"10,5"_s, u"5"_s}) {
            if (s.Filas() > 0) s.Tecla(Qt::Key_Down);
            s.Celda(u"x"_s);
            s.Celda(u"1"_s);
            s.Celda(u"100"_s, Qt::Key_Tab);
            s.Tecla(Qt::Key_Tab);
            s.Celda(iva);
        }
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(3));
        QCOMPARE(s.Total(u"eBase"_s), u"300,00"_s);
        QCOMPARE(s.Total(u"eIva"_s), u"25,50"_s);

        // A typed rate counts as it is shown, whether it is an entry or not.
        auto* tasa = Control<QComboBox>(s.ventana, u"ComboBox1"_s);
        tasa->setFocus();
        tasa->lineEdit()->selectAll();
        s.Teclear(u"12,5"_s);
        QCOMPARE(s.ventana.Instantanea().tasaIrpf, std::optional<std::string>("12,5"));
        QCOMPARE(s.Total(u"eIRPF"_s), u"37,50"_s);
        tasa->lineEdit()->selectAll();
        s.Celda(u"19"_s);
        QCOMPARE(s.Total(u"eIRPF"_s), u"57,00"_s);
        QCOMPARE(s.ventana.Instantanea().tasaIrpf, std::optional<std::string>("19"));
    }

    // Lines that do not fit bring a vertical scroll bar, which reaches the first line; the columns still fit.
    void lineasFueraDeLaVistaConBarra()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Descripciones(20);
        QCOMPARE(s.Memoria().Filas().size(), std::size_t(20));
        QScrollBar* barra = s.rejilla->verticalScrollBar();
        QVERIFY(barra->isVisible());
        QVERIFY(s.rejilla->rowViewportPosition(0) < 0);
        barra->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(s.rejilla->rowViewportPosition(0), 0);
        QVERIFY(!s.rejilla->horizontalScrollBar()->isVisible());
    }

    // The grid repaints only what a change touches: what is on screen after appending, editing, inserting,
    // scrolling and deleting lines is what a full repaint of the window shows.
    void loQueSeVeEsLoQueHay()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        const auto igual = [&s] {
            // A layout posted by one pass is painted by the next, as the event loop of the program goes on.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            const QImage enPantalla = s.ventana.screen()->grabWindow(s.ventana.winId()).toImage();
            const QImage repintada = s.ventana.grab().toImage();
            return enPantalla.convertToFormat(QImage::Format_RGB32) == repintada.convertToFormat(QImage::Format_RGB32);
        };
        for (int i = 1; i <= 14; ++i) {
            teclado::Escribir(u"Línea %1"_s.arg(i));
            s.Tecla(Qt::Key_Return);
            s.Celda(QString::number(i));
            s.Tecla(Qt::Key_Escape);
            s.Tecla(Qt::Key_Down);
            QVERIFY2(igual(), qPrintable(u"tras la línea %1"_s.arg(i)));
        }
        s.Tecla(Qt::Key_Up);
        s.Tecla(Qt::Key_Up);
        s.Tecla(Qt::Key_Insert);
        teclado::Escribir(u"Insertada"_s);
        s.Tecla(Qt::Key_Return);
        s.Tecla(Qt::Key_Escape);
        s.Tecla(Qt::Key_Up);
        QVERIFY(igual());
        s.entorno.respuestasConfirmar = {true};
        s.Tecla(Qt::Key_Delete);
        QVERIFY(igual());
        s.rejilla->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(igual());
        s.Tecla(Qt::Key_PageDown);
        QVERIFY(igual());
    }

    // Storing a line at the end of a long grid repaints the rows it touches, not the whole grid, its titles or the
    // totals group around the totals. (Moving the focus between the grid and a cell editor repaints the grid, as
    // a table view does; that is not storing.)
    void guardarUnaLineaRepintaSoloLoQueCambia()
    {
        Escena s;
        LineasModel& modelo = s.ventana.Lineas().Modelo();
        const auto linea = [&modelo](int n) {
            modelo.Anadir();
            modelo.Modificar([n](invoice::InvoiceLine& l) {
                l.descripcion = "Servicio " + std::to_string(n);
                l.cantidad = 1;
                l.precio = 10;
            });
            modelo.Guardar();
        };
        for (int i = 0; i < 200; ++i)
            linea(i);
        QVERIFY(s.Mostrar());
        QApplication::processEvents();

        struct Pintado : QObject
        {
            std::map<const QObject*, qint64> area;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) {
                    const QRect r = static_cast<QPaintEvent*>(e)->region().boundingRect();
                    area[o] += qint64(r.width()) * r.height();
                }
                return false;
            }
        } pintado;
        qApp->installEventFilter(&pintado);
        linea(200);
        QApplication::processEvents();
        qApp->removeEventFilter(&pintado);

        QCOMPARE(s.Memoria().Filas().size(), std::size_t(201));
        QCOMPARE(s.Total(u"eBase"_s), u"2.010,00"_s);
        const QWidget* celdas = s.rejilla->viewport();
        const qint64 todo = qint64(celdas->width()) * celdas->height();
        QVERIFY2(pintado.area[celdas] * 3 < todo, qPrintable(u"%1 of %2 pixels"_s.arg(pintado.area[celdas]).arg(todo)));
        QCOMPARE(pintado.area[s.rejilla->horizontalHeader()->viewport()], qint64(0));
        QCOMPARE(pintado.area[Control<QWidget>(s.ventana, u"GroupBox5"_s)], qint64(0));
        // The scroll bar moves, and is repainted alone: not the grid's frame, its group box or the window under it.
        QVERIFY(pintado.area[s.rejilla->verticalScrollBar()] > 0);
        QCOMPARE(pintado.area[s.rejilla], qint64(0));
        QCOMPARE(pintado.area[Control<QWidget>(s.ventana, u"GroupBox3"_s)], qint64(0));
        QCOMPARE(pintado.area[&s.ventana], qint64(0));
    }

    // The row indicators' sections are drawn from copies kept for each look: as the current row moves and changes
    // state, the column shows what a plain header of the same rows draws.
    void indicadoresComoUnaCabeceraCorriente()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.Descripciones(5);
        QHeaderView* filas = s.rejilla->verticalHeader();
        QHeaderView plana(Qt::Vertical, s.rejilla);
        plana.hide();
        plana.setModel(s.rejilla->model());
        plana.setFont(filas->font());
        plana.setDefaultAlignment(filas->defaultAlignment());
        plana.setMinimumSectionSize(filas->minimumSectionSize());
        plana.setSectionResizeMode(QHeaderView::Fixed);
        plana.setDefaultSectionSize(filas->defaultSectionSize());
        plana.setSectionsClickable(false);
        const auto igual = [&](const char* cuando) {
            QApplication::processEvents();
            plana.resize(filas->size());
            plana.setOffset(filas->offset());
            const QImage a = filas->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage b = plana.grab().toImage().convertToFormat(QImage::Format_RGB32);
            return QTest::qCompare(a, b, "cacheada", "plana", cuando, __LINE__);
        };
        QVERIFY(igual("nueva al final"));
        s.Tecla(Qt::Key_Up);
        QVERIFY(igual("en la última"));
        teclado::Escribir(u"x"_s);
        s.Tecla(Qt::Key_Return);
        QVERIFY(igual("editando"));
        s.Tecla(Qt::Key_Escape);
        for (int i = 0; i < 4; ++i)
            s.Tecla(Qt::Key_Up);
        QVERIFY(igual("en la primera"));
    }

    // A total box draws its frame from a copy kept for each size, state and palette: in every state it shows what
    // the style draws for a plain box with the same text.
    void cajaDeTotalComoUnaCajaCorriente()
    {
        struct Caso
        {
            const char* nombre;
            QSize tamano;
            bool activa;
            QColor fondo;
        };
        const Caso kCasos[] = {
            {"activa", {90, 22}, true, {}},
            {"inactiva", {90, 22}, false, {}},
            {"mayor", {140, 30}, true, {}},
            {"otro fondo", {90, 22}, true, Qt::yellow},
            {"activa otra vez", {90, 22}, true, {}},
        };
        EditNumerico total;
        QLineEdit corriente;
        const QPalette paleta = corriente.palette();
        for (const Caso& c : kCasos) {
            QPalette p = paleta;
            if (c.fondo.isValid()) p.setColor(QPalette::Base, c.fondo);
            for (QLineEdit* e : {static_cast<QLineEdit*>(&total), &corriente}) {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
                e->setAutoFillBackground(true);
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                e->setEnabled(c.activa);
                e->setPalette(p);
                e->resize(c.tamano);
            }
            total.setValue(1234.5);
            corriente.setText(total.text());
            corriente.setCursorPosition(0);
            const QImage a = total.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage b = corriente.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(a.size(), b.size());
            // Smoothed edges drawn on a clear picture and then copied may differ by a step of rounding.
            int diferencia = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                    diferencia = std::max({diferencia, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                        std::abs(qBlue(pa) - qBlue(pb))});
                }
            QVERIFY2(diferencia <= 2, qPrintable(u"%1: %2"_s.arg(QString::fromUtf8(c.nombre)).arg(diferencia)));
        }
    }

    void aspectoDeLaRejilla()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        const QStringList titulos {
            u"DESCRIPCIÓN"_s, u"CANT."_s, u"PRECIO"_s, u"IMPORTE"_s, u"DTO %"_s, u"DTO €"_s, u"TOTAL"_s, u"I.V.A. %"_s};
        // Laid out for Tahoma: in another font a number column may take more room, which the description gives up.
        const QList<int> anchos {455, 55, 60, 80, 50, 70, 80, 55};
        int total = 0;
        for (int c = 0; c < titulos.size(); ++c) {
            QCOMPARE(s.rejilla->model()->headerData(c, Qt::Horizontal).toString(), titulos.at(c));
            if (c != Desc) QVERIFY(s.rejilla->columnWidth(c) >= anchos.at(c));
            total += s.rejilla->columnWidth(c);
        }
        // The description takes the width the window gives the grid.
        s.ventana.resize(1200, s.ventana.height());
        const auto ancho = [&] {
            int suma = 0;
            for (int c = 0; c < titulos.size(); ++c)
                suma += s.rejilla->columnWidth(c);
            return suma;
        };
        QTRY_COMPARE(ancho(), s.rejilla->viewport()->width());
        QCOMPARE(s.rejilla->horizontalHeader()->height(), 24);
        s.Tecla(Qt::Key_Down);
        QCOMPARE(s.rejilla->rowHeight(0), 17);
    }

    // In whatever font the system gives (no Tahoma on a stock Linux desktop), amounts up to 99.999,99 show whole
    // in the grid and in the totals, with no ellipsis.
    void importesEnterosEnCualquierLetra()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        const QFontMetrics medida(s.rejilla->font());
        const int margen = s.rejilla->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, s.rejilla) + 1;
        const auto cabe = [&](const QString& texto, int fila, int col) {
            const int sitio = s.rejilla->visualRect(s.rejilla->model()->index(fila, col)).width() - 2 * margen;
            return medida.horizontalAdvance(texto) <= sitio;
        };
        s.Celda(u"Tornillos"_s);
        s.Celda(u"1000"_s);
        s.Celda(u"1250,75"_s);
        s.Celda(u"100"_s);
        s.Tecla(Qt::Key_Return);
        QCOMPARE(s.Ver(0, Cant), u"1.000,00"_s);
        QCOMPARE(s.Ver(0, Precio), u"1.250,75"_s);
        QVERIFY(cabe(s.Ver(0, Cant), 0, Cant));
        QVERIFY(cabe(s.Ver(0, Precio), 0, Precio));
        QVERIFY(cabe(s.Ver(0, Dto), 0, Dto));
        for (const int col : {Cant, Precio}) {
            QVERIFY2(cabe(u"99.999,99"_s, 0, col), qPrintable(s.Ver(0, col)));
        }
        QCOMPARE(s.Ver(0, Importe), u"1.250.750,00"_s);
        for (const int col : {Importe, Total}) {
            QVERIFY2(cabe(u"9.999.999,99"_s, 0, col), qPrintable(s.Ver(0, col)));
        }
        QVERIFY(cabe(u"99999,99"_s, 0, DtoE));
        QVERIFY(cabe(u"100,00"_s, 0, Iva));

        for (EditNumerico* e : s.ventana.findChildren<EditNumerico*>()) {
            e->setValue(99999.99);
            const int marco = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
            QVERIFY2(QFontMetrics(e->font()).horizontalAdvance(e->text()) <= e->width() - 2 * marco - 4,
                qPrintable(e->objectName()));
        }
    }
};

QTEST_MAIN(PruebaLineas)
#include "lineas.moc"
