// "Firmar Factura": the file the user picks, the settings read afresh, the check of the document and the question
// when it has problems, the signer's command, a real start of a stand-in signer through the process seam, and,
// without an outside signer, the certificate dialog signing with a throwaway certificate.

#include "core/Pki.h"
#include "gui/Avisos.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Ficheros.h"
#include "gui/FirmadorColgado.h"
#include "gui/Impresion.h"
#include "platform/EntornoQt.h"
#include "settings/Registro.h"
#include "signing/Xades.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Palabras = std::vector<std::string>;

// A document of tests/data/check.
std::string Documento(const char* nombre)
{
    // The data root comes only from the environment, and the run stops at once without it instead
    // of reading from a wrong folder.
    const QByteArray datos = qgetenv("BRASVEL_TEST_DATA");
    if (datos.isEmpty()) qFatal("BRASVEL_TEST_DATA not set");
    // The name is joined under the check folder: with BRASVEL_TEST_DATA=/d and nombre "x.xml" the
    // file read is /d/check/x.xml.
    return LeerFichero(std::filesystem::path(datos.toStdString()) / "check" / nombre);
}

// Only the first occurrence of `de` is replaced. For example, in "a<X>12<b<X>12<" replacing
// "<X>12<" by "<X><" gives "a<X><b<X>12<".
std::string Sustituir(std::string texto, const std::string& de, const std::string& a)
{
    const std::size_t pos = texto.find(de);
    // A golden document that no longer holds the text stops the run, so a test can never go on
    // with an unmodified document and pass by accident.
    if (pos == std::string::npos) qFatal("'%s' not in the document", de.c_str());
    return texto.replace(pos, de.size(), a);
}

void Guardar(const QString& ruta, const std::string& contenido)
{
    // Truncating makes the file hold exactly `contenido` even if it existed. Binary mode keeps the
    // bytes as given, with no line-ending translation.
    std::ofstream f(ruta.toStdString(), std::ios::binary | std::ios::trunc);
    f << contenido;
    // The stream state after the write catches both a failed open and a failed write.
    if (!f) qFatal("cannot write %s", qPrintable(ruta));
}

void Firmar(VentanaPrincipal& ventana)
{
    // The tests read their results right after this click, so the whole signing flow runs inside
    // it. Every dialog, question and file choice it raises is answered from the entorno's queued
    // answers.
    QTest::mouseClick(Control<QToolButton>(ventana, u"AdvSmoothButton1"_s), Qt::LeftButton);
}

// The stand-in signer, as "firmador falso" in `carpeta`.
bool CopiarFirmador(const QString& carpeta)
{
    const QByteArray bin = qgetenv("BRASVEL_BIN");
    // A missing BRASVEL_BIN or folder gives false rather than a fatal stop, so callers can wrap
    // the call in QVERIFY.
    if (bin.isEmpty() || !QDir().mkpath(carpeta)) return false;
    // The copy is named with a blank, so the program name must reach the process start as one
    // word. QFile::copy does not overwrite, so the target must not exist yet.
    return QFile::copy(QString::fromLocal8Bit(bin) + u"/firmador_falso"_s, carpeta + u"/firmador falso"_s);
}

bool EscribirFactura(const QString& ruta)
{
    QFile f(ruta);
    // The write runs only if the open succeeded. "<Facturae/>" is not a full invoice, which is why
    // the tests that use it queue a "sign anyway" confirmation.
    return f.open(QIODevice::WriteOnly) && f.write("<Facturae/>") > 0;
}

// Starts the signer for real; everything else is answered as by the fake.
class EntornoConProceso : public FakeEntorno
{
public:
    signing::Resultado Ejecutar(QWidget* padre, const signing::Orden& orden) override
    {
        // The fake's Ejecutar runs first so its records (ordenes, llamadas) still include the
        // start. Its answer is then thrown away, and the result comes from a real process started
        // through EntornoQt.
        FakeEntorno::Ejecutar(padre, orden);
        return EntornoQt().Ejecutar(padre, orden);
    }
};

// The golden invoice copied to `destino`.
void CopiarFactura(const QString& destino)
{
    const QByteArray datos = qgetenv("BRASVEL_TEST_DATA");
    if (datos.isEmpty()) qFatal("BRASVEL_TEST_DATA not set");
    // The copy target must not exist yet, since QFile::copy refuses to overwrite.
    if (!QFile::copy(QString::fromLocal8Bit(datos) + u"/facturae/completa.xml"_s, destino)) qFatal("cannot copy");
}

// The user in the certificate dialog: picks `certificado` with the browse button (unless empty), types the
// password and presses "Firmar". The dialog's result so far is returned: still open after a refusal.
std::function<int(QDialog&)> Firmante(FakeEntorno& entorno, const QString& certificado, const QString& clave)
{
    // The entorno is captured by reference, so the returned function must be used while that
    // entorno is alive. The certificate and password are copied in.
    return [&entorno, certificado, clave](QDialog& d) {
        if (!certificado.isEmpty()) {
            // The file answer is queued before the browse click, because that button asks the
            // entorno for a file.
            entorno.respuestasFichero.push_back(certificado);
            QTest::mouseClick(Control<QToolButton>(d, u"BotonCertificado"_s), Qt::LeftButton);
        }
        QTest::keyClicks(Control<QLineEdit>(d, u"EditClave"_s), clave);
        QTest::mouseClick(Control<QPushButton>(d, u"BotonFirmar"_s), Qt::LeftButton);
        // When the signing is accepted this is Accepted. After a refused certificate the dialog
        // stays open, and certificadoQueNoSirve expects Rejected here.
        return d.result();
    };
}

struct Certificados
{
    // It is declared before pki, so it is destroyed after it: the key folder outlives the object
    // that writes into it.
    QTemporaryDir carpeta;
    std::unique_ptr<prueba::Pki> pki;
    QString p12;

    Certificados()
    {
        // The authority works inside the temporary folder, so every key and certificate goes when
        // the test class ends.
        pki = std::make_unique<prueba::Pki>(carpeta.path().toStdString());
        // One day of validity: two days on it has expired.
        pki->Certificado("ana", "/CN=ANA GARCÍA - 12345678Z/serialNumber=IDCES-12345678Z/C=ES", 2, 1);
        // The PKCS#12 is protected with "secreta". Its file name "Ana García.p12" is the one
        // quoted in the wrong-password message. The returned path is the file the tests pick.
        p12 = QString::fromStdString(pki->Pkcs12("ana", "secreta", prueba::Pki::Cifrado::Legado, "Ana García.p12"));
    }
};

// How every message of a signing that did not happen ends.
QString SinFirmar(const QString& entrada)
{
    // For entrada "/t/F001.xml" this gives "La factura /t/F001.xml queda sin firmar. Puede
    // firmarla…", which several messages expect as their last paragraph.
    return u"La factura "_s + entrada + u" queda sin firmar. Puede firmarla cuando quiera con «Firmar Factura»."_s;
}

} // namespace

// The declaration lets QTest columns and QFETCH hold a std::vector<std::string> for the expected
// arguments.
Q_DECLARE_METATYPE(Palabras)

class PruebaFirmar : public QObject
{
    Q_OBJECT

    // One authority and certificate for every test here: making keys is slow.
    std::unique_ptr<Certificados> m_certificados;

private Q_SLOTS:
    void init()
    {
        // QTest runs init before each test function, so this call is in force for every one of
        // them.
        FallarConAvisos();
    }

    void initTestCase()
    {
        // initTestCase runs once before all tests, so the slow key generation happens a single
        // time and the result is shared read-only.
        m_certificados = std::make_unique<Certificados>();
    }

    void cancelarNoHaceNada()
    {
        EscenaPrincipal s;
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n");
        // No file answer is queued, so the file dialog comes back with nothing chosen.
        Firmar(s.ventana);
        // Exactly one recorded call means nothing happened after the file dialog: no check, no
        // question, no start.
        QCOMPARE(s.entorno.llamadas.size(), std::size_t {1});
        const LlamadaEntorno& abrir = s.entorno.llamadas.at(0);
        QCOMPARE(abrir.metodo, u"FicheroAbrir"_s);
        QCOMPARE(abrir.filtros,
            (QStringList {u"Ficheros Importación (*.ini)"_s, u"Facturas Electrónicas sin firmar (*.xml)"_s,
                u"Todos los archivos (*)"_s}));
        QCOMPARE(abrir.indiceFiltro, 2);
    }

    // Without an outside signer the certificate dialog is offered instead; the notice that the signer was not
    // found is no longer shown.
    void sinCarpetaOfreceElCertificado_data()
    {
        QTest::addColumn<QString>("registro");
        // A null QString means Registro.Ini is not written at all, which is a different case from
        // an empty file.
        QTest::newRow("sin fichero") << QString();
        // The file exists but has no [AUTOFIRMA] section.
        QTest::newRow("sin seccion") << u"[MISDATOS]\nENTIDAD=2100\n"_s;
        // The section exists but RUTAPROGRAMA is empty.
        QTest::newRow("carpeta vacia") << u"[AUTOFIRMA]\nRUTAPROGRAMA=\nPROGRAMA=AutoFirma\n"_s;
    }

    void sinCarpetaOfreceElCertificado()
    {
        QFETCH(QString, registro);
        EscenaPrincipal s;
        s.entorno.InstalarEsquemas();
        if (!registro.isNull()) s.entorno.Escribir("Registro.Ini", registro.toStdString());
        QTemporaryDir carpeta;
        const QString factura = carpeta.filePath(u"F001.xml"_s);
        CopiarFactura(factura);
        s.entorno.respuestasFichero = {factura};
        QString titulo, documento, certificado;
        QLineEdit::EchoMode eco = QLineEdit::Normal;
        // This answer records the dialog as it first appears and then cancels.
        s.entorno.respuestasDialogo.push_back([&](QDialog& d) {
            titulo = d.windowTitle();
            documento = Control<QLabel>(d, u"LabelFactura"_s)->text();
            eco = Control<QLineEdit>(d, u"EditClave"_s)->echoMode();
            certificado = Control<QLineEdit>(d, u"EditCertificado"_s)->text();
            QTest::mouseClick(Control<QPushButton>(d, u"BotonCancelar"_s), Qt::LeftButton);
            return d.result();
        });
        Firmar(s.ventana);
        QCOMPARE(titulo, u"Firmar con certificado"_s);
        QCOMPARE(documento, u"F001.xml"_s);
        QCOMPARE(eco, QLineEdit::Password);
        // No certificate has been used in this scene, so nothing is offered in advance.
        QVERIFY(certificado.isEmpty());
        // The only Mostrar is the certificate dialog, so no "signer not found" notice is shown
        // before it.
        QCOMPARE(s.entorno.De(u"Mostrar"_s).size(), std::size_t {1});
        // Giving up is said: the document stays as it was.
        const auto avisos = s.entorno.De(u"Informar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).texto, u"No se ha firmado.\n\n"_s + SinFirmar(factura));
        // The outside signer is never started on this path.
        QVERIFY(s.entorno.ordenes.empty());
        // Only the invoice is left, with no .XSIG and no temporary file beside it.
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files), QStringList {u"F001.xml"_s});
    }

    void firmaConCertificado()
    {
        const Certificados& c = *m_certificados;
        EscenaPrincipal s;
        s.entorno.InstalarEsquemas();
        QTemporaryDir carpeta;
        const QString factura = carpeta.filePath(u"Factura 7.xml"_s);
        CopiarFactura(factura);

        s.entorno.respuestasFichero = {factura};
        // The answer browses to the shared p12 and types the right password.
        s.entorno.respuestasDialogo.push_back(Firmante(s.entorno, c.p12, u"secreta"_s));
        Firmar(s.ventana);
        // The signed file sits beside the input, with the name's last three characters replaced by
        // "XSIG": "Factura 7.xml" becomes "Factura 7.XSIG".
        const QString salida = carpeta.filePath(u"Factura 7.XSIG"_s);
        // The signature is checked against the test authority's root.
        const signing::Verificacion v = signing::VerificarFirma(salida.toStdString(), {c.pki->Ca()});
        QVERIFY2(v.Correcta(), signing::Informe(v).c_str());
        QCOMPARE(v.certificado.nif, std::string("12345678Z"));
        const auto avisos = s.entorno.De(u"Informar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).texto, u"Factura firmada en "_s + salida);
        // The file is remembered as a path, and nothing else is written.
        QCOMPARE(settings::LeerCertificado(s.entorno.CarpetaPrograma()), c.p12.toStdString());
        const std::string registro = LeerFichero(s.entorno.CarpetaPrograma() / "Registro.Ini");
        // The password must not appear anywhere in Registro.Ini.
        QVERIFY(registro.find("secreta") == std::string::npos);

        // The next signing offers it again: only the password is typed.
        s.entorno.respuestasFichero = {factura};
        QString ofrecido;
        // This answer reads the prefilled certificate field and then signs without browsing, since
        // Firmante skips the browse button for an empty path.
        s.entorno.respuestasDialogo.push_back([&](QDialog& d) {
            ofrecido = Control<QLineEdit>(d, u"EditCertificado"_s)->text();
            return Firmante(s.entorno, QString(), u"secreta"_s)(d);
        });
        Firmar(s.ventana);
        QCOMPARE(ofrecido, c.p12);
        // Two Informar in all means one success message for each signing.
        QCOMPARE(s.entorno.De(u"Informar"_s).size(), std::size_t {2});
        QVERIFY(s.entorno.De(u"Avisar"_s).empty());
    }

    void certificadoQueNoSirve_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("clave");
        // The hours shift the entorno's clock. 48 hours puts it past the certificate's one day of
        // validity.
        QTest::addColumn<int>("horas"); // from now
        QTest::addColumn<QString>("mensaje");
        // The right password is "secreta", so the capitalised one fails.
        QTest::newRow("contraseña") << u"p12"_s << u"Secreta"_s << 0
                                    << u"La contraseña del certificado «Ana García.p12» no es correcta."_s;
        QTest::newRow("no es un certificado")
            << u"factura"_s << u"secreta"_s << 0
            << u"El fichero «Factura 7.xml» no es un certificado (PKCS#12, .p12 o .pfx)."_s;
        // Only the start is compared, since the expiry date follows in the text.
        QTest::newRow("caducado") << u"p12"_s << u"secreta"_s << 48
                                  << u"El certificado de ANA GARCÍA - 12345678Z caducó el "_s;
        // A null file means the browse button is never pressed.
        QTest::newRow("sin fichero") << QString() << u"secreta"_s << 0
                                     << u"No se ha elegido el fichero del certificado (.p12 o .pfx)."_s;
    }

    void certificadoQueNoSirve()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, clave);
        QFETCH(int, horas);
        QFETCH(QString, mensaje);
        const Certificados& c = *m_certificados;
        EscenaPrincipal s;
        s.entorno.InstalarEsquemas();
        // The expiry check uses this fixed time instead of the real clock.
        s.entorno.ahoraFijo = std::chrono::system_clock::now() + std::chrono::hours(horas);
        // An empty RUTAPROGRAMA selects the certificate dialog. The exact text is compared at the
        // end to prove a failed certificate is not remembered.
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=\n");
        QTemporaryDir carpeta;
        const QString factura = carpeta.filePath(u"Factura 7.xml"_s);
        CopiarFactura(factura);
        const QString salida = carpeta.filePath(u"Factura 7.XSIG"_s);
        {
            // An earlier signed file is planted to prove a refused signing leaves it untouched.
            // The braces close it before signing starts.
            QFile previa(salida);
            QVERIFY(previa.open(QIODevice::WriteOnly));
            previa.write("firmada antes");
        }
        const std::string antes = LeerFichero(factura);

        s.entorno.respuestasFichero = {factura};
        int resultado = -1;
        s.entorno.respuestasDialogo.push_back([&](QDialog& d) {
            // The row's word picks the file: "p12" is the shared certificate, "factura" the
            // invoice itself, and anything else means no file.
            const QString elegido = fichero == u"p12"_s ? c.p12 : fichero == u"factura"_s ? factura : QString();
            // The result is taken right after pressing Firmar, before the cancel below, so it
            // shows the refusal kept the dialog open.
            resultado = Firmante(s.entorno, elegido, clave)(d);
            // Still open after the message; the user gives up.
            QTest::mouseClick(Control<QPushButton>(d, u"BotonCancelar"_s), Qt::LeftButton);
            return d.result();
        });
        Firmar(s.ventana);
        // The dialog had not closed after the refused certificate.
        QCOMPARE(resultado, int(QDialog::Rejected));
        const auto avisos = s.entorno.De(u"Avisar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Factura Electrónica"_s);
        QVERIFY2(avisos.at(0).texto.startsWith(mensaje), qPrintable(avisos.at(0).texto));
        // Every refusal ends with the same advice, whatever the cause.
        QVERIFY2(avisos.at(0).texto.endsWith(u"\n\nLa factura sigue sin firmar. Corrija lo indicado y pulse «Firmar» "
                                             u"de nuevo, o «Cancelar» para dejarla sin firmar."_s),
            qPrintable(avisos.at(0).texto));
        const auto informes = s.entorno.De(u"Informar"_s);
        QCOMPARE(informes.size(), std::size_t {1});
        // Giving up after the refusal is reported once, with the same ending as any unsigned
        // invoice.
        QCOMPARE(informes.at(0).texto, u"No se ha firmado.\n\n"_s + SinFirmar(factura));
        QCOMPARE(LeerFichero(salida), std::string("firmada antes"));
        QCOMPARE(LeerFichero(factura), antes);
        // Hidden files are counted too, so a leftover dot-file would break the count of exactly
        // two (the invoice and the old .XSIG).
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // The settings are byte-identical, so a certificate that failed is not remembered.
        QCOMPARE(
            LeerFichero(s.entorno.CarpetaPrograma() / "Registro.Ini"), std::string("[AUTOFIRMA]\nRUTAPROGRAMA=\n"));
    }

    void ordenDelFirmador_data()
    {
        QTest::addColumn<QString>("rutaPrograma");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<std::string>("programa");
        QTest::addColumn<Palabras>("argumentos");
        const std::string p = "/opt/AutoFirma/AutoFirma";
        QTest::newRow("xml") << u"/opt/AutoFirma"_s << u"/f/F001.xml"_s << p
                             << Palabras {"Sign", "-certgui", "-i", "/f/F001.xml", "-o", "/f/F001.XSIG", "-format",
                                    "FACTURAE"};
        QTest::newRow("ini") << u"/opt/AutoFirma"_s << u"/f/F001.ini"_s << p
                             << Palabras {"Sign", "-certgui", "-i", "/f/F001.ini", "-o", "/f/F001.XSIG", "-format",
                                    "FACTURAE"};
        // The output name replaces the last three characters with "XSIG" whatever the extension:
        // "/f/Factura" loses "ura" and becomes "/f/FactXSIG".
        QTest::newRow("sin extension") << u"/opt/AutoFirma"_s << u"/f/Factura"_s << p
                                       << Palabras {"Sign", "-certgui", "-i", "/f/Factura", "-o", "/f/FactXSIG",
                                              "-format", "FACTURAE"};
        // Blanks only still count as a folder here: the start is attempted, from the program's folder (the
        // folder is relative).
        QTest::newRow("carpeta de blancos")
            << u"\"   \""_s << u"/f/F001.xml"_s << std::string("   /AutoFirma")
            << Palabras {"Sign", "-certgui", "-i", "/f/F001.xml", "-o", "/f/F001.XSIG", "-format", "FACTURAE"};
    }

    void ordenDelFirmador()
    {
        QFETCH(QString, rutaPrograma);
        QFETCH(QString, entrada);
        QFETCH(std::string, programa);
        QFETCH(Palabras, argumentos);
        EscenaPrincipal s;
        // The invoice's folder "/f" of the rows lies in the test's own folder, where the signed file can be made.
        const std::string carpeta = s.entorno.CarpetaPrograma().string();
        std::filesystem::create_directories(carpeta + "/f");
        // Paths starting with "/f/" are moved under the test folder: with carpeta "/tmp/p",
        // "/f/F001.xml" becomes "/tmp/p/f/F001.xml". Other paths are left as they are.
        const auto aqui
            = [&carpeta](const std::string& ruta) { return ruta.starts_with("/f/") ? carpeta + ruta : ruta; };
        // The expected -i and -o arguments get the same rewrite as the chosen file.
        for (std::string& a : argumentos)
            a = aqui(a);
        // A relative program is resolved from the program's folder: "   /AutoFirma" becomes
        // carpeta + "/   /AutoFirma".
        if (!programa.starts_with('/')) programa = carpeta + '/' + programa;
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + rutaPrograma.toStdString()
                + "\nPROGRAMA=AutoFirma\nCOMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n");
        s.entorno.respuestasFichero = {QString::fromStdString(aqui(entrada.toStdString()))};
        // The chosen file does not exist, so the check reports problems and the question is
        // answered Yes.
        s.entorno.respuestasConfirmar = {true}; // the file is not there: sign all the same
        // The queued answer of the start, so no process really runs.
        s.entorno.respuestasEjecutar = {{true, {}}};
        Firmar(s.ventana);
        QCOMPARE(s.entorno.ordenes.size(), std::size_t {1});
        // Started in the signer's folder.
        const std::string carpetaTrabajo = programa.substr(0, programa.rfind('/'));
        // The working folder is the program's path up to its last '/': "/opt/AutoFirma/AutoFirma"
        // gives "/opt/AutoFirma".
        QCOMPARE(s.entorno.ordenes.at(0), (signing::Orden {programa, argumentos, carpetaTrabajo}));
        QCOMPARE(s.entorno.llamadas.size(), std::size_t {3}); // the dialog, the question and the start, no message
        // The middle call is the problem list with its question.
        QCOMPARE(s.entorno.llamadas.at(1).metodo, u"MostrarProblemas"_s);
        // Without the schemas, nothing passes as checked.
        QVERIFY(s.entorno.listas.at(0).problemas.at(0).startsWith(u"No se puede leer el esquema "_s));
    }

    void documentoConProblemas_data()
    {
        QTest::addColumn<bool>("firmar");
        QTest::newRow("Sí firma") << true;
        // The row name says No is the default answer of the question.
        QTest::newRow("No, lo que se elige por defecto, no firma") << false;
    }

    void documentoConProblemas()
    {
        QFETCH(bool, firmar);
        QTemporaryDir base;
        const QString entrada = base.filePath(u"F012.xml"_s);
        std::string documento = Documento("ajena_sencilla.xml");
        // The invoice number is emptied.
        documento = Sustituir(documento, "<InvoiceNumber>12<", "<InvoiceNumber><");
        // The invoice class is set to a value outside the admitted list.
        documento = Sustituir(documento, "<InvoiceClass>OO<", "<InvoiceClass>XX<");
        // The tax total drops by one cent. That also makes the stated TOTAL of 30.00 differ from
        // the 29.99 its parts now add up to, as the fourth expected problem shows.
        documento = Sustituir(documento, "<TotalTaxOutputs>5.21<", "<TotalTaxOutputs>5.20<");
        Guardar(entrada, documento);

        EscenaPrincipal s;
        s.entorno.InstalarEsquemas();
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\nCOMANDO=Sign -certgui\nFIRMA=-format "
            "FACTURAE\n");
        s.entorno.respuestasFichero = {entrada};
        // The row decides the answer to the "sign anyway" question.
        s.entorno.respuestasConfirmar = {firmar};
        s.entorno.respuestasEjecutar = {{true, {}}};
        Firmar(s.ventana);

        // Named as the window names its fields, in Spanish, with no line of the file.
        QCOMPARE(s.entorno.listas.size(), std::size_t {1});
        const ListaAvisos& lista = s.entorno.listas.at(0);
        // The list is shown as a question, not as a plain notice.
        QVERIFY(lista.tipo == ListaAvisos::Tipo::Pregunta);
        QCOMPARE(lista.titulo, u"Factura Electrónica"_s);
        QCOMPARE(lista.cabecera, u"El documento tiene problemas:"_s);
        QCOMPARE(lista.problemas,
            (QStringList {u"La clase de factura: «XX» no es uno de los valores admitidos"_s,
                u"Forma de Pago — Número Factura: está vacío: el portal no admite una factura sin número"_s,
                u"Totales Factura — I.V.A.: el documento dice 5.20, pero sus importes dan 5.21"_s,
                u"Totales Factura — TOTAL: el documento dice 30.00, pero sus importes dan 29.99"_s}));
        QCOMPARE(lista.pregunta, u"¿Desea firmarlo de todos modos?"_s);
        QCOMPARE(s.entorno.ordenes.size(), std::size_t {firmar ? 1u : 0u});
        // With Yes the calls are the file dialog, the question and the start; with No the start is
        // missing.
        QCOMPARE(s.entorno.llamadas.size(), std::size_t {firmar ? 3u : 2u}); // nothing after No
    }

    // The same problems on twelve lines are one entry each, naming the lines.
    void muchosProblemas()
    {
        QTemporaryDir base;
        const QString entrada = base.filePath(u"F012.xml"_s);
        std::string documento = Documento("ajena_sencilla.xml");
        // The markers must match the golden file's indentation exactly; if they are not found, the
        // substr below goes wrong.
        const std::size_t inicio = documento.find("        <InvoiceLine>");
        const std::size_t fin = documento.find("      </Items>");
        // Three decimals in one line's gross amount give two problems per line: too many decimals,
        // and a mismatch with the line's own amounts.
        const std::string linea = Sustituir(documento.substr(inicio, fin - inicio), "<GrossAmount>24.79<",
            "<GrossAmount>24.791<"); // two problems: three decimals, and not TotalCost
        std::string lineas;
        for (int i = 0; i < 12; ++i)
            lineas += linea;
        // The original block of lines is swapped for the twelve copies.
        documento.replace(inicio, fin - inicio, lineas);
        Guardar(entrada, documento);

        EscenaPrincipal s;
        s.entorno.InstalarEsquemas();
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n");
        // No answer is queued for the question, and no signer start is expected.
        s.entorno.respuestasFichero = {entrada};
        Firmar(s.ventana);

        QCOMPARE(s.entorno.listas.size(), std::size_t {1});
        // The invoice's gross total still says 24.79, while its twelve lines add up to 12 × 24.791
        // = 297.492.
        QCOMPARE(s.entorno.listas.at(0).problemas,
            (QStringList {
                u"Detalle Factura — líneas 1 a 12, IMPORTE: es 24.791: un importe de línea lleva como mucho dos "
                u"decimales"_s,
                u"Detalle Factura — líneas 1 a 12, IMPORTE: el documento dice 24.791, pero sus importes dan 24.79"_s,
                u"El importe bruto de la factura: el documento dice 24.79, pero sus importes dan 297.492"_s}));
        QVERIFY(s.entorno.ordenes.empty());
    }

    void firmadorReal_data()
    {
        QTest::addColumn<QString>("carpetaFactura");
        QTest::newRow("blancos") << u"Mis Facturas"_s;
        // The quote, $( ), and ; must reach the signer as one literal argument. If a shell read
        // the command, touch would create "pwned" in the signer's working folder, which is checked
        // at the end.
        QTest::newRow("caracteres de la shell") << u"a\"b $(touch pwned); c"_s;
    }

    void firmadorReal()
    {
        QFETCH(QString, carpetaFactura);
        const QByteArray bin = qgetenv("BRASVEL_BIN");
        // Without the built programs the test is skipped rather than failed.
        if (bin.isEmpty()) QSKIP("BRASVEL_BIN not set");
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // The signer's folder name has a blank, as does its program.
        const QString carpetaFirmador = base.filePath(u"Auto Firma"_s);
        const QString firmador = carpetaFirmador + u"/firmador falso"_s;
        QVERIFY(QDir().mkpath(carpetaFirmador));
        QVERIFY(QFile::copy(QString::fromLocal8Bit(bin) + u"/firmador_falso"_s, firmador));
        QVERIFY(QDir().mkpath(base.filePath(carpetaFactura)));
        const QString entrada = base.filePath(carpetaFactura) + u"/Factura 7.xml"_s;
        const std::string documento = Documento("ajena_sencilla.xml");
        Guardar(entrada, documento);

        // EntornoConProceso makes the start real, so firmador_falso runs.
        EscenaCon<EntornoConProceso> s;
        s.entorno.InstalarEsquemas();
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + carpetaFirmador.toStdString()
                + "\nPROGRAMA=firmador falso\nCOMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n");
        s.entorno.respuestasFichero = {entrada};
        Firmar(s.ventana);
        QVERIFY(s.entorno.De(u"MostrarError"_s).empty());
        // The golden document has no problems, so no question is raised.
        QVERIFY(s.entorno.De(u"PreguntarSiNo"_s).empty()); // a clean document is signed without a question

        const std::string salida = (base.filePath(carpetaFactura) + u"/Factura 7.XSIG"_s).toStdString();
        // firmador_falso logs its program, its working folder, each argument on its own line and
        // then "fin". Each path must arrive whole, blanks and all.
        const std::string esperado = "programa=" + firmador.toStdString() + "\ncarpeta=" + carpetaFirmador.toStdString()
            + "\nargumento=Sign\nargumento=-certgui\nargumento=-i\nargumento=" + entrada.toStdString()
            + "\nargumento=-o\nargumento=" + salida + "\nargumento=-format\nargumento=FACTURAE\nfin\n";
        QCOMPARE(LeerFichero(carpetaFirmador.toStdString() + "/firmador.log"), esperado);
        // firmador_falso writes "FIRMADO:" followed by the input into the output file.
        QCOMPARE(LeerFichero(salida), "FIRMADO:" + documento);
        QVERIFY(!QFile::exists(carpetaFirmador + u"/pwned"_s));
    }

    // The system's description alone, and the program it is about, in the plain message box.
    void firmadorQueNoArranca()
    {
        QTemporaryDir base;
        EscenaCon<EntornoConProceso> s;
        // The signer folder does not exist, so the real start fails with ENOENT.
        const QString carpeta = base.filePath(u"no existe"_s);
        s.entorno.Escribir(
            "Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=" + carpeta.toStdString() + "\nPROGRAMA=AutoFirma\n");
        const QString entrada = base.filePath(u"F001.xml"_s);
        s.entorno.respuestasFichero = {entrada};
        // The input file is never written, so the check complains and the question is answered
        // Yes.
        s.entorno.respuestasConfirmar = {true};
        Firmar(s.ventana);
        // The failure is shown as a plain message, not as an error box.
        QVERIFY(s.entorno.De(u"MostrarError"_s).empty());
        const auto mensajes = s.entorno.De(u"MostrarMensaje"_s);
        QCOMPARE(mensajes.size(), std::size_t {1});
        QCOMPARE(mensajes.at(0).titulo, u"Brasvel"_s);
        // The text is the system's description, then the full program path, then the advice about
        // the settings.
        QCOMPARE(mensajes.at(0).texto,
            QString::fromLocal8Bit(std::strerror(ENOENT)) + u'\n' + carpeta + u"/AutoFirma\n\nLa factura "_s + entrada
                + u" queda sin firmar. Compruebe la carpeta y el programa de AutoFirma en «Contacto» → «AutoFirma», o "
                  u"deje la carpeta vacía para firmar con su certificado."_s);
    }

    // The signer gets no standard input (one that reads it would otherwise wait for ever), and a folder typed as a
    // relative path is found beside the program, whatever the working folder is.
    void firmadorSinEntradaYCarpetaRelativa()
    {
        EscenaCon<EntornoConProceso> s;
        // The path is converted through UTF-16, so a non-ASCII program folder stays intact.
        const QString programa = QString::fromStdU16String(s.entorno.CarpetaPrograma().u16string());
        QVERIFY(CopiarFirmador(programa + u"/Firma Local"_s));
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=Firma Local\nPROGRAMA=firmador falso\nCOMANDO=Sign --ver-entrada\n");
        const QString entrada = programa + u"/F001.xml"_s;
        QVERIFY(EscribirFactura(entrada));
        s.entorno.respuestasFichero = {entrada};
        s.entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        Firmar(s.ventana);
        QCOMPARE(s.entorno.ordenes.size(), std::size_t {1});
        QCOMPARE(s.entorno.llamadas.size(), std::size_t {3}); // the dialog, the question and the start, no message
        const std::string registro = LeerFichero(programa + u"/Firma Local/firmador.log"_s);
        // The working folder in the log is the absolute folder beside the program.
        QVERIFY2(registro.find("carpeta=" + (programa + u"/Firma Local"_s).toStdString() + '\n') != std::string::npos,
            registro.c_str());
        // "entrada=nula" is what the log shows when the signer was given no standard input.
        QVERIFY2(registro.find("entrada=nula\n") != std::string::npos, registro.c_str());
        QCOMPARE(LeerFichero(programa + u"/F001.XSIG"_s), std::string("FIRMADO:<Facturae/>"));
    }

    // A signer that fails, or leaves no new signed file, is not taken for a signature.
    void firmaQueNoSeHizo_data()
    {
        QTest::addColumn<QString>("opciones");
        QTest::addColumn<bool>("firmaAnterior");
        QTest::addColumn<QString>("aviso"); // %1: the signed file
        // Success, even with an older signed file already present: the new one must replace it.
        QTest::newRow("bien") << QString() << true << QString();
        QTest::newRow("código de error") << u"--codigo=3"_s << false
                                         << u"¡¡¡ AutoFirma terminó con el código 3: la factura no se ha firmado !!!"_s;
        QTest::newRow("sin fichero firmado")
            << u"--sin-salida"_s << false << u"¡¡¡ AutoFirma terminó sin crear el fichero firmado %1 !!!"_s;
        // The old file exists but was not rewritten, so existence alone is not taken as a
        // signature.
        QTest::newRow("solo uno de antes")
            << u"--sin-salida"_s << true
            << u"¡¡¡ AutoFirma terminó sin crear un fichero firmado nuevo: %1 es de antes !!!"_s;
    }

    void firmaQueNoSeHizo()
    {
        QFETCH(QString, opciones);
        QFETCH(bool, firmaAnterior);
        QFETCH(QString, aviso);
        QTemporaryDir base;
        QVERIFY(CopiarFirmador(base.filePath(u"firma"_s)));
        const QString entrada = base.filePath(u"F001.xml"_s);
        const QString salida = base.filePath(u"F001.XSIG"_s);
        QVERIFY(EscribirFactura(entrada));
        if (firmaAnterior) {
            QFile anterior(salida);
            QVERIFY(anterior.open(QIODevice::WriteOnly));
            anterior.write("FIRMADO:<una factura anterior/>");
        }
        EscenaCon<EntornoConProceso> s;
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + base.filePath(u"firma"_s).toStdString()
                + "\nPROGRAMA=firmador falso\nCOMANDO=Sign " + opciones.toStdString() + "\n");
        s.entorno.respuestasFichero = {entrada};
        s.entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        Firmar(s.ventana);
        const auto avisos = s.entorno.De(u"Avisar"_s);
        if (aviso.isEmpty()) {
            QVERIFY(avisos.empty());
            // The earlier content was replaced by the new signature.
            QCOMPARE(LeerFichero(salida), std::string("FIRMADO:<Facturae/>"));
            return;
        }
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(
            avisos.at(0).texto, (aviso.contains(u"%1"_s) ? aviso.arg(salida) : aviso) + u"\n\n"_s + SinFirmar(entrada));
    }

    // A signer that hangs is stopped from the wait box: the user is told the document stays unsigned, and the
    // signer is not left running.
    void firmadorColgadoSeCancela()
    {
        QTemporaryDir base;
        QVERIFY(CopiarFirmador(base.filePath(u"firma"_s)));
        const QString entrada = base.filePath(u"F001.xml"_s);
        QVERIFY(EscribirFactura(entrada));
        EscenaCon<EntornoConProceso> s;
        s.entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + base.filePath(u"firma"_s).toStdString()
                + "\nPROGRAMA=firmador falso\nCOMANDO=Sign --colgado\n");
        s.entorno.respuestasFichero = {entrada};
        s.entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        // Firmar blocks inside a modal wait box, so the user's click comes from a timer polling
        // every 10 ms.
        QTimer usuario;
        bool pulsado = false;
        QObject::connect(&usuario, &QTimer::timeout, [&] {
            auto* espera = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The click is made once, and only after the signer has a process id and a modal
            // dialog is active, so the cancel hits the wait box while the signer runs.
            if (pulsado || PidDelFirmador(base.filePath(u"firma"_s)) == 0 || !espera) return;
            pulsado = true;
            QTest::mouseClick(Control<QPushButton>(*espera, u"BotonCancelarFirma"_s), Qt::LeftButton);
        });
        usuario.start(10);
        Firmar(s.ventana);
        // The timer is stopped so it cannot fire into later tests.
        usuario.stop();

        QVERIFY(pulsado);
        QVERIFY(s.entorno.De(u"Avisar"_s).empty());
        const auto avisos = s.entorno.De(u"Informar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(
            avisos.at(0).texto, u"Se ha cancelado la firma y se ha detenido AutoFirma.\n\n"_s + SinFirmar(entrada));
        // A cancelled signer leaves no signed file.
        QVERIFY(!QFile::exists(base.filePath(u"F001.XSIG"_s)));
        // QTRY_VERIFY polls, since the stopped process may take a moment to end.
        QTRY_VERIFY(Terminado(PidDelFirmador(base.filePath(u"firma"_s))));
    }

    // The time limit comes from the settings (ESPERA, in seconds; 120 when it says nothing usable), and a signer
    // stopped at it is said with the limit and what to do.
    void firmadorQueNoTermina_data()
    {
        QTest::addColumn<QString>("espera");
        QTest::addColumn<int>("segundos");
        // With no ESPERA the limit is 120 seconds, as it is for "mucho" and for 0.
        QTest::newRow("sin ajuste") << QString() << 120;
        QTest::newRow("45") << u"ESPERA=45\n"_s << 45;
        QTest::newRow("no es un número") << u"ESPERA=mucho\n"_s << 120;
        QTest::newRow("cero") << u"ESPERA=0\n"_s << 120;
    }

    void firmadorQueNoTermina()
    {
        QFETCH(QString, espera);
        QFETCH(int, segundos);
        EscenaPrincipal s;
        s.entorno.Escribir(
            "Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n" + espera.toStdString());
        QTemporaryDir base;
        const QString entrada = base.filePath(u"F001.xml"_s);
        QVERIFY(EscribirFactura(entrada));
        s.entorno.respuestasFichero = {entrada};
        s.entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        // The queued result says the signer was stopped on its time limit, so no real wait
        // happens.
        signing::Resultado agotado {true, {}, false, 0};
        agotado.parada = signing::Resultado::Parada::TiempoAgotado;
        s.entorno.respuestasEjecutar = {agotado};
        Firmar(s.ventana);
        QCOMPARE(s.entorno.ordenes.size(), std::size_t {1});
        // The limit goes to the order in milliseconds: ESPERA=45 gives 45000 ms.
        QCOMPARE(s.entorno.ordenes.at(0).limite, std::chrono::milliseconds(std::chrono::seconds(segundos)));
        const auto avisos = s.entorno.De(u"Avisar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        // The message quotes the limit that was used, then the advice to raise it in the settings.
        QCOMPARE(avisos.at(0).texto,
            u"AutoFirma no ha terminado en %1 segundos y se ha detenido.\n\nLa factura "_s.arg(segundos) + entrada
                + u" queda sin firmar. Compruebe que AutoFirma funciona y vuelva a firmarla con «Firmar Factura»; si "
                  u"necesita más tiempo, auméntelo en «Contacto» → «AutoFirma»."_s);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots. The moc include
// is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(PruebaFirmar)
#include "firmar.moc"
