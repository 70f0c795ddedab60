#include "settings/ui/uAdmon.h"

#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "settings/Concellos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLadoBoton = 52;

// One unit: its caption, "NOMBRE " above the wide name field, the code field at the right.
QGroupBox* Grupo(QWidget* padre, const QString& titulo, QLineEdit* nombre, QLineEdit* codigo)
{
    auto* g = new QGroupBox(titulo, padre);
    auto* r = new QGridLayout(g);
    r->setContentsMargins(8, 4, 8, 8);
    r->setHorizontalSpacing(8);
    r->setVerticalSpacing(2);
    auto* etiqueta = new QLabel(QStringLiteral("NOMBRE "), g);
    etiqueta->setBuddy(nombre);
    nombre->setParent(g);
    codigo->setParent(g);
    r->addWidget(etiqueta, 0, 0);
    r->addWidget(nombre, 1, 0);
    r->addWidget(codigo, 1, 1);
    r->setColumnStretch(0, 3);
    r->setColumnStretch(1, 1);
    return g;
}

// Pictures without hints; the hand shows they are buttons, and a click leaves the focus in the field being edited.
QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& accesible, const QIcon& icono)
{
    QToolButton* b = NuevoBoton(padre, nombre, QString(), icono, QSize(kLadoBoton, kLadoBoton),
        QSize(kLadoBoton - 8, kLadoBoton - 8), accesible);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TFormAdmon::TFormAdmon(Entorno& entorno, QWidget* padre)
    : QDialog(padre)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormAdmon"));
    setWindowTitle(QStringLiteral("Datos Administración"));
    if (padre) setFont(padre->window()->font());
    CentrarAlMostrar(this);

    Edit6 = NuevoEdit(this, QStringLiteral("Edit6"), QStringLiteral("Órgano gestor: nombre"));
    Edit1 = NuevoEdit(this, QStringLiteral("Edit1"), QStringLiteral("Órgano gestor: código"));
    Edit5 = NuevoEdit(this, QStringLiteral("Edit5"), QStringLiteral("Oficina contable: nombre"));
    Edit2 = NuevoEdit(this, QStringLiteral("Edit2"), QStringLiteral("Oficina contable: código"));
    Edit4 = NuevoEdit(this, QStringLiteral("Edit4"), QStringLiteral("Unidad tramitadora: nombre"));
    Edit3 = NuevoEdit(this, QStringLiteral("Edit3"), QStringLiteral("Unidad tramitadora: código"));
    m_unidades = {Edit1, Edit6, Edit2, Edit5, Edit3, Edit4};

    ComboBox1 = NuevoControl<QComboBox>(this, QStringLiteral("ComboBox1"), QStringLiteral("Concellos disponibles"));
    ComboBox1->setEditable(true);
    // Typed text only looks entries up; it never becomes an entry of its own.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(25);
    auto* etiquetaLista = new QLabel(QStringLiteral("CONCELLOS DISPONIBLES:"), this);
    etiquetaLista->setBuddy(ComboBox1);

    Button1 = Boton(this, QStringLiteral("Button1"), QStringLiteral("Aceptar"), iconos::Aceptar());
    Button3 = Boton(this, QStringLiteral("Button3"), QStringLiteral("Guardar en el catálogo"), iconos::Guardar());
    AdvSmoothButton4 = Boton(this, QStringLiteral("AdvSmoothButton4"), QStringLiteral("Cerrar"), iconos::Cerrar());

    auto* izquierda = new QVBoxLayout;
    izquierda->setSpacing(6);
    izquierda->addWidget(Grupo(this, QStringLiteral("ÓRGANO GESTOR"), Edit6, Edit1));
    izquierda->addWidget(Grupo(this, QStringLiteral("OFICINA CONTABLE"), Edit5, Edit2));
    izquierda->addWidget(Grupo(this, QStringLiteral("UNIDAD TRAMITADORA"), Edit4, Edit3));
    izquierda->addSpacing(4);
    izquierda->addWidget(etiquetaLista);
    izquierda->addWidget(ComboBox1);

    auto* derecha = new QVBoxLayout;
    derecha->setSpacing(10);
    derecha->addWidget(Button1);
    derecha->addWidget(Button3);
    derecha->addStretch();
    derecha->addWidget(AdvSmoothButton4);

    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(10, 8, 10, 10);
    capa->setSpacing(12);
    capa->addLayout(izquierda, 1);
    capa->addLayout(derecha);

    setTabOrder(Edit6, Edit1);
    setTabOrder(Edit1, Edit5);
    setTabOrder(Edit5, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, ComboBox1);
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, AdvSmoothButton4);

    resize(560, sizeHint().height());
    setFixedSize(size());

    connect(ComboBox1, &QComboBox::activated, this, &TFormAdmon::ComboBox1CloseUp);
    connect(Button1, &QToolButton::clicked, this, &TFormAdmon::Button1Click);
    connect(Button3, &QToolButton::clicked, this, &TFormAdmon::Button3Click);
    connect(AdvSmoothButton4, &QToolButton::clicked, this, &TFormAdmon::AdvSmoothButton4Click);

    FormCreate();
}

TFormAdmon::~TFormAdmon() = default;

void TFormAdmon::FormCreate()
{
    ComboBox1->clear();
    for (const std::string& concello : settings::ListarConcellos(m_entorno.Ubicaciones().ajustes))
        ComboBox1->addItem(QString::fromStdString(concello));
    ComboBox1->setCurrentIndex(-1);
}

int TFormAdmon::Tag() const
{
    return result();
}

invoice::UnidadesAdmon TFormAdmon::Unidades() const
{
    return m_unidades.Leer();
}

void TFormAdmon::PonerUnidades(const invoice::UnidadesAdmon& u)
{
    m_unidades.Escribir(u);
}

const QString& TFormAdmon::ConcelloSeleccionado() const
{
    return m_concelloSeleccionado;
}

void TFormAdmon::ComboBox1CloseUp(int indice)
{
    if (indice < 0) return;
    const QString texto = ComboBox1->itemText(indice);
    PonerUnidades(settings::LeerUnidades(m_entorno.Ubicaciones().ajustes, texto.toStdString()));
    m_concelloSeleccionado = texto;
}

void TFormAdmon::Button3Click()
{
    const std::optional<QString> nombre = m_entorno.PedirTexto(
        this, QStringLiteral("Guardar Datos Admón."), QStringLiteral("Introduce el nombre del concello"));
    if (!nombre) return;
    std::string error;
    if (!settings::GuardarConcello(m_entorno.Ubicaciones().ajustes, nombre->toStdString(), Unidades(), error)) {
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
        return;
    }
    // The new entry is in the list at once, the choice and the text in the list as they were.
    const int elegido = ComboBox1->currentIndex();
    const QString escrito = ComboBox1->currentText();
    const QString antes = elegido >= 0 ? ComboBox1->itemText(elegido) : QString();
    FormCreate();
    if (!antes.isEmpty()) ComboBox1->setCurrentIndex(ComboBox1->findText(antes));
    ComboBox1->setEditText(escrito);
}

void TFormAdmon::keyPressEvent(QKeyEvent* e)
{
    // Enter accepts, wherever the focus is, unless the list is open to choose from.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !ComboBox1->view()->isVisible()) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormAdmon::Button1Click()
{
    done(kAceptado);
}

void TFormAdmon::AdvSmoothButton4Click()
{
    done(0);
}
