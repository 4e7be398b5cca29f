// The grid's table and cell interfaces: answers read from the grid when asked, and the cells kept.
#include "ui/GridAccessible.h"

#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace {

// Presents a string grid to assistive technology as a Qt accessible table with one interface per
// cell, made when first asked for. Two numberings meet here: the grid's own counts its fixed
// header rows and columns, while the table interface starts at the first scrolling cell.
// GridAccessible::Cell takes grid coordinates and is the single place that makes cells; it keeps
// their registry ids in cells_ until the grid shrinks, the cache grows too large or the table
// goes. Table and cells look the grid up from its widget at each question, so a missing grid gives
// empty answers.
TStringGrid* GridOf(const QWidget* widget) {
    return dynamic_cast<TStringGrid*>(TControl::OfWidget(widget));
}

bool Inside(const TStringGrid& grid, int col, int row) {
    return col >= 0 && row >= 0 && col < grid.ColCount() && row < grid.RowCount();
}

// A cell is a header when either coordinate is fixed. With one fixed row and one fixed column, (0,
// 5) and (3, 0) are headers and (1, 1) is not.
bool Fixed(const TStringGrid& grid, int col, int row) {
    return col < grid.FixedCols() || row < grid.FixedRows();
}

// One cell of the grid. It holds no text of its own: every answer is read from the grid when asked.
class GridCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(QWidget* gridWidget, int col, int row)
        : widget_(gridWidget)
        , col_(col)
        , row_(row) {}

    // Null also when the grid has shrunk past this cell, so the members below need just one test
    // before they use the coordinates.
    TStringGrid* Grid() const {
        TStringGrid* grid = GridOf(widget_);
        return grid && Inside(*grid, col_, row_) ? grid : nullptr;
    }
    QWidget* GridWidget() const { return widget_; }
    int Col() const { return col_; }
    int Row() const { return row_; }

    bool isValid() const override { return Grid() != nullptr; }
    // A cell has no QObject of its own, so it is reachable through its registry id alone, and
    // window() has to ask the table.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Looked up at each call rather than stored, so a cell holds no pointer to a table that may
    // have been deleted.
    QAccessibleInterface* parent() const override {
        return widget_ ? QAccessible::queryAccessibleInterface(widget_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        const TStringGrid* grid = Grid();
        if (!grid || type != QAccessible::Name)
            return QString();
        return grid->Cells(col_, row_);
    }
    // The user does not edit cells.
    void setText(QAccessible::Text, const QString&) override {}

    // The part of the cell in view, on the screen; empty when none of it is.
    QRect rect() const override {
        const TStringGrid* grid = Grid();
        if (!grid)
            return QRect();
        const TRect shown = grid->CellRect(col_, row_);
        if (shown.IsEmpty())
            return QRect();
        // CellRect counts from the client area's corner. Adding that corner gives widget
        // coordinates, which mapToGlobal then takes to the screen; childAt goes the opposite way.
        const QRect local = shown.ToQRect().translated(grid->ClientRect().topLeft());
        return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        const TStringGrid* grid = Grid();
        // Rows are tested first, so a corner cell, fixed in both directions, is a column header.
        if (grid && row_ < grid->FixedRows())
            return QAccessible::ColumnHeader;
        if (grid && col_ < grid->FixedCols())
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const TStringGrid* grid = Grid();
        if (!grid) {
            state.invalid = true;
            return state;
        }
        // A cell scrolled out of view is still visible, only not showing, as a reader on the desktop's
        // bus expects: it learns of the cell coming into view as a change of showing alone.
        if (!widget_->isVisible())
            state.invisible = true;
        // A hidden widget makes the cell offscreen whatever its rectangle; otherwise an empty
        // visible part decides.
        if (state.invisible || grid->CellRect(col_, row_).IsEmpty())
            state.offscreen = true;
        if (!widget_->isEnabled())
            state.disabled = true;
        if (!Fixed(*grid, col_, row_)) {
            state.selectable = true;
            state.focusable = true;
            state.selected = grid->Selection().Contains(col_, row_);
            // Needs both keyboard focus on the widget and the grid's current cell, the same rule
            // by which focusChild picks its cell.
            state.focused = widget_->hasFocus() && grid->Col() == col_ && grid->Row() == row_;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Header cells lie outside the table's rows and columns.
        const TStringGrid* grid = Grid();
        // The cast comes before the conversion to void*: with two base classes, the table cell
        // part may lie at another address than the object itself.
        if (type == QAccessible::TableCellInterface && grid && !Fixed(*grid, col_, row_))
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        const TStringGrid* grid = Grid();
        return grid && !Fixed(*grid, col_, row_) && grid->Selection().Contains(col_, row_);
    }

    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QList<QAccessibleInterface*> headers;
        GridAccessible* table = Table();
        // Table() has already checked the table, its grid and this cell, so table->Grid() can be
        // dereferenced here and in the loop.
        if (!table || Fixed(*table->Grid(), col_, row_))
            return headers;
        for (int row = 0; row < table->Grid()->FixedRows(); ++row)
            headers.append(table->Cell(col_, row));
        return headers;
    }

    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QList<QAccessibleInterface*> headers;
        GridAccessible* table = Table();
        if (!table || Fixed(*table->Grid(), col_, row_))
            return headers;
        for (int col = 0; col < table->Grid()->FixedCols(); ++col)
            headers.append(table->Cell(col, row_));
        return headers;
    }

    int columnIndex() const override {
        const TStringGrid* grid = Grid();
        // From grid to table numbering: with one fixed column, grid column 3 is table column 2. A
        // header in column 0 gives -1, as does a cell without a grid.
        return grid ? col_ - grid->FixedCols() : -1;
    }
    int rowIndex() const override {
        const TStringGrid* grid = Grid();
        return grid ? row_ - grid->FixedRows() : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    GridAccessible* Table() const {
        auto* table = dynamic_cast<GridAccessible*>(parent());
        return table && table->Grid() && Grid() ? table : nullptr;
    }

    // Clears itself when the widget is destroyed, so a cell that outlives it turns invalid instead
    // of holding a dangling pointer.
    QPointer<QWidget> widget_;
    int col_;
    int row_;
};

const GridCellAccessible* AsCell(const QAccessibleInterface* iface) {
    return dynamic_cast<const GridCellAccessible*>(iface);
}

// Whole rows or columns of the table, one after another.
struct Lines {
    int first = 0;
    int count = 0;
};

// The selection covers whole lines of one direction only where it spans every scrolling line of the
// other: lines from the selection's start to its end along the one, in the table's numbering.
Lines WholeLines(int start, int end, int fixed, int acrossStart, int acrossEnd, int acrossFixed,
                 int acrossCount) {
    // With 5 columns, 1 of them fixed, a selection over columns 1 to 4 covers whole rows; one over
    // columns 2 to 4 does not, and no row counts as selected.
    if (acrossStart > acrossFixed || acrossEnd < acrossCount - 1)
        return {};
    // With one fixed row, a selection of rows 2 to 4 gives {1, 3}: table rows 1, 2 and 3. Fixed
    // lines are cut off at the start, and an end before the start gives a count of 0.
    const int first = std::max(start, fixed);
    return {first - fixed, std::max(0, end - first + 1)};
}

Lines SelectedRowLines(const TStringGrid* grid) {
    if (!grid)
        return {};
    const TGridRect selection = grid->Selection();
    // The bottom is clipped to the last row, since it is counted. The left and right edges need no
    // clipping because they are merely compared with the limits.
    return WholeLines(selection.Top, std::min(selection.Bottom, grid->RowCount() - 1), grid->FixedRows(),
                      selection.Left, selection.Right, grid->FixedCols(), grid->ColCount());
}

Lines SelectedColumnLines(const TStringGrid* grid) {
    if (!grid)
        return {};
    const TGridRect selection = grid->Selection();
    return WholeLines(selection.Left, std::min(selection.Right, grid->ColCount() - 1), grid->FixedCols(),
                      selection.Top, selection.Bottom, grid->FixedRows(), grid->RowCount());
}

// {1, 3} becomes 1, 2, 3; a count of 0 gives an empty list.
QList<int> Listed(Lines lines) {
    QList<int> listed(lines.count);
    std::iota(listed.begin(), listed.end(), lines.first);
    return listed;
}

} // namespace

GridAccessible::GridAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Table) {}

// The accessibility registry owns the cells. As they have no QObject whose destruction would
// remove them, they must be deleted here by id.
GridAccessible::~GridAccessible() {
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

TStringGrid* GridAccessible::Grid() const {
    return GridOf(widget());
}

// Takes grid coordinates, headers included, and gives null outside the grid. The registry keeps
// ownership of the result: callers must not delete it, and it can go at a later drop.
QAccessibleInterface* GridAccessible::Cell(int col, int row) const {
    const TStringGrid* grid = Grid();
    if (!grid || !Inside(*grid, col, row))
        return nullptr;
    // Without an active reader no event tells of a smaller grid; the extent itself does.
    if (grid->ColCount() < knownCols_ || grid->RowCount() < knownRows_)
        DropCellsOutsideTheGrid();
    // Recorded on growth as well. If 5 rows were known and the grid grew to 9, cells made in row 8
    // are recognised as outside once it falls to 7.
    knownCols_ = grid->ColCount();
    knownRows_ = grid->RowCount();
    const QPoint key(col, row);
    // A kept id may no longer have an interface in the registry. Then a new cell is made, and
    // insert replaces the old id under the same key.
    if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(*found))
            return cell;
    }
    auto* cell = new GridCellAccessible(widget(), col, row);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    // The drop is queued, not done at once, because a caller such as selectedCells may still be
    // collecting pointers that it would delete. The flag keeps a long run of new cells from
    // queueing more than one call.
    if (cells_.size() > dropAt_ && !dropPending_) {
        dropPending_ = true;
        // Queued on the widget: a grid freed meanwhile takes the call with it.
        QWidget* gridWidget = widget();
        QMetaObject::invokeMethod(
            gridWidget,
            [gridWidget] {
                // The table is looked up again when the call runs, as it may have been deleted
                // while the widget lived on; capturing this would not be guarded against that.
                if (auto* table =
                        dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(gridWidget)))
                    table->DropCellsOutOfView();
            },
            Qt::QueuedConnection);
    }
    return cell;
}

int GridAccessible::CachedCellCount() const {
    return static_cast<int>(cells_.size());
}

void GridAccessible::DropCellsOutsideTheGrid() const {
    const TStringGrid* grid = Grid();
    for (auto it = cells_.begin(); it != cells_.end();) {
        const int col = it.key().x();
        const int row = it.key().y();
        // Without a grid no cell passes this test, so the whole cache is emptied.
        if (grid && Inside(*grid, col, row)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = cells_.erase(it);
    }
}

void GridAccessible::DropCellsOutOfView() {
    // Cleared before the early return, so that a later Cell can queue a drop again.
    dropPending_ = false;
    const TStringGrid* grid = Grid();
    if (!grid)
        return;
    for (auto it = cells_.begin(); it != cells_.end();) {
        const int col = it.key().x();
        const int row = it.key().y();
        // The current cell stays even when scrolled out of view, since focusChild may have handed
        // it out. Inside comes first because kept keys can lie beyond a grid that has shrunk.
        const bool kept = Inside(*grid, col, row) &&
                          ((col == grid->Col() && row == grid->Row()) || !grid->CellRect(col, row).IsEmpty());
        if (kept) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = cells_.erase(it);
    }
    // Erasing leaves the hash's capacity as it was; squeeze gives the spare memory back.
    cells_.squeeze();
    // A view of many small cells keeps more than the limit; dropping again only once the kept ones
    // have doubled keeps the work of dropping constant for each cell made.
    dropAt_ = std::max<qsizetype>(CellCacheLimit, 2 * cells_.size());
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::ModelReset:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
    case QAccessibleTableModelChangeEvent::ColumnsRemoved:
        DropCellsOutsideTheGrid();
        break;
    // Cells hold coordinates and no content, so after an insertion or a change of data they simply
    // answer for what now stands at their place.
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::ColumnsInserted:
    case QAccessibleTableModelChangeEvent::DataChanged:
        break;
    }
    // Noting the new extent here spares the next Cell call a second pass over the cache.
    if (const TStringGrid* grid = Grid()) {
        knownCols_ = grid->ColCount();
        knownRows_ = grid->RowCount();
    }
}

bool GridAccessible::isValid() const {
    return QAccessibleWidget::isValid() && Grid();
}

QAccessible::State GridAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const TStringGrid* grid = Grid(); grid && grid->Options().testFlag(goRangeSelect))
        state.multiSelectable = true;
    return state;
}

int GridAccessible::childCount() const {
    const TStringGrid* grid = Grid();
    return grid ? grid->AccessibleChildCount() : 0;
}

QAccessibleInterface* GridAccessible::child(int index) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return nullptr;
    const QPoint cell = grid->AccessibleChildCell(index);
    // A negative x is how the grid reports that no cell belongs to the index.
    return cell.x() < 0 ? nullptr : Cell(cell.x(), cell.y());
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const GridCellAccessible* cell = AsCell(child);
    const TStringGrid* grid = Grid();
    // The widget is compared because a valid cell of another grid would otherwise get an index for
    // the same coordinates in this one.
    if (!cell || !grid || cell->GridWidget() != widget() || !cell->isValid())
        return -1;
    return grid->AccessibleChildIndex(cell->Col(), cell->Row()).value_or(-1);
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return nullptr;
    // From the screen to the widget, then to the client area, whose corner is the origin
    // MouseToCell counts from.
    const QPoint client = widget()->mapFromGlobal(QPoint(x, y)) - grid->ClientRect().topLeft();
    const QPoint cell = grid->MouseToCell(client);
    return cell.x() < 0 ? nullptr : Cell(cell.x(), cell.y());
}

QAccessibleInterface* GridAccessible::focusChild() const {
    const TStringGrid* grid = Grid();
    if (!grid || !widget()->hasFocus())
        return nullptr;
    return Cell(grid->Col(), grid->Row());
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const {
    const TStringGrid* grid = Grid();
    // The bounds are checked before the shift, as a negative index would land on a header: with
    // one fixed row and column, cellAt(-1, 0) would become Cell(1, 0).
    if (!grid || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    // Row comes first in this interface and column first in Cell. With one fixed row and column,
    // cellAt(0, 2) is Cell(3, 1).
    return Cell(column + grid->FixedCols(), row + grid->FixedRows());
}

int GridAccessible::columnCount() const {
    const TStringGrid* grid = Grid();
    // Never below zero, even if the fixed columns outnumber the columns.
    return grid ? std::max(0, grid->ColCount() - grid->FixedCols()) : 0;
}

int GridAccessible::rowCount() const {
    const TStringGrid* grid = Grid();
    return grid ? std::max(0, grid->RowCount() - grid->FixedRows()) : 0;
}

QString GridAccessible::columnDescription(int column) const {
    const TStringGrid* grid = Grid();
    if (!grid || column < 0 || column >= columnCount())
        return QString();
    QStringList texts;
    for (int row = 0; row < grid->FixedRows(); ++row)
        texts.append(grid->Cells(column + grid->FixedCols(), row));
    // A null QString equals an empty one, so this removes blank headers, which would leave doubled
    // spaces: "Price", "" and "EUR" join to "Price EUR".
    texts.removeAll(QString());
    return texts.join(u' ');
}

QString GridAccessible::rowDescription(int row) const {
    const TStringGrid* grid = Grid();
    if (!grid || row < 0 || row >= rowCount())
        return QString();
    QStringList texts;
    for (int col = 0; col < grid->FixedCols(); ++col)
        texts.append(grid->Cells(col, row + grid->FixedRows()));
    texts.removeAll(QString());
    return texts.join(u' ');
}

int GridAccessible::selectedCellCount() const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return 0;
    const TGridRect selection = grid->Selection();
    // Both edges are inclusive: columns 1 to 3 and rows 2 to 3 make 3 * 2 = 6 cells.
    return (selection.Right - selection.Left + 1) * (selection.Bottom - selection.Top + 1);
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const TStringGrid* grid = Grid();
    if (!grid)
        return cells;
    const TGridRect selection = grid->Selection();
    // Row by row, from left to right. Cells not yet known are made on the way, so a large
    // selection can push the cache past its limit.
    for (int row = selection.Top; row <= selection.Bottom; ++row)
        for (int col = selection.Left; col <= selection.Right; ++col)
            cells.append(Cell(col, row));
    return cells;
}

bool GridAccessible::isColumnSelected(int column) const {
    const Lines columns = SelectedColumnLines(Grid());
    // With no whole column selected the range is {0, 0}, which holds no column, so the answer is
    // false without a test of its own.
    return column >= columns.first && column < columns.first + columns.count;
}

bool GridAccessible::isRowSelected(int row) const {
    const Lines rows = SelectedRowLines(Grid());
    return row >= rows.first && row < rows.first + rows.count;
}

QList<int> GridAccessible::selectedColumns() const {
    return Listed(SelectedColumnLines(Grid()));
}

QList<int> GridAccessible::selectedRows() const {
    return Listed(SelectedRowLines(Grid()));
}

int GridAccessible::selectedColumnCount() const {
    return SelectedColumnLines(Grid()).count;
}

int GridAccessible::selectedRowCount() const {
    return SelectedRowLines(Grid()).count;
}
