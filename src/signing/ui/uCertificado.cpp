/*
 * Builds the dialog for signing an invoice with a certificate file. It shows the invoice's file
 * name with the full path as a tooltip, the certificate path prefilled from the stored settings, a
 * masked password field, and sign and cancel buttons. Signing builds a signing::Secreto from the
 * typed password and calls FirmarConCertificado with the input, the output, the certificate path
 * and the current time. If signing fails, the error is shown and the dialog stays open for another
 * try. Only after a successful signature is the certificate path stored and the dialog accepted,
 * so a path that did not sign is never remembered.
 */
#include "signing/ui/uCertificado.h"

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

// Returns the same label so it can wrap a label as it is created.
QLabel* Negrita(QLabel* l)
{
    QFont letra = l->font();
    letra.setBold(true);
    l->setFont(letra);
    return l;
}

} // namespace

TFormCertificado::TFormCertificado(Entorno& entorno, std::string entrada, std::string salida, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
    , m_entrada(std::move(entrada))
    , m_salida(std::move(salida))
{
    setObjectName(QStringLiteral("FormCertificado"));
    setWindowTitle(QStringLiteral("Firmar con certificado"));

    const QString documento = QString::fromStdString(m_entrada);
    // Only the file name is shown; the full path is in the tooltip and can be selected with the
    // mouse.
    LabelFactura = new QLabel(QFileInfo(documento).fileName(), this);
    LabelFactura->setObjectName(QStringLiteral("LabelFactura"));
    LabelFactura->setToolTip(documento);
    LabelFactura->setTextInteractionFlags(Qt::TextSelectableByMouse);

    EditCertificado = NuevoEdit(this, QStringLiteral("EditCertificado"), QStringLiteral("Fichero del certificado"));
    // Empty when no certificate file was stored yet.
    EditCertificado->setText(QString::fromStdString(settings::LeerCertificado(m_entorno.Ubicaciones().ajustes)));
    BotonCertificado = NuevoBoton(this, QStringLiteral("BotonCertificado"), QStringLiteral("Elegir el certificado"),
        iconos::Carpeta(), QSize(30, 30), QSize(22, 22));
    EditClave = NuevoEdit(this, QStringLiteral("EditClave"), QStringLiteral("Contraseña del certificado"));
    EditClave->setEchoMode(QLineEdit::Password);

    BotonFirmar = new QPushButton(QStringLiteral("Firmar"), this);
    BotonFirmar->setObjectName(QStringLiteral("BotonFirmar"));
    // Enter in the password field signs, as in any password prompt.
    BotonFirmar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    // Focusing Cancel does not make it the Enter button, so Enter keeps going to BotonFirmar.
    BotonCancelar->setAutoDefault(false);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(14, 12, 14, 12);
    capa->setSpacing(4);
    auto* factura = new QHBoxLayout;
    factura->addWidget(
        Negrita(NuevaEtiqueta(this, QStringLiteral("Label1"), QStringLiteral("Factura:"), LabelFactura)));
    factura->addWidget(LabelFactura, 1);
    capa->addLayout(factura);
    capa->addSpacing(8);

    capa->addWidget(Negrita(NuevaEtiqueta(
        this, QStringLiteral("Label2"), QStringLiteral("Certificado (fichero .p12 o .pfx)"), EditCertificado)));
    auto* fila = new QHBoxLayout;
    fila->addWidget(EditCertificado, 1);
    fila->addWidget(BotonCertificado);
    capa->addLayout(fila);
    capa->addSpacing(6);
    capa->addWidget(Negrita(
        NuevaEtiqueta(this, QStringLiteral("Label3"), QStringLiteral("Contraseña del certificado"), EditClave)));
    auto* filaClave = new QHBoxLayout;
    filaClave->addWidget(EditClave, 1);
    // Lines the password up with the file field, leaving the browse button's column free.
    filaClave->addSpacing(BotonCertificado->width() + fila->spacing());
    capa->addLayout(filaClave);
    auto* nota = new QLabel(QStringLiteral("La contraseña no se guarda en ningún sitio."), this);
    nota->setObjectName(QStringLiteral("Label4"));
    // Disabled so the note is drawn greyed out, as secondary text.
    nota->setEnabled(false);
    capa->addWidget(nota);
    capa->addStretch();

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BotonFirmar);
    botones->addWidget(BotonCancelar);
    capa->addLayout(botones);
    setFixedSize(460, 210);

    // The password is what is missing most often; the file is chosen once and remembered.
    if (!EditCertificado->text().isEmpty()) EditClave->setFocus();

    connect(BotonCertificado, &QToolButton::clicked, this, &TFormCertificado::BotonCertificadoClick);
    connect(BotonFirmar, &QPushButton::clicked, this, &TFormCertificado::BotonFirmarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFormCertificado::~TFormCertificado() = default;

void TFormCertificado::BotonCertificadoClick()
{
    // Both letter cases of the extensions are listed for dialogs that match filters
    // case-sensitively.
    const QString ruta = m_entorno.FicheroAbrir(
        this, {QStringLiteral("Certificados (*.p12 *.pfx *.P12 *.PFX)"), QStringLiteral("Todos los archivos (*)")}, 1);
    if (ruta.isEmpty()) return;
    EditCertificado->setText(ruta);
    // Once a file is chosen, the password is the next thing to type.
    EditClave->setFocus();
}

void TFormCertificado::BotonFirmarClick()
{
    const std::string certificado = EditCertificado->text().toStdString();
    QByteArray utf8 = EditClave->text().toUtf8();
    // The Secreto is built from these bytes before BorrarMemoria is handed the same buffer, so
    // these two lines must keep their order.
    const signing::Secreto clave(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    signing::BorrarMemoria(utf8.data(), static_cast<std::size_t>(utf8.size()));

    std::string error;
    // m_entorno.Ahora() supplies the signing time.
    if (!signing::FirmarConCertificado(m_entrada, m_salida, certificado, clave, m_entorno.Ahora(), error)) {
        m_entorno.Avisar(this, kTitulo, QString::fromStdString(error));
        // The wrong password is selected, so typing replaces it; nothing is stored after a
        // refusal.
        EditClave->selectAll();
        EditClave->setFocus();
        return;
    }
    EditClave->clear();
    // The signature already exists, so a failure to remember the path is only reported and the
    // dialog still accepts.
    if (!settings::GuardarCertificado(m_entorno.Ubicaciones().ajustes, certificado, error))
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
    accept();
}
