#pragma once

#include "ui/StringGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPoint>

// The grid as assistive technology sees it: a table of the scrolling cells whose column headers are
// the cells of the fixed rows and whose row headers are the cells of the fixed columns, as in Qt's own
// table views. The table's rows and columns count from the first scrolling one, so with one fixed row
// and column its cell (row r, column c) is the grid's cell (c + 1, r + 1). Its children are every
// cell of the grid, fixed ones included, row by row: child i is the grid's cell (i % ColCount,
// i / ColCount). A cell's name is its text.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(QWidget* widget);

    // What the grid reports, so a screen reader can follow: a cell's new text, and the current cell
    // and selection after they moved. Nothing happens while no assistive technology listens.
    static void CellTextChanged(const TStringGrid& grid, int col, int row);
    static void CurrentCellChanged(const TStringGrid& grid, QPoint oldCurrent, const TGridRect& oldSelection);

    // Null once the grid is going.
    TStringGrid* Grid() const;
    // The interface of the grid's cell (col, row), made on first use; null outside the grid.
    QAccessibleInterface* Cell(int col, int row) const;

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
    // Cells are kept by their place in the grid, which no change of content moves.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

protected:
    ~GridAccessible() override;

private:
    // The cells' interfaces, registered with Qt's cache, by row << 32 | col.
    mutable QHash<quint64, QAccessible::Id> cells_;
};
