/*
 * Builds the fixed-size About dialog as a vertical stack of bands: a heading, the version and data
 * locations, the drawn picture, the contact lines, and a sunken bar of buttons. Three of the
 * buttons each create a dialog locally, run it over this one and let it go when their slot
 * returns; the fourth button closes this dialog. The environment passed in supplies the data
 * locations and shows the declaration text.
 */
#include "app/uAcercaDe.h"

#include "app/Contacto.h"
#include "app/Imagenes.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "register/Productor.h"
#include "settings/ui/uRegistro.h"
#include "signing/ui/VentanaAjustesFirmador.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The fixed bands take 19 + 41 + 293 + 65 = 418 of the 503 pixels. The contact lines, added with
// stretch 1 and no spacing, get the remaining 85.
constexpr int kAncho = 777;
constexpr int kAlto = 503;
constexpr int kAltoImagen = 293;
// The picture is drawn 620 wide and centred in its band; its height equals the band's fixed
// height.
constexpr int kAnchoImagen = 620;

} // namespace

VentanaAcercaDe::VentanaAcercaDe(Entorno& entorno, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormAcercaDe"));
    setWindowTitle(QStringLiteral("Acerca de ...."));
    setFont(Tahoma(8, false));
    setFixedSize(kAncho, kAlto);
    CentrarAlMostrar(this);
    QPalette blanco = palette();
    blanco.setColor(QPalette::Window, Qt::white);
    setPalette(blanco);
    setAutoFillBackground(true);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);

    auto* titulo = new QLabel(
        QStringLiteral("Solución muy simple y fácil para generación de Factura Electrónica Española."), this);
    titulo->setObjectName(QStringLiteral("Label1"));
    titulo->setFont(Tahoma(12, true));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setFixedHeight(19);
    capa->addWidget(titulo);
    // The band under the heading tells which copy this is and where it keeps the user's data (for a backup or a
    // move to a new machine), in small type so that every band keeps its height.
    const base::Ubicaciones u = m_entorno.Ubicaciones();
    // The version macro is joined to the literal at compile time, so it must expand to a string
    // literal. The paths pass through UTF-16, so folder names with non-ASCII characters keep them.
    auto* rutas = new QLabel(
        QStringLiteral("Versión " BRASVEL_VERSION " · Ajustes: %1\nRegistro de facturas: %2")
            .arg(QString::fromStdU16String(u.ajustes.u16string()), QString::fromStdU16String(u.registro.u16string())),
        this);
    rutas->setObjectName(QStringLiteral("LabelRutas"));
    rutas->setAlignment(Qt::AlignCenter);
    rutas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rutas->setFixedHeight(41);
    capa->addWidget(rutas);

    auto* imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("Image1"));
    imagen->setAccessibleName(QStringLiteral("Brasvel, Factura Electrónica, Facturae 3.2.1"));
    imagen->setAlignment(Qt::AlignCenter);
    imagen->setFixedHeight(kAltoImagen);
    // The picture is drawn at the widget's device pixel ratio so that it is sharp on scaled
    // screens.
    imagen->setPixmap(imagenes::AcercaDe(QSize(kAnchoImagen, kAltoImagen), devicePixelRatioF()));
    capa->addWidget(imagen);

    QStringList lineas;
    // Each contact line is read as UTF-8 and placed on its own line of one label.
    for (const char* linea : contacto::kLineas)
        lineas << QString::fromUtf8(linea);
    auto* datos = new QLabel(lineas.join(u'\n'), this);
    datos->setObjectName(QStringLiteral("Label2"));
    datos->setFont(Tahoma(12, true));
    datos->setAlignment(Qt::AlignCenter);
    datos->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capa->addWidget(datos, 1);

    auto* barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("Panel1"));
    barra->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The buttons are 61 pixels high, which is exactly the bar's 65 minus its 2-pixel margins at
    // the top and bottom.
    barra->setFixedHeight(65);
    auto* botones = new QHBoxLayout(barra);
    botones->setContentsMargins(2, 2, 2, 2);
    botones->setSpacing(0);
    m_botonAutoFirma = NuevoBoton(barra, QStringLiteral("AdvSmoothButton2"), QStringLiteral("AutoFirma"),
        iconos::Firmar(), QSize(70, 61), QSize(46, 46));
    m_botonRegistro = NuevoBoton(barra, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Datos de Registro"),
        iconos::Contacto(), QSize(70, 61), QSize(46, 46));
    m_botonCerrar = NuevoBoton(barra, QStringLiteral("AdvSmoothButton4"), QString(), iconos::Cerrar(), QSize(70, 61),
        QSize(46, 46), QStringLiteral("Cerrar"));
    auto* declaracion = new QPushButton(QStringLiteral("Declaración\nresponsable"), barra);
    declaracion->setObjectName(QStringLiteral("BotonDeclaracion"));
    declaracion->setToolTip(
        QStringLiteral("Declaración responsable del productor del sistema informático de facturación"));
    declaracion->setFixedSize(130, 61);
    botones->addWidget(m_botonAutoFirma);
    // The declaration sits in the gap that kept the registration button in its place.
    botones->addSpacing(75);
    botones->addWidget(declaracion);
    botones->addSpacing(76);
    botones->addWidget(m_botonRegistro);
    // The stretch pushes the close button to the right edge.
    botones->addStretch();
    botones->addWidget(m_botonCerrar);
    capa->addWidget(barra);

    connect(m_botonRegistro, &QToolButton::clicked, this, &VentanaAcercaDe::AbrirRegistro);
    connect(m_botonAutoFirma, &QToolButton::clicked, this, &VentanaAcercaDe::AbrirAutoFirma);
    connect(m_botonCerrar, &QToolButton::clicked, this, &VentanaAcercaDe::Cerrar);
    connect(declaracion, &QPushButton::clicked, this, &VentanaAcercaDe::MostrarDeclaracion);
}

VentanaAcercaDe::~VentanaAcercaDe() = default;

void VentanaAcercaDe::AbrirRegistro()
{
    // The dialog is destroyed when this method returns. After the About dialog closes, the main
    // window checks its own data again and redraws the invoice only if that data changed.
    VentanaDatosRegistro registro(m_entorno, this);
    registro.exec();
}

void VentanaAcercaDe::AbrirAutoFirma()
{
    VentanaAjustesFirmador autoFirma(m_entorno, this);
    autoFirma.exec();
}

void VentanaAcercaDe::MostrarDeclaracion()
{
    // The text is converted with its explicit length, so the view does not need a terminator. The
    // text dialog exists only until this method returns.
    const std::string_view declaracion = registro::DeclaracionResponsable();
    const std::unique_ptr<QDialog> vista = DialogoDeTexto(this, QStringLiteral("FormDeclaracion"),
        QStringLiteral("Declaración responsable"), QStringLiteral("TextoDeclaracion"),
        QString::fromUtf8(declaracion.data(), static_cast<qsizetype>(declaracion.size())), QSize(680, 520));
    m_entorno.Mostrar(*vista);
}

void VentanaAcercaDe::Cerrar()
{
    // Rejecting ends exec(). The main window ignores the result and only rereads its own data.
    reject();
}
