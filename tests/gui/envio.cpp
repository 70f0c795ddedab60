// Sending the billing records from the windows, to a server of our own on 127.0.0.1: a slow answer while the window
// goes on working, the status bar and "Facturas emitidas" with the answers, a rejected record corrected there, the
// password asked once per run and again when it is wrong, no certificate said, and a stopped queue resumed.

#include "agency/ui/EnvioVentana.h"
#include "core/Agencia.h"
#include "core/Pki.h"
#include "core/ServidorAgencia.h"
#include "edicion/FacturaEnEdicion.h"
#include "gui/Avisos.h"
#include "gui/Controles.h"
#include "gui/EscenaPrincipal.h"
#include "gui/FakeEntorno.h"
#include "gui/Ficheros.h"
#include "import/ui/GenerarVentana.h"
#include "register/Emitidas.h"
#include "settings/Registro.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;
using prueba::ServidorAgencia;

namespace {

enum ColumnaEnvio { kEnvio = 7, kCodigo = 8, kMensaje = 9 };

// An import file of invoice F-`numero`, dated 02/06/2025, to `comprador`.
std::string Ini(const std::string& numero, const std::string& comprador = "Cliente & Hijos S.A.")
{
    return "[DATOS_GENERALES]\nSERIE=F\nFACTURA=" + numero
        + "\nFECHA=02/06/2025\nLINEAS=1\n[VENDEDOR]\nENTIDAD=2100\nOFICINA=0001\nDC=06\nCUENTA=1234567890\n"
          "PERSONA=J\nNOMBRE=Talleres Díaz S.L.\nDIRECCION=Rúa Nova, 12\nCP=27001\nPOBLACION=Lugo\nPROVINCIA=Lugo\n"
          "NIF=B27000001\n[COMPRADOR]\nPERSONA=J\nNOMBRE="
        + comprador
        + "\nDIRECCION=Praza Maior, 1\nCP=15001\nPOBLACION=A Coruña\nPROVINCIA=A Coruña\nNIF=A15000001\n[LINEAS]\n"
          "NOMBRE1=Servicio\nPRECIO1=10,35\nCANTIDAD1=2\nDTO1=0\nIVA1=21\n";
}

// The agency's side: answers each record as `decidir` says, or with a fault; when told, holds a request until the
// test lets it go, or 10 s pass.
struct Agencia
{
    std::mutex mutex;
    std::condition_variable aviso;
    bool retener = false;
    bool retenida = false;
    bool soltada = false;
    bool agotada = false; // the 10 s passed before the test let it go
    std::string fallo; // a Client fault with these words instead of the answers
    std::function<prueba::Contestacion(const prueba::RegistroRecibido&)> decidir
        = [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; };

    ServidorAgencia::Contestar Atender(const ServidorAgencia::Peticion& p)
    {
        std::unique_lock bloqueo(mutex);
        if (retener) {
            retener = false;
            retenida = true;
            agotada = !aviso.wait_for(bloqueo, std::chrono::seconds(10), [this] { return soltada; });
        }
        if (!fallo.empty())
            return {ServidorAgencia::Contestar::Accion::Responder, 500, prueba::FalloSoap("Client", fallo)};
        return {ServidorAgencia::Contestar::Accion::Responder, 200, prueba::RespuestaAgencia(p.cuerpo, decidir, 0)};
    }
    bool Retenida()
    {
        std::lock_guard bloqueo(mutex);
        return retenida;
    }
    void Soltar()
    {
        {
            std::lock_guard bloqueo(mutex);
            soltada = true;
        }
        aviso.notify_all();
    }
};

// The certificates, made once for the whole program.
QTemporaryDir* g_carpetaPki = nullptr;
prueba::Pki* g_pki = nullptr;
fs::path g_p12;

struct Escena : EscenaPrincipal
{
    QTemporaryDir ficheros;
    Agencia agencia;
    std::unique_ptr<ServidorAgencia> servidor;
    std::unique_ptr<registro::RegistroFacturas> registro;

    Escena()
    {
        entorno.hoyFijo = QDate(2025, 6, 10);
        registro = registro::RegistroFacturas::Abrir(importacion::ui::RutaRegistro(entorno), true);
        const fs::path& c = g_pki->Carpeta();
        servidor = std::make_unique<ServidorAgencia>(c / "servidor.pem", c / "servidor.key", g_pki->Ca(),
            [this](const ServidorAgencia::Peticion& p) { return agencia.Atender(p); });
        ventana.Envio().Dirigir(servidor->Direccion(), g_pki->Ca());
    }
    ~Escena()
    {
        agencia.Soltar();
    }

    fs::path Fichero(const std::string& nombre, const std::string& contenido) const
    {
        const fs::path ruta = fs::path(ficheros.path().toStdString()) / nombre;
        std::ofstream(ruta, std::ios::binary) << contenido;
        return ruta;
    }
    void Emitir(const std::string& numero)
    {
        std::string error;
        std::vector<facturae::Problema> numeros;
        const auto f = edicion::FacturaImportada(entorno.Ubicaciones().ajustes, Fichero(numero + ".ini", Ini(numero)),
            "0", {std::chrono::year {2025}, std::chrono::June, std::chrono::day {10}}, error, numeros);
        if (!f || !numeros.empty()) qFatal("import: %s", error.c_str());
        registro->Emitir(*f, std::chrono::system_clock::now());
    }
    // The certificate signing uses, as "Firmar Factura" leaves it.
    void ConCertificado()
    {
        std::string error;
        if (!settings::GuardarCertificado(entorno.Ubicaciones().ajustes, g_p12.string(), error))
            qFatal("%s", error.c_str());
    }
    QString Estado() const
    {
        return C<QLabel>(u"EstadoEnvio"_s)->text();
    }
    // How often the password was asked.
    int Preguntas() const
    {
        int n = 0;
        for (const LlamadaEntorno& l : entorno.De(u"Mostrar"_s))
            n += l.texto == u"DialogoClaveEnvio"_s;
        return n;
    }
    // "Facturas emitidas" from the bar, `f` driving the list as a user would.
    void Lista(const std::function<void(QDialog&)>& f)
    {
        entorno.respuestasDialogo.push_back([f](QDialog& d) {
            f(d);
            return int(QDialog::Rejected);
        });
        Pulsar(u"BotonEmitidas"_s);
    }
};

// The password dialog answered with each of `claves` in turn until one opens the certificate; with `elegir`, the
// certificate file is picked first through the dialog's button.
std::function<int(QDialog&)> Clave(FakeEntorno& entorno, QStringList claves, bool elegir = false)
{
    return [&entorno, claves, elegir](QDialog& d) {
        // Not shown: the prompt at start-up comes while the main window is still becoming the active one.
        if (elegir) {
            entorno.respuestasFichero.push_back(QString::fromStdString(g_p12.string()));
            QTest::mouseClick(Control<QToolButton>(d, u"BotonCertificado"_s), Qt::LeftButton);
        }
        auto* clave = Control<QLineEdit>(d, u"EditClave"_s);
        if (clave->echoMode() != QLineEdit::Password) return int(QDialog::Rejected);
        for (const QString& c : claves) {
            clave->clear();
            QTest::keyClicks(clave, c);
            Control<QPushButton>(d, u"BotonEnviar"_s)->click();
            if (d.result() == QDialog::Accepted) break;
        }
        return d.result();
    };
}

// The status bar after a round: nothing or `pendientes` waiting, and the last answer at some time today.
bool Ultimo(const QString& estado, int pendientes, const QString& cuentas)
{
    return QRegularExpression(
        u"^Registros pendientes de enviar: %1 · Último envío: \\d\\d:\\d\\d, %2$"_s.arg(pendientes)
            .arg(QRegularExpression::escape(cuentas)))
        .match(estado)
        .hasMatch();
}

QStringList Columna(QDialog& d, int columna)
{
    const QAbstractItemModel* m = Control<QTableView>(d, u"TablaEmitidas"_s)->model();
    QStringList r;
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, columna).data().toString();
    return r;
}

} // namespace

class PruebaEnvio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        g_carpetaPki = new QTemporaryDir;
        g_pki = new prueba::Pki(fs::path(g_carpetaPki->path().toStdString()));
        g_pki->Certificado("servidor", "/CN=127.0.0.1/O=Agencia de pruebas", 2);
        g_pki->Certificado("cliente", "/CN=Talleres Diaz/serialNumber=IDCES-B27000001", 3);
        g_p12 = g_pki->Pkcs12("cliente", "clave", prueba::Pki::Cifrado::Actual, "cliente.p12");
    }
    void cleanupTestCase()
    {
        delete g_pki;
        delete g_carpetaPki;
    }
    void init()
    {
        FallarConAvisos();
    }

    // The agency takes its time: the window goes on working, says what it is doing, and then shows the answers in
    // the status bar and in "Facturas emitidas", where the rejected record is corrected and sent again.
    void respuestaLentaSinBloquearLaVentana()
    {
        Escena s;
        s.Emitir("1");
        s.Emitir("2");
        s.ConCertificado();
        s.agencia.retener = true;
        s.agencia.decidir = [](const prueba::RegistroRecibido& r) {
            if (r.numSerie == "F-2") return prueba::Contestacion {"Incorrecto", 1100, "Valor del NIF incorrecto", ""};
            return prueba::Contestacion {};
        };
        s.entorno.respuestasDialogo.push_back(Clave(s.entorno, {u"clave"_s}));
        QVERIFY(s.Mostrar());

        QTRY_VERIFY(s.agencia.Retenida());
        // While the server holds the answer, the window takes the thread's news and the user's keys.
        QTRY_VERIFY2(s.Estado().contains(u"Enviando 2 registros a la Agencia Tributaria"_s), qPrintable(s.Estado()));
        QVERIFY(s.Estado().startsWith(u"Registros pendientes de enviar: 2"_s));
        auto* comprador = s.Edit(u"Edit8"_s);
        comprador->setFocus();
        QTest::keyClicks(comprador, u"Otro cliente"_s);
        QCOMPARE(comprador->text(), u"Otro cliente"_s);
        s.agencia.Soltar();

        QTRY_VERIFY2(Ultimo(s.Estado(), 0, u"1 correcto, 1 incorrecto"_s), qPrintable(s.Estado()));
        QVERIFY(!s.agencia.agotada);
        QCOMPARE(s.servidor->Recibidas().size(), std::size_t {1});

        const fs::path corregida = s.Fichero("corregida.ini", Ini("2", "Cliente e Fillos S.A."));
        bool vista = false;
        s.Lista([&](QDialog& d) {
            QCOMPARE(Columna(d, kEnvio), (QStringList {u"Correcto"_s, u"Incorrecto"_s}));
            QCOMPARE(Columna(d, kCodigo), (QStringList {QString(), u"1100"_s}));
            QCOMPARE(Columna(d, kMensaje), (QStringList {QString(), u"Valor del NIF incorrecto"_s}));
            auto* tabla = Control<QTableView>(d, u"TablaEmitidas"_s);
            tabla->selectRow(1);
            s.entorno.respuestasDialogo.push_back([&](QDialog& v) {
                const QString texto = Control<QPlainTextEdit>(v, u"TextoFactura"_s)->toPlainText();
                vista = texto.contains(u"Envío a la Agencia Tributaria (registro de alta): Incorrecto"_s)
                    && texto.contains(u"Respuesta de la Agencia: 1100 Valor del NIF incorrecto"_s);
                return int(QDialog::Rejected);
            });
            Control<QPushButton>(d, u"BotonVer"_s)->click();

            // Corrected from the invoice's corrected import file; the new record goes at once and its answer shows.
            s.agencia.decidir = [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; };
            s.entorno.respuestasConfirmar = {true};
            s.entorno.respuestasFichero = {QString::fromStdString(corregida.string())};
            Control<QPushButton>(d, u"BotonCorregir"_s)->click();
            QCOMPARE(Columna(d, kEnvio), (QStringList {u"Correcto"_s, u"Pendiente"_s}));
            QTRY_COMPARE(Columna(d, kEnvio), (QStringList {u"Correcto"_s, u"Correcto"_s}));
            QCOMPARE(Columna(d, kCodigo), (QStringList {QString(), QString()}));
            // The chosen row stays chosen through the refresh.
            QCOMPARE(tabla->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(tabla->selectionModel()->selectedRows().front().row(), 1);
        });
        QVERIFY(vista);
        const auto informes = s.entorno.De(u"Informar"_s);
        QCOMPARE(informes.size(), std::size_t {1});
        QVERIFY(informes.at(0).texto.contains(u"Registro de subsanación de la factura F-2 añadido"_s));
        const auto recibidas = s.servidor->Recibidas();
        QCOMPARE(recibidas.size(), std::size_t {2});
        for (const std::string& m : prueba::ValidarMensajeAgencia(recibidas[1].cuerpo, "SuministroLR.xsd"))
            QFAIL(m.c_str());
        QVERIFY(recibidas[1].cuerpo.find("<sf:Subsanacion>S</sf:Subsanacion>") != std::string::npos);
        QTRY_VERIFY2(Ultimo(s.Estado(), 0, u"1 correcto"_s), qPrintable(s.Estado()));
        // Once per run.
        QCOMPARE(s.Preguntas(), 1);
    }

    // Nothing waits at start: no password is asked. "Generar Factura" issues one, and its record goes to the agency
    // in the background.
    void trasEmitirSeEnvia()
    {
        Escena s;
        s.ConCertificado();
        QVERIFY(s.Mostrar());
        QTRY_COMPARE(s.Estado(), u"Registros pendientes de enviar: 0"_s);
        QCOMPARE(s.Preguntas(), 0);

        s.entorno.respuestasFichero = {QString::fromStdString(s.Fichero("F-7.ini", Ini("7")).string())};
        s.Pulsar(u"AdvSmoothButton2"_s);
        s.entorno.respuestasDialogo.push_back(Clave(s.entorno, {u"clave"_s}));
        s.Pulsar(u"AdvSmoothButton3"_s);
        QVERIFY(s.registro->Buscar("F-7"));
        QTRY_VERIFY2(Ultimo(s.Estado(), 0, u"1 correcto"_s), qPrintable(s.Estado()));
        QCOMPARE(s.Preguntas(), 1);
        const auto recibidas = s.servidor->Recibidas();
        QCOMPARE(recibidas.size(), std::size_t {1});
        QCOMPARE(prueba::LeerPeticion(recibidas[0].cuerpo).registros.at(0).numSerie, std::string("F-7"));
    }

    // Without a certificate, records wait and the bar says why and how; "Enviar ahora" asks for the certificate
    // and its password, again after a wrong one, and the certificate chosen is the one signing uses from then on.
    void sinCertificadoSeDiceYSeElige()
    {
        Escena s;
        s.Emitir("1");
        QVERIFY(s.Mostrar());
        QTRY_VERIFY2(s.Estado().startsWith(u"Registros pendientes de enviar: 1 · No se envían porque falta el "
                                           u"certificado: pulse «Enviar ahora» y elíjalo."_s),
            qPrintable(s.Estado()));
        QCOMPARE(s.Preguntas(), 0);
        QCOMPARE(s.servidor->Conexiones(), 0);

        s.entorno.respuestasDialogo.push_back(Clave(s.entorno, {u"mala"_s, u"clave"_s}, true));
        s.Pulsar(u"BotonEnviarAhora"_s);
        QCOMPARE(s.Preguntas(), 1);
        const auto avisos = s.entorno.De(u"Avisar"_s);
        QCOMPARE(avisos.size(), std::size_t {1});
        QVERIFY2(avisos.at(0).texto.contains(u"contraseña"_s), qPrintable(avisos.at(0).texto));
        QTRY_VERIFY2(Ultimo(s.Estado(), 0, u"1 correcto"_s), qPrintable(s.Estado()));
        QCOMPARE(settings::LeerCertificado(s.entorno.Ubicaciones().ajustes), g_p12.string());
        // Nothing of the password is kept with the settings.
        QVERIFY(LeerFichero(s.entorno.CarpetaPrograma() / settings::kRegistroIni).find("clave") == std::string::npos);
    }

    // A Client fault stops the queue: the bar gives the agency's words until the user acts; then the records go,
    // without asking the password again.
    void envioDetenidoHastaQueElUsuarioActua()
    {
        Escena s;
        s.Emitir("1");
        s.ConCertificado();
        s.agencia.fallo = "El certificado no está autorizado para presentar";
        // The agency last asked for no wait between messages: the retry goes at once.
        s.registro->PonerValorCola("espera", "0");
        s.entorno.respuestasDialogo.push_back(Clave(s.entorno, {u"clave"_s}));
        QVERIFY(s.Mostrar());
        QTRY_VERIFY2(
            s.Estado().contains(u"El certificado no está autorizado para presentar"_s), qPrintable(s.Estado()));
        QVERIFY(s.Estado().startsWith(u"Registros pendientes de enviar: 1"_s));
        QVERIFY(s.Estado().contains(u"pulse «Enviar ahora»"_s));
        QVERIFY(s.C<QPushButton>(u"BotonEnviarAhora"_s)->isEnabled());

        s.agencia.fallo.clear();
        s.Pulsar(u"BotonEnviarAhora"_s);
        QTRY_VERIFY2(
            s.Estado().startsWith(u"Registros pendientes de enviar: 0 · Último envío: "_s), qPrintable(s.Estado()));
        QVERIFY(!s.Estado().contains(u"autorizado"_s));
        QCOMPARE(s.servidor->Recibidas().size(), std::size_t {2});
        QCOMPARE(s.Preguntas(), 1);
    }
};

QTEST_MAIN(PruebaEnvio)
#include "envio.moc"
