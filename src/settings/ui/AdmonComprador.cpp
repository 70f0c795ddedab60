/*
 * Copies the three administrative units between six line edits and invoice::UnidadesAdmon, and
 * runs the catalogue dialog for the main window. Elegir builds a fresh dialog on each call, fills
 * it from the invoice's units and runs it through Mostrar. Only when the returned tag is the
 * accepted one does it read the fields and, if a catalogue entry was chosen, the buyer stored for
 * that entry.
 */
#include "settings/ui/AdmonComprador.h"

#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "platform/NuevosControles.h"
#include "settings/Concellos.h"
#include "settings/ui/uAdmon.h"

#include <QLineEdit>

namespace {

void Poner(QLineEdit* e, const std::string& texto)
{
    PonerTexto(e, Q(texto));
}

} // namespace

invoice::UnidadesAdmon CamposUnidades::Leer() const
{
    // The braces fill UnidadesAdmon's members in their declaration order, so this order has to
    // match the struct's.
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

AdmonComprador::AdmonComprador(Entorno& entorno, QWidget* ventana)
    : QObject(ventana)
    , Mostrar([](VentanaAdministraciones& dialogo) { return dialogo.exec(); })
    , m_entorno(entorno)
    , m_ventana(ventana)
{
    setObjectName(QStringLiteral("AdmonComprador"));
}

std::optional<EleccionAdmon> AdmonComprador::Elegir(const invoice::UnidadesAdmon& unidades)
{
    VentanaAdministraciones dialogo(m_entorno, m_ventana);
    dialogo.PonerUnidades(unidades);
    if (Mostrar(dialogo) != VentanaAdministraciones::kAceptado) return std::nullopt;
    // comprador stays empty unless an entry was picked from the list.
    EleccionAdmon r {dialogo.Unidades(), std::nullopt};
    // The buyer is looked up by the entry's name in the settings folder.
    if (!dialogo.ConcelloSeleccionado().isEmpty())
        r.comprador = settings::LeerCompradorConcello(
            m_entorno.Ubicaciones().ajustes, dialogo.ConcelloSeleccionado().toStdString());
    return r;
}
