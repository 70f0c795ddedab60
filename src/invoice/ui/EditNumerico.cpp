#include "invoice/ui/EditNumerico.h"

#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

#include "platform/DibujosGuardados.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The box's panel and frame as the style draws them, drawn once for each size, state and palette and then copied:
// the totals change with every stored line, and the style's rounded, smoothed frame cost more to draw than all the
// rest of the box.
class PanelGuardado final : public QProxyStyle
{
public:
    void drawPrimitive(
        PrimitiveElement elemento, const QStyleOption* opcion, QPainter* p, const QWidget* w) const override
    {
        const auto* marco = qstyleoption_cast<const QStyleOptionFrame*>(opcion);
        if (elemento != PE_PanelLineEdit || !marco || !p || p->transform().type() > QTransform::TxTranslate
            || opcion->rect.isEmpty()) {
            QProxyStyle::drawPrimitive(elemento, opcion, p, w);
            return;
        }
        const Clave clave {static_cast<int>(opcion->state), opcion->direction, opcion->palette.cacheKey(),
            marco->lineWidth, marco->midLineWidth, static_cast<int>(marco->features)};
        m_paneles.Pintar(*p, opcion->rect, clave, [&](QPainter& pintor, const QRect& enOrigen) {
            QStyleOptionFrame copia = *marco;
            copia.rect = enOrigen;
            QProxyStyle::drawPrimitive(elemento, &copia, &pintor, w);
        });
    }

private:
    struct Clave
    {
        int estado;
        Qt::LayoutDirection direccion;
        qint64 paleta;
        int linea;
        int lineaMedia;
        int rasgos;
        bool operator==(const Clave&) const = default;
    };
    mutable DibujosGuardados<Clave> m_paneles;
};

QStyle* EstiloPanelGuardado()
{
    // One for every box, gone with the application.
    static QPointer<PanelGuardado> estilo;
    if (!estilo) {
        estilo = new PanelGuardado;
        estilo->setParent(qApp);
    }
    return estilo;
}

} // namespace

EditNumerico::EditNumerico(QWidget* padre)
    : QLineEdit(padre)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Painting its own background, the box is repainted alone when its value changes, not with the group under it.
    setAutoFillBackground(true);
    setStyle(EstiloPanelGuardado());
    connect(this, &QLineEdit::editingFinished, this, &EditNumerico::TextoEditado);
    setValue(0);
}

void EditNumerico::setValue(double valor)
{
    m_valor = invoice::Redondear2(valor);
    const QString texto = QString::fromStdString(invoice::FormatearPantalla(m_valor));
    // The same text again would only be laid out and painted again: the totals are set after every stored line.
    if (texto == text() && !isModified()) return;
    setText(texto);
    // A value too wide for the box shows its leading digits.
    if (!hasFocus()) setCursorPosition(0);
}

QSize EditNumerico::minimumSizeHint() const
{
    const QMargins texto = textMargins();
    const int marco = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The line edit keeps two pixels free on each side of its text.
    const int ancho = fontMetrics().horizontalAdvance(QStringLiteral("99.999,99")) + texto.left() + texto.right()
        + 2 * marco + 4 + 2;
    QSize tamano = QLineEdit::minimumSizeHint();
    tamano.setWidth(std::max(tamano.width(), ancho));
    return tamano;
}

double EditNumerico::value() const
{
    return m_valor;
}

void EditNumerico::TextoEditado()
{
    if (!isModified()) return;
    const std::optional<double> leido = invoice::LeerPantalla(text().toStdString());
    setValue(leido.value_or(m_valor));
}
