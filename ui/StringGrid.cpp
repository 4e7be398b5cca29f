#include "ui/StringGrid.h"

#include "ui/Names.h"

#include "core/Format.h"
#include "ui/CellStore.h"
#include "ui/GridAxis.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// The standard Windows scroll bar thickness at 96 pixels per inch. The layout's numbers were made for
// it: the 120-pixel grid leaves exactly rows 0 to 3 between its bars, whatever the desktop style uses.
constexpr int ScrollBarExtent = 17;

// Whether a character can make what precedes it in the text read right to left.
bool TurnsRightToLeft(char32_t c) {
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirFSI:
        return true;
    default:
        return false;
    }
}

// The beginning of a cell's text that reaches past width pixels, or the whole text when it is short.
// Drawing shapes every character it is given, clipped or not, so a name of a megabyte would stall
// every paint of the grid; what lies past the cell's right edge never shows. A text with right-to-left
// runs is drawn whole: a cut inside such a run would change which of its characters show.
QString VisiblePart(const QString& text, const QFontMetrics& metrics, int width) {
    constexpr qsizetype Whole = 256;
    constexpr qsizetype Most = qsizetype(1) << 16;
    qsizetype length = Whole;
    while (length < text.size() && length < Most && metrics.horizontalAdvance(text.left(length)) <= width)
        length *= 2;
    if (length >= text.size())
        return text;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    const QList<uint> beginning = QStringView(text).left(length).toUcs4();
    if (std::any_of(beginning.begin(), beginning.end(), TurnsRightToLeft))
        return text;
    return text.left(length);
}

// Milliseconds between two steps of the scrolling that a drag outside the client area causes.
constexpr int AutoScrollInterval = 50;

// Whether a text holds a combining mark.
bool HasMarks(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::isMark(c))
            return true;
    }
    return false;
}

// The largest cell extent or line width: keeps every coordinate far inside int.
constexpr int MaxCellExtent = 32767;

constexpr TGridOptions DefaultOptions =
    TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);

class GridScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // The scroll area lays its bars out by their size hint.
    QSize sizeHint() const override {
        QSize size = QScrollBar::sizeHint();
        if (orientation() == Qt::Vertical)
            size.setWidth(ScrollBarExtent);
        else
            size.setHeight(ScrollBarExtent);
        return size;
    }
};

TGridRect Spanning(QPoint a, QPoint b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

const TNamedValue<TGridOption> OptionNames[] = {{u"goFixedVertLine", goFixedVertLine},
                                                {u"goFixedHorzLine", goFixedHorzLine},
                                                {u"goVertLine", goVertLine},
                                                {u"goHorzLine", goHorzLine},
                                                {u"goRangeSelect", goRangeSelect}};

const TNamedValue<TScrollStyle> ScrollStyleNames[] = {
    {u"ssNone", ssNone}, {u"ssHorizontal", ssHorizontal}, {u"ssVertical", ssVertical}, {u"ssBoth", ssBoth}};

const TNamedValue<TBorderStyle> BorderStyleNames[] = {{u"bsNone", bsNone}, {u"bsSingle", bsSingle}};

} // namespace

class TStringGrid::Private {
public:
    class View;

    explicit Private(TStringGrid* grid)
        : q(grid) {
        // One line a tick on each axis that the pointer has left, as Qt's item views scroll.
        autoScroll.setInterval(AutoScrollInterval);
        QObject::connect(&autoScroll, &QTimer::timeout, &autoScroll, [this] { AutoScrollStep(); });
    }

    View* view() const;

    // Geometry.
    QSize OuterSize() const;
    int FrameWidth() const;
    struct Bars {
        bool horizontal = false;
        bool vertical = false;
    };
    Bars NeededBars() const;
    QSize ClientSize() const;
    GridAxis ColAxis() const;
    GridAxis RowAxis() const;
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
    // A cell extent or the line width: checked to lie from least to MaxCellExtent (the range that
    // expected names), then laid out.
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

    void Paint(QWidget* viewport, const QRegion& region);
    // Moves what has been drawn of area by (dx, dy) client pixels, as a scroll moves the cells there.
    void ScrollDrawn(const QRect& area, qint64 dx, qint64 dy);
    QRegion HiddenBySiblings(const QWidget* viewport) const;
    void PaintLines(QPainter& painter, int col, int row, const QRect& cell) const;
    void PaintCell(QPainter& painter, int col, int row, const QRect& cell, const QRect& shown);
    TGridDrawState StateOf(int col, int row) const;

    void KeyPress(QKeyEvent* event);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    // Extends the selection of a drag to the cell in view nearest to point (client coordinates).
    void SelectTowards(QPoint point);
    // While a drag holds the pointer outside the client area, the view scrolls towards it.
    void AutoScrollStep();
    void StopSelecting();
    void Wheel(QWheelEvent* event);

    TStringGrid* q;
    int colCount = 5;
    int rowCount = 5;
    int fixedCols = 1;
    int fixedRows = 1;
    int colWidth = 64;
    int rowHeight = 24;
    int lineWidth = 1;
    TGridOptions options = DefaultOptions;
    bool defaultDrawing = true;
    TScrollStyle scrollBars = ssBoth;
    TBorderStyle borderStyle = bsSingle;
    TColor color = clWindow;
    TColor fixedColor = clBtnFace;
    bool tabStop = true;
    std::optional<TFont> font;

    int leftCol = 1;
    int topRow = 1;
    QPoint current{1, 1};
    // The selection's other corner; equal to current unless a range is selected.
    QPoint anchor{1, 1};
    bool selecting = false;
    // Where the drag's pointer last was, in client coordinates.
    QPoint dragPoint;
    QTimer autoScroll;
    bool syncingBars = false;
    int wheelAngle = 0;

    CellStore cells;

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

// The grid's widget: the sunken client edge, the scroll bars and the client area (the viewport).
class TStringGrid::Private::View final : public QAbstractScrollArea {
public:
    View() {
        setVerticalScrollBar(new GridScrollBar(Qt::Vertical));
        setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal));
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setFocusPolicy(Qt::StrongFocus);
        // Every pixel of a repainted area is painted by the grid itself.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (grid && !grid->syncingBars)
                grid->MoveTopLeft(grid->leftCol, value);
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (grid && !grid->syncingBars)
                grid->MoveTopLeft(value, grid->topRow);
        });
    }

    // Null once the grid is gone, while Qt may still send the widget events.
    Private* grid = nullptr;

protected:
    bool event(QEvent* event) override {
        // The bars must be chosen before the scroll area lays them out for the new size.
        if (event->type() == QEvent::Resize && grid)
            grid->ApplyScrollBars();
        return QAbstractScrollArea::event(event);
    }
    // The viewport's resize.
    void resizeEvent(QResizeEvent*) override {
        if (grid)
            grid->SizeChanged();
    }
    void paintEvent(QPaintEvent* event) override {
        const PaintScope scope;
        if (grid)
            grid->Paint(viewport(), event->region());
    }
    // The grid scrolls by cells through MoveTopLeft, never by the scroll area's pixels.
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* event) override {
        if (grid)
            grid->KeyPress(event);
        else
            event->ignore();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (grid)
            grid->MousePress(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (grid)
            grid->MouseMove(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (grid && event->button() == Qt::LeftButton)
            grid->StopSelecting();
    }
    void wheelEvent(QWheelEvent* event) override {
        if (grid)
            grid->Wheel(event);
    }
    // Only the focused cell changes with the focus; QWidget's handlers would repaint every cell.
    void focusInEvent(QFocusEvent*) override {
        if (grid)
            grid->InvalidateCell(grid->current.x(), grid->current.y());
    }
    void focusOutEvent(QFocusEvent*) override {
        if (grid) {
            grid->StopSelecting();
            grid->InvalidateCell(grid->current.x(), grid->current.y());
        }
    }
};

TStringGrid::Private::View* TStringGrid::Private::view() const {
    return static_cast<View*>(q->Widget());
}

// ---- what assistive technology is told

namespace {

// Events name a cell as a child of the grid's accessible table, row by row: child i is the cell
// (i % ColCount, i / ColCount). A cell past the largest child index is no child.
void AnnounceAboutCell(const TStringGrid& grid, QAccessible::Event type, qint64 col, qint64 row) {
    const qint64 index = row * grid.ColCount() + col;
    if (index > std::numeric_limits<int>::max())
        return;
    QAccessibleEvent event(grid.Widget(), type);
    event.setChild(static_cast<int>(index));
    QAccessible::updateAccessibility(&event);
}

// The table's rows and columns start at the first scrolling ones; the fixed cells are its headers.
void AnnounceCellText(const TStringGrid& grid, int col, int row) {
    // A row at or past RowCount is stored but is no cell of the table.
    if (!QAccessible::isActive() || !grid.Widget() || row >= grid.RowCount())
        return;
    AnnounceAboutCell(grid, QAccessible::NameChanged, col, row);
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

void AnnounceCurrentCell(const TStringGrid& grid, QPoint oldCurrent, const TGridRect& oldSelection) {
    if (!QAccessible::isActive() || !grid.Widget())
        return;
    // The focus follows the current cell while the grid has the keyboard, so the reader speaks it.
    if (QPoint(grid.Col(), grid.Row()) != oldCurrent && grid.Widget()->hasFocus())
        AnnounceAboutCell(grid, QAccessible::Focus, grid.Col(), grid.Row());
    if (grid.Selection() != oldSelection) {
        QAccessibleEvent selection(grid.Widget(), QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&selection);
    }
}

// A reader keeps each cell's showing state and speaks no cell it holds as hidden, so every cell
// that a scroll brought into view or took out of it is told of, the fixed ones of the scrolled
// lines included. Qt's bridge to the desktop's bus turns only ObjectShow and ObjectHide into a
// change of showing, one object per event (a state change of offscreen or invisible goes nowhere),
// so there is no batch to send; a scroll tells of at most two views' worth of cells.
void AnnounceScroll(const TStringGrid& grid, const GridAxis& cols, const GridAxis& rows, QPoint oldTopLeft) {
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
                    AnnounceAboutCell(grid, type, col, row);
    };
    announceLeaving(oldCols, oldRows, cols, rows, QAccessible::ObjectHide);
    announceLeaving(cols, rows, oldCols, oldRows, QAccessible::ObjectShow);
}

// Lines added or taken away at the end of one direction; new fixed lines renumber the whole table.
void AnnounceLines(const TStringGrid& grid, Qt::Orientation direction, int oldCount, int oldFixed) {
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

} // namespace

// ---- geometry

QSize TStringGrid::Private::OuterSize() const {
    const View* v = view();
    return v ? v->size() : QSize();
}

int TStringGrid::Private::FrameWidth() const {
    const View* v = view();
    return v ? v->frameWidth() : 0;
}

TStringGrid::Private::Bars TStringGrid::Private::NeededBars() const {
    const QSize outer = OuterSize();
    const qint64 width = outer.width() - 2 * FrameWidth();
    const qint64 height = outer.height() - 2 * FrameWidth();
    const qint64 cellsWidth = static_cast<qint64>(colCount) * (colWidth + lineWidth);
    const qint64 cellsHeight = static_cast<qint64>(rowCount) * (rowHeight + lineWidth);
    const bool mayHorizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    const bool mayVertical = scrollBars == ssVertical || scrollBars == ssBoth;
    // One bar's room can make the other necessary; a second pass settles it, since bars only add.
    Bars bars;
    for (int pass = 0; pass < 2; ++pass) {
        bars.horizontal = mayHorizontal && cellsWidth > width - (bars.vertical ? ScrollBarExtent : 0);
        bars.vertical = mayVertical && cellsHeight > height - (bars.horizontal ? ScrollBarExtent : 0);
    }
    return bars;
}

QSize TStringGrid::Private::ClientSize() const {
    const QSize outer = OuterSize();
    const Bars bars = NeededBars();
    const int width = outer.width() - 2 * FrameWidth() - (bars.vertical ? ScrollBarExtent : 0);
    const int height = outer.height() - 2 * FrameWidth() - (bars.horizontal ? ScrollBarExtent : 0);
    return QSize(std::max(0, width), std::max(0, height));
}

GridAxis TStringGrid::Private::ColAxis() const {
    return {colCount, fixedCols, colWidth, lineWidth, leftCol, ClientSize().width()};
}

GridAxis TStringGrid::Private::RowAxis() const {
    return {rowCount, fixedRows, rowHeight, lineWidth, topRow, ClientSize().height()};
}

QRect TStringGrid::Private::FullCellRect(const GridAxis& cols, const GridAxis& rows, qint64 col, qint64 row) {
    const std::optional<int> x = cols.Start(col);
    const std::optional<int> y = rows.Start(row);
    if (!x || !y)
        return QRect();
    return QRect(*x, *y, static_cast<int>(cols.size), static_cast<int>(rows.size));
}

QRect TStringGrid::Private::ShownCellRect(const GridAxis& cols, const GridAxis& rows, qint64 col,
                                          qint64 row) {
    const QRect cell = FullCellRect(cols, rows, col, row);
    if (cell.isNull())
        return QRect();
    return cell & QRect(0, 0, static_cast<int>(cols.client), static_cast<int>(rows.client));
}

TRect TStringGrid::CellRect(int col, int row) const {
    const QRect shown = Private::ShownCellRect(d->ColAxis(), d->RowAxis(), col, row);
    return shown.isNull() ? TRect() : TRect::FromQRect(shown);
}

QRect TStringGrid::CellRectOnParent(int col, int row) const {
    const TRect cell = CellRect(col, row);
    if (cell.IsEmpty())
        return QRect();
    return cell.ToQRect().translated(QPoint(Left(), Top()) + ClientRect().topLeft());
}

QRect TStringGrid::ClientRect() const {
    const int frame = d->FrameWidth();
    return QRect(QPoint(frame, frame), d->ClientSize());
}

QPoint TStringGrid::MouseToCell(QPoint clientPoint) const {
    const GridAxis cols = d->ColAxis();
    const GridAxis rows = d->RowAxis();
    const qint64 col = cols.CellAt(clientPoint.x());
    const qint64 row = rows.CellAt(clientPoint.y());
    if (col < 0 || row < 0 || !Private::ShownCellRect(cols, rows, col, row).contains(clientPoint))
        return QPoint(-1, -1);
    return QPoint(static_cast<int>(col), static_cast<int>(row));
}

QRect TStringGrid::Private::AreaOf(const TGridRect& area) const {
    // The first and last cells in view within [low, high]; cells lie in screen order, so the rectangle
    // of the two corner cells covers every cell between them.
    const auto inView = [](const GridAxis& axis, int low, int high) -> std::optional<std::pair<int, int>> {
        const std::vector<qint64> shown = axis.Shown();
        const auto inside = [&](qint64 i) { return i >= low && i <= high; };
        const auto first = std::find_if(shown.begin(), shown.end(), inside);
        if (first == shown.end())
            return std::nullopt;
        const auto last = std::find_if(shown.rbegin(), shown.rend(), inside);
        return std::make_pair(static_cast<int>(*first), static_cast<int>(*last));
    };
    const GridAxis colAxis = ColAxis();
    const GridAxis rowAxis = RowAxis();
    const auto cols = inView(colAxis, area.Left, area.Right);
    const auto rows = inView(rowAxis, area.Top, area.Bottom);
    if (!cols || !rows)
        return QRect();
    return ShownCellRect(colAxis, rowAxis, cols->first, rows->first) |
           ShownCellRect(colAxis, rowAxis, cols->second, rows->second);
}

void TStringGrid::Private::Invalidate(const QRegion& area) {
    View* v = view();
    if (!v || area.isEmpty())
        return;
    stale += area;
    v->viewport()->update(area);
}

void TStringGrid::Private::InvalidateAll() {
    Invalidate(QRect(QPoint(0, 0), ClientSize()));
}

void TStringGrid::Private::InvalidateCell(int col, int row) {
    Invalidate(q->CellRect(col, row).ToQRect());
}

void TStringGrid::Private::InvalidateArea(const TGridRect& area) {
    Invalidate(AreaOf(area));
}

// ---- layout and scrolling

void TStringGrid::Private::ApplyScrollBars() {
    View* v = view();
    if (!v)
        return;
    const Bars bars = NeededBars();
    const Qt::ScrollBarPolicy horizontal = bars.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy vertical = bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (v->horizontalScrollBarPolicy() != horizontal)
        v->setHorizontalScrollBarPolicy(horizontal);
    if (v->verticalScrollBarPolicy() != vertical)
        v->setVerticalScrollBarPolicy(vertical);
}

void TStringGrid::Private::UpdateScrollRanges() {
    View* v = view();
    if (!v)
        return;
    const GridAxis cols = ColAxis();
    const GridAxis rows = RowAxis();
    syncingBars = true;
    QScrollBar* horizontal = v->horizontalScrollBar();
    horizontal->setRange(fixedCols, static_cast<int>(cols.MaxFirst()));
    horizontal->setPageStep(std::max(1, q->VisibleColCount()));
    horizontal->setValue(leftCol);
    QScrollBar* vertical = v->verticalScrollBar();
    vertical->setRange(fixedRows, static_cast<int>(rows.MaxFirst()));
    vertical->setPageStep(std::max(1, q->VisibleRowCount()));
    vertical->setValue(topRow);
    syncingBars = false;
}

void TStringGrid::Private::SizeChanged() {
    MoveTopLeft(leftCol, topRow);
    UpdateScrollRanges();
}

void TStringGrid::Private::LayoutChanged(std::optional<QPoint> topLeft) {
    if (!view())
        return;
    ApplyScrollBars();
    const QPoint target = topLeft.value_or(QPoint(leftCol, topRow));
    MoveTopLeft(target.x(), target.y());
    UpdateScrollRanges();
    InvalidateAll();
}

void TStringGrid::Private::MoveTopLeft(qint64 left, qint64 top) {
    View* v = view();
    if (!v)
        return;
    const GridAxis cols = ColAxis();
    const GridAxis rows = RowAxis();
    left = cols.Clamp(left);
    top = rows.Clamp(top);
    if (left == leftCol && top == topRow)
        return;
    const QPoint oldTopLeft(leftCol, topRow);
    // The scrolled rows move with their fixed cells, the scrolled columns with theirs; the fixed
    // corner stays. Moving one axis after the other moves the scrolling cells both ways.
    const QSize client = ClientSize();
    const int fixedWidth = cols.ScrollingStart();
    const int fixedHeight = rows.ScrollingStart();
    ScrollDrawn(QRect(0, fixedHeight, client.width(), client.height() - fixedHeight), 0,
                (topRow - top) * rows.Step());
    ScrollDrawn(QRect(fixedWidth, 0, client.width() - fixedWidth, client.height()),
                (leftCol - left) * cols.Step(), 0);
    leftCol = static_cast<int>(left);
    topRow = static_cast<int>(top);
    const GridAxis newCols = ColAxis();
    const GridAxis newRows = RowAxis();
    // Such cells are drawn again where they now lie; one that left the view is drawn again anyway
    // when it comes back, so it is forgotten.
    for (auto it = drawnAnywhereElse.begin(); it != drawnAnywhereElse.end();) {
        const QRect shown = ShownCellRect(newCols, newRows, it->first, it->second);
        if (shown.isEmpty()) {
            it = drawnAnywhereElse.erase(it);
            continue;
        }
        Invalidate(shown);
        ++it;
    }
    UpdateScrollRanges();
    AnnounceScroll(*q, newCols, newRows, oldTopLeft);
    Raise(q->OnTopLeftChanged, q);
}

QPoint TStringGrid::Private::ClampToScrolling(QPoint cell) const {
    return QPoint(std::clamp(cell.x(), fixedCols, colCount - 1),
                  std::clamp(cell.y(), fixedRows, rowCount - 1));
}

void TStringGrid::Private::ClampCurrent() {
    current = ClampToScrolling(current);
    anchor = ClampToScrolling(anchor);
}

void TStringGrid::Private::ScrollIntoView(QPoint cell) {
    const TRect shown = q->CellRect(cell.x(), cell.y());
    if (!shown.IsEmpty() && shown.ToQRect() == FullCellRect(cell.x(), cell.y()))
        return;
    MoveTopLeft(ColAxis().FirstShowing(cell.x()), RowAxis().FirstShowing(cell.y()));
}

void TStringGrid::Private::MoveCurrent(QPoint cell, bool extend) {
    const TGridRect oldSelection = Selection();
    const QPoint oldCurrent = current;
    if (extend && options.testFlag(goRangeSelect)) {
        anchor = cell;
    } else {
        current = cell;
        anchor = cell;
    }
    ScrollIntoView(cell);
    if (current == oldCurrent && Selection() == oldSelection)
        return;
    InvalidateArea(oldSelection);
    InvalidateArea(Selection());
    InvalidateCell(oldCurrent.x(), oldCurrent.y());
    AnnounceCurrentCell(*q, oldCurrent, oldSelection);
}

// ---- input

void TStringGrid::Private::KeyPress(QKeyEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier) && options.testFlag(goRangeSelect);
    QPoint target = extend ? anchor : current;
    const int page = std::max(1, q->VisibleRowCount());
    int top = topRow;
    switch (event->key()) {
    case Qt::Key_Up:
        target.ry() -= 1;
        break;
    case Qt::Key_Down:
        target.ry() += 1;
        break;
    case Qt::Key_Left:
        target.rx() -= 1;
        break;
    case Qt::Key_Right:
        target.rx() += 1;
        break;
    case Qt::Key_PageUp:
        target.ry() -= page;
        top -= page;
        break;
    case Qt::Key_PageDown:
        target.ry() += page;
        top += page;
        break;
    case Qt::Key_Home:
        target.rx() = fixedCols;
        if (control)
            target.ry() = fixedRows;
        break;
    case Qt::Key_End:
        target.rx() = colCount - 1;
        if (control)
            target.ry() = rowCount - 1;
        break;
    default:
        // Typing changes no cell; the parent may want the key.
        event->ignore();
        return;
    }
    event->accept();
    MoveTopLeft(leftCol, top);
    MoveCurrent(ClampToScrolling(target), extend);
}

void TStringGrid::Private::MousePress(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = q->MouseToCell(event->position().toPoint());
    if (cell.x() < fixedCols || cell.y() < fixedRows)
        return;
    selecting = true;
    MoveCurrent(cell, event->modifiers().testFlag(Qt::ShiftModifier));
}

void TStringGrid::Private::MouseMove(QMouseEvent* event) {
    event->accept();
    if (!selecting || !event->buttons().testFlag(Qt::LeftButton))
        return;
    dragPoint = event->position().toPoint();
    SelectTowards(dragPoint);
    if (QRect(QPoint(0, 0), ClientSize()).contains(dragPoint))
        autoScroll.stop();
    else if (!autoScroll.isActive())
        autoScroll.start();
}

void TStringGrid::Private::SelectTowards(QPoint point) {
    const std::optional<qint64> col = ColAxis().DragTarget(point.x());
    const std::optional<qint64> row = RowAxis().DragTarget(point.y());
    if (!col || !row)
        return; // on a grid line: the selection stays
    MoveCurrent(ClampToScrolling(QPoint(static_cast<int>(*col), static_cast<int>(*row))), true);
}

void TStringGrid::Private::AutoScrollStep() {
    const QSize client = ClientSize();
    const int across = dragPoint.x() < 0 ? -1 : dragPoint.x() >= client.width() ? 1 : 0;
    const int down = dragPoint.y() < 0 ? -1 : dragPoint.y() >= client.height() ? 1 : 0;
    if (!selecting || !view() || (across == 0 && down == 0)) {
        autoScroll.stop();
        return;
    }
    MoveTopLeft(static_cast<qint64>(leftCol) + across, static_cast<qint64>(topRow) + down);
    SelectTowards(dragPoint);
}

void TStringGrid::Private::StopSelecting() {
    selecting = false;
    autoScroll.stop();
}

void TStringGrid::Private::Wheel(QWheelEvent* event) {
    event->accept();
    const QPoint delta = event->angleDelta();
    const bool across = std::abs(delta.x()) > std::abs(delta.y());
    // A notch is 120; finer wheels add up to notches.
    wheelAngle += across ? delta.x() : delta.y();
    const int notches = wheelAngle / 120;
    wheelAngle -= notches * 120;
    if (notches == 0)
        return;
    const int cells = notches * QApplication::wheelScrollLines();
    if (across)
        MoveTopLeft(static_cast<qint64>(leftCol) - cells, topRow);
    else
        MoveTopLeft(leftCol, static_cast<qint64>(topRow) - cells);
}

// ---- painting

QRegion TStringGrid::Private::HiddenBySiblings(const QWidget* viewport) const {
    QRegion hidden;
    const View* v = view();
    const QWidget* parent = v->parentWidget();
    if (!parent)
        return hidden;
    // children() is the stacking order: those after the grid lie above it.
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(v) + 1; i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (!sibling || sibling->isWindow() || !sibling->isVisible())
            continue;
        if (!sibling->testAttribute(Qt::WA_OpaquePaintEvent) && !sibling->autoFillBackground())
            continue;
        QRegion shape = sibling->mask().isEmpty() ? QRegion(sibling->rect()) : sibling->mask();
        shape.translate(viewport->mapFrom(parent, sibling->pos()));
        hidden += shape;
    }
    return hidden;
}

TGridDrawState TStringGrid::Private::StateOf(int col, int row) const {
    TGridDrawState state;
    if (col < fixedCols || row < fixedRows)
        return state | gdFixed;
    if (Selection().Contains(col, row))
        state |= gdSelected;
    if (QPoint(col, row) == current && view()->hasFocus())
        state |= gdFocused;
    return state;
}

void TStringGrid::Private::PaintLines(QPainter& painter, int col, int row, const QRect& cell) const {
    if (lineWidth == 0)
        return;
    const bool fixed = col < fixedCols || row < fixedRows;
    const bool vertical = options.testFlag(fixed ? goFixedVertLine : goVertLine);
    const bool horizontal = options.testFlag(fixed ? goFixedHorzLine : goHorzLine);
    const QColor line = ToQColor(fixed ? clWindowText : clBtnFace);
    // Where a line is switched off, its room shows the cell's background.
    const QColor none = ToQColor(fixed ? fixedColor : color);
    painter.fillRect(QRect(cell.right() + 1, cell.top(), lineWidth, cell.height()), vertical ? line : none);
    painter.fillRect(QRect(cell.left(), cell.bottom() + 1, cell.width() + lineWidth, lineWidth),
                     horizontal ? line : none);
}

void TStringGrid::Private::PaintCell(QPainter& painter, int col, int row, const QRect& cell,
                                     const QRect& shown) {
    const TGridDrawState state = StateOf(col, row);
    const bool fixed = state.testFlag(gdFixed);
    const bool selected = state.testFlag(gdSelected);
    painter.save();
    painter.setClipRect(shown);
    if (defaultDrawing) {
        painter.fillRect(cell, ToQColor(fixed ? fixedColor : selected ? clHighlight : color));
        painter.setPen(ToQColor(selected ? clHighlightText : clWindowText));
        const QString text = VisiblePart(cells.Text(col, row), painter.fontMetrics(), cell.width());
        // Plain text on one line: no mnemonics, no markup.
        painter.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        if (HasMarks(text))
            drawnAnywhereElse.insert({col, row});
        else
            drawnAnywhereElse.erase({col, row});
    } else {
        drawnAnywhereElse.erase({col, row});
        // What the handler does not paint shows the grid's colour, as an erased window would.
        painter.fillRect(cell, ToQColor(color));
    }
    painter.restore();

    Raise(q->OnDrawCell, q, col, row, TRect::FromQRect(cell), state);

    painter.save();
    painter.setClipRect(shown);
    if (defaultDrawing && fixed) {
        const QPalette palette = QGuiApplication::palette();
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
    if (state.testFlag(gdFocused)) {
        painter.setPen(QPen(ToQColor(selected ? clHighlightText : clWindowText), 1, Qt::DotLine));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void TStringGrid::Private::ScrollDrawn(const QRect& area, qint64 dx, qint64 dy) {
    View* v = view();
    if (!v || area.isEmpty() || (dx == 0 && dy == 0))
        return;
    // A move as large as the area leaves nothing to move: all of it is drawn again.
    if (std::abs(dx) >= area.width() || std::abs(dy) >= area.height()) {
        Invalidate(area);
        return;
    }
    const QPoint by(static_cast<int>(dx), static_cast<int>(dy));
    const qreal ratio = v->viewport()->devicePixelRatioF();
    const QPointF deviceBy = QPointF(by) * ratio;
    // A move that is not a whole number of device pixels cannot be copied either.
    const bool exact = deviceBy.x() == std::round(deviceBy.x()) && deviceBy.y() == std::round(deviceBy.y());
    if (drawn.isNull() || drawn.size() != QSize(ClientSize() * ratio) || !exact) {
        Invalidate(area);
        return;
    }
    const QRect deviceArea(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                           QSize(area.size() * ratio));
    drawn.scroll(deviceBy.toPoint().x(), deviceBy.toPoint().y(), deviceArea);
    // What was stale moves with its pixels; what the move uncovers is stale too.
    const QRegion staleHere = stale & area;
    stale -= area;
    const QRegion staleThere = (staleHere.translated(by) & area) + (QRegion(area) - area.translated(by));
    stale += staleThere;
    moved += area;
    // Qt moves the pixels on the screen too, and repaints only what the move uncovers, when nothing
    // lies over the grid; otherwise it repaints the whole area, which then copies what was moved
    // here. The parts left stale are asked for either way, wherever they have moved to.
    QWidget* viewport = v->viewport();
    viewport->scroll(by.x(), by.y(), area);
    viewport->update(staleThere);
}

void TStringGrid::Private::Paint(QWidget* viewport, const QRegion& region) {
    const GridAxis cols = ColAxis();
    const GridAxis rows = RowAxis();
    const QRect client(0, 0, static_cast<int>(cols.client), static_cast<int>(rows.client));
    const qreal ratio = viewport->devicePixelRatioF();
    // At a fractional scale a logical pixel has no whole device pixels of its own: a copy of what
    // was drawn would land a device pixel off the controls that lie over the grid, and no scroll
    // could move it anyway. There the grid draws straight on the screen, as every paint asks.
    const bool keepDrawn = ratio == std::round(ratio);
    const QSize device = QSize(client.size() * ratio);
    if (!keepDrawn) {
        drawn = QPixmap();
        stale = client;
    } else if (drawn.size() != device || drawn.devicePixelRatio() != ratio) {
        drawn = QPixmap(device);
        drawn.setDevicePixelRatio(ratio);
        stale = client;
    }
    // A paint draws its whole area as it always has, except where a scroll only moved what was drawn
    // and left it right.
    const QRegion draw = keepDrawn ? ((region - moved) + (region & stale)) & client : region & client;
    moved = QRegion();

    std::optional<QPainter> onScreen;
    if (!keepDrawn)
        onScreen.emplace(viewport);
    if (!draw.isEmpty() && (!drawn.isNull() || onScreen)) {
        std::optional<QPainter> onDrawn;
        if (!onScreen)
            onDrawn.emplace(&drawn);
        QPainter& painter = onScreen ? *onScreen : *onDrawn;
        painter.setFont(viewport->font());
        const QRect bounds = draw.boundingRect();
        const std::vector<qint64> paintCols = cols.Touched(bounds.left(), bounds.right());
        const std::vector<qint64> paintRows = rows.Touched(bounds.top(), bounds.bottom());
        const QRegion hidden = HiddenBySiblings(viewport);
        QRegion done;
        for (const qint64 r : paintRows) {
            for (const qint64 c : paintCols) {
                const int col = static_cast<int>(c);
                const int row = static_cast<int>(r);
                const QRect cell = FullCellRect(cols, rows, col, row);
                const QRect withLines = cell.adjusted(0, 0, lineWidth, lineWidth) & client;
                if (!draw.intersects(withLines))
                    continue;
                PaintLines(painter, col, row, cell);
                const QRect shown = cell & client;
                done += QRegion(withLines) - shown;
                // A cell wholly hidden by controls lying above the grid is not drawn.
                if ((draw & shown).subtracted(hidden).isEmpty())
                    continue;
                PaintCell(painter, col, row, cell, shown);
                done += shown;
            }
        }
        // Beyond the last column and row the client area shows the grid's colour.
        const QRegion rest = draw.subtracted(
            QRect(0, 0, static_cast<int>(cols.CellsEnd()), static_cast<int>(rows.CellsEnd())));
        for (const QRect& part : rest)
            painter.fillRect(part, ToQColor(color));
        done += rest;
        if (keepDrawn)
            stale -= done;
    }
    if (onScreen)
        return;

    QPainter screen(viewport);
    for (const QRect& part : region)
        screen.drawPixmap(part, drawn, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}

// ---- TStringGrid

TStringGrid::TStringGrid(TComponent* owner)
    : TControl(owner, new Private::View)
    , d(new Private(this)) {
    d->view()->grid = d;
    d->LayoutChanged();
}

TStringGrid::~TStringGrid() {
    if (Private::View* v = d->view())
        v->grid = nullptr;
    delete d;
}

void TStringGrid::BoundsChanged() {
    // A hidden widget gets its resize event only when shown; the layout must hold before that.
    d->ApplyScrollBars();
    d->SizeChanged();
}

int TStringGrid::ColCount() const {
    return d->colCount;
}

void TStringGrid::SetColCount(int value) {
    if (value == d->colCount)
        return;
    if (value < 1 || value > MaxRow + 1)
        ThrowBadValue(QStringLiteral("ColCount"), "from 1 to 1048576");
    const int oldCount = d->colCount;
    const int oldFixed = d->fixedCols;
    if (value < d->colCount)
        d->cells.DropColumnsFrom(value);
    d->colCount = value;
    d->fixedCols = std::min(d->fixedCols, value - 1);
    d->ClampCurrent();
    d->LayoutChanged();
    AnnounceLines(*this, Qt::Horizontal, oldCount, oldFixed);
}

int TStringGrid::RowCount() const {
    return d->rowCount;
}

void TStringGrid::SetRowCount(int value) {
    if (value == d->rowCount)
        return;
    if (value < 1 || value > MaxRow + 1)
        ThrowBadValue(QStringLiteral("RowCount"), "from 1 to 1048576");
    const int oldCount = d->rowCount;
    const int oldFixed = d->fixedRows;
    d->rowCount = value;
    d->fixedRows = std::min(d->fixedRows, value - 1);
    d->ClampCurrent();
    d->LayoutChanged();
    AnnounceLines(*this, Qt::Vertical, oldCount, oldFixed);
}

int TStringGrid::FixedCols() const {
    return d->fixedCols;
}

void TStringGrid::SetFixedCols(int value) {
    if (value == d->fixedCols)
        return;
    if (value < 0 || value >= d->colCount)
        ThrowBadValue(QStringLiteral("FixedCols"), "from 0 to ColCount - 1");
    const int oldFixed = d->fixedCols;
    d->fixedCols = value;
    // New fixed cells start the view and the selection again at the first scrolling cell.
    d->current = d->anchor = QPoint(d->fixedCols, d->fixedRows);
    d->LayoutChanged(d->current);
    AnnounceLines(*this, Qt::Horizontal, d->colCount, oldFixed);
}

int TStringGrid::FixedRows() const {
    return d->fixedRows;
}

void TStringGrid::SetFixedRows(int value) {
    if (value == d->fixedRows)
        return;
    if (value < 0 || value >= d->rowCount)
        ThrowBadValue(QStringLiteral("FixedRows"), "from 0 to RowCount - 1");
    const int oldFixed = d->fixedRows;
    d->fixedRows = value;
    // New fixed cells start the view and the selection again at the first scrolling cell.
    d->current = d->anchor = QPoint(d->fixedCols, d->fixedRows);
    d->LayoutChanged(d->current);
    AnnounceLines(*this, Qt::Vertical, d->rowCount, oldFixed);
}

void TStringGrid::Private::SetExtent(int& extent, int value, int least, const QString& name,
                                     const char* expected) {
    if (value == extent)
        return;
    if (value < least || value > MaxCellExtent)
        q->ThrowBadValue(name, expected);
    extent = value;
    LayoutChanged();
}

int TStringGrid::DefaultColWidth() const {
    return d->colWidth;
}

void TStringGrid::SetDefaultColWidth(int value) {
    d->SetExtent(d->colWidth, value, 1, QStringLiteral("DefaultColWidth"), "from 1 to 32767");
}

int TStringGrid::DefaultRowHeight() const {
    return d->rowHeight;
}

void TStringGrid::SetDefaultRowHeight(int value) {
    d->SetExtent(d->rowHeight, value, 1, QStringLiteral("DefaultRowHeight"), "from 1 to 32767");
}

int TStringGrid::GridLineWidth() const {
    return d->lineWidth;
}

void TStringGrid::SetGridLineWidth(int value) {
    d->SetExtent(d->lineWidth, value, 0, QStringLiteral("GridLineWidth"), "from 0 to 32767");
}

TGridOptions TStringGrid::Options() const {
    return d->options;
}

void TStringGrid::SetOptions(TGridOptions value) {
    if (value == d->options)
        return;
    d->options = value;
    if (!value.testFlag(goRangeSelect))
        d->anchor = d->current;
    d->InvalidateAll();
}

bool TStringGrid::DefaultDrawing() const {
    return d->defaultDrawing;
}

void TStringGrid::SetDefaultDrawing(bool value) {
    if (value == d->defaultDrawing)
        return;
    d->defaultDrawing = value;
    d->InvalidateAll();
}

TScrollStyle TStringGrid::ScrollBars() const {
    return d->scrollBars;
}

void TStringGrid::SetScrollBars(TScrollStyle value) {
    if (value == d->scrollBars)
        return;
    d->scrollBars = value;
    d->LayoutChanged();
}

TBorderStyle TStringGrid::BorderStyle() const {
    return d->borderStyle;
}

void TStringGrid::SetBorderStyle(TBorderStyle value) {
    if (value == d->borderStyle)
        return;
    d->borderStyle = value;
    if (Private::View* v = d->view())
        v->setFrameStyle(value == bsSingle ? QFrame::WinPanel | QFrame::Sunken : QFrame::NoFrame);
    d->LayoutChanged();
}

TColor TStringGrid::Color() const {
    return d->color;
}

void TStringGrid::SetColor(TColor value) {
    if (value == d->color)
        return;
    d->color = value;
    d->InvalidateAll();
}

TColor TStringGrid::FixedColor() const {
    return d->fixedColor;
}

void TStringGrid::SetFixedColor(TColor value) {
    if (value == d->fixedColor)
        return;
    d->fixedColor = value;
    d->InvalidateAll();
}

bool TStringGrid::TabStop() const {
    return d->tabStop;
}

void TStringGrid::SetTabStop(bool value) {
    if (value == d->tabStop)
        return;
    d->tabStop = value;
    // Without a tab stop the grid still takes the focus from a click.
    if (Private::View* v = d->view())
        v->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
    if (Parent())
        Parent()->UpdateTabOrder();
}

TFont TStringGrid::Font() const {
    if (d->font)
        return *d->font;
    const Private::View* v = d->view();
    if (!v)
        return TFont();
    return TFont{v->font().family(), -QFontInfo(v->font()).pixelSize()};
}

void TStringGrid::SetFont(const TFont& value) {
    if (d->font && d->font->Name == value.Name && d->font->Height == value.Height)
        return;
    d->font = value;
    if (Private::View* v = d->view())
        v->setFont(value.ToQFont());
    d->InvalidateAll();
}

void TStringGrid::Private::CheckCell(int col, int row) const {
    if (row < 0 || row > MaxRow)
        throw EListError(Format(SListIndexError, {QString::number(row)}));
    if (col < 0 || col >= colCount)
        throw EListError(Format(SListIndexError, {QString::number(col)}));
}

QString TStringGrid::Cells(int col, int row) const {
    d->CheckCell(col, row);
    return d->cells.Text(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString& value) {
    d->CheckCell(col, row);
    if (d->cells.Text(col, row) == value)
        return;
    d->cells.SetText(col, row, value);
    d->InvalidateCell(col, row);
    AnnounceCellText(*this, col, row);
}

TObject* TStringGrid::Objects(int col, int row) const {
    d->CheckCell(col, row);
    return d->cells.Object(col, row);
}

void TStringGrid::SetObjects(int col, int row, TObject* value) {
    d->CheckCell(col, row);
    if (d->cells.Object(col, row) == value)
        return;
    d->cells.SetObject(col, row, value);
    d->InvalidateCell(col, row);
}

int TStringGrid::TopRow() const {
    return d->topRow;
}

void TStringGrid::SetTopRow(int value) {
    d->MoveTopLeft(d->leftCol, value);
}

int TStringGrid::LeftCol() const {
    return d->leftCol;
}

void TStringGrid::SetLeftCol(int value) {
    d->MoveTopLeft(value, d->topRow);
}

int TStringGrid::VisibleColCount() const {
    return d->ColAxis().WhollyShownCount();
}

int TStringGrid::VisibleRowCount() const {
    return d->RowAxis().WhollyShownCount();
}

int TStringGrid::Col() const {
    return d->current.x();
}

int TStringGrid::Row() const {
    return d->current.y();
}

void TStringGrid::SetCol(int value) {
    if (value == d->current.x())
        return;
    if (value < d->fixedCols || value >= d->colCount)
        ThrowBadValue(QStringLiteral("Col"), "from FixedCols to ColCount - 1");
    d->MoveCurrent(QPoint(value, d->current.y()), false);
}

void TStringGrid::SetRow(int value) {
    if (value == d->current.y())
        return;
    if (value < d->fixedRows || value >= d->rowCount)
        ThrowBadValue(QStringLiteral("Row"), "from FixedRows to RowCount - 1");
    d->MoveCurrent(QPoint(d->current.x(), value), false);
}

TGridRect TStringGrid::Selection() const {
    return d->Selection();
}

// ---- by name

void TStringGrid::SetProperty(const QString& name, const QJsonValue& value) {
    if (name == u"ColCount") {
        SetColCount(IntValue(name, value));
    } else if (name == u"RowCount") {
        SetRowCount(IntValue(name, value));
    } else if (name == u"FixedCols") {
        SetFixedCols(IntValue(name, value));
    } else if (name == u"FixedRows") {
        SetFixedRows(IntValue(name, value));
    } else if (name == u"DefaultColWidth") {
        SetDefaultColWidth(IntValue(name, value));
    } else if (name == u"DefaultRowHeight") {
        SetDefaultRowHeight(IntValue(name, value));
    } else if (name == u"GridLineWidth") {
        SetGridLineWidth(IntValue(name, value));
    } else if (name == u"Options") {
        const char* expected = "a list of grid options: goFixedVertLine, goFixedHorzLine, goVertLine, "
                               "goHorzLine, goRangeSelect";
        if (!value.isArray())
            ThrowBadValue(name, expected);
        TGridOptions options;
        for (const auto& item : value.toArray()) {
            TGridOption option = goFixedVertLine;
            if (!item.isString() || !ValueFromName(OptionNames, item.toString(), option))
                ThrowBadValue(name, expected);
            options |= option;
        }
        SetOptions(options);
    } else if (name == u"DefaultDrawing") {
        SetDefaultDrawing(BoolValue(name, value));
    } else if (name == u"ScrollBars") {
        TScrollStyle style = ssBoth;
        if (!ValueFromName(ScrollStyleNames, StringValue(name, value), style))
            ThrowBadValue(name, "ssNone, ssHorizontal, ssVertical or ssBoth");
        SetScrollBars(style);
    } else if (name == u"BorderStyle") {
        TBorderStyle style = bsSingle;
        if (!ValueFromName(BorderStyleNames, StringValue(name, value), style))
            ThrowBadValue(name, "bsNone or bsSingle");
        SetBorderStyle(style);
    } else if (name == u"Color" || name == u"FixedColor") {
        TColor colour = clWindow;
        if (!ColorFromName(StringValue(name, value), colour))
            ThrowBadValue(name, "a colour name such as clWindow or clBtnFace");
        if (name == u"Color")
            SetColor(colour);
        else
            SetFixedColor(colour);
    } else if (name == u"TabStop") {
        SetTabStop(BoolValue(name, value));
    } else if (name == u"Font") {
        const TFont font = FontValue(name, value);
        // A text taller than a cell can be does not fit any row.
        if (std::abs(font.Height) > MaxCellExtent)
            ThrowBadValue(name, "an object with a Name text and a whole-number Height");
        SetFont(font);
    } else {
        TControl::SetProperty(name, value);
    }
}

void TStringGrid::BindEvent(const QString& event, const std::any& handler) {
    if (event == u"OnDrawCell")
        OnDrawCell = HandlerOf<TDrawCellEvent>(event, handler);
    else if (event == u"OnTopLeftChanged")
        OnTopLeftChanged = HandlerOf<TNotifyEvent>(event, handler);
    else
        TControl::BindEvent(event, handler);
}
