#pragma once
// The view of the line grid. A table view lays itself out again, repainting every visible cell, whenever its row
// count or any header text changes; in this grid that is every stored line (the row indicator follows the current
// row). A line appended at the end changes nothing above it, and a new indicator changes no cell, so here only the
// rows from the first new one down are repainted, and the scroll that brings a new line into sight moves the
// pixels already drawn. Rows removed, inserted above others, or a new model repaint the whole view as before.

#include <QTableView>

#include <optional>

class RejillaLineas final : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    void doItemsLayout() override;
    void reset() override;

protected:
    void rowsInserted(const QModelIndex& padre, int primera, int ultima) override;
    void rowsAboutToBeRemoved(const QModelIndex& padre, int primera, int ultima) override;
    // Tab and Shift+Tab pass over the cells nobody types into.
    QModelIndex moveCursor(CursorAction accion, Qt::KeyboardModifiers modificadores) override;

private:
    // The first row appended at the end since the last layout.
    std::optional<int> m_anadidasDesde;
    // Something else changed the rows since the last layout.
    bool m_todo = true;
};
