#include "platform/EntornoQt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

const QString kTituloPrograma = QStringLiteral("Brasvel");

// A box is as wide as its text, and a window manager cuts a title longer than that: the box is widened to hold it,
// with room for the title bar's icon and buttons.
void AnchoParaElTitulo(QDialog& caja)
{
    QFont letra = caja.font();
    letra.setBold(true);
    const int ancho = QFontMetrics(letra).horizontalAdvance(caja.windowTitle()) * 5 / 4 + 140;
    if (auto* rejilla = qobject_cast<QGridLayout*>(caja.layout()))
        rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), rejilla->rowCount(), 0,
            1, rejilla->columnCount());
    else
        caja.setMinimumWidth(ancho);
}

QMessageBox::StandardButton Caja(
    QWidget* padre, QMessageBox::Icon icono, const QString& titulo, const QString& texto, bool conCancelar)
{
    QMessageBox caja(icono, titulo, texto, QMessageBox::Ok, padre);
    caja.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    if (conCancelar) {
        caja.addButton(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
        // A stray Enter must not confirm.
        caja.setDefaultButton(QMessageBox::Cancel);
        caja.setEscapeButton(QMessageBox::Cancel);
    }
    AnchoParaElTitulo(caja);
    return static_cast<QMessageBox::StandardButton>(caja.exec());
}

// Shown while the signer runs: modal so the windows behind it take no input, yet they keep being painted by
// the event loop that waits. It cannot be closed from the title bar or with Escape; it goes away when the process
// ends, and its "Cancelar" stops a signer that hangs.
class DialogoEspera final : public QDialog
{
public:
    DialogoEspera(QWidget* padre, const std::function<void()>& cancelar)
        : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("DialogoEsperaFirma"));
        setWindowTitle(kTituloPrograma);
        setModal(true);
        auto* capa = new QVBoxLayout(this);
        capa->addWidget(new QLabel(QStringLiteral("Esperando a que termine el programa de firma…\n"
                                                  "Si no responde, pulse Cancelar: la factura quedará sin firmar."),
            this));
        auto* barra = new QProgressBar(this);
        barra->setRange(0, 0);
        capa->addWidget(barra);
        auto* boton = new QPushButton(QStringLiteral("Cancelar"), this);
        boton->setObjectName(QStringLiteral("BotonCancelarFirma"));
        boton->setAccessibleName(QStringLiteral("Cancelar la firma"));
        boton->setAutoDefault(false);
        auto* fila = new QHBoxLayout;
        fila->addStretch();
        fila->addWidget(boton);
        capa->addLayout(fila);
        connect(boton, &QPushButton::clicked, this, cancelar);
    }

    void reject() override
    { }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (e->spontaneous()) e->ignore();
    }
};

// Qt names the failed call before the system's text ("execvp: No such file or directory"); the user gets the
// system's text alone.
QString DescripcionDelSistema(const QString& error)
{
    static const QRegularExpression kLlamada(
        QStringLiteral("^[a-z_]+[0-9]*: (.+)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = kLlamada.match(error);
    return m.hasMatch() ? m.captured(1) : error;
}

} // namespace

bool EntornoQt::Confirmar(QWidget* padre, const QString& texto)
{
    return Caja(padre, QMessageBox::Question, kTituloPrograma, texto, true) == QMessageBox::Ok;
}

bool EntornoQt::PreguntarSiNo(QWidget* padre, const QString& titulo, const QString& texto)
{
    QMessageBox caja(QMessageBox::Warning, titulo, texto, QMessageBox::Yes | QMessageBox::No, padre);
    caja.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
    caja.button(QMessageBox::No)->setText(QStringLiteral("No"));
    caja.setDefaultButton(QMessageBox::No);
    caja.setEscapeButton(QMessageBox::No);
    // The text may quote a document's contents, which are never read as markup.
    caja.setTextFormat(Qt::PlainText);
    AnchoParaElTitulo(caja);
    return caja.exec() == QMessageBox::Yes;
}

void EntornoQt::Avisar(QWidget* padre, const QString& titulo, const QString& texto)
{
    Caja(padre, QMessageBox::Warning, titulo, texto, false);
}

void EntornoQt::Informar(QWidget* padre, const QString& titulo, const QString& texto)
{
    Caja(padre, QMessageBox::Information, titulo, texto, false);
}

void EntornoQt::MostrarError(QWidget* padre, const QString& titulo, const QString& texto)
{
    Caja(padre, QMessageBox::Critical, titulo, texto, false);
}

void EntornoQt::MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto)
{
    Caja(padre, QMessageBox::NoIcon, titulo, texto, false);
}

QString EntornoQt::FicheroAbrir(QWidget* padre, const QStringList& filtros, int indiceFiltro)
{
    QFileDialog dialogo(padre);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilters(filtros);
    if (indiceFiltro >= 1 && indiceFiltro <= filtros.size()) dialogo.selectNameFilter(filtros.at(indiceFiltro - 1));
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    return dialogo.selectedFiles().constFirst();
}

QString EntornoQt::FicheroGuardar(
    QWidget* padre, const QStringList& filtros, const QString& extensionDefecto, const QString& anterior)
{
    QFileDialog dialogo(padre);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setNameFilters(filtros);
    dialogo.setDefaultSuffix(extensionDefecto);
    // Whoever saves asks before replacing, with what it knows of the file (a signed copy beside it).
    dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    if (!anterior.isEmpty()) dialogo.selectFile(anterior);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    return dialogo.selectedFiles().constFirst();
}

bool EntornoQt::MostrarProblemas(QWidget* padre, const ListaAvisos& lista)
{
    CajaProblemas caja(lista, padre);
    return caja.exec() == QDialog::Accepted && lista.tipo == ListaAvisos::Tipo::Pregunta;
}

std::optional<QString> EntornoQt::PedirTexto(QWidget* padre, const QString& titulo, const QString& etiqueta)
{
    QInputDialog dialogo(padre);
    dialogo.setInputMode(QInputDialog::TextInput);
    dialogo.setWindowTitle(titulo);
    dialogo.setLabelText(etiqueta);
    dialogo.setOkButtonText(QStringLiteral("Aceptar"));
    dialogo.setCancelButtonText(QStringLiteral("Cancelar"));
    AnchoParaElTitulo(dialogo);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.textValue();
}

int EntornoQt::Mostrar(QDialog& dialogo)
{
    return dialogo.exec();
}

signing::Resultado EntornoQt::Ejecutar(QWidget* padre, const signing::Orden& orden)
{
    QProcess proceso;
    proceso.setProgram(QString::fromStdString(orden.programa));
    QStringList argumentos;
    for (const std::string& a : orden.argumentos)
        argumentos << QString::fromStdString(a);
    proceso.setArguments(argumentos);
    proceso.setWorkingDirectory(QString::fromStdString(orden.carpetaTrabajo));
    // Nobody reads the signer's output; keeping it would only grow memory.
    proceso.setStandardOutputFile(QProcess::nullDevice());
    proceso.setStandardErrorFile(QProcess::nullDevice());
    // Nothing is ever written to the signer: a pipe left open would keep one that reads it waiting for ever.
    proceso.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // A group of its own, so that stopping it stops what it started too (a launcher script and its Java).
    proceso.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    proceso.start(QIODevice::ReadOnly);
    if (!proceso.waitForStarted(-1)) return {false, DescripcionDelSistema(proceso.errorString()).toStdString()};

    signing::Resultado r;
    r.iniciado = true;
    const auto detener = [&](signing::Resultado::Parada motivo) {
        if (proceso.state() == QProcess::NotRunning || r.parada != signing::Resultado::Parada::Ninguna) return;
        r.parada = motivo;
#ifdef Q_OS_UNIX
        if (const qint64 pid = proceso.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
        proceso.kill();
    };
    QEventLoop espera;
    QObject::connect(&proceso, &QProcess::finished, &espera, &QEventLoop::quit);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [&] { detener(signing::Resultado::Parada::TiempoAgotado); });
    if (orden.limite.count() > 0) limite.start(orden.limite);
    DialogoEspera aviso(padre, [&] { detener(signing::Resultado::Parada::Cancelada); });
    aviso.show();
    if (proceso.state() != QProcess::NotRunning) espera.exec();
    aviso.hide();
    r.terminoBien = proceso.exitStatus() == QProcess::NormalExit;
    r.codigoSalida = r.terminoBien ? proceso.exitCode() : 0;
    return r;
}

void EntornoQt::AbrirUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QDate EntornoQt::Hoy() const
{
    return QDate::currentDate();
}

signing::Instante EntornoQt::Ahora() const
{
    return std::chrono::system_clock::now();
}

std::filesystem::path EntornoQt::CarpetaPrograma() const
{
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
}

base::Ubicaciones EntornoQt::Ubicaciones() const
{
    if (!m_ubicaciones) {
        m_ubicaciones = base::UbicacionesDelSistema(CarpetaPrograma());
        // A folder that cannot be made is reported by the save that needs it, naming the file.
        std::string error;
        if (!m_ubicaciones->portatil && base::CrearCarpeta(m_ubicaciones->ajustes, error))
            base::CrearCarpeta(m_ubicaciones->importa, error);
    }
    return *m_ubicaciones;
}

QStringList EntornoQt::ProgramasInstalados() const
{
    QStringList nombres;
#ifdef Q_OS_WIN
    const QString raiz = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    QSettings registro(raiz, QSettings::NativeFormat);
    for (const QString& subclave : registro.childGroups()) {
        registro.beginGroup(subclave);
        std::optional<QString> nombre;
        bool desinstalar = false;
        for (const QString& valor : registro.childKeys()) {
            if (valor.compare(QStringLiteral("DisplayName"), Qt::CaseInsensitive) == 0)
                nombre = registro.value(valor).toString();
            else if (valor.compare(QStringLiteral("UninstallString"), Qt::CaseInsensitive) == 0)
                desinstalar = true;
        }
        if (nombre && desinstalar) nombres << *nombre;
        registro.endGroup();
    }
#else
    for (const std::string& nombre : signing::ProgramasEnEscritorio(signing::CarpetasAplicacionesXdg()))
        nombres << QString::fromStdString(nombre);
#endif
    return nombres;
}
