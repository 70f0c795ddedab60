#include "invoice/ui/BloquePersona.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QLineEdit* e)
{
    return e ? e->text().toStdString() : std::string();
}

} // namespace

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
        m_c.razonSocial->setText(Q(persona.razonSocial));
    } else {
        m_c.nombre->setText(Q(persona.nombre));
        m_c.apellido1->setText(Q(persona.apellido1));
        m_c.apellido2->setText(Q(persona.apellido2));
    }
    m_c.direccion->setText(Q(persona.direccion));
    m_c.cp->setText(Q(persona.cp));
    m_c.poblacion->setText(Q(persona.poblacion));
    m_c.provincia->setText(Q(persona.provincia));
    m_c.nif->setText(Q(persona.nif));
    m_c.contacto->setText(Q(persona.contacto));
    if (m_c.mail) m_c.mail->setText(Q(persona.mail));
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
