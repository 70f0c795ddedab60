#pragma once
// Numeric edit with two decimals: its value is the number it shows ("1.234,50"), so setting a value rounds it.

#include <QLineEdit>

class EditNumerico : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditNumerico(QWidget* padre = nullptr);

    // Stores the value rounded to two decimals, halves away from zero, and shows it.
    void setValue(double valor);
    double value() const;

    // Room for an amount up to 99.999,99 in the font actually used.
    QSize minimumSizeHint() const override;

private:
    // Text typed by the user becomes the value when editing ends; text that is no number restores the old one.
    void TextoEditado();

    double m_valor = 0;
};
