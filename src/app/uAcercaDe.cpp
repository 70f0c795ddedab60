#include "app/uAcercaDe.h"

#include "app/Contacto.h"
#include "app/Imagenes.h"
#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "settings/ui/uRegistro.h"
#include "signing/ui/uAutoFirma.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAncho = 777;
constexpr int kAlto = 503;
constexpr int kAltoImagen = 293;
constexpr int kAnchoImagen = 620;

} // namespace

TFormAcercaDe::TFormAcercaDe(Entorno& entorno, QWidget* padre)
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
    imagen->setPixmap(imagenes::AcercaDe(QSize(kAnchoImagen, kAltoImagen), devicePixelRatioF()));
    capa->addWidget(imagen);

    QStringList lineas;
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
    barra->setFixedHeight(65);
    auto* botones = new QHBoxLayout(barra);
    botones->setContentsMargins(2, 2, 2, 2);
    botones->setSpacing(0);
    AdvSmoothButton2 = NuevoBoton(barra, QStringLiteral("AdvSmoothButton2"), QStringLiteral("AutoFirma"),
        iconos::Firmar(), QSize(70, 61), QSize(46, 46));
    AdvSmoothButton1 = NuevoBoton(barra, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Datos de Registro"),
        iconos::Contacto(), QSize(70, 61), QSize(46, 46));
    AdvSmoothButton4 = NuevoBoton(barra, QStringLiteral("AdvSmoothButton4"), QString(), iconos::Cerrar(), QSize(70, 61),
        QSize(46, 46), QStringLiteral("Cerrar"));
    botones->addWidget(AdvSmoothButton2);
    botones->addSpacing(281);
    botones->addWidget(AdvSmoothButton1);
    botones->addStretch();
    botones->addWidget(AdvSmoothButton4);
    capa->addWidget(barra);

    connect(AdvSmoothButton1, &QToolButton::clicked, this, &TFormAcercaDe::AdvSmoothButton1Click);
    connect(AdvSmoothButton2, &QToolButton::clicked, this, &TFormAcercaDe::AdvSmoothButton2Click);
    connect(AdvSmoothButton4, &QToolButton::clicked, this, &TFormAcercaDe::AdvSmoothButton4Click);
}

TFormAcercaDe::~TFormAcercaDe() = default;

void TFormAcercaDe::AdvSmoothButton1Click()
{
    TFormRegistro registro(m_entorno, this);
    registro.exec();
}

void TFormAcercaDe::AdvSmoothButton2Click()
{
    TFormAutoFirma autoFirma(m_entorno, this);
    autoFirma.exec();
}

void TFormAcercaDe::AdvSmoothButton4Click()
{
    reject();
}
