/*
 * Keeps a date in m_fecha and shows it as dd/MM/yyyy. Typed text is parsed only when editing
 * finishes with the modified flag set, and setDate is the one path that stores a date and emits
 * dateChanged. The calendar popup is built the first time it opens and then reused, and a date
 * picked in it also goes through setDate. The focus and mouse handlers keep the whole text
 * selected when the box is entered.
 */
#include "invoice/ui/EditFecha.h"

#include "invoice/Conversiones.h"
#include "platform/ConversionQt.h"
#include "platform/Iconos.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy");

// The popup that holds the calendar: Escape closes it like any drop-down.
class VentanaCalendario final : public QFrame
{
public:
    explicit VentanaCalendario(QWidget* padre)
        : QFrame(padre, Qt::Popup)
    {
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QFrame::keyPressEvent(e);
    }
};

} // namespace

EditFecha::EditFecha(QWidget* padre)
    : QLineEdit(padre)
{
    QAction* calendario = addAction(iconos::Calendario(), QLineEdit::TrailingPosition);
    calendario->setToolTip(QStringLiteral("Calendario"));
    connect(calendario, &QAction::triggered, this, &EditFecha::AbrirCalendario);
    connect(this, &QLineEdit::editingFinished, this, &EditFecha::TextoTerminado);
}

EditFecha::~EditFecha() = default;

void EditFecha::setHoy(std::function<QDate()> hoy)
{
    m_hoy = std::move(hoy);
}

void EditFecha::setFechaCalendario(std::function<QDate()> fecha)
{
    m_fechaCalendario = std::move(fecha);
}

QDate EditFecha::Hoy() const
{
    // Without a provider the system date is used.
    return m_hoy ? m_hoy() : QDate::currentDate();
}

void EditFecha::setDate(const QDate& fecha)
{
    // A box that needs a date ignores an invalid one and keeps the date it has.
    if (!fecha.isValid() && !m_sinFecha) return;
    const QDate nueva = fecha.isValid() ? fecha : QDate();
    const bool cambia = nueva != m_fecha;
    // When the date is the same but the text was edited, the date is shown again to drop the
    // typing, and no signal is emitted.
    if (!cambia && !isModified()) return;
    m_fecha = nueva;
    MostrarFecha();
    if (cambia) Q_EMIT dateChanged(m_fecha);
}

void EditFecha::MostrarFecha()
{
    setText(m_fecha.isValid() ? m_fecha.toString(kFormato) : QString());
    // Clearing the modified flag keeps TextoTerminado from parsing the text just written.
    setModified(false);
    // A box that is not being typed into shows its date from the start.
    if (!hasFocus()) setCursorPosition(0);
}

void EditFecha::TextoTerminado()
{
    if (!isModified()) return;
    const QString texto = text();
    if (m_sinFecha && texto.trimmed().isEmpty()) {
        setDate(QDate());
        return;
    }
    // Today is passed to the parser, which per the header fixes the century of a two-digit year.
    if (const auto fecha = invoice::FechaTecleada(texto.toStdString(), AFecha(Hoy()))) {
        setDate(AQDate(*fecha));
        return;
    }
    // For text that does not parse, the stored date is restored before the signal, so listeners
    // see the old date already shown.
    MostrarFecha();
    Q_EMIT fechaNoValida(texto);
    // The message took the focus; the date is typed again here.
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void EditFecha::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A click places the cursor when the button is released; the text is selected after it.
    m_seleccionarAlSoltar = e->reason() == Qt::MouseFocusReason;
    selectAll();
}

void EditFecha::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // Only a click that left no selection of its own, a plain click and not a drag, selects
    // everything.
    if (m_seleccionarAlSoltar && !hasSelectedText()) selectAll();
    m_seleccionarAlSoltar = false;
}

void EditFecha::mouseDoubleClickEvent(QMouseEvent*)
{
    // The date is typed whole: a double click takes all of it, not the day or the year alone.
    selectAll();
}

void EditFecha::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        AbrirCalendario();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EditFecha::AbrirCalendario()
{
    // What was typed counts before the calendar shows a date.
    TextoTerminado();
    if (!m_ventanaCalendario) {
        m_ventanaCalendario = new VentanaCalendario(this);
        m_calendario = new QCalendarWidget(m_ventanaCalendario);
        m_calendario->setObjectName(QStringLiteral("Calendario"));
        m_calendario->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
        m_calendario->setFirstDayOfWeek(Qt::Monday);
        m_calendario->setGridVisible(true);
        auto* capa = new QVBoxLayout(m_ventanaCalendario);
        capa->setContentsMargins(1, 1, 1, 1);
        capa->addWidget(m_calendario);
        connect(m_calendario, &QCalendarWidget::clicked, this, &EditFecha::Elegida);
        connect(m_calendario, &QCalendarWidget::activated, this, &EditFecha::Elegida);
    }
    QDate inicial = m_fecha;
    // The calendar opens on the box's date, else on the caller's fallback, else on today.
    if (!inicial.isValid() && m_fechaCalendario) inicial = m_fechaCalendario();
    if (!inicial.isValid()) inicial = Hoy();
    m_calendario->setSelectedDate(inicial);
    m_calendario->setCurrentPage(inicial.year(), inicial.month());

    m_ventanaCalendario->adjustSize();
    QPoint donde = mapToGlobal(QPoint(0, height()));
    if (const QScreen* pantalla = screen()) {
        const QRect zona = pantalla->availableGeometry();
        const QSize tamano = m_ventanaCalendario->size();
        // When there is no room below the box within the screen's available area, the popup opens
        // above it instead.
        if (donde.y() + tamano.height() > zona.bottom()) donde.setY(mapToGlobal(QPoint(0, 0)).y() - tamano.height());
        // The popup is kept inside the screen horizontally, with its left edge between the area's
        // left and its right minus the popup's width.
        donde.setX(qBound(zona.left(), donde.x(), zona.right() - tamano.width()));
    }
    m_ventanaCalendario->move(donde);
    m_ventanaCalendario->show();
    m_calendario->setFocus(Qt::PopupFocusReason);
}

void EditFecha::Elegida(const QDate& fecha)
{
    // The popup is hidden before setDate, so it is already gone when dateChanged reaches
    // listeners, and then focus returns to the box.
    m_ventanaCalendario->hide();
    setDate(fecha);
    setFocus(Qt::PopupFocusReason);
}

QSize EditFecha::sizeHint() const
{
    // Room for "00/00/0000" and the calendar button.
    QStyleOptionFrame opcion;
    initStyleOption(&opcion);
    const QFontMetrics fm(font());
    const int ancho = fm.horizontalAdvance(QStringLiteral("00/00/00000")) + fm.height() + 16;
    const QSize tamano = style()->sizeFromContents(QStyle::CT_LineEdit, &opcion, QSize(ancho, fm.height()), this);
    // Only the width is computed; the height stays the line edit's own.
    return {tamano.width(), QLineEdit::sizeHint().height()};
}

QSize EditFecha::minimumSizeHint() const
{
    // The layout may not shrink the box below the room it needs for a whole date.
    return sizeHint();
}
