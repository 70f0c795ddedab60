/*
 * Draws every button picture at run time rather than loading image files. Each public function
 * passes a tile colour and a drawing lambda to Dibujar. Dibujar paints a gradient rounded tile,
 * then calls the lambda with a white, round-capped 4-unit pen already set. It does this at scales
 * 1 and 2 and puts both pixmaps into one QIcon. Every lambda draws in the same 64-unit square
 * whatever the scale, and a lambda that wants another pen or brush sets it before drawing.
 */
#include "platform/Iconos.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace iconos {

namespace {

// Logical side of every icon: all drawing coordinates lie in 0..64, and the tile is inset 2 units
// on each side, so it is 60×60 at (2,2).
constexpr int kLado = 64;

// A rounded tile in `fondo` with a white drawing on it; drawn at two scales so it stays sharp on dense screens.
QIcon Dibujar(const QColor& fondo, const std::function<void(QPainter&)>& dibujo)
{
    QIcon icono;
    // Scale 2 gives a 128×128 pixmap; p.scale below maps the same 64-unit coordinates onto it, so
    // one drawing serves both sizes.
    for (const int escala : {1, 2}) {
        QPixmap lienzo(kLado * escala, kLado * escala);
        lienzo.fill(Qt::transparent);
        QPainter p(&lienzo);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(escala, escala);
        // Vertical gradient over the icon's height, lighter at the top and darker at the bottom,
        // with a still darker border.
        QLinearGradient degradado(0, 0, 0, kLado);
        degradado.setColorAt(0, fondo.lighter(125));
        degradado.setColorAt(1, fondo.darker(115));
        p.setPen(QPen(fondo.darker(140), 1.5));
        p.setBrush(degradado);
        p.drawRoundedRect(QRectF(2, 2, kLado - 4, kLado - 4), 12, 12);
        // The pen each drawing starts with; drawings may replace it. NoBrush keeps their shapes as
        // outlines unless they set a brush themselves.
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        dibujo(p);
        p.end();
        // With the ratio set, both pixmaps report the same 64-unit logical size, and QIcon picks
        // the 128-pixel one on a screen of ratio 2.
        lienzo.setDevicePixelRatio(escala);
        icono.addPixmap(lienzo);
    }
    return icono;
}

// A sheet of paper with a folded corner.
void Hoja(QPainter& p, QRectF r)
{
    QPainterPath hoja;
    // The fold is 30% of the width. For the 30-wide sheets used here it is 9 units, so the
    // top-right corner is cut from (right−9, top) to (right, top+9).
    const qreal doblez = r.width() * 0.3;
    hoja.moveTo(r.left(), r.top());
    hoja.lineTo(r.right() - doblez, r.top());
    hoja.lineTo(r.right(), r.top() + doblez);
    hoja.lineTo(r.right(), r.bottom());
    hoja.lineTo(r.left(), r.bottom());
    hoja.closeSubpath();
    p.drawPath(hoja);
    // The inner edge of the fold: down from the cut's top end, then across to its lower end,
    // drawing the turned-over flap.
    p.drawPolyline(QPolygonF({QPointF(r.right() - doblez, r.top()), QPointF(r.right() - doblez, r.top() + doblez),
        QPointF(r.right(), r.top() + doblez)}));
}

} // namespace

QIcon Nueva()
{
    return Dibujar(QColor(0x60, 0x7d, 0x8b), [](QPainter& p) {
        Hoja(p, QRectF(16, 10, 30, 42));
        // A thinner pen for the plus sign, whose arms run 9 units each way from (31,33) inside the
        // sheet.
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(31, 24), QPointF(31, 42));
        p.drawLine(QPointF(22, 33), QPointF(40, 33));
    });
}

QIcon Registro()
{
    // A card with a person on it: the issuer's own data.
    return Dibujar(QColor(0x6a, 0x1b, 0x9a), [](QPainter& p) {
        p.drawRoundedRect(QRectF(12, 16, 40, 32), 4, 4);
        // The person's head; the line below it stands for the shoulders, and the two lines to the
        // right for text on the card.
        p.drawEllipse(QPointF(25, 28), 4.5, 4.5);
        p.drawLine(QPointF(18, 42), QPointF(32, 42));
        p.drawLine(QPointF(37, 26), QPointF(46, 26));
        p.drawLine(QPointF(37, 35), QPointF(46, 35));
    });
}

QIcon Importar()
{
    return Dibujar(QColor(0x2e, 0x7d, 0x32), [](QPainter& p) {
        // A downward arrow shaft and head ending at y 39, dropping into an open tray drawn by the
        // last polyline.
        p.drawLine(QPointF(32, 12), QPointF(32, 38));
        p.drawPolyline(QPolygonF({QPointF(22, 29), QPointF(32, 39), QPointF(42, 29)}));
        p.drawPolyline(QPolygonF({QPointF(14, 38), QPointF(14, 50), QPointF(50, 50), QPointF(50, 38)}));
    });
}

QIcon Generar()
{
    return Dibujar(QColor(0x15, 0x65, 0xc0), [](QPainter& p) {
        Hoja(p, QRectF(16, 10, 30, 42));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Three text lines across the sheet, 7 units apart.
        for (const qreal y : {28.0, 35.0, 42.0})
            p.drawLine(QPointF(22, y), QPointF(40, y));
    });
}

QIcon Firmar()
{
    return Dibujar(QColor(0x6a, 0x1b, 0x9a), [](QPainter& p) {
        Hoja(p, QRectF(14, 10, 28, 40));
        QPainterPath firma;
        firma.moveTo(20, 40);
        firma.cubicTo(24, 28, 28, 48, 32, 36);
        // The second curve ends at x 52, past the sheet's right edge at 42, so the stroke runs off
        // the paper. It has its own pen colour instead of white.
        firma.cubicTo(35, 28, 38, 46, 52, 34);
        p.setPen(QPen(QColor(0xff, 0xe0, 0x82), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(firma);
    });
}

QIcon Validar()
{
    return Dibujar(QColor(0x00, 0x83, 0x8f), [](QPainter& p) {
        p.drawEllipse(QPointF(32, 32), 19, 19);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A thicker tick inside the 19-radius circle centred on the tile.
        p.drawPolyline(QPolygonF({QPointF(23, 33), QPointF(30, 40), QPointF(42, 25)}));
    });
}

QIcon Contacto()
{
    return Dibujar(QColor(0xef, 0x6c, 0x00), [](QPainter& p) {
        p.drawEllipse(QPointF(32, 23), 8, 8);
        QPainterPath cuerpo;
        cuerpo.moveTo(16, 50);
        // Shoulders: a curve from (16,50) to (48,50) that bulges up under the head.
        cuerpo.cubicTo(16, 34, 48, 34, 48, 50);
        p.drawPath(cuerpo);
    });
}

QIcon Salir()
{
    return Dibujar(QColor(0xc6, 0x28, 0x28), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree. Starting at 120° and spanning 300°
        // counter-clockwise ends at 60°, leaving a 60° gap at the top where the vertical line
        // stands.
        p.drawArc(QRectF(16, 16, 32, 32), 120 * 16, 300 * 16);
        p.drawLine(QPointF(32, 11), QPointF(32, 31));
    });
}

QIcon Guardar()
{
    return Dibujar(QColor(0x2e, 0x7d, 0x32), [](QPainter& p) {
        p.drawRoundedRect(QRectF(14, 14, 36, 36), 3, 3);
        // The shutter at the top and the label at the bottom of the disk's outline.
        p.drawRect(QRectF(22, 14, 20, 11));
        p.drawRect(QRectF(20, 34, 24, 16));
    });
}

QIcon Cerrar()
{
    return Dibujar(QColor(0xc6, 0x28, 0x28), [](QPainter& p) {
        // Thick pen for the cross; both strokes meet at the tile's centre, (32,32).
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(21, 21), QPointF(43, 43));
        p.drawLine(QPointF(43, 21), QPointF(21, 43));
    });
}

QIcon Aceptar()
{
    return Dibujar(QColor(0x15, 0x65, 0xc0), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(18, 33), QPointF(28, 43), QPointF(46, 22)}));
    });
}

QIcon Carpeta()
{
    return Dibujar(QColor(0xf9, 0xa8, 0x25), [](QPainter& p) {
        // Folder outline with a tab rising on its left; the line at y 30 marks the front flap.
        QPainterPath carpeta;
        carpeta.moveTo(12, 48);
        carpeta.lineTo(12, 18);
        carpeta.lineTo(26, 18);
        carpeta.lineTo(30, 23);
        carpeta.lineTo(52, 23);
        carpeta.lineTo(52, 48);
        carpeta.closeSubpath();
        p.drawPath(carpeta);
        p.drawLine(QPointF(12, 30), QPointF(52, 30));
    });
}

QIcon Calendario()
{
    return Dibujar(QColor(0x45, 0x5a, 0x64), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(12, 16, 40, 34), 3, 3);
        p.drawLine(QPointF(12, 27), QPointF(52, 27));
        p.drawLine(QPointF(22, 10), QPointF(22, 19));
        p.drawLine(QPointF(42, 10), QPointF(42, 19));
        // The brush is set only after the outlines, so just the day square is filled white.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(33, 36, 8, 6));
    });
}

} // namespace iconos
