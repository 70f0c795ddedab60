// A morning at the window, through keys and clicks only: three lines typed into the empty grid (the first one
// into the grid as it starts), Enter through every column the user types into, the keypad's decimal key and the
// grid's own "1.500,50", a file reference and its date for one of them, a wrong number corrected in its cell, a
// 0 % line and its cause, twenty lines and a scroll back to the first, the window made larger, an import with an
// administration buyer over all of it (asked first), the next one without, the document generated (and generated
// again, asked before replacing), and the title bar's X answered both ways. The document is compared with the one
// the core writes for the same import file and settings, so that it follows the program's rules for figures
// whatever they become.

#include "edicion/FacturaEnEdicion.h"
#include "facturae/Comprobacion.h"
#include "facturae/Facturae.h"
#include "gui/Avisos.h"
#include "gui/EntornoConCajas.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Ficheros.h"
#include "gui/Teclado.h"
#include "import/ImportaFactura.h"
#include "import/ui/GenerarVentana.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/GridLineas.h"
#include "register/Emitidas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum Col { Desc, Cant, Precio, Importe, Dto, DtoE, Total, Iva };

const std::string kRegistro = "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\nCUENTA=0200051332\r\n"
                              "IBAN=ES9121000418450200051332\r\nPERSONA=F\r\nNOMBRE=Ana\r\nAPELLIDO1=Díaz\r\n"
                              "APELLIDO2=Souto\r\nDIRECCION=Rúa Nova, 12\r\nCP=27001\r\nPOBLACION=Lugo\r\n"
                              "PROVINCIA=Lugo\r\nNIF=33333333A\r\nMAIL=ana@example.es\r\n";

void Tecla(int tecla)
{
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(tecla));
}

void Clic(QWidget* w, QPoint donde = {})
{
    QTest::mouseClick(w, Qt::LeftButton, {}, donde.isNull() ? w->rect().center() : donde);
}

} // namespace

class PruebaSesion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void unaMananaDeTrabajo()
    {
        const QByteArray datos = qgetenv("BRASVEL_TEST_DATA");
        if (datos.isEmpty()) QSKIP("BRASVEL_TEST_DATA not set");
        QTemporaryDir carpeta;
        const QString conAdmon = carpeta.filePath(u"F-0001.ini"_s);
        const QString sinAdmon = carpeta.filePath(u"F-0002.ini"_s);
        QVERIFY(QFile::copy(QString::fromLocal8Bit(datos) + u"/import_gui/F-0001.ini"_s, conAdmon));
        QVERIFY(QFile::copy(QString::fromLocal8Bit(datos) + u"/import_gui/F-0002.ini"_s, sinAdmon));

        EscenaCon<EntornoConCajas> s;
        EntornoConCajas& entorno = s.entorno;
        VentanaPrincipal& ventana = s.ventana;
        entorno.Escribir("Registro.Ini", kRegistro);
        entorno.hoyFijo = QDate(2025, 3, 15); // a day the register takes the morning's invoice on
        QVERIFY(s.Mostrar());
        auto* rejilla = Control<QTableView>(ventana, u"SMDBGrid1"_s);
        const invoice::Memoria& memoria = ventana.Lineas().Memoria();
        const auto ver = [rejilla](int fila, int col) { return rejilla->model()->index(fila, col).data().toString(); };

        // The first field to fill has the focus: the buyer's name.
        QCOMPARE(QApplication::focusWidget(), Control<QWidget>(ventana, u"Edit8"_s));
        // Three lines, the first typed into the grid as it starts; the price 12.50 is refused and corrected in
        // its cell. Enter goes through the columns the user types into and stores the line in I.V.A. %, a new
        // line starting at its description.
        Clic(rejilla->viewport(), QPoint(200, 40));
        teclado::Escribir(u"Tornillos M8"_s);
        Tecla(Qt::Key_Return);
        teclado::Escribir(u"3"_s);
        Tecla(Qt::Key_Return);
        teclado::Escribir(u"12.50"_s);
        Tecla(Qt::Key_Return);
        QCOMPARE(entorno.De(u"Avisar"_s).size(), std::size_t(1));
        QCOMPARE(entorno.De(u"Avisar"_s).at(0).texto, u"PRECIO: '12.50' no es un valor numérico válido"_s);
        teclado::Escribir(u"12,50"_s);
        Tecla(Qt::Key_Return); // DTO %
        QCOMPARE(rejilla->currentIndex().column(), int(Dto));
        Tecla(Qt::Key_Return); // I.V.A. %
        QCOMPARE(rejilla->currentIndex().column(), int(Iva));
        Tecla(Qt::Key_Return); // stored
        QCOMPARE(rejilla->currentIndex(), rejilla->model()->index(1, Desc));
        // The price with the keypad's decimal key, the quantity in the grid's own form.
        const QStringList lineas[] = {{u"Arandelas"_s, u"100"_s, u"0.15"_s}, {u"Tuercas"_s, u"50"_s, u"0,2"_s}};
        for (const QStringList& l : lineas) {
            teclado::Escribir(l.at(0));
            Tecla(Qt::Key_Return);
            teclado::Escribir(l.at(1));
            Tecla(Qt::Key_Return);
            for (const QChar c : l.at(2)) {
                if (c == u'.')
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::KeypadModifier);
                else
                    teclado::Escribir(QString(c));
            }
            for (int i = 0; i < 3; ++i)
                Tecla(Qt::Key_Return);
        }
        QCOMPARE(memoria.Filas().size(), std::size_t(3));
        QCOMPARE(QStringList({ver(0, Desc), ver(0, Precio), ver(0, Total)}),
            QStringList({u"Tornillos M8"_s, u"12,50"_s, u"37,50"_s}));
        QCOMPARE(ver(2, Desc), u"Tuercas"_s);
        QCOMPARE(Control<QLineEdit>(ventana, u"eBase"_s)->text(), u"62,50"_s);
        QVERIFY(entorno.De(u"Avisar"_s).size() == 1);

        // A book at 0 %: its cause is chosen in the band, never by itself.
        teclado::Escribir(u"Libro de taller"_s);
        Tecla(Qt::Key_Return);
        teclado::Escribir(u"1.500,50"_s);
        Tecla(Qt::Key_Return);
        teclado::Escribir(u"1"_s);
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Return);
        teclado::Escribir(u"0"_s);
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Up);
        QCOMPARE(memoria.Filas().at(3).cantidad, 1500.5);
        auto* causa = Control<QComboBox>(ventana, u"DBCheckBox1"_s);
        QVERIFY(causa->isEnabled());
        QCOMPARE(memoria.Filas().at(3).causaExencion, std::string());
        Clic(causa);
        if (QWidget* lista = QApplication::activePopupWidget()) lista->close();
        causa->setFocus();
        while (causa->currentData().toString() != u"E1"_s && causa->currentIndex() < causa->count() - 1)
            Tecla(Qt::Key_Down);
        QCOMPARE(causa->currentData().toString(), u"E1"_s);
        QCOMPARE(memoria.Fila(3).causaExencion, std::string("E1"));
        Clic(rejilla->viewport(), rejilla->visualRect(rejilla->model()->index(3, Desc)).center());
        Tecla(Qt::Key_Down); // stored, a new line below
        QCOMPARE(memoria.Filas().at(3).causaExencion, std::string("E1"));
        Tecla(Qt::Key_Up);
        entorno.respuestasConfirmar = {true};
        Tecla(Qt::Key_Delete); // the book goes: the rest of the morning counts three lines
        QCOMPARE(memoria.Filas().size(), std::size_t(3));

        // The second line gets a file reference and its date, typed into the band below the grid.
        Clic(rejilla->viewport(), rejilla->visualRect(rejilla->model()->index(1, Desc)).center());
        Clic(Control<QLineEdit>(ventana, u"DBEdit1"_s));
        teclado::Escribir(u"EXP-2024/7"_s);
        Clic(Control<QLineEdit>(ventana, u"RzDBDateTimeEdit1"_s));
        teclado::Escribir(u"10/12/2026"_s);
        Tecla(Qt::Key_Tab);
        QCOMPARE(memoria.Fila(1).expediente, std::string("EXP-2024/7"));
        QCOMPARE(memoria.Fila(1).fechaExpediente, std::optional<invoice::Fecha>(AFecha(QDate(2026, 12, 10))));

        // Up to twenty lines, then back to the first with the scroll bar.
        Clic(rejilla->viewport(), rejilla->visualRect(rejilla->model()->index(2, Desc)).center());
        for (int n = 4; n <= 20; ++n) {
            Tecla(Qt::Key_Down);
            teclado::Escribir(u"Línea %1"_s.arg(n));
        }
        Tecla(Qt::Key_Up);
        QCOMPARE(memoria.Filas().size(), std::size_t(20));
        QScrollBar* barra = rejilla->verticalScrollBar();
        QVERIFY(barra->isVisible());
        QVERIFY(rejilla->rowViewportPosition(0) < 0);
        for (int i = 0; i < 40 && barra->value() > barra->minimum(); ++i)
            Clic(barra, QPoint(barra->width() / 2, 3)); // the arrow at its top
        QCOMPARE(rejilla->rowViewportPosition(0), 0);
        QCOMPARE(ver(0, Desc), u"Tornillos M8"_s);

        // Made larger, the window gives the room to the lines.
        QVERIFY(ventana.maximumSize().height() > ventana.height());
        const int altoRejilla = rejilla->height();
        ventana.resize(ventana.width() + 100, ventana.height() + 200);
        QTRY_COMPARE(rejilla->height(), altoRejilla + 200);

        // An import with an administration buyer over all of it, then the next one without; both files are
        // picked in the open dialog, so no catalogue opens and the document goes beside the last one.
        auto* importar = Control<QToolButton>(ventana, u"AdvSmoothButton2"_s);
        auto* admon = Control<QCheckBox>(ventana, u"CheckBox1"_s);
        // Typed lines are not replaced without a word: the first answer keeps them.
        entorno.respuestasConfirmar = {false};
        Clic(importar);
        QCOMPARE(memoria.Filas().size(), std::size_t(20));
        QCOMPARE(entorno.De(u"Confirmar"_s).back().texto,
            u"¿Desea importar un fichero? La factura actual y sus líneas serán sustituidas."_s);
        entorno.respuestasConfirmar = {true};
        entorno.respuestasFichero = {conAdmon};
        Clic(importar);
        QVERIFY(admon->isChecked());
        QCOMPARE(memoria.Filas().size(), std::size_t(2));
        entorno.respuestasConfirmar = {true};
        entorno.respuestasFichero = {sinAdmon};
        Clic(importar);
        QVERIFY(!admon->isChecked());
        QCOMPARE(memoria.Filas().size(), std::size_t(3));

        // Beside the import file; where it went is said, and signing is offered (not now).
        const auto confirmaciones = entorno.De(u"Confirmar"_s).size();
        entorno.respuestasConfirmar = {false};
        Clic(Control<QToolButton>(ventana, u"AdvSmoothButton3"_s));
        QCOMPARE(entorno.De(u"Confirmar"_s).size(), confirmaciones + 1);
        QCOMPARE(entorno.De(u"Confirmar"_s).back().texto,
            u"La factura F-0002 se ha emitido y su documento se ha guardado en\n%1\ny su copia en PDF en\n%2\n\n"
            u"¿Desea firmarla ahora?"_s.arg(carpeta.filePath(u"F-0002.XML"_s), carpeta.filePath(u"F-0002.pdf"_s)));
        const std::string documento = LeerFichero(carpeta.filePath(u"F-0002.XML"_s));
        QVERIFY(documento.find("<InvoiceNumber>0002</InvoiceNumber>") != std::string::npos);
        QVERIFY(documento.find("<CorporateName>Ferretería Souto S.L.</CorporateName>") != std::string::npos);
        QCOMPARE(documento.find("<AdministrativeCentres>"), std::string::npos);

        // The expected document: what the core writes for a fresh start with the same settings and this file.
        std::string error;
        std::vector<facturae::Problema> problemas;
        const auto factura = edicion::FacturaImportada(
            entorno.CarpetaPrograma(), ARuta(sinAdmon), "0", AFecha(entorno.Hoy()), error, problemas);
        QVERIFY2(factura.has_value(), error.c_str());
        const std::filesystem::path esperado = ARuta(carpeta.filePath(u"esperado.XML"_s));
        // It is in the register, whose check address the document carries.
        const auto emision
            = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(entorno))->Documento("F-0002");
        QVERIFY(emision);
        QVERIFY2(facturae::GuardarFacturae(*factura, esperado, error, emision->urlCotejo), error.c_str());
        QCOMPARE(documento, LeerFichero(esperado));

        // Generated again: the document there is not replaced without asking.
        entorno.respuestasConfirmar = {false};
        Clic(Control<QToolButton>(ventana, u"AdvSmoothButton3"_s));
        QVERIFY(entorno.De(u"Confirmar"_s).back().texto.startsWith(u"Ya existe el documento"_s));
        QCOMPARE(LeerFichero(carpeta.filePath(u"F-0002.XML"_s)), documento);

        // The title bar's X asks as "Salir" does; Cancel keeps the invoice.
        entorno.respuestasConfirmar = {false};
        QVERIFY(!ventana.close());
        QCOMPARE(memoria.Filas().size(), std::size_t(3));
        entorno.respuestasConfirmar = {true};
        QVERIFY(ventana.close());
    }
};

QTEST_MAIN(PruebaSesion)
#include "sesion.moc"
