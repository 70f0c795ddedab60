#include "import/ui/ImportarVentana.h"

#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Memoria.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"

#include <system_error>
#include <utility>

namespace importacion::ui {

QStringList FiltrosImportacion()
{
    return {QStringLiteral("Ficheros Importacion (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
        QStringLiteral("Todos los archivos (*)")};
}

std::optional<Importacion> CapturarDatos(
    QWidget* ventana, Entorno& entorno, const std::function<invoice::Invoice()>& instantanea)
{
    const std::filesystem::path defecto = entorno.Ubicaciones().importa / kFacturaIni;
    std::error_code ec;
    Importacion r;
    std::filesystem::path fichero = defecto;
    if (!std::filesystem::is_regular_file(defecto, ec)) {
        const QString elegido = entorno.FicheroAbrir(ventana, FiltrosImportacion(), 1);
        if (elegido.isEmpty()) return std::nullopt;
        r.elegido = ARuta(elegido);
        fichero = r.elegido;
    }

    Lectura lectura = LeerImportacion(fichero, invoice::FormatoFechaRegional(), AFecha(entorno.Hoy()));
    if (!lectura.datos) {
        entorno.MostrarError(ventana, QStringLiteral("Brasvel"), QString::fromStdString(lectura.error));
        return std::nullopt;
    }
    // A price of "12.50" would come in as 0: the file is refused, every such value named.
    if (!lectura.numeros.empty()) {
        entorno.MostrarError(
            ventana, QStringLiteral("Brasvel"), QString::fromStdString(MensajeNumeros(lectura.numeros)));
        return std::nullopt;
    }

    r.factura = instantanea();
    invoice::Memoria importadas;
    AplicarImportacion(std::move(*lectura.datos), r.factura, importadas);
    r.factura.lineas = importadas.SacarFilas();
    return r;
}

} // namespace importacion::ui
