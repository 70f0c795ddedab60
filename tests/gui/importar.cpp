// "Capturar Datos": the import file into the main window, the default file against a chosen one, what a refused
// file or a cancelled dialog leaves, and the same document as the command-line tool writes for the same file.

#include "app/uPrincipal.h"
#include "edicion/FacturaEnEdicion.h"
#include "facturae/Facturae.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "gui/Ficheros.h"
#include "import/ImportaFactura.h"
#include "import/ui/GenerarVentana.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/EditFecha.h"
#include "invoice/ui/EditNumerico.h"
#include "invoice/ui/GridLineas.h"
#include "register/Emitidas.h"
#include "settings/ui/AdmonComprador.h"
#include "settings/ui/uAdmon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const std::string kConcellos = "[REGISTRO]\r\nCUANTOS=1\r\n[CONCELLOS]\r\n1=OLEIROS\r\n"
                               "[OLEIROS]\r\nNOMBRE_ORGANO=Alcaldía de Oleiros\r\nNombre_Oficina=Intervención\r\n"
                               "Nombre_Unidad=Contratación\r\nORGANO=L01150585\r\nOficina=L01150586\r\n"
                               "Unidad=L01150587\r\nNOMBRE=Concello de Oleiros\r\nDIRECCION=Praza de Galicia, 1\r\n"
                               "CP=15173\r\nPOBLACION=Oleiros\r\nPROVINCIA=A Coruña\r\nNIF=P1505800I\r\n";
const std::string kFirmador = "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n"
                              "COMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n";
// An issuer whose document the check lets through, for files that leave the issuer alone.
const std::string kMisDatos = "[MISDATOS]\r\nPERSONA=F\r\nNOMBRE=Ana\r\nAPELLIDO1=Díaz\r\nAPELLIDO2=Souto\r\n"
                              "DIRECCION=Rúa Nova, 12\r\nCP=27001\r\nPOBLACION=Lugo\r\nPROVINCIA=Lugo\r\n"
                              "NIF=33333333A\r\nMAIL=ana@example.es\r\n";

const QStringList kOcultos {
    u"eGestor"_s, u"eGestorName"_s, u"eOficina"_s, u"eOficinaName"_s, u"eUnidad"_s, u"eUnidadName"_s};
const QStringList kBanco {u"Edit13"_s, u"Edit14"_s, u"Edit15"_s, u"Edit16"_s, u"Edit17"_s};
const QStringList kEmisor {u"Edit1"_s, u"Edit18"_s, u"Edit19"_s, u"Edit20"_s, u"Edit2"_s, u"Edit3"_s, u"Edit4"_s,
    u"Edit5"_s, u"Edit6"_s, u"Edit26"_s, u"Edit28"_s};
// The catalogue's fields for the six hidden ones, in the same order.
const QStringList kCamposCatalogo {u"Edit1"_s, u"Edit6"_s, u"Edit2"_s, u"Edit5"_s, u"Edit3"_s, u"Edit4"_s};
// Buyer: company name, address, postcode, town, province, tax number.
const QStringList kComprador {u"Edit8"_s, u"Edit7"_s, u"Edit9"_s, u"Edit10"_s, u"Edit12"_s, u"Edit11"_s};

QString Datos(const QString& nombre)
{
    return QString::fromLocal8Bit(qgetenv("BRASVEL_TEST_DATA")) + u"/import_gui/"_s + nombre;
}

struct Escena : EscenaPrincipal
{
    QTemporaryDir carpeta;
    // The catalogue dialog, answered by `usuario` instead of a modal loop.
    std::function<void(VentanaAdministraciones&)> usuario;
    int catalogos = 0;
    QStringList catalogoMostrado; // the six hidden fields as the dialog started from them

    Escena()
    {
        Control<AdmonComprador>(ventana, u"AdmonComprador"_s)->Mostrar = [this](VentanaAdministraciones& d) {
            ++catalogos;
            for (const QString& campo : kCamposCatalogo)
                catalogoMostrado << Control<QLineEdit>(d, campo)->text();
            if (usuario) usuario(d);
            return d.Tag();
        };
    }

    // Whether ticking "Admón. del estado." now offers the catalogue, as it does once no import is filling the
    // window. The offer is cancelled and the box left as it was.
    bool OfreceCatalogo()
    {
        auto* caja = Control<QCheckBox>(ventana, u"CheckBox1"_s);
        const bool marcada = caja->isChecked();
        const int vistos = catalogos;
        const QStringList mostrado = catalogoMostrado;
        const auto respuesta = std::exchange(usuario, nullptr);
        caja->setChecked(false);
        caja->setChecked(true);
        caja->setChecked(marcada);
        usuario = respuesta;
        const bool ofrecido = catalogos > vistos;
        catalogos = vistos;
        catalogoMostrado = mostrado;
        return ofrecido;
    }
    QStringList Textos(const QStringList& nombres) const
    {
        QStringList r;
        for (const QString& n : nombres)
            r << Edit(n)->text();
        return r;
    }
    void Poner(const QStringList& nombres, const QStringList& textos) const
    {
        for (qsizetype i = 0; i < nombres.size(); ++i)
            Edit(nombres.at(i))->setText(textos.at(i));
    }
    bool Oculto(const QString& nombre) const
    {
        return Control<QWidget>(ventana, nombre)->isHidden();
    }
    QString Ruta(const QString& nombre) const
    {
        return carpeta.filePath(nombre);
    }
    // A fixture copied into the test's folder, so that a document generated beside it stays there.
    QString Copiar(const QString& fixture, const QString& nombre) const
    {
        const QString destino = Ruta(nombre);
        if (!QFile::copy(Datos(fixture), destino)) qFatal("cannot copy %s", qPrintable(fixture));
        return destino;
    }
    // An earlier import of a file chosen in the dialog: the next document goes beside it, as Anterior.XML.
    void ImportarAnterior()
    {
        Importar(Copiar(u"solo_fecha.ini"_s, u"Anterior.ini"_s));
        if (AQString(ventana.DocumentoJunto()) != Ruta(u"Anterior.XML"_s))
            qFatal("the earlier import did not go through");
        entorno.llamadas.clear();
    }
    // `fixture` dated on a day the register takes, numbered `numero`, written as `nombre`; the register is made
    // beforehand (its question at first use is the register's own test) and today is that day.
    QString Emitible(const QString& fixture, const char* numero, const QString& nombre)
    {
        entorno.hoyFijo = QDate(2025, 4, 30);
        registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(entorno), true);
        std::string texto = LeerFichero(Datos(fixture));
        for (std::size_t i = texto.find("/2021"); i != std::string::npos; i = texto.find("/2021", i))
            texto.replace(i, 5, "/2025");
        texto.replace(texto.find("FACTURA=0001"), 12, std::string("FACTURA=") + numero);
        const QString destino = Ruta(nombre);
        QFile f(destino);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto.data(), static_cast<qint64>(texto.size())) < 0)
            qFatal("cannot write %s", qPrintable(destino));
        return destino;
    }
    void PonerPorDefecto(const QString& fixture) const
    {
        std::filesystem::create_directories(entorno.CarpetaPrograma() / importacion::kCarpetaImporta);
        entorno.Escribir("Importa/Factura.Ini", LeerFichero(Datos(fixture)));
    }
    // "Capturar Datos" with `ruta` picked in the open dialog (an empty text cancels it); lines already there are
    // given up when asked.
    void Importar(const QString& ruta = {})
    {
        entorno.respuestasFichero = {ruta};
        entorno.respuestasConfirmar = {true};
        Pulsar(u"AdvSmoothButton2"_s);
    }
    LineasModel& Modelo() const
    {
        return ventana.Lineas().Modelo();
    }
    QString Celda(int fila, int columna) const
    {
        return Modelo().index(fila, columna).data().toString();
    }
    // A line typed into the grid: one stored and one still being edited.
    void TeclearLineas() const
    {
        LineasModel& m = Modelo();
        m.Anadir();
        m.setData(m.index(0, LineasModel::Descripcion), u"Guardada"_s);
        m.setData(m.index(0, LineasModel::Cantidad), u"2"_s);
        m.setData(m.index(0, LineasModel::Precio), u"10"_s);
        m.Guardar();
        m.Anadir();
        m.setData(m.index(1, LineasModel::Descripcion), u"En curso"_s);
        m.setData(m.index(1, LineasModel::Cantidad), u"1"_s);
        m.setData(m.index(1, LineasModel::Precio), u"3"_s);
    }
    // Everything the user sees of the invoice: every named field, box, button and date, the two name captions,
    // the grid's cells and row indicators, and where the next document goes.
    QStringList Estado() const
    {
        QStringList r;
        for (const QLineEdit* e : ventana.findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty())
                r << e->objectName() + u'=' + e->text() + (e->isHidden() ? u" (oculto)"_s : QString());
        for (const QAbstractButton* b : ventana.findChildren<QAbstractButton*>())
            if (b->isCheckable()) r << b->objectName() + (b->isChecked() ? u" sí"_s : u" no"_s);
        for (const EditFecha* d : ventana.findChildren<EditFecha*>())
            r << d->objectName() + u'=' + d->date().toString(Qt::ISODate);
        r << Control<QLabel>(ventana, u"Label1"_s)->text() << Control<QLabel>(ventana, u"Label7"_s)->text();
        const LineasModel& m = Modelo();
        for (int f = 0; f < m.rowCount(); ++f) {
            QString fila = m.headerData(f, Qt::Vertical).toString();
            for (int c = 0; c < m.columnCount(); ++c)
                fila += u'|' + m.index(f, c).data().toString();
            r << fila;
        }
        r << AQString(ventana.DocumentoJunto());
        return r;
    }
};

} // namespace

class PruebaImportar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Dates in the files are day/month/year, the form of a system without regional settings.
        qputenv("LC_ALL", "C.UTF-8");
        QVERIFY2(!qEnvironmentVariableIsEmpty("BRASVEL_TEST_DATA"), "BRASVEL_TEST_DATA not set");
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    void soloFechaUnaLineaVaciaYCamposVacios()
    {
        Escena s;
        s.Poner(kEmisor,
            {u"Talleres S.L."_s, u"Luis"_s, u"A"_s, u"B"_s, u"Rúa 1"_s, u"27001"_s, u"Lugo"_s, u"Lugo"_s, u"B1"_s,
                u"Marta"_s, u"t@x.es"_s});
        s.Poner(kComprador, {u"Cliente S.A."_s, u"Rúa 2"_s, u"15001"_s, u"Coruña"_s, u"Coruña"_s, u"A1"_s});
        s.Poner(kBanco, {u"2100"_s, u"0418"_s, u"45"_s, u"0200051033"_s, u"ES00"_s});
        s.ventana.Factura().PonerUnidades({"G", "GN", "O", "ON", "U", "UN"});
        s.Edit(u"Edit24"_s)->setText(u"A"_s);
        s.Edit(u"Edit25"_s)->setText(u"7"_s);
        s.TeclearLineas();

        const QString fichero = s.Copiar(u"solo_fecha.ini"_s, u"solo_fecha.ini"_s);
        s.Importar(fichero);

        // Asked first, since there are lines; then the file.
        QCOMPARE(s.Metodos(), (QStringList {u"Confirmar"_s, u"FicheroAbrir"_s}));
        const LlamadaEntorno& dialogo = s.entorno.llamadas.at(1);
        QCOMPARE(dialogo.filtros,
            (QStringList {u"Ficheros Importación (*.ini)"_s, u"Facturas Electrónicas sin firmar (*.xml)"_s,
                u"Todos los archivos (*)"_s}));
        QCOMPARE(dialogo.indiceFiltro, 1);
        QCOMPARE(AQString(s.ventana.DocumentoJunto()), s.Ruta(u"solo_fecha.XML"_s));
        QVERIFY(s.OfreceCatalogo());

        QCOMPARE(s.Modelo().rowCount(), 1);
        QCOMPARE(s.ventana.Lineas().Memoria().EstadoActual(), invoice::Memoria::Estado::Navegar);
        const invoice::InvoiceLine& l = s.ventana.Lineas().Memoria().Filas().at(0);
        QCOMPARE(l.descripcion, std::string());
        QCOMPARE(l.total, 0.0);
        QCOMPARE(l.iva, 0.0);
        // A 0 % line whose cause the user has yet to choose.
        QCOMPARE(l.causaExencion, std::string());
        QVERIFY(Control<QComboBox>(s.ventana, u"DBCheckBox1"_s)->isEnabled());
        QCOMPARE(Control<QComboBox>(s.ventana, u"DBCheckBox1"_s)->currentIndex(), 0);
        QCOMPARE(Control<EditNumerico>(s.ventana, u"eTotal"_s)->value(), 0.0);

        for (const QStringList& vacios : {kBanco, kOcultos, QStringList {u"Edit24"_s, u"Edit25"_s}})
            QCOMPARE(s.Textos(vacios), QStringList(vacios.size(), QString()));
        QCOMPARE(Control<EditFecha>(s.ventana, u"FechaFactura"_s)->date(), QDate(2021, 3, 15));
        QCOMPARE(Control<EditFecha>(s.ventana, u"FechaVencimiento"_s)->date(), QDate(1899, 12, 30));
        // Every import starts from a fresh invoice, as the command line's does: nothing typed before survives, and
        // the issuer is the settings' (none here).
        QCOMPARE(s.Textos(kEmisor), QStringList(kEmisor.size(), QString()));
        QCOMPARE(s.Textos(kComprador), QStringList(kComprador.size(), QString()));
    }

    void lineasNumerosYTotalesTrasCadaLinea()
    {
        Escena s;
        QStringList totales;
        connect(&s.ventana.Lineas(), &GridLineas::lineasCambiadas, &s.ventana,
            [&] { totales << Control<QLineEdit>(s.ventana, u"eTotal"_s)->text(); });
        s.Importar(s.Copiar(u"lineas.ini"_s, u"lineas.ini"_s));

        // Description, price, VAT rate, cause: an empty price is 0, an exponent is a number; no rate is rate 0, and
        // only the line with EXENCION4 has a cause.
        struct Esperada
        {
            QString descripcion, cantidad, precio, total, iva;
            bool exenta;
        };
        const Esperada esperadas[] = {
            {u"Coma"_s, u"2,00"_s, u"12,50"_s, u"25,00"_s, u"21,00"_s, false},
            {u"Vacio"_s, u"2,00"_s, u"0,00"_s, u"0,00"_s, u"21,00"_s, false},
            {u"Exponente"_s, u"2,00"_s, u"12,50"_s, u"25,00"_s, u"10,00"_s, false},
            {u"Sin IVA"_s, u"1,00"_s, u"10,00"_s, u"9,00"_s, u"0,00"_s, true},
            {QString(), u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, false},
        };
        QCOMPARE(s.Modelo().rowCount(), int(std::size(esperadas)));
        for (int f = 0; f < s.Modelo().rowCount(); ++f) {
            const Esperada& e = esperadas[f];
            QCOMPARE(s.Celda(f, LineasModel::Descripcion), e.descripcion);
            QCOMPARE(s.Celda(f, LineasModel::Cantidad), e.cantidad);
            QCOMPARE(s.Celda(f, LineasModel::Precio), e.precio);
            QCOMPARE(s.Celda(f, LineasModel::Total), e.total);
            QCOMPARE(s.Celda(f, LineasModel::Iva), e.iva);
            QCOMPARE(!s.ventana.Lineas().Memoria().Filas().at(std::size_t(f)).causaExencion.empty(), e.exenta);
        }
        // The grid hears once, when every line is in, and the totals count them all.
        QCOMPARE(totales, QStringList {u"66,75"_s});
        QCOMPARE(Control<EditNumerico>(s.ventana, u"eBase"_s)->value(), 59.0);
        // Longer than the field takes when typed: placed whole.
        QCOMPARE(s.Edit(u"Edit13"_s)->text(), u"210099"_s);
    }

    void tiposDePersona()
    {
        Escena s;
        Control<QRadioButton>(s.ventana, u"RadioButton4"_s)->setChecked(true);
        s.Edit(u"Edit18"_s)->setText(u"Luis"_s);
        s.Edit(u"Edit8"_s)->setText(u"Vieja S.L."_s);
        s.Edit(u"Edit27"_s)->setText(u"Pepe"_s);
        s.Importar(s.Copiar(u"personas.ini"_s, u"personas.ini"_s));

        // The issuer becomes a legal person and keeps the contact read; nothing typed before survives.
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton3"_s)->isChecked());
        QCOMPARE(s.Textos(kEmisor),
            (QStringList {u"Talleres Díaz S.L."_s, QString(), QString(), QString(), u"Rúa Nova, 12"_s, u"27001"_s,
                u"Lugo"_s, u"Lugo"_s, u"B27000001"_s, u"Marta"_s, u"taller@example.es"_s}));
        QVERIFY(!s.Oculto(u"Edit1"_s) && !s.Oculto(u"Edit26"_s) && !s.Oculto(u"Label26"_s));
        QVERIFY(s.Oculto(u"Edit18"_s) && s.Oculto(u"Edit19"_s) && s.Oculto(u"Label20"_s));
        QCOMPARE(Control<QLabel>(s.ventana, u"Label1"_s)->text(), u"R.Social"_s);

        // The buyer becomes a natural person without a contact; the company name stays, hidden.
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton6"_s)->isChecked());
        QCOMPARE(s.Textos({u"Edit21"_s, u"Edit22"_s, u"Edit23"_s, u"Edit27"_s, u"Edit8"_s, u"Edit11"_s}),
            (QStringList {u"Ana"_s, u"Souto"_s, u"Pena"_s, QString(), QString(), u"33333333A"_s}));
        QVERIFY(s.Oculto(u"Edit27"_s) && s.Oculto(u"Label27"_s) && s.Oculto(u"Edit8"_s));
        QVERIFY(!s.Oculto(u"Edit21"_s) && !s.Oculto(u"Edit22"_s));
        QCOMPARE(Control<QLabel>(s.ventana, u"Label7"_s)->text(), u"Nombre"_s);

        // "j" reads as "J", as the command line reads it; the buyer of the file before does not survive.
        s.Importar(s.Copiar(u"emisor_minusculas.ini"_s, u"emisor_minusculas.ini"_s));
        QCOMPARE(s.Texto(u"Edit1"_s), u"Minúsculas S.L."_s);
        QCOMPARE(s.Texto(u"Edit6"_s), u"B00000000"_s);
        QCOMPARE(s.Texto(u"Edit2"_s), QString());
        QVERIFY(Control<QRadioButton>(s.ventana, u"RadioButton3"_s)->isChecked());
        QCOMPARE(s.Textos({u"Edit21"_s, u"Edit11"_s}), QStringList(2, QString()));
        QCOMPARE(s.Textos(kBanco),
            (QStringList {u"2100"_s, u"0418"_s, u"45"_s, u"0200051033"_s, u"ES1621000418450200051033"_s}));
    }

    // The box follows each file: ticked by a file with GESTOR, cleared by the next one without it, and the
    // invoice is then no administration's (its document carries no administrative centres).
    void laCajaSigueAlFichero()
    {
        Escena s;
        s.Importar(s.Copiar(u"F-0001.ini"_s, u"F-0001.ini"_s));
        QVERIFY(Control<QCheckBox>(s.ventana, u"CheckBox1"_s)->isChecked());
        QVERIFY(s.ventana.Instantanea().administracion);

        s.Importar(s.Copiar(u"solo_fecha.ini"_s, u"solo_fecha.ini"_s));
        QVERIFY(!Control<QCheckBox>(s.ventana, u"CheckBox1"_s)->isChecked());
        QVERIFY(!s.ventana.Instantanea().administracion);
        QCOMPARE(s.Textos(kOcultos), QStringList(kOcultos.size(), QString()));
        QCOMPARE(s.catalogos, 0);
    }

    // The catalogue offered during an import and accepted without choosing an entry keeps the imported buyer.
    void catalogoSinElegirDejaElCompradorImportado()
    {
        Escena s;
        s.usuario = [](VentanaAdministraciones& d) { Control<QToolButton>(d, u"Button1"_s)->click(); };
        s.PonerPorDefecto(u"F-0001.ini"_s);
        s.Importar();
        QCOMPARE(s.catalogos, 1);
        QCOMPARE(s.Textos(kComprador),
            (QStringList {u"Concello de Exemplo"_s, u"Praza Maior, 1"_s, u"15001"_s, u"A Coruña"_s, u"A Coruña"_s,
                u"P1500000A"_s}));
        QVERIFY(Control<QCheckBox>(s.ventana, u"CheckBox1"_s)->isChecked());
    }

    void catalogoSoloConElFicheroPorDefecto_data()
    {
        QTest::addColumn<bool>("porDefecto");
        QTest::newRow("Importa/Factura.Ini") << true;
        QTest::newRow("elegido") << false;
    }

    void catalogoSoloConElFicheroPorDefecto()
    {
        QFETCH(bool, porDefecto);
        Escena s;
        s.entorno.Escribir("Concellos.Ini", kConcellos);
        s.usuario = [](VentanaAdministraciones& d) {
            auto* lista = Control<QComboBox>(d, u"ComboBox1"_s);
            lista->setCurrentIndex(lista->findText(u"OLEIROS"_s));
            Q_EMIT lista->activated(lista->currentIndex());
            Control<QToolButton>(d, u"Button1"_s)->click();
        };
        s.ImportarAnterior();
        if (porDefecto) {
            s.PonerPorDefecto(u"F-0001.ini"_s);
            s.Importar();
        } else {
            s.Importar(s.Copiar(u"F-0001.ini"_s, u"F-0001.ini"_s));
        }

        QCOMPARE(
            s.Metodos(), (porDefecto ? QStringList {u"Confirmar"_s} : QStringList {u"Confirmar"_s, u"FicheroAbrir"_s}));
        QVERIFY(Control<QCheckBox>(s.ventana, u"CheckBox1"_s)->isChecked());
        QCOMPARE(s.Modelo().rowCount(), 2);
        QVERIFY(s.OfreceCatalogo());
        if (porDefecto) {
            // Offered during the import, starting from the imported units; the accepted entry wins over the file.
            QCOMPARE(s.catalogos, 1);
            QCOMPARE(s.catalogoMostrado,
                (QStringList {u"L01150001"_s, u"Alcaldía"_s, u"L01150002"_s, u"Intervención Municipal"_s,
                    u"L01150003"_s, u"Servicios Generales"_s}));
            QCOMPARE(s.Textos(kOcultos),
                (QStringList {u"L01150585"_s, u"Alcaldía de Oleiros"_s, u"L01150586"_s, u"Intervención"_s,
                    u"L01150587"_s, u"Contratación"_s}));
            QCOMPARE(s.Textos(kComprador),
                (QStringList {u"Concello de Oleiros"_s, u"Praza de Galicia, 1"_s, u"15173"_s, u"Oleiros"_s,
                    u"A Coruña"_s, u"P1505800I"_s}));
            QVERIFY(s.ventana.DocumentoJunto().empty());
        } else {
            QCOMPARE(s.catalogos, 0);
            QCOMPARE(s.Textos(kOcultos).at(0), u"L01150001"_s);
            QCOMPARE(s.Textos(kComprador).at(0), u"Concello de Exemplo"_s);
            QCOMPARE(AQString(s.ventana.DocumentoJunto()), s.Ruta(u"F-0001.XML"_s));
        }
    }

    void documentoJuntoAlFicheroElegido()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", kMisDatos + kFirmador);
        const QString elegido = s.Emitible(u"F-0001.ini"_s, "0001", u"F-0001.ini"_s);
        s.ventana.PrimeraVista();
        s.Importar(elegido);
        s.entorno.respuestasConfirmar = {};
        s.Pulsar(u"AdvSmoothButton3"_s);
        // No save dialog; where it went is said and signing offered.
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroAbrir"_s, u"Confirmar"_s}));
        QVERIFY(LeerFichero(s.Ruta(u"F-0001.XML"_s)).find("<InvoiceNumber>0001</InvoiceNumber>") != std::string::npos);

        // The default file brings back the save dialog, offering the invoice's own name.
        s.entorno.llamadas.clear();
        std::filesystem::create_directories(s.entorno.CarpetaPrograma() / importacion::kCarpetaImporta);
        QVERIFY(QFile::rename(s.Emitible(u"F-0001.ini"_s, "0002", u"otra.ini"_s),
            AQString(s.entorno.CarpetaPrograma() / importacion::kCarpetaImporta / "Factura.Ini")));
        s.Importar();
        s.entorno.respuestasFichero = {s.Ruta(u"guardada.XML"_s)};
        s.entorno.respuestasConfirmar = {true};
        s.entorno.respuestasEjecutar = {{true, {}}};
        s.Pulsar(u"AdvSmoothButton3"_s);
        QCOMPARE(s.Metodos(),
            (QStringList {u"Confirmar"_s, u"FicheroGuardar"_s, u"Confirmar"_s, u"Ejecutar"_s, u"Informar"_s}));
        QCOMPARE(s.entorno.De(u"FicheroGuardar"_s).at(0).anterior, u"F-0002.XML"_s);
        QVERIFY(QFile::exists(s.Ruta(u"guardada.XML"_s)));
    }

    void dcVacioIbanDeDieciochoHastaDejarLaCuenta()
    {
        Escena s;
        s.Importar(s.Copiar(u"dc_vacio.ini"_s, u"dc_vacio.ini"_s));
        QCOMPARE(s.Edit(u"Edit15"_s)->text(), QString());
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES10210004180200051033"_s);

        s.ventana.CuentaAbandonada();
        QCOMPARE(s.Edit(u"Edit15"_s)->text(), u"49"_s);
        QCOMPARE(s.Edit(u"Edit17"_s)->text(), u"ES5921000418490200051033"_s);
    }

    void canceladoOFallidoNoCambiaNada_data()
    {
        QTest::addColumn<QString>("contenido"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("relleno"); // size the file is stretched to, with zero bytes
        QTest::newRow("dialogo cancelado") << QString() << QString() << qint64(0);
        QTest::newRow("fecha") << u"[DATOS_GENERALES]\nSERIE=Z\nFACTURA=9\nFECHA=31/02/2021\n[VENDEDOR]\nENTIDAD=9"_s
                               << u"'31/02/2021' no es una fecha válida"_s << qint64(0);
        QTest::newRow("vencimiento") << u"[DATOS_GENERALES]\nFECHA=15/03/2021\nVENCIMIENTO=mañana\nLINEAS=1\n"_s
                                     << u"'mañana' no es una fecha válida"_s << qint64(0);
        QTest::newRow("demasiadas lineas")
            << u"[DATOS_GENERALES]\nFECHA=15/03/2021\nLINEAS=100001\n"_s
            << u"El fichero de importación indica 100.001 líneas; el máximo es 100.000."_s << qint64(0);
        QTest::newRow("no es un INI") << u"<?xml version=\"1.0\"?>\n<fe:Facturae/>\n"_s
                                      << u"'' no es una fecha válida"_s << qint64(0);
        QTest::newRow("numeros que no lo son")
            << u"[DATOS_GENERALES]\nFECHA=15/03/2021\nLINEAS=2\n[LINEAS]\nNOMBRE1=a\nPRECIO1=12.50\nCANTIDAD1=\n"
               u"IVA2=21 %\nCANTIDAD2=1.250,00\n"_s
            << u"No se ha importado el fichero: hay valores que no son números.\n[LINEAS] PRECIO1: '12.50' no es un "
               u"número\n[LINEAS] IVA2: '21 %' no es un número\n[LINEAS] CANTIDAD2: '1.250,00' no es un número"_s
            << qint64(0);
        QTest::newRow("demasiado grande")
            << u"[DATOS_GENERALES]\nFECHA=15/03/2021\n"_s
            << u"El fichero de importación es demasiado grande; el máximo es 64 MB."_s << (qint64(64) << 20) + 1;
    }

    void canceladoOFallidoNoCambiaNada()
    {
        QFETCH(QString, contenido);
        QFETCH(QString, error);
        QFETCH(qint64, relleno);
        Escena s;
        s.ImportarAnterior();
        s.Poner(kEmisor,
            {u"Talleres S.L."_s, u"Luis"_s, u"A"_s, u"B"_s, u"Rúa 1"_s, u"27001"_s, u"Lugo"_s, u"Lugo"_s, u"B1"_s,
                u"Marta"_s, u"t@x.es"_s});
        s.Poner(kBanco, {u"2100"_s, u"0418"_s, u"45"_s, u"0200051033"_s, u"ES00"_s});
        s.Edit(u"Edit25"_s)->setText(u"7"_s);
        s.TeclearLineas();
        const QStringList antes = s.Estado();

        QString fichero;
        if (!contenido.isEmpty()) {
            fichero = s.Ruta(u"mala.ini"_s);
            QFile f(fichero);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenido.toUtf8());
            if (relleno > 0) QVERIFY(f.resize(relleno));
        }
        s.Importar(fichero);

        QCOMPARE(s.Estado(), antes);
        QVERIFY(s.OfreceCatalogo());
        // A single error in a message box, a list of them in the problems' box.
        auto errores = s.entorno.De(u"MostrarError"_s);
        for (const LlamadaEntorno& l : s.entorno.De(u"MostrarProblemas"_s))
            errores.push_back(l);
        QCOMPARE(errores.size(), std::size_t(error.isEmpty() ? 0 : 1));
        if (!error.isEmpty()) {
            QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
            QCOMPARE(errores.at(0).texto, error);
        }
        // The table goes on taking lines.
        LineasModel& m = s.Modelo();
        m.Anadir();
        m.setData(m.index(2, LineasModel::Cantidad), u"1"_s);
        m.setData(m.index(2, LineasModel::Precio), u"100"_s);
        QVERIFY(m.Guardar());
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(Control<EditNumerico>(s.ventana, u"eBase"_s)->value(), 123.0);
    }

    void mismoDocumentoQueLaLineaDeOrdenes()
    {
        Escena s;
        s.entorno.Escribir(
            "Registro.Ini", kMisDatos + "ENTIDAD=2100\r\nOFICINA=0418\r\nDC=45\r\nCUENTA=0200051033\r\n");
        const QString importacion = s.Emitible(u"F-0001.ini"_s, "0001", u"Factura 7.ini"_s);
        s.ventana.PrimeraVista();
        Control<QComboBox>(s.ventana, u"ComboBox1"_s)->setCurrentIndex(2);
        s.Importar(importacion);
        s.entorno.respuestasConfirmar = {};
        s.Pulsar(u"AdvSmoothButton3"_s);
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroAbrir"_s, u"Confirmar"_s}));
        const std::string ventana = LeerFichero(s.Ruta(u"Factura 7.XML"_s));
        QVERIFY(ventana.find("<FirstSurname>Díaz</FirstSurname>") != std::string::npos);
        QVERIFY(ventana.find("<TaxesWithheld>") != std::string::npos);

        // The core path the command-line tool takes, in this process.
        const std::filesystem::path programa = s.entorno.CarpetaPrograma();
        std::string error;
        std::vector<facturae::Problema> problemas;
        const auto factura
            = edicion::FacturaImportada(programa, importacion.toStdString(), "15", invoice::Hoy(), error, problemas);
        QVERIFY2(factura.has_value(), error.c_str());
        // Issued: the document carries the register's check address.
        const auto emision = registro::RegistroFacturas::Abrir(::importacion::ui::RutaRegistro(s.entorno))
                                 ->Documento(registro::NumSerie(*factura));
        QVERIFY(emision);
        QVERIFY2(
            facturae::GuardarFacturae(*factura, programa / "nucleo.XML", error, emision->urlCotejo), error.c_str());
        QCOMPARE(ventana, LeerFichero(AQString(programa / "nucleo.XML")));

        // The tool itself, beside the same Registro.Ini.
        const QString bin = QString::fromLocal8Bit(qgetenv("BRASVEL_BIN")) + u"/brasvel-cli"_s;
        if (qEnvironmentVariableIsEmpty("BRASVEL_BIN") || !QFile::exists(bin))
            QSKIP("brasvel-cli not built: compared with the core path only");
        const QString cli = AQString(programa / "brasvel-cli");
        QVERIFY(QFile::copy(bin, cli));
        QProcess proceso;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        proceso.setProcessEnvironment(entorno);
        proceso.start(cli,
            {u"issue"_s, importacion, u"--irpf"_s, u"15"_s, u"-o"_s, s.Ruta(u"cli.XML"_s), u"--register"_s,
                s.Ruta(u"cli.db"_s)});
        QVERIFY(proceso.waitForFinished(-1));
        QCOMPARE(proceso.exitCode(), 0);
        QCOMPARE(ventana, LeerFichero(s.Ruta(u"cli.XML"_s)));
    }
};

QTEST_MAIN(PruebaImportar)
#include "importar.moc"
