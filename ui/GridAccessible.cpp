#include "ui/GridAccessible.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

quint64 CellKey(int col, int row) {
    return static_cast<quint64>(static_cast<quint32>(row)) << 32 | static_cast<quint32>(col);
}

TStringGrid* GridOf(const QWidget* widget) {
    return dynamic_cast<TStringGrid*>(TControl::OfWidget(widget));
}

GridAccessible* TableOf(const TStringGrid& grid) {
    if (!grid.Widget())
        return nullptr;
    return dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid.Widget()));
}

bool Inside(const TStringGrid& grid, int col, int row) {
    return col >= 0 && row >= 0 && col < grid.ColCount() && row < grid.RowCount();
}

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

    TStringGrid* Grid() const {
        TStringGrid* grid = GridOf(widget_);
        return grid && Inside(*grid, col_, row_) ? grid : nullptr;
    }
    QWidget* GridWidget() const { return widget_; }
    int Col() const { return col_; }
    int Row() const { return row_; }

    bool isValid() const override { return Grid() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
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
        const QRect local = shown.ToQRect().translated(grid->ClientRect().topLeft());
        return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        const TStringGrid* grid = Grid();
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
        if (!widget_->isVisible() || grid->CellRect(col_, row_).IsEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (!widget_->isEnabled())
            state.disabled = true;
        if (!Fixed(*grid, col_, row_)) {
            state.selectable = true;
            state.focusable = true;
            state.selected = grid->Selection().Contains(col_, row_);
            state.focused = widget_->hasFocus() && grid->Col() == col_ && grid->Row() == row_;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Header cells lie outside the table's rows and columns.
        const TStringGrid* grid = Grid();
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

    QPointer<QWidget> widget_;
    int col_;
    int row_;
};

const GridCellAccessible* AsCell(const QAccessibleInterface* iface) {
    return dynamic_cast<const GridCellAccessible*>(iface);
}

} // namespace

GridAccessible::GridAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Table) {}

GridAccessible::~GridAccessible() {
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

TStringGrid* GridAccessible::Grid() const {
    return GridOf(widget());
}

QAccessibleInterface* GridAccessible::Cell(int col, int row) const {
    const TStringGrid* grid = Grid();
    if (!grid || !Inside(*grid, col, row))
        return nullptr;
    const quint64 key = CellKey(col, row);
    if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(*found))
            return cell;
    }
    auto* cell = new GridCellAccessible(widget(), col, row);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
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
    if (!grid)
        return 0;
    const qint64 count = static_cast<qint64>(grid->ColCount()) * grid->RowCount();
    return static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

QAccessibleInterface* GridAccessible::child(int index) const {
    const TStringGrid* grid = Grid();
    if (!grid || index < 0 || index >= childCount())
        return nullptr;
    return Cell(index % grid->ColCount(), index / grid->ColCount());
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const GridCellAccessible* cell = AsCell(child);
    const TStringGrid* grid = Grid();
    if (!cell || !grid || cell->GridWidget() != widget() || !cell->isValid())
        return -1;
    return cell->Row() * grid->ColCount() + cell->Col();
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return nullptr;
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
    if (!grid || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return Cell(column + grid->FixedCols(), row + grid->FixedRows());
}

int GridAccessible::columnCount() const {
    const TStringGrid* grid = Grid();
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
    return (selection.Right - selection.Left + 1) * (selection.Bottom - selection.Top + 1);
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const TStringGrid* grid = Grid();
    if (!grid)
        return cells;
    const TGridRect selection = grid->Selection();
    for (int row = selection.Top; row <= selection.Bottom; ++row)
        for (int col = selection.Left; col <= selection.Right; ++col)
            cells.append(Cell(col, row));
    return cells;
}

// A column or row counts as selected when the selection holds all of its scrolling cells.
bool GridAccessible::isColumnSelected(int column) const {
    const TStringGrid* grid = Grid();
    if (!grid || column < 0 || column >= columnCount())
        return false;
    const TGridRect selection = grid->Selection();
    const int col = column + grid->FixedCols();
    return col >= selection.Left && col <= selection.Right && selection.Top <= grid->FixedRows() &&
           selection.Bottom >= grid->RowCount() - 1;
}

bool GridAccessible::isRowSelected(int row) const {
    const TStringGrid* grid = Grid();
    if (!grid || row < 0 || row >= rowCount())
        return false;
    const TGridRect selection = grid->Selection();
    const int gridRow = row + grid->FixedRows();
    return gridRow >= selection.Top && gridRow <= selection.Bottom && selection.Left <= grid->FixedCols() &&
           selection.Right >= grid->ColCount() - 1;
}

QList<int> GridAccessible::selectedColumns() const {
    QList<int> columns;
    for (int column = 0; column < columnCount(); ++column)
        if (isColumnSelected(column))
            columns.append(column);
    return columns;
}

QList<int> GridAccessible::selectedRows() const {
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            rows.append(row);
    return rows;
}

int GridAccessible::selectedColumnCount() const {
    return static_cast<int>(selectedColumns().size());
}

int GridAccessible::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

void GridAccessible::CellTextChanged(const TStringGrid& grid, int col, int row) {
    // A row at or past RowCount is stored but is no cell of the table.
    if (!QAccessible::isActive() || !Inside(grid, col, row))
        return;
    GridAccessible* table = TableOf(grid);
    if (!table)
        return;
    QAccessibleEvent nameChanged(table->Cell(col, row), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    if (row < grid.FixedRows() || col < grid.FixedCols()) {
        QAccessibleEvent headerChanged(table, row < grid.FixedRows() ? QAccessible::TableColumnHeaderChanged
                                                                     : QAccessible::TableRowHeaderChanged);
        QAccessible::updateAccessibility(&headerChanged);
        return;
    }
    QAccessibleTableModelChangeEvent dataChanged(table, QAccessibleTableModelChangeEvent::DataChanged);
    dataChanged.setFirstRow(row - grid.FixedRows());
    dataChanged.setLastRow(row - grid.FixedRows());
    dataChanged.setFirstColumn(col - grid.FixedCols());
    dataChanged.setLastColumn(col - grid.FixedCols());
    QAccessible::updateAccessibility(&dataChanged);
}

void GridAccessible::CurrentCellChanged(const TStringGrid& grid, QPoint oldCurrent,
                                        const TGridRect& oldSelection) {
    if (!QAccessible::isActive())
        return;
    GridAccessible* table = TableOf(grid);
    if (!table)
        return;
    // The focus follows the current cell while the grid has the keyboard, so the reader speaks it.
    if (QPoint(grid.Col(), grid.Row()) != oldCurrent && grid.Widget()->hasFocus()) {
        if (QAccessibleInterface* cell = table->Cell(grid.Col(), grid.Row())) {
            QAccessibleEvent focus(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
    if (grid.Selection() != oldSelection) {
        QAccessibleEvent selection(table, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&selection);
    }
}
