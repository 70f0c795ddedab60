// "Facturas emitidas" and the register at start-up: the list filtered and sorted, an issued invoice shown, taken
// as the start of a new one, cancelled and copied; a tampered register said in a box.

#include "register/Emitidas.h"
#include "core/FacturaPrueba.h"
#include "gui/Avisos.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "gui/Ficheros.h"
#include "import/ui/GenerarVentana.h"
#include "platform/ConversionQt.h"

#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <chrono>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// F-0001 and F-0003 to one buyer, F-0002 (10 + 21 % = 12,10, the smallest total) to another.
struct Escena : EscenaPrincipal
{
    // Fills the register with three issued invoices in series F, which every test in this file
    // lists, filters and opens.
    Escena()
    {
        // Today is fixed at 15 March 2025, after all three invoice dates, so date-dependent
        // behaviour does not change from run to run.
        entorno.hoyFijo = QDate(2025, 3, 15);
        // The register is opened at the path the import window uses, so the main window reads the
        // same file these invoices are written to.
        auto reg = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(entorno), true);
        for (const char* numero : {"0001", "0002", "0003"}) {
            invoice::Invoice f = prueba::FacturaCompleta();
            f.serie = "F";
            f.numero = numero;
            // The month comes from the number: "0001" gives 10 January, "0002" 10 February and
            // "0003" 10 March, which the date filters in listaFiltradaYOrdenada rely on.
            f.fechaFactura = year {2025} / std::stoi(numero) / 10;
            f.fechaVencimiento = year {2025} / April / 30;
            if (f.numero == "0002") {
                f.comprador.razonSocial = "Zapatería Otero S.L.";
                f.comprador.nif = "B15000002";
                f.lineas = {prueba::Linea(1, 10, 0, 21)};
                // One line of 10 at 21 % gives a base of 10, tax of 2.1 and a total of 12.1; the
                // other two keep the totals from FacturaCompleta.
                f.totales = {10, 0, 10, 2.1, 0, 12.1};
            }
            reg->Emitir(f, system_clock::now());
        }
    }
    // "Facturas emitidas" from the main window's bar, `f` driving the list as a user would.
    void Lista(const std::function<void(QDialog&)>& f)
    {
        // The fake environment answers the next dialog with this function: `f` drives the list,
        // then Rejected closes it as a dismissed dialog would.
        entorno.respuestasDialogo.push_back([f](QDialog& d) {
            f(d);
            return int(QDialog::Rejected);
        });
        // Tests read what `f` did right after Lista returns, so the list dialog is expected to run
        // and close within this click.
        QTest::mouseClick(Control<QToolButton>(ventana, u"BotonEmitidas"_s), Qt::LeftButton);
    }
};

// Reads each row's display text in the given column from the table's model, so it shows the rows
// left after the sort and filter calls in the tests.
QStringList Columna(QDialog& d, int columna)
{
    const QAbstractItemModel* m = Control<QTableView>(d, u"TablaEmitidas"_s)->model();
    QStringList r;
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, columna).data().toString();
    return r;
}

void Elegir(QDialog& d, const QString& numSerie)
{
    auto* tabla = Control<QTableView>(d, u"TablaEmitidas"_s);
    // indexOf gives -1 for a number not in the list, which the check below catches; the qsizetype
    // is narrowed to int for selectRow.
    const auto fila = static_cast<int>(Columna(d, 0).indexOf(numSerie));
    // QVERIFY returns from this helper only, so a missing number records a failure and leaves the
    // selection as it was.
    QVERIFY(fila >= 0);
    tabla->selectRow(fila);
}

} // namespace

class PruebaEmitidas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void listaFiltradaYOrdenada()
    {
        Escena s;
        bool vista = false;
        s.Lista([&](QDialog& d) {
            QVERIFY(d.windowTitle().contains(u"producción"_s));
            QCOMPARE(Columna(d, 0), (QStringList {u"F-0001"_s, u"F-0002"_s, u"F-0003"_s}));
            QCOMPARE(Columna(d, 6), (QStringList {u"Emitida"_s, u"Emitida"_s, u"Emitida"_s}));
            // Amounts sort as numbers, not as text ("12,10" after "32,67" as text).
            auto* tabla = Control<QTableView>(d, u"TablaEmitidas"_s);
            // Column 5 is compared with decimal commas: the dotted list is turned into "12,10",
            // "32,67", "32,67".
            tabla->sortByColumn(5, Qt::AscendingOrder);
            QCOMPARE(
                Columna(d, 5), (QStringList {u"12.10"_s, u"32.67"_s, u"32.67"_s}).replaceInStrings(u"."_s, u","_s));
            // The descending order set here holds through the filter steps below: each filtered
            // list comes out with the highest number first.
            tabla->sortByColumn(1, Qt::DescendingOrder);
            QCOMPARE(Columna(d, 0), (QStringList {u"F-0003"_s, u"F-0002"_s, u"F-0001"_s}));
            // The text matches the buyer's name or tax number, in any case; the dates bound the list.
            Control<QLineEdit>(d, u"FiltroTexto"_s)->setText(u"zapatería"_s);
            // The lower-case "zapatería" still finds "Zapatería Otero S.L.".
            QCOMPARE(Columna(d, 0), QStringList {u"F-0002"_s});
            Control<QLineEdit>(d, u"FiltroTexto"_s)->setText(u"P1500000A"_s);
            // The tax number of the FacturaCompleta buyer matches F-0001 and F-0003, still in
            // descending order.
            QCOMPARE(Columna(d, 0), (QStringList {u"F-0003"_s, u"F-0001"_s}));
            Control<QDateEdit>(d, u"FiltroDesde"_s)->setDate(QDate(2025, 2, 1));
            // From 1 February drops F-0001 (10 January); F-0002 is already out by buyer, so only
            // F-0003 is left.
            QCOMPARE(Columna(d, 0), QStringList {u"F-0003"_s});
            Control<QLineEdit>(d, u"FiltroTexto"_s)->clear();
            Control<QDateEdit>(d, u"FiltroHasta"_s)->setDate(QDate(2025, 2, 28));
            // With the text cleared and "desde" still at 1 February, "hasta" 28 February leaves
            // only F-0002 (10 February).
            QCOMPARE(Columna(d, 0), QStringList {u"F-0002"_s});

            // Opened read-only.
            Elegir(d, u"F-0002"_s);
            // A second queued answer serves the invoice viewer that BotonVer opens inside the
            // list; it only records what it saw.
            s.entorno.respuestasDialogo.push_back([&](QDialog& v) {
                auto* texto = Control<QPlainTextEdit>(v, u"TextoFactura"_s);
                // "10/02/2025" is the date the constructor gives F-0002.
                vista = texto->isReadOnly() && texto->toPlainText().contains(u"Zapatería Otero S.L."_s)
                    && texto->toPlainText().startsWith(u"Factura F-0002, de 10/02/2025"_s)
                    // Prices with their cents, as the copy prints them.
                    && texto->toPlainText().contains(u" x 10,00 "_s);
                return int(QDialog::Rejected);
            });
            Control<QPushButton>(d, u"BotonVer"_s)->click();
        });
        // `vista` stays false if the viewer never opened, so this also checks that BotonVer showed
        // a dialog.
        QVERIFY(vista);
    }

    // The buyer and the lines of an issued invoice, and the next number of its series, in the main window.
    void nuevaAPartirDeEsta()
    {
        Escena s;
        s.Lista([](QDialog& d) {
            Elegir(d, u"F-0002"_s);
            Control<QPushButton>(d, u"BotonNuevaDesde"_s)->click();
        });
        // Edit8 and Edit11 get F-0002's buyer, Edit24 the series and Edit25 "0004", the number
        // after the three issued in F.
        QCOMPARE(s.Texto(u"Edit8"_s), u"Zapatería Otero S.L."_s);
        QCOMPARE(s.Texto(u"Edit11"_s), u"B15000002"_s);
        QCOMPARE(s.Texto(u"Edit24"_s), u"F"_s);
        QCOMPARE(s.Texto(u"Edit25"_s), u"0004"_s);
        const invoice::Invoice f = s.ventana.Factura().InstantaneaGuardada();
        QCOMPARE(f.lineas.size(), std::size_t {1});
        // One line and a total of 12.1 are F-0002's, so the lines were copied, not only the buyer.
        QCOMPARE(f.totales.total, 12.1);
    }

    // Cancelling explains itself first and is kept; the copy is a register of its own.
    void anularYCopiar()
    {
        Escena s;
        const QString copia = s.entorno.CarpetaPrograma().c_str() + u"/copia.db"_s;
        s.Lista([&](QDialog& d) {
            Elegir(d, u"F-0003"_s);
            // No confirmation answer is queued yet, and the status check below shows this click
            // cancelled nothing.
            Control<QPushButton>(d, u"BotonAnular"_s)->click(); // declined
            // One "yes" is queued, used by the second click only.
            s.entorno.respuestasConfirmar = {true};
            Control<QPushButton>(d, u"BotonAnular"_s)->click();
            // Only F-0003 changes, and the list keeps its order by number.
            QCOMPARE(Columna(d, 6), (QStringList {u"Emitida"_s, u"Emitida"_s, u"Anulada"_s}));
            s.entorno.respuestasFichero = {copia};
            Control<QPushButton>(d, u"BotonCopia"_s)->click();
        });
        const auto confirmar = s.entorno.De(u"Confirmar"_s);
        // Both clicks asked, so the explanation is shown even when the user then declines.
        QCOMPARE(confirmar.size(), std::size_t {2});
        QVERIFY(confirmar.at(0).texto.contains(u"nunca debió emitirse"_s));
        QVERIFY(confirmar.at(0).texto.contains(u"factura rectificativa"_s));
        // The register is reopened from disk, so the cancellation is checked as stored, not only
        // as shown in the list.
        const auto reg = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(s.entorno));
        QVERIFY(reg->Buscar("F-0003")->anulada);
        QVERIFY(!reg->Buscar("F-0002")->anulada);
        const auto deCopia = registro::RegistroFacturas::Abrir(ARuta(copia));
        // An empty result from Verificar on the copy, which was taken after the cancellation and
        // so carries it.
        QVERIFY(deCopia->Verificar().empty());
        QVERIFY(deCopia->Buscar("F-0003")->anulada);
    }

    // The copy made again from the list: named after the number, asked before replacing, cancelled once the invoice
    // is, the bytes brasvel-cli makes; never over the register, and a folder that is not there said.
    void copiaEnPdf()
    {
        Escena s;
        const std::filesystem::path registro = importacion::ui::RutaRegistro(s.entorno);
        const QString pdf = AQString(s.entorno.CarpetaPrograma() / "copia F-0003.pdf");
        std::string emitida;
        s.Lista([&](QDialog& d) {
            Elegir(d, u"F-0003"_s);
            s.entorno.respuestasFichero = {pdf};
            // The PDF of F-0003 while still issued; its bytes are kept before the cancellation.
            Control<QPushButton>(d, u"BotonPdf"_s)->click();
            emitida = LeerFichero(pdf);
            s.entorno.respuestasConfirmar = {true};
            Control<QPushButton>(d, u"BotonAnular"_s)->click();
            // F-0003 is selected again so the PDF button acts on it.
            Elegir(d, u"F-0003"_s);
            s.entorno.respuestasFichero = {pdf};
            Control<QPushButton>(d, u"BotonPdf"_s)->click(); // declined
            s.entorno.respuestasFichero = {pdf};
            s.entorno.respuestasConfirmar = {true};
            // The same file with "yes" queued replaces it with the copy of the cancelled invoice.
            Control<QPushButton>(d, u"BotonPdf"_s)->click();

            // Both buttons are pointed at the register itself with "yes" ready; each gives the
            // same error instead of writing.
            for (const char* boton : {"BotonPdf", "BotonCopia"}) {
                s.entorno.respuestasFichero = {AQString(registro)};
                s.entorno.respuestasConfirmar = {true};
                Control<QPushButton>(d, QString::fromLatin1(boton))->click();
            }
            // A folder that does not exist gives the third error.
            s.entorno.respuestasFichero = {AQString(s.entorno.CarpetaPrograma() / "no existe" / "F-0003.pdf")};
            Control<QPushButton>(d, u"BotonPdf"_s)->click();
        });
        const auto guardar = s.entorno.De(u"FicheroGuardar"_s);
        // The first save dialog suggests "F-0003.pdf".
        QCOMPARE(guardar.at(0).anterior, u"F-0003.pdf"_s);
        QCOMPARE(guardar.at(0).filtros, QStringList {u"Copias en PDF (*.pdf)"_s});
        QCOMPARE(
            s.entorno.De(u"Confirmar"_s).at(1).texto, u"Ya existe el fichero\n%1\n\n¿Desea reemplazarlo?"_s.arg(pdf));
        const auto informar = s.entorno.De(u"Informar"_s);
        QCOMPARE(informar.front().texto, u"Copia en PDF de la factura F-0003 guardada en\n%1"_s.arg(pdf));
        QCOMPARE(informar.size(), std::size_t {3}); // two copies and the cancellation

        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t {3});
        QCOMPARE(errores.at(0).texto, u"La copia no puede guardarse sobre el propio registro de facturas."_s);
        QCOMPARE(errores.at(1).texto, errores.at(0).texto);
        QVERIFY2(errores.at(2).texto.startsWith(u"No se puede escribir"_s), qPrintable(errores.at(2).texto));
        // The register still verifies after both attempts to write over it.
        QVERIFY(registro::RegistroFacturas::Abrir(registro)->Verificar().empty());

        const std::string anulada = LeerFichero(pdf);
        QVERIFY(emitida.starts_with("%PDF-"));
        // The copy made after cancelling differs from the one made while issued.
        QVERIFY(anulada != emitida);
        // The command-line copy goes to `pdf` plus ".cli"; no result means BRASVEL_BIN was not
        // set.
        const auto cli = CopiaDeLaLineaDeOrdenes(registro, "F-0003", pdf + u".cli"_s);
        if (!cli) QSKIP("BRASVEL_BIN not set");
        QVERIFY2(cli->codigo == 0, cli->salida.c_str());
        // The window's copy and the command line's must match byte for byte.
        QCOMPARE(anulada, LeerFichero(pdf + u".cli"_s));
    }

    // A record changed by hand: said in a box at start-up, and the window still works.
    void arranqueConRegistroManipulado()
    {
        // The bare scene starts with an empty register, and the window is not shown until Mostrar
        // below.
        EscenaPrincipal s;
        const std::filesystem::path ruta = importacion::ui::RutaRegistro(s.entorno);
        {
            invoice::Invoice f = prueba::FacturaCompleta();
            f.fechaFactura = year {2025} / March / 1;
            f.fechaVencimiento = year {2025} / March / 31;
            registro::RegistroFacturas::Abrir(ruta, true)->Emitir(f, system_clock::now());
        }
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
            // The trigger is dropped before the UPDATE that rewrites the stored amount 32.67 as
            // 99.67.
            const char* sql = "DROP TRIGGER IF EXISTS registros_inmutables; "
                              "UPDATE registros SET xml = replace(xml, '32.67', '99.67')";
            const int r = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            // The database is closed before `r` is checked, so a failed check does not leave it
            // open.
            sqlite3_close(db);
            QCOMPARE(r, SQLITE_OK);
        }
        // The window still comes up with the changed register.
        QVERIFY(s.Mostrar());
        const auto avisos = s.entorno.De(u"Avisar"_s);
        // Exactly one notice at start-up.
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Registro de facturas emitidas"_s);
        QVERIFY(avisos.at(0).texto.contains(u"se ha modificado"_s));
        QVERIFY(s.C(u"AdvSmoothButton3"_s)->isEnabled());
    }
};

QTEST_MAIN(PruebaEmitidas)
#include "emitidas.moc"
