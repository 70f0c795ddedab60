/*
 * Shows the dialog that signs one document with a certificate file and its password. The
 * constructor fills the file field from the remembered certificate and moves focus to the password
 * when a file is there. ElegirCertificado replaces the file. Firmar passes the file, the password
 * and the current time to signing::FirmarConCertificado. On failure the dialog stays open with the
 * error; on success it clears the password, remembers the file and accepts, which the caller takes
 * as a completed signing.
 */
#include "signing/ui/VentanaFirmaCertificado.h"

#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "settings/Registro.h"
#include "signing/Xades.h"

#include <QByteArray>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Factura Electrónica");

QLabel* Negrita(QLabel* l)
{
    QFont letra = l->font();
    letra.setBold(true);
    l->setFont(letra);
    return l;
}

} // namespace

VentanaFirmaCertificado::VentanaFirmaCertificado(
    Entorno& entorno, std::string entrada, std::string salida, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
    , m_entrada(std::move(entrada))
    , m_salida(std::move(salida))
{
    setObjectName(QStringLiteral("FormCertificado"));
    setWindowTitle(QStringLiteral("Firmar con certificado"));

    const QString documento = QString::fromStdString(m_entrada);
    // Only the file name is shown; the full path is in the tooltip.
    m_etiquetaFactura = new QLabel(QFileInfo(documento).fileName(), this);
    m_etiquetaFactura->setObjectName(QStringLiteral("LabelFactura"));
    m_etiquetaFactura->setToolTip(documento);
    m_etiquetaFactura->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_editCertificado = NuevoEdit(this, QStringLiteral("EditCertificado"), QStringLiteral("Fichero del certificado"));
    m_editCertificado->setText(QString::fromStdString(settings::LeerCertificado(m_entorno.Ubicaciones().ajustes)));
    m_botonCertificado = NuevoBoton(this, QStringLiteral("BotonCertificado"), QStringLiteral("Elegir el certificado"),
        iconos::Carpeta(), QSize(30, 30), QSize(22, 22));
    m_editClave = NuevoEdit(this, QStringLiteral("EditClave"), QStringLiteral("Contraseña del certificado"));
    m_editClave->setEchoMode(QLineEdit::Password);

    m_botonFirmar = new QPushButton(QStringLiteral("Firmar"), this);
    m_botonFirmar->setObjectName(QStringLiteral("BotonFirmar"));
    // Enter in the password field signs, as in any password prompt.
    m_botonFirmar->setDefault(true);
    m_botonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_botonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    // Focusing Cancel does not make it the default button, so Enter still means Firmar.
    m_botonCancelar->setAutoDefault(false);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(14, 12, 14, 12);
    capa->setSpacing(4);
    auto* factura = new QHBoxLayout;
    factura->addWidget(
        Negrita(NuevaEtiqueta(this, QStringLiteral("Label1"), QStringLiteral("Factura:"), m_etiquetaFactura)));
    factura->addWidget(m_etiquetaFactura, 1);
    capa->addLayout(factura);
    capa->addSpacing(8);

    capa->addWidget(Negrita(NuevaEtiqueta(
        this, QStringLiteral("Label2"), QStringLiteral("Certificado (fichero .p12 o .pfx)"), m_editCertificado)));
    auto* fila = new QHBoxLayout;
    fila->addWidget(m_editCertificado, 1);
    fila->addWidget(m_botonCertificado);
    capa->addLayout(fila);
    capa->addSpacing(6);
    capa->addWidget(Negrita(
        NuevaEtiqueta(this, QStringLiteral("Label3"), QStringLiteral("Contraseña del certificado"), m_editClave)));
    auto* filaClave = new QHBoxLayout;
    filaClave->addWidget(m_editClave, 1);
    // Lines the password up with the file field, leaving the browse button's column free.
    filaClave->addSpacing(m_botonCertificado->width() + fila->spacing());
    capa->addLayout(filaClave);
    // Disabled only so that it is drawn greyed out, as a quiet hint.
    auto* nota = new QLabel(QStringLiteral("La contraseña no se guarda en ningún sitio."), this);
    nota->setObjectName(QStringLiteral("Label4"));
    nota->setEnabled(false);
    capa->addWidget(nota);
    capa->addStretch();

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_botonFirmar);
    botones->addWidget(m_botonCancelar);
    capa->addLayout(botones);
    setFixedSize(460, 210);

    // The password is what is missing most often; the file is chosen once and remembered.
    if (!m_editCertificado->text().isEmpty()) m_editClave->setFocus();

    connect(m_botonCertificado, &QToolButton::clicked, this, &VentanaFirmaCertificado::ElegirCertificado);
    connect(m_botonFirmar, &QPushButton::clicked, this, &VentanaFirmaCertificado::Firmar);
    connect(m_botonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

VentanaFirmaCertificado::~VentanaFirmaCertificado() = default;

void VentanaFirmaCertificado::ElegirCertificado()
{
    // Both letter cases of the extensions are listed so that upper-case file names match the
    // filter too.
    const QString ruta = m_entorno.FicheroAbrir(
        this, {QStringLiteral("Certificados (*.p12 *.pfx *.P12 *.PFX)"), QStringLiteral("Todos los archivos (*)")}, 1);
    if (ruta.isEmpty()) return;
    m_editCertificado->setText(ruta);
    // Focus moves to the password, the field still to be filled.
    m_editClave->setFocus();
}

void VentanaFirmaCertificado::Firmar()
{
    const std::string certificado = m_editCertificado->text().toStdString();
    QByteArray utf8 = m_editClave->text().toUtf8();
    // The password is copied into a Secreto, and the temporary UTF-8 buffer is handed to
    // BorrarMemoria right after the copy.
    const signing::Secreto clave(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    signing::BorrarMemoria(utf8.data(), static_cast<std::size_t>(utf8.size()));

    std::string error;
    // The current time comes from Entorno rather than the system clock, and is passed in together
    // with the certificate, the password and both paths.
    if (!signing::FirmarConCertificado(m_entrada, m_salida, certificado, clave, m_entorno.Ahora(), error)) {
        // The dialog stays open: the user can mend what is said and sign again, or give up.
        m_entorno.Avisar(this, kTitulo,
            QString::fromStdString(error)
                + QStringLiteral("\n\nLa factura sigue sin firmar. Corrija lo indicado y pulse «Firmar» de nuevo, o "
                                 "«Cancelar» para dejarla sin firmar."));
        // Selecting the whole password lets the user type it again at once.
        m_editClave->selectAll();
        m_editClave->setFocus();
        return;
    }
    // The password field is cleared only after a successful signing.
    m_editClave->clear();
    // A failure to remember the certificate file is shown, but it does not undo the signing, and
    // the dialog is still accepted.
    if (!settings::GuardarCertificado(m_entorno.Ubicaciones().ajustes, certificado, error))
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
    // Accepted is what makes the caller announce the signed document with its path.
    accept();
}
