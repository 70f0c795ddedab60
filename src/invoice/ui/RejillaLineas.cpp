/*
 * Decides how much of the grid to repaint after its rows change. rowsInserted,
 * rowsAboutToBeRemoved and reset only set flags, and the next doItemsLayout reads them: a full Qt
 * layout, or a repaint of the appended rows alone. moveCursor makes Tab skip cells that the model
 * does not flag as editable.
 */
#include "invoice/ui/RejillaLineas.h"

#include <QHeaderView>

#include <algorithm>
#include <utility>

void RejillaLineas::rowsInserted(const QModelIndex& padre, int primera, int ultima)
{
    QTableView::rowsInserted(padre, primera, ultima);
    // Rows count as appended only if they are top-level and end at the model's last row. The min
    // keeps the earliest start when several appends come before one layout: rows 5 and then 6 give
    // 5.
    if (!padre.isValid() && model() && ultima == model()->rowCount() - 1)
        m_anadidasDesde = std::min(primera, m_anadidasDesde.value_or(primera));
    else
        m_todo = true;
}

void RejillaLineas::rowsAboutToBeRemoved(const QModelIndex& padre, int primera, int ultima)
{
    m_todo = true;
    QTableView::rowsAboutToBeRemoved(padre, primera, ultima);
}

void RejillaLineas::reset()
{
    m_todo = true;
    QTableView::reset();
}

void RejillaLineas::doItemsLayout()
{
    // Both flags are cleared on every layout, so a full layout also drops any pending appended
    // rows.
    const std::optional<int> desde = std::exchange(m_anadidasDesde, std::nullopt);
    if (std::exchange(m_todo, false)) {
        QTableView::doItemsLayout();
        return;
    }
    // The scroll bars and the headers follow the row count; a change of size or a scroll repaints by itself.
    updateGeometries();
    if (!verticalHeader()->updatesEnabled()) verticalHeader()->setUpdatesEnabled(true);
    if (!desde) return;
    // A row scrolled above the viewport has a negative position, so it is clamped to 0. The cells
    // and the row header are repainted from there down.
    const int y = std::max(0, rowViewportPosition(*desde));
    viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
    QWidget* indicador = verticalHeader()->viewport();
    indicador->update(0, y, indicador->width(), indicador->height() - y);
}

QModelIndex RejillaLineas::moveCursor(CursorAction accion, Qt::KeyboardModifiers modificadores)
{
    const QModelIndex actual = currentIndex();
    if ((accion != MoveNext && accion != MovePrevious) || !model() || !actual.isValid())
        return QTableView::moveCursor(accion, modificadores);
    const int filas = model()->rowCount();
    const int columnas = model()->columnCount();
    int fila = actual.row();
    int columna = actual.column();
    // The walk is bounded at two rows' worth of cells. If no editable cell is found, the cursor
    // stays where it is; it also stays at the first or last cell of the table.
    for (int paso = 0; paso < 2 * columnas; ++paso) {
        columna += accion == MoveNext ? 1 : -1;
        if (columna >= columnas) {
            if (fila + 1 >= filas) return actual;
            ++fila;
            columna = 0;
        } else if (columna < 0) {
            if (fila == 0) return actual;
            --fila;
            columna = columnas - 1;
        }
        const QModelIndex i = model()->index(fila, columna);
        if (model()->flags(i) & Qt::ItemIsEditable) return i;
    }
    return actual;
}
