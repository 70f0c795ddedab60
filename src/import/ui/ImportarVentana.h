#pragma once
// "Capturar Datos" on the main window: the import file is chosen, read and checked whole, and only then put into
// the window, so that a cancelled choice or a file that fails leaves the invoice on the window as it was.

#include "invoice/Invoice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class Entorno;
class GridLineas;
class QWidget;

namespace importacion::ui {

// The open dialog's filters, the first one selected.
QStringList FiltrosImportacion();

// The window's part in an import: its controls through the two functions, its state by reference.
struct VentanaImportacion
{
    QWidget* ventana;
    Entorno& entorno;
    GridLineas& lineas;
    // True while the import runs on a file chosen in the dialog: ticking the administration box then opens no
    // catalogue.
    bool& importando;
    // Name without extension and folder (with its separator) of the chosen file; both empty for the default file.
    QString& nombreFichero;
    QString& rutaDelFichero;
    std::string& cuentaCompleta;
    // The invoice as the controls hold it, and its counterpart that writes one back (lines apart).
    std::function<invoice::Invoice()> instantanea;
    std::function<void(const invoice::Invoice&)> mostrar;
};

// Importa/Factura.Ini beside the program when it is there, otherwise a file the user picks. A refused file is
// reported and nothing changes; on success the lines are appended and stored one by one, the totals after each.
void CapturarDatos(const VentanaImportacion& v);

} // namespace importacion::ui
