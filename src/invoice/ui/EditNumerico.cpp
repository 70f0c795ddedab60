#include "invoice/ui/EditNumerico.h"

#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

EditNumerico::EditNumerico(QWidget* padre)
    : QLineEdit(padre)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, &EditNumerico::TextoEditado);
    setValue(0);
}

void EditNumerico::setValue(double valor)
{
    m_valor = invoice::Redondear2(valor);
    setText(QString::fromStdString(invoice::FormatearPantalla(m_valor)));
}

double EditNumerico::value() const
{
    return m_valor;
}

void EditNumerico::TextoEditado()
{
    if (!isModified()) return;
    // The shown form groups thousands with "."; what is read back is the number without them.
    const std::string texto = text().remove(QLatin1Char('.')).toStdString();
    const std::optional<double> leido = invoice::TextoANumero(texto);
    setValue(leido.value_or(m_valor));
}
