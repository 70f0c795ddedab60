#include "settings/ui/AdmonComprador.h"

#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "platform/NuevosControles.h"
#include "settings/Concellos.h"
#include "settings/ui/uAdmon.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

void Poner(QLineEdit* e, const std::string& texto)
{
    PonerTexto(e, Q(texto));
}

} // namespace

invoice::UnidadesAdmon CamposUnidades::Leer() const
{
    return {S(gestor), S(gestorName), S(oficina), S(oficinaName), S(unidad), S(unidadName)};
}

void CamposUnidades::Escribir(const invoice::UnidadesAdmon& u) const
{
    Poner(gestor, u.gestor);
    Poner(gestorName, u.gestorName);
    Poner(oficina, u.oficina);
    Poner(oficinaName, u.oficinaName);
    Poner(unidad, u.unidad);
    Poner(unidadName, u.unidadName);
}

AdmonComprador::AdmonComprador(Entorno& entorno, QWidget* ventana, const CamposAdmon& campos)
    : QObject(ventana)
    , Mostrar([](TFormAdmon& dialogo) { return dialogo.exec(); })
    , m_entorno(entorno)
    , m_ventana(ventana)
    , m_c(campos)
{
    setObjectName(QStringLiteral("AdmonComprador"));
}

void AdmonComprador::CheckBox1Click(bool importando)
{
    if (!m_c.CheckBox1->isChecked() || importando) return;
    TFormAdmon dialogo(m_entorno, m_ventana);
    dialogo.PonerUnidades(m_c.unidades.Leer());
    if (Mostrar(dialogo) != TFormAdmon::kAceptado) return;
    m_c.unidades.Escribir(dialogo.Unidades());

    // With no entry chosen there is no buyer to take: what the user typed or the import brought stays.
    if (dialogo.ConcelloSeleccionado().isEmpty()) return;
    const invoice::Party comprador = settings::LeerCompradorConcello(
        m_entorno.Ubicaciones().ajustes, dialogo.ConcelloSeleccionado().toStdString());
    Poner(m_c.Edit8, comprador.razonSocial);
    Poner(m_c.Edit7, comprador.direccion);
    Poner(m_c.Edit9, comprador.cp);
    Poner(m_c.Edit10, comprador.poblacion);
    Poner(m_c.Edit12, comprador.provincia);
    Poner(m_c.Edit11, comprador.nif);
}

void AdmonComprador::CheckBox1MouseUp(Qt::MouseButton boton)
{
    if (boton != Qt::RightButton) return;
    TFormAdmon dialogo(m_entorno, m_ventana);
    dialogo.PonerUnidades(m_c.unidades.Leer());
    Mostrar(dialogo);
}
