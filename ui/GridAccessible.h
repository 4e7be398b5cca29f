// The string grid as assistive technology sees it: the table, and the cells it hands out and keeps.
#pragma once

#include "ui/StringGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPoint>

// The grid as a table: the scrolling cells, whose column headers are the cells of the fixed rows and
// whose row headers are the cells of the fixed columns, as in Qt's own table views. The table's rows
// and columns count from the first scrolling one, so with one fixed row and column its cell (row r,
// column c) is the grid's cell (c + 1, r + 1). Its children are every cell of the grid, fixed ones
// included, row by row: child i is the grid's cell (i % ColCount, i / ColCount). A cell's name is its
// text.
//
// Everything is read from the grid's public members when asked; the grid tells of its changes only
// through accessibility events on its own widget, and knows nothing of this class.
//
// Qt's cache alone frees interfaces: the destructor stays protected and virtual, as Qt's own are.
class GridAccessible : public QAccessibleWidget, // NOLINT(cppcoreguidelines-virtual-class-destructor)
                       public QAccessibleTableInterface {
public:
    explicit GridAccessible(QWidget* widget);

    // Null once the grid is going.
    TStringGrid* Grid() const;
    // The interface of the grid's cell (col, row), made on first use; null outside the grid.
    QAccessibleInterface* Cell(int col, int row) const;

    // The cells' interfaces are kept, so that a cell is the same interface every time it is asked
    // for, until the cell leaves the grid or the kept ones pass CellCacheLimit. Then, on the next
    // turn of the event loop (never inside a call that may still hold them), every kept cell is
    // dropped except those in view and the current one. A reader that asks again for a dropped
    // cell gets a new interface.
    static constexpr int CellCacheLimit = 10000;
    int CachedCellCount() const;

    bool isValid() const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    // A column or row counts as selected when the selection holds all of its scrolling cells. The
    // counts take constant time, the lists time in proportion to their length.
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // Only the user's input selects cells.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells are kept by their place in the grid, which no change of content moves; cells that left
    // the grid are dropped.
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

protected:
    ~GridAccessible() override;

private:
    void DropCellsOutsideTheGrid() const;
    void DropCellsOutOfView();

    // The cells' interfaces, registered with Qt's cache, by (col, row).
    mutable QHash<QPoint, QAccessible::Id> cells_;
    // The grid's extent when cells were last made: a smaller one has left some of them outside.
    mutable int knownCols_ = 0;
    mutable int knownRows_ = 0;
    // The count of kept cells past which they are dropped next, and whether that is asked for.
    mutable qsizetype dropAt_ = CellCacheLimit;
    mutable bool dropPending_ = false;
};
