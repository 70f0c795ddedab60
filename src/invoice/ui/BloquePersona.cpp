#include "invoice/ui/BloquePersona.h"

#include "platform/ConversionQt.h"
#include "platform/NuevosControles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <tuple>
#include <utility>

namespace {

// A control's objectName and accessible name, and the objectName of the label that speaks for it.
struct Nombres
{
    QStringView control;
    QStringView accesible;
    QStringView etiqueta {}; // empty for a control without a label of its own
};

// One control of a block: the caption of its label (a radio's own caption) and its names in the issuer's block
// and in the buyer's.
struct Campo
{
    QStringView rotulo;
    Nombres emisor;
    Nombres comprador;
};

constexpr Campo kJuridica {u"Pers.Jurídica", {u"RadioButton3", u"Mis datos: persona jurídica"},
    {u"RadioButton5", u"Cliente: persona jurídica"}};
constexpr Campo kFisica {
    u"Pers. Física", {u"RadioButton4", u"Mis datos: persona física"}, {u"RadioButton6", u"Cliente: persona física"}};
// The company name's label also captions the first name, which takes its place.
constexpr Campo kRazonSocial {
    u"R.Social", {u"Edit1", u"Razón social", u"Label1"}, {u"Edit8", u"Cliente: razón social", u"Label7"}};
constexpr Campo kNombre {{}, {u"Edit18", u"Nombre"}, {u"Edit21", u"Cliente: nombre"}};
constexpr Campo kApellido1 {
    u"Ap. 1", {u"Edit19", u"Primer apellido", u"Label19"}, {u"Edit22", u"Cliente: primer apellido", u"Label21"}};
constexpr Campo kApellido2 {
    u"Ap. 2", {u"Edit20", u"Segundo apellido", u"Label20"}, {u"Edit23", u"Cliente: segundo apellido", u"Label22"}};
constexpr Campo kContacto {
    u"Contacto", {u"Edit26", u"Contacto", u"Label26"}, {u"Edit27", u"Cliente: contacto", u"Label27"}};
constexpr Campo kDireccion {
    u"Dirección", {u"Edit2", u"Dirección", u"Label2"}, {u"Edit7", u"Cliente: dirección", u"LabelEdit7"}};
constexpr Campo kCp {u"C.P.", {u"Edit3", u"C.P.", u"Label3"}, {u"Edit9", u"Cliente: C.P.", u"LabelEdit9"}};
constexpr Campo kPoblacion {
    u"Población", {u"Edit4", u"Población", u"Label4"}, {u"Edit10", u"Cliente: población", u"LabelEdit10"}};
constexpr Campo kProvincia {
    u"Provincia", {u"Edit5", u"Provincia", u"Label5"}, {u"Edit12", u"Cliente: provincia", u"LabelEdit12"}};
constexpr Campo kNif {
    u"N.I.F./C.I.F.", {u"Edit6", u"N.I.F./C.I.F.", u"Label6"}, {u"Edit11", u"Cliente: N.I.F./C.I.F.", u"LabelEdit11"}};
constexpr Campo kMail {u"E-Mail", {u"Edit28", u"E-Mail", u"Label28"}, {}};

// What else tells the two blocks apart.
struct Bloque
{
    Nombres Campo::*nombres;
    bool admon; // the buyer's type row ends with the box of the state administration
    bool mail; // the issuer's block ends with an e-mail row
};

constexpr Bloque kEmisor {&Campo::emisor, false, true};
constexpr Bloque kComprador {&Campo::comprador, true, false};

// Makes the controls of one block on `grupo` and places them in the four columns of `rejilla`.
class Constructor
{
public:
    Constructor(QWidget* grupo, QGridLayout* rejilla, const Bloque& bloque)
        : m_g(grupo)
        , m_r(rejilla)
        , m_b(bloque)
    { }

    QRadioButton* Radio(const Campo& c) const
    {
        const Nombres& n = c.*m_b.nombres;
        return NuevaRadio(m_g, n.control.toString(), c.rotulo.toString(), n.accesible.toString());
    }

    QLineEdit* Edit(const Campo& c) const
    {
        const Nombres& n = c.*m_b.nombres;
        return NuevoEdit(m_g, n.control.toString(), n.accesible.toString());
    }

    QLabel* Etiqueta(const Campo& c, QWidget* campo) const
    {
        return NuevaEtiqueta(m_g, (c.*m_b.nombres).etiqueta.toString(), c.rotulo.toString(), campo);
    }

    // A field alone on its row, across the three columns after its label.
    QLineEdit* Fila(int fila, const Campo& c) const
    {
        QLineEdit* e = Edit(c);
        m_r->addWidget(Etiqueta(c, e), fila, 0);
        m_r->addWidget(e, fila, 1, 1, 3);
        return e;
    }

    // Two fields on one row, each after its label.
    std::pair<QLineEdit*, QLineEdit*> FilaDoble(int fila, const Campo& a, const Campo& b) const
    {
        QLineEdit* ea = Edit(a);
        QLineEdit* eb = Edit(b);
        m_r->addWidget(Etiqueta(a, ea), fila, 0);
        m_r->addWidget(ea, fila, 1);
        m_r->addWidget(Etiqueta(b, eb), fila, 2);
        m_r->addWidget(eb, fila, 3);
        return {ea, eb};
    }

    CamposPersona Crear() const;

private:
    QWidget* m_g;
    QGridLayout* m_r;
    const Bloque& m_b;
};

CamposPersona Constructor::Crear() const
{
    CamposPersona c;
    c.juridica = Radio(kJuridica);
    c.fisica = Radio(kFisica);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(c.juridica);
    tipo->addWidget(c.fisica);
    tipo->addStretch();
    if (m_b.admon) {
        c.admon = new QCheckBox(QStringLiteral("Admón. del estado."), m_g);
        c.admon->setObjectName(QStringLiteral("CheckBox1"));
        c.admon->setAccessibleName(QStringLiteral("Administración del estado"));
        c.admon->setToolTip(QStringLiteral("Botón Derecho para ver valores."));
        c.admon->setCursor(Qt::PointingHandCursor);
        tipo->addWidget(c.admon);
    }
    m_r->addLayout(tipo, 0, 0, 1, 4);

    c.razonSocial = Edit(kRazonSocial);
    c.nombre = Edit(kNombre);
    auto* nombre = new QHBoxLayout;
    nombre->addWidget(c.razonSocial);
    nombre->addWidget(c.nombre);
    c.etiquetaNombre = Etiqueta(kRazonSocial, c.razonSocial);
    m_r->addWidget(c.etiquetaNombre, 1, 0);
    m_r->addLayout(nombre, 1, 1, 1, 3);

    // The surnames of a natural person and the contact of a legal person take turns on one row.
    c.apellido1 = Edit(kApellido1);
    c.apellido2 = Edit(kApellido2);
    c.contacto = Edit(kContacto);
    // The two labels share one cell through a box that is never wholly hidden: a grid whose row shows only
    // hidden widgets in its cells leaves out the spacing above that row.
    c.etiquetaApellido1 = Etiqueta(kApellido1, c.apellido1);
    c.etiquetaContacto = Etiqueta(kContacto, c.contacto);
    auto* etiquetas = new QHBoxLayout;
    etiquetas->addWidget(c.etiquetaApellido1);
    etiquetas->addWidget(c.etiquetaContacto);
    m_r->addLayout(etiquetas, 2, 0);
    m_r->addWidget(c.contacto, 2, 1, 1, 3);
    m_r->addWidget(c.apellido1, 2, 1);
    c.etiquetaApellido2 = Etiqueta(kApellido2, c.apellido2);
    m_r->addWidget(c.etiquetaApellido2, 2, 2);
    m_r->addWidget(c.apellido2, 2, 3);

    c.direccion = Fila(3, kDireccion);
    std::tie(c.cp, c.poblacion) = FilaDoble(4, kCp, kPoblacion);
    std::tie(c.provincia, c.nif) = FilaDoble(5, kProvincia, kNif);
    if (m_b.mail) c.mail = Fila(6, kMail);
    return c;
}

} // namespace

CamposPersona CrearCamposEmisor(QWidget* grupo, QGridLayout* rejilla)
{
    return Constructor(grupo, rejilla, kEmisor).Crear();
}

CamposPersona CrearCamposComprador(QWidget* grupo, QGridLayout* rejilla)
{
    return Constructor(grupo, rejilla, kComprador).Crear();
}

BloquePersona::BloquePersona(const CamposPersona& campos)
    : m_c(campos)
{ }

void BloquePersona::FocoEnElElegido()
{
    // Tab stops only at the chosen type, as it does in a radio group.
    m_c.juridica->setFocusPolicy(m_c.juridica->isChecked() ? Qt::StrongFocus : Qt::NoFocus);
    m_c.fisica->setFocusPolicy(m_c.fisica->isChecked() ? Qt::StrongFocus : Qt::NoFocus);
}

void BloquePersona::MostrarJuridica()
{
    FocoEnElElegido();
    m_c.nombre->hide();
    m_c.apellido1->hide();
    m_c.apellido2->hide();
    m_c.etiquetaApellido1->hide();
    m_c.etiquetaApellido2->hide();
    m_c.etiquetaNombre->setText(QStringLiteral("R.Social"));
    m_c.razonSocial->show();
    m_c.contacto->show();
    m_c.etiquetaContacto->show();
}

void BloquePersona::AJuridica()
{
    m_c.contacto->clear();
    MostrarJuridica();
}

void BloquePersona::AFisica()
{
    FocoEnElElegido();
    m_c.razonSocial->hide();
    m_c.nombre->show();
    m_c.apellido1->show();
    m_c.apellido2->show();
    m_c.etiquetaApellido1->show();
    m_c.etiquetaApellido2->show();
    m_c.etiquetaNombre->setText(QStringLiteral("Nombre"));
    m_c.contacto->clear();
    m_c.contacto->hide();
    m_c.etiquetaContacto->hide();
}

void BloquePersona::Cargar(const invoice::Party& persona)
{
    // The names of the other type keep their text; a natural person has no contact.
    invoice::Party p = persona;
    if (persona.tipo == invoice::TipoPersona::Juridica) {
        p.nombre = S(m_c.nombre);
        p.apellido1 = S(m_c.apellido1);
        p.apellido2 = S(m_c.apellido2);
    } else {
        p.razonSocial = S(m_c.razonSocial);
        p.contacto.clear();
    }
    Mostrar(p);
}

void BloquePersona::Mostrar(const invoice::Party& persona)
{
    const bool juridica = persona.tipo == invoice::TipoPersona::Juridica;
    (juridica ? m_c.juridica : m_c.fisica)->setChecked(true);
    PonerTexto(m_c.razonSocial, Q(persona.razonSocial));
    PonerTexto(m_c.nombre, Q(persona.nombre));
    PonerTexto(m_c.apellido1, Q(persona.apellido1));
    PonerTexto(m_c.apellido2, Q(persona.apellido2));
    PonerTexto(m_c.direccion, Q(persona.direccion));
    PonerTexto(m_c.cp, Q(persona.cp));
    PonerTexto(m_c.poblacion, Q(persona.poblacion));
    PonerTexto(m_c.provincia, Q(persona.provincia));
    PonerTexto(m_c.nif, Q(persona.nif));
    if (m_c.mail) PonerTexto(m_c.mail, Q(persona.mail));
    const QString contacto = Q(persona.contacto);
    if (juridica)
        MostrarJuridica();
    else
        AFisica();
    PonerTexto(m_c.contacto, contacto);
}

invoice::Party BloquePersona::Leer() const
{
    invoice::Party p;
    p.tipo = m_c.fisica->isChecked() ? invoice::TipoPersona::Fisica : invoice::TipoPersona::Juridica;
    p.razonSocial = S(m_c.razonSocial);
    p.nombre = S(m_c.nombre);
    p.apellido1 = S(m_c.apellido1);
    p.apellido2 = S(m_c.apellido2);
    p.direccion = S(m_c.direccion);
    p.cp = S(m_c.cp);
    p.poblacion = S(m_c.poblacion);
    p.provincia = S(m_c.provincia);
    p.nif = S(m_c.nif);
    p.contacto = S(m_c.contacto);
    p.mail = S(m_c.mail);
    return p;
}
