#include "invoice/ui/EditNumerico.h"

#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

#include <QStyle>

#include <algorithm>

EditNumerico::EditNumerico(QWidget* padre)
    : QLineEdit(padre)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Painting its own background, the box is repainted alone when its value changes, not with the group under it.
    setAutoFillBackground(true);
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
