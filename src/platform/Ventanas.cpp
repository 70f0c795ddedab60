#include "platform/Ventanas.h"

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
