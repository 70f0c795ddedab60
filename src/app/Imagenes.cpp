/*
 * Draws the About picture and the program icon with QPainter alone, so neither needs an image
 * file. AcercaDe and Icono each set up their own canvas and then call the shared helpers. Hoja
 * draws the detailed invoice sheet used only by the About picture, Sello draws the round seal that
 * both images use, and Letra builds their fonts. Every colour comes from the constants below, so
 * changing one changes both images.
 */
#include "app/Imagenes.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace imagenes {

namespace {

const QColor kAzul(0x15, 0x4c, 0x8c);
const QColor kAzulClaro(0xe3, 0xee, 0xfa);
const QColor kVerde(0x2e, 0x9d, 0x4a);
const QColor kGris(0xc9, 0xd1, 0xda);
const QColor kTexto(0x33, 0x3d, 0x49);

// The size is set in pixels, not points, so text scales with the picture's height. It is rounded
// to whole pixels, and the sans-serif hint chooses a fallback when the named family is missing.
// The weight is taken as an int so that callers can pass QFont::Bold or QFont::Normal directly.
QFont Letra(qreal pixeles, int peso)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(qRound(pixeles));
    f.setWeight(static_cast<QFont::Weight>(peso));
    return f;
}

// The invoice sheet: folded corner, a coloured header, rows of text as bars, a small table and the total.
void Hoja(QPainter& p, const QRectF& r)
{
    // The fold is 16 % of the width. The same value shapes both the outline's cut corner and the
    // corner triangle drawn below, so the two stay aligned.
    const qreal doblez = r.width() * 0.16;
    QPainterPath contorno;
    contorno.moveTo(r.topLeft());
    contorno.lineTo(r.right() - doblez, r.top());
    contorno.lineTo(r.right(), r.top() + doblez);
    contorno.lineTo(r.bottomRight());
    contorno.lineTo(r.bottomLeft());
    contorno.closeSubpath();

    // Soft shadow first, then the paper.
    p.save();
    p.setPen(Qt::NoPen);
    // Six copies, each 7/255 opaque and each shifted a little further down and right, build up
    // where they overlap. The shadow is therefore darkest beside the sheet and fades outward.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 7));
        p.drawPath(contorno.translated(i * 0.9, i * 1.2));
    }
    p.restore();

    QLinearGradient papel(r.topLeft(), r.bottomRight());
    papel.setColorAt(0, Qt::white);
    papel.setColorAt(1, QColor(0xf4, 0xf7, 0xfb));
    p.setPen(QPen(kGris.darker(115), 1.2));
    p.setBrush(papel);
    p.drawPath(contorno);

    QPainterPath esquina;
    esquina.moveTo(r.right() - doblez, r.top());
    esquina.lineTo(r.right() - doblez, r.top() + doblez);
    esquina.lineTo(r.right(), r.top() + doblez);
    esquina.closeSubpath();
    p.setBrush(kAzulClaro);
    p.drawPath(esquina);

    // Only the margin (10 % of the width) and the header scale with the sheet. The blocks, table
    // rows and total below move down by fixed pixel amounts: 34, 17, five times 11, 4, and 12 for
    // the total bars. That is 122 pixels below the header, which fits the sheet of about 252
    // pixels that AcercaDe draws.
    const qreal m = r.width() * 0.1;
    const qreal ancho = r.width() - 2 * m;
    qreal y = r.top() + m;

    p.setPen(kAzul);
    p.setFont(Letra(r.height() * 0.07, QFont::Bold));
    p.drawText(
        QRectF(r.left() + m, y, ancho, r.height() * 0.09), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("FACTURA"));
    y += r.height() * 0.13;

    // Issuer and buyer as two short blocks of text.
    p.setPen(Qt::NoPen);
    for (int bloque = 0; bloque < 2; ++bloque) {
        // The second block starts 55 % of the way across, and the widest bar is 42 % of the width,
        // so the two blocks do not touch.
        const qreal x = r.left() + m + bloque * ancho * 0.55;
        p.setBrush(bloque == 0 ? kAzul.lighter(170) : kGris);
        p.drawRoundedRect(QRectF(x, y, ancho * 0.42, 5), 2, 2);
        p.setBrush(kGris);
        p.drawRoundedRect(QRectF(x, y + 9, ancho * 0.36, 4), 2, 2);
        p.drawRoundedRect(QRectF(x, y + 17, ancho * 0.30, 4), 2, 2);
    }
    y += 34;

    // The lines table.
    p.setBrush(kAzulClaro);
    p.drawRect(QRectF(r.left() + m, y, ancho, 12));
    y += 17;
    const qreal largos[] = {0.50, 0.38, 0.56, 0.44, 0.32};
    for (const qreal largo : largos) {
        p.setBrush(kGris);
        p.drawRoundedRect(QRectF(r.left() + m + 3, y, ancho * largo, 4), 2, 2);
        p.drawRoundedRect(QRectF(r.right() - m - ancho * 0.18, y, ancho * 0.18, 4), 2, 2);
        y += 11;
    }

    // The total, set apart by a rule.
    y += 4;
    p.setPen(QPen(kAzul.lighter(150), 1));
    p.drawLine(QPointF(r.left() + m + ancho * 0.45, y), QPointF(r.right() - m, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kAzul);
    p.drawRoundedRect(QRectF(r.left() + m + ancho * 0.45, y + 6, ancho * 0.22, 6), 2, 2);
    p.drawRoundedRect(QRectF(r.right() - m - ancho * 0.24, y + 6, ancho * 0.24, 6), 2, 2);
}

// A green seal with a white check mark.
void Sello(QPainter& p, const QPointF& centro, qreal radio)
{
    p.setPen(QPen(Qt::white, radio * 0.12));
    QLinearGradient verde(centro.x(), centro.y() - radio, centro.x(), centro.y() + radio);
    verde.setColorAt(0, kVerde.lighter(120));
    verde.setColorAt(1, kVerde.darker(110));
    p.setBrush(verde);
    p.drawEllipse(centro, radio, radio);
    p.setPen(QPen(Qt::white, radio * 0.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({centro + QPointF(-radio * 0.45, radio * 0.02),
        centro + QPointF(-radio * 0.12, radio * 0.35), centro + QPointF(radio * 0.48, -radio * 0.32)}));
}

} // namespace

QPixmap AcercaDe(QSize tamano, qreal escala)
{
    // The buffer has tamano × escala device pixels, but with the ratio set, all painting uses
    // device-independent coordinates. For example, 620 × 293 at escala 2 gives a 1240 × 586
    // buffer, while every coordinate below stays within 620 × 293.
    QPixmap lienzo(tamano * escala);
    lienzo.setDevicePixelRatio(escala);
    lienzo.fill(Qt::white);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal alto = tamano.height();
    const qreal altoHoja = alto * 0.86;
    const qreal anchoHoja = altoHoja * 0.74;
    // Sheet and text side by side, the pair centred in the picture.
    const qreal anchoTexto = 300;
    const qreal separacion = 44;
    // For the About dialog's 620 × 293, the sheet is 0.86 × 293 ≈ 252 tall and 0.74 × 252 ≈ 186
    // wide. So x0 = (620 − 186 − 44 − 300) / 2 ≈ 45, and the text column ends near 575, inside the
    // picture.
    const qreal x0 = (tamano.width() - anchoHoja - separacion - anchoTexto) / 2;
    const QRectF hoja(x0, (alto - altoHoja) / 2, anchoHoja, altoHoja);
    Hoja(p, hoja);
    Sello(p, QPointF(hoja.right() - anchoHoja * 0.08, hoja.bottom() - altoHoja * 0.1), alto * 0.12);

    const qreal xt = hoja.right() + separacion;
    qreal y = alto * 0.24;
    p.setPen(kAzul);
    p.setFont(Letra(alto * 0.19, QFont::Bold));
    p.drawText(QRectF(xt, y, anchoTexto, alto * 0.22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brasvel"));
    y += alto * 0.23;
    p.setPen(kTexto);
    p.setFont(Letra(alto * 0.075, QFont::Normal));
    p.drawText(QRectF(xt + 2, y, anchoTexto, alto * 0.1), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Factura Electrónica"));
    y += alto * 0.15;

    // The format's name in a rounded badge.
    p.setFont(Letra(alto * 0.07, QFont::Bold));
    const QString formato = QStringLiteral("Facturae 3.2.1");
    // The badge is the width of the text plus padding of 10 % of the picture's height. A corner
    // radius of half its own height makes both ends fully round.
    const qreal anchoEtiqueta = p.fontMetrics().horizontalAdvance(formato) + alto * 0.1;
    const QRectF etiqueta(xt + 2, y, anchoEtiqueta, alto * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(kVerde);
    p.drawRoundedRect(etiqueta, etiqueta.height() / 2, etiqueta.height() / 2);
    p.setPen(Qt::white);
    p.drawText(etiqueta, Qt::AlignCenter, formato);
    p.end();
    return lienzo;
}

QImage Icono(int lado)
{
    // The image is premultiplied ARGB filled with transparency, so everything outside the rounded
    // tile stays see-through.
    QImage lienzo(lado, lado, QImage::Format_ARGB32_Premultiplied);
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal l = lado;

    // The tile, with a small margin as icon themes leave.
    const QRectF baldosa(l * 0.04, l * 0.04, l * 0.92, l * 0.92);
    QLinearGradient azul(baldosa.topLeft(), baldosa.bottomLeft());
    azul.setColorAt(0, kAzul.lighter(125));
    azul.setColorAt(1, kAzul);
    p.setPen(Qt::NoPen);
    p.setBrush(azul);
    p.drawRoundedRect(baldosa, l * 0.18, l * 0.18);

    // The sheet with its folded corner.
    const QRectF hoja(l * 0.24, l * 0.14, l * 0.46, l * 0.66);
    const qreal doblez = hoja.width() * 0.28;
    QPainterPath contorno;
    contorno.moveTo(hoja.topLeft());
    contorno.lineTo(hoja.right() - doblez, hoja.top());
    contorno.lineTo(hoja.right(), hoja.top() + doblez);
    contorno.lineTo(hoja.bottomRight());
    contorno.lineTo(hoja.bottomLeft());
    contorno.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(contorno);
    QPainterPath esquina;
    esquina.moveTo(hoja.right() - doblez, hoja.top());
    esquina.lineTo(hoja.right() - doblez, hoja.top() + doblez);
    esquina.lineTo(hoja.right(), hoja.top() + doblez);
    esquina.closeSubpath();
    p.setBrush(kAzulClaro.darker(115));
    p.drawPath(esquina);

    // Lines of text as bars; fewer and thicker when small.
    const int barras = lado < 32 ? 2 : 4;
    const qreal grueso = std::max(1.0, l * 0.045);
    for (int i = 0; i < barras; ++i) {
        // The factor 4 / barras spreads the bars over the same band of the sheet. Four bars sit at
        // 32, 47, 62 and 77 % of its height; two bars sit at 32 and 62 %.
        const qreal y = hoja.top() + hoja.height() * (0.32 + 0.15 * i * 4 / barras);
        const qreal largo = hoja.width() * (i % 2 == 0 ? 0.62 : 0.46);
        p.setBrush(i == 0 ? kAzul.lighter(140) : kGris.darker(110));
        p.drawRoundedRect(QRectF(hoja.left() + hoja.width() * 0.16, y, largo, grueso), grueso / 2, grueso / 2);
    }

    Sello(p, QPointF(l * 0.68, l * 0.7), l * 0.17);
    p.end();
    return lienzo;
}

} // namespace imagenes
