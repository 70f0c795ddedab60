#pragma once
// Drawings the style makes again and again with the same result (a box's frame, a header section), drawn once for
// each key and then copied: copying a small picture costs a fraction of the style's smoothed shapes and gradients.

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class Clave>
class DibujosGuardados
{
public:
    // Draws on `p`, at `donde`, what `dibujar` paints on a transparent picture of `donde`'s size at the painter's
    // pixel ratio, with the painter's font, pen and brush, for `clave`: the key must tell apart every drawing that
    // can differ, those of another font, pen or brush included.
    template <class Dibujar>
    void Pintar(QPainter& p, const QRect& donde, const Clave& clave, Dibujar&& dibujar)
    {
        const qreal escala = p.device() ? p.device()->devicePixelRatio() : 1.0;
        auto hallado = std::find_if(m_dibujos.begin(), m_dibujos.end(),
            [&](const Guardado& g) { return g.escala == escala && g.tamano == donde.size() && g.clave == clave; });
        if (hallado == m_dibujos.end()) {
            // A handful of keys come back; a long run of new ones starts the store afresh.
            if (m_dibujos.size() >= kMaximo) m_dibujos.clear();
            QPixmap dibujo(donde.size() * escala);
            dibujo.setDevicePixelRatio(escala);
            dibujo.fill(Qt::transparent);
            QPainter pintor(&dibujo);
            // What a style takes from the painter as it finds it (a header's label takes its font) is the same.
            pintor.setFont(p.font());
            pintor.setPen(p.pen());
            pintor.setBrush(p.brush());
            pintor.setBackground(p.background());
            pintor.setLayoutDirection(p.layoutDirection());
            pintor.setRenderHints(p.renderHints());
            dibujar(pintor, QRect(QPoint(0, 0), donde.size()));
            pintor.end();
            hallado = m_dibujos.insert(m_dibujos.end(), Guardado {clave, donde.size(), escala, std::move(dibujo)});
        }
        p.drawPixmap(donde.topLeft(), hallado->dibujo);
    }

private:
    static constexpr std::size_t kMaximo = 64;

    struct Guardado
    {
        Clave clave;
        QSize tamano;
        qreal escala;
        QPixmap dibujo;
    };
    std::vector<Guardado> m_dibujos;
};
