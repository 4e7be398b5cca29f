#pragma once

#include "ui/Control.h"
#include "ui/Events.h"
#include "ui/Graphics.h"
#include "ui/Types.h"

#include <QFlags>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum TGridDrawStateFlag { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

enum TGridOption {
    goFixedVertLine = 0x1,
    goFixedHorzLine = 0x2,
    goVertLine = 0x4,
    goHorzLine = 0x8,
    goRangeSelect = 0x10,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle { bsNone, bsSingle };

// A selection of cells, corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(int col, int row) const {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;

// A grid of text cells, each also holding a reference to an object that the grid does not own.
// Coordinates of cell rectangles are the grid's client coordinates: the client area starts inside
// the sunken edge (2 pixels with bsSingle, none with bsNone), at ClientRect().topLeft() from the
// grid's Left and Top in the parent's coordinates.
class TStringGrid : public TControl {
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;

    const char* ClassName() const noexcept override { return "TStringGrid"; }

    // Settings. Each setter that finds its value in place does nothing; a value outside a setting's
    // range throws Exception naming the rule. A new FixedCols or FixedRows starts the view and the
    // current cell again at the first scrolling cell.
    int ColCount() const;
    void SetColCount(int value);
    int RowCount() const;
    void SetRowCount(int value);
    int FixedCols() const;
    void SetFixedCols(int value);
    int FixedRows() const;
    void SetFixedRows(int value);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int value);
    int GridLineWidth() const;
    void SetGridLineWidth(int value);
    TGridOptions Options() const;
    void SetOptions(TGridOptions value);
    bool DefaultDrawing() const;
    void SetDefaultDrawing(bool value);
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle value);
    TColor Color() const;
    void SetColor(TColor value);
    TColor FixedColor() const;
    void SetFixedColor(TColor value);
    bool TabStop() const;
    void SetTabStop(bool value);
    // Until set, the cell texts take the parent's font.
    TFont Font() const;
    void SetFont(const TFont& value);

    // The cell store: rows 0 to MaxRow, any column below ColCount. A negative row, a row above MaxRow
    // or a column outside the grid throws EListError "List index out of bounds (%d)" before anything
    // is stored. A write marks only that cell for redrawing, and only when it is in view.
    static constexpr int MaxRow = 1048575;
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& value);
    TObject* Objects(int col, int row) const;
    void SetObjects(int col, int row, TObject* value);

    // The one place a cell's rectangle is computed: client coordinates, grid lines excluded, cut off at
    // the client area's right and bottom edges; all zeros for a cell out of view.
    TRect CellRect(int col, int row) const;
    // Where CellRect lies in the parent's client coordinates, as a control laid over the cell must
    // lie; empty for a cell out of view.
    QRect CellRectOnParent(int col, int row) const;
    // The client area, in the grid's own coordinates (origin at the outer top-left corner).
    QRect ClientRect() const;
    // The cell under a point of the client area, or (-1, -1).
    QPoint MouseToCell(QPoint clientPoint) const;

    // Scrolling and selection. SetTopRow and SetLeftCol keep their value between FixedRows (FixedCols)
    // and the largest value that still shows the last row (column) whole, a bound that moves with the
    // grid's size. SetCol and SetRow outside the scrolling cells throw Exception.
    int TopRow() const;
    void SetTopRow(int value);
    int LeftCol() const;
    void SetLeftCol(int value);
    int VisibleColCount() const; // scrolling columns wholly in view
    int VisibleRowCount() const; // scrolling rows wholly in view
    int Col() const;
    int Row() const;
    void SetCol(int value);
    void SetRow(int value);
    TGridRect Selection() const;

    // Assistive technology names each cell as a child of the grid's accessible table, row by row,
    // fixed cells included: child i is the cell (i % ColCount, i / ColCount). The grid's
    // announcements and its accessible interface both number the cells with these. A cell outside
    // the grid, or past the largest index a child can have, is no child (nothing); an index that
    // names no child gives the cell (-1, -1).
    int AccessibleChildCount() const;
    std::optional<int> AccessibleChildIndex(int col, int row) const;
    QPoint AccessibleChildCell(int index) const;

    // ColCount, RowCount, FixedCols, FixedRows, DefaultColWidth, DefaultRowHeight, GridLineWidth,
    // Options, DefaultDrawing, ScrollBars, BorderStyle, Color, FixedColor, TabStop, Font, and TControl's.
    void SetProperty(const QString& name, const QJsonValue& value) override;
    // OnDrawCell (a TDrawCellEvent), OnTopLeftChanged and OnCellActivate (TNotifyEvents).
    void BindEvent(const QString& event, const std::any& handler) override;

    // Raised for each cell a paint draws, after its background and text, before its edge and focus.
    // A handler may move, resize, show or hide other controls from here (a form may lay a control over
    // its cell). That cannot loop: Qt repaints what a move uncovers or covers in a later paint pass,
    // never inside this one, and in that pass a control already in place is written the same bounds
    // again, which does nothing, so no further paint is asked for.
    // A scroll moves what is already drawn and draws only what the move uncovers or left stale, so
    // a scroll raises this only for those cells; OnTopLeftChanged tells of every scroll.
    TDrawCellEvent OnDrawCell;
    // Raised after every change of TopRow or LeftCol.
    TNotifyEvent OnTopLeftChanged;
    // Raised for Enter or the space bar, pressed alone while the grid has the focus: the keyboard's
    // press on the current cell (Col, Row), for a form that gives it a meaning. A key held down
    // raises it once. The grid takes those keys whether a handler is bound or not.
    TNotifyEvent OnCellActivate;

protected:
    void BoundsChanged() override;

private:
    // The state and the widget's workings, in StringGridPrivate.h.
    class Private;
    std::unique_ptr<Private> d;
};
