// The grid's geometry and layout: the one cell rectangle (every other rectangle and hit test comes
// from GridAxis::Start through FullCellRect), the client area inside the edge and the bars, which
// bars show, the scroll position and the current cell.
//
//   geometry      OuterSize .. ClientSize, the axes, CellRect, ClientRect, MouseToCell, AreaOf
//   repainting    Invalidate*: every change of what shows asks for its area here
//   scrolling     ApplyScrollBars, UpdateScrollRanges, LayoutChanged, MoveTopLeft
//   current cell  ClampToScrolling, ScrollIntoView, MoveCurrent
#include "ui/StringGridPrivate.h"

#include <QScrollBar>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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
    // The cells' extents do not depend on the client area, which is what the bars decide.
    const qint64 cellsWidth = ColAxisIn(0).Extent();
    const qint64 cellsHeight = RowAxisIn(0).Extent();
    const bool mayHorizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    const bool mayVertical = scrollBars == ssVertical || scrollBars == ssBoth;
    // One bar's room can make the other necessary; a second pass settles it, since bars only add.
    Bars bars;
    for (int pass = 0; pass < 2; ++pass) {
        bars.horizontal = mayHorizontal && cellsWidth > width - (bars.vertical ? GridScrollBarExtent : 0);
        bars.vertical = mayVertical && cellsHeight > height - (bars.horizontal ? GridScrollBarExtent : 0);
    }
    return bars;
}

QSize TStringGrid::Private::ClientSize() const {
    const QSize outer = OuterSize();
    const Bars bars = NeededBars();
    const int width = outer.width() - 2 * FrameWidth() - (bars.vertical ? GridScrollBarExtent : 0);
    const int height = outer.height() - 2 * FrameWidth() - (bars.horizontal ? GridScrollBarExtent : 0);
    return QSize(std::max(0, width), std::max(0, height));
}

GridAxis TStringGrid::Private::ColAxisIn(qint64 client) const {
    return {colCount, fixedCols, colWidth, lineWidth, leftCol, client};
}

GridAxis TStringGrid::Private::RowAxisIn(qint64 client) const {
    return {rowCount, fixedRows, rowHeight, lineWidth, topRow, client};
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
    AnnounceScroll(newCols, newRows, oldTopLeft);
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
    AnnounceCurrentCell(oldCurrent, oldSelection);
}
