// "Generar Factura": the bank-entity check, the save dialog and the signing after it, the document beside a chosen
// import file, failures, and the same bytes as the command-line tool writes for the same import.

#include "app/uPrincipal.h"
#include "core/FacturaPrueba.h"
#include "core/Pki.h"
#include "edicion/FacturaEnEdicion.h"
#include "gui/Avisos.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "gui/Ficheros.h"
#include "import/ImportaFactura.h"
#include "import/ui/GenerarVentana.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/EditFecha.h"
#include "invoice/ui/GridLineas.h"
#include "platform/ConversionQt.h"
#include "register/Emitidas.h"
#include "signing/Xades.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString kSinBanco = u"¡¡¡ Debes de cumplimentar los datos bancarios !!!"_s;
const std::string kFirmador = "[AUTOFIRMA]\nRUTAPROGRAMA=/opt/AutoFirma\nPROGRAMA=AutoFirma\n"
                              "COMANDO=Sign -certgui\nFIRMA=-format FACTURAE\n";

// What follows an issue: the number issued, where its document (a .XML) and its PDF copy went, and signing offered.
QString Emitida(const QString& numSerie, const QString& destino)
{
    return u"La factura %1 se ha emitido y su documento se ha guardado en\n%2\ny su copia en PDF en\n%3\n\n"
           u"¿Desea firmarla ahora?"_s.arg(numSerie, destino, destino.chopped(4) + u".pdf"_s);
}

bool Contiene(const std::string& texto, const std::string& trozo)
{
    return texto.find(trozo) != std::string::npos;
}

struct Escena : EscenaPrincipal
{
    QTemporaryDir carpeta;

    // A day the register takes invoices on, and the register already made (its question at first use is
    // the register's own test).
    explicit Escena(bool conRegistro = true)
    {
        entorno.hoyFijo = QDate(2025, 3, 15);
        if (conRegistro) registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(entorno), true);
    }

    QString Ruta(const QString& nombre) const
    {
        return carpeta.filePath(nombre);
    }
    void Generar()
    {
        QTest::mouseClick(Control<QToolButton>(ventana, u"AdvSmoothButton3"_s), Qt::LeftButton);
    }
    // "Capturar Datos" with `fichero` picked in the open dialog: the next document goes beside it. The dialog's
    // call is forgotten.
    void Importar(const QString& fichero)
    {
        entorno.respuestasFichero = {fichero};
        QTest::mouseClick(Control<QToolButton>(ventana, u"AdvSmoothButton2"_s), Qt::LeftButton);
        entorno.llamadas.clear();
    }
    // The same with a file of a date alone, `nombre`.ini in `carpetaDe` (made if missing), which is then removed:
    // the window's fields are left to the test, and the folder holds the document alone.
    void ImportarDe(const QString& carpetaDe, const QString& nombre)
    {
        QDir().mkpath(carpetaDe);
        const QString fichero = carpetaDe + u'/' + nombre + u".ini"_s;
        {
            QFile f(fichero);
            if (!f.open(QIODevice::WriteOnly) || f.write("[DATOS_GENERALES]\nFECHA=15/03/2021\n") < 0)
                qFatal("cannot write %s", qPrintable(fichero));
        }
        Importar(fichero);
        if (ventana.DocumentoJunto().empty()) qFatal("the import of %s did not go through", qPrintable(fichero));
        QFile::remove(fichero);
    }
    // A line typed into the grid and not yet stored.
    void LineaSinGuardar()
    {
        LineasModel& m = ventana.Lineas().Modelo();
        m.Anadir();
        m.setData(m.index(0, LineasModel::Descripcion), u"Revisión"_s);
        m.setData(m.index(0, LineasModel::Cantidad), u"2"_s);
        m.setData(m.index(0, LineasModel::Precio), u"10"_s);
    }
};

void PonerParte(const VentanaPrincipal& v, const invoice::Party& p, bool emisor)
{
    const auto poner = [&v](const char* nombre, const std::string& texto) {
        Control<QLineEdit>(v, QString::fromLatin1(nombre))->setText(QString::fromStdString(texto));
    };
    const bool fisica = p.tipo == invoice::TipoPersona::Fisica;
    if (emisor) {
        Control<QRadioButton>(v, fisica ? u"RadioButton4"_s : u"RadioButton3"_s)->setChecked(true);
        poner("Edit1", p.razonSocial), poner("Edit18", p.nombre), poner("Edit19", p.apellido1);
        poner("Edit20", p.apellido2), poner("Edit2", p.direccion), poner("Edit3", p.cp), poner("Edit4", p.poblacion);
        poner("Edit5", p.provincia), poner("Edit6", p.nif), poner("Edit26", p.contacto), poner("Edit28", p.mail);
    } else {
        Control<QRadioButton>(v, fisica ? u"RadioButton6"_s : u"RadioButton5"_s)->setChecked(true);
        poner("Edit8", p.razonSocial), poner("Edit21", p.nombre), poner("Edit22", p.apellido1);
        poner("Edit23", p.apellido2), poner("Edit7", p.direccion), poner("Edit9", p.cp), poner("Edit10", p.poblacion);
        poner("Edit12", p.provincia), poner("Edit11", p.nif), poner("Edit27", p.contacto);
    }
}

// Puts an invoice into the window's controls and line table, as an import would.
void PonerFactura(VentanaPrincipal& v, const invoice::Invoice& f)
{
    PonerParte(v, f.emisor, true);
    PonerParte(v, f.comprador, false);
    // Straight into the invoice: ticking the box by hand would open the catalogue.
    v.Factura().PonerAdministracion(f.administracion);
    v.Factura().PonerUnidades(f.unidades);
    const auto poner = [&v](const char* nombre, const std::string& texto) {
        Control<QLineEdit>(v, QString::fromLatin1(nombre))->setText(QString::fromStdString(texto));
    };
    poner("Edit13", f.cuenta.entidad), poner("Edit14", f.cuenta.oficina), poner("Edit15", f.cuenta.dc);
    poner("Edit16", f.cuenta.cuenta), poner("Edit17", f.cuenta.iban);
    poner("Edit24", f.serie), poner("Edit25", f.numero);
    Control<EditFecha>(v, u"FechaFactura"_s)->setDate(AQDate(f.fechaFactura));
    Control<EditFecha>(v, u"FechaVencimiento"_s)->setDate(AQDate(f.fechaVencimiento));
    v.Lineas().Modelo().CambiarEnBloque([&f](invoice::Memoria& m) {
        m.Vaciar();
        for (const invoice::InvoiceLine& linea : f.lineas) {
            m.Anadir();
            m.Modificar([&linea](invoice::InvoiceLine& l) { l = linea; });
            m.Guardar();
        }
    });
}

// Parties, numbering and account that the check lets through, without units or lines, for the tests of what follows it.
invoice::Invoice FacturaValida()
{
    invoice::Invoice f = prueba::FacturaCompleta();
    f.unidades = {};
    f.lineas.clear();
    f.totales = {};
    f.fechaFactura = std::chrono::year {2025} / std::chrono::March / 1;
    f.fechaVencimiento = std::chrono::year {2025} / std::chrono::March / 31;
    return f;
}

// The window with FacturaValida() and no line.
void DatosValidos(VentanaPrincipal& v)
{
    PonerFactura(v, FacturaValida());
}

} // namespace

class PruebaGenerar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FallarConAvisos();
    }

    void sinEntidadSoloAvisa()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFirmador);
        for (const QString& n : {u"Edit14"_s, u"Edit15"_s, u"Edit16"_s, u"Edit17"_s, u"Edit11"_s, u"Edit25"_s})
            s.Edit(n)->setText(u"1234"_s);
        s.LineaSinGuardar();
        s.entorno.respuestasFichero = {s.Ruta(u"F001.XML"_s)};
        s.Generar();
        QCOMPARE(s.Metodos(), QStringList {u"Avisar"_s});
        QCOMPARE(s.entorno.llamadas.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(s.entorno.llamadas.at(0).texto, kSinBanco);
        QVERIFY(QDir(s.carpeta.path()).isEmpty());
    }

    void dialogoGuardaYFirma()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFirmador);
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        const QString destino = s.Ruta(u"F001.XML"_s);
        s.entorno.respuestasFichero = {destino};
        s.entorno.respuestasConfirmar = {true};
        s.entorno.respuestasEjecutar = {{true, {}}};
        const QString propuesto = QString::fromStdString(s.ventana.Factura().NombrePropuesto());
        s.Generar();

        // Where the document went is said with the offer to sign it, and where the signed copy went after.
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroGuardar"_s, u"Confirmar"_s, u"Ejecutar"_s, u"Informar"_s}));
        const LlamadaEntorno& dialogo = s.entorno.llamadas.at(0);
        QCOMPARE(dialogo.filtros, QStringList {u"Facturas Electrónicas sin Firmar (*.XML)"_s});
        QCOMPARE(dialogo.extension, u"XML"_s);
        // The name comes from the series and the number.
        QCOMPARE(dialogo.anterior, propuesto);
        QVERIFY(dialogo.anterior.endsWith(QString::fromStdString(FacturaValida().numero) + u".XML"_s));
        QCOMPARE(s.entorno.llamadas.at(1).texto,
            Emitida(QString::fromStdString(registro::NumSerie(FacturaValida())), destino));
        QCOMPARE(s.entorno.llamadas.at(3).texto, u"Copia firmada en\n%1"_s.arg(s.Ruta(u"F001.XSIG"_s)));
        // The line still being edited was stored first, and the totals follow it.
        const std::string documento = LeerFichero(destino);
        QVERIFY(Contiene(documento, "<ItemDescription>Revisión</ItemDescription>"));
        QVERIFY(Contiene(documento, "<InvoiceTotal>24.20</InvoiceTotal>"));
        QVERIFY(Contiene(documento, "<InstallmentAmount>24.20</InstallmentAmount>"));
        const signing::Orden& orden = s.entorno.ordenes.at(0);
        QCOMPARE(orden.argumentos,
            (std::vector<std::string> {"Sign", "-certgui", "-i", destino.toStdString(), "-o",
                s.Ruta(u"F001.XSIG"_s).toStdString(), "-format", "FACTURAE"}));

        // The invoice is in the register, and the number field offers the next one of its series.
        const auto reg = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(s.entorno));
        QVERIFY(reg->Buscar(registro::NumSerie(FacturaValida())));
        QCOMPARE(s.Texto(u"Edit25"_s).toStdString(), *reg->SiguienteNumero(FacturaValida().serie));
        QVERIFY(s.Texto(u"Edit25"_s) != QString::fromStdString(FacturaValida().numero));

        // The next invoice's name, in the folder of the last save; cancelling writes and signs nothing.
        s.Edit(u"Edit25"_s)->setText(u"99"_s);
        s.Generar();
        QCOMPARE(s.Metodos().size(), 5);
        QCOMPARE(s.entorno.llamadas.at(4).anterior,
            s.carpeta.path() + u'/' + QString::fromStdString(s.ventana.Factura().NombrePropuesto()));
        QVERIFY(s.entorno.llamadas.at(4).anterior.endsWith(u"99.XML"_s));
        QCOMPARE(LeerFichero(destino), documento);

        // A name that is there already is replaced only when the user says so, the signed copy named too.
        s.entorno.respuestasFichero = {destino};
        s.entorno.respuestasConfirmar = {false};
        s.Generar();
        QVERIFY(s.entorno.llamadas.back().texto.startsWith(
            u"Ya existe el documento\n%1\ny su copia firmada"_s.arg(destino)));
        QCOMPARE(LeerFichero(destino), documento);
    }

    // A folder of blanks is no outside signer here: the certificate dialog is offered, and cancelling it keeps
    // the unsigned document.
    void carpetaDeBlancosOfreceElCertificado()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", "[AUTOFIRMA]\nRUTAPROGRAMA=\" \t \"\nPROGRAMA=AutoFirma\n");
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        s.entorno.respuestasFichero = {s.Ruta(u"F001.XML"_s)};
        s.entorno.respuestasConfirmar = {true};
        s.Generar();
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroGuardar"_s, u"Confirmar"_s, u"Mostrar"_s, u"Informar"_s}));
        QCOMPARE(s.entorno.llamadas.at(2).texto, u"FormCertificado"_s);
        QVERIFY(s.entorno.llamadas.at(3).texto.contains(s.Ruta(u"F001.XML"_s) + u" queda sin firmar."_s));
        QCOMPARE(QDir(s.carpeta.path()).entryList(QDir::Files), (QStringList {u"F001.pdf"_s, u"F001.XML"_s}));
    }

    void firmaConCertificadoTrasGenerar()
    {
        QTemporaryDir carpetaPki;
        prueba::Pki pki(carpetaPki.path().toStdString());
        pki.Certificado("emisor", "/CN=Talleres Díaz S.L./organizationIdentifier=VATES-B27000001/C=ES", 2);
        const QString p12
            = QString::fromStdString(pki.Pkcs12("emisor", "clave", prueba::Pki::Cifrado::Actual, "emisor.pfx"));
        Escena s;
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        const QString destino = s.Ruta(u"F001.XML"_s);
        s.entorno.respuestasFichero = {destino, p12};
        s.entorno.respuestasConfirmar = {true};
        s.entorno.respuestasDialogo.push_back([](QDialog& d) {
            // Shown, as a modal run would: Enter in the password field presses the default button, "Firmar".
            d.show();
            QTest::mouseClick(Control<QToolButton>(d, u"BotonCertificado"_s), Qt::LeftButton);
            QTest::keyClicks(Control<QLineEdit>(d, u"EditClave"_s), u"clave"_s);
            QTest::keyClick(Control<QLineEdit>(d, u"EditClave"_s), Qt::Key_Return);
            return d.result();
        });
        s.Generar();
        QCOMPARE(s.Metodos(),
            (QStringList {u"FicheroGuardar"_s, u"Confirmar"_s, u"Mostrar"_s, u"FicheroAbrir"_s, u"Informar"_s}));
        const signing::Verificacion v = signing::VerificarFirma(s.Ruta(u"F001.XSIG"_s).toStdString(), {pki.Ca()});
        QVERIFY2(v.Correcta(), signing::Informe(v).c_str());
        QCOMPARE(v.certificado.nif, std::string("B27000001"));
        QVERIFY(Contiene(LeerFichero(s.Ruta(u"F001.XSIG"_s)), "<ItemDescription>Revisión</ItemDescription>"));
    }

    void junteAlFicheroImportado()
    {
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFirmador);
        s.ImportarDe(s.carpeta.path(), u"F001"_s);
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        s.Edit(u"Edit25"_s)->setText(u"1"_s);
        s.Generar();
        const QString destino = s.Ruta(u"F001.XML"_s);
        QVERIFY(Contiene(LeerFichero(destino), "<InvoiceNumber>1</InvoiceNumber>"));
        // No dialog; where it went is said, and signing offered (declined here).
        QCOMPARE(s.Metodos(), QStringList {u"Confirmar"_s});
        QCOMPARE(
            s.entorno.llamadas.at(0).texto, Emitida(QString::fromStdString(FacturaValida().serie) + u"-1"_s, destino));

        // The next one there asks before replacing it.
        s.Edit(u"Edit25"_s)->setText(u"2"_s);
        s.entorno.respuestasConfirmar = {false};
        s.Generar();
        QVERIFY(Contiene(LeerFichero(destino), "<InvoiceNumber>1</InvoiceNumber>"));
        s.entorno.respuestasConfirmar = {true, false};
        s.Generar();
        QVERIFY(Contiene(LeerFichero(destino), "<InvoiceNumber>2</InvoiceNumber>"));
        QCOMPARE(s.Metodos(), (QStringList(4, u"Confirmar"_s)));
        QCOMPARE(s.entorno.llamadas.at(1).texto,
            u"Ya existe el documento\n%1\n\nSu copia en PDF\n%2\nse reemplazará también.\n\n¿Desea reemplazarlo?"_s.arg(
                destino, s.Ruta(u"F001.pdf"_s)));
        QCOMPARE(QDir(s.carpeta.path()).entryList(QDir::Files), (QStringList {u"F001.pdf"_s, u"F001.XML"_s}));
    }

    void escrituraQueFalla_data()
    {
        QTest::addColumn<bool>("importado");
        QTest::newRow("dialogo") << false;
        QTest::newRow("junto a la importacion") << true;
    }

    void escrituraQueFalla()
    {
        QFETCH(bool, importado);
        Escena s;
        s.entorno.Escribir("Registro.Ini", kFirmador);
        const QString falta = s.Ruta(u"no existe"_s);
        if (importado) {
            // Imported from a folder that is gone by the time the document is written.
            s.ImportarDe(falta, u"F001"_s);
            QVERIFY(QDir(falta).removeRecursively());
        }
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        if (!importado) {
            s.entorno.respuestasFichero = {falta + u"/F001.XML"_s};
        }
        s.Generar();
        const auto errores = s.entorno.De(u"MostrarError"_s);
        QCOMPARE(errores.size(), std::size_t {1});
        QCOMPARE(errores.at(0).titulo, u"Brasvel"_s);
        QVERIFY(!errores.at(0).texto.isEmpty());
        QCOMPARE(errores.at(0).texto, u"No se puede escribir '"_s + falta + u"/F001.XML': no existe la carpeta"_s);
        QVERIFY(s.entorno.ordenes.empty());
        QVERIFY(QDir(s.carpeta.path()).entryList(QDir::Files).isEmpty());
    }

    // Nothing is written, an existing file stays as it was and one message lists every problem, as the window
    // names the fields; before any file name is asked for.
    void facturasRechazadas()
    {
        struct Caso
        {
            const char* nombre;
            std::function<void(Escena&)> cambiar;
            QString mensaje;
        };
        const auto edit = [](const char* nombre, const char* texto) {
            return [=](Escena& s) { s.Edit(QString::fromLatin1(nombre))->setText(QString::fromUtf8(texto)); };
        };
        const auto celda = [](int columna, const QString& texto) {
            return [=](Escena& s) {
                LineasModel& m = s.ventana.Lineas().Modelo();
                m.setData(m.index(0, columna), texto);
                m.Guardar();
            };
        };
        const QString cabecera = u"La factura no se ha generado; corrija lo siguiente:\n"_s;
        const Caso casos[] = {
            {"provincia larga", edit("Edit12", "Santa Cruz de Tenerife"),
                u"Cliente — Provincia: como máximo 20 caracteres; tiene 22"_s},
            {"emisor sin nombre ni NIF",
                [&](Escena& s) {
                    edit("Edit1", "")(s);
                    edit("Edit6", "")(s);
                },
                u"Mis Datos — R.Social: no puede quedar vacío\nMis Datos — N.I.F./C.I.F.: no puede quedar vacío"_s},
            {"sin lineas", [](Escena& s) { s.ventana.Lineas().Modelo().Vaciar(); },
                u"Detalle Factura: la factura no tiene ninguna línea"_s},
            {"descuento negativo", celda(LineasModel::Dto, u"-5"_s),
                u"Detalle Factura — línea 1, DTO %: el descuento no puede ser negativo; es -5"_s},
            {"administracion sin unidad",
                [&](Escena& s) {
                    s.ventana.Factura().PonerAdministracion(true);
                    s.ventana.Factura().PonerUnidades({"L01150001", "", "L01150002", "", "", ""});
                },
                u"Cliente — Admón. del estado., unidad tramitadora (código): una administración necesita los tres "
                u"códigos"_s},
            {"sin numero y año de tres cifras",
                [&](Escena& s) {
                    edit("Edit25", "")(s);
                    Control<EditFecha>(s.ventana, u"FechaFactura"_s)->setDate(QDate(999, 12, 31));
                },
                u"Forma de Pago — Número Factura: no puede quedar vacío\nForma de Pago — Fecha: el año debe tener "
                u"cuatro cifras; es 999"_s},
            {"iban corto", edit("Edit17", "ES12"),
                u"Forma de Pago — IBAN: como mínimo 5 caracteres; tiene 4\nForma de Pago — IBAN: Cuenta bancaria: el "
                u"IBAN ES12 no es el de la cuenta, que es ES2921000001061234567890"_s},
            {"digitos de control equivocados", edit("Edit15", "99"),
                u"Forma de Pago — IBAN: Cuenta bancaria: los dígitos de control 99 no corresponden a la entidad, la "
                u"oficina y la cuenta; deberían ser 06. Revise la cuenta\nForma de Pago — IBAN: Cuenta bancaria: el "
                u"IBAN ES2921000001061234567890 no es el de la cuenta, que es ES8321000001991234567890"_s},
            {"precio de un billon", celda(LineasModel::Precio, u"1000000000000"_s),
                u"Detalle Factura — línea 1, PRECIO: debe quedar por debajo de 1.000.000.000.000 en valor absoluto; "
                u"es 1000000000000\nDetalle Factura — línea 1, IMPORTE: el importe debe quedar por debajo de "
                u"1.000.000.000.000 en valor absoluto; es 2.000.000.000.000,00"_s},
        };
        for (const Caso& c : casos) {
            for (const bool importado : {true, false}) {
                const QByteArray nombre = QByteArray(c.nombre) + (importado ? " (junto)" : " (dialogo)");
                Escena s;
                if (importado) s.ImportarDe(s.carpeta.path(), u"F001"_s);
                DatosValidos(s.ventana);
                s.LineaSinGuardar();
                s.ventana.Lineas().PrepararRecorrido();
                c.cambiar(s);
                const QString existente = s.Ruta(u"F001.XML"_s);
                {
                    QFile f(existente);
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write("contenido anterior");
                }
                if (!importado) s.entorno.respuestasFichero = {existente};
                s.Generar();
                QVERIFY2(s.Metodos() == QStringList {u"MostrarProblemas"_s}, nombre.constData());
                QCOMPARE(s.entorno.llamadas.at(0).titulo, u"Brasvel"_s);
                QCOMPARE(s.entorno.llamadas.at(0).texto, cabecera + c.mensaje);
                QVERIFY2(LeerFichero(existente) == "contenido anterior", nombre.constData());
                QCOMPARE(QDir(s.carpeta.path()).entryList(QDir::Files), QStringList {u"F001.XML"_s});
            }
        }
    }

    // Thirty lines with the same fault make one entry naming them, beside the other problems, all in one list.
    void problemasAgrupados()
    {
        Escena s;
        invoice::Invoice f = FacturaValida();
        f.comprador.provincia = "Santa Cruz de Tenerife";
        for (int i = 0; i < 30; ++i)
            f.lineas.push_back(prueba::Linea(1, 10, i == 7 ? -2 : i % 10 == 4 ? 0 : -5, 21));
        PonerFactura(s.ventana, f);
        s.Generar();
        QCOMPARE(s.Metodos(), QStringList {u"MostrarProblemas"_s});
        const ListaAvisos& lista = s.entorno.listas.at(0);
        QCOMPARE(lista.cabecera, u"La factura no se ha generado; corrija lo siguiente:"_s);
        QCOMPARE(lista.problemas,
            (QStringList {u"Cliente — Provincia: como máximo 20 caracteres; tiene 22"_s,
                u"Detalle Factura — líneas 1 a 4, 6 a 14, 16 a 24 y 26 a 30, DTO %: el descuento no puede ser "
                u"negativo"_s}));
    }

    // A pasted control character is left out of the document, which is issued, and the field is named.
    void caracteresQuitadosSeDicen()
    {
        Escena s;
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        LineasModel& m = s.ventana.Lineas().Modelo();
        m.setData(m.index(0, LineasModel::Descripcion), u"Revi\u0001sión"_s);
        const QString destino = s.Ruta(u"F001.XML"_s);
        s.entorno.respuestasFichero = {destino};
        s.Generar();
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroGuardar"_s, u"MostrarProblemas"_s, u"Confirmar"_s}));
        const ListaAvisos& lista = s.entorno.listas.at(0);
        QVERIFY(lista.tipo == ListaAvisos::Tipo::Informacion);
        QCOMPARE(lista.cabecera, u"El documento se ha escrito sin algunos caracteres que no admite:"_s);
        QCOMPARE(lista.problemas,
            QStringList {u"Detalle Factura — línea 1, DESCRIPCIÓN: se han quitado los caracteres de control o "
                         u"ilegibles, que el documento no admite; era 1"_s});
        QVERIFY(Contiene(LeerFichero(destino), "<ItemDescription>Revisión</ItemDescription>"));
    }

    // At first use the register is made for the environment the user says, production unless they say test.
    void primeraEmisionPreguntaElEntorno_data()
    {
        QTest::addColumn<bool>("pruebas");
        QTest::newRow("produccion") << false;
        QTest::newRow("pruebas") << true;
    }

    void primeraEmisionPreguntaElEntorno()
    {
        QFETCH(bool, pruebas);
        Escena s(false);
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        const QString destino = s.Ruta(u"F001.XML"_s);
        s.entorno.respuestasFichero = {destino};
        s.entorno.respuestasConfirmar = {pruebas, false};
        s.Generar();
        QCOMPARE(s.Metodos(), (QStringList {u"PreguntarSiNo"_s, u"FicheroGuardar"_s, u"Confirmar"_s}));
        const QString ruta = AQString(importacion::ui::RutaRegistro(s.entorno));
        QVERIFY(s.entorno.llamadas.at(0).texto.contains(ruta));
        QVERIFY(s.entorno.llamadas.at(0).texto.contains(u"¿Es este registro para el entorno de PRUEBAS?"_s));
        const auto reg = registro::RegistroFacturas::Abrir(ARuta(ruta));
        QCOMPARE(reg->EntornoRegistro(), pruebas ? registro::Entorno::Pruebas : registro::Entorno::Produccion);
        QVERIFY(reg->Buscar(registro::NumSerie(FacturaValida())));
        QVERIFY(Contiene(LeerFichero(destino), "<InvoiceNumber>"));
    }

    // A number issued before, and a register that cannot be opened, end before the save dialog: nothing is
    // issued or written.
    void emisionRechazadaPorElRegistro()
    {
        Escena s;
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        s.entorno.respuestasFichero = {s.Ruta(u"F001.XML"_s)};
        s.Generar();
        const std::string numSerie = registro::NumSerie(FacturaValida());
        s.Edit(u"Edit25"_s)->setText(QString::fromStdString(FacturaValida().numero));
        s.entorno.llamadas.clear();
        s.entorno.respuestasFichero = {s.Ruta(u"F002.XML"_s)};
        s.Generar();
        QCOMPARE(s.Metodos(), QStringList {u"Avisar"_s});
        QCOMPARE(s.entorno.llamadas.at(0).texto,
            u"La factura %1 ya se emitió el 01/03/2025.\n\nCambie el número para emitir otra."_s.arg(
                QString::fromStdString(numSerie)));
        QVERIFY(!QFile::exists(s.Ruta(u"F002.XML"_s)));

        Escena t(false);
        t.entorno.Escribir("Facturas.db", std::string(4096, 'x'));
        DatosValidos(t.ventana);
        t.LineaSinGuardar();
        t.entorno.respuestasFichero = {t.Ruta(u"F001.XML"_s)};
        t.Generar();
        QVERIFY2(t.Metodos() == QStringList {u"MostrarError"_s}, qPrintable(t.Metodos().join(u' ')));
        QVERIFY(!t.entorno.llamadas.at(0).texto.isEmpty());
        QVERIFY(QDir(t.carpeta.path()).isEmpty());
    }

    void retencionQueNoEsUnNumero()
    {
        Escena s;
        s.Edit(u"Edit13"_s)->setText(u"2100"_s);
        Control<QComboBox>(s.ventana, u"ComboBox1"_s)->setEditText(u"quince"_s);
        s.entorno.respuestasFichero = {s.Ruta(u"F001.XML"_s)};
        s.Generar();
        // Before any file name is asked for, naming the field.
        QCOMPARE(s.Metodos(), QStringList {u"MostrarError"_s});
        QCOMPARE(s.entorno.llamadas.at(0).titulo, u"Brasvel"_s);
        QCOMPARE(s.entorno.llamadas.at(0).texto,
            u"I.R.P.F.: 'quince' no es un porcentaje de retención válido (de 0 a 99,99)"_s);
        QVERIFY(QDir(s.carpeta.path()).isEmpty());
    }

    void mismoDocumentoQueLaLineaDeOrdenes()
    {
        const QByteArray bin = qgetenv("BRASVEL_BIN");
        const QByteArray datos = qgetenv("BRASVEL_TEST_DATA");
        if (bin.isEmpty() || datos.isEmpty()) QSKIP("BRASVEL_BIN or BRASVEL_TEST_DATA not set");
        Escena s;
        // Dated on a day the register takes.
        const QString importacion = s.Ruta(u"Factura 7.ini"_s);
        std::string texto = LeerFichero(QString::fromLocal8Bit(datos) + u"/import/completa.ini"_s);
        for (std::size_t i = texto.find("/2021"); i != std::string::npos; i = texto.find("/2021", i))
            texto.replace(i, 5, "/2025");
        {
            QFile f(importacion);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(texto.data(), static_cast<qint64>(texto.size()));
        }

        const QString cli = s.Ruta(u"cli.XML"_s);
        QProcess proceso;
        proceso.start(QString::fromLocal8Bit(bin) + u"/brasvel-cli"_s,
            {u"issue"_s, importacion, u"-o"_s, cli, u"--register"_s, s.Ruta(u"cli.db"_s)});
        QVERIFY(proceso.waitForFinished(-1));
        QVERIFY2(proceso.exitCode() == 0, proceso.readAllStandardError().constData());

        // The same file imported into the window, written by the window beside it.
        s.Importar(importacion);
        s.Generar();
        QCOMPARE(s.Metodos(), QStringList {u"Confirmar"_s});

        const std::string ventana = LeerFichero(s.Ruta(u"Factura 7.XML"_s));
        QVERIFY(Contiene(ventana, "<InvoiceNumber>0042</InvoiceNumber>"));
        QVERIFY(Contiene(ventana, "<AdministrativeCentres>"));
        QCOMPARE(ventana, LeerFichero(cli));

        // Its PDF copy beside it, the one brasvel-cli makes of the same issued invoice.
        const std::filesystem::path registro = importacion::ui::RutaRegistro(s.entorno);
        const std::string numSerie = registro::RegistroFacturas::Abrir(registro)->Listar().at(0).numSerie;
        const auto copia = CopiaDeLaLineaDeOrdenes(registro, numSerie, s.Ruta(u"cli.pdf"_s));
        QVERIFY2(copia->codigo == 0, copia->salida.c_str());
        const std::string pdf = LeerFichero(s.Ruta(u"Factura 7.pdf"_s));
        QVERIFY(pdf.starts_with("%PDF-"));
        QCOMPARE(pdf, LeerFichero(s.Ruta(u"cli.pdf"_s)));
    }

    // A copy that cannot be made leaves the invoice issued and its document written, and says where to make it
    // again; it is made there. Replacing a copy is asked first, and declining issues nothing.
    void copiaQueFalla()
    {
        Escena s;
        DatosValidos(s.ventana);
        s.LineaSinGuardar();
        const QString destino = s.Ruta(u"F001.XML"_s);
        const QString pdf = s.Ruta(u"F001.pdf"_s);
        // A folder where the copy would go: it can be neither replaced nor written over.
        QVERIFY(QDir().mkpath(pdf + u"/dentro"_s));
        const QString pregunta = u"Ya existe la copia en PDF\n%1\n\n¿Desea reemplazarla?"_s.arg(pdf);
        s.entorno.respuestasFichero = {destino};
        s.Generar();
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroGuardar"_s, u"Confirmar"_s}));
        QCOMPARE(s.entorno.llamadas.at(1).texto, pregunta);
        const auto reg = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(s.entorno));
        QVERIFY(reg->Listar().empty());
        QVERIFY(!QFile::exists(destino));

        s.entorno.llamadas.clear();
        s.entorno.respuestasFichero = {destino};
        s.entorno.respuestasConfirmar = {true, false};
        s.Generar();
        QCOMPARE(s.Metodos(), (QStringList {u"FicheroGuardar"_s, u"Confirmar"_s, u"Confirmar"_s}));
        const QString numSerie = QString::fromStdString(registro::NumSerie(FacturaValida()));
        const QString mensaje = s.entorno.llamadas.at(2).texto;
        const QString inicio = u"La factura %1 se ha emitido y su documento se ha guardado en\n%2\n\n"
                               u"Su copia en PDF no se ha podido hacer:\n"_s.arg(numSerie, destino);
        QVERIFY2(mensaje.startsWith(inicio), qPrintable(mensaje));
        QVERIFY2(mensaje.contains(pdf), qPrintable(mensaje));
        QVERIFY2(mensaje.endsWith(u".\nPuede hacerla de nuevo desde «Facturas emitidas».\n\n¿Desea firmarla ahora?"_s),
            qPrintable(mensaje));
        QVERIFY(reg->Buscar(numSerie.toStdString()));
        QVERIFY(Contiene(LeerFichero(destino), "<InvoiceNumber>"));
        QVERIFY(QFileInfo(pdf).isDir());

        // Made again from the list of issued invoices once the way is clear.
        QVERIFY(QDir(pdf).removeRecursively());
        s.entorno.respuestasDialogo.push_back([&](QDialog& d) {
            Control<QTableView>(d, u"TablaEmitidas"_s)->selectRow(0);
            s.entorno.respuestasFichero = {pdf};
            Control<QPushButton>(d, u"BotonPdf"_s)->click();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(Control<QToolButton>(s.ventana, u"BotonEmitidas"_s), Qt::LeftButton);
        QVERIFY(LeerFichero(pdf).starts_with("%PDF-"));
    }
};

QTEST_MAIN(PruebaGenerar)
#include "generar.moc"
