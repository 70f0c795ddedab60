// The administration centres dialog and the box "Admón. del estado." of the main window.

#include "app/uPrincipal.h"
#include "core/TempDir.h"
#include "facturae/Facturae.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "settings/Concellos.h"
#include "settings/ProfileFile.h"
#include "settings/ui/AdmonComprador.h"
#include "settings/ui/uAdmon.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <pugixml.hpp>

using namespace Qt::StringLiterals;

// Registers the optional string type so the guardar rows can carry it as a column; an empty
// optional is the answer used by the row named "cancelar".
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Entries listed out of alphabetical order, a gap in the keys and CUANTOS beyond the last key; CARBALLO has no
// buyer keys and LUGO brings its own province.
const std::string kConcellos
    = "[REGISTRO]\r\nCUANTOS=5\r\n"
      "[CONCELLOS]\r\n1=OLEIROS\r\n2=CARBALLO\r\n4=LUGO\r\n"
      "[OLEIROS]\r\nNOMBRE_ORGANO=Alcaldía de Oleiros\r\nNombre_Oficina=Intervención\r\n"
      "Nombre_Unidad=Contratación\r\nORGANO=L01150585\r\nOficina=L01150586\r\n"
      "Unidad=L01150587\r\nNOMBRE=Concello de Oleiros\r\nDIRECCION=Praza de Galicia, 1\r\n"
      "CP=15173\r\nPOBLACION=Oleiros\r\nNIF=P1505800I\r\n"
      "[CARBALLO]\r\nORGANO=L01150198\r\n"
      "[LUGO]\r\nNOMBRE_ORGANO=Alcaldía de Lugo\r\nORGANO=L01270286\r\nNOMBRE=Concello de Lugo\r\n"
      "DIRECCION=Praza Maior, 1\r\nCP=27001\r\nPOBLACION=Lugo\r\nPROVINCIA=LUGO\r\n"
      "NIF=P2702800H\r\n";

// Hidden fields on the main window that hold the invoice's units, in the same order as the six
// values PonerUnidades passes to the invoice.
const QStringList kOcultos {
    u"eGestor"_s, u"eGestorName"_s, u"eOficina"_s, u"eOficinaName"_s, u"eUnidad"_s, u"eUnidadName"_s};
// The dialog field each hidden field goes to, in the same order.
const QStringList kCamposDialogo {u"Edit1"_s, u"Edit6"_s, u"Edit2"_s, u"Edit5"_s, u"Edit3"_s, u"Edit4"_s};
// Buyer: company name, address, postcode, town, province, tax number.
const QStringList kComprador {u"Edit8"_s, u"Edit7"_s, u"Edit9"_s, u"Edit10"_s, u"Edit12"_s, u"Edit11"_s};

// Reads the named line edits in the order given, so the result compares directly with lists laid
// out in kOcultos, kCamposDialogo or kComprador order.
QStringList Textos(const QWidget& w, const QStringList& nombres)
{
    QStringList textos;
    for (const QString& n : nombres)
        textos << Control<QLineEdit>(w, n)->text();
    return textos;
}

// Sets the texts pairwise by index; textos must have at least as many entries as nombres, because
// at() is used for each name.
void Poner(const QWidget& w, const QStringList& nombres, const QStringList& textos)
{
    for (qsizetype i = 0; i < nombres.size(); ++i)
        Control<QLineEdit>(w, nombres.at(i))->setText(textos.at(i));
}

// Collects the item texts in list order; the tests use it to check the file order and that a saved
// name shows up at once.
QStringList Lista(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// The user opens the list and picks the entry.
void Elegir(const VentanaAdministraciones& d, const QString& concello)
{
    // A failed QVERIFY2 here only returns from this helper; the failure is still recorded, but the
    // caller goes on running.
    auto* lista = Control<QComboBox>(d, u"ComboBox1"_s);
    const int i = lista->findText(concello);
    QVERIFY2(i >= 0, qPrintable(concello));
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so the
    // signal is emitted by hand to reach the dialog's handler.
    lista->setCurrentIndex(i);
    Q_EMIT lista->activated(i);
}

void Pulsar(const VentanaAdministraciones& d, const QString& boton)
{
    // click() emits clicked before returning, so the button's effect is in place when the next
    // line runs.
    Control<QToolButton>(d, boton)->click();
}

// The main window with its catalogue; the dialog is answered by `usuario` instead of a modal loop.
struct Escena : EscenaPrincipal
{
    // Plays the user's part while the dialog is up; left empty, the dialog is answered with
    // whatever Tag() already holds.
    std::function<void(VentanaAdministraciones&)> usuario;
    // Counts how many times ticking or unticking the box opened the dialog.
    int vecesMostrado = 0;
    QStringList mostrado; // the dialog's six fields as they were shown, in kCamposDialogo order

    Escena()
    {
        // The catalogue is written before the window's hook is set, so every dialog built from
        // this scene lists the kConcellos entries.
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        // Replaces the modal loop: the hook records the call, lets usuario act, and returns the
        // dialog's Tag() as its result.
        Control<AdmonComprador>(ventana, u"AdmonComprador"_s)->Mostrar = [this](VentanaAdministraciones& d) {
            ++vecesMostrado;
            // Captured before usuario runs, so it holds what the dialog opened with, not what the
            // user then typed.
            mostrado = Textos(d, kCamposDialogo);
            if (usuario) usuario(d);
            return d.Tag();
        };
    }
    QCheckBox* Caja() const
    {
        return Control<QCheckBox>(ventana, u"CheckBox1"_s);
    }
};

// The invoice's units, and their hidden copies on the window.
void PonerUnidades(VentanaPrincipal& v, const QStringList& t)
{
    // t must have six entries, in the order gestor, gestorName, oficina, oficinaName, unidad,
    // unidadName that kOcultos follows.
    v.Factura().PonerUnidades({t[0].toStdString(), t[1].toStdString(), t[2].toStdString(), t[3].toStdString(),
        t[4].toStdString(), t[5].toStdString()});
    // The hidden copies are set as well, so the window and the invoice start out agreeing.
    Poner(v, kOcultos, t);
}

// Starting units and buyer that differ from every catalogue entry, so each test can tell which
// fields the dialog changed.
const QStringList kOcultosAntes {
    u"G0"_s, u"Gestor previo"_s, u"O0"_s, u"Oficina previa"_s, u"U0"_s, u"Unidad previa"_s};
const QStringList kCompradorAntes {
    u"Cliente S.L."_s, u"Rúa Nova 3"_s, u"36001"_s, u"Pontevedra"_s, u"PONTEVEDRA"_s, u"B36000000"_s};

} // namespace

class PruebaAdmon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Any Qt warning printed during a test fails that test.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    // Accepting without choosing an entry takes the dialog's six fields but leaves the buyer as it was.
    void aceptarSinElegirDejaElComprador()
    {
        Escena s;
        PonerUnidades(s.ventana, kOcultosAntes);
        Poner(s.ventana, kComprador, kCompradorAntes);
        s.usuario = [](VentanaAdministraciones& d) {
            // Edit2 is the third dialog field in kCamposDialogo, so it lands in index 2 of the
            // hidden fields, as esperado[2] below expects.
            Control<QLineEdit>(d, u"Edit2"_s)->setText(u"O1"_s);
            Pulsar(d, u"Button1"_s);
        };
        // Ticking the box calls the window's Mostrar hook before click() returns, so usuario has
        // already run when the checks start.
        s.Caja()->click();

        QCOMPARE(s.vecesMostrado, 1);
        // The dialog opened with the invoice's current units, not with any catalogue entry.
        QCOMPARE(s.mostrado, kOcultosAntes);
        QStringList esperado = kOcultosAntes;
        esperado[2] = u"O1"_s;
        QCOMPARE(Textos(s.ventana, kOcultos), esperado);
        QCOMPARE(Textos(s.ventana, kComprador), kCompradorAntes);
        QVERIFY(s.Caja()->isChecked());
    }

    void elegirEditarYAceptar_data()
    {
        QTest::addColumn<QString>("concello");
        QTest::addColumn<QStringList>("ocultos");
        QTest::addColumn<QStringList>("comprador");
        // OLEIROS lacks a PROVINCIA key, so the province column expects "A CORUÑA" while the other
        // five buyer values come from its keys.
        QTest::newRow("entrada completa") << u"OLEIROS"_s
                                          << QStringList {u"EDITADO"_s, u"Alcaldía de Oleiros"_s, u"L01150586"_s,
                                                 u"Intervención"_s, u"L01150587"_s, u"Contratación"_s}
                                          << QStringList {u"Concello de Oleiros"_s, u"Praza de Galicia, 1"_s,
                                                 u"15173"_s, u"Oleiros"_s, u"A CORUÑA"_s, u"P1505800I"_s};
        // LUGO has only ORGANO and NOMBRE_ORGANO among the unit keys, so the four office and unit
        // fields go empty instead of keeping kOcultosAntes.
        QTest::newRow("con su provincia")
            << u"LUGO"_s << QStringList {u"EDITADO"_s, u"Alcaldía de Lugo"_s, {}, {}, {}, {}}
            << QStringList {
                   u"Concello de Lugo"_s, u"Praza Maior, 1"_s, u"27001"_s, u"Lugo"_s, u"LUGO"_s, u"P2702800H"_s};
        // What the entry does not hold stays as it was; its province reads "A CORUÑA" when it has none.
        QTest::newRow("sin datos de comprador") << u"CARBALLO"_s << QStringList {u"EDITADO"_s, {}, {}, {}, {}, {}}
                                                << QStringList {u"Cliente S.L."_s, u"Rúa Nova 3"_s, u"36001"_s,
                                                       u"Pontevedra"_s, u"A CORUÑA"_s, u"B36000000"_s};
    }

    void elegirEditarYAceptar()
    {
        QFETCH(QString, concello);
        QFETCH(QStringList, ocultos);
        QFETCH(QStringList, comprador);
        Escena s;
        PonerUnidades(s.ventana, kOcultosAntes);
        Poner(s.ventana, kComprador, kCompradorAntes);
        // The lambda captures concello by reference; this is sound because it runs inside the
        // click below, while the local is still alive.
        s.usuario = [&](VentanaAdministraciones& d) {
            Elegir(d, concello);
            Control<QLineEdit>(d, u"Edit1"_s)->setText(u"EDITADO"_s);
            Pulsar(d, u"Button1"_s);
        };
        s.Caja()->click();

        QCOMPARE(Textos(s.ventana, kOcultos), ocultos);
        QCOMPARE(Textos(s.ventana, kComprador), comprador);
    }

    void cerrarDejaLaCajaMarcadaYLosCamposComoEstaban_data()
    {
        QTest::addColumn<QString>("boton"); // empty: the window's close box
        // AdvSmoothButton4 is the dialog's own close button; the empty row uses close() instead,
        // standing in for the title bar's close box.
        QTest::newRow("botón cerrar") << u"AdvSmoothButton4"_s;
        QTest::newRow("cuadro de cierre") << QString();
    }

    void cerrarDejaLaCajaMarcadaYLosCamposComoEstaban()
    {
        QFETCH(QString, boton);
        Escena s;
        PonerUnidades(s.ventana, kOcultosAntes);
        Poner(s.ventana, kComprador, kCompradorAntes);
        s.usuario = [&](VentanaAdministraciones& d) {
            // An entry is picked first, so the test shows that closing throws away a choice that
            // would otherwise have changed the fields.
            Elegir(d, u"OLEIROS"_s);
            if (boton.isEmpty())
                d.close();
            else
                Pulsar(d, boton);
        };
        s.Caja()->click();

        // The dialog was shown exactly once, and closing it neither unticks the box nor touches
        // the hidden or buyer fields.
        QCOMPARE(s.vecesMostrado, 1);
        QVERIFY(s.Caja()->isChecked());
        QCOMPARE(Textos(s.ventana, kOcultos), kOcultosAntes);
        QCOMPARE(Textos(s.ventana, kComprador), kCompradorAntes);
    }

    // Through the real modal loop and a real right-button release over the box: the dialog starts from the invoice's
    // units, and what is accepted there is kept.
    void clicDerechoMuestraYGuardaLoAceptado()
    {
        Escena s;
        // The hook runs the dialog's own exec() here, so the code below has to answer it from
        // inside that loop.
        Control<AdmonComprador>(s.ventana, u"AdmonComprador"_s)->Mostrar
            = [](VentanaAdministraciones& d) { return d.exec(); };
        s.ventana.show();
        // Real mouse and key events are delivered only once the window is exposed on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&s.ventana));
        PonerUnidades(s.ventana, kOcultosAntes);
        Poner(s.ventana, kComprador, kCompradorAntes);

        QStringList visto;
        // A zero-interval timer fires from inside exec()'s event loop; it polls until the dialog
        // is the visible modal widget and then stops itself, so it acts once.
        QTimer vigilante;
        vigilante.setInterval(0);
        connect(&vigilante, &QTimer::timeout, &vigilante, [&] {
            auto* d = qobject_cast<VentanaAdministraciones*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            vigilante.stop();
            visto = Textos(*d, kCamposDialogo);
            Elegir(*d, u"LUGO"_s);
            Control<QLineEdit>(*d, u"Edit2"_s)->setText(u"L99"_s);
            // Enter accepts.
            QTest::keyClick(Control<QLineEdit>(*d, u"Edit2"_s), Qt::Key_Return);
            // If Enter did not accept, the dialog is rejected so exec() returns and the
            // comparisons below report the failure instead of blocking the run.
            if (d->isVisible()) d->reject(); // what the test reports below, without hanging
        });
        vigilante.start();
        // mouseClick returns only after exec() has ended, because the timer answers the dialog
        // while the click is still being handled.
        QTest::mouseClick(s.Caja(), Qt::RightButton);

        QCOMPARE(visto, kOcultosAntes);
        QCOMPARE(
            Textos(s.ventana, kOcultos), (QStringList {u"L01270286"_s, u"Alcaldía de Lugo"_s, u"L99"_s, {}, {}, {}}));
        QCOMPARE(Textos(s.ventana, kComprador).at(0), u"Concello de Lugo"_s);
        QVERIFY(s.Caja()->isChecked());
    }

    // A name saved in the catalogue is upper-cased with its accents and is in the list at once.
    void guardarMayusculasConAcentosYEnLaListaEnseguida()
    {
        FakeEntorno entorno;
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        VentanaAdministraciones d(entorno);
        // The answer queued for the name prompt that Button3 raises.
        entorno.respuestasTexto = {u"Diputación de Lugo"_s};
        Pulsar(d, u"Button3"_s);
        QCOMPARE(Lista(Control<QComboBox>(d, u"ComboBox1"_s)),
            (QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s, u"DIPUTACIÓN DE LUGO"_s}));
    }

    void desmarcarYMarcarMuestraLoAceptadoAntes()
    {
        Escena s;
        s.usuario = [](VentanaAdministraciones& d) {
            Elegir(d, u"OLEIROS"_s);
            Control<QLineEdit>(d, u"Edit3"_s)->setText(u"U9"_s);
            Pulsar(d, u"Button1"_s);
        };
        s.Caja()->click();
        const QStringList aceptado = Textos(s.ventana, kOcultos);
        const QStringList comprador = Textos(s.ventana, kComprador);

        // If unticking opened the dialog, this user would press close; vecesMostrado staying at 1
        // shows that unticking does not open it.
        s.usuario = [](VentanaAdministraciones& d) { Pulsar(d, u"AdvSmoothButton4"_s); };
        s.Caja()->click();
        QCOMPARE(s.vecesMostrado, 1);
        QCOMPARE(Textos(s.ventana, kOcultos), aceptado);
        QCOMPARE(Textos(s.ventana, kComprador), comprador);

        s.Caja()->click();
        // Ticking again opens the dialog a second time, and it starts from the values accepted the
        // first time.
        QCOMPARE(s.vecesMostrado, 2);
        QCOMPARE(s.mostrado, aceptado);
        // Index 4 of kCamposDialogo is Edit3, the field set to U9 before the first acceptance.
        QCOMPARE(s.mostrado.at(4), u"U9"_s);
    }

    // An administration is a legal person: choosing an entry while the buyer is a natural person makes it one, so
    // that the document never names a council as an individual.
    void elegirUnaEntradaHaceJuridicoAlComprador()
    {
        Escena s;
        // RadioButton6 makes the buyer a natural person, and Edit21 gets a personal name.
        Control<QRadioButton>(s.ventana, u"RadioButton6"_s)->click();
        s.ventana.findChild<QLineEdit*>(u"Edit21"_s)->setText(u"Ana"_s);
        s.usuario = [](VentanaAdministraciones& d) {
            Elegir(d, u"OLEIROS"_s);
            Pulsar(d, u"Button1"_s);
        };
        s.Caja()->click();
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton5"_s)->isChecked());
        // The company-name field is visible again and is filled from the entry's NOMBRE key.
        QVERIFY(!Control<QLineEdit>(s.ventana, u"Edit8"_s)->isHidden());
        QCOMPARE(Control<QLineEdit>(s.ventana, u"Edit8"_s)->text(), u"Concello de Oleiros"_s);
        const invoice::Invoice f = s.ventana.Instantanea();
        QCOMPARE(f.comprador.tipo, invoice::TipoPersona::Juridica);
        // The Facturae text built from the invoice has no element for a natural person.
        QVERIFY(facturae::ConstruirFacturae(f).find("<Individual>") == std::string::npos);
    }

    void elDocumentoLlevaLosTresCentrosConLaDireccionDelComprador()
    {
        Escena s;
        s.usuario = [](VentanaAdministraciones& d) {
            Elegir(d, u"OLEIROS"_s);
            Pulsar(d, u"Button1"_s);
        };
        s.Caja()->click();

        const invoice::Invoice factura = s.ventana.Instantanea();
        QVERIFY(factura.administracion);
        pugi::xml_document doc;
        const std::string texto = facturae::ConstruirFacturae(factura);
        QVERIFY(doc.load_string(texto.c_str()));
        QStringList centros;
        const auto v
            = [](const pugi::xml_node& n, const char* clave) { return QString::fromUtf8(n.child_value(clave)); };
        // Walks each administrative centre under the buyer and flattens it into one line: role
        // code, centre code, name, a bar, then its address.
        for (const pugi::xpath_node& n : doc.select_nodes("//BuyerParty/AdministrativeCentres/AdministrativeCentre")) {
            const pugi::xml_node c = n.node();
            const pugi::xml_node d = c.child("AddressInSpain");
            centros << QStringList {v(c, "RoleTypeCode"), v(c, "CentreCode"), v(c, "Name"), u"|"_s, v(d, "Address"),
                v(d, "PostCode"), v(d, "Town"), v(d, "Province")}
                           .join(u' ');
        }
        // All three centres carry the buyer's address; the province is "A CORUÑA" because OLEIROS
        // has no PROVINCIA key.
        const QString direccion = u" | Praza de Galicia, 1 15173 Oleiros A CORUÑA"_s;
        // Each code is paired with its role: ORGANO L01150585 with 02, Unidad L01150587 with 03
        // and Oficina L01150586 with 01, in the order the document lists them.
        QCOMPARE(centros,
            (QStringList {u"02 L01150585 Alcaldía de Oleiros"_s + direccion, u"03 L01150587 Contratación"_s + direccion,
                u"01 L01150586 Intervención"_s + direccion}));
    }

    // The dialog on its own.

    void listaEnElOrdenDelFicheroSinNadaElegido()
    {
        FakeEntorno entorno;
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        VentanaAdministraciones d(entorno);
        auto* lista = Control<QComboBox>(d, u"ComboBox1"_s);
        // Entries follow the file's key order; the absent key 3 and CUANTOS=5, which runs past the
        // last key 4, add no entries.
        QCOMPARE(Lista(lista), (QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s}));
        QCOMPARE(lista->currentIndex(), -1);
        QVERIFY(lista->currentText().isEmpty());
        QVERIFY(lista->isEditable());
        QCOMPARE(lista->maxVisibleItems(), 25);
        QVERIFY(d.ConcelloSeleccionado().isEmpty());
        // Tag() is 0 until the dialog is accepted.
        QCOMPARE(d.Tag(), 0);
        QCOMPARE(d.windowTitle(), u"Datos Administración"_s);

        FakeEntorno sinFichero;
        // With no catalogue file the list is empty; the dialog is a temporary that is built and
        // checked inline.
        QCOMPARE(Control<QComboBox>(VentanaAdministraciones(sinFichero), u"ComboBox1"_s)->count(), 0);
    }

    void elegirLeeLasSeisClavesYVolverAElegirDescartaLoEscrito()
    {
        FakeEntorno entorno;
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        VentanaAdministraciones d(entorno);
        // Placeholder units that the choice below must overwrite in full.
        d.PonerUnidades({"A", "B", "C", "D", "E", "F"});

        Elegir(d, u"OLEIROS"_s);
        const QStringList oleiros {u"L01150585"_s, u"Alcaldía de Oleiros"_s, u"L01150586"_s, u"Intervención"_s,
            u"L01150587"_s, u"Contratación"_s};
        QCOMPARE(Textos(d, kCamposDialogo), oleiros);
        QCOMPARE(d.ConcelloSeleccionado(), u"OLEIROS"_s);

        Control<QLineEdit>(d, u"Edit4"_s)->setText(u"escrito"_s);
        // Picking the same entry again reloads its keys, throwing away the text typed into Edit4.
        Elegir(d, u"OLEIROS"_s);
        QCOMPARE(Textos(d, kCamposDialogo), oleiros);

        // Missing keys empty their fields.
        Elegir(d, u"CARBALLO"_s);
        QCOMPARE(Textos(d, kCamposDialogo), (QStringList {u"L01150198"_s, {}, {}, {}, {}, {}}));
        QCOMPARE(d.ConcelloSeleccionado(), u"CARBALLO"_s);

        // Closing the list without a choice changes nothing.
        Q_EMIT Control<QComboBox>(d, u"ComboBox1"_s)->activated(-1);
        QCOMPARE(d.ConcelloSeleccionado(), u"CARBALLO"_s);
    }

    void guardar_data()
    {
        QTest::addColumn<std::optional<QString>>("respuesta");
        QTest::addColumn<QStringList>("entradas"); // empty: the file is left byte for byte
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<int>("cuantos");
        // A new name is upper-cased and appended, and CUANTOS goes from 5 to 6.
        QTest::newRow("nombre nuevo, acentos como se escriben")
            << std::optional<QString>(u"vilagarcía"_s)
            << QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s, u"VILAGARCÍA"_s} << u"VILAGARCÍA"_s << 6;
        // A name that matches an existing entry apart from case writes into that section; no entry
        // is added and CUANTOS stays 5.
        QTest::newRow("nombre existente en otra caja")
            << std::optional<QString>(u"oLeIrOs"_s) << QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s}
            << u"OLEIROS"_s << 5;
        // An empty name and a cancelled prompt both leave the file as it was.
        QTest::newRow("nombre vacío") << std::optional<QString>(QString()) << QStringList() << QString() << 5;
        QTest::newRow("cancelar") << std::optional<QString>() << QStringList() << QString() << 5;
    }

    void guardar()
    {
        QFETCH(std::optional<QString>, respuesta);
        QFETCH(QStringList, entradas);
        QFETCH(QString, seccion);
        QFETCH(int, cuantos);
        FakeEntorno entorno;
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        const std::filesystem::path ini = entorno.CarpetaPrograma() / settings::kConcellosIni;
        VentanaAdministraciones d(entorno);
        // The dialog is shown so the isVisible check below can tell whether saving closed it.
        d.show();
        Elegir(d, u"LUGO"_s);
        const invoice::UnidadesAdmon tecleado {"C1", "Gestor", "C2", "Oficina", "C3", "Unidad"};
        // The typed units replace LUGO's loaded values, and these are what get saved.
        d.PonerUnidades(tecleado);
        entorno.respuestasTexto.push_back(respuesta);

        Pulsar(d, u"Button3"_s);

        // Exactly one name prompt, with its fixed title and text.
        const auto preguntas = entorno.De(u"PedirTexto"_s);
        QCOMPARE(preguntas.size(), std::size_t {1});
        QCOMPARE(preguntas.front().titulo, u"Guardar Datos Admón."_s);
        QCOMPARE(preguntas.front().texto, u"Introduce el nombre del concello"_s);
        QVERIFY(entorno.De(u"MostrarError"_s).empty());
        QVERIFY(d.isVisible());
        // The list shows what the catalogue holds at once; the choice stays.
        QCOMPARE(Lista(Control<QComboBox>(d, u"ComboBox1"_s)),
            entradas.isEmpty() ? (QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s}) : entradas);
        // Saving under another name does not move the choice away from LUGO.
        QCOMPARE(Control<QComboBox>(d, u"ComboBox1"_s)->currentText(), u"LUGO"_s);
        QCOMPARE(d.ConcelloSeleccionado(), u"LUGO"_s);
        if (entradas.isEmpty()) {
            // The whole file is compared byte for byte, including its CRLF line ends.
            QCOMPARE(LeerFichero(ini), kConcellos);
            return;
        }
        QStringList listadas;
        for (const std::string& e : settings::ListarConcellos(entorno.CarpetaPrograma()))
            listadas << QString::fromStdString(e);
        QCOMPARE(listadas, entradas);
        QCOMPARE(settings::ProfileFile(ini).LeerEntero("REGISTRO", "CUANTOS"), cuantos);
        // The section saved to holds the six values shown in the dialog.
        const invoice::UnidadesAdmon escrito = settings::LeerUnidades(entorno.CarpetaPrograma(), seccion.toStdString());
        QCOMPARE(Textos(d, kCamposDialogo),
            (QStringList {QString::fromStdString(escrito.gestor), QString::fromStdString(escrito.gestorName),
                QString::fromStdString(escrito.oficina), QString::fromStdString(escrito.oficinaName),
                QString::fromStdString(escrito.unidad), QString::fromStdString(escrito.unidadName)}));
        // The buyer keys written by other means survive.
        QCOMPARE(settings::LeerCompradorConcello(entorno.CarpetaPrograma(), "OLEIROS").nif, std::string("P1505800I"));
    }

    // A name typed with blanks around it, over an existing entry or as a new one: one entry and one section,
    // and choosing it in a new dialog brings back all six values.
    void guardarConBlancosAlrededor_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QStringList>("lista");
        QTest::newRow("existente, en otra caja")
            << u" Lugo\t"_s << u"LUGO"_s << QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s};
        QTest::newRow("nuevo") << u"Ourense "_s << u"OURENSE"_s
                               << QStringList {u"OLEIROS"_s, u"CARBALLO"_s, u"LUGO"_s, u"OURENSE"_s};
    }

    void guardarConBlancosAlrededor()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, entrada);
        QFETCH(QStringList, lista);
        FakeEntorno entorno;
        entorno.Escribir(settings::kConcellosIni, kConcellos);
        const QStringList seis {u"C1"_s, u"Gestor"_s, u"C2"_s, u"Oficina"_s, u"C3"_s, u"Unidad"_s};
        {
            VentanaAdministraciones d(entorno);
            Poner(d, kCamposDialogo, seis);
            entorno.respuestasTexto.push_back(tecleado);
            Pulsar(d, u"Button3"_s);
        }
        VentanaAdministraciones d(entorno);
        QCOMPARE(Lista(Control<QComboBox>(d, u"ComboBox1"_s)), lista);
        Elegir(d, entrada);
        QCOMPARE(Textos(d, kCamposDialogo), seis);
        const std::string fichero = LeerFichero(entorno.CarpetaPrograma() / settings::kConcellosIni);
        const std::string cabecera = "[" + entrada.toStdString();
        // The first full header sits where the last "[NAME" prefix does, so no second section
        // starts with that name, not even one with trailing blanks kept.
        QCOMPARE(fichero.find(cabecera + "]\r\n"), fichero.rfind(cabecera));
        // Needed because the check above also passes when both searches return npos.
        QVERIFY(fichero.find(cabecera + "]\r\n") != std::string::npos);
    }

    void guardarQueNoPuedeEscribirMuestraElErrorDelSistema()
    {
        FakeEntorno entorno;
        VentanaAdministraciones d(entorno);
        // Removing the program folder makes the write fail.
        std::filesystem::remove_all(entorno.CarpetaPrograma());
        entorno.respuestasTexto.push_back(u"OLEIROS"_s);
        Pulsar(d, u"Button3"_s);
        const auto errores = entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t {1});
        QCOMPARE(errores.front().titulo, u"Brasvel"_s);
        QVERIFY(!errores.front().texto.isEmpty());
        // The message names the full path and the reason the write failed.
        QCOMPARE(errores.front().texto,
            u"No se puede escribir '"_s
                + QString::fromStdString((entorno.CarpetaPrograma() / settings::kConcellosIni).string())
                + u"': no existe la carpeta"_s);
        // A failed save does not accept the dialog.
        QCOMPARE(d.Tag(), 0);
    }

    // Enter accepts, from any field.
    void enterAcepta()
    {
        FakeEntorno entorno;
        // Enter is tried from the first field and from one further field, each time in a new
        // dialog.
        for (const QString& campo : {u"Edit1"_s, u"Edit4"_s}) {
            VentanaAdministraciones d(entorno);
            d.show();
            // Waiting for activation makes sure the key press reaches the focused field.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            auto* e = Control<QLineEdit>(d, campo);
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Return);
            QVERIFY(!d.isVisible());
            // Enter closes the dialog and sets Tag() to the accepted value.
            QCOMPARE(d.Tag(), VentanaAdministraciones::kAceptado);
        }
    }
};

QTEST_MAIN(PruebaAdmon)
#include "admon.moc"
