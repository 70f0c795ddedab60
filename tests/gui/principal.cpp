// The main window: start-up from the settings file, person types, keyboard, exit and the button bar.

#include "app/uPrincipal.h"
#include "gui/Avisos.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "invoice/ui/EditFecha.h"
#include "invoice/ui/EditNumerico.h"
#include "invoice/ui/GridLineas.h"
#include "invoice/ui/LineasModel.h"
#include "settings/ui/AdmonComprador.h"
#include "settings/ui/uAdmon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <random>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

using Escena = EscenaPrincipal;

// Every issuer and bank control the settings file can fill: the razón social Edit1, the natural
// person's name and surnames Edit18 to Edit20, address, postcode, town, province and NIF Edit2 to
// Edit6, contact Edit26, mail Edit28, and the bank parts Edit13 to Edit17 (ENTIDAD, OFICINA, DC,
// CUENTA, IBAN). A test that walks this list also checks that each field missing from its expected
// values is empty.
const QStringList kCamposEmisorYBanco {u"Edit1"_s, u"Edit18"_s, u"Edit19"_s, u"Edit20"_s, u"Edit2"_s, u"Edit3"_s,
    u"Edit4"_s, u"Edit5"_s, u"Edit6"_s, u"Edit26"_s, u"Edit28"_s, u"Edit13"_s, u"Edit14"_s, u"Edit15"_s, u"Edit16"_s,
    u"Edit17"_s};

// Names along the focus chain from the exit button until it comes back to it.
QStringList RecorrerConTab(Escena& s)
{
    // The walk starts at the exit button and records each focused name before pressing Tab. The
    // exit button is therefore the first name, and its return at the end is not recorded again, so
    // each stop appears once.
    QStringList nombres;
    Control<QWidget>(s.ventana, u"AdvSmoothButton4"_s)->setFocus();
    // The 80-step cap ends the walk if the chain never comes back to the exit button, and a null
    // focus ends it at once. In either case the list differs from the expected order, so the test
    // fails instead of hanging.
    for (int i = 0; i < 80; ++i) {
        QWidget* foco = s.Foco();
        if (!foco) break;
        nombres << foco->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (s.Foco() && s.Foco()->objectName() == u"AdvSmoothButton4"_s) break;
    }
    return nombres;
}

} // namespace

// Each test builds its own EscenaPrincipal, so no window, settings file or recorded environment
// call carries over from one test to the next.
class PruebaPrincipal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QtTest runs init before every test function, so FallarConAvisos is called afresh for
        // each one.
        FallarConAvisos();
    }

    // No Registro.Ini is written here, so the window opens on its defaults: legal persons on both
    // sides, every issuer and bank field empty, and both dates on the same day.
    void primerArranqueSinRegistro()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        QCOMPARE(s.ventana.windowTitle(), u"Generación de Brasvel. Ver. 1.0.1.0"_s);
        // As drawn, or less on a screen too small for it; never more than the screen.
        QVERIFY(s.ventana.width() <= 978 && s.ventana.height() <= 729);
        QCOMPARE(Control<EditFecha>(s.ventana, u"FechaFactura"_s)->date(), QDate(2024, 3, 15));
        QCOMPARE(Control<EditFecha>(s.ventana, u"FechaVencimiento"_s)->date(), QDate(2024, 3, 15));
        {
            // No import is filling the window: ticking the administration box offers the catalogue.
            int ofrecido = 0;
            // Replaces the catalogue dialog with a counter that returns 0 at once, so no modal
            // window blocks the test.
            Control<AdmonComprador>(s.ventana, u"AdmonComprador"_s)->Mostrar = [&ofrecido](VentanaAdministraciones&) {
                ++ofrecido;
                return 0;
            };
            auto* caja = Control<QCheckBox>(s.ventana, u"CheckBox1"_s);
            caja->setChecked(true);
            // Ticking and then unticking must offer the catalogue exactly once, which means only
            // the tick opens it.
            caja->setChecked(false);
            QCOMPARE(ofrecido, 1);
        }
        // RadioButton3 and RadioButton5 are the legal-person choices of issuer and buyer. That is
        // why the razón social and contact fields show and the surname fields stay hidden.
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton3"_s)->isChecked());
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton5"_s)->isChecked());
        QVERIFY(s.Edit(u"Edit1"_s)->isVisible());
        QVERIFY(s.Edit(u"Edit26"_s)->isVisible());
        QVERIFY(!s.Edit(u"Edit18"_s)->isVisible());
        QVERIFY(!s.Edit(u"Edit19"_s)->isVisible());
        QCOMPARE(Control<QLabel>(s.ventana, u"Label1"_s)->text(), u"R.Social"_s);
        QCOMPARE(Control<QLabel>(s.ventana, u"Label7"_s)->text(), u"R.Social"_s);
        for (const QString& campo : kCamposEmisorYBanco)
            QVERIFY2(s.Texto(campo).isEmpty(), qPrintable(campo));
        // The gestor, oficina and unidad fields and their names stay hidden while CheckBox1 is
        // off.
        for (const char* oculto : {"eGestor", "eGestorName", "eOficina", "eOficinaName", "eUnidad", "eUnidadName"})
            QVERIFY(s.Edit(QLatin1String(oculto))->isHidden());
        // The first field to fill: the buyer's name (the issuer comes from the settings).
        QCOMPARE(s.Foco(), Control<QWidget>(s.ventana, u"Edit8"_s));
        // Opening with no file must ask nothing and show nothing through the environment.
        QVERIFY(s.entorno.llamadas.empty());
    }

    // The rows show how PERSONA is read. "Fisica" gives a natural person and "J" a legal one,
    // while a lowercase "j" or an empty value loads only the bank data and keeps the default legal
    // type. A natural person takes NOMBRE and both surnames and leaves the contact out; a legal
    // person takes NOMBRE as razón social, plus CONTACTO.
    void cargaDelRegistro_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QStringList>("esperado"); // "Control=texto"; every other issuer field stays empty
        // The lines end in CRLF, and the IBAN with a space inside is expected back exactly as
        // written.
        const QByteArray banco = "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\n"
                                 "CUENTA=02000510331234\r\nIBAN=ES0000TAL CUAL\r\n";
        const QStringList bancoEsperado {
            u"Edit13=2100"_s, u"Edit14=0418"_s, u"Edit15=45"_s, u"Edit16=02000510331234"_s, u"Edit17=ES0000TAL CUAL"_s};
        // Pérez carries a non-ASCII letter, which must reach Edit19 intact.
        const QByteArray persona = "NOMBRE=Ana\r\nAPELLIDO1=Pérez\r\nAPELLIDO2=Gil\r\nDIRECCION=Mayor 1\r\n"
                                   "CP=15001\r\nPOBLACION=Lugo\r\nPROVINCIA=Lugo\r\nNIF=X1\r\nCONTACTO=Luis\r\n"
                                   "MAIL=a@b.es\r\n";
        const QStringList comunes {
            u"Edit2=Mayor 1"_s, u"Edit3=15001"_s, u"Edit4=Lugo"_s, u"Edit5=Lugo"_s, u"Edit6=X1"_s, u"Edit28=a@b.es"_s};

        QTest::newRow("F: nombre y apellidos, sin contacto")
            << banco + "PERSONA=Fisica\r\n" + persona << u"RadioButton4"_s
            << bancoEsperado + comunes + QStringList {u"Edit18=Ana"_s, u"Edit19=Pérez"_s, u"Edit20=Gil"_s};
        QTest::newRow("J: razón social y contacto")
            << banco + "PERSONA=J\r\n" + persona << u"RadioButton3"_s
            << bancoEsperado + comunes + QStringList {u"Edit1=Ana"_s, u"Edit26=Luis"_s};
        QTest::newRow("j minúscula: solo el banco")
            << banco + "PERSONA=j\r\n" + persona << u"RadioButton3"_s << bancoEsperado;
        QTest::newRow("PERSONA vacía: solo el banco")
            << banco + "PERSONA=\r\n" + persona << u"RadioButton3"_s << bancoEsperado;
    }

    void cargaDelRegistro()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, radio);
        QFETCH(QStringList, esperado);
        Escena s;
        s.entorno.Escribir("Registro.Ini", ini.toStdString());
        QVERIFY(s.Mostrar());

        QMap<QString, QString> valores;
        // section(u'=', 1) keeps everything after the first '='. A field missing from the map is
        // compared with the empty string that value() returns.
        for (const QString& par : esperado)
            valores.insert(par.section(u'=', 0, 0), par.section(u'=', 1));
        for (const QString& campo : kCamposEmisorYBanco)
            QCOMPARE(s.Texto(campo), valores.value(campo));
        QVERIFY(Control<QRadioButton>(s.ventana, radio)->isChecked());
        // Only RadioButton4 means a natural person; every other row expects the legal-person
        // layout.
        const bool fisica = radio == u"RadioButton4"_s;
        QCOMPARE(s.Edit(u"Edit18"_s)->isVisible(), fisica);
        QCOMPARE(s.Edit(u"Edit1"_s)->isVisible(), !fisica);
        QCOMPARE(s.Edit(u"Edit26"_s)->isVisible(), !fisica);
        QCOMPARE(Control<QLabel>(s.ventana, u"Label1"_s)->text(), fisica ? u"Nombre"_s : u"R.Social"_s);
    }

    // Long values put in by the program, from Registro.Ini and from an import, show their first characters.
    void textosLargosSeVenDesdeElPrincipio()
    {
        // The text is far longer than a line edit is wide, so a field scrolled to its end would
        // hide the start.
        const std::string largo = "Cooperativa de Transportes Urbanos e Interurbanos de Santiago de Compostela, "
                                  "Sociedad Cooperativa Gallega";
        Escena s;
        s.entorno.Escribir("Registro.Ini",
            "[MISDATOS]\nPERSONA=J\nNOMBRE=" + largo + "\nDIRECCION=" + largo + "\nMAIL=" + largo
                + "\nIBAN=ES91 2100 0418 4502 0005 1332 0000 0000 0000\n");
        s.entorno.Escribir("F.ini",
            "[DATOS_GENERALES]\nFECHA=15/03/2021\n[COMPRADOR]\nPERSONA=J\nNOMBRE=" + largo + "\nCONTACTO=" + largo
                + "\n[ADMON]\nGESTOR=L01\nNOMBREGESTOR=" + largo + "\n");
        QVERIFY(s.Mostrar());
        // Lists every named, non-empty line edit without focus whose cursor is not at 0, that is,
        // each field scrolled away from its first characters. The test expects the list to be
        // empty.
        const auto delPrincipio = [&s] {
            QStringList alFinal;
            for (const QLineEdit* e : s.ventana.findChildren<QLineEdit*>())
                if (!e->objectName().isEmpty() && !e->text().isEmpty() && !e->hasFocus() && e->cursorPosition() != 0)
                    alFinal << e->objectName();
            return alFinal;
        };
        QCOMPARE(s.Texto(u"Edit1"_s).toStdString(), largo);
        QCOMPARE(delPrincipio().join(u','), QString());

        // The file dialog of "Capturar Datos" (AdvSmoothButton2) answers with the F.ini written
        // above, so the import fills the buyer and the administration fields.
        s.entorno.respuestasFichero = {QString::fromStdU16String((s.entorno.CarpetaPrograma() / "F.ini").u16string())};
        QTest::mouseClick(Control<QToolButton>(s.ventana, u"AdvSmoothButton2"_s), Qt::LeftButton);
        QCOMPARE(s.Texto(u"Edit8"_s).toStdString(), largo);
        QCOMPARE(s.Texto(u"eGestorName"_s).toStdString(), largo);
        // Values placed by the import are checked as well, not only those loaded at start-up.
        QCOMPARE(delPrincipio().join(u','), QString());
    }

    void registroIlegibleNoImpideAbrir()
    {
        // A fixed seed produces the same 4096 bytes on every run, so a failure can be reproduced.
        std::mt19937 azar(7);
        // The s suffix keeps the embedded NUL bytes; a plain char literal would end at the first
        // one.
        std::string basura = "[MISDATOS\0]\nPERSONA=F\0\xff\nNOMBRE=\x01\x02\x7f\n"s;
        for (int i = 0; i < 4096; ++i)
            basura.push_back(static_cast<char>(azar() & 0xff));
        Escena s;
        s.entorno.Escribir("Registro.Ini", basura);
        // Only opening and the title are checked, not what is taken from such a file.
        QVERIFY(s.Mostrar());
        QCOMPARE(s.ventana.windowTitle(), u"Generación de Brasvel. Ver. 1.0.1.0"_s);
    }

    void enterAvanzaComoTabFueraDeLaRejilla()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // Return and keypad Enter both move to the next field as Tab does, and neither inserts
        // anything into the field being left.
        s.Edit(u"Edit3"_s)->setFocus();
        QTest::keyClick(s.Edit(u"Edit3"_s), Qt::Key_Return);
        QCOMPARE(s.Foco(), s.Edit(u"Edit4"_s));
        QVERIFY(s.Texto(u"Edit3"_s).isEmpty());
        QTest::keyClick(s.Edit(u"Edit4"_s), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(s.Foco(), s.Edit(u"Edit5"_s));

        // The date editor follows the same rule and moves on to FechaVencimiento.
        auto* fecha = Control<EditFecha>(s.ventana, u"FechaFactura"_s);
        fecha->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(s.Foco(), Control<QWidget>(s.ventana, u"FechaVencimiento"_s));

        // Inside the grid, Return is left to the grid, so focus stays there.
        auto* rejilla = Control<QTableView>(s.ventana, u"SMDBGrid1"_s);
        rejilla->setFocus();
        QTest::keyClick(rejilla, Qt::Key_Return);
        QCOMPARE(s.Foco(), rejilla);
    }

    void ordenDeFoco_data()
    {
        QTest::addColumn<bool>("fisicas");
        QTest::addColumn<QStringList>("orden");
        // As the window reads: issuer, buyer, the invoice's data, its lines, the withholding rate, the buttons.
        const QStringList comunEmisor {u"Edit2"_s, u"Edit3"_s, u"Edit4"_s, u"Edit5"_s, u"Edit6"_s, u"Edit28"_s};
        // Edit12 comes before Edit11 in the expected order, so a focus chain sorted by name would
        // fail.
        const QStringList comunCliente {u"Edit7"_s, u"Edit9"_s, u"Edit10"_s, u"Edit12"_s, u"Edit11"_s};
        const QStringList resto {u"Edit13"_s, u"Edit14"_s, u"Edit15"_s, u"Edit16"_s, u"Edit17"_s, u"Edit24"_s,
            // The cause of exemption (DBCheckBox1) is offered on a 0 % line only; there is none.
            u"Edit25"_s, u"FechaFactura"_s, u"FechaVencimiento"_s, u"SMDBGrid1"_s, u"DBEdit1"_s, u"RzDBDateTimeEdit1"_s,
            u"ComboBox1"_s, u"BotonNuevaFactura"_s, u"AdvSmoothButton2"_s, u"AdvSmoothButton3"_s, u"AdvSmoothButton1"_s,
            u"AdvSmoothButton5"_s, u"BotonEmitidas"_s, u"BotonRegistro"_s, u"AdvSmoothButton6"_s};
        // In Qt, only the checked button of an exclusive pair takes Tab focus. That is why the
        // legal row lists RadioButton3 and RadioButton5 and the natural row lists RadioButton4 and
        // RadioButton6. The walk is recorded from the exit button, so it opens the list.
        QTest::newRow("personas jurídicas")
            << false
            << QStringList {u"AdvSmoothButton4"_s, u"RadioButton3"_s, u"Edit1"_s, u"Edit26"_s} + comunEmisor
                + QStringList {u"CheckBox1"_s, u"RadioButton5"_s, u"Edit8"_s, u"Edit27"_s} + comunCliente + resto;
        QTest::newRow("personas físicas")
            << true
            << QStringList {u"AdvSmoothButton4"_s, u"RadioButton4"_s, u"Edit18"_s, u"Edit19"_s, u"Edit20"_s}
                + comunEmisor + QStringList {u"CheckBox1"_s, u"RadioButton6"_s, u"Edit21"_s, u"Edit22"_s, u"Edit23"_s}
                + comunCliente + resto;
    }

    void ordenDeFoco()
    {
        QFETCH(bool, fisicas);
        QFETCH(QStringList, orden);
        Escena s;
        QVERIFY(s.Mostrar());
        if (fisicas) {
            // Issuer and buyer both switch to natural persons before the walk, so their name and
            // surname fields join the chain in place of the razón social and contact.
            Control<QRadioButton>(s.ventana, u"RadioButton4"_s)->click();
            Control<QRadioButton>(s.ventana, u"RadioButton6"_s)->click();
        }
        QCOMPARE(RecorrerConTab(s), orden);
    }

    void salirPideConfirmacion()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // Edit25 holds the invoice number, which must survive a declined exit.
        s.Edit(u"Edit25"_s)->setText(u"F-17"_s);
        auto* salir = Control<QToolButton>(s.ventana, u"AdvSmoothButton4"_s);

        // The fake environment answers each confirmation from this list in turn; false declines.
        s.entorno.respuestasConfirmar = {false};
        salir->click();
        // One click must ask exactly one question, with this wording.
        QCOMPARE(s.entorno.De(u"Confirmar"_s).size(), 1u);
        QCOMPARE(s.entorno.De(u"Confirmar"_s).front().texto, u"¿Desea Abandonar la Aplicación?"_s);
        QVERIFY(s.ventana.isVisible());
        QCOMPARE(s.Texto(u"Edit25"_s), u"F-17"_s);

        s.entorno.respuestasConfirmar = {true};
        salir->click();
        QVERIFY(!s.ventana.isVisible());
    }

    // The title bar's X asks as "Salir" does: nothing of the invoice is kept.
    void cerrarLaVentanaPregunta()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        s.entorno.respuestasConfirmar = {false};
        // close() returns false when the close event is refused, so the declined answer shows up
        // as its result.
        QVERIFY(!s.ventana.close());
        QVERIFY(s.ventana.isVisible());
        s.entorno.respuestasConfirmar = {true};
        QVERIFY(s.ventana.close());
        // Both closes asked, and the last question uses the exit wording.
        QCOMPARE(s.entorno.De(u"Confirmar"_s).size(), 2u);
        QCOMPARE(s.entorno.De(u"Confirmar"_s).back().texto, u"¿Desea Abandonar la Aplicación?"_s);
    }

    // Centred on its screen when it first appears; shown again, it stays where the user moved it.
    void centradaSoloAlAparecer()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        VentanaPrincipal& w = s.ventana;
        QVERIFY(w.screen());
        // Up to the frame, which the window does not count.
        const QPoint desvio = w.geometry().center() - w.screen()->availableGeometry().center();
        // Allows 4 pixels either way.
        QVERIFY2(std::abs(desvio.x()) <= 4 && std::abs(desvio.y()) <= 4,
            qPrintable(u"%1,%2"_s.arg(desvio.x()).arg(desvio.y())));
        // The window is moved 30 left and 20 up, then hidden and shown. The position must stay,
        // which shows centring happens only on the first appearance.
        const QPoint movida = w.pos() + QPoint(-30, -20);
        w.move(movida);
        w.hide();
        w.show();
        QCOMPARE(w.pos(), movida);
    }

    void validarAbreElPortal()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        Control<QToolButton>(s.ventana, u"AdvSmoothButton5"_s)->click();
        // The environment records each URL it is asked to open; exactly this one must be recorded.
        QCOMPARE(
            s.entorno.urls, std::vector<QUrl> {QUrl(u"https://face.gob.es/es/facturas/validar-visualizar-facturas"_s)});
    }

    void botonera()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // The bar's buttons in their expected left-to-right order, each paired with the text that
        // must serve as both tooltip and accessible name.
        const std::pair<const char*, QString> botones[] {{"BotonNuevaFactura", u"Nueva factura"_s},
            {"AdvSmoothButton2", u"Capturar Datos"_s}, {"AdvSmoothButton3", u"Generar Factura"_s},
            {"AdvSmoothButton1", u"Firmar Factura"_s}, {"AdvSmoothButton5", u"Validar"_s},
            {"AdvSmoothButton6", u"Contacto"_s}, {"AdvSmoothButton4", u"Salir / Cerrar Aplicación"_s}};
        // Starts below any real position, so a first button at x = 0 still passes.
        int x = -1;
        for (const auto& [nombre, ayuda] : botones) {
            auto* b = Control<QToolButton>(s.ventana, QLatin1String(nombre));
            QCOMPARE(b->toolTip(), ayuda);
            QCOMPARE(b->accessibleName(), ayuda);
            QCOMPARE(b->size(), QSize(100, 51));
            // Buttons show their icon only: any text, if set, must not be drawn.
            QVERIFY(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly);
            QVERIFY(!b->icon().isNull());
            // Positions are mapped into window coordinates, so buttons in nested layouts compare
            // on one axis.
            const int izquierda = b->mapTo(&s.ventana, QPoint(0, 0)).x();
            QVERIFY2(izquierda > x, nombre); // left to right in this order, the exit button last
            x = izquierda;
        }
        // The exit button is last and 100 wide, and its right edge must sit exactly at the
        // layout's right margin. For instance, a window 978 wide with a right margin of 9 puts its
        // left edge at 869.
        QCOMPARE(x + 100, s.ventana.width() - s.ventana.layout()->contentsMargins().right());
    }

    void todoControlTieneNombreAccesible()
    {
        // The window is never shown here, so accessible names must already be set when it is
        // built.
        Escena s;
        for (QWidget* w : s.ventana.findChildren<QWidget*>()) {
            // Skips controls that never take focus, unnamed ones, and Qt's own children whose
            // names start with qt_.
            if (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() || w->objectName().startsWith("qt_"_L1))
                continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

    void cambioDeTipoDePersona_data()
    {
        // Index 7 is the label of the first name field, which reads R.Social or Nombre; 8 and 9
        // label the surnames and 10 labels the contact. Both rows run the same checks, once for
        // the issuer and once for the buyer.
        QTest::addColumn<QStringList>("n"); // juridica, fisica, razón, nombre, ap1, ap2, contacto, etiquetas...
        QTest::newRow("emisor") << QStringList {u"RadioButton3"_s, u"RadioButton4"_s, u"Edit1"_s, u"Edit18"_s,
            u"Edit19"_s, u"Edit20"_s, u"Edit26"_s, u"Label1"_s, u"Label19"_s, u"Label20"_s, u"Label26"_s};
        QTest::newRow("cliente") << QStringList {u"RadioButton5"_s, u"RadioButton6"_s, u"Edit8"_s, u"Edit21"_s,
            u"Edit22"_s, u"Edit23"_s, u"Edit27"_s, u"Label7"_s, u"Label21"_s, u"Label22"_s, u"Label27"_s};
    }

    void cambioDeTipoDePersona()
    {
        QFETCH(QStringList, n);
        Escena s;
        QVERIFY(s.Mostrar());
        auto* juridica = Control<QRadioButton>(s.ventana, n[0]);
        auto* fisica = Control<QRadioButton>(s.ventana, n[1]);
        QLineEdit* razon = s.Edit(n[2]);
        QLineEdit* nombre = s.Edit(n[3]);
        QLineEdit* contacto = s.Edit(n[6]);
        auto* etiqueta = Control<QLabel>(s.ventana, n[7]);
        // Values typed in legal mode, to follow them through each switch.
        razon->setText(u"Talleres Díaz S.L."_s);
        contacto->setText(u"Luis"_s);

        // The chosen type clicked again changes nothing.
        QTest::mouseClick(juridica, Qt::LeftButton);
        QCOMPARE(contacto->text(), u"Luis"_s);

        // After switching to a natural person, the label reads Nombre and the three name fields
        // and surname labels show. The razón social and contact hide, and the contact is emptied.
        QTest::mouseClick(fisica, Qt::LeftButton);
        QCOMPARE(etiqueta->text(), u"Nombre"_s);
        QVERIFY(!razon->isVisible());
        for (int i = 3; i <= 5; ++i)
            QVERIFY(s.Edit(n[i])->isVisible());
        QCOMPARE(Control<QLabel>(s.ventana, n[8])->text(), u"Ap. 1"_s);
        QCOMPARE(Control<QLabel>(s.ventana, n[9])->text(), u"Ap. 2"_s);
        QVERIFY(Control<QLabel>(s.ventana, n[8])->isVisible());
        QVERIFY(!contacto->isVisible());
        QVERIFY(!Control<QLabel>(s.ventana, n[10])->isVisible());
        QVERIFY(contacto->text().isEmpty());
        nombre->setText(u"Ana"_s);
        s.Edit(n[4])->setText(u"Pérez"_s);

        // Switching back to legal brings the razón social back with its earlier text. The contact
        // stays empty and the name fields hide.
        QTest::mouseClick(juridica, Qt::LeftButton);
        QCOMPARE(etiqueta->text(), u"R.Social"_s);
        QVERIFY(razon->isVisible());
        QCOMPARE(razon->text(), u"Talleres Díaz S.L."_s);
        QVERIFY(contacto->isVisible());
        QVERIFY(contacto->text().isEmpty());
        QVERIFY(!nombre->isVisible());
        QVERIFY(!Control<QLabel>(s.ventana, n[8])->isVisible());

        // A contact typed now is lost by the next switch, and the natural person's names come back.
        contacto->setText(u"Eva"_s);
        QTest::mouseClick(fisica, Qt::LeftButton);
        // The name and first surname typed in natural mode survive the legal interlude; only the
        // contact is cleared at each switch.
        QCOMPARE(nombre->text(), u"Ana"_s);
        QCOMPARE(s.Texto(n[4]), u"Pérez"_s);
        QVERIFY(contacto->text().isEmpty());
    }

    // Limits per control: bank entity and office 4, control digits 2, account 10, and DBEdit1 20.
    void limiteDeTecleo_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("limite");
        QTest::newRow("entidad") << u"Edit13"_s << 4;
        QTest::newRow("oficina") << u"Edit14"_s << 4;
        QTest::newRow("control") << u"Edit15"_s << 2;
        QTest::newRow("cuenta") << u"Edit16"_s << 10;
        QTest::newRow("expediente") << u"DBEdit1"_s << 20;
    }

    void limiteDeTecleo()
    {
        QFETCH(QString, campo);
        QFETCH(int, limite);
        Escena s;
        QVERIFY(s.Mostrar());
        QLineEdit* e = s.Edit(campo);
        // 25 digits, longer than every limit, so each way in must cut the text to the limit's
        // length.
        const QString largo = u"1234567890123456789012345"_s;
        e->setFocus();

        // Three ways in are checked in turn: typing, Ctrl+V, and the context menu's Paste.
        QTest::keyClicks(e, largo);
        QCOMPARE(e->text(), largo.left(limite));

        e->clear();
        QGuiApplication::clipboard()->setText(largo);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), largo.left(limite));

        e->clear();
        // The context menu runs its own event loop inside sendEvent, and this zero-delay timer
        // fires while the menu is open. It triggers the entry starting with "&Paste", then closes
        // the menu if it is still up, which lets sendEvent return.
        QTimer::singleShot(0, [] {
            if (QWidget* menu = QApplication::activePopupWidget())
                for (QAction* a : menu->actions())
                    if (a->text().startsWith(u"&Paste"_s)) a->trigger();
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(e, &menu);
        QCOMPARE(e->text(), largo.left(limite));

        // What the program places stays whole and can be shortened, not lengthened.
        e->setText(largo);
        // The text is kept whole, so the limit cannot rest on QLineEdit's maxLength, which also
        // cuts setText.
        QCOMPARE(e->text(), largo);
        // Typing at the end of the over-long text is refused, but Backspace still shortens it by
        // one.
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, u"9"_s);
        QCOMPARE(e->text(), largo);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), largo.chopped(1));
    }

    // A character outside the BMP (two UTF-16 units) counts as one, as the import and the document count.
    void limitesEnCaracteres()
    {
        Escena s;
        QVERIFY(s.Mostrar());
        // One code point, two UTF-16 units.
        const QString clave = u"\U0001D11E"_s; // 𝄞
        QLineEdit* e = s.Edit(u"DBEdit1"_s);
        e->setFocus();
        // 25 clefs are 50 UTF-16 units. DBEdit1's limit of 20 keeps 20 clefs, which is 40 units,
        // so the limit counts characters.
        QGuiApplication::clipboard()->setText(clave.repeated(25));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), clave.repeated(20));
        // A key event carrying one more clef at the limit is refused whole.
        QKeyEvent otra(QEvent::KeyPress, 0, Qt::NoModifier, clave);
        QApplication::sendEvent(e, &otra);
        QCOMPARE(e->text(), clave.repeated(20));
        e->clear();
        // "a" plus 19 clefs makes 20 characters in 39 units. A cut at 20 units would fall in the
        // middle of the tenth clef.
        QGuiApplication::clipboard()->setText(u"a"_s + clave.repeated(25));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), u"a"_s + clave.repeated(19)); // never half a character

        // A line's description keeps what the document holds, 2 500 characters, cut where the import cuts.
        LineasModel& m = s.ventana.Lineas().Modelo();
        // Adds one empty line, so row 0 exists for setData.
        m.Anadir();
        QVERIFY(m.setData(m.index(0, LineasModel::Descripcion), clave.repeated(2600)));
        // Guardar must succeed before the stored rows are read back from Memoria().
        QVERIFY(m.Guardar());
        // 2600 clefs are offered; the expected std::string is 2500 repetitions of one four-byte
        // group, 10 000 bytes in all.
        std::string esperado;
        for (int i = 0; i < 2500; ++i)
            esperado += "\xF0\x9D\x84\x9E";
        QCOMPARE(s.ventana.Lineas().Memoria().Filas().at(0).descripcion, esperado);
    }

    void editNumericoMuestraSuValorRedondeado()
    {
        // EditNumerico is tested on its own, outside any window scene.
        EditNumerico e;
        // The value is shown with a dot for thousands, a comma for decimals and two decimals.
        e.setValue(1234.5);
        QCOMPARE(e.text(), u"1.234,50"_s);
        // 2.675 has no exact double, and the nearest one lies just below it, so rounding to two
        // decimals gives 2.67. value() returns the rounded figure, not the one set.
        e.setValue(2.675);
        QCOMPARE(e.value(), 2.67);
        QCOMPARE(e.text(), u"2,67"_s);

        e.show();
        // Keys are sent only once the editor is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.selectAll();
        QTest::keyClicks(&e, u"1.500,5"_s);
        // Return commits the typed text: "1.500,5" reads as 1500.5 and is redrawn with two
        // decimals.
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.value(), 1500.5);
        QCOMPARE(e.text(), u"1.500,50"_s);
        e.selectAll();
        QTest::keyClicks(&e, u"abc"_s);
        // Text that does not parse is dropped on Return, and the previous value and text come
        // back.
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.value(), 1500.5);
        QCOMPARE(e.text(), u"1.500,50"_s);
    }

    void instantaneaEsLaFacturaDelNucleo()
    {
        Escena s;
        // A natural-person issuer whose only bank data are the entity and the IBAN.
        s.entorno.Escribir("Registro.Ini", "[MISDATOS]\nENTIDAD=2100\nIBAN=ES11\nPERSONA=F\nNOMBRE=Ana\nMAIL=m@x.es\n");
        QVERIFY(s.Mostrar());
        // The buyer stays a legal person, so Edit8 is its razón social; Edit24 and Edit25 give the
        // series and the number.
        s.Edit(u"Edit8"_s)->setText(u"Concello"_s);
        s.Edit(u"Edit24"_s)->setText(u"A"_s);
        s.Edit(u"Edit25"_s)->setText(u"17"_s);
        invoice::UnidadesAdmon unidades;
        unidades.unidad = "L01";
        // The units are set straight on the invoice part, not through the centres dialog.
        s.ventana.Factura().PonerUnidades(unidades);
        // Ticked, and the centres dialog closed without a choice: the box stays ticked.
        Control<AdmonComprador>(s.ventana, u"AdmonComprador"_s)->Mostrar = [](VentanaAdministraciones&) { return 0; };
        Control<QCheckBox>(s.ventana, u"CheckBox1"_s)->setChecked(true);
        // Index 1 of ComboBox1 must yield the withholding rate "7". value_or makes a missing rate
        // show as "none" in the failure message.
        Control<QComboBox>(s.ventana, u"ComboBox1"_s)->setCurrentIndex(1);
        // This date must come out of the snapshot as kFechaCero.
        Control<EditFecha>(s.ventana, u"FechaVencimiento"_s)->setDate(QDate(1899, 12, 30));
        // The totals are shown, never typed.
        QVERIFY(Control<EditNumerico>(s.ventana, u"eTotal"_s)->isReadOnly());

        const invoice::Invoice f = s.ventana.Instantanea();
        QCOMPARE(f.emisor.tipo, invoice::TipoPersona::Fisica);
        QCOMPARE(f.emisor.nombre, "Ana"s);
        QCOMPARE(f.emisor.mail, "m@x.es"s);
        QCOMPARE(f.comprador.tipo, invoice::TipoPersona::Juridica);
        QCOMPARE(f.comprador.razonSocial, "Concello"s);
        QVERIFY(f.administracion);
        QCOMPARE(f.unidades.unidad, "L01"s);
        QCOMPARE(f.cuenta.entidad, "2100"s);
        QCOMPARE(f.cuenta.iban, "ES11"s);
        QCOMPARE(f.serie, "A"s);
        QCOMPARE(f.numero, "17"s);
        QVERIFY(f.fechaFactura
            == (invoice::Fecha {std::chrono::year {2024}, std::chrono::month {3}, std::chrono::day {15}}));
        QVERIFY(f.fechaVencimiento == invoice::kFechaCero);
        QCOMPARE(f.tasaIrpf.value_or("none"), "7"s);
        // No line was added, so the totals equal a default-constructed Totales.
        QCOMPARE(f.totales, invoice::Totales {});
    }
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot of
// PruebaPrincipal as a test.
QTEST_MAIN(PruebaPrincipal)
#include "principal.moc"
