/*
 * Chooses the file that "Capturar Datos" imports and tells the user, through Entorno's dialogs,
 * why an import was refused or what it left out. ElegirFichero prefers the default file in the
 * import folder and otherwise asks. InformarRechazo and InformarAvisos both turn a result's
 * problems into one text per group through facturae::ListaAgrupada and TextoImportacion.
 */
#include "import/ui/ImportarVentana.h"

#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"

#include <system_error>

namespace importacion::ui {

QStringList FiltrosImportacion()
{
    return {QStringLiteral("Ficheros Importación (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
        QStringLiteral("Todos los archivos (*)")};
}

std::optional<FicheroImportacion> ElegirFichero(QWidget* ventana, Entorno& entorno)
{
    const std::filesystem::path defecto = entorno.Ubicaciones().importa / kFacturaIni;
    std::error_code ec;
    // A failed check (ec set) counts as no default file, so the dialog is opened instead; the
    // default is marked elegido = false.
    if (std::filesystem::is_regular_file(defecto, ec)) return FicheroImportacion {defecto, false};
    const QString elegido = entorno.FicheroAbrir(ventana, FiltrosImportacion(), 1);
    // An empty name means the dialog was cancelled.
    if (elegido.isEmpty()) return std::nullopt;
    return FicheroImportacion {ARuta(elegido), true};
}

namespace {

QStringList TextosImportacion(const std::vector<facturae::Problema>& problemas)
{
    QStringList textos;
    // Problems are grouped first, so the list has one text per group, not one per problem.
    for (const std::string& t :
        facturae::ListaAgrupada(problemas, [](const facturae::GrupoProblemas& g) { return TextoImportacion(g); }))
        textos << QString::fromStdString(t);
    return textos;
}

} // namespace

void InformarRechazo(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& r)
{
    // With no values that failed as numbers, the refusal came from the reader, and its single
    // error text is shown on its own.
    if (r.numeros.empty()) {
        entorno.MostrarError(ventana, QStringLiteral("Brasvel"), QString::fromStdString(r.error));
        return;
    }
    ListaAvisos lista;
    lista.tipo = ListaAvisos::Tipo::Error;
    lista.cabecera = QStringLiteral("No se ha importado el fichero: hay valores que no son números.");
    lista.problemas = TextosImportacion(r.numeros);
    entorno.MostrarProblemas(ventana, lista);
}

void InformarAvisos(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& r)
{
    if (r.avisos.empty()) return;
    ListaAvisos lista;
    lista.tipo = ListaAvisos::Tipo::Informacion;
    lista.cabecera = QStringLiteral("Se ha importado el fichero, pero no entero:");
    lista.problemas = TextosImportacion(r.avisos);
    entorno.MostrarProblemas(ventana, lista);
}

} // namespace importacion::ui
