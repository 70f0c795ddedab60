// The About dialog: its contents, the registration and signer settings dialogs opened modally over it, closing.

#include "app/Contacto.h"
#include "app/uAcercaDe.h"
#include "gui/Avisos.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Ficheros.h"
#include "register/Productor.h"
#include "settings/Registro.h"
#include "settings/ui/uRegistro.h"
#include "signing/ui/VentanaAjustesFirmador.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Runs `paso` on the modal dialog of type T as soon as it is up. Should another modal be up instead, it is
// rejected, so that a broken chain fails the test instead of hanging it.
template <class T>
void AlAbrirse(std::function<void(T&)> paso, int intentos = 100)
{
    // A zero-delay timer fires once the dialog's exec has started its own event loop. Each retry
    // waits one more loop turn for a T to become the active modal. When the tries run out, any
    // other modal dialog is rejected so its exec returns; if no modal is up at all, nothing
    // happens.
    QTimer::singleShot(0, [paso = std::move(paso), intentos]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<T*>(modal)) {
            paso(*d);
        } else if (intentos > 0) {
            AlAbrirse<T>(std::move(paso), intentos - 1);
        } else if (auto* otro = qobject_cast<QDialog*>(modal)) {
            otro->reject();
        }
    });
}

// The Registro.Ini beside the fake environment's program folder, as text.
std::string Registro(const FakeEntorno& entorno)
{
    return LeerFichero(entorno.CarpetaPrograma() / settings::kRegistroIni);
}

} // namespace

class PruebaAcercaDe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test runs init before every test function, so this setting holds for each of them.
        FallarConAvisos();
    }

    void contenido()
    {
        FakeEntorno entorno;
        VentanaAcercaDe d(entorno);
        d.show();
        QCOMPARE(d.windowTitle(), u"Acerca de ...."_s);
        // The dialog has a fixed 777 x 503 size and a white background, with no minimize or
        // maximize button.
        QCOMPARE(d.size(), QSize(777, 503));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        bool titulo = false;
        bool contacto = false;
        for (const QLabel* l : d.findChildren<QLabel*>()) {
            if (l->text() == u"Solución muy simple y fácil para generación de Factura Electrónica Española."_s) {
                titulo = l->font().bold() && l->font().pointSize() == 12 && l->height() == 19;
            }
            // The contact label is found by its first line and must equal all the contact lines
            // joined with newlines, in bold 12 point.
            if (l->text().startsWith(QString::fromUtf8(contacto::kLineas.front()))) {
                QStringList lineas;
                for (const char* linea : contacto::kLineas)
                    lineas << QString::fromUtf8(linea);
                contacto = l->text() == lineas.join(u'\n') && l->font().bold() && l->font().pointSize() == 12;
            }
        }
        QVERIFY(titulo);
        QVERIFY(contacto);
        // The version and where this copy keeps the user's data, whole paths.
        const base::Ubicaciones u = entorno.Ubicaciones();
        QCOMPARE(Control<QLabel>(d, u"LabelRutas"_s)->text(),
            u"Versión "_s + QStringLiteral(BRASVEL_VERSION) + u" · Ajustes: "_s
                + QString::fromStdU16String(u.ajustes.u16string()) + u"\nRegistro de facturas: "_s
                + QString::fromStdU16String(u.registro.u16string()));

        struct Boton
        {
            const char* nombre;
            QString ayuda;
            QString accesible;
        };
        for (const Boton& b : {Boton {"AdvSmoothButton2", u"AutoFirma"_s, u"AutoFirma"_s},
                 Boton {"AdvSmoothButton1", u"Datos de Registro"_s, u"Datos de Registro"_s},
                 Boton {"AdvSmoothButton4", QString(), u"Cerrar"_s}}) {
            auto* boton = Control<QToolButton>(d, QLatin1String(b.nombre));
            QCOMPARE(boton->toolTip(), b.ayuda);
            QCOMPARE(boton->accessibleName(), b.accesible);
            QCOMPARE(boton->size(), QSize(70, 61));
        }
        const int x2 = Control<QWidget>(d, u"AdvSmoothButton2"_s)->x();
        const int x1 = Control<QWidget>(d, u"AdvSmoothButton1"_s)->x();
        const int x4 = Control<QWidget>(d, u"AdvSmoothButton4"_s)->x();
        // There must be a 281 pixel gap between the 70 pixel wide buttons 2 and 1, and the close
        // button must end within 4 pixels of the right edge.
        QCOMPARE(x1 - (x2 + 70), 281);
        QVERIFY(x4 + 70 >= d.width() - 4);
    }

    // The producer's responsible declaration, whole and read-only, from the one place the sources keep it.
    void declaracionResponsable()
    {
        FakeEntorno entorno;
        VentanaAcercaDe d(entorno);
        bool vista = false;
        // The fake environment answers the declaration dialog with this function instead of
        // waiting for a user, and Rejected closes it. An empty declaration text makes the check
        // fail.
        entorno.respuestasDialogo = {[&vista](QDialog& v) {
            auto* texto = Control<QPlainTextEdit>(v, u"TextoDeclaracion"_s);
            const std::string_view esperado = registro::DeclaracionResponsable();
            vista = texto->isReadOnly() && !esperado.empty()
                && texto->toPlainText().toStdString() == std::string(esperado);
            return int(QDialog::Rejected);
        }};
        Control<QPushButton>(d, u"BotonDeclaracion"_s)->click();
        QVERIFY(vista);
    }

    void registroGuardadoLlegaEnseguida()
    {
        EscenaPrincipal s;
        QVERIFY(s.Mostrar());

        bool sobreAcercaDe = false;
        bool segundaLecturaFresca = false;
        bool acercaDeSigueAbierto = false;
        // Each AlAbrirse is queued before the click that opens its dialog, because that click runs
        // exec and only returns when the dialog closes.
        AlAbrirse<VentanaAcercaDe>([&](VentanaAcercaDe& acerca) {
            AlAbrirse<VentanaDatosRegistro>([&](VentanaDatosRegistro& registro) {
                sobreAcercaDe = registro.parentWidget() == &acerca;
                // RadioButton4 selects a natural person, which is why PERSONA=F is expected in the
                // file below. AdvSmoothButton1 then saves.
                Pulsar(registro, u"RadioButton4"_s);
                Teclear(registro, u"Edit18"_s, u"Ana"_s);
                Teclear(registro, u"Edit19"_s, u"Pérez"_s);
                Teclear(registro, u"Edit20"_s, u"Gil"_s);
                Teclear(registro, u"Edit13"_s, u"2100"_s);
                Teclear(registro, u"Edit14"_s, u"0418"_s);
                Teclear(registro, u"Edit16"_s, u"0200051033"_s);
                Pulsar(registro, u"AdvSmoothButton1"_s);
            });
            Pulsar(acerca, u"AdvSmoothButton1"_s);
            // A new dialog at each opening: it reads what the previous one saved.
            AlAbrirse<VentanaDatosRegistro>([&](VentanaDatosRegistro& registro) {
                // The second opening must show the name and person type saved by the first, read
                // from the file again.
                segundaLecturaFresca = Texto(registro, u"Edit18"_s) == u"Ana"_s
                    && Control<QRadioButton>(registro, u"RadioButton4"_s)->isChecked();
                Pulsar(registro, u"AdvSmoothButton3"_s);
            });
            Pulsar(acerca, u"AdvSmoothButton1"_s);
            // Checked after the registration dialog has closed: About must still be up as the
            // active modal.
            acercaDeSigueAbierto = acerca.isVisible() && QApplication::activeModalWidget() == &acerca;
            Pulsar(acerca, u"AdvSmoothButton4"_s);
        });
        // This button opens About modally, which starts the whole chain above.
        s.Pulsar(u"AdvSmoothButton6"_s);

        QVERIFY(sobreAcercaDe);
        QVERIFY(segundaLecturaFresca);
        QVERIFY(acercaDeSigueAbierto);
        // Every dialog was destroyed on closing.
        QVERIFY(s.ventana.findChildren<QDialog*>().isEmpty());
        QVERIFY(Registro(s.entorno).find("PERSONA=F") != std::string::npos);

        // The window behind shows the saved issuer and account at once.
        QVERIFY(s.C<QRadioButton>(u"RadioButton4"_s)->isChecked());
        QCOMPARE(s.Texto(u"Edit18"_s), u"Ana"_s);
        QCOMPARE(s.Texto(u"Edit13"_s), u"2100"_s);
        // Edit17 holds a code built from the typed entity, office and account parts; it was never
        // typed itself.
        QCOMPARE(s.Texto(u"Edit17"_s), u"ES5921000418490200051033"_s);
        // The snapshot of the window takes the surname from the saved data too, not only the text
        // in the edit.
        QCOMPARE(s.ventana.Instantanea().emisor.apellido1, std::string("Pérez"));

        // The next start, with the settings file as this run left it, shows what was saved.
        s.ventana.hide();
        EscenaPrincipal siguiente;
        // Hands the saved file to a new scene, so the next start reads what this run wrote.
        siguiente.entorno.Escribir(settings::kRegistroIni, Registro(s.entorno));
        QVERIFY(siguiente.Mostrar());
        QVERIFY(siguiente.C<QRadioButton>(u"RadioButton4"_s)->isChecked());
        QCOMPARE(siguiente.Texto(u"Edit18"_s), u"Ana"_s);
        QCOMPARE(siguiente.Texto(u"Edit19"_s), u"Pérez"_s);
        QCOMPARE(siguiente.Texto(u"Edit20"_s), u"Gil"_s);
        QCOMPARE(siguiente.Texto(u"Edit13"_s), u"2100"_s);
    }

    void autoFirmaSeAbreSobreAcercaDe()
    {
        FakeEntorno entorno;
        VentanaAcercaDe acerca(entorno);
        bool abierto = false;
        bool sigueAbierto = false;
        AlAbrirse<VentanaAcercaDe>([&](VentanaAcercaDe& d) {
            // The signer settings dialog must open with About as its parent and then be rejected.
            AlAbrirse<VentanaAjustesFirmador>([&](VentanaAjustesFirmador& autoFirma) {
                abierto = autoFirma.parentWidget() == &d;
                autoFirma.reject();
            });
            Pulsar(d, u"AdvSmoothButton2"_s);
            sigueAbierto = d.isVisible();
            Pulsar(d, u"AdvSmoothButton4"_s);
        });
        // Blocks until the queued steps close About with its close button.
        acerca.exec();
        QVERIFY(abierto);
        QVERIFY(sigueAbierto);
        // Closing must destroy the child dialog, so none is left below About.
        QVERIFY(acerca.findChildren<QDialog*>().isEmpty());
    }

    void cajaDeCierreComoBotonCerrar_data()
    {
        // Each row runs the test once: once with the close button, once with the window's close
        // box.
        QTest::addColumn<bool>("caja");
        QTest::newRow("botón Cerrar") << false;
        QTest::newRow("caja de cierre") << true;
    }

    void cajaDeCierreComoBotonCerrar()
    {
        QFETCH(bool, caja);
        FakeEntorno entorno;
        VentanaAcercaDe acerca(entorno);
        AlAbrirse<VentanaAcercaDe>([caja](VentanaAcercaDe& d) {
            if (caja)
                d.close();
            else
                Pulsar(d, u"AdvSmoothButton4"_s);
        });
        // Both ways return Rejected. Nothing is written to Registro.Ini and nothing is recorded in
        // the fake environment's calls.
        QCOMPARE(acerca.exec(), int(QDialog::Rejected));
        QVERIFY(!acerca.isVisible());
        QVERIFY(Registro(entorno).empty());
        QVERIFY(entorno.llamadas.empty());
    }
};

QTEST_MAIN(PruebaAcercaDe)
#include "acercade.moc"
