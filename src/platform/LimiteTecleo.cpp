/*
 * Enforces a character limit on a QLineEdit through an event filter that sits before the edit's
 * own handling. It refuses typed keys and input-method commits that would not fit, refuses drops
 * that would not fit, and replaces pastes from the shortcut, middle button and context menu with a
 * paste cut to the room left. Lengths are counted in code points, so a surrogate pair counts once.
 * Sitio gives the room left once the selection is replaced, and Pegar inserts the clipboard text
 * cut to that room.
 */
#include "platform/LimiteTecleo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <memory>

namespace {

// Characters as the core counts them: a character outside the BMP, two UTF-16 units, is one.
qsizetype Caracteres(QStringView texto)
{
    // Starts from UTF-16 units and subtracts one per well-formed pair. For example "a" plus a pair
    // is 3 units and 2 characters; a lone surrogate still counts as one.
    qsizetype n = texto.size();
    for (qsizetype i = 1; i < texto.size(); ++i)
        if (texto[i].isLowSurrogate() && texto[i - 1].isHighSurrogate()) --n;
    return n;
}

// The first `n` characters, never half of a pair.
QString Primeros(const QString& texto, qsizetype n)
{
    qsizetype i = 0;
    for (; i < texto.size() && n > 0; --n)
        i += texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2 : 1;
    return texto.left(i);
}

class FiltroLimite final : public QObject
{
public:
    // Parented to the edit, so the filter is deleted along with it.
    FiltroLimite(QLineEdit* edit, int limite)
        : QObject(edit)
        , m_edit(edit)
        , m_limite(limite)
    { }

    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        // Read-only fields and events for other objects pass untouched.
        if (objeto != m_edit || m_edit->isReadOnly()) return false;
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* tecla = static_cast<QKeyEvent*>(e);
            // The paste shortcut is swallowed and redone here, so the pasted text is cut to fit
            // instead of being refused whole.
            if (tecla->matches(QKeySequence::Paste)) {
                Pegar(QClipboard::Clipboard);
                return true;
            }
            const QString texto = tecla->text();
            // Only printable text or the start of a pair is checked. Backspace, arrows and keys
            // without text always pass. Returning true swallows a key that does not fit.
            return !texto.isEmpty() && (texto.at(0).isPrint() || texto.at(0).isHighSurrogate())
                && Sitio() < Caracteres(texto);
        }
        case QEvent::InputMethod:
            // An input-method commit longer than the room is refused whole, not cut.
            return Caracteres(static_cast<QInputMethodEvent*>(e)->commitString()) > Sitio();
        case QEvent::Drop: {
            auto* soltar = static_cast<QDropEvent*>(e);
            if (Caracteres(soltar->mimeData()->text()) <= Sitio()) return false;
            // Ignoring the drop tells the source it was not accepted.
            soltar->ignore();
            return true;
        }
        case QEvent::MouseButtonRelease:
            // X11 pastes the selection with the middle button.
            if (static_cast<QMouseEvent*>(e)->button() != Qt::MiddleButton
                || !QGuiApplication::clipboard()->supportsSelection())
                return false;
            Pegar(QClipboard::Selection);
            return true;
        case QEvent::ContextMenu: {
            // The standard menu's paste cannot be told apart in every language, so its outcome is checked.
            const qsizetype antes = Caracteres(m_edit->text());
            std::unique_ptr<QMenu> menu(m_edit->createStandardContextMenu());
            menu->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
            // Growth past both the limit and the old length means the menu pasted too much. That
            // paste is undone and redone cut to fit. Comparing with the old length lets an
            // over-long value set by the program stay as it was.
            if (Caracteres(m_edit->text()) > std::max<qsizetype>(m_limite, antes) && m_edit->isUndoAvailable()) {
                m_edit->undo();
                Pegar(QClipboard::Clipboard);
            }
            // The menu has been handled here, so the edit does not open its own.
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Characters that may still go in once the selection is replaced.
    qsizetype Sitio() const
    {
        const qsizetype largo = Caracteres(m_edit->text());
        const qsizetype queda = largo - Caracteres(m_edit->selectedText());
        // For example, limit 10, text of 8 and 3 selected leaves 5 kept and room for 5. A
        // program-set 12 with no selection gives max(10,12)−12 = 0, so it can be edited but not
        // lengthened.
        return std::max<qsizetype>(m_limite, largo) - queda;
    }

    void Pegar(QClipboard::Mode modo)
    {
        const QString texto = Primeros(QGuiApplication::clipboard()->text(modo), std::max<qsizetype>(0, Sitio()));
        // Inserting empty text still deletes a selection, as a paste of nothing would. With no
        // selection and nothing to insert, the call is skipped.
        if (!texto.isEmpty() || m_edit->hasSelectedText()) m_edit->insert(texto);
    }

    QLineEdit* m_edit;
    int m_limite;
};

} // namespace

void LimitarTecleo(QLineEdit* edit, int limite)
{
    // The edit becomes the filter's parent, so the caller owns nothing.
    edit->installEventFilter(new FiltroLimite(edit, limite));
}
