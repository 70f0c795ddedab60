/*
 * Builds the catalogue dialog: three groups of name and code fields, an editable list of the
 * entries found in the settings folder, and three picture buttons. Picking a list entry overwrites
 * the fields with that entry's units and remembers its name. The save button stores the current
 * fields under a name the user types and then reloads the list. Aceptar and Cerrar end the dialog
 * with tag 25 or 0, which Tag returns, and Enter accepts unless the list's popup is open.
 */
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

// Side of each square button in pixels; its icon is 8 pixels smaller, 44.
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
    // The fields were created as children of the dialog; moving them under the group keeps them
    // with the group they appear in.
    nombre->setParent(g);
    codigo->setParent(g);
    r->addWidget(etiqueta, 0, 0);
    r->addWidget(nombre, 1, 0);
    r->addWidget(codigo, 1, 1);
    // The name column gets three shares of the spare width for each one the code column gets.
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
    // TabFocus lets Tab reach the button while a mouse click does not take the focus.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

VentanaAdministraciones::VentanaAdministraciones(Entorno& entorno, QWidget* padre)
    : QDialog(padre)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormAdmon"));
    setWindowTitle(QStringLiteral("Datos Administración"));
    // The dialog takes its font from the parent's top-level window, so it matches the window it
    // opens from.
    if (padre) setFont(padre->window()->font());
    CentrarAlMostrar(this);

    // Each name field is created before its code field. The visible order is set by setTabOrder
    // below, not by this creation order.
    m_unidades.gestorName = NuevoEdit(this, QStringLiteral("Edit6"), QStringLiteral("Órgano gestor: nombre"));
    m_unidades.gestor = NuevoEdit(this, QStringLiteral("Edit1"), QStringLiteral("Órgano gestor: código"));
    m_unidades.oficinaName = NuevoEdit(this, QStringLiteral("Edit5"), QStringLiteral("Oficina contable: nombre"));
    m_unidades.oficina = NuevoEdit(this, QStringLiteral("Edit2"), QStringLiteral("Oficina contable: código"));
    m_unidades.unidadName = NuevoEdit(this, QStringLiteral("Edit4"), QStringLiteral("Unidad tramitadora: nombre"));
    m_unidades.unidad = NuevoEdit(this, QStringLiteral("Edit3"), QStringLiteral("Unidad tramitadora: código"));
    const CamposUnidades& u = m_unidades;

    m_lista = NuevoControl<QComboBox>(this, QStringLiteral("ComboBox1"), QStringLiteral("Concellos disponibles"));
    m_lista->setEditable(true);
    // Typed text only looks entries up; it never becomes an entry of its own.
    m_lista->setInsertPolicy(QComboBox::NoInsert);
    // Up to 25 entries show before the popup scrolls.
    m_lista->setMaxVisibleItems(25);
    auto* etiquetaLista = new QLabel(QStringLiteral("CONCELLOS DISPONIBLES:"), this);
    etiquetaLista->setBuddy(m_lista);

    m_botonAceptar = Boton(this, QStringLiteral("Button1"), QStringLiteral("Aceptar"), iconos::Aceptar());
    m_botonGuardar
        = Boton(this, QStringLiteral("Button3"), QStringLiteral("Guardar en el catálogo"), iconos::Guardar());
    m_botonCerrar = Boton(this, QStringLiteral("AdvSmoothButton4"), QStringLiteral("Cerrar"), iconos::Cerrar());

    auto* izquierda = new QVBoxLayout;
    izquierda->setSpacing(6);
    izquierda->addWidget(Grupo(this, QStringLiteral("ÓRGANO GESTOR"), u.gestorName, u.gestor));
    izquierda->addWidget(Grupo(this, QStringLiteral("OFICINA CONTABLE"), u.oficinaName, u.oficina));
    izquierda->addWidget(Grupo(this, QStringLiteral("UNIDAD TRAMITADORA"), u.unidadName, u.unidad));
    izquierda->addSpacing(4);
    izquierda->addWidget(etiquetaLista);
    izquierda->addWidget(m_lista);

    auto* derecha = new QVBoxLayout;
    derecha->setSpacing(10);
    derecha->addWidget(m_botonAceptar);
    derecha->addWidget(m_botonGuardar);
    derecha->addStretch();
    derecha->addWidget(m_botonCerrar);

    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(10, 8, 10, 10);
    capa->setSpacing(12);
    capa->addLayout(izquierda, 1);
    capa->addLayout(derecha);

    // Tab runs through each unit's name and then its code, top to bottom, then the list, Aceptar,
    // Guardar and Cerrar.
    setTabOrder(u.gestorName, u.gestor);
    setTabOrder(u.gestor, u.oficinaName);
    setTabOrder(u.oficinaName, u.oficina);
    setTabOrder(u.oficina, u.unidadName);
    setTabOrder(u.unidadName, u.unidad);
    setTabOrder(u.unidad, m_lista);
    setTabOrder(m_lista, m_botonAceptar);
    setTabOrder(m_botonAceptar, m_botonGuardar);
    setTabOrder(m_botonGuardar, m_botonCerrar);

    // Width is fixed at 560 and height is taken from the layout's hint; fixing the size afterwards
    // stops the user from resizing.
    resize(560, sizeHint().height());
    setFixedSize(size());

    // QComboBox::activated fires only on a user's choice, so CargarLista clearing or re-selecting
    // items never calls ConcelloElegido.
    connect(m_lista, &QComboBox::activated, this, &VentanaAdministraciones::ConcelloElegido);
    connect(m_botonAceptar, &QToolButton::clicked, this, &VentanaAdministraciones::Aceptar);
    connect(m_botonGuardar, &QToolButton::clicked, this, &VentanaAdministraciones::GuardarEnCatalogo);
    connect(m_botonCerrar, &QToolButton::clicked, this, &VentanaAdministraciones::Cerrar);

    CargarLista();
}

VentanaAdministraciones::~VentanaAdministraciones() = default;

void VentanaAdministraciones::CargarLista()
{
    // The list is filled from the settings folder each time. Index -1 leaves no entry chosen and
    // the edit text empty.
    m_lista->clear();
    for (const std::string& concello : settings::ListarConcellos(m_entorno.Ubicaciones().ajustes))
        m_lista->addItem(QString::fromStdString(concello));
    m_lista->setCurrentIndex(-1);
}

int VentanaAdministraciones::Tag() const
{
    // QDialog::result, which is 0 until done() sets 25 or 0.
    return result();
}

invoice::UnidadesAdmon VentanaAdministraciones::Unidades() const
{
    return m_unidades.Leer();
}

void VentanaAdministraciones::PonerUnidades(const invoice::UnidadesAdmon& u)
{
    m_unidades.Escribir(u);
}

const QString& VentanaAdministraciones::ConcelloSeleccionado() const
{
    return m_concelloSeleccionado;
}

void VentanaAdministraciones::ConcelloElegido(int indice)
{
    // -1 arrives when there is no item, and it is ignored.
    if (indice < 0) return;
    const QString texto = m_lista->itemText(indice);
    // The entry's stored units replace whatever was typed in the six fields; the name is
    // remembered only after they are loaded.
    PonerUnidades(settings::LeerUnidades(m_entorno.Ubicaciones().ajustes, texto.toStdString()));
    m_concelloSeleccionado = texto;
}

void VentanaAdministraciones::GuardarEnCatalogo()
{
    const std::optional<QString> nombre = m_entorno.PedirTexto(
        this, QStringLiteral("Guardar Datos Admón."), QStringLiteral("Introduce el nombre del concello"));
    // Nothing is stored when no name comes back from the prompt.
    if (!nombre) return;
    std::string error;
    // What is stored is the six fields as they are now, which need not be the units of the entry
    // chosen in the list.
    if (!settings::GuardarConcello(m_entorno.Ubicaciones().ajustes, nombre->toStdString(), Unidades(), error)) {
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
        return;
    }
    // The new entry is in the list at once, the choice and the text in the list as they were.
    const int elegido = m_lista->currentIndex();
    const QString escrito = m_lista->currentText();
    const QString antes = elegido >= 0 ? m_lista->itemText(elegido) : QString();
    CargarLista();
    // If the earlier entry is no longer in the list, findText gives -1 and the choice is cleared.
    if (!antes.isEmpty()) m_lista->setCurrentIndex(m_lista->findText(antes));
    // Put back last, because re-selecting an entry replaces the edit text with that entry's name.
    m_lista->setEditText(escrito);
}

void VentanaAdministraciones::keyPressEvent(QKeyEvent* e)
{
    // Enter accepts, wherever the focus is, unless the list is open to choose from.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_lista->view()->isVisible()) {
        Aceptar();
        return;
    }
    // Escape reaches QDialog here, which rejects the dialog and leaves tag 0.
    QDialog::keyPressEvent(e);
}

void VentanaAdministraciones::Aceptar()
{
    // 25 is the only tag that Elegir treats as accepted.
    done(kAceptado);
}

void VentanaAdministraciones::Cerrar()
{
    done(0);
}
