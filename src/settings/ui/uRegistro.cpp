#include "settings/ui/uRegistro.h"

#include "banking/Banking.h"
#include "banking/ui/CuentaBancaria.h"
#include "invoice/ui/BloquePersona.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "settings/Registro.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAncho = 451;
constexpr int kAlto = 351;

} // namespace

VentanaDatosRegistro::VentanaDatosRegistro(Entorno& entorno, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormRegistro"));
    setWindowTitle(QStringLiteral("Registro Aplicación"));
    setFont(LetraVentana());
    setFixedSize(kAncho, kAlto);
    CentrarAlMostrar(this);
    CrearControles();

    m_emisor = std::make_unique<BloquePersona>(m_campos);
    m_campos.juridica->setChecked(true);
    m_emisor->AJuridica();

    // Handlers run only when a type becomes chosen; clicking the chosen one does nothing.
    connect(m_campos.juridica, &QRadioButton::toggled, this, [this](bool si) {
        if (si) AJuridica();
    });
    connect(m_campos.fisica, &QRadioButton::toggled, this, [this](bool si) {
        if (si) AFisica();
    });
    connect(m_botonGuardar, &QToolButton::clicked, this, &VentanaDatosRegistro::Guardar);
    connect(m_botonCerrar, &QToolButton::clicked, this, &VentanaDatosRegistro::Cerrar);

    // The dialog lives for one showing, so loading once here is loading when it is shown.
    Cargar();
}

VentanaDatosRegistro::~VentanaDatosRegistro() = default;

const QString& VentanaDatosRegistro::TipoPersona() const
{
    return m_tipoPersona;
}

void VentanaDatosRegistro::CrearControles()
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

    // Narrow enough for the IBAN's 24 characters to fit beside them.
    m_cuenta = CrearCamposCuenta(g, r, 7, AnchosCuenta {42, 42, 28, 88});

    r->setColumnStretch(1, 3);
    r->setColumnStretch(3, 4);
    r->setRowStretch(9, 1);
    capa->addWidget(g, 1);

    auto* botones = new QHBoxLayout;
    m_botonGuardar = NuevoBoton(this, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Guardar Cambios"),
        iconos::Guardar(), QSize(64, 48), QSize(36, 36));
    m_botonCerrar = NuevoBoton(this, QStringLiteral("AdvSmoothButton3"), QStringLiteral("Cerrar"), iconos::Cerrar(),
        QSize(64, 48), QSize(36, 36));
    botones->addWidget(m_botonGuardar);
    botones->addStretch();
    botones->addWidget(m_botonCerrar);
    capa->addLayout(botones);

    // Before the person-type layout takes the focus from the unchosen type: the chain skips controls without it.
    const CamposPersona& c = m_campos;
    const QList<QWidget*> orden {c.juridica, c.fisica, c.razonSocial, c.nombre, c.apellido1, c.apellido2, c.contacto,
        c.direccion, c.cp, c.poblacion, c.provincia, c.nif, c.mail, m_cuenta.entidad, m_cuenta.oficina, m_cuenta.dc,
        m_cuenta.cuenta, m_cuenta.iban, m_botonGuardar, m_botonCerrar};
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden.at(i - 1), orden.at(i));
}

void VentanaDatosRegistro::Cargar()
{
    const settings::MisDatos datos = settings::LeerMisDatos(m_entorno.Ubicaciones().ajustes);
    m_cuenta.Escribir(datos.banco);
    m_tipoPersona.clear();
    // Without a known type only the bank account is shown, in the legal-person layout set at creation.
    if (datos.tipo) {
        m_tipoPersona = *datos.tipo == invoice::TipoPersona::Fisica ? QStringLiteral("F") : QStringLiteral("J");
        invoice::Party emisor = datos.emisor;
        emisor.tipo = *datos.tipo;
        m_emisor->Cargar(emisor);
    }
    MostrarPrincipios();
}

void VentanaDatosRegistro::MostrarPrincipios()
{
    // A value longer than its field shows its beginning (an IBAN's country and check digits), not its end.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
}

void VentanaDatosRegistro::Guardar()
{
    const invoice::Party emisor = m_emisor->Leer();
    // The person's fields are saved exactly as typed: nothing is trimmed or required. The account is completed
    // as the main window completes it, and a wrong one is not saved: every invoice would carry it.
    std::string problema;
    const invoice::BankAccount banco = banking::CompletarCuenta(m_cuenta.Leer(), problema);
    m_cuenta.Escribir(banco);
    MostrarPrincipios();
    if (const std::vector<std::string> problemas = banking::ProblemasCuenta(banco); !problemas.empty()) {
        m_entorno.Avisar(this, QStringLiteral("Brasvel"),
            QString::fromStdString(problemas.front())
                + QStringLiteral(".\n\nNo se ha guardado nada: corrija la cuenta o déjela vacía."));
        return;
    }
    m_tipoPersona = emisor.tipo == invoice::TipoPersona::Fisica ? QStringLiteral("F") : QStringLiteral("J");
    std::string error;
    if (!settings::GuardarMisDatos(m_entorno.Ubicaciones().ajustes, banco, emisor, error)) {
        // The dialog stays open with what was typed, so nothing is lost and the user may try again.
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"),
            error.empty() ? QStringLiteral("No se ha podido escribir Registro.Ini.") : QString::fromStdString(error));
        return;
    }
    // The layout of the type just saved, the legal person keeping its contact.
    m_emisor->Cargar(emisor);
    accept();
}

void VentanaDatosRegistro::Cerrar()
{
    reject();
}

void VentanaDatosRegistro::AJuridica()
{
    m_emisor->AJuridica();
}

void VentanaDatosRegistro::AFisica()
{
    m_emisor->AFisica();
}
