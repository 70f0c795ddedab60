#pragma once
// What the program's windows share: their typeface and where they first appear.

#include <QFont>
#include <QRect>
#include <QSize>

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
