#include "app/uPrincipal.h"

#include "app/uAcercaDe.h"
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
#include "settings/ui/AdmonComprador.h"
#include "signing/ui/FirmarVentana.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The validation portal: scheme and host, then the page.
constexpr const char* kPortal = "https://face.gob.es";
constexpr const char* kPaginaValidar = "/es/facturas/validar-visualizar-facturas";

constexpr int kAncho = 978;
constexpr int kAlto = 729;

QGridLayout* Rejilla(QWidget* padre)
{
    auto* g = new QGridLayout(padre);
    g->setContentsMargins(6, 2, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    return g;
}

} // namespace

TForm2::TForm2(Entorno& entorno, QWidget* padre)
    : QWidget(padre,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("Form2"));
    setFont(LetraVentana());
    setFixedSize(kAncho, kAlto);
    CentrarAlMostrar(this);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 2, 4, 0);
    capa->setSpacing(2);

    auto* arriba = new QWidget(this);
    arriba->setFixedHeight(210);
    auto* capaArriba = new QHBoxLayout(arriba);
    capaArriba->setContentsMargins(0, 0, 0, 0);
    capaArriba->addWidget(CrearMisDatos());
    capaArriba->addWidget(CrearCliente(), 1);
    capa->addWidget(arriba);

    capa->addWidget(CrearDetalle(), 1);

    auto* abajo = new QWidget(this);
    abajo->setFixedHeight(161);
    auto* capaAbajo = new QHBoxLayout(abajo);
    capaAbajo->setContentsMargins(0, 0, 0, 0);
    capaAbajo->addWidget(CrearFormaDePago());
    capaAbajo->addWidget(CrearTotales(), 1);
    capa->addWidget(abajo);

    capa->addWidget(CrearBotonera());
    CrearCamposOcultos();
    // Before the person-type layout takes the focus from the unchosen type: the chain skips controls without it.
    OrdenarFoco();

    RadioButton3->setChecked(true);
    RadioButton5->setChecked(true);
    m_emisor->AJuridica();
    m_comprador->AJuridica();
    m_comprador->Campos().etiquetaNombre->setText(QStringLiteral("R. Social"));

    // Handlers run only when a type becomes chosen; clicking the chosen one does nothing.
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton3Click();
    });
    connect(RadioButton4, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton4Click();
    });
    connect(RadioButton5, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton5Click();
    });
    connect(RadioButton6, &QRadioButton::toggled, this, [this](bool si) {
        if (si) RadioButton6Click();
    });

    m_admon = new AdmonComprador(m_entorno, this,
        CamposAdmon {CheckBox1, m_unidades, Comprador().razonSocial, Comprador().direccion, Comprador().cp,
            Comprador().poblacion, Comprador().provincia, Comprador().nif});
    // Every change of state, the program's included: an import ticks the box as it fills the window.
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);

    connect(AdvSmoothButton2, &QToolButton::clicked, this, &TForm2::AdvSmoothButton2Click);
    connect(AdvSmoothButton3, &QToolButton::clicked, this, &TForm2::Button2Click);
    connect(AdvSmoothButton1, &QToolButton::clicked, this, &TForm2::Button4Click);
    connect(AdvSmoothButton5, &QToolButton::clicked, this, &TForm2::VALIDARClick);
    connect(AdvSmoothButton6, &QToolButton::clicked, this, &TForm2::Button5Click);
    connect(AdvSmoothButton4, &QToolButton::clicked, this, &TForm2::AdvSmoothButton4Click);

    m_lineas = std::make_unique<GridLineas>(m_entorno,
        CamposLineas {
            SMDBGrid1, DBEdit1, RzDBDateTimeEdit1, DBCheckBox1, eBruto, eDto, eBase, eIva, eIRPF, eTotal, ComboBox1});
    connect(m_lineas.get(), &GridLineas::memoriaAfterPost, this, &TForm2::MemoriaAfterPost);
    connect(m_lineas.get(), &GridLineas::tasaElegida, this, &TForm2::ComboBox1CloseUp);
    connect(m_lineas.get(), &GridLineas::tasaAbandonada, this, &TForm2::ComboBox1Exit);
    connect(m_lineas.get(), &GridLineas::columnaAbandonada, this, &TForm2::SMDBGrid1ColExit);
    connect(m_lineas.get(), &GridLineas::dobleClic, this, &TForm2::SMDBGrid1DblClick);
    connect(m_lineas.get(), &GridLineas::teclaPulsada, this, &TForm2::SMDBGrid1KeyPress);
    AlRecibirFoco(Edit17, [this] { Edit17Enter(); });

    for (EditFecha* fecha : {FechaFactura, FechaVencimiento, RzDBDateTimeEdit1}) {
        fecha->setHoy([this] { return m_entorno.Hoy(); });
        connect(fecha, &EditFecha::fechaNoValida, this, &TForm2::FechaNoValida);
    }
    // A line's date is most often near the invoice's own.
    RzDBDateTimeEdit1->setFechaCalendario([this] { return FechaFactura->date(); });
    FechaFactura->setDate(m_entorno.Hoy());
    FechaVencimiento->setDate(m_entorno.Hoy());

    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);
}

TForm2::~TForm2() = default;

namespace {

// The group of a person block. The field columns share the width left by the labels; a last empty row takes the
// height left below the fields.
QGroupBox* GrupoPersona(QWidget* padre, const QString& titulo, const QString& nombre,
    CamposPersona (*crear)(QWidget*, QGridLayout*), CamposPersona& campos)
{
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

QGroupBox* TForm2::CrearMisDatos()
{
    CamposPersona c;
    QGroupBox* g = GrupoPersona(this, QStringLiteral("Mis Datos"), QStringLiteral("GroupBox1"), CrearCamposEmisor, c);
    g->setFixedWidth(495);
    RadioButton3 = c.juridica;
    RadioButton4 = c.fisica;
    m_emisor = std::make_unique<BloquePersona>(c);
    return g;
}

QGroupBox* TForm2::CrearCliente()
{
    CamposPersona c;
    QGroupBox* g = GrupoPersona(this, QStringLiteral("Cliente"), QStringLiteral("GroupBox2"), CrearCamposComprador, c);
    RadioButton5 = c.juridica;
    RadioButton6 = c.fisica;
    CheckBox1 = c.admon;
    m_comprador = std::make_unique<BloquePersona>(c);
    return g;
}

QGroupBox* TForm2::CrearDetalle()
{
    auto* g = new QGroupBox(QStringLiteral("Detalle Factura"), this);
    g->setObjectName(QStringLiteral("GroupBox3"));
    auto* capa = new QVBoxLayout(g);
    capa->setContentsMargins(6, 2, 6, 4);
    capa->setSpacing(3);

    SMDBGrid1 = NuevoControl<RejillaLineas>(g, QStringLiteral("SMDBGrid1"), QStringLiteral("Líneas de la factura"));
    SMDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    capa->addWidget(SMDBGrid1, 1);

    auto* banda = new QGroupBox(QStringLiteral("Expediente"), g);
    banda->setObjectName(QStringLiteral("GroupBox6"));
    auto* b = new QHBoxLayout(banda);
    b->setContentsMargins(6, 2, 6, 4);
    DBEdit1 = NuevoEdit(banda, QStringLiteral("DBEdit1"), QStringLiteral("Expediente"));
    LimitarTecleo(DBEdit1, 20);
    DBEdit1->setFixedWidth(170);
    DBCheckBox1 = new QCheckBox(
        QStringLiteral("Exento de IVA según lo indicado en el artículo 8 del Real Decreto Ley 15/2020"), banda);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setAccessibleName(QStringLiteral("Exento de IVA"));
    RzDBDateTimeEdit1
        = NuevoControl<EditFecha>(banda, QStringLiteral("RzDBDateTimeEdit1"), QStringLiteral("Fecha del expediente"));
    RzDBDateTimeEdit1->PermitirSinFecha(true);
    b->addWidget(NuevaEtiqueta(banda, QStringLiteral("LabelDBEdit1"), QStringLiteral("Nº"), DBEdit1));
    b->addWidget(DBEdit1);
    b->addSpacing(8);
    b->addWidget(DBCheckBox1);
    b->addStretch();
    b->addWidget(
        NuevaEtiqueta(banda, QStringLiteral("LabelRzDBDateTimeEdit1"), QStringLiteral("Fecha"), RzDBDateTimeEdit1));
    b->addWidget(RzDBDateTimeEdit1);
    capa->addWidget(banda);
    return g;
}

QGroupBox* TForm2::CrearFormaDePago()
{
    auto* g = new QGroupBox(QStringLiteral("Forma de Pago"), this);
    g->setObjectName(QStringLiteral("GroupBox4"));
    g->setFixedWidth(519);
    auto* r = Rejilla(g);

    m_cuenta = CrearCamposCuenta(g, r, 0, AnchosCuenta {46, 46, 30, 96});
    Edit13 = m_cuenta.entidad;
    Edit14 = m_cuenta.oficina;
    Edit15 = m_cuenta.dc;
    Edit16 = m_cuenta.cuenta;
    Edit17 = m_cuenta.iban;

    Edit24 = NuevoEdit(g, QStringLiteral("Edit24"), QStringLiteral("Serie de la factura"));
    Edit25 = NuevoEdit(g, QStringLiteral("Edit25"), QStringLiteral("Número de la factura"));
    Edit24->setFixedWidth(46);
    auto* numero = new QHBoxLayout;
    numero->setSpacing(4);
    numero->addWidget(Edit24);
    numero->addWidget(Edit25, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label24"), QStringLiteral("Número Factura:"), Edit24), 2, 0);
    r->addLayout(numero, 2, 1, 1, 3);

    FechaFactura = NuevoControl<EditFecha>(g, QStringLiteral("FechaFactura"), QStringLiteral("Fecha"));
    FechaVencimiento
        = NuevoControl<EditFecha>(g, QStringLiteral("FechaVencimiento"), QStringLiteral("Fecha Vencimiento"));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelFecha"), QStringLiteral("Fecha"), FechaFactura), 3, 0);
    r->addWidget(FechaFactura, 3, 1);
    r->addWidget(NuevaEtiqueta(
                     g, QStringLiteral("LabelFechaVencimiento"), QStringLiteral("Fecha Vencimiento"), FechaVencimiento),
        3, 2, Qt::AlignRight);
    r->addWidget(FechaVencimiento, 3, 3);

    auto* cobro = new QLabel(QStringLiteral("Cobro por Transferencia."), g);
    cobro->setObjectName(QStringLiteral("LabelCobro"));
    r->addWidget(cobro, 4, 0, 1, 4);
    r->setColumnStretch(2, 1);
    r->setRowStretch(5, 1);
    return g;
}

QGroupBox* TForm2::CrearTotales()
{
    auto* g = new QGroupBox(QStringLiteral("Totales Factura"), this);
    g->setObjectName(QStringLiteral("GroupBox5"));
    auto* r = Rejilla(g);

    eBruto = NuevoControl<EditNumerico>(g, QStringLiteral("eBruto"), QStringLiteral("SUBTOTAL"));
    eDto = NuevoControl<EditNumerico>(g, QStringLiteral("eDto"), QStringLiteral("DESCUENTO"));
    eBase = NuevoControl<EditNumerico>(g, QStringLiteral("eBase"), QStringLiteral("BASE IMPONIBLE"));
    eIva = NuevoControl<EditNumerico>(g, QStringLiteral("eIva"), QStringLiteral("I.V.A."));
    eIRPF = NuevoControl<EditNumerico>(g, QStringLiteral("eIRPF"), QStringLiteral("I.R.P.F."));
    eTotal = NuevoControl<EditNumerico>(g, QStringLiteral("eTotal"), QStringLiteral("TOTAL"));
    ComboBox1 = NuevoControl<QComboBox>(g, QStringLiteral("ComboBox1"), QStringLiteral("Porcentaje de I.R.P.F."));
    ComboBox1->setEditable(true);
    for (const std::string& tasa : invoice::kTasasIrpf)
        ComboBox1->addItem(Q(tasa));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setFixedWidth(52);

    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelBruto"), QStringLiteral("SUBTOTAL"), eBruto), 0, 0);
    r->addWidget(eBruto, 0, 2);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelDto"), QStringLiteral("DESCUENTO"), eDto), 1, 0);
    r->addWidget(eDto, 1, 2);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelIRPF"), QStringLiteral("I.R.P.F."), eIRPF), 2, 0);
    r->addWidget(ComboBox1, 2, 1);
    r->addWidget(eIRPF, 2, 2);

    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelBase"), QStringLiteral("BASE IMPONIBLE"), eBase), 0, 3);
    r->addWidget(eBase, 0, 4);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("LabelIva"), QStringLiteral("I.V.A."), eIva), 1, 3);
    r->addWidget(eIva, 1, 4);
    auto* total = NuevaEtiqueta(g, QStringLiteral("LabelTotal"), QStringLiteral("TOTAL"), eTotal);
    r->addWidget(total, 2, 3);
    r->addWidget(eTotal, 2, 4);
    r->setColumnStretch(2, 1);
    r->setColumnStretch(4, 1);
    r->setRowStretch(3, 1);
    return g;
}

QWidget* TForm2::CrearBotonera()
{
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("Botonera"));
    barra->setFixedHeight(51);
    auto* capa = new QHBoxLayout(barra);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(4);
    const auto boton = [barra](const QString& nombre, const QString& ayuda, const QIcon& icono) {
        return NuevoBoton(barra, nombre, ayuda, icono, QSize(100, 51), QSize(40, 40));
    };
    AdvSmoothButton2 = boton(QStringLiteral("AdvSmoothButton2"), QStringLiteral("Capturar Datos"), iconos::Importar());
    AdvSmoothButton3 = boton(QStringLiteral("AdvSmoothButton3"), QStringLiteral("Generar Factura"), iconos::Generar());
    AdvSmoothButton1 = boton(QStringLiteral("AdvSmoothButton1"), QStringLiteral("Firmar Factura"), iconos::Firmar());
    AdvSmoothButton5 = boton(QStringLiteral("AdvSmoothButton5"), QStringLiteral("Validar"), iconos::Validar());
    AdvSmoothButton6 = boton(QStringLiteral("AdvSmoothButton6"), QStringLiteral("Contacto"), iconos::Contacto());
    AdvSmoothButton4
        = boton(QStringLiteral("AdvSmoothButton4"), QStringLiteral("Salir / Cerrar Aplicación"), iconos::Salir());
    for (QToolButton* b : {AdvSmoothButton2, AdvSmoothButton3, AdvSmoothButton1, AdvSmoothButton5})
        capa->addWidget(b);
    capa->addStretch();
    capa->addWidget(AdvSmoothButton6);
    capa->addWidget(AdvSmoothButton4);
    return barra;
}

void TForm2::CrearCamposOcultos()
{
    const auto oculto = [this](const QString& nombre, const QString& accesible) {
        QLineEdit* e = NuevoEdit(this, nombre, accesible);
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

const CamposPersona& TForm2::Comprador() const
{
    return m_comprador->Campos();
}

void TForm2::OrdenarFoco()
{
    const CamposPersona& e = m_emisor->Campos();
    const CamposPersona& c = Comprador();
    const QList<QWidget*> orden {AdvSmoothButton4, AdvSmoothButton2, AdvSmoothButton3, AdvSmoothButton1,
        AdvSmoothButton5, AdvSmoothButton6, SMDBGrid1, DBEdit1, DBCheckBox1, RzDBDateTimeEdit1, e.nombre, e.apellido1,
        e.apellido2, e.razonSocial, e.direccion, e.cp, e.poblacion, e.provincia, e.nif, e.contacto, e.mail, e.juridica,
        e.fisica, c.nombre, c.apellido1, c.apellido2, c.razonSocial, c.direccion, c.cp, c.poblacion, c.provincia, c.nif,
        c.contacto, c.admon, c.juridica, c.fisica, Edit13, Edit14, Edit15, Edit16, Edit17, Edit24, Edit25, FechaFactura,
        FechaVencimiento, eBase, eIva, eTotal, eBruto, eDto, eIRPF, ComboBox1};
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden.at(i - 1), orden.at(i));
}

void TForm2::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_mostrada) return;
    m_mostrada = true;
    FormShow();
}

void TForm2::FormShow()
{
    const QString version = QStringLiteral(BRASVEL_VERSION);
    setWindowTitle(QStringLiteral("Generación de Brasvel. ")
        + (version.isEmpty() ? QString() : QStringLiteral("Ver. ") + version));
    // Today's dates, and the bank account and the issuer from the settings file; the buyer is left as it is.
    const invoice::Invoice inicial
        = importacion::FacturaInicial(m_entorno.Ubicaciones().ajustes, AFecha(m_entorno.Hoy()));
    MostrarFechasYCuenta(inicial);
    m_emisor->Cargar(inicial.emisor);
}

bool TForm2::eventFilter(QObject* objeto, QEvent* e)
{
    if (objeto == CheckBox1 && e->type() == QEvent::MouseButtonRelease)
        CheckBox1MouseUp(static_cast<QMouseEvent*>(e)->button());
    if (e->type() == QEvent::KeyPress && objeto == QApplication::focusWidget() && objeto->isWidgetType()
        && static_cast<QWidget*>(objeto)->window() == this)
        return FormKeyPress(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(objeto, e);
}

bool TForm2::FormKeyPress(QKeyEvent* tecla)
{
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) return false;
    // In the grid (and its cell editors) Enter belongs to the grid.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == SMDBGrid1) return false;
    focusNextChild();
    return true;
}

void TForm2::FechaNoValida(const QString& texto)
{
    m_entorno.MostrarError(
        this, QStringLiteral("Brasvel"), QString::fromStdString(invoice::ErrorFecha(texto.toStdString())));
}

void TForm2::AdvSmoothButton4Click()
{
    if (m_entorno.Confirmar(this, QStringLiteral("¿Desea Abandonar la Aplicación?"))) close();
}

void TForm2::VALIDARClick()
{
    m_entorno.AbrirUrl(QUrl(QString::fromLatin1(kPortal) + QString::fromLatin1(kPaginaValidar)));
}

void TForm2::AdvSmoothButton2Click()
{
    std::optional<importacion::ui::Importacion> importacion
        = importacion::ui::CapturarDatos(this, m_entorno, [this] { return Instantanea(); });
    if (!importacion) return;
    // Only an import that goes through decides where the next document goes.
    m_ficheroImportado = importacion->elegido;
    // The default file comes from another program: the catalogue may be offered while it is shown.
    m_importando = !importacion->elegido.empty();
    const auto alTerminar = qScopeGuard([this] { m_importando = false; });
    // Parties, units and the box before the lines: an accepted catalogue replaces the units and the buyer here.
    MostrarFactura(importacion->factura);
    m_lineas->ReemplazarFilas(std::move(importacion->factura.lineas));
}

void TForm2::Button2Click()
{
    // A line still being edited is stored first, so that the totals count it.
    const auto instantanea = [this] {
        m_lineas->PrepararRecorrido();
        return Instantanea();
    };
    const QString elegido = importacion::ui::GenerarFactura(
        this, m_entorno, {m_cuenta.Leer(), DocumentoJunto(), instantanea}, m_ultimaFactura);
    if (!elegido.isEmpty()) m_ultimaFactura = elegido;
}

void TForm2::Button4Click()
{
    signing::ui::FirmarFactura(this, m_entorno);
}

void TForm2::Button5Click()
{
    TFormAcercaDe acercaDe(m_entorno, this);
    acercaDe.exec();
}

void TForm2::RadioButton3Click()
{
    m_emisor->AJuridica();
}

void TForm2::RadioButton4Click()
{
    m_emisor->AFisica();
}

void TForm2::RadioButton5Click()
{
    m_comprador->AJuridica();
}

void TForm2::RadioButton6Click()
{
    m_comprador->AFisica();
}

void TForm2::MemoriaAfterPost()
{
    m_lineas->MostrarTotales();
}

void TForm2::ComboBox1CloseUp()
{
    m_lineas->RecalcularTotales();
}

void TForm2::ComboBox1Exit()
{
    m_lineas->TasaVaciaACero();
}

void TForm2::SMDBGrid1ColExit()
{
    m_lineas->SalirDeColumna();
}

void TForm2::SMDBGrid1DblClick()
{
    m_lineas->EliminarFila();
}

void TForm2::SMDBGrid1KeyPress(int tecla)
{
    m_lineas->TeclaPulsada(tecla);
}

void TForm2::Edit17Enter()
{
    DerivarIban(m_entorno, this, m_cuenta);
}

void TForm2::CheckBox1Click()
{
    m_admon->CheckBox1Click(m_importando);
}

void TForm2::CheckBox1MouseUp(Qt::MouseButton boton)
{
    m_admon->CheckBox1MouseUp(boton);
}

std::filesystem::path TForm2::DocumentoJunto() const
{
    return m_ficheroImportado.empty() ? std::filesystem::path() : importacion::RutaDocumento(m_ficheroImportado);
}

invoice::Invoice TForm2::Instantanea() const
{
    invoice::Invoice f;
    f.emisor = m_emisor->Leer();
    f.comprador = m_comprador->Leer();
    f.administracion = CheckBox1->isChecked();
    f.unidades = m_unidades.Leer();
    f.cuenta = m_cuenta.Leer();
    f.serie = S(Edit24);
    f.numero = S(Edit25);
    f.fechaFactura = AFecha(FechaFactura->date());
    f.fechaVencimiento = AFecha(FechaVencimiento->date());
    // Stored rows only: whoever needs a row still being edited stores it first (Lineas().PrepararRecorrido()).
    f.lineas = m_lineas->Memoria().Filas();
    f.tasaIrpf = m_lineas->TasaIrpfSeleccionada();
    f.totales = {eBruto->value(), eDto->value(), eBase->value(), eIva->value(), eIRPF->value(), eTotal->value()};
    return f;
}

void TForm2::MostrarFechasYCuenta(const invoice::Invoice& f)
{
    FechaFactura->setDate(AQDate(f.fechaFactura));
    FechaVencimiento->setDate(AQDate(f.fechaVencimiento));
    m_cuenta.Escribir(f.cuenta);
}

void TForm2::MostrarFactura(const invoice::Invoice& f)
{
    PonerTexto(Edit24, Q(f.serie));
    PonerTexto(Edit25, Q(f.numero));
    MostrarFechasYCuenta(f);
    m_emisor->Cargar(f.emisor);
    m_comprador->Cargar(f.comprador);
    // The units first: ticking the box may open the catalogue, which starts from them.
    m_unidades.Escribir(f.unidades);
    CheckBox1->setChecked(f.administracion);
}
