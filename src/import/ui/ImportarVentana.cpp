#include "import/ui/ImportarVentana.h"

#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"

#include <system_error>

namespace importacion::ui {

QStringList FiltrosImportacion()
{
    return {QStringLiteral("Ficheros Importacion (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
        QStringLiteral("Todos los archivos (*)")};
}

std::optional<FicheroImportacion> ElegirFichero(QWidget* ventana, Entorno& entorno)
{
    const std::filesystem::path defecto = entorno.Ubicaciones().importa / kFacturaIni;
    std::error_code ec;
    if (std::filesystem::is_regular_file(defecto, ec)) return FicheroImportacion {defecto, false};
    const QString elegido = entorno.FicheroAbrir(ventana, FiltrosImportacion(), 1);
    if (elegido.isEmpty()) return std::nullopt;
    return FicheroImportacion {ARuta(elegido), true};
}

void InformarRechazo(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& r)
{
    const std::string texto = r.numeros.empty() ? r.error : MensajeNumeros(r.numeros);
    entorno.MostrarError(ventana, QStringLiteral("Brasvel"), QString::fromStdString(texto));
}

void InformarAvisos(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& r)
{
    if (r.avisos.empty()) return;
    entorno.Informar(ventana, QStringLiteral("Brasvel"),
        QString::fromStdString(facturae::ListaProblemas(
            "Se ha importado el fichero, pero no entero:", r.avisos, TextoImportacion, "aviso", "avisos")));
}

} // namespace importacion::ui
