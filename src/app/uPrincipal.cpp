/*
 * Main invoice window. It builds the issuer, buyer, lines, payment, totals, button and status
 * bands, and keeps the edited invoice in m_factura. Edits flow one way through RecogerCampos,
 * RecogerFechas and the rate handler into m_factura. MostrarFactura writes m_factura back to the
 * fields while m_mostrando is set, so those writes do not flow back in. Every action (new, import,
 * generate, copy from an issued invoice, catalogue choice) changes m_factura and then calls
 * MostrarFactura. The first show reads the settings, checks the register, proposes the next number
 * and starts the background send. An application-wide event filter decides what Enter does.
 */
#include "app/uPrincipal.h"

#include "agency/ui/EnvioVentana.h"
#include "app/uAcercaDe.h"
#include "banking/Banking.h"
#include "banking/ui/CuentaBancaria.h"
#include "import/ImportaFactura.h"
#include "import/ui/GenerarVentana.h"
#include "import/ui/ImportarVentana.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/BloquePersona.h"
#include "invoice/ui/EditFecha.h"
#include "invoice/ui/EditNumerico.h"
#include "invoice/ui/GridLineas.h"
#include "invoice/ui/RejillaLineas.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/LimiteTecleo.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "register/Emitidas.h"
#include "register/ui/VentanaEmitidas.h"
#include "settings/ui/AdmonComprador.h"
#include "settings/ui/uRegistro.h"
#include "signing/ui/FirmarVentana.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The validation portal: scheme and host, then the page.
constexpr const char* kPortal = "https://face.gob.es";
constexpr const char* kPaginaValidar = "/es/facturas/validar-visualizar-facturas";

// The size the window is drawn for; smaller screens get less, down to the least that still shows every field
// and a few lines.
constexpr int kAncho = 978;
// These are the preferred size. AjustarAPantalla passes them, with the minimum size, to
// TamanoQueCabe against the screen's available area.
constexpr int kAlto = 729;
constexpr int kAnchoMinimo = 976; // the button bar whole
constexpr int kAltoMinimo = 560;

// Used as the title of the error and warning boxes below.
const QString kBrasvel = QStringLiteral("Brasvel");
const QString kPreguntaSalir = QStringLiteral("¿Desea Abandonar la Aplicación?");

// Every group's grid uses the same margins and spacing.
QGridLayout* Rejilla(QWidget* padre)
{
    auto* g = new QGridLayout(padre);
    g->setContentsMargins(6, 2, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    return g;
}

// The group of a person block. The field columns share the width left by the labels; a last empty row takes the
// height left below the fields.
QGroupBox* GrupoPersona(QWidget* padre, const QString& titulo, const QString& nombre,
    CamposPersona (*crear)(QWidget*, QGridLayout*), CamposPersona& campos)
{
    // crear places the fields in the grid and returns them through campos. The row stretch set at
    // rowCount() lands on an empty row after the last field, so the fields stay at the top of the
    // group.
    auto* g = new QGroupBox(titulo, padre);
    g->setObjectName(nombre);
    auto* r = Rejilla(g);
    campos = crear(g, r);
    r->setColumnStretch(1, 3);
    r->setColumnStretch(3, 4);
    r->setRowStretch(r->rowCount(), 1);
    return g;
}

} // namespace

// Construction order matters. m_envio must exist before CrearBarraEstado connects to it. The
// person types are checked before ConectarCampos, so their toggled handlers do not run yet and
// AJuridica is called directly. GridLineas needs the grid and expediente fields that CrearDetalle
// has already made.
VentanaPrincipal::VentanaPrincipal(Entorno& entorno, QWidget* padre)
    : QWidget(padre,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("Form2"));
    setFont(LetraVentana());
    setMinimumSize(kAnchoMinimo, kAltoMinimo);
    // Sized before it is first shown, so that it is centred at the size it opens with.
    AjustarAPantalla();
    CentrarAlMostrar(this);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 2, 4, 0);
    capa->setSpacing(2);

    auto* arriba = new QWidget(this);
    // The top band (210), bottom band (161) and button bar (51) have fixed heights; the lines
    // group gets all the remaining height.
    arriba->setFixedHeight(210);
    auto* capaArriba = new QHBoxLayout(arriba);
    capaArriba->setContentsMargins(0, 0, 0, 0);
    capaArriba->addWidget(CrearMisDatos());
    capaArriba->addWidget(CrearCliente(), 1);
    capa->addWidget(arriba);

    // The lines take whatever height the window has beyond its fixed bands.
    capa->addWidget(CrearDetalle(), 1);

    auto* abajo = new QWidget(this);
    abajo->setFixedHeight(161);
    auto* capaAbajo = new QHBoxLayout(abajo);
    capaAbajo->setContentsMargins(0, 0, 0, 0);
    capaAbajo->addWidget(CrearFormaDePago());
    capaAbajo->addWidget(CrearTotales(), 1);
    capa->addWidget(abajo);

    capa->addWidget(CrearBotonera());
    m_envio = new EnvioVentana(m_entorno, this);
    capa->addWidget(CrearBarraEstado());
    CrearCamposOcultos();
    // Before the person-type layout takes the focus from the unchosen type: the chain skips controls without it.
    OrdenarFoco();

    m_emisor->Campos().juridica->setChecked(true);
    m_comprador->Campos().juridica->setChecked(true);
    m_emisor->AJuridica();
    m_comprador->AJuridica();

    m_admon = new AdmonComprador(m_entorno, this);
    m_lineas = std::make_unique<GridLineas>(
        m_entorno, CamposLineas {m_rejilla, m_expediente, m_fechaExpediente, m_causaExencion}, m_factura.Lineas());
    ConectarCampos();

    // Each date edit takes today's date from the environment, and every invalid date typed in any
    // of them goes to the same message box.
    for (EditFecha* fecha : {m_fechaFactura, m_fechaVencimiento, m_fechaExpediente}) {
        fecha->setHoy([this] { return m_entorno.Hoy(); });
        connect(fecha, &EditFecha::fechaNoValida, this, &VentanaPrincipal::FechaNoValida);
    }
    // A line's date is most often near the invoice's own.
    m_fechaExpediente->setFechaCalendario([this] { return m_fechaFactura->date(); });
    // The invoice starts here without reading settings; PrimeraVista reads them on the first show.
    m_factura.Empezar({}, AFecha(m_entorno.Hoy()));
    MostrarFactura();

    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);
}

VentanaPrincipal::~VentanaPrincipal()
{
    // The grid lets go of the invoice's table before the invoice goes.
    m_lineas.reset();
}

QGroupBox* VentanaPrincipal::CrearMisDatos()
{
    CamposPersona c;
    QGroupBox* g = GrupoPersona(this, QStringLiteral("Mis Datos"), QStringLiteral("GroupBox1"), CrearCamposEmisor, c);
    // The issuer group is fixed at 495 wide; the buyer group, added with stretch 1, takes the rest
    // of the band.
    g->setFixedWidth(495);
    m_emisor = std::make_unique<BloquePersona>(c);
    return g;
}

QGroupBox* VentanaPrincipal::CrearCliente()
{
    CamposPersona c;
    QGroupBox* g = GrupoPersona(this, QStringLiteral("Cliente"), QStringLiteral("GroupBox2"), CrearCamposComprador, c);
    // Only the buyer's block supplies the public administration box; the issuer's administration
    // field is not stored.
    m_administracion = c.admon;
    m_comprador = std::make_unique<BloquePersona>(c);
    return g;
}

QGroupBox* VentanaPrincipal::CrearDetalle()
{
    auto* g = new QGroupBox(QStringLiteral("Detalle Factura"), this);
    g->setObjectName(QStringLiteral("GroupBox3"));
    auto* capa = new QVBoxLayout(g);
    capa->setContentsMargins(6, 2, 6, 4);
    capa->setSpacing(3);

    m_rejilla = NuevoControl<RejillaLineas>(g, QStringLiteral("SMDBGrid1"), QStringLiteral("Líneas de la factura"));
    m_rejilla->verticalHeader()->setDefaultSectionSize(20);
    capa->addWidget(m_rejilla, 1);

    auto* banda = new QGroupBox(QStringLiteral("Expediente"), g);
    banda->setObjectName(QStringLiteral("GroupBox6"));
    auto* b = new QHBoxLayout(banda);
    b->setContentsMargins(6, 2, 6, 4);
    m_expediente = NuevoEdit(banda, QStringLiteral("DBEdit1"), QStringLiteral("Expediente"));
    LimitarTecleo(m_expediente, 20);
    m_expediente->setFixedWidth(170);
    // The cause of a 0 % line, chosen by the user among the tax agency's; offered only on lines without VAT.
    m_causaExencion
        = NuevoControl<QComboBox>(banda, QStringLiteral("DBCheckBox1"), QStringLiteral("Causa de exención"));
    // The box is sized to 30 characters instead of its longest cause, so long causes do not widen
    // the band.
    m_causaExencion->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_causaExencion->setMinimumContentsLength(30);
    m_causaExencion->setToolTip(QStringLiteral("Sólo en las líneas al 0 %: por qué no llevan I.V.A."));
    m_fechaExpediente
        = NuevoControl<EditFecha>(banda, QStringLiteral("RzDBDateTimeEdit1"), QStringLiteral("Fecha del expediente"));
    m_fechaExpediente->PermitirSinFecha(true);
    b->addWidget(NuevaEtiqueta(banda, QStringLiteral("LabelDBEdit1"), QStringLiteral("Nº"), m_expediente));
    b->addWidget(m_expediente);
    b->addSpacing(8);
    b->addWidget(NuevaEtiqueta(banda, QStringLiteral("LabelDBCheckBox1"), QStringLiteral("Exención"), m_causaExencion));
    b->addWidget(m_causaExencion, 1);
    b->addWidget(
        NuevaEtiqueta(banda, QStringLiteral("LabelRzDBDateTimeEdit1"), QStringLiteral("Fecha"), m_fechaExpediente));
    b->addWidget(m_fechaExpediente);
    capa->addWidget(banda);
    return g;
}

QGroupBox* VentanaPrincipal::CrearFormaDePago()
{
    auto* g = new QGroupBox(QStringLiteral("Forma de Pago"), this);
    g->setObjectName(QStringLiteral("GroupBox4"));
    g->setFixedWidth(519);
    auto* r = Rejilla(g);

    // The account fields take the first rows from row 0; the invoice number begins at row 2 below
    // them.
    m_cuenta = CrearCamposCuenta(g, r, 0, AnchosCuenta {46, 46, 30, 96});

    m_serie = NuevoEdit(g, QStringLiteral("Edit24"), QStringLiteral("Serie de la factura"));
    m_numero = NuevoEdit(g, QStringLiteral("Edit25"), QStringLiteral("Número de la factura"));
    m_serie->setFixedWidth(46);
    auto* numero = new QHBoxLayout;
    numero->setSpacing(4);
    numero->addWidget(m_serie);
    numero->addWidget(m_numero, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label24"), QStringLiteral("Número Factura:"), m_serie), 2, 0);
    r->addLayout(numero, 2, 1, 1, 3);

    m_fechaFactura = NuevoControl<EditFecha>(g, QStringLiteral("FechaFactura"), QStringLiteral("Fecha"));
    m_fechaVencimiento
        = NuevoControl<EditFecha>(g, QStringLiteral("FechaVencimiento"), QStringLiteral("Fecha Vencimiento"));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelFecha"), QStringLiteral("Fecha"), m_fechaFactura), 3, 0);
    r->addWidget(m_fechaFactura, 3, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelFechaVencimiento"), QStringLiteral("Fecha Vencimiento"),
                     m_fechaVencimiento),
        3, 2, Qt::AlignRight);
    r->addWidget(m_fechaVencimiento, 3, 3);

    auto* cobro = new QLabel(QStringLiteral("Cobro por Transferencia."), g);
    cobro->setObjectName(QStringLiteral("LabelCobro"));
    r->addWidget(cobro, 4, 0, 1, 4);
    // The stretch on column 2 pushes the due-date label against its field. Empty row 5 takes the
    // group's leftover height.
    r->setColumnStretch(2, 1);
    r->setRowStretch(5, 1);
    return g;
}

QGroupBox* VentanaPrincipal::CrearTotales()
{
    auto* g = new QGroupBox(QStringLiteral("Totales Factura"), this);
    g->setObjectName(QStringLiteral("GroupBox5"));
    auto* r = Rejilla(g);

    const auto total = [g](const QString& nombre, const QString& etiqueta) {
        auto* e = NuevoControl<EditNumerico>(g, nombre, etiqueta);
        // Worked out from the lines: shown, never typed, and passed over by Tab.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    m_totalBruto = total(QStringLiteral("eBruto"), QStringLiteral("SUBTOTAL"));
    m_totalDescuento = total(QStringLiteral("eDto"), QStringLiteral("DESCUENTO"));
    m_totalBase = total(QStringLiteral("eBase"), QStringLiteral("BASE IMPONIBLE"));
    m_totalIva = total(QStringLiteral("eIva"), QStringLiteral("I.V.A."));
    m_totalIrpf = total(QStringLiteral("eIRPF"), QStringLiteral("I.R.P.F."));
    m_total = total(QStringLiteral("eTotal"), QStringLiteral("TOTAL"));
    m_tasaIrpf = NuevoControl<QComboBox>(g, QStringLiteral("ComboBox1"), QStringLiteral("Porcentaje de I.R.P.F."));
    // An editable box lets the user type a rate that is not in the list. The rate handler trims it
    // and passes it on unchanged.
    m_tasaIrpf->setEditable(true);
    // Typed text never becomes a new entry; it counts as it stands.
    m_tasaIrpf->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& tasa : invoice::kTasasIrpf)
        m_tasaIrpf->addItem(Q(tasa));
    // This selection happens before ConectarCampos, so it does not reach the invoice.
    m_tasaIrpf->setCurrentIndex(0);
    m_tasaIrpf->setFixedWidth(60);

    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelBruto"), QStringLiteral("SUBTOTAL"), m_totalBruto), 0, 0);
    r->addWidget(m_totalBruto, 0, 2);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelDto"), QStringLiteral("DESCUENTO"), m_totalDescuento), 1, 0);
    r->addWidget(m_totalDescuento, 1, 2);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelIRPF"), QStringLiteral("I.R.P.F. %"), m_tasaIrpf), 2, 0);
    r->addWidget(m_tasaIrpf, 2, 1);
    r->addWidget(m_totalIrpf, 2, 2);

    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelBase"), QStringLiteral("BASE IMPONIBLE"), m_totalBase), 0, 3);
    r->addWidget(m_totalBase, 0, 4);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelIva"), QStringLiteral("I.V.A."), m_totalIva), 1, 3);
    r->addWidget(m_totalIva, 1, 4);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelTotal"), QStringLiteral("TOTAL"), m_total), 2, 3);
    r->addWidget(m_total, 2, 4);
    r->setColumnStretch(2, 1);
    r->setColumnStretch(4, 1);
    r->setRowStretch(3, 1);
    return g;
}

QWidget* VentanaPrincipal::CrearBotonera()
{
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("Botonera"));
    barra->setFixedHeight(51);
    auto* capa = new QHBoxLayout(barra);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(4);
    // Every button on the bar is 100 × 51 with a 40-pixel icon unless changed below.
    const auto boton = [barra](const QString& nombre, const QString& ayuda, const QIcon& icono) {
        return NuevoBoton(barra, nombre, ayuda, icono, QSize(100, 51), QSize(40, 40));
    };
    m_botonNueva = boton(QStringLiteral("BotonNuevaFactura"), QStringLiteral("Nueva factura"), iconos::Nueva());
    m_botonImportar = boton(QStringLiteral("AdvSmoothButton2"), QStringLiteral("Capturar Datos"), iconos::Importar());
    m_botonGenerar = boton(QStringLiteral("AdvSmoothButton3"), QStringLiteral("Generar Factura"), iconos::Generar());
    m_botonFirmar = boton(QStringLiteral("AdvSmoothButton1"), QStringLiteral("Firmar Factura"), iconos::Firmar());
    m_botonValidar = boton(QStringLiteral("AdvSmoothButton5"), QStringLiteral("Validar"), iconos::Validar());
    m_botonRegistro = boton(QStringLiteral("BotonRegistro"), QStringLiteral("Datos de Registro"), iconos::Registro());
    // Labelled: where the issuer and the account are kept is found without hovering over pictures.
    m_botonRegistro->setText(QStringLiteral("Datos de\nRegistro"));
    m_botonRegistro->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_botonRegistro->setIconSize(QSize(24, 24));
    m_botonRegistro->setFixedWidth(130);
    m_botonEmitidas = boton(QStringLiteral("BotonEmitidas"), QStringLiteral("Facturas emitidas"), iconos::Generar());
    m_botonEmitidas->setText(QStringLiteral("Facturas\nemitidas"));
    m_botonEmitidas->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_botonEmitidas->setIconSize(QSize(24, 24));
    m_botonEmitidas->setFixedWidth(100);
    m_botonContacto = boton(QStringLiteral("AdvSmoothButton6"), QStringLiteral("Contacto"), iconos::Contacto());
    m_botonSalir
        = boton(QStringLiteral("AdvSmoothButton4"), QStringLiteral("Salir / Cerrar Aplicación"), iconos::Salir());
    // The five invoice actions sit at the left; after the stretch, the list, registration, contact
    // and exit buttons sit at the right.
    for (QToolButton* b : {m_botonNueva, m_botonImportar, m_botonGenerar, m_botonFirmar, m_botonValidar})
        capa->addWidget(b);
    capa->addStretch();
    capa->addWidget(m_botonEmitidas);
    capa->addWidget(m_botonRegistro);
    capa->addWidget(m_botonContacto);
    capa->addWidget(m_botonSalir);

    connect(m_botonNueva, &QToolButton::clicked, this, &VentanaPrincipal::NuevaFactura);
    connect(m_botonImportar, &QToolButton::clicked, this, &VentanaPrincipal::CapturarDatos);
    connect(m_botonGenerar, &QToolButton::clicked, this, &VentanaPrincipal::GenerarFactura);
    connect(m_botonFirmar, &QToolButton::clicked, this, &VentanaPrincipal::FirmarFactura);
    connect(m_botonValidar, &QToolButton::clicked, this, &VentanaPrincipal::AbrirPaginaValidacion);
    connect(m_botonRegistro, &QToolButton::clicked, this, &VentanaPrincipal::MostrarRegistro);
    connect(m_botonEmitidas, &QToolButton::clicked, this, &VentanaPrincipal::MostrarEmitidas);
    connect(m_botonContacto, &QToolButton::clicked, this, &VentanaPrincipal::MostrarAcercaDe);
    connect(m_botonSalir, &QToolButton::clicked, this, &VentanaPrincipal::Salir);
    return barra;
}

QWidget* VentanaPrincipal::CrearBarraEstado()
{
    auto* barra = new QStatusBar(this);
    barra->setObjectName(QStringLiteral("BarraEstado"));
    barra->setSizeGripEnabled(false);
    m_estadoEnvio = new QLabel(barra);
    m_estadoEnvio->setObjectName(QStringLiteral("EstadoEnvio"));
    m_estadoEnvio->setAccessibleName(QStringLiteral("Envío a la Agencia Tributaria"));
    m_estadoEnvio->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long answer of the agency is cut, never widening the window; the whole of it is in the tooltip.
    m_estadoEnvio->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The button stays hidden until the sender's status text first arrives non-empty.
    m_botonEnviarAhora = new QPushButton(QStringLiteral("Enviar ahora"), barra);
    m_botonEnviarAhora->setObjectName(QStringLiteral("BotonEnviarAhora"));
    m_botonEnviarAhora->setAutoDefault(false);
    m_botonEnviarAhora->setAccessibleName(QStringLiteral("Enviar ahora a la Agencia Tributaria"));
    m_botonEnviarAhora->setToolTip(
        QStringLiteral("Enviar a la Agencia Tributaria los registros de facturación pendientes"));
    m_botonEnviarAhora->hide();
    barra->addWidget(m_estadoEnvio, 1);
    barra->addPermanentWidget(m_botonEnviarAhora);
    connect(m_botonEnviarAhora, &QPushButton::clicked, m_envio, &EnvioVentana::EnviarAhora);
    // An empty text means there is no register, which hides the button. When there is text,
    // PuedeEnviar decides whether the button can be pressed.
    connect(m_envio, &EnvioVentana::textoCambiado, this, [this](const QString& texto) {
        m_estadoEnvio->setText(texto);
        m_estadoEnvio->setToolTip(texto);
        m_botonEnviarAhora->setVisible(!texto.isEmpty());
        m_botonEnviarAhora->setEnabled(m_envio->PuedeEnviar());
    });
    return barra;
}

void VentanaPrincipal::CrearCamposOcultos()
{
    // These read-only hidden fields show the invoice's administrative units. MostrarFactura writes
    // them, and RecogerCampos does not read them. The units change only through the catalogue or
    // an import.
    const auto oculto = [this](const QString& nombre, const QString& accesible) {
        QLineEdit* e = NuevoEdit(this, nombre, accesible);
        e->setReadOnly(true);
        e->hide();
        return e;
    };
    m_unidades = {
        oculto(QStringLiteral("eGestor"), QStringLiteral("Órgano gestor")),
        oculto(QStringLiteral("eGestorName"), QStringLiteral("Nombre del órgano gestor")),
        oculto(QStringLiteral("eOficina"), QStringLiteral("Oficina contable")),
        oculto(QStringLiteral("eOficinaName"), QStringLiteral("Nombre de la oficina contable")),
        oculto(QStringLiteral("eUnidad"), QStringLiteral("Unidad tramitadora")),
        oculto(QStringLiteral("eUnidadName"), QStringLiteral("Nombre de la unidad tramitadora")),
    };
}

void VentanaPrincipal::OrdenarFoco()
{
    // As the window reads: issuer, buyer, the invoice's account, number and dates, its lines, the withholding
    // rate, then the buttons.
    const CamposPersona& e = m_emisor->Campos();
    const CamposPersona& c = m_comprador->Campos();
    const QList<QWidget*> orden {e.juridica, e.fisica, e.nombre, e.apellido1, e.apellido2, e.razonSocial, e.contacto,
        e.direccion, e.cp, e.poblacion, e.provincia, e.nif, e.mail, c.admon, c.juridica, c.fisica, c.nombre,
        c.apellido1, c.apellido2, c.razonSocial, c.contacto, c.direccion, c.cp, c.poblacion, c.provincia, c.nif,
        m_cuenta.entidad, m_cuenta.oficina, m_cuenta.dc, m_cuenta.cuenta, m_cuenta.iban, m_serie, m_numero,
        m_fechaFactura, m_fechaVencimiento, m_rejilla, m_expediente, m_causaExencion, m_fechaExpediente, m_tasaIrpf,
        m_botonNueva, m_botonImportar, m_botonGenerar, m_botonFirmar, m_botonValidar, m_botonEmitidas, m_botonRegistro,
        m_botonContacto, m_botonSalir, m_botonEnviarAhora};
    // Each pair of neighbours is linked, so the 50 controls in the list form one chain of 49
    // links.
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden.at(i - 1), orden.at(i));
}

void VentanaPrincipal::ConectarCampos()
{
    for (BloquePersona* bloque : {m_emisor.get(), m_comprador.get()}) {
        const CamposPersona& c = bloque->Campos();
        // A block may lack some of these fields, and null entries are skipped.
        for (QLineEdit* e : {c.razonSocial, c.nombre, c.apellido1, c.apellido2, c.direccion, c.cp, c.poblacion,
                 c.provincia, c.nif, c.contacto, c.mail})
            if (e) connect(e, &QLineEdit::textChanged, this, &VentanaPrincipal::RecogerCampos);
        // A type becomes chosen: its layout (the contact person is emptied), then the invoice hears.
        for (QRadioButton* tipo : {c.juridica, c.fisica}) {
            // Switching type emits toggled twice: false for the old radio and true for the new
            // one. Only the newly checked radio passes the test, so the layout changes and the
            // fields are collected once per switch.
            connect(tipo, &QRadioButton::toggled, this, [this, bloque, juridica = tipo == c.juridica](bool si) {
                if (!si || m_mostrando) return;
                if (juridica)
                    bloque->AJuridica();
                else
                    bloque->AFisica();
                RecogerCampos();
            });
        }
    }
    for (QLineEdit* e :
        {m_cuenta.entidad, m_cuenta.oficina, m_cuenta.dc, m_cuenta.cuenta, m_cuenta.iban, m_serie, m_numero}) {
        connect(e, &QLineEdit::textChanged, this, &VentanaPrincipal::RecogerCampos);
    }
    // Only the four parts of the domestic account complete the account when left; the IBAN field
    // does not.
    for (QLineEdit* e : {m_cuenta.entidad, m_cuenta.oficina, m_cuenta.dc, m_cuenta.cuenta})
        connect(e, &QLineEdit::editingFinished, this, &VentanaPrincipal::CuentaAbandonada);
    for (EditFecha* f : {m_fechaFactura, m_fechaVencimiento})
        connect(f, &EditFecha::dateChanged, this, &VentanaPrincipal::RecogerFechas);
    connect(m_tasaIrpf, &QComboBox::currentTextChanged, this, [this](const QString& texto) {
        if (m_mostrando) return;
        m_factura.PonerTasaIrpf(texto.trimmed().toStdString());
        MostrarTotales();
    });
    // The user's own change of the box; an import or a new invoice sets it while m_mostrando.
    connect(m_administracion, &QCheckBox::toggled, this, &VentanaPrincipal::AdministracionCambiada);
    // A change to the lines changes only the totals; no other field depends on them.
    connect(m_lineas.get(), &GridLineas::lineasCambiadas, this, &VentanaPrincipal::MostrarTotales);
}

// Any keystroke in any of these fields rewrites the issuer, buyer, account and numbering as a
// whole. Without the m_mostrando check, the first field MostrarFactura writes would store into the
// invoice the other fields, which still show the previous invoice.
void VentanaPrincipal::RecogerCampos()
{
    if (m_mostrando) return;
    m_factura.PonerEmisor(m_emisor->Leer());
    m_factura.PonerComprador(m_comprador->Leer());
    m_factura.PonerCuenta(m_cuenta.Leer());
    m_factura.PonerNumeracion(S(m_serie), S(m_numero));
}

void VentanaPrincipal::RecogerFechas()
{
    if (m_mostrando) return;
    m_factura.PonerFechas(AFecha(m_fechaFactura->date()), AFecha(m_fechaVencimiento->date()));
}

void VentanaPrincipal::MostrarFactura()
{
    // The guard clears the flag on every exit from the method, so handlers work again once display
    // is done.
    m_mostrando = true;
    const auto fin = qScopeGuard([this] { m_mostrando = false; });
    PonerTexto(m_serie, Q(m_factura.Serie()));
    PonerTexto(m_numero, Q(m_factura.Numero()));
    m_fechaFactura->setDate(AQDate(m_factura.FechaFactura()));
    m_fechaVencimiento->setDate(AQDate(m_factura.FechaVencimiento()));
    m_cuenta.Escribir(m_factura.Cuenta());
    m_emisor->Mostrar(m_factura.Emisor());
    m_comprador->Mostrar(m_factura.Comprador());
    m_unidades.Escribir(m_factura.Unidades());
    m_administracion->setChecked(m_factura.Administracion());
    // The box is only touched when the rate differs, so an unchanged rate causes no signal. A rate
    // in the list selects its entry; setEditText then sets the exact text, which also covers a
    // rate that is not listed.
    if (m_tasaIrpf->currentText() != Q(m_factura.TasaIrpf())) {
        const int i = m_tasaIrpf->findText(Q(m_factura.TasaIrpf()));
        if (i >= 0) m_tasaIrpf->setCurrentIndex(i);
        m_tasaIrpf->setEditText(Q(m_factura.TasaIrpf()));
    }
    MostrarTotales();
}

void VentanaPrincipal::MostrarTotales()
{
    const invoice::Totales t = m_factura.Totales();
    m_totalBruto->setValue(t.bruto);
    m_totalDescuento->setValue(t.descuento);
    m_totalBase->setValue(t.base);
    m_totalIva->setValue(t.iva);
    m_totalIrpf->setValue(t.irpf);
    m_total->setValue(t.total);
}

void VentanaPrincipal::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Later show events, such as restoring from minimised, do not repeat the first-show work.
    if (m_mostrada) return;
    m_mostrada = true;
    PrimeraVista();
}

void VentanaPrincipal::AjustarAPantalla()
{
    // Before the first show the widget may have no screen, so the primary one is used. With no
    // screen at all, the size is left unchanged.
    const QScreen* pantalla = screen() ? screen() : QApplication::primaryScreen();
    if (!pantalla) return;
    resize(TamanoQueCabe({kAncho, kAlto}, minimumSize(), pantalla->availableGeometry()));
}

void VentanaPrincipal::PrimeraVista()
{
    const QString version = QStringLiteral(BRASVEL_VERSION);
    // The title includes the version only when the version macro gives one.
    setWindowTitle(QStringLiteral("Generación de Brasvel. ")
        + (version.isEmpty() ? QString() : QStringLiteral("Ver. ") + version));
    // Today's dates, and the bank account and the issuer from the settings file.
    m_factura.LeerAjustes(m_entorno.Ubicaciones().ajustes, AFecha(m_entorno.Hoy()));
    MostrarFactura();
    // The register check may show a warning before the number is proposed. The send is queued with
    // a zero delay, so it runs once the event loop resumes after this method.
    ComprobarRegistro();
    ProponerSiguienteNumero();
    // Once the window is up: what waits is counted and sent in the background.
    QTimer::singleShot(0, m_envio, &EnvioVentana::Revisar);
    // The first thing to fill: the buyer's name (the issuer comes from the settings).
    const CamposPersona& c = m_comprador->Campos();
    (c.razonSocial->isVisible() ? c.razonSocial : c.nombre)->setFocus(Qt::OtherFocusReason);
}

bool VentanaPrincipal::eventFilter(QObject* objeto, QEvent* e)
{
    // The right button shows the catalogue from the invoice's units; what is accepted there is kept.
    if (objeto == m_administracion && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        ElegirAdministracion();
    // An unhandled key press is passed on to each parent in turn, and the filter sees it at every
    // step. Matching the focused widget handles each press only once, at its first delivery.
    if (e->type() == QEvent::KeyPress && objeto == QApplication::focusWidget() && objeto->isWidgetType()
        && static_cast<QWidget*>(objeto)->window() == this)
        return IntroPulsado(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(objeto, e);
}

bool VentanaPrincipal::IntroPulsado(QKeyEvent* tecla)
{
    // Returning false lets every other key through.
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) return false;
    QWidget* foco = QApplication::focusWidget();
    // In the grid (and its cell editors) Enter belongs to the grid.
    for (const QWidget* w = foco; w; w = w->parentWidget())
        if (w == m_rejilla) return false;
    // On a button, Enter presses it, as the space bar does.
    if (auto* boton = qobject_cast<QAbstractButton*>(foco);
        boton && !qobject_cast<QRadioButton*>(boton) && !qobject_cast<QCheckBox*>(boton)) {
        boton->click();
        return true;
    }
    // The next child follows the chain OrdenarFoco built.
    focusNextChild();
    return true;
}

void VentanaPrincipal::FechaNoValida(const QString& texto)
{
    m_entorno.MostrarError(this, kBrasvel, QString::fromStdString(invoice::ErrorFecha(texto.toStdString())));
}

void VentanaPrincipal::Salir()
{
    close();
}

void VentanaPrincipal::closeEvent(QCloseEvent* e)
{
    // The title bar's X and "Salir" alike: nothing of the invoice is kept, so the user says so first.
    if (!m_cerrarSinPreguntar && !m_entorno.Confirmar(this, kPreguntaSalir)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void VentanaPrincipal::AbrirPaginaValidacion()
{
    m_entorno.AbrirUrl(QUrl(QString::fromLatin1(kPortal) + QString::fromLatin1(kPaginaValidar)));
}

void VentanaPrincipal::NuevaFactura()
{
    // An invoice with no data is replaced without asking.
    if (m_factura.TieneDatos()
        && !m_entorno.Confirmar(this,
            QStringLiteral("¿Desea empezar una factura nueva? Se perderán los datos de la "
                           "factura actual que no se hayan generado.")))
        return;
    // The IRPF rate survives a new invoice: it is saved before Empezar resets the invoice and set
    // again afterwards.
    m_lineas->CambiarEnBloque([this] {
        const std::string tasa = m_factura.TasaIrpf();
        m_factura.Empezar(m_entorno.Ubicaciones().ajustes, AFecha(m_entorno.Hoy()));
        m_factura.PonerTasaIrpf(tasa);
    });
    MostrarFactura();
}

void VentanaPrincipal::CapturarDatos()
{
    // Lines typed by hand are not replaced without a word.
    if (m_factura.TieneLineas()
        && !m_entorno.Confirmar(
            this, QStringLiteral("¿Desea importar un fichero? La factura actual y sus líneas serán sustituidas.")))
        return;
    const std::optional<importacion::ui::FicheroImportacion> fichero = importacion::ui::ElegirFichero(this, m_entorno);
    // No file means the user cancelled, and nothing changes.
    if (!fichero) return;
    edicion::ResultadoImportacion r;
    m_lineas->CambiarEnBloque(
        [&] { r = m_factura.Importar(fichero->ruta, fichero->elegido, AFecha(m_entorno.Hoy())); });
    // A rejected import is reported and the window is not redrawn.
    if (!r.hecha) {
        importacion::ui::InformarRechazo(this, m_entorno, r);
        return;
    }
    MostrarFactura();
    importacion::ui::InformarAvisos(this, m_entorno, r);
    // The default file comes from another program: the catalogue is offered while it is shown.
    if (r.administracionMarcada && !fichero->elegido) ElegirAdministracion();
}

void VentanaPrincipal::GenerarFactura()
{
    // After a save into a folder, later proposed names start with that folder and a slash.
    const QString carpeta = m_carpetaGuardado.isEmpty() ? QString() : m_carpetaGuardado + QLatin1Char('/');
    const importacion::ui::Generada hecha = importacion::ui::GenerarFactura(this, m_entorno,
        {m_factura.Cuenta(), m_factura.DocumentoJunto(),
            [this] {
                // The snapshot is passed as a callable, so it is taken when the generating code
                // calls it, after the grid's PrepararRecorrido.
                m_lineas->PrepararRecorrido();
                return m_factura.Instantanea();
            },
            carpeta + Q(m_factura.NombrePropuesto())});
    // The folder is remembered only when the invoice has no document beside it. It is the parent
    // folder of the saved file.
    if (!hecha.guardado.isEmpty() && m_factura.DocumentoJunto().empty())
        m_carpetaGuardado = AQString(ARuta(hecha.guardado).parent_path());
    // The number just issued cannot be issued again: the next one of its series is offered. Its record goes to the
    // agency in the background once the window shows the new number.
    if (!hecha.numSerie.empty()) {
        ProponerSiguienteNumero();
        QTimer::singleShot(0, m_envio, &EnvioVentana::Revisar);
    }
}

void VentanaPrincipal::MostrarEmitidas()
{
    std::string error;
    const std::unique_ptr<registro::RegistroFacturas> reg = importacion::ui::AbrirExistente(m_entorno, error);
    // No register together with an empty error means nothing has been issued yet. With an error,
    // opening failed.
    if (!reg) {
        if (!error.empty())
            m_entorno.MostrarError(this, kBrasvel, QString::fromStdString(error));
        else
            m_entorno.Informar(this, QStringLiteral("Facturas emitidas"),
                QStringLiteral("Todavía no se ha emitido ninguna factura: el registro se crea con la primera, al "
                               "pulsar «Generar Factura»."));
        return;
    }
    VentanaEmitidas lista(
        m_entorno, *reg, [this](const invoice::Invoice& f, const std::string& siguiente) { NuevaDesde(f, siguiente); },
        this);
    // The agency's answers show as they come; a correction or a cancellation goes at once.
    connect(m_envio, &EnvioVentana::respuestasGuardadas, &lista, &VentanaEmitidas::Recargar);
    connect(&lista, &VentanaEmitidas::registroAnadido, m_envio, &EnvioVentana::Revisar);
    m_entorno.Mostrar(lista);
}

void VentanaPrincipal::NuevaDesde(const invoice::Invoice& emitida, const std::string& siguiente)
{
    if (m_factura.TieneDatos()
        && !m_entorno.Confirmar(this,
            QStringLiteral("¿Desea empezar una factura nueva a partir de la %1? Se perderán los datos de la "
                           "factura actual que no se hayan generado.")
                .arg(QString::fromStdString(registro::NumSerie(emitida)))))
        return;
    // The copy takes the buyer, the administration, the units, the series with the number given,
    // and every line. The issuer, account and dates come from Empezar, and the IRPF rate is kept
    // from the current invoice, not from the issued one.
    m_lineas->CambiarEnBloque([&] {
        const std::string tasa = m_factura.TasaIrpf();
        m_factura.Empezar(m_entorno.Ubicaciones().ajustes, AFecha(m_entorno.Hoy()));
        m_factura.PonerTasaIrpf(tasa);
        m_factura.PonerComprador(emitida.comprador);
        m_factura.PonerAdministracion(emitida.administracion);
        m_factura.PonerUnidades(emitida.unidades);
        m_factura.PonerNumeracion(emitida.serie, siguiente);
        invoice::Memoria& lineas = m_factura.Lineas();
        for (const invoice::InvoiceLine& linea : emitida.lineas) {
            // Each line is added, overwritten with the issued line and stored, one at a time.
            lineas.Anadir();
            lineas.Modificar([&linea](invoice::InvoiceLine& l) { l = linea; });
            lineas.Guardar();
        }
    });
    MostrarFactura();
}

void VentanaPrincipal::ProponerSiguienteNumero()
{
    std::string error;
    const std::unique_ptr<registro::RegistroFacturas> reg = importacion::ui::AbrirExistente(m_entorno, error);
    // With no register, or with no next number for the series, the current number stays.
    if (!reg) return;
    try {
        if (const std::optional<std::string> siguiente = reg->SiguienteNumero(m_factura.Serie())) {
            m_factura.PonerNumeracion(m_factura.Serie(), *siguiente);
            MostrarFactura();
        }
    } catch (const registro::ErrorRegistro&) {
        // The number is only a proposal: the issue itself says what is wrong with the register.
    }
}

void VentanaPrincipal::ComprobarRegistro()
{
    std::string error;
    const std::unique_ptr<registro::RegistroFacturas> reg = importacion::ui::AbrirExistente(m_entorno, error);
    std::optional<std::string> mensaje;
    // A register that cannot be opened is reported; a register that does not exist yet says
    // nothing.
    if (!error.empty())
        mensaje = error;
    else if (reg) {
        try {
            mensaje = reg->ComprobarUltimoEnlace();
        } catch (const registro::ErrorRegistro& e) {
            mensaje = e.what();
        }
    }
    // Invoicing goes on: the box only says what was found.
    if (mensaje)
        m_entorno.Avisar(this, QStringLiteral("Registro de facturas emitidas"), QString::fromStdString(*mensaje));
}

void VentanaPrincipal::FirmarFactura()
{
    // Signing works on files chosen in its own window, not on the invoice being edited.
    signing::ui::FirmarFactura(this, m_entorno);
}

void VentanaPrincipal::MostrarAcercaDe()
{
    VentanaAcercaDe acercaDe(m_entorno, this);
    acercaDe.exec();
    // The About dialog's registration button may have changed the issuer or account. The invoice
    // is redrawn only when rereading reports a change.
    if (m_factura.ReleerDatosPropios()) MostrarFactura();
}

void VentanaPrincipal::MostrarRegistro()
{
    VentanaDatosRegistro registro(m_entorno, this);
    m_entorno.Mostrar(registro);
    // What was saved is the invoice's issuer and account at once.
    if (m_factura.ReleerDatosPropios()) MostrarFactura();
}

void VentanaPrincipal::CuentaAbandonada()
{
    if (m_mostrando) return;
    const invoice::BankAccount cuenta = m_cuenta.Leer();
    std::string problema;
    const invoice::BankAccount completada = banking::CompletarCuenta(cuenta, problema);
    // Only a changed account is stored and written back, under m_mostrando so that the fields'
    // signals do not collect it a second time. The problem text is shown even when nothing
    // changed.
    if (completada != cuenta) {
        m_factura.PonerCuenta(completada);
        m_mostrando = true;
        m_cuenta.Escribir(completada);
        m_mostrando = false;
    }
    if (!problema.empty()) m_entorno.Avisar(this, kBrasvel, QString::fromStdString(problema));
}

void VentanaPrincipal::AdministracionCambiada(bool marcada)
{
    if (m_mostrando) return;
    m_factura.PonerAdministracion(marcada);
    // Checking the box opens the catalogue; unchecking only records it.
    if (marcada) ElegirAdministracion();
}

void VentanaPrincipal::ElegirAdministracion()
{
    const std::optional<EleccionAdmon> eleccion = m_admon->Elegir(m_factura.Unidades());
    if (!eleccion) return;
    // A catalogue entry with a buyer sets both the units and the buyer; without one, only the
    // units change. Cancelling changes nothing.
    if (eleccion->comprador)
        m_factura.ElegirEntradaCatalogo(eleccion->unidades, *eleccion->comprador);
    else
        m_factura.PonerUnidades(eleccion->unidades);
    MostrarFactura();
}

std::filesystem::path VentanaPrincipal::DocumentoJunto() const
{
    return m_factura.DocumentoJunto();
}

invoice::Invoice VentanaPrincipal::Instantanea() const
{
    // Returns the saved snapshot, not the live one that generation takes.
    return m_factura.InstantaneaGuardada();
}
