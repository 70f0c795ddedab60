#include "platform/Ventanas.h"

#include <algorithm>

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

class CentradoInicial final : public QObject
{
public:
    explicit CentradoInicial(QWidget* ventana)
        : QObject(ventana)
        , m_ventana(ventana)
    { }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Show) return false;
        if (const QScreen* pantalla = m_ventana->screen())
            m_ventana->move(pantalla->availableGeometry().center() - m_ventana->rect().center());
        m_ventana->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget* m_ventana;
};

} // namespace

QFont Tahoma(int puntos, bool negrita)
{
    QFont letra(QStringLiteral("Tahoma"), puntos, negrita ? QFont::Bold : QFont::Normal);
    letra.setStyleHint(QFont::SansSerif);
    return letra;
}

QFont LetraVentana()
{
    return Tahoma(8, true);
}

void CentrarAlMostrar(QWidget* ventana)
{
    ventana->installEventFilter(new CentradoInicial(ventana));
}

QSize TamanoQueCabe(QSize deseado, QSize minimo, const QRect& libre)
{
    // The frame and the title bar are not known before a window is first shown; these are the usual ones.
    constexpr int kMarco = 8;
    constexpr int kTitulo = 32;
    const int ancho = std::max(minimo.width(), std::min(deseado.width(), libre.width() - 2 * kMarco));
    const int alto = std::max(minimo.height(), std::min(deseado.height(), libre.height() - kTitulo - kMarco));
    return {ancho, alto};
}
