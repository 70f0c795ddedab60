#include "settings/ui/AdmonComprador.h"

#include "platform/Entorno.h"
#include "platform/NuevosControles.h"
#include "settings/Concellos.h"
#include "settings/ui/uAdmon.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

std::string S(const QLineEdit* e)
{
    return e->text().toStdString();
}

void Poner(QLineEdit* e, const std::string& texto)
{
    PonerTexto(e, QString::fromStdString(texto));
}

} // namespace

AdmonComprador::AdmonComprador(Entorno& entorno, QWidget* ventana, const CamposAdmon& campos)
    : QObject(ventana)
    , Mostrar([](TFormAdmon& dialogo) { return dialogo.exec(); })
    , m_entorno(entorno)
    , m_ventana(ventana)
    , m_c(campos)
{
    setObjectName(QStringLiteral("AdmonComprador"));
}

invoice::UnidadesAdmon AdmonComprador::Ocultos() const
{
    return {
        S(m_c.eGestor), S(m_c.eGestorName), S(m_c.eOficina), S(m_c.eOficinaName), S(m_c.eUnidad), S(m_c.eUnidadName)};
}

void AdmonComprador::CheckBox1Click(bool importando)
{
    if (!m_c.CheckBox1->isChecked() || importando) return;
    TFormAdmon dialogo(m_entorno, m_ventana);
    dialogo.PonerUnidades(Ocultos());
    if (Mostrar(dialogo) != TFormAdmon::kAceptado) return;

    const invoice::UnidadesAdmon u = dialogo.Unidades();
    Poner(m_c.eGestor, u.gestor);
    Poner(m_c.eOficina, u.oficina);
    Poner(m_c.eUnidad, u.unidad);
    Poner(m_c.eGestorName, u.gestorName);
    Poner(m_c.eOficinaName, u.oficinaName);
    Poner(m_c.eUnidadName, u.unidadName);

    // With no entry chosen there is no buyer to take: what the user typed or the import brought stays.
    if (dialogo.ConcelloSeleccionado().isEmpty()) return;
    const invoice::Party comprador
        = settings::LeerCompradorConcello(m_entorno.CarpetaPrograma(), dialogo.ConcelloSeleccionado().toStdString());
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
    dialogo.PonerUnidades(Ocultos());
    Mostrar(dialogo);
}
