// The grid's painting. A paint draws only the cells that the repainted region touches, into an
// image of the client area kept between paints (drawn), and copies the region from it to the screen
// (at a fractional scale it draws on the screen instead); a scroll moves that image's pixels
// (ScrollDrawn), so that a paint after it draws only the cells that the move uncovered or left stale.
//
//   HiddenBySiblings what controls lying above the grid hide: a cell wholly hidden is not drawn
//   StateOf          a cell's fixed, selected and focused flags
//   PaintLines       a cell's grid lines
//   PaintCell        background and text, then OnDrawCell, then a fixed cell's edge and the focus
//   ScrollDrawn      the moved scroll: what a change of TopRow or LeftCol does to drawn
//   Paint            the region to draw, the cells it touches, the rest of the client area
#include "ui/StringGridPrivate.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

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

} // namespace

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
        // The viewport's font whole: a painter on the pixmap would take whatever the font leaves to its
        // parent from the application's font instead.
        QFont font = viewport->font();
        font.setResolveMask(QFont::AllPropertiesResolved);
        painter.setFont(font);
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
