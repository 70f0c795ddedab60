// The main window as a view of the invoice in the core: a new invoice in one step, the window's first size on a
// small screen, the keyboard on its buttons, and the same invoice and document as the command line for the same
// import file, the cases where they once parted included.

#include "app/uPrincipal.h"
#include "edicion/FacturaEnEdicion.h"
#include "gui/Avisos.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/Ficheros.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/GridLineas.h"
#include "invoice/ui/LineasModel.h"
#include "platform/Ventanas.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const std::string kRegistro = "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\nCUENTA=0200051332\r\n"
                              "IBAN=ES9121000418450200051332\r\nPERSONA=J\r\nNOMBRE=Talleres Souto S.L.\r\n"
                              "DIRECCION=Rúa Nova, 12\r\nCP=27001\r\nPOBLACION=Lugo\r\nPROVINCIA=Lugo\r\n"
                              "NIF=B27000001\r\n";

// An import file whose buyer, dates and lines are given by the test; the rest is what the check lets through.
std::string Importacion(const std::string& comprador, const std::string& lineas, int cuantas,
    const std::string& fechas = "FECHA=05/03/2024\r\nVENCIMIENTO=04/04/2024\r\n")
{
    return "[DATOS_GENERALES]\r\nSERIE=A\r\nFACTURA=0007\r\n" + fechas + "LINEAS=" + std::to_string(cuantas)
        + "\r\n[VENDEDOR]\r\nENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\nCUENTA=0200051332\r\n[COMPRADOR]\r\n" + comprador
        + "[LINEAS]\r\n" + lineas;
}

} // namespace

class PruebaFactura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void nuevaFacturaEnUnPaso()
    {
        EscenaPrincipal s;
        s.entorno.Escribir("Registro.Ini", kRegistro);
        QVERIFY(s.Mostrar());
        // Nothing to lose: no question.
        s.Pulsar(u"BotonNuevaFactura"_s);
        QVERIFY(s.entorno.De(u"Confirmar"_s).empty());

        s.Edit(u"Edit8"_s)->setText(u"Cliente S.A."_s);
        s.Edit(u"Edit24"_s)->setText(u"A"_s);
        LineasModel& m = s.ventana.Lineas().Modelo();
        m.Anadir();
        m.setData(m.index(0, LineasModel::Cantidad), u"2"_s);
        m.setData(m.index(0, LineasModel::Precio), u"10"_s);
        m.Guardar();
        s.Edit(u"Edit2"_s)->setText(u"Otra dirección"_s);

        s.entorno.respuestasConfirmar = {false};
        s.Pulsar(u"BotonNuevaFactura"_s);
        QCOMPARE(s.Texto(u"Edit8"_s), u"Cliente S.A."_s);
        QCOMPARE(s.ventana.Lineas().Memoria().Filas().size(), std::size_t(1));

        s.entorno.respuestasConfirmar = {true};
        s.Pulsar(u"BotonNuevaFactura"_s);
        QCOMPARE(s.entorno.De(u"Confirmar"_s).size(), std::size_t(2));
        QVERIFY(s.entorno.De(u"Confirmar"_s).back().texto.startsWith(u"¿Desea empezar una factura nueva?"_s));
        QCOMPARE(s.ventana.Lineas().Memoria().NumFilas(), std::size_t(0));
        QCOMPARE(s.Texto(u"Edit8"_s), QString());
        QCOMPARE(s.Texto(u"Edit24"_s), QString());
        QCOMPARE(s.Texto(u"eTotal"_s), u"0,00"_s);
        // The issuer and the account as the settings hold them.
        QCOMPARE(s.Texto(u"Edit1"_s), u"Talleres Souto S.L."_s);
        QCOMPARE(s.Texto(u"Edit2"_s), u"Rúa Nova, 12"_s);
        QCOMPARE(s.Texto(u"Edit13"_s), u"2100"_s);
        const invoice::Invoice f = s.ventana.Instantanea();
        QVERIFY(f.lineas.empty());
        QCOMPARE(f.comprador, invoice::Party {});
    }

    // On a 1280 x 720 screen (a taskbar of 40) the window opens whole, title bar included; it can be resized and
    // maximised, and the lines take the room.
    void cabeEnUnaPantallaPequena()
    {
        const QRect libre(0, 0, 1280, 680);
        const QSize tamano = TamanoQueCabe({978, 729}, {900, 560}, libre);
        QVERIFY(tamano.height() + 40 <= libre.height());
        QVERIFY(tamano.height() >= 560);
        QCOMPARE(tamano.width(), 978);
        // On a large screen, as drawn.
        QCOMPARE(TamanoQueCabe({978, 729}, {900, 560}, QRect(0, 0, 1920, 1040)), QSize(978, 729));

        EscenaPrincipal s;
        QVERIFY(s.Mostrar());
        QVERIFY(s.ventana.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(s.ventana.minimumSize().height() <= tamano.height());
        QVERIFY(s.ventana.maximumHeight() > 2000);
    }

    // What "Datos de Registro" saves is the window's issuer and account at once, the account completed when it was
    // saved; the button is labelled.
    void registroLlegaEnseguida()
    {
        EscenaPrincipal s;
        s.entorno.Escribir("Registro.Ini", kRegistro);
        QVERIFY(s.Mostrar());
        auto* boton = s.C<QToolButton>(u"BotonRegistro"_s);
        QVERIFY(boton->text().contains(u"Registro"_s));
        s.entorno.respuestasDialogo.push_back([](QDialog& d) {
            auto* nombre = Control<QLineEdit>(d, u"Edit1"_s);
            nombre->setText(u"Talleres Souto e Fillos S.L."_s);
            Control<QLineEdit>(d, u"Edit16"_s)->setText(u"0200051033"_s);
            Control<QLineEdit>(d, u"Edit15"_s)->clear();
            Control<QLineEdit>(d, u"Edit17"_s)->setText(u"ES00 el de antes"_s);
            Control<QToolButton>(d, u"AdvSmoothButton1"_s)->click();
            return d.result();
        });
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(s.Texto(u"Edit1"_s), u"Talleres Souto e Fillos S.L."_s);
        QCOMPARE(s.Texto(u"Edit16"_s), u"0200051033"_s);
        QCOMPARE(s.Texto(u"Edit15"_s), u"49"_s);
        QCOMPARE(s.Texto(u"Edit17"_s), u"ES5921000418490200051033"_s);
        QCOMPARE(s.ventana.Instantanea().emisor.razonSocial, std::string("Talleres Souto e Fillos S.L."));
        QCOMPARE(s.ventana.Instantanea().cuenta.iban, std::string("ES5921000418490200051033"));
    }

    // Enter on a focused button presses it, as the space bar does.
    void introPulsaElBotonConElFoco()
    {
        EscenaPrincipal s;
        QVERIFY(s.Mostrar());
        auto* validar = s.C<QToolButton>(u"AdvSmoothButton5"_s);
        validar->setFocus();
        QTest::keyClick(validar, Qt::Key_Return);
        QCOMPARE(s.entorno.urls.size(), std::size_t(1));
    }

    // The same import file in the window and in brasvel-cli: the same invoice and, byte for byte, the same document,
    // for the files where the two once parted.
    void mismaFacturaQueLaLineaDeOrdenes_data()
    {
        QTest::addColumn<QByteArray>("fichero");
        QTest::addColumn<QString>("aviso"); // what the window says after the import, if anything
        const std::string linea = "NOMBRE1=Revisión\r\nPRECIO1=100\r\nCANTIDAD1=1\r\nIVA1=21\r\n";
        // Days the register takes invoices on.
        const std::string fechas = "FECHA=05/03/2025\r\nVENCIMIENTO=04/04/2025\r\n";
        QTest::newRow("persona en minúscula") << QByteArray::fromStdString(
            Importacion("PERSONA=j\r\nNOMBRE=Cliente S.A.\r\nNIF=A15000001\r\n"
                        "DIRECCION=Praza Maior, 1\r\nCP=15001\r\nPOBLACION=A Coruña\r\n"
                        "PROVINCIA=A Coruña\r\n",
                linea, 1, fechas)) << QString();
        const std::string comprador = "PERSONA=J\r\nNOMBRE=Cliente S.A.\r\nNIF=A15000001\r\nDIRECCION=Praza Maior, "
                                      "1\r\nCP=15001\r\nPOBLACION=A Coruña\r\nPROVINCIA=A Coruña\r\n";
        std::string larga;
        for (int i = 0; i < 1000; ++i)
            larga += "ñamé";
        QTest::newRow("descripciones largas")
            << QByteArray::fromStdString(Importacion(comprador,
                   linea + "NOMBRE2=" + std::string(165, 'd') + "\r\nPRECIO2=1\r\nCANTIDAD2=1\r\nIVA2=21\r\nNOMBRE3="
                       + larga + "\r\nPRECIO3=1\r\nCANTIDAD3=1\r\nIVA3=21\r\n",
                   3, fechas))
            << u"Se ha importado el fichero, pero no entero:\n[LINEAS] NOMBRE3: se ha cortado a 2.500 caracteres, lo "
               u"más que admite la factura"_s;
        QTest::newRow("día antes que mes")
            << QByteArray::fromStdString(Importacion(comprador, linea, 1, "FECHA=12/01/2025\r\n")) << QString();
    }

    void mismaFacturaQueLaLineaDeOrdenes()
    {
        QFETCH(QByteArray, fichero);
        QFETCH(QString, aviso);
        EscenaPrincipal s;
        s.entorno.hoyFijo = QDate(2025, 3, 15);
        s.entorno.Escribir("Registro.Ini", kRegistro);
        s.entorno.InstalarEsquemas();
        QVERIFY(s.Mostrar());
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(u"F-7.ini"_s);
        {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fichero);
        }
        // A buyer typed before the import does not survive it.
        s.Edit(u"Edit11"_s)->setText(u"99999999R"_s);
        s.entorno.respuestasFichero = {ruta};
        s.Pulsar(u"AdvSmoothButton2"_s);
        QCOMPARE(s.entorno.De(u"MostrarProblemas"_s).empty(), aviso.isEmpty());
        if (!aviso.isEmpty()) QCOMPARE(s.entorno.De(u"MostrarProblemas"_s).at(0).texto, aviso);

        std::string error;
        std::vector<facturae::Problema> numeros;
        const auto nucleo = edicion::FacturaImportada(
            s.entorno.CarpetaPrograma(), ARuta(ruta), "0", AFecha(s.entorno.Hoy()), error, numeros);
        QVERIFY2(nucleo.has_value(), error.c_str());
        QCOMPARE(s.ventana.Instantanea(), *nucleo);
        QCOMPARE(s.Texto(u"Edit11"_s), u"A15000001"_s);

        s.Pulsar(u"AdvSmoothButton3"_s);
        const std::string documento = LeerFichero(carpeta.filePath(u"F-7.XML"_s));
        QVERIFY2(!documento.empty(),
            qPrintable(
                s.entorno.De(u"Avisar"_s).empty() ? s.Metodos().join(u' ') : s.entorno.De(u"Avisar"_s).at(0).texto));

        const QByteArray bin = qgetenv("BRASVEL_BIN");
        if (bin.isEmpty()) QSKIP("BRASVEL_BIN not set: compared with the core only");
        const QString cli = AQString(s.entorno.CarpetaPrograma() / "brasvel-cli");
        QVERIFY(QFile::copy(QString::fromLocal8Bit(bin) + u"/brasvel-cli"_s, cli));
        QProcess proceso;
        proceso.start(cli,
            {u"issue"_s, ruta, u"-o"_s, carpeta.filePath(u"cli.XML"_s), u"--register"_s,
                carpeta.filePath(u"cli.db"_s)});
        QVERIFY(proceso.waitForFinished(-1));
        QCOMPARE(proceso.exitCode(), 0);
        QCOMPARE(LeerFichero(carpeta.filePath(u"cli.XML"_s)), documento);
        // The command line says what it cut, as the window does.
        QCOMPARE(QString::fromUtf8(proceso.readAllStandardError()).contains(u"se ha cortado"_s), !aviso.isEmpty());
    }
};

QTEST_MAIN(PruebaFactura)
#include "factura.moc"
