// The signer settings dialog: loading with exact choices, the search for an installed signer, browse, save, close.

#include "gui/Avisos.h"
#include "gui/EscenaDialogo.h"
#include "signing/ui/VentanaAjustesFirmador.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// The warning shown when the search finds no signer; each line ends with a blank before its line
// break, and the comparison takes the text exactly.
const QString kCuatroLineas = u"NO SE HA DETECTADO AUTOFIRMA \n"
                              u"Brasvel NECESITA AUTOFIRMA PARA FIRMAR \n"
                              u"ELECTRONICAMENTE \n"
                              u"LAS FACTURAS GENERADAS."_s;

using Escena = EscenaDialogo<VentanaAjustesFirmador>;

QStringList Elementos(const QComboBox* lista)
{
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
        r << lista->itemText(i);
    return r;
}

} // namespace

class PruebaAutoFirma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void controlesDelDialogo()
    {
        Escena s;
        // Only the folder is stored, so both lists start with nothing chosen.
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\n");
        VentanaAjustesFirmador& d = s.Abrir();
        QCOMPARE(d.windowTitle(), u"Configuración Valores Autofirma"_s);
        // The dialog offers no minimise or maximise buttons, only a close button.
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(Elementos(s.C<QComboBox>(u"ComboBox1"_s)), (QStringList {u"Sign -certgui"_s, u"Sign -gui"_s}));
        QCOMPARE(Elementos(s.C<QComboBox>(u"ComboBox2"_s)),
            (QStringList {u"-format AUTO"_s, u"-format PADES"_s, u"-format FACTURAE"_s, u"-format CADES"_s,
                u"-format XADES"_s, u"-format OOXML"_s, u"-format ODF"_s}));
        for (const QString& nombre : {u"ComboBox1"_s, u"ComboBox2"_s}) {
            QVERIFY(!s.C<QComboBox>(nombre)->isEditable());
            QCOMPARE(s.C<QComboBox>(nombre)->currentIndex(), -1);
        }
        QCOMPARE(s.C<QToolButton>(u"AdvSmoothButton2"_s)->toolTip(), u"Indicar configuración AutoFirma"_s);
        QCOMPARE(s.C<QToolButton>(u"AdvSmoothButton1"_s)->toolTip(), u"Guardar Cambios"_s);
        QCOMPARE(s.C<QToolButton>(u"AdvSmoothButton3"_s)->toolTip(), u"Cerrar"_s);
        // Save bottom left, close bottom right, browse right of the folder field.
        const auto* guardar = s.C<QToolButton>(u"AdvSmoothButton1"_s);
        const auto* cerrar = s.C<QToolButton>(u"AdvSmoothButton3"_s);
        const auto* carpeta = s.C<QLineEdit>(u"Edit29"_s);
        // Save sits in the left half of the dialog and close in the right half.
        QVERIFY(guardar->x() < d.width() / 2 && cerrar->x() > d.width() / 2);
        // x + width - 1 is the folder field's last pixel, so the browse button starts past its
        // right edge.
        QVERIFY(s.C<QToolButton>(u"AdvSmoothButton2"_s)->x() > carpeta->x() + carpeta->width() - 1);
        QVERIFY(s.C<QLineEdit>(u"Edit30"_s)->y() > carpeta->y());
        QVERIFY(s.C<QTextEdit>(u"RichEdit1"_s)->isReadOnly());
        // With a folder stored, the list of installed programs stays hidden.
        QVERIFY(s.C<QListWidget>(u"ListBox1"_s)->isHidden());
    }

    void eleccionExacta_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("firma");
        QTest::addColumn<int>("indiceComando");
        QTest::addColumn<int>("indiceFirma");
        // An exact match picks its index: "Sign -gui" is item 1 and "-format FACTURAE" is item 2
        // in the lists checked by controlesDelDialogo.
        QTest::newRow("iguales") << u"Sign -gui"_s << u"-format FACTURAE"_s << 1 << 2;
        // A difference only in case, partial text or empty values leaves both lists with nothing
        // chosen.
        QTest::newRow("solo difiere en mayusculas") << u"sign -gui"_s << u"-FORMAT FACTURAE"_s << -1 << -1;
        QTest::newRow("texto parcial") << u"Sign"_s << u"-format FACTURAE XADES"_s << -1 << -1;
        QTest::newRow("vacios") << QString() << QString() << -1 << -1;
    }

    void eleccionExacta()
    {
        QFETCH(QString, comando);
        QFETCH(QString, firma);
        QFETCH(int, indiceComando);
        QFETCH(int, indiceFirma);
        Escena s;
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/Auto Firma\nPROGRAMA=AutoFirma.exe\nCOMANDO=" + comando.toStdString()
                + "\nFIRMA=" + firma.toStdString() + "\n");
        s.Abrir();
        QCOMPARE(s.C<QLineEdit>(u"Edit29"_s)->text(), u"/opt/Auto Firma"_s);
        QCOMPARE(s.C<QLineEdit>(u"Edit30"_s)->text(), u"AutoFirma.exe"_s);
        QCOMPARE(s.C<QComboBox>(u"ComboBox1"_s)->currentIndex(), indiceComando);
        QCOMPARE(s.C<QComboBox>(u"ComboBox2"_s)->currentIndex(), indiceFirma);
    }

    void carpetaGuardadaNoBusca()
    {
        // A folder that no longer exists still counts as configured.
        Escena s;
        // The signer is among the installed programs, yet a stored folder, even one that does not
        // exist, means no search is run.
        s.entorno.programas = {u"AutoFirma"_s};
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/no/existe\n");
        s.Abrir();
        QVERIFY(s.C<QTextEdit>(u"RichEdit1"_s)->isHidden());
        QCOMPARE(s.C<QListWidget>(u"ListBox1"_s)->count(), 0);
    }

    void avisoSegunLaBusqueda_data()
    {
        QTest::addColumn<QStringList>("programas");
        QTest::addColumn<QString>("aviso");
        // "autoFirma 1.8" counts as found despite its case and extra text; "Auto Firma", with a
        // blank, does not.
        QTest::newRow("encontrada en otra caja") << QStringList {u"Visor"_s, u"autoFirma 1.8"_s, u"Calculadora"_s}
                                                 << u"Indica ruta de instalación de AutoFirma"_s;
        QTest::newRow("no encontrada") << QStringList {u"Visor"_s, u"Auto Firma"_s} << kCuatroLineas;
        QTest::newRow("sin programas") << QStringList {} << kCuatroLineas;
    }

    void avisoSegunLaBusqueda()
    {
        QFETCH(QStringList, programas);
        QFETCH(QString, aviso);
        Escena s; // no Registro.Ini at all
        s.entorno.programas = programas;
        s.Abrir();
        QVERIFY(s.C<QTextEdit>(u"RichEdit1"_s)->isVisible());
        QCOMPARE(s.C<QTextEdit>(u"RichEdit1"_s)->toPlainText(), aviso);
        QStringList ordenados = programas;
        // QStringList::sort is case-sensitive by default, so upper case comes first: Calculadora,
        // Visor, autoFirma 1.8.
        ordenados.sort();
        QStringList lista;
        for (int i = 0; i < s.C<QListWidget>(u"ListBox1"_s)->count(); ++i)
            lista << s.C<QListWidget>(u"ListBox1"_s)->item(i)->text();
        QCOMPARE(lista, ordenados);
        // The search never fills the fields in.
        QVERIFY(s.C<QLineEdit>(u"Edit29"_s)->text().isEmpty());
        QVERIFY(s.C<QLineEdit>(u"Edit30"_s)->text().isEmpty());
    }

    // The dialog says which way signing will go, for the folder as it stands in its field.
    void viaDeFirma_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("via");
        const QString conAutoFirma = u"Las facturas se firman con AutoFirma."_s;
        // A stored folder means signing goes through the signer, whatever certificate is stored.
        QTest::newRow("con carpeta") << u"[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nCERTIFICADO=/c/ana.p12\n"_s
                                     << conAutoFirma;
        QTest::newRow("sin nada")
            << QString() << u"Sin AutoFirma, las facturas se firman con su certificado (fichero .p12 o .pfx)."_s;
        // A folder made only of blanks counts as none; the message then names only the
        // certificate's file name, not its folder.
        QTest::newRow("certificado recordado")
            << u"[AUTOFIRMA]\nRUTAPROGRAMA= \nCERTIFICADO=/home/ana/Firma de Ana.pfx\n"_s
            << u"Sin AutoFirma, las facturas se firman con su certificado:\nFirma de Ana.pfx"_s;
    }

    void viaDeFirma()
    {
        QFETCH(QString, registro);
        QFETCH(QString, via);
        Escena s;
        // A null registro leaves no settings file at all.
        if (!registro.isNull()) s.entorno.Escribir("Registro.Ini", registro.toStdString());
        s.Abrir();
        QLabel* etiqueta = s.C<QLabel>(u"LabelVia"_s);
        QVERIFY(etiqueta->isVisible());
        QCOMPARE(etiqueta->text(), via);
        // Typing a folder, or emptying it, changes the way at once.
        QLineEdit* carpeta = s.C<QLineEdit>(u"Edit29"_s);
        carpeta->clear();
        QVERIFY(etiqueta->text().startsWith(u"Sin AutoFirma"_s));
        // Typing key by key updates the message as the folder field changes.
        QTest::keyClicks(carpeta, u"/opt/AutoFirma"_s);
        QCOMPARE(etiqueta->text(), u"Las facturas se firman con AutoFirma."_s);
    }

    void examinarYCerrarNoEscribe()
    {
        Escena s;
        // A hand-written comment line and CRLF line ends, so the final byte comparison would catch
        // any rewrite of the file.
        const std::string antes = "; a mano\r\n[AUTOFIRMA]\r\nRUTAPROGRAMA=/viejo\r\nPROGRAMA=viejo\r\n";
        s.entorno.Escribir("Registro.Ini", antes);
        VentanaAjustesFirmador& d = s.Abrir();

        // No file answer is queued, so the browse is cancelled and the folder stays as it was.
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton2"_s), Qt::LeftButton); // cancelled
        QCOMPARE(s.C<QLineEdit>(u"Edit29"_s)->text(), u"/viejo"_s);
        QCOMPARE(s.entorno.De(u"FicheroAbrir"_s).at(0).filtros, QStringList {u"Todos los archivos (*)"_s});

        s.entorno.respuestasFichero = {u"/opt/Auto Firma/autofirma.sh"_s};
        // The chosen file is split into its folder and its file name.
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton2"_s), Qt::LeftButton);
        QCOMPARE(s.C<QLineEdit>(u"Edit29"_s)->text(), u"/opt/Auto Firma"_s);
        QCOMPARE(s.C<QLineEdit>(u"Edit30"_s)->text(), u"autofirma.sh"_s);

        // Closing rejects the dialog, and what the browse put in the fields is never written.
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton3"_s), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(s.LeerRegistro(), antes);
    }

    void guardarEscribeLoMostrado()
    {
        Escena s;
        // The stored "sign -gui" differs in case from "Sign -gui", so the command list starts with
        // nothing chosen.
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nCOMANDO=sign -gui\nFIRMA=-format PADES\n");
        VentanaAjustesFirmador& d = s.Abrir();
        s.C<QLineEdit>(u"Edit29"_s)->setText(u"/opt/Mis Programas/AutoFirma"_s);
        s.C<QLineEdit>(u"Edit30"_s)->setText(u"AutoFirma"_s);
        // Index 2 is "-format FACTURAE".
        s.C<QComboBox>(u"ComboBox2"_s)->setCurrentIndex(2);
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton1"_s), Qt::LeftButton);

        const settings::AutoFirmaSettings leido = settings::LeerAutoFirma(s.entorno.CarpetaPrograma());
        QCOMPARE(leido.rutaPrograma, std::string("/opt/Mis Programas/AutoFirma"));
        QCOMPARE(leido.programa, std::string("AutoFirma"));
        // The stored command matched no entry and none was chosen: it is written empty.
        QCOMPARE(leido.comando, std::string());
        QVERIFY(s.LeerRegistro().find("COMANDO=\n") != std::string::npos);
        QCOMPARE(leido.firma, std::string("-format FACTURAE"));
        // Saving leaves the dialog open, and no environment call is recorded.
        QVERIFY(d.isVisible());
        QVERIFY(s.entorno.llamadas.empty());
        // The signer's time limit, shown with its default, is written only once it is changed.
        QCOMPARE(s.C<QSpinBox>(u"SpinEspera"_s)->value(), 120);
        // After the first save the file has no ESPERA key, because the time limit is still at its
        // default of 120.
        QVERIFY(s.LeerRegistro().find("ESPERA") == std::string::npos);
        s.C<QSpinBox>(u"SpinEspera"_s)->setValue(300);
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton1"_s), Qt::LeftButton);
        // After the change, reading with a default of 120 gets the stored 300.
        QCOMPARE(settings::LeerEsperaFirmador(s.entorno.CarpetaPrograma(), 120), 300);
        // The second save leaves the other signer settings as the first save wrote them.
        QCOMPARE(settings::LeerAutoFirma(s.entorno.CarpetaPrograma()), leido);
    }

    void guardarQueFallaLoDice()
    {
        Escena s;
        // A directory where the settings file belongs makes writing it fail.
        std::filesystem::create_directory(s.Registro()); // cannot be replaced by a file
        s.Abrir();
        s.C<QLineEdit>(u"Edit29"_s)->setText(u"/opt/AutoFirma"_s);
        QTest::mouseClick(s.C<QToolButton>(u"AdvSmoothButton1"_s), Qt::LeftButton);
        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t {1});
        QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
        QVERIFY(!errores.at(0).texto.isEmpty());
        // The error names the path and says that it is a folder.
        QCOMPARE(errores.at(0).texto,
            u"No se puede escribir '"_s + QString::fromStdString(s.Registro().string()) + u"': es una carpeta"_s);
    }
};

QTEST_MAIN(PruebaAutoFirma)
#include "autofirma.moc"
