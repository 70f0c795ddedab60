#pragma once
// A date box that takes a date the way a Spanish user types it: the whole date, day first, with or without the
// slashes ("10/12/2026", "10122026"), over what was there (entering the box selects its text, whether by click or
// by key). The text is taken when the box is left or Enter is pressed; a text that is no date is announced with
// fechaNoValida, after which the box shows its date again, selected, with the focus back in it. The button at its
// right, Alt+Down or F4 open a calendar.

#include <QDate>
#include <QLineEdit>

#include <functional>

class QCalendarWidget;
class QFrame;

class EditFecha : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditFecha(QWidget* padre = nullptr);
    ~EditFecha() override;

    // The date shown; an invalid date when the box allows no date and is empty.
    QDate date() const
    {
        return m_fecha;
    }
    // An invalid date empties a box that allows no date; a box that needs one keeps its date.
    void setDate(const QDate& fecha);
    // Empty text stands for "no date" instead of being refused.
    void PermitirSinFecha(bool permitir)
    {
        m_sinFecha = permitir;
    }
    // Today as the program knows it: the century of a two-digit year, and where the calendar of an empty box opens
    // unless setFechaCalendario says otherwise.
    void setHoy(std::function<QDate()> hoy);
    // Where the calendar opens while the box has no date.
    void setFechaCalendario(std::function<QDate()> fecha);

    void AbrirCalendario();
    // The calendar of the popup; null until it is first opened.
    QCalendarWidget* Calendario() const
    {
        return m_calendario;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Every change of the date, the program's included.
    void dateChanged(const QDate& fecha);
    // A typed text that is no date; the box already shows its date again.
    void fechaNoValida(const QString& texto);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void TextoTerminado();
    void Elegida(const QDate& fecha);
    void MostrarFecha();
    QDate Hoy() const;

    QDate m_fecha;
    bool m_sinFecha = false;
    bool m_seleccionarAlSoltar = false;
    std::function<QDate()> m_hoy;
    std::function<QDate()> m_fechaCalendario;
    QFrame* m_ventanaCalendario = nullptr;
    QCalendarWidget* m_calendario = nullptr;
};
