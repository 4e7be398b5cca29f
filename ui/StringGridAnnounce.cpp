// What the grid tells assistive technology: accessibility events on its own widget, read by
// GridAccessible, which the grid knows nothing of. Both number the cells as children of the grid's
// table with the functions at the top of this file.
//
//   AccessibleChild*     the one numbering of cells as children of the table
//   AnnounceAboutCell    an event that names one cell
//   AnnounceCellText     a cell's new text: its name, and the table's data or its headers
//   AnnounceCurrentCell  the focus that follows the current cell, and the selection
//   AnnounceScroll       every cell that a scroll showed or hid
//   AnnounceLines        rows or columns added, taken away or renumbered
#include "ui/StringGridPrivate.h"

#include "ui/AccessibleBus.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <vector>

int TStringGrid::AccessibleChildCount() const {
    const qint64 count = static_cast<qint64>(d->colCount) * d->rowCount;
    return static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

std::optional<int> TStringGrid::AccessibleChildIndex(int col, int row) const {
    if (col < 0 || row < 0 || col >= d->colCount || row >= d->rowCount)
        return std::nullopt;
    const qint64 index = static_cast<qint64>(row) * d->colCount + col;
    if (index >= AccessibleChildCount())
        return std::nullopt;
    return static_cast<int>(index);
}

QPoint TStringGrid::AccessibleChildCell(int index) const {
    if (index < 0 || index >= AccessibleChildCount())
        return QPoint(-1, -1);
    return QPoint(index % d->colCount, index / d->colCount);
}

void TStringGrid::Private::AnnounceAboutCell(QAccessible::Event type, qint64 col, qint64 row) const {
    const std::optional<int> index = q->AccessibleChildIndex(static_cast<int>(col), static_cast<int>(row));
    if (!index)
        return;
    QAccessibleEvent event(q->Widget(), type);
    event.setChild(*index);
    QAccessible::updateAccessibility(&event);
    if (type == QAccessible::ObjectShow || type == QAccessible::ObjectHide)
        AnnounceVisibleState(event.accessibleInterface());
}

void TStringGrid::Private::AnnounceCellText(int col, int row) const {
    const TStringGrid& grid = *q;
    // A row at or past RowCount is stored but is no cell of the table.
    if (!QAccessible::isActive() || !grid.Widget() || row >= grid.RowCount())
        return;
    AnnounceAboutCell(QAccessible::NameChanged, col, row);
    if (row < grid.FixedRows() || col < grid.FixedCols()) {
        QAccessibleEvent headerChanged(grid.Widget(), row < grid.FixedRows()
                                                          ? QAccessible::TableColumnHeaderChanged
                                                          : QAccessible::TableRowHeaderChanged);
        QAccessible::updateAccessibility(&headerChanged);
        return;
    }
    QAccessibleTableModelChangeEvent dataChanged(grid.Widget(),
                                                 QAccessibleTableModelChangeEvent::DataChanged);
    dataChanged.setFirstRow(row - grid.FixedRows());
    dataChanged.setLastRow(row - grid.FixedRows());
    dataChanged.setFirstColumn(col - grid.FixedCols());
    dataChanged.setLastColumn(col - grid.FixedCols());
    QAccessible::updateAccessibility(&dataChanged);
}

void TStringGrid::Private::AnnounceCurrentCell(QPoint oldCurrent, const TGridRect& oldSelection) const {
    const TStringGrid& grid = *q;
    if (!QAccessible::isActive() || !grid.Widget())
        return;
    // The focus follows the current cell while the grid has the keyboard, so the reader speaks it.
    if (QPoint(grid.Col(), grid.Row()) != oldCurrent && grid.Widget()->hasFocus())
        AnnounceAboutCell(QAccessible::Focus, grid.Col(), grid.Row());
    if (grid.Selection() != oldSelection) {
        QAccessibleEvent selection(grid.Widget(), QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&selection);
    }
}

// A reader keeps each cell's showing state and speaks no cell it holds as hidden, so every cell
// that a scroll brought into view or took out of it is told of, the fixed ones of the scrolled
// lines included. Qt's bridge to the desktop's bus turns only ObjectShow and ObjectHide into a
// change of showing, one object per event (a state change of offscreen or invisible goes nowhere),
// so there is no batch to send; a scroll tells of at most two views' worth of cells. Each is
// followed by the cell's visible state, which the bridge leaves untold (AnnounceVisibleState).
void TStringGrid::Private::AnnounceScroll(const GridAxis& cols, const GridAxis& rows,
                                          QPoint oldTopLeft) const {
    const TStringGrid& grid = *q;
    // Every cell of a hidden grid is hidden, wherever it lies.
    if (!QAccessible::isActive() || !grid.Widget() || !grid.Widget()->isVisible())
        return;
    GridAxis oldCols = cols;
    oldCols.first = oldTopLeft.x();
    GridAxis oldRows = rows;
    oldRows.first = oldTopLeft.y();
    const auto announceLeaving = [&](const GridAxis& fromCols, const GridAxis& fromRows,
                                     const GridAxis& toCols, const GridAxis& toRows,
                                     QAccessible::Event type) {
        const std::vector<qint64> shownRows = fromRows.Shown();
        for (const qint64 col : fromCols.Shown())
            for (const qint64 row : shownRows)
                if (!toCols.Start(col) || !toRows.Start(row))
                    AnnounceAboutCell(type, col, row);
    };
    announceLeaving(oldCols, oldRows, cols, rows, QAccessible::ObjectHide);
    announceLeaving(cols, rows, oldCols, oldRows, QAccessible::ObjectShow);
}

void TStringGrid::Private::AnnounceLines(Qt::Orientation direction, int oldCount, int oldFixed) const {
    const TStringGrid& grid = *q;
    if (!QAccessible::isActive() || !grid.Widget())
        return;
    const bool down = direction == Qt::Vertical;
    const int count = down ? grid.RowCount() : grid.ColCount();
    const int fixed = down ? grid.FixedRows() : grid.FixedCols();
    if (count == oldCount && fixed == oldFixed)
        return;
    using Change = QAccessibleTableModelChangeEvent;
    if (fixed != oldFixed) {
        Change reset(grid.Widget(), Change::ModelReset);
        QAccessible::updateAccessibility(&reset);
        return;
    }
    const bool added = count > oldCount;
    Change change(grid.Widget(), down ? (added ? Change::RowsInserted : Change::RowsRemoved)
                                      : (added ? Change::ColumnsInserted : Change::ColumnsRemoved));
    const int first = std::min(count, oldCount) - fixed;
    const int last = std::max(count, oldCount) - fixed - 1;
    if (down) {
        change.setFirstRow(first);
        change.setLastRow(last);
    } else {
        change.setFirstColumn(first);
        change.setLastColumn(last);
    }
    QAccessible::updateAccessibility(&change);
}
