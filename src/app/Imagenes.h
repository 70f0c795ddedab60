#pragma once
// The About dialog's picture, drawn at run time so that the program needs no image files.

#include <QPixmap>
#include <QSize>

namespace imagenes {

// A stylised electronic invoice: a sheet with lines and totals, a round seal with a check mark and the
// format's name. `tamano` in device-independent pixels; sharp at `escala` device pixels per pixel.
QPixmap AcercaDe(QSize tamano, qreal escala = 1);

} // namespace imagenes
