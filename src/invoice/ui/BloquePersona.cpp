#include "invoice/ui/BloquePersona.h"

#include "platform/ConversionQt.h"
#include "platform/NuevosControles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CamposPersona CrearCamposEmisor(QWidget* g, QGridLayout* r)
{
    CamposPersona c;
    c.juridica = NuevaRadio(g, QStringLiteral("RadioButton3"), QStringLiteral("Pers.Jurídica"),
        QStringLiteral("Mis datos: persona jurídica"));
    c.fisica = NuevaRadio(
        g, QStringLiteral("RadioButton4"), QStringLiteral("Pers. Física"), QStringLiteral("Mis datos: persona física"));
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(c.juridica);
    tipo->addWidget(c.fisica);
    tipo->addStretch();
    r->addLayout(tipo, 0, 0, 1, 4);

    c.razonSocial = NuevoEdit(g, QStringLiteral("Edit1"), QStringLiteral("Razón social"));
    c.nombre = NuevoEdit(g, QStringLiteral("Edit18"), QStringLiteral("Nombre"));
    auto* nombre = new QHBoxLayout;
    nombre->addWidget(c.razonSocial);
    nombre->addWidget(c.nombre);
    c.etiquetaNombre = NuevaEtiqueta(g, QStringLiteral("Label1"), QStringLiteral("R.Social"), c.razonSocial);
    r->addWidget(c.etiquetaNombre, 1, 0);
    r->addLayout(nombre, 1, 1, 1, 3);

    // The surnames of a natural person and the contact of a legal person take turns on one row.
    c.apellido1 = NuevoEdit(g, QStringLiteral("Edit19"), QStringLiteral("Primer apellido"));
    c.apellido2 = NuevoEdit(g, QStringLiteral("Edit20"), QStringLiteral("Segundo apellido"));
    c.contacto = NuevoEdit(g, QStringLiteral("Edit26"), QStringLiteral("Contacto"));
    // The two labels share one cell through a box that is never wholly hidden: a grid whose row shows only
    // hidden widgets in its cells leaves out the spacing above that row.
    c.etiquetaApellido1 = NuevaEtiqueta(g, QStringLiteral("Label19"), QStringLiteral("Ap. 1"), c.apellido1);
    c.etiquetaContacto = NuevaEtiqueta(g, QStringLiteral("Label26"), QStringLiteral("Contacto"), c.contacto);
    auto* etiquetas = new QHBoxLayout;
    etiquetas->addWidget(c.etiquetaApellido1);
    etiquetas->addWidget(c.etiquetaContacto);
    r->addLayout(etiquetas, 2, 0);
    r->addWidget(c.contacto, 2, 1, 1, 3);
    r->addWidget(c.apellido1, 2, 1);
    c.etiquetaApellido2 = NuevaEtiqueta(g, QStringLiteral("Label20"), QStringLiteral("Ap. 2"), c.apellido2);
    r->addWidget(c.etiquetaApellido2, 2, 2);
    r->addWidget(c.apellido2, 2, 3);

    c.direccion = NuevoEdit(g, QStringLiteral("Edit2"), QStringLiteral("Dirección"));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label2"), QStringLiteral("Dirección"), c.direccion), 3, 0);
    r->addWidget(c.direccion, 3, 1, 1, 3);

    c.cp = NuevoEdit(g, QStringLiteral("Edit3"), QStringLiteral("C.P."));
    c.poblacion = NuevoEdit(g, QStringLiteral("Edit4"), QStringLiteral("Población"));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label3"), QStringLiteral("C.P."), c.cp), 4, 0);
    r->addWidget(c.cp, 4, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label4"), QStringLiteral("Población"), c.poblacion), 4, 2);
    r->addWidget(c.poblacion, 4, 3);

    c.provincia = NuevoEdit(g, QStringLiteral("Edit5"), QStringLiteral("Provincia"));
    c.nif = NuevoEdit(g, QStringLiteral("Edit6"), QStringLiteral("N.I.F./C.I.F."));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label5"), QStringLiteral("Provincia"), c.provincia), 5, 0);
    r->addWidget(c.provincia, 5, 1);
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label6"), QStringLiteral("N.I.F./C.I.F."), c.nif), 5, 2);
    r->addWidget(c.nif, 5, 3);

    c.mail = NuevoEdit(g, QStringLiteral("Edit28"), QStringLiteral("E-Mail"));
    r->addWidget(NuevaEtiqueta(g, QStringLiteral("Label28"), QStringLiteral("E-Mail"), c.mail), 6, 0);
    r->addWidget(c.mail, 6, 1, 1, 3);
    return c;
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
    const bool juridica = persona.tipo == invoice::TipoPersona::Juridica;
    (juridica ? m_c.juridica : m_c.fisica)->setChecked(true);
    if (juridica) {
        PonerTexto(m_c.razonSocial, Q(persona.razonSocial));
    } else {
        PonerTexto(m_c.nombre, Q(persona.nombre));
        PonerTexto(m_c.apellido1, Q(persona.apellido1));
        PonerTexto(m_c.apellido2, Q(persona.apellido2));
    }
    PonerTexto(m_c.direccion, Q(persona.direccion));
    PonerTexto(m_c.cp, Q(persona.cp));
    PonerTexto(m_c.poblacion, Q(persona.poblacion));
    PonerTexto(m_c.provincia, Q(persona.provincia));
    PonerTexto(m_c.nif, Q(persona.nif));
    PonerTexto(m_c.contacto, Q(persona.contacto));
    if (m_c.mail) PonerTexto(m_c.mail, Q(persona.mail));
    if (juridica)
        MostrarJuridica();
    else
        AFisica();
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
