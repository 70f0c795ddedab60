// The issuer registration dialog: loading Registro.Ini, saving it as typed, closing without writing, write errors.

#include "gui/Avisos.h"
#include "gui/EscenaDialogo.h"
#include "settings/ProfileFile.h"
#include "settings/ui/uRegistro.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A natural person with a complete account: entity 2100, office 0418, control digits 49, account
// 0200051033, and an IBAN of ES59 followed by those 20 digits. It also holds CONTACTO=Luis, which
// a natural person must not show. The tests derive the legal and lowercase variants from it by
// replacing "PERSONA=F".
const std::string kFisica = "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=49\r\nCUENTA=0200051033\r\n"
                            "IBAN=ES5921000418490200051033\r\nPERSONA=F\r\nNOMBRE=Ana\r\nAPELLIDO1=Pereira\r\n"
                            "APELLIDO2=Gil\r\nDIRECCION=Rua Nova 3\r\nCP=27001\r\nPOBLACION=Lugo\r\nPROVINCIA=Lugo\r\n"
                            "NIF=33333333P\r\nCONTACTO=Luis\r\nMAIL=ana@example.es\r\n";

// Adds to the dialog scene a reader of the file at Registro(), so saved values are checked from
// disk, not from the controls.
struct Escena : EscenaDialogo<VentanaDatosRegistro>
{
    // nullopt for a missing key, as opposed to a key written empty.
    std::optional<std::string> Valor(const char* clave) const
    {
        // A new ProfileFile is built from the path on each call.
        return settings::ProfileFile(Registro()).Leer("MISDATOS", clave);
    }
};

// Wraps a literal in an engaged optional, so a key written empty, V(""), compares differently from
// a missing one.
std::optional<std::string> V(const char* s)
{
    return std::string(s);
}

} // namespace

class PruebaRegistro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QtTest calls init before each test function.
        FallarConAvisos();
    }

    void aspectoDelDialogo()
    {
        Escena s;
        VentanaDatosRegistro& d = s.Abrir();
        QCOMPARE(d.windowTitle(), u"Registro Aplicación"_s);
        // The dialog is fixed at 451 by 351, in bold, with no minimise or maximise buttons.
        QCOMPARE(d.size(), QSize(451, 351));
        QVERIFY(d.font().bold());
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(Control<QToolButton>(d, u"AdvSmoothButton1"_s)->toolTip(), u"Guardar Cambios"_s);
        QCOMPARE(Control<QToolButton>(d, u"AdvSmoothButton3"_s)->toolTip(), u"Cerrar"_s);
        QCOMPARE(Control<QRadioButton>(d, u"RadioButton3"_s)->text(), u"Pers.Jurídica"_s);
        QCOMPARE(Control<QRadioButton>(d, u"RadioButton4"_s)->text(), u"Pers. Física"_s);
        QCOMPARE(Control<QLabel>(d, u"Label13"_s)->text(), u"Cuenta Bancaria"_s);
        // Save at the left, close at the right.
        QVERIFY(Control<QWidget>(d, u"AdvSmoothButton1"_s)->x() < Control<QWidget>(d, u"AdvSmoothButton3"_s)->x());
        // Every control the user can reach says what it is.
        for (QWidget* w : d.findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && !w->objectName().startsWith("qt_"_L1))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }

    void cargaAlAbrir_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("fisica");
        QTest::addColumn<QStringList>("esperado"); // "Control=texto"; every other field is empty
        const QStringList banco {u"Edit13=2100"_s, u"Edit14=0418"_s, u"Edit15=49"_s, u"Edit16=0200051033"_s,
            u"Edit17=ES5921000418490200051033"_s};
        const QStringList comunes {u"Edit2=Rua Nova 3"_s, u"Edit3=27001"_s, u"Edit4=Lugo"_s, u"Edit5=Lugo"_s,
            u"Edit6=33333333P"_s, u"Edit28=ana@example.es"_s};
        QByteArray juridica = QByteArray::fromStdString(kFisica);
        // replace changes every "PERSONA=F", and kFisica holds just one.
        juridica.replace("PERSONA=F", "PERSONA=Juridica");
        QByteArray minuscula = QByteArray::fromStdString(kFisica);
        minuscula.replace("PERSONA=F", "PERSONA=f");

        // An empty byte array means no file is written at all: every field stays empty and the
        // legal type is chosen.
        QTest::newRow("sin Registro.Ini") << QByteArray() << false << QStringList();
        // PERSONA=F selects the natural layout, and Edit26 stays empty even though CONTACTO=Luis
        // is in the file.
        QTest::newRow("F: sin contacto aunque lo haya") << QByteArray::fromStdString(
            kFisica) << true << banco + comunes + QStringList {u"Edit18=Ana"_s, u"Edit19=Pereira"_s, u"Edit20=Gil"_s};
        // "Juridica" is taken as legal, and NOMBRE goes to the razón social Edit1.
        QTest::newRow("J: razón social y contacto")
            << juridica << false << banco + comunes + QStringList {u"Edit1=Ana"_s, u"Edit26=Luis"_s};
        // A lowercase "f" is not taken as natural: only the bank data load, and the default legal
        // type stays.
        QTest::newRow("f minúscula: solo el banco") << minuscula << false << banco;
    }

    void cargaAlAbrir()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, fisica);
        QFETCH(QStringList, esperado);
        Escena s;
        // Rows with empty data skip the write, so the no-file case really has no file.
        if (!ini.isEmpty()) s.entorno.Escribir("Registro.Ini", ini.toStdString());
        VentanaDatosRegistro& d = s.Abrir();

        QMap<QString, QString> valores;
        for (const QString& par : esperado)
            valores.insert(par.section(u'=', 0, 0), par.section(u'=', 1));
        // The same sixteen controls the main window fills from the file; each one missing from the
        // map must be empty.
        for (const char* campo : {"Edit1", "Edit18", "Edit19", "Edit20", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                 "Edit26", "Edit28", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17"})
            QCOMPARE(s.Edit(QLatin1String(campo))->text(), valores.value(QLatin1String(campo)));
        QCOMPARE(Control<QRadioButton>(d, u"RadioButton4"_s)->isChecked(), fisica);
        QCOMPARE(Control<QRadioButton>(d, u"RadioButton3"_s)->isChecked(), !fisica);
        QCOMPARE(s.Edit(u"Edit18"_s)->isVisible(), fisica);
        QCOMPARE(s.Edit(u"Edit19"_s)->isVisible(), fisica);
        QCOMPARE(s.Edit(u"Edit1"_s)->isVisible(), !fisica);
        QCOMPARE(s.Edit(u"Edit26"_s)->isVisible(), !fisica);
        QCOMPARE(Control<QLabel>(d, u"Label1"_s)->text(), fisica ? u"Nombre"_s : u"R.Social"_s);
        // Loading shows no message and asks nothing.
        QVERIFY(s.entorno.llamadas.empty());
    }

    void guardarPersonaFisica()
    {
        Escena s;
        VentanaDatosRegistro& d = s.Abrir();
        // A contact typed for a legal person must not survive the switch to a natural person.
        s.Teclear(u"Edit26"_s, u"Luis"_s);
        s.Pulsar(u"RadioButton4"_s);
        s.Teclear(u"Edit18"_s, u"Ana"_s);
        s.Teclear(u"Edit19"_s, u"Pérez"_s);
        s.Teclear(u"Edit20"_s, u"Gil"_s);
        // Leading and trailing blanks must survive the save.
        s.Teclear(u"Edit2"_s, u" Mayor 1 "_s);
        s.Teclear(u"Edit6"_s, u"33333333P"_s);
        // AdvSmoothButton1 saves, then accepts and closes the dialog.
        s.Pulsar(u"AdvSmoothButton1"_s);

        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        // TipoPersona reports the same letter that is written to PERSONA.
        QCOMPARE(d.TipoPersona(), u"F"_s);
        QCOMPARE(s.Valor("PERSONA"), V("F"));
        QCOMPARE(s.Valor("NOMBRE"), V("Ana"));
        QCOMPARE(s.Valor("APELLIDO1"), V("Pérez"));
        QCOMPARE(s.Valor("APELLIDO2"), V("Gil"));
        // V("") shows CONTACTO is written empty rather than left out.
        QCOMPARE(s.Valor("CONTACTO"), V(""));
        QCOMPARE(s.Valor("NIF"), V("33333333P"));
        // Nothing is required: empty fields are written empty.
        QCOMPARE(s.Valor("CP"), V(""));
        QCOMPARE(s.Valor("ENTIDAD"), V(""));
        // Written as typed, blanks included.
        QVERIFY(s.LeerRegistro().find("DIRECCION= Mayor 1 \r\n") != std::string::npos);
        // A successful save shows nothing through the environment.
        QVERIFY(s.entorno.llamadas.empty());
    }

    void guardarJuridicaTrasFisicaDejaLosApellidos()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFisica);
        VentanaDatosRegistro& d = s.Abrir();
        // Starts from the natural person of kFisica and switches to legal.
        s.Pulsar(u"RadioButton3"_s);
        s.Teclear(u"Edit1"_s, u"Talleres Díaz S.L."_s);
        s.Teclear(u"Edit26"_s, u"Luis"_s);
        s.Pulsar(u"AdvSmoothButton1"_s);

        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s.Valor("PERSONA"), V("J"));
        // For a legal person, NOMBRE holds the razón social.
        QCOMPARE(s.Valor("NOMBRE"), V("Talleres Díaz S.L."));
        QCOMPARE(s.Valor("CONTACTO"), V("Luis"));
        // The earlier natural person's surnames stay in the file, though their fields are hidden.
        QCOMPARE(s.Valor("APELLIDO1"), V("Pereira"));
        QCOMPARE(s.Valor("APELLIDO2"), V("Gil"));
        QCOMPARE(s.Valor("DIRECCION"), V("Rua Nova 3"));

        // The next opening reads the file afresh and shows the legal person with its contact.
        Escena otra;
        // A second scene receives only the written file, so the reload depends on nothing but the
        // file.
        otra.entorno.Escribir("Registro.Ini", s.LeerRegistro());
        otra.Abrir();
        QCOMPARE(otra.Edit(u"Edit1"_s)->text(), u"Talleres Díaz S.L."_s);
        QCOMPARE(otra.Edit(u"Edit26"_s)->text(), u"Luis"_s);
        QVERIFY(otra.Edit(u"Edit26"_s)->isVisible());
    }

    // Saving completes the account: empty control digits computed, the IBAN that of the parts whatever the box
    // held; an account left whole empty, or an IBAN alone, is kept as it is.
    void guardarDerivaElIban_data()
    {
        QTest::addColumn<QStringList>("tecleo"); // "Control=texto", typed over what was loaded
        QTest::addColumn<QStringList>("guardado"); // "CLAVE=valor" after saving, and shown in the dialog
        // Entity 2100, office 0418 and account 0200051033 with an empty DC give DC 49 and the IBAN
        // ES59 2100 0418 49 0200051033.
        QTest::newRow("sin dígitos de control")
            << QStringList {u"Edit13=2100"_s, u"Edit14=0418"_s, u"Edit15="_s, u"Edit16=0200051033"_s, u"Edit17="_s}
            << QStringList {u"DC=49"_s, u"IBAN=ES5921000418490200051033"_s};
        // Only four boxes are typed, so Edit17 still holds kFisica's IBAN. Saving replaces it with
        // the IBAN of the new parts: ES44, then 0049, 1500, 05 and 0000000001.
        QTest::newRow("otra cuenta con el IBAN viejo en su caja")
            << QStringList {u"Edit13=0049"_s, u"Edit14=1500"_s, u"Edit15="_s, u"Edit16=0000000001"_s}
            << QStringList {u"ENTIDAD=0049"_s, u"DC=05"_s, u"IBAN=ES4400491500050000000001"_s};
        // With every part empty, the IBAN box is saved exactly as typed.
        QTest::newRow("solo un IBAN extranjero")
            << QStringList {u"Edit13="_s, u"Edit14="_s, u"Edit15="_s, u"Edit16="_s, u"Edit17=DE89370400440532013000"_s}
            << QStringList {u"ENTIDAD="_s, u"DC="_s, u"IBAN=DE89370400440532013000"_s};
        // An account left wholly empty is written with empty keys.
        QTest::newRow("sin cuenta") << QStringList {u"Edit13="_s, u"Edit14="_s, u"Edit15="_s, u"Edit16="_s,
            u"Edit17="_s} << QStringList {u"ENTIDAD="_s, u"IBAN="_s};
    }

    void guardarDerivaElIban()
    {
        QFETCH(QStringList, tecleo);
        QFETCH(QStringList, guardado);
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFisica);
        VentanaDatosRegistro& d = s.Abrir();
        for (const QString& par : tecleo)
            s.Teclear(par.section(u'=', 0, 0), par.section(u'=', 1));
        // Nothing is derived while the boxes are visited.
        QTest::keyClick(s.Edit(u"Edit16"_s), Qt::Key_Tab);
        // Rows of five entries typed an IBAN as the fifth. Row two typed only four, so the box
        // still shows kFisica's IBAN until saving.
        QCOMPARE(s.Edit(u"Edit17"_s)->text(),
            tecleo.size() > 4 ? tecleo.at(4).section(u'=', 1) : u"ES5921000418490200051033"_s);
        s.Pulsar(u"AdvSmoothButton1"_s);
        QVERIFY(s.entorno.llamadas.empty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Maps each saved key to the box that must show the same value afterwards, so derived
        // values also appear in the dialog.
        const QMap<QString, QString> campos {
            {u"ENTIDAD"_s, u"Edit13"_s}, {u"DC"_s, u"Edit15"_s}, {u"IBAN"_s, u"Edit17"_s}};
        for (const QString& par : guardado) {
            const QString clave = par.section(u'=', 0, 0), valor = par.section(u'=', 1);
            // Valor returns an optional, which is compared with a plain string, so a missing key
            // fails.
            QCOMPARE(s.Valor(clave.toLatin1().constData()), valor.toStdString());
            QCOMPARE(s.Edit(campos.value(clave))->text(), valor);
        }
    }

    // A wrong account is named and not saved; the dialog keeps everything typed.
    void cuentaEquivocadaNoSeGuarda_data()
    {
        QTest::addColumn<QStringList>("tecleo");
        QTest::addColumn<QString>("aviso");
        // DC 99 is given for parts whose control digits should be 49.
        QTest::newRow("dígitos de control")
            << QStringList {u"Edit15=99"_s}
            << u"Cuenta bancaria: los dígitos de control 99 no corresponden a la entidad, la oficina y la cuenta; "
               u"deberían ser 49. Revise la cuenta."_s;
        // Nine digits where ten are needed.
        QTest::newRow("cuenta de nueve cifras") << QStringList {
            u"Edit16=020005103"_s} << u"Cuenta bancaria: el número de cuenta ha de tener 10 dígitos; tiene 9."_s;
        // An IBAN alone whose check digits, 00, are wrong; the rest matches kFisica's.
        QTest::newRow("IBAN solo, mal") << QStringList {u"Edit13="_s, u"Edit14="_s, u"Edit15="_s, u"Edit16="_s,
            u"Edit17=ES0021000418490200051033"_s}
                                        << u"Cuenta bancaria: los dígitos de control del IBAN ES0021000418490200051033 "
                                           u"no son correctos."_s;
    }

    void cuentaEquivocadaNoSeGuarda()
    {
        QFETCH(QStringList, tecleo);
        QFETCH(QString, aviso);
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFisica);
        // The raw file is read before opening, to prove later that nothing was written.
        const std::string antes = s.LeerRegistro();
        VentanaDatosRegistro& d = s.Abrir();
        // A change outside the account must also stay unsaved and remain on screen.
        s.Teclear(u"Edit18"_s, u"Otra"_s);
        for (const QString& par : tecleo)
            s.Teclear(par.section(u'=', 0, 0), par.section(u'=', 1));
        s.Pulsar(u"AdvSmoothButton1"_s);
        // Exactly one warning is shown, the reason followed by the common tail, with no other call
        // recorded.
        QCOMPARE(s.entorno.llamadas.size(), std::size_t {1});
        QCOMPARE(s.entorno.llamadas.at(0).metodo, u"Avisar"_s);
        QCOMPARE(
            s.entorno.llamadas.at(0).texto, aviso + u"\n\nNo se ha guardado nada: corrija la cuenta o déjela vacía."_s);
        // The dialog stays open so the account can be corrected.
        QVERIFY(d.isVisible());
        QCOMPARE(s.LeerRegistro(), antes);
        QCOMPARE(s.Edit(u"Edit18"_s)->text(), u"Otra"_s);
    }

    void cerrarNoEscribe_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("botón Cerrar") << u"boton"_s;
        QTest::newRow("caja de cierre") << u"caja"_s;
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Enter en un campo no guarda ni cierra") << u"enter"_s;
    }

    void cerrarNoEscribe()
    {
        QFETCH(QString, como);
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFisica);
        const std::string antes = s.LeerRegistro();
        VentanaDatosRegistro& d = s.Abrir();
        // Changes to the type, the name and the entity that none of the four ways may write.
        s.Pulsar(u"RadioButton3"_s);
        s.Teclear(u"Edit1"_s, u"Otra S.A."_s);
        s.Teclear(u"Edit13"_s, u"0049"_s);
        if (como == u"boton"_s)
            s.Pulsar(u"AdvSmoothButton3"_s);
        else if (como == u"caja"_s)
            d.close();
        else if (como == u"escape"_s)
            QTest::keyClick(s.Edit(u"Edit1"_s), Qt::Key_Escape);
        else
            QTest::keyClick(s.Edit(u"Edit1"_s), Qt::Key_Return);

        // Only the enter case leaves the dialog visible; the other three reject it.
        QCOMPARE(d.isVisible(), como == u"enter"_s);
        if (como != u"enter"_s) QCOMPARE(d.result(), int(QDialog::Rejected));
        // The file must be byte for byte as before.
        QCOMPARE(s.LeerRegistro(), antes);
        QVERIFY(s.entorno.llamadas.empty());
    }

    void errorDeEscrituraConservaLoTecleado()
    {
        Escena s;
        // A folder where the file should be: it cannot be read nor replaced.
        std::filesystem::create_directory(s.Registro());
        // The dialog still opens when a folder stands at the file's path.
        VentanaDatosRegistro& d = s.Abrir();
        s.Teclear(u"Edit1"_s, u"Talleres Díaz S.L."_s);
        s.Teclear(u"Edit26"_s, u"Luis"_s);
        s.Teclear(u"Edit13"_s, u"2100"_s);
        s.Teclear(u"Edit14"_s, u"0418"_s);
        s.Teclear(u"Edit16"_s, u"0200051033"_s);
        s.Pulsar(u"AdvSmoothButton1"_s);

        // Exactly one error is shown, titled Brasvel, naming the path and saying it is a folder.
        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t {1});
        QCOMPARE(errores.front().titulo, u"Brasvel"_s);
        QVERIFY(!errores.front().texto.isEmpty());
        QCOMPARE(errores.front().texto,
            u"No se puede escribir '"_s + QString::fromStdString(s.Registro().string()) + u"': es una carpeta"_s);
        QVERIFY(d.isVisible());
        // 0 is QDialog::Rejected's value, yet the dialog is still open: the failed save neither
        // accepted nor closed it.
        QCOMPARE(d.result(), 0);
        QCOMPARE(s.Edit(u"Edit1"_s)->text(), u"Talleres Díaz S.L."_s);
        QCOMPARE(s.Edit(u"Edit26"_s)->text(), u"Luis"_s);
        QCOMPARE(s.Edit(u"Edit13"_s)->text(), u"2100"_s);
        // The IBAN derived from 2100, 0418 and 0200051033 already shows, although the file could
        // not be written.
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES5921000418490200051033"_s);

        // Once the obstacle is gone the same dialog saves what is on screen.
        std::filesystem::remove(s.Registro());
        // The same dialog, with the same content, is saved again, and this time the save succeeds.
        s.Pulsar(u"AdvSmoothButton1"_s);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s.Valor("NOMBRE"), V("Talleres Díaz S.L."));
        QCOMPARE(s.Valor("CONTACTO"), V("Luis"));
    }
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot of
// PruebaRegistro as a test.
QTEST_MAIN(PruebaRegistro)
#include "registro.moc"
