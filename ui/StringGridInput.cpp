// The grid's widget and its input. The widget (View) holds nothing: each of its events goes to the
// grid's private side, and ends, as a setter would, in MoveCurrent or MoveTopLeft.
//
//   View          the scroll area: its bars, and each event handed on
//   keys          CursorActionOf turns a key into a cursor action; MoveCursor, one switch, does it;
//                 Enter and the space bar alone raise OnCellActivate
//   mouse         a press makes the cell under it current; a drag selects up to the pointer and,
//                 held outside the client area, scrolls towards it (AutoScrollStep)
//   wheel         whole notches scroll rows, or columns for a sideways turn
#include "ui/StringGridPrivate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

// ---- the widget

TStringGrid::Private::View::View() {
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal));
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of a repainted area is painted by the grid itself.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        Private* grid = Grid();
        if (grid && !grid->syncingBars)
            grid->MoveTopLeft(grid->leftCol, value);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        Private* grid = Grid();
        if (grid && !grid->syncingBars)
            grid->MoveTopLeft(value, grid->topRow);
    });
}

bool TStringGrid::Private::View::event(QEvent* event) {
    Private* grid = Grid();
    // The bars must be chosen before the scroll area lays them out for the new size.
    if (event->type() == QEvent::Resize && grid)
        grid->ApplyScrollBars();
    return QAbstractScrollArea::event(event);
}

void TStringGrid::Private::View::resizeEvent(QResizeEvent*) {
    Private* grid = Grid();
    if (grid)
        grid->SizeChanged();
}

void TStringGrid::Private::View::paintEvent(QPaintEvent* event) {
    Private* grid = Grid();
    const PaintScope scope;
    if (grid)
        grid->Paint(viewport(), event->region());
}

void TStringGrid::Private::View::keyPressEvent(QKeyEvent* event) {
    Private* grid = Grid();
    if (grid)
        grid->KeyPress(event);
    else
        event->ignore();
}

void TStringGrid::Private::View::mousePressEvent(QMouseEvent* event) {
    Private* grid = Grid();
    if (grid)
        grid->MousePress(event);
}

void TStringGrid::Private::View::mouseMoveEvent(QMouseEvent* event) {
    Private* grid = Grid();
    if (grid)
        grid->MouseMove(event);
}

void TStringGrid::Private::View::mouseReleaseEvent(QMouseEvent* event) {
    Private* grid = Grid();
    if (grid && event->button() == Qt::LeftButton)
        grid->StopSelecting();
}

void TStringGrid::Private::View::wheelEvent(QWheelEvent* event) {
    Private* grid = Grid();
    if (grid)
        grid->Wheel(event);
}

void TStringGrid::Private::View::focusInEvent(QFocusEvent*) {
    Private* grid = Grid();
    if (grid)
        grid->InvalidateCell(grid->current.x(), grid->current.y());
}

void TStringGrid::Private::View::focusOutEvent(QFocusEvent*) {
    Private* grid = Grid();
    if (grid) {
        grid->StopSelecting();
        grid->InvalidateCell(grid->current.x(), grid->current.y());
    }
}

// ---- keys

std::optional<TStringGrid::Private::CursorAction>
TStringGrid::Private::CursorActionOf(const QKeyEvent& event) {
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    switch (event.key()) {
    case Qt::Key_Up:
        return CursorAction::Up;
    case Qt::Key_Down:
        return CursorAction::Down;
    case Qt::Key_Left:
        return CursorAction::Left;
    case Qt::Key_Right:
        return CursorAction::Right;
    case Qt::Key_PageUp:
        return CursorAction::PageUp;
    case Qt::Key_PageDown:
        return CursorAction::PageDown;
    case Qt::Key_Home:
        return control ? CursorAction::GridStart : CursorAction::RowStart;
    case Qt::Key_End:
        return control ? CursorAction::GridEnd : CursorAction::RowEnd;
    default:
        return std::nullopt;
    }
}

void TStringGrid::Private::MoveCursor(CursorAction action, bool extend) {
    QPoint target = extend ? anchor : current;
    const int page = std::max(1, q->VisibleRowCount());
    // A page also scrolls by a page, so that the rows around the cell move with it.
    int top = topRow;
    switch (action) {
    case CursorAction::Up:
        target.ry() -= 1;
        break;
    case CursorAction::Down:
        target.ry() += 1;
        break;
    case CursorAction::Left:
        target.rx() -= 1;
        break;
    case CursorAction::Right:
        target.rx() += 1;
        break;
    case CursorAction::PageUp:
        target.ry() -= page;
        top -= page;
        break;
    case CursorAction::PageDown:
        target.ry() += page;
        top += page;
        break;
    case CursorAction::RowStart:
        target.rx() = fixedCols;
        break;
    case CursorAction::RowEnd:
        target.rx() = colCount - 1;
        break;
    case CursorAction::GridStart:
        target = QPoint(fixedCols, fixedRows);
        break;
    case CursorAction::GridEnd:
        target = QPoint(colCount - 1, rowCount - 1);
        break;
    }
    MoveTopLeft(leftCol, top);
    MoveCurrent(ClampToScrolling(target), extend);
}

bool TStringGrid::Private::IsActivation(const QKeyEvent& event) {
    // The keypad's Enter comes with the keypad's modifier.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Space;
}

void TStringGrid::Private::KeyPress(QKeyEvent* event) {
    if (IsActivation(*event)) {
        event->accept();
        // One press is one activation, as one click is one click, however long the key is held.
        if (!event->isAutoRepeat())
            Raise(q->OnCellActivate, static_cast<TObject*>(q));
        return;
    }
    const std::optional<CursorAction> action = CursorActionOf(*event);
    if (!action) {
        // Typing changes no cell; the parent may want the key.
        event->ignore();
        return;
    }
    event->accept();
    MoveCursor(*action, event->modifiers().testFlag(Qt::ShiftModifier) && options.testFlag(goRangeSelect));
}

// ---- mouse and wheel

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
