/*
 * Shared window helpers. Tahoma builds fonts with a sans-serif fallback hint. CentrarAlMostrar
 * centres a window once, through a filter that removes itself on the first Show. TamanoQueCabe
 * clamps a wanted size to a screen's free area. DialogoDeTexto builds a read-only text viewer with
 * a Close button.
 */
#include "platform/Ventanas.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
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
        // Removed after the first Show so later showings keep the user's position. deleteLater is
        // used because the filter is still inside its own call; returning false lets the Show go
        // on.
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
    // The minimum wins over the screen. For example, wanted 1200×900 on a free 1366×728 with
    // minimum 600×400 gives width min(1200, 1350) = 1200 and height min(900, 728−40) = 688.
    const int ancho = std::max(minimo.width(), std::min(deseado.width(), libre.width() - 2 * kMarco));
    const int alto = std::max(minimo.height(), std::min(deseado.height(), libre.height() - kTitulo - kMarco));
    return {ancho, alto};
}

std::unique_ptr<QDialog> DialogoDeTexto(QWidget* padre, const QString& nombre, const QString& titulo,
    const QString& nombreTexto, const QString& texto, QSize tamano)
{
    // The caller owns the dialog through the returned pointer; the layout, text box and buttons
    // are its children and go with it.
    auto vista = std::make_unique<QDialog>(padre);
    vista->setObjectName(nombre);
    vista->setWindowTitle(titulo);
    vista->resize(tamano);
    auto* capa = new QVBoxLayout(vista.get());
    auto* caja = new QPlainTextEdit(texto, vista.get());
    caja->setObjectName(nombreTexto);
    caja->setReadOnly(true);
    capa->addWidget(caja);
    auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, vista.get());
    // The Close button emits rejected, which closes the dialog with a reject result.
    QObject::connect(cerrar, &QDialogButtonBox::rejected, vista.get(), &QDialog::reject);
    capa->addWidget(cerrar);
    return vista;
}
