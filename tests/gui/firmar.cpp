// "Firmar Factura": the file the user picks, the settings read afresh, the check of the document and the question
// when it has problems, the signer's command, and a real start of a stand-in signer through the process seam.

#include "app/uPrincipal.h"
#include "gui/Controles.h"
#include "gui/FakeEntorno.h"
#include "platform/EntornoQt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Palabras = std::vector<std::string>;

std::string Leer(const std::filesystem::path& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A document of tests/data/check.
std::string Documento(const char* nombre)
{
    const QByteArray datos = qgetenv("BRASVEL_TEST_DATA");
    if (datos.isEmpty()) qFatal("BRASVEL_TEST_DATA not set");
    return Leer(std::filesystem::path(datos.toStdString()) / "check" / nombre);
}

std::string Sustituir(std::string texto, const std::string& de, const std::string& a)
{
    const std::size_t pos = texto.find(de);
    if (pos == std::string::npos) qFatal("'%s' not in the document", de.c_str());
    return texto.replace(pos, de.size(), a);
}

void Guardar(const QString& ruta, const std::string& contenido)
{
    std::ofstream f(ruta.toStdString(), std::ios::binary | std::ios::trunc);
    f << contenido;
    if (!f) qFatal("cannot write %s", qPrintable(ruta));
}

void Firmar(TForm2& ventana)
{
    QTest::mouseClick(Control<QToolButton>(ventana, u"AdvSmoothButton1"_s), Qt::LeftButton);
}

// The stand-in signer, as "firmador falso" in `carpeta`.
bool CopiarFirmador(const QString& carpeta)
{
    const QByteArray bin = qgetenv("BRASVEL_BIN");
    if (bin.isEmpty() || !QDir().mkpath(carpeta)) return false;
    return QFile::copy(QString::fromLocal8Bit(bin) + u"/firmador_falso"_s, carpeta + u"/firmador falso"_s);
}

bool EscribirFactura(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write("<Facturae/>") > 0;
}

// Starts the signer for real; everything else is answered as by the fake.
class EntornoConProceso : public FakeEntorno
{
public:
    signing::Resultado Ejecutar(QWidget* padre, const signing::Orden& orden) override
    {
        FakeEntorno::Ejecutar(padre, orden);
        return EntornoQt().Ejecutar(padre, orden);
    }
};

} // namespace

Q_DECLARE_METATYPE(Palabras)

class PruebaFirmar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelarNoHaceNada()
    {
        FakeEntorno entorno;
        entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n");
        TForm2 ventana(entorno);
        Firmar(ventana);
        QCOMPARE(entorno.llamadas.size(), std::size_t {1});
        const LlamadaEntorno& abrir = entorno.llamadas.at(0);
        QCOMPARE(abrir.metodo, u"FicheroAbrir"_s);
        QCOMPARE(abrir.filtros,
            (QStringList {u"Ficheros Importacion (*.ini)"_s, u"Facturas Electrónicas sin firmar (*.xml)"_s,
                u"Todos los archivos (*)"_s}));
        QCOMPARE(abrir.indiceFiltro, 2);
    }

    void sinCarpetaNoSeDetecta_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::newRow("sin fichero") << QString();
        QTest::newRow("sin seccion") << u"[MISDATOS]\nENTIDAD=2100\n"_s;
        QTest::newRow("carpeta vacia") << u"[AUTOFIRMA]\nRUTAPROGRAMA=\nPROGRAMA=AutoFirma\n"_s;
    }

    void sinCarpetaNoSeDetecta()
    {
        QFETCH(QString, registro);
        FakeEntorno entorno;
        if (!registro.isNull()) entorno.Escribir("Registro.Ini", registro.toStdString());
        entorno.respuestasFichero = {u"/tmp/F001.xml"_s};
        TForm2 ventana(entorno);
        Firmar(ventana);
        const auto avisos = entorno.De(u"Informar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Factura Electrónica"_s);
        QCOMPARE(avisos.at(0).texto, u"¡¡¡ No se ha detectado AutoFirma !!!"_s);
        QVERIFY(entorno.ordenes.empty());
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
        FakeEntorno entorno;
        // The invoice's folder "/f" of the rows lies in the test's own folder, where the signed file can be made.
        const std::string carpeta = entorno.CarpetaPrograma().string();
        std::filesystem::create_directories(carpeta + "/f");
        const auto aqui
            = [&carpeta](const std::string& ruta) { return ruta.starts_with("/f/") ? carpeta + ruta : ruta; };
        for (std::string& a : argumentos)
            a = aqui(a);
        if (!programa.starts_with('/')) programa = carpeta + '/' + programa;
        entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + rutaPrograma.toStdString()
                + "\nPROGRAMA=AutoFirma\nCOMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n");
        entorno.respuestasFichero = {QString::fromStdString(aqui(entrada.toStdString()))};
        entorno.respuestasConfirmar = {true}; // the file is not there: sign all the same
        entorno.respuestasEjecutar = {{true, {}}};
        TForm2 ventana(entorno);
        Firmar(ventana);
        QCOMPARE(entorno.ordenes.size(), std::size_t {1});
        QCOMPARE(entorno.ordenes.at(0).programa, programa);
        QCOMPARE(entorno.ordenes.at(0).argumentos, argumentos);
        QCOMPARE(entorno.llamadas.size(), std::size_t {3}); // the dialog, the question and the start, no message
        QCOMPARE(entorno.llamadas.at(1).metodo, u"PreguntarSiNo"_s);
    }

    void documentoConProblemas_data()
    {
        QTest::addColumn<bool>("firmar");
        QTest::newRow("Sí firma") << true;
        QTest::newRow("No, lo que se elige por defecto, no firma") << false;
    }

    void documentoConProblemas()
    {
        QFETCH(bool, firmar);
        QTemporaryDir base;
        const QString entrada = base.filePath(u"F012.xml"_s);
        std::string documento = Documento("ajena_sencilla.xml");
        documento = Sustituir(documento, "<InvoiceClass>OO<", "<InvoiceClass>XX<");
        documento = Sustituir(documento, "<TotalTaxOutputs>5.21<", "<TotalTaxOutputs>5.20<");
        Guardar(entrada, documento);

        FakeEntorno entorno;
        entorno.InstalarEsquemas();
        entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\nCOMANDO=Sign -certgui\nFIRMA=-format "
            "FACTURAE\n");
        entorno.respuestasFichero = {entrada};
        entorno.respuestasConfirmar = {firmar};
        entorno.respuestasEjecutar = {{true, {}}};
        TForm2 ventana(entorno);
        Firmar(ventana);

        const auto preguntas = entorno.De(u"PreguntarSiNo"_s);
        QCOMPARE(preguntas.size(), std::size_t {1});
        QCOMPARE(preguntas.at(0).titulo, u"Factura Electrónica"_s);
        QCOMPARE(preguntas.at(0).texto,
            u"El documento tiene problemas:\n\n"
            "Línea 66: Element 'InvoiceClass': [facet 'enumeration'] The value 'XX' is not an element of the set "
            "{'OO', 'OR', 'OC', 'CO', 'CR', 'CC'}.\n"
            "Línea 89: TotalTaxOutputs es 5.20; la suma de las cuotas de TaxesOutputs da 5.21\n"
            "Línea 91: InvoiceTotal es 30.00; TotalGrossAmountBeforeTaxes más TotalTaxOutputs menos "
            "TotalTaxesWithheld da 29.99\n"
            "\n¿Desea firmarlo de todos modos?"_s);
        QCOMPARE(entorno.ordenes.size(), std::size_t {firmar ? 1u : 0u});
        QCOMPARE(entorno.llamadas.size(), std::size_t {firmar ? 3u : 2u}); // nothing after No
    }

    // A long list is cut: the box keeps to the first problems and counts the others.
    void muchosProblemas()
    {
        QTemporaryDir base;
        const QString entrada = base.filePath(u"F012.xml"_s);
        std::string documento = Documento("ajena_sencilla.xml");
        const std::size_t inicio = documento.find("        <InvoiceLine>");
        const std::size_t fin = documento.find("      </Items>");
        const std::string linea = Sustituir(documento.substr(inicio, fin - inicio), "<GrossAmount>24.79<",
            "<GrossAmount>24.791<"); // two problems: three decimals, and not TotalCost
        std::string lineas;
        for (int i = 0; i < 12; ++i)
            lineas += linea;
        documento.replace(inicio, fin - inicio, lineas);
        Guardar(entrada, documento);

        FakeEntorno entorno;
        entorno.InstalarEsquemas();
        entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n");
        entorno.respuestasFichero = {entrada};
        TForm2 ventana(entorno);
        Firmar(ventana);

        const auto preguntas = entorno.De(u"PreguntarSiNo"_s);
        QCOMPARE(preguntas.size(), std::size_t {1});
        const QString texto = preguntas.at(0).texto;
        QCOMPARE(texto.count(u"Línea "_s), 20);
        // 24 of the lines, and the invoice's gross amount that is not their sum
        QVERIFY2(texto.endsWith(u"\n… y 5 más.\n\n¿Desea firmarlo de todos modos?"_s), qPrintable(texto));
        QVERIFY(entorno.ordenes.empty());
    }

    void firmadorReal_data()
    {
        QTest::addColumn<QString>("carpetaFactura");
        QTest::newRow("blancos") << u"Mis Facturas"_s;
        QTest::newRow("caracteres de la shell") << u"a\"b $(touch pwned); c"_s;
    }

    void firmadorReal()
    {
        QFETCH(QString, carpetaFactura);
        const QByteArray bin = qgetenv("BRASVEL_BIN");
        if (bin.isEmpty()) QSKIP("BRASVEL_BIN not set");
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString carpetaFirmador = base.filePath(u"Auto Firma"_s);
        const QString firmador = carpetaFirmador + u"/firmador falso"_s;
        QVERIFY(QDir().mkpath(carpetaFirmador));
        QVERIFY(QFile::copy(QString::fromLocal8Bit(bin) + u"/firmador_falso"_s, firmador));
        QVERIFY(QDir().mkpath(base.filePath(carpetaFactura)));
        const QString entrada = base.filePath(carpetaFactura) + u"/Factura 7.xml"_s;
        const std::string documento = Documento("ajena_sencilla.xml");
        Guardar(entrada, documento);

        EntornoConProceso entorno;
        entorno.InstalarEsquemas();
        entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + carpetaFirmador.toStdString()
                + "\nPROGRAMA=firmador falso\nCOMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n");
        entorno.respuestasFichero = {entrada};
        TForm2 ventana(entorno);
        Firmar(ventana);
        QVERIFY(entorno.De(u"MostrarError"_s).empty());
        QVERIFY(entorno.De(u"PreguntarSiNo"_s).empty()); // a clean document is signed without a question

        const std::string salida = (base.filePath(carpetaFactura) + u"/Factura 7.XSIG"_s).toStdString();
        const std::string esperado = "programa=" + firmador.toStdString() + "\ncarpeta=" + carpetaFirmador.toStdString()
            + "\nargumento=Sign\nargumento=-certgui\nargumento=-i\nargumento=" + entrada.toStdString()
            + "\nargumento=-o\nargumento=" + salida + "\nargumento=-format\nargumento=FACTURAE\nfin\n";
        QCOMPARE(Leer(carpetaFirmador.toStdString() + "/firmador.log"), esperado);
        QCOMPARE(Leer(salida), "FIRMADO:" + documento);
        QVERIFY(!QFile::exists(carpetaFirmador + u"/pwned"_s));
    }

    // The system's description alone, and the program it is about, in the plain message box.
    void firmadorQueNoArranca()
    {
        QTemporaryDir base;
        EntornoConProceso entorno;
        const QString carpeta = base.filePath(u"no existe"_s);
        entorno.Escribir(
            "Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=" + carpeta.toStdString() + "\nPROGRAMA=AutoFirma\n");
        entorno.respuestasFichero = {base.filePath(u"F001.xml"_s)};
        entorno.respuestasConfirmar = {true};
        TForm2 ventana(entorno);
        Firmar(ventana);
        QVERIFY(entorno.De(u"MostrarError"_s).empty());
        const auto mensajes = entorno.De(u"MostrarMensaje"_s);
        QCOMPARE(mensajes.size(), std::size_t {1});
        QCOMPARE(mensajes.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(
            mensajes.at(0).texto, QString::fromLocal8Bit(std::strerror(ENOENT)) + u'\n' + carpeta + u"/AutoFirma"_s);
    }

    // The signer gets no standard input (one that reads it would otherwise wait for ever), and a folder typed as a
    // relative path is found beside the program, whatever the working folder is.
    void firmadorSinEntradaYCarpetaRelativa()
    {
        EntornoConProceso entorno;
        const QString programa = QString::fromStdU16String(entorno.CarpetaPrograma().u16string());
        QVERIFY(CopiarFirmador(programa + u"/Firma Local"_s));
        entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=Firma Local\nPROGRAMA=firmador falso\nCOMANDO=Sign --ver-entrada\n");
        const QString entrada = programa + u"/F001.xml"_s;
        QVERIFY(EscribirFactura(entrada));
        entorno.respuestasFichero = {entrada};
        entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        TForm2 ventana(entorno);
        Firmar(ventana);
        QCOMPARE(entorno.ordenes.size(), std::size_t {1});
        QCOMPARE(entorno.llamadas.size(), std::size_t {3}); // the dialog, the question and the start, no message
        const std::string registro = Leer((programa + u"/Firma Local/firmador.log"_s).toStdString());
        QVERIFY2(registro.find("carpeta=" + (programa + u"/Firma Local"_s).toStdString() + '\n') != std::string::npos,
            registro.c_str());
        QVERIFY2(registro.find("entrada=nula\n") != std::string::npos, registro.c_str());
        QCOMPARE(Leer((programa + u"/F001.XSIG"_s).toStdString()), std::string("FIRMADO:<Facturae/>"));
    }

    // A signer that fails, or leaves no new signed file, is not taken for a signature.
    void firmaQueNoSeHizo_data()
    {
        QTest::addColumn<QString>("opciones");
        QTest::addColumn<bool>("firmaAnterior");
        QTest::addColumn<QString>("aviso"); // %1: the signed file
        QTest::newRow("bien") << QString() << true << QString();
        QTest::newRow("código de error") << u"--codigo=3"_s << false
                                         << u"¡¡¡ AutoFirma terminó con el código 3: la factura no se ha firmado !!!"_s;
        QTest::newRow("sin fichero firmado")
            << u"--sin-salida"_s << false << u"¡¡¡ AutoFirma terminó sin crear el fichero firmado %1 !!!"_s;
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
        EntornoConProceso entorno;
        entorno.Escribir("Registro.Ini",
            "[AUTOFIRMA]\nRUTAPROGRAMA=" + base.filePath(u"firma"_s).toStdString()
                + "\nPROGRAMA=firmador falso\nCOMANDO=Sign " + opciones.toStdString() + "\n");
        entorno.respuestasFichero = {entrada};
        entorno.respuestasConfirmar = {true}; // no real document: sign all the same
        TForm2 ventana(entorno);
        Firmar(ventana);
        const auto avisos = entorno.De(u"Avisar"_s);
        if (aviso.isEmpty()) {
            QVERIFY(avisos.empty());
            QCOMPARE(Leer(salida.toStdString()), std::string("FIRMADO:<Facturae/>"));
            return;
        }
        QCOMPARE(avisos.size(), std::size_t {1});
        QCOMPARE(avisos.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(avisos.at(0).texto, aviso.arg(salida));
    }
};

QTEST_MAIN(PruebaFirmar)
#include "firmar.moc"
