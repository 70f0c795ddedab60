#pragma once
// The About dialog's picture, drawn at run time so that the program needs no image files.

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace imagenes {

// A stylised electronic invoice: a sheet with lines and totals, a round seal with a check mark and the
// format's name. `tamano` in device-independent pixels; sharp at `escala` device pixels per pixel.
QPixmap AcercaDe(QSize tamano, qreal escala = 1);

// The program's icon, `lado` pixels square: the invoice sheet with its seal on a blue tile, simple enough to
// read at 16 pixels. Drawn on a QImage, so that a build step can write it without a display.
QImage Icono(int lado);

} // namespace imagenes
