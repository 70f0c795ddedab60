#include "settings/ui/uRegistro.h"

#include "invoice/ui/BloquePersona.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/LimiteTecleo.h"
#include "platform/NuevosControles.h"
#include "settings/Registro.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAncho = 451;
constexpr int kAlto = 351;

std::string S(const QLineEdit* e)
{
    return e->text().toStdString();
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TFormRegistro::TFormRegistro(Entorno& entorno, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormRegistro"));
    setWindowTitle(QStringLiteral("Registro Aplicación"));
    QFont letra(QStringLiteral("Tahoma"), 8, QFont::Bold);
    letra.setStyleHint(QFont::SansSerif);
    setFont(letra);
    setFixedSize(kAncho, kAlto);
    CrearControles();

    m_emisor = std::make_unique<BloquePersona>(m_campos);
    m_campos.juridica->setChecked(true);
    m_emisor->AJuridica();

    // Handlers run only when a type becomes chosen; clicking the chosen one does nothing.
    connect(m_campos.juridica, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton3Click();
    });
    connect(m_campos.fisica, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton4Click();
    });
    connect(AdvSmoothButton1, &QToolButton::clicked, this, &TFormRegistro::AdvSmoothButton1Click);
    connect(AdvSmoothButton3, &QToolButton::clicked, this, &TFormRegistro::AdvSmoothButton3Click);

    // The dialog lives for one showing, so loading once here is loading when it is shown.
    FormShow();
}

TFormRegistro::~TFormRegistro() = default;

void TFormRegistro::CrearControles()
{
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(8, 6, 8, 6);
    capa->setSpacing(4);

    auto* g = new QGroupBox(QStringLiteral("Mis Datos"), this);
    g->setObjectName(QStringLiteral("GroupBox1"));
    auto* r = new QGridLayout(g);
    r->setContentsMargins(8, 4, 8, 6);
    r->setHorizontalSpacing(6);
    r->setVerticalSpacing(6);

    m_campos = CrearCamposEmisor(g, r);

    Edit13 = NuevoEdit(g, QStringLiteral("Edit13"), QStringLiteral("Cuenta bancaria: entidad"));
    Edit14 = NuevoEdit(g, QStringLiteral("Edit14"), QStringLiteral("Cuenta bancaria: oficina"));
    Edit15 = NuevoEdit(g, QStringLiteral("Edit15"), QStringLiteral("Cuenta bancaria: dígitos de control"));
    Edit16 = NuevoEdit(g, QStringLiteral("Edit16"), QStringLiteral("Cuenta bancaria: número de cuenta"));
    Edit17 = NuevoEdit(g, QStringLiteral("Edit17"), QStringLiteral("IBAN"));
    // Limits on typing only: values read from the file are shown whole.
    LimitarTecleo(Edit13, 4);
    LimitarTecleo(Edit14, 4);
    LimitarTecleo(Edit15, 2);
    LimitarTecleo(Edit16, 10);
    // Narrow enough for the IBAN's 24 characters to fit beside them.
    Edit13->setFixedWidth(42);
    Edit14->setFixedWidth(42);
    Edit15->setFixedWidth(28);
    Edit16->setFixedWidth(88);
    auto* cuenta = new QHBoxLayout;
    cuenta->setSpacing(4);
    for (QLineEdit* e : {Edit13, Edit14, Edit15, Edit16})
        cuenta->addWidget(e);
    cuenta->addWidget(Edit17, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label13"), QStringLiteral("Cuenta Bancaria"), Edit13), 7, 0, 1, 4);
    r->addLayout(cuenta, 8, 0, 1, 4);

    r->setColumnStretch(1, 3);
    r->setColumnStretch(3, 4);
    r->setRowStretch(9, 1);
    capa->addWidget(g, 1);

    auto* botones = new QHBoxLayout;
    AdvSmoothButton1 = NuevoBoton(this, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Guardar Cambios"),
        iconos::Guardar(), QSize(64, 48), QSize(36, 36));
    AdvSmoothButton3 = NuevoBoton(this, QStringLiteral("AdvSmoothButton3"), QStringLiteral("Cerrar"), iconos::Cerrar(),
        QSize(64, 48), QSize(36, 36));
    botones->addWidget(AdvSmoothButton1);
    botones->addStretch();
    botones->addWidget(AdvSmoothButton3);
    capa->addLayout(botones);

    // Before the person-type layout takes the focus from the unchosen type: the chain skips controls without it.
    const CamposPersona& c = m_campos;
    const QList<QWidget*> orden {c.juridica, c.fisica, c.razonSocial, c.nombre, c.apellido1, c.apellido2, c.contacto,
        c.direccion, c.cp, c.poblacion, c.provincia, c.nif, c.mail, Edit13, Edit14, Edit15, Edit16, Edit17,
        AdvSmoothButton1, AdvSmoothButton3};
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden.at(i - 1), orden.at(i));
}

void TFormRegistro::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_centrada) return;
    m_centrada = true;
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());
}

void TFormRegistro::FormShow()
{
    const settings::MisDatos datos = settings::LeerMisDatos(m_entorno.CarpetaPrograma());
    PonerTexto(Edit13, Q(datos.banco.entidad));
    PonerTexto(Edit14, Q(datos.banco.oficina));
    PonerTexto(Edit15, Q(datos.banco.dc));
    PonerTexto(Edit16, Q(datos.banco.cuenta));
    PonerTexto(Edit17, Q(datos.banco.iban));
    TipoPersona.clear();
    // Without a known type only the bank account is shown, in the legal-person layout set at creation.
    if (datos.tipo) {
        TipoPersona = *datos.tipo == invoice::TipoPersona::Fisica ? QStringLiteral("F") : QStringLiteral("J");
        invoice::Party emisor = datos.emisor;
        emisor.tipo = *datos.tipo;
        m_emisor->Cargar(emisor);
    }
    MostrarPrincipios();
}

void TFormRegistro::MostrarPrincipios()
{
    // A value longer than its field shows its beginning (an IBAN's country and check digits), not its end.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
}

void TFormRegistro::AdvSmoothButton1Click()
{
    const invoice::Party emisor = m_emisor->Leer();
    TipoPersona = emisor.tipo == invoice::TipoPersona::Fisica ? QStringLiteral("F") : QStringLiteral("J");
    // Saved exactly as typed: nothing is trimmed, completed or required.
    const invoice::BankAccount banco {S(Edit13), S(Edit14), S(Edit15), S(Edit16), S(Edit17)};
    std::string error;
    if (!settings::GuardarMisDatos(m_entorno.CarpetaPrograma(), banco, emisor, error)) {
        // The dialog stays open with what was typed, so nothing is lost and the user may try again.
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"),
            error.empty() ? QStringLiteral("No se ha podido escribir Registro.Ini.") : QString::fromStdString(error));
        return;
    }
    // The layout of the type just saved, the legal person keeping its contact.
    m_emisor->Cargar(emisor);
    accept();
}

void TFormRegistro::AdvSmoothButton3Click()
{
    reject();
}

void TFormRegistro::RadioButton3Click()
{
    m_emisor->AJuridica();
}

void TFormRegistro::RadioButton4Click()
{
    m_emisor->AFisica();
}
