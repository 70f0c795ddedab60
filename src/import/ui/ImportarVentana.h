#pragma once
// "Capturar Datos" on the main window: which file is imported, and what the user is told when it is refused. The
// import itself is the invoice's (FacturaEnEdicion::Importar), which leaves the invoice as it was when it fails.

#include <QStringList>

#include <filesystem>
#include <optional>

class Entorno;
class QWidget;

namespace edicion {
struct ResultadoImportacion;
}

namespace importacion::ui {

// The open dialog's filters, the first one selected.
QStringList FiltrosImportacion();

struct FicheroImportacion
{
    std::filesystem::path ruta;
    bool elegido = false; // picked in the open dialog, rather than the default file beside the program
};

// Importa/Factura.Ini beside the program when it is there, otherwise a file the user picks; nothing when the choice
// is cancelled.
std::optional<FicheroImportacion> ElegirFichero(QWidget* ventana, Entorno& entorno);

// The message of a refused import: the reader's, or every value that is no number.
void InformarRechazo(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& resultado);
// What an import that went through took only in part, if anything.
void InformarAvisos(QWidget* ventana, Entorno& entorno, const edicion::ResultadoImportacion& resultado);

} // namespace importacion::ui
