#pragma once

// The string grid's private state, and the widget that shows it. Internal to the grid's own files:
//
//   StringGrid.cpp           the public class: settings, the cell store, settings and events by name
//   StringGridLayout.cpp     geometry (the one cell rectangle), scroll bars, scrolling, the current cell
//   StringGridPaint.cpp      painting from the dirty area, and the scroll that moves drawn pixels
//   StringGridInput.cpp      keys as cursor actions, presses, drags and their scrolling, the wheel
//   StringGridAnnounce.cpp   what assistive technology is told, and how it numbers the cells
//
// The call flow: a setter changes a field and asks for a layout (LayoutChanged) or a repaint
// (Invalidate*); the layout clamps the view and scrolls (MoveTopLeft), which moves what was drawn
// (ScrollDrawn) and announces what came into view; the widget's paint event ends in Paint, which
// raises OnDrawCell for each cell it draws. Input ends in MoveCurrent or MoveTopLeft like a setter.

#include "ui/CellStore.h"
#include "ui/Events.h"
#include "ui/GridAxis.h"
#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>

#include <optional>
#include <set>
#include <utility>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

// The layout's numbers were made for scroll bars 17 pixels wide at 96 pixels per inch: the 120-pixel
// grid leaves exactly rows 0 to 3 between its bars, whatever the desktop style uses.
constexpr int GridScrollBarExtent = 17;

// The largest cell extent or line width: keeps every coordinate far inside int.
constexpr int GridMaxCellExtent = 32767;

// Milliseconds between two steps of the scrolling that a drag outside the client area causes.
constexpr int GridAutoScrollInterval = 50;

inline TGridRect Spanning(QPoint a, QPoint b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

class TStringGrid::Private {
public:
    class View;

    explicit Private(TStringGrid* grid);

    View* view() const;

    // ---- geometry and layout (StringGridLayout.cpp)
    QSize OuterSize() const;
    int FrameWidth() const;
    struct Bars {
        bool horizontal = false;
        bool vertical = false;
    };
    Bars NeededBars() const;
    QSize ClientSize() const;
    // The layout along each direction for a client area of the given extent.
    GridAxis ColAxisIn(qint64 client) const;
    GridAxis RowAxisIn(qint64 client) const;
    GridAxis ColAxis() const { return ColAxisIn(ClientSize().width()); }
    GridAxis RowAxis() const { return RowAxisIn(ClientSize().height()); }
    // The whole cell in client coordinates, lines excluded and not cut off; null when out of view.
    static QRect FullCellRect(const GridAxis& cols, const GridAxis& rows, qint64 col, qint64 row);
    QRect FullCellRect(int col, int row) const { return FullCellRect(ColAxis(), RowAxis(), col, row); }
    // The same cut off at the client area: what CellRect gives.
    static QRect ShownCellRect(const GridAxis& cols, const GridAxis& rows, qint64 col, qint64 row);

    // The part of the client area that the cells of area in view cover.
    QRect AreaOf(const TGridRect& area) const;
    // Every change of what the grid shows goes through here, so that the drawn image knows it.
    void Invalidate(const QRegion& area);
    void InvalidateAll();
    void InvalidateCell(int col, int row);
    void InvalidateArea(const TGridRect& area);

    void CheckCell(int col, int row) const;

    // Layout changes: scroll bars, scroll position and the whole client area follow.
    // topLeft: where the view starts again; by default it stays where it is, as far as it can.
    void LayoutChanged(std::optional<QPoint> topLeft = std::nullopt);
    // A cell extent or the line width: checked to lie from least to GridMaxCellExtent (the range
    // that expected names), then laid out.
    void SetExtent(int& extent, int value, int least, const QString& name, const char* expected);
    void SizeChanged();
    void ApplyScrollBars();
    void UpdateScrollRanges();
    void MoveTopLeft(qint64 left, qint64 top);
    void ClampCurrent();

    TGridRect Selection() const { return Spanning(current, anchor); }
    // Makes cell the current one (extend: moves only the selection's far corner) and shows it.
    void MoveCurrent(QPoint cell, bool extend);
    void ScrollIntoView(QPoint cell);
    QPoint ClampToScrolling(QPoint cell) const;

    // ---- painting (StringGridPaint.cpp)
    void Paint(QWidget* viewport, const QRegion& region);
    // Moves what has been drawn of area by (dx, dy) client pixels, as a scroll moves the cells there.
    void ScrollDrawn(const QRect& area, qint64 dx, qint64 dy);
    QRegion HiddenBySiblings(const QWidget* viewport) const;
    void PaintLines(QPainter& painter, int col, int row, const QRect& cell) const;
    void PaintCell(QPainter& painter, int col, int row, const QRect& cell, const QRect& shown);
    TGridDrawState StateOf(int col, int row) const;

    // ---- input (StringGridInput.cpp)
    // What a key asks of the current cell; every key the grid answers becomes one of these.
    enum class CursorAction { Up, Down, Left, Right, PageUp, PageDown, RowStart, RowEnd, GridStart, GridEnd };
    static std::optional<CursorAction> CursorActionOf(const QKeyEvent& event);
    // Moves the current cell (extend: the selection's far corner) as action asks, scrolling with it.
    void MoveCursor(CursorAction action, bool extend);
    // Enter, either of them, or the space bar, with no modifier: the press on the current cell.
    static bool IsActivation(const QKeyEvent& event);
    void KeyPress(QKeyEvent* event);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    // Extends the selection of a drag to the cell in view nearest to point (client coordinates).
    void SelectTowards(QPoint point);
    // While a drag holds the pointer outside the client area, the view scrolls towards it.
    void AutoScrollStep();
    void StopSelecting();
    void Wheel(QWheelEvent* event);

    // ---- what assistive technology is told (StringGridAnnounce.cpp)
    // The table's rows and columns start at the first scrolling ones; the fixed cells are its headers.
    void AnnounceCellText(int col, int row) const;
    void AnnounceCurrentCell(QPoint oldCurrent, const TGridRect& oldSelection) const;
    // Every cell that a scroll from oldTopLeft to the view of cols and rows showed or hid.
    void AnnounceScroll(const GridAxis& cols, const GridAxis& rows, QPoint oldTopLeft) const;
    // Lines added or taken away at the end of one direction; new fixed lines renumber the table.
    void AnnounceLines(Qt::Orientation direction, int oldCount, int oldFixed) const;
    void AnnounceAboutCell(QAccessible::Event type, qint64 col, qint64 row) const;

    // The public side, whose events this raises and whose widget it draws in.
    TStringGrid* q;

    // ---- settings, as their setters in StringGrid.cpp keep them
    int colCount = 5;   // ColCount: columns, fixed ones included
    int rowCount = 5;   // RowCount: rows shown, fixed ones included; the store holds more
    int fixedCols = 1;  // FixedCols: leading columns that never scroll, drawn as headings
    int fixedRows = 1;  // FixedRows: leading rows that never scroll, drawn as headings
    int colWidth = 64;  // DefaultColWidth: every column's width in pixels, its line excluded
    int rowHeight = 24; // DefaultRowHeight: every row's height in pixels, its line excluded
    int lineWidth = 1;  // GridLineWidth: the line after every column and row, in pixels
    // Options: which lines show, and whether a drag or Shift selects a range.
    TGridOptions options =
        TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    bool defaultDrawing = true;          // DefaultDrawing: whether the grid draws texts before OnDrawCell
    TScrollStyle scrollBars = ssBoth;    // ScrollBars: the axes that may show a bar when cells do not fit
    TBorderStyle borderStyle = bsSingle; // BorderStyle: with the sunken 2-pixel client edge or none
    TColor color = clWindow;             // Color: the scrolling cells' background and the empty rest
    TColor fixedColor = clBtnFace;       // FixedColor: the fixed cells' background
    bool tabStop = true;                 // TabStop: whether Tab gives the grid the focus
    std::optional<TFont> font;           // Font: until set, the parent's font

    // ---- the view and the selection
    int leftCol = 1; // LeftCol: the first scrolling column in view
    int topRow = 1;  // TopRow: the first scrolling row in view
    // Col and Row: the current cell, always a scrolling cell.
    QPoint current{1, 1};
    // The selection's other corner; equal to current unless a range is selected.
    QPoint anchor{1, 1};
    // Whether the left button went down on a cell and a drag now extends the selection.
    bool selecting = false;
    // Where the drag's pointer last was, in client coordinates.
    QPoint dragPoint;
    // Ticks while a drag holds the pointer outside the client area.
    QTimer autoScroll;
    // Set while the grid itself moves its bars, whose valueChanged must not scroll again.
    bool syncingBars = false;
    // Eighths of a degree that the wheel turned short of a whole notch, kept for the next turn.
    int wheelAngle = 0;

    // The texts and objects of the cells, every row up to MaxRow.
    CellStore cells;

    // ---- what has been drawn (StringGridPaint.cpp)
    // What the grid has drawn of its client area, in device pixels. A scroll moves these pixels and
    // paint events copy from them, since Qt itself will not move the grid's pixels while the labels
    // lie over it.
    QPixmap drawn;
    // The parts of drawn that do not show the present state: never drawn, changed since, or left
    // undrawn because they lay wholly hidden.
    QRegion stale;
    // The parts of the client area due for repainting only because a scroll moved drawn pixels there.
    QRegion moved;
    // Cells whose drawn text would come out a little differently at another place: Qt places
    // combining marks with a rounding that depends on where the text lies, so these are drawn again
    // after a move instead of moved.
    std::set<std::pair<int, int>> drawnAnywhereElse;
};

// Each bar is as wide as the layout's numbers expect; the scroll area lays its bars out by their
// size hint.
class GridScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override {
        QSize size = QScrollBar::sizeHint();
        if (orientation() == Qt::Vertical)
            size.setWidth(GridScrollBarExtent);
        else
            size.setHeight(GridScrollBarExtent);
        return size;
    }
};

// The grid's widget: the sunken client edge, the scroll bars and the client area (the viewport). It
// holds nothing of its own; each event goes to the grid's private side.
class TStringGrid::Private::View final : public TControlWidget<TStringGrid, QAbstractScrollArea> {
public:
    View();

    // The grid's private side, through the widget's link to its control: null once the grid is
    // going, while Qt may still send the widget events.
    Private* Grid() const {
        TStringGrid* grid = Control();
        return grid ? grid->d.get() : nullptr;
    }

protected:
    bool event(QEvent* event) override;
    // The viewport's resize.
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent* event) override;
    // The grid scrolls by cells through MoveTopLeft, never by the scroll area's pixels.
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Only the focused cell changes with the focus; QWidget's handlers would repaint every cell.
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
};
