#pragma once
// What the program's windows share: their typeface, where they first appear, and the dialog that shows a text.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

// Tahoma, falling back to the system's sans-serif face where it is not installed.
QFont Tahoma(int puntos, bool negrita);
// The face of the main window and the registration dialog; the dialogs they open inherit it.
QFont LetraVentana();

// Centres `ventana` on its screen the first time it is shown; later showings leave it where the user put it.
void CentrarAlMostrar(QWidget* ventana);

// The first size of a window drawn for `deseado` on a screen whose free area is `libre`: no larger than that area
// leaves room for, the title bar and frame included, and never below `minimo`.
QSize TamanoQueCabe(QSize deseado, QSize minimo, const QRect& libre);

// A dialog named `nombre` that shows `texto` read-only (it can be selected and copied) in a text box named
// `nombreTexto`, with a Close button; `tamano` is its first size. Shown with the Entorno, as every dialog.
std::unique_ptr<QDialog> DialogoDeTexto(QWidget* padre, const QString& nombre, const QString& titulo,
    const QString& nombreTexto, const QString& texto, QSize tamano);
