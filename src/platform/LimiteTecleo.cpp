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

class FiltroLimite final : public QObject
{
public:
    FiltroLimite(QLineEdit* edit, int limite)
        : QObject(edit)
        , m_edit(edit)
        , m_limite(limite)
    { }

    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (objeto != m_edit || m_edit->isReadOnly()) return false;
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* tecla = static_cast<QKeyEvent*>(e);
            if (tecla->matches(QKeySequence::Paste)) {
                Pegar(QClipboard::Clipboard);
                return true;
            }
            const QString texto = tecla->text();
            return !texto.isEmpty() && texto.at(0).isPrint() && Sitio() < texto.size();
        }
        case QEvent::InputMethod:
            return static_cast<QInputMethodEvent*>(e)->commitString().size() > Sitio();
        case QEvent::Drop: {
            auto* soltar = static_cast<QDropEvent*>(e);
            if (soltar->mimeData()->text().size() <= Sitio()) return false;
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
            const qsizetype antes = m_edit->text().size();
            std::unique_ptr<QMenu> menu(m_edit->createStandardContextMenu());
            menu->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
            if (m_edit->text().size() > std::max<qsizetype>(m_limite, antes) && m_edit->isUndoAvailable()) {
                m_edit->undo();
                Pegar(QClipboard::Clipboard);
            }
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
        const qsizetype queda = m_edit->text().size() - m_edit->selectedText().size();
        return std::max<qsizetype>(m_limite, m_edit->text().size()) - queda;
    }

    void Pegar(QClipboard::Mode modo)
    {
        QString texto = QGuiApplication::clipboard()->text(modo);
        const qsizetype sitio = Sitio();
        if (texto.size() > sitio) texto.truncate(std::max<qsizetype>(0, sitio));
        if (!texto.isEmpty() || m_edit->hasSelectedText()) m_edit->insert(texto);
    }

    QLineEdit* m_edit;
    int m_limite;
};

} // namespace

void LimitarTecleo(QLineEdit* edit, int limite)
{
    edit->installEventFilter(new FiltroLimite(edit, limite));
}
