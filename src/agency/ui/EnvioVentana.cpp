/*
 * Drives background sending from the main window. EnvioVentana checks the register every hour and
 * on demand, gets the certificate's credential once per run through DialogoClaveEnvio, and starts
 * an EnvioEnSegundoPlano. Each of its rounds opens its own register connection on the sending
 * thread. Progress and round results are posted back to this object's thread as queued calls,
 * where Avance and Terminada update the state and Componer turns it into one status line, emitted
 * only when it changes. m_mutex guards the credential, address and CA, which the sending thread
 * reads at the start of each round.
 */
#include "agency/ui/EnvioVentana.h"

#include "agency/Conexion.h"
#include "agency/EnvioRegistro.h"
#include "agency/Orden.h"
#include "import/ui/GenerarVentana.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "register/Emitidas.h"
#include "settings/Registro.h"
#include "signing/Certificado.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace {

const QString kTitulo = QStringLiteral("Envío a la Agencia Tributaria");
// Records added by other programs (brasvel-cli issue) are found at least this often.
constexpr std::chrono::milliseconds kRevision = std::chrono::hours(1);

// Example: Cuenta(1, "correcto", "correctos") gives "1 correcto", and 3 gives "3 correctos"; zero
// takes the plural.
QString Cuenta(std::size_t n, const char* singular, const char* plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? singular : plural));
}

} // namespace

DialogoClaveEnvio::DialogoClaveEnvio(
    Entorno& entorno, const std::string& certificado, long long pendientes, Probar probar, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
    , m_probar(std::move(probar))
{
    setObjectName(QStringLiteral("DialogoClaveEnvio"));
    setWindowTitle(kTitulo);

    auto* explicacion = new QLabel(
        QStringLiteral("%1 de enviar a la Agencia Tributaria. Se envían en segundo plano con su certificado; su "
                       "contraseña se pide una vez cada vez que se abre Brasvel y no se guarda en ningún sitio.")
            .arg(pendientes == 1 ? QStringLiteral("Hay 1 registro de facturación pendiente")
                                 : QStringLiteral("Hay %1 registros de facturación pendientes").arg(pendientes)),
        this);
    explicacion->setObjectName(QStringLiteral("LabelExplicacion"));
    explicacion->setWordWrap(true);

    m_certificado = NuevoEdit(this, QStringLiteral("EditCertificado"), QStringLiteral("Fichero del certificado"));
    m_certificado->setText(QString::fromStdString(certificado));
    auto* elegir = NuevoBoton(this, QStringLiteral("BotonCertificado"), QStringLiteral("Elegir el certificado"),
        iconos::Carpeta(), QSize(30, 30), QSize(22, 22));
    m_clave = NuevoEdit(this, QStringLiteral("EditClave"), QStringLiteral("Contraseña del certificado"));
    m_clave->setEchoMode(QLineEdit::Password);

    auto* enviar = new QPushButton(QStringLiteral("Enviar"), this);
    enviar->setObjectName(QStringLiteral("BotonEnviar"));
    // Enter in the password field sends, as in any password prompt.
    enviar->setDefault(true);
    auto* ahoraNo = new QPushButton(QStringLiteral("Ahora no"), this);
    ahoraNo->setObjectName(QStringLiteral("BotonAhoraNo"));
    // Only Enviar answers Enter, even when Ahora no has the focus.
    ahoraNo->setAutoDefault(false);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(explicacion);
    capa->addSpacing(6);
    capa->addWidget(NuevaEtiqueta(
        this, QStringLiteral("LabelCertificado"), QStringLiteral("Certificado (fichero .p12 o .pfx)"), m_certificado));
    auto* fila = new QHBoxLayout;
    fila->addWidget(m_certificado, 1);
    fila->addWidget(elegir);
    capa->addLayout(fila);
    capa->addWidget(
        NuevaEtiqueta(this, QStringLiteral("LabelClave"), QStringLiteral("Contraseña del certificado"), m_clave));
    capa->addWidget(m_clave);
    auto* nota = new QLabel(QStringLiteral("Con «Ahora no» los registros esperan; se envían cuando pulse «Enviar "
                                           "ahora», abajo en la ventana principal."),
        this);
    nota->setObjectName(QStringLiteral("LabelNota"));
    nota->setWordWrap(true);
    nota->setEnabled(false);
    capa->addWidget(nota);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(enviar);
    botones->addWidget(ahoraNo);
    capa->addLayout(botones);
    setMinimumWidth(460);

    // With a certificate already filled in, only the password is left to type.
    if (!m_certificado->text().isEmpty()) m_clave->setFocus();
    connect(elegir, &QToolButton::clicked, this, &DialogoClaveEnvio::Elegir);
    connect(enviar, &QPushButton::clicked, this, &DialogoClaveEnvio::Enviar);
    connect(ahoraNo, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogoClaveEnvio::Elegir()
{
    const QString ruta = m_entorno.FicheroAbrir(
        this, {QStringLiteral("Certificados (*.p12 *.pfx *.P12 *.PFX)"), QStringLiteral("Todos los archivos (*)")}, 1);
    if (ruta.isEmpty()) return;
    m_certificado->setText(ruta);
    m_clave->setFocus();
}

void DialogoClaveEnvio::Enviar()
{
    if (m_certificado->text().trimmed().isEmpty()) {
        m_entorno.Avisar(this, kTitulo, QStringLiteral("Elija antes el fichero de su certificado."));
        return;
    }
    // The password is copied into a Secreto, and the UTF-8 buffer it came from is wiped before the
    // certificate is tried.
    QByteArray utf8 = m_clave->text().toUtf8();
    const signing::Secreto clave(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    signing::BorrarMemoria(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // m_probar returns the error to show, or nullopt once the certificate has opened. On an error
    // the dialog stays open with the password selected for retyping.
    if (const std::optional<std::string> error = m_probar(m_certificado->text().toStdString(), clave)) {
        m_entorno.Avisar(this, kTitulo, QString::fromStdString(*error));
        m_clave->selectAll();
        m_clave->setFocus();
        return;
    }
    m_clave->clear();
    accept();
}

EnvioVentana::EnvioVentana(Entorno& entorno, QWidget* ventana)
    : QObject(ventana)
    , m_entorno(entorno)
    , m_ventana(ventana)
    , m_ruta(importacion::ui::RutaRegistro(entorno))
{
    // Revisar also runs on this timer, so records that appear without the window's help are picked
    // up within kRevision.
    m_cadaHora.setInterval(kRevision);
    connect(&m_cadaHora, &QTimer::timeout, this, &EnvioVentana::Revisar);
    m_cadaHora.start();
}

EnvioVentana::~EnvioVentana()
{
    // The thread ends (giving up any wait or exchange) while this object can still take its calls.
    m_hilo.reset();
}

void EnvioVentana::Dirigir(std::string direccion, std::filesystem::path ca)
{
    // Taken under m_mutex because each round copies m_direccion and m_ca on the sending thread.
    std::lock_guard bloqueo(m_mutex);
    m_direccion = std::move(direccion);
    m_ca = std::move(ca);
}

bool EnvioVentana::PuedeEnviar() const
{
    // Example: with a register, 0 pending and a stopped queue, sending is allowed so the user can
    // resume the queue. Any progress text means a round is under way, and sending is not allowed
    // then.
    return m_hayRegistro && (m_pendientes > 0 || !m_detenida.empty()) && m_avance.isEmpty();
}

bool EnvioVentana::Contar()
{
    std::error_code ec;
    // exists with an error_code treats a path that cannot be checked as no register instead of
    // throwing. On a register error the counts keep their previous values and m_errorRegistro
    // takes the message.
    m_hayRegistro = std::filesystem::exists(m_ruta, ec);
    if (!m_hayRegistro) return false;
    try {
        const auto reg = registro::RegistroFacturas::Abrir(m_ruta);
        m_pendientes = reg->ContarPendientes();
        m_detenida = reg->ValorCola("detenida").value_or("");
        m_errorRegistro.clear();
    } catch (const registro::ErrorRegistro& e) {
        m_errorRegistro = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void EnvioVentana::Revisar()
{
    // While the password dialog is up, or the register cannot be read, only the status line is
    // refreshed.
    if (m_preguntando || !Contar()) {
        Componer();
        return;
    }
    // Unasked, the password is asked once per run, and only for the certificate set up for signing.
    const bool preguntar = !m_rehusada && !settings::LeerCertificado(m_entorno.Ubicaciones().ajustes).empty();
    // What waits shows behind the password's dialog.
    Componer();
    // A stopped queue is not resumed here; only EnviarAhora does that. After the first call
    // Arrancar does nothing, so Avisar just wakes the existing thread.
    if (m_pendientes > 0 && m_detenida.empty() && TenerCredencial(preguntar)) {
        Arrancar();
        m_hilo->Avisar();
    }
    Componer();
}

void EnvioVentana::EnviarAhora()
{
    if (m_preguntando) return;
    if (!Contar()) {
        Componer();
        return;
    }
    // Passes true, so the password may be asked for even after the user declined it once in
    // Revisar.
    if (!TenerCredencial(true)) {
        Componer();
        return;
    }
    try {
        const auto reg = registro::RegistroFacturas::Abrir(m_ruta);
        agencia::AlmacenRegistro almacen(*reg);
        // The user has acted on what the agency said.
        agencia::ReanudarCola(almacen);
        // Cleared because ReanudarCola has just resumed the queue, so Componer no longer shows the
        // stop message.
        m_detenida.clear();
    } catch (const std::exception& e) {
        m_problema = QString::fromUtf8(e.what());
        Componer();
        return;
    }
    m_problema.clear();
    Arrancar();
    m_hilo->Avisar();
    Componer();
}

bool EnvioVentana::TenerCredencial(bool preguntar)
{
    {
        std::lock_guard bloqueo(m_mutex);
        // Once obtained, the credential is kept for the rest of the run; nothing here clears it.
        if (m_credencial) return true;
    }
    const std::filesystem::path ajustes = m_entorno.Ubicaciones().ajustes;
    const std::string certificado = settings::LeerCertificado(ajustes);
    if (!preguntar) {
        m_problema = certificado.empty()
            ? QStringLiteral("No se envían porque falta el certificado: pulse «Enviar ahora» y elíjalo.")
            : QStringLiteral("No se envían hasta que escriba la contraseña del certificado: pulse «Enviar ahora».");
        return false;
    }
    // m_preguntando keeps Revisar and EnviarAhora from opening a second dialog while this one is
    // showing.
    m_preguntando = true;
    DialogoClaveEnvio dialogo(
        m_entorno, certificado, m_pendientes,
        [&](const std::string& elegido, const signing::Secreto& clave) -> std::optional<std::string> {
            // Runs inside the dialog and stores the credential as soon as the certificate opens,
            // so an accepted dialog always leaves m_credencial set.
            signing::AperturaCertificado a = signing::AbrirCertificado(elegido, clave, m_entorno.Ahora());
            if (!a.credencial) return a.error;
            {
                std::lock_guard bloqueo(m_mutex);
                m_credencial = std::make_shared<const signing::Credencial>(std::move(*a.credencial));
            }
            std::string error;
            // The same place signing keeps it: one certificate for both.
            if (elegido != certificado && !settings::GuardarCertificado(ajustes, elegido, error))
                m_entorno.MostrarError(m_ventana, kTitulo, QString::fromStdString(error));
            return std::nullopt;
        },
        m_ventana);
    const bool dada = m_entorno.Mostrar(dialogo) == QDialog::Accepted;
    m_preguntando = false;
    if (dada) return true;
    // Asked once: the user asks again with "Enviar ahora".
    m_rehusada = true;
    // m_credencial is still empty, so this call only sets the explanation in m_problema and
    // returns false.
    return TenerCredencial(false);
}

void EnvioVentana::Arrancar()
{
    // One thread per window; later calls reuse it.
    if (m_hilo) return;
    auto ronda = [this](agencia::Reloj& reloj, const std::atomic<bool>& cancelar) {
        // Each round copies the pointer and strings under the lock, so a Dirigir during a round
        // affects only the next one. credencial is set, because Arrancar is reached only after
        // TenerCredencial returned true.
        std::shared_ptr<const signing::Credencial> credencial;
        agencia::Conexion conexion;
        std::string direccion;
        {
            std::lock_guard bloqueo(m_mutex);
            credencial = m_credencial;
            direccion = m_direccion;
            conexion.ca = m_ca;
        }
        agencia::ResultadoEnvio r;
        try {
            // SQLite connections stay on the thread that opened them: this round has its own.
            const auto reg = registro::RegistroFacturas::Abrir(m_ruta);
            agencia::AlmacenRegistro almacen(*reg);
            conexion.direccion = agencia::DireccionDeEnvio(direccion, agencia::EntornoDeRegistro(*reg), *credencial);
            conexion.cancelar = &cancelar;
            agencia::TransporteHttps transporte(*credencial, conexion);
            r = agencia::EnviarPendientes(
                almacen, transporte, reloj, agencia::ObligadoDeRegistro(*reg), [this](const std::string& texto) {
                    QMetaObject::invokeMethod(
                        this, [this, t = QString::fromStdString(texto)] { Avance(t); }, Qt::QueuedConnection);
                });
        } catch (const std::exception& e) {
            r.fin = agencia::ResultadoEnvio::Fin::ErrorLocal;
            r.mensaje = e.what();
        }
        return r;
    };
    // r is copied into the queued call because the round's result ends with the sending thread's
    // call.
    auto alTerminar = [this](const agencia::ResultadoEnvio& r) {
        QMetaObject::invokeMethod(
            this, [this, r] { Terminada(r); }, Qt::QueuedConnection);
    };
    m_hilo = std::make_unique<agencia::EnvioEnSegundoPlano>(std::move(ronda), std::move(alTerminar));
}

void EnvioVentana::Avance(const QString& texto)
{
    m_avance = texto;
    Componer();
}

void EnvioVentana::Terminada(const agencia::ResultadoEnvio& r)
{
    using Fin = agencia::ResultadoEnvio::Fin;
    m_avance.clear();
    Ultimo u;
    // Lines with no state, still pending, are not counted.
    for (const agencia::LineaEnvio& l : r.lineas) {
        if (!l.estado) continue;
        u.correctos += *l.estado == agencia::EstadoRegistro::Correcto;
        u.conErrores += *l.estado == agencia::EstadoRegistro::AceptadoConErrores;
        u.incorrectos += *l.estado == agencia::EstadoRegistro::Incorrecto;
    }
    // A round that got no record states, for example one that found no answer, keeps the previous
    // Último envío summary.
    if (u.correctos + u.conErrores + u.incorrectos > 0) {
        u.hora = QTime::currentTime();
        m_ultimo = u;
    }
    m_problema.clear();
    switch (r.fin) {
    case Fin::Hecho:
    case Fin::Cancelado:
        break;
    // Detenida adds the hint to press Enviar ahora. SinRespuesta and ErrorLocal show the round's
    // message as it is.
    case Fin::Detenida:
        m_problema
            = QString::fromStdString(r.mensaje) + QStringLiteral(" Cuando lo haya resuelto, pulse «Enviar ahora».");
        break;
    case Fin::SinRespuesta:
    case Fin::ErrorLocal:
        m_problema = QString::fromStdString(r.mensaje);
        break;
    }
    // Re-reads the counts so the status line reflects what the round left pending.
    Contar();
    Componer();
    // respuestasGuardadas is emitted only when r.mensajes is above zero.
    if (r.mensajes > 0) Q_EMIT respuestasGuardadas();
}

void EnvioVentana::Componer()
{
    QString texto;
    if (!m_errorRegistro.isEmpty()) {
        texto = QStringLiteral("No se sabe qué registros quedan por enviar: ") + m_errorRegistro;
    } else if (m_hayRegistro) {
        texto = QStringLiteral("Registros pendientes de enviar: %1").arg(m_pendientes);
        if (m_ultimo) {
            QStringList partes;
            if (m_ultimo->correctos) partes << Cuenta(m_ultimo->correctos, "correcto", "correctos");
            if (m_ultimo->conErrores)
                partes << Cuenta(m_ultimo->conErrores, "aceptado con errores", "aceptados con errores");
            if (m_ultimo->incorrectos) partes << Cuenta(m_ultimo->incorrectos, "incorrecto", "incorrectos");
            texto += QStringLiteral(" · Último envío: %1, %2")
                         .arg(m_ultimo->hora.toString(QStringLiteral("HH:mm")), partes.join(QStringLiteral(", ")));
        }
        // Running progress takes precedence. A problem is shown only while something is pending or
        // the queue is stopped, and otherwise the stop reason is shown.
        if (!m_avance.isEmpty())
            texto += QStringLiteral(" · ") + m_avance;
        else if (!m_problema.isEmpty() && (m_pendientes > 0 || !m_detenida.empty()))
            texto += QStringLiteral(" · ") + m_problema;
        else if (!m_detenida.empty())
            texto += QStringLiteral(" · ") + QString::fromStdString(m_detenida)
                + QStringLiteral(" Cuando lo haya resuelto, pulse «Enviar ahora».");
    }
    // Listeners are told only of real changes, though Componer runs on every state update.
    if (texto == m_texto) return;
    m_texto = texto;
    Q_EMIT textoCambiado(m_texto);
}
