/*
 * Tests a string grid control inside a real Qt window: where its cells lie, which of them a paint
 * draws, what keys, mouse, wheel and scroll bars do, how cells and settings are stored, and which
 * pixels appear. The fixture shows the grid on a parent and records each OnDrawCell call and each
 * paint event of the viewport. Drawing tests clear that record, act, then write a sentinel cell
 * and wait until it is drawn, so that pending updates are painted before the record is compared.
 * Tables of cases feed the parameterised tests, and the expected rectangles follow from the
 * default sizes.
 */
#include "tests/support/ScrollBarPart.h"
#include "tests/support/WindowPixels.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What a form is to the grid: a control it can lie on.
class TestParent : public TWinControl {
public:
    // The bare QWidget has no Qt parent, so it is a window of its own that can be shown, activated
    // and searched for the focus.
    explicit TestParent(TComponent* owner)
        : TWinControl(owner, new QWidget) {}
    const char* ClassName() const noexcept override { return "TestParent"; }
};

using Cell = std::pair<int, int>; // (col, row)

// One OnDrawCell call as it arrived. The rectangle is the whole cell, also where the client area
// cuts it off, unlike the one CellRect gives.
struct DrawCall {
    int col;
    int row;
    TRect rect;
    TGridDrawState state;
};

// Every cell (col, row) for col in cols and row in rows, each drawn once.
std::map<Cell, int> Once(std::initializer_list<int> cols, std::initializer_list<int> rows) {
    // Once({0, 1}, {4}) gives cells (0, 4) and (1, 4) with a count of 1 each, in the form
    // DrawnCells returns, so the two can be compared directly.
    std::map<Cell, int> cells;
    for (const int row : rows)
        for (const int col : cols)
            cells[{col, row}] = 1;
    return cells;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget. True would swallow the paint, and no cell
        // would be drawn.
        return false;
    }
};

// The grid as the program lays it out: Left 96, Top 208, 320 x 120 on a shown parent.
class StringGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root of the ownership: the parent is created with this owner and the grid with the
        // parent as its owner, so TearDown has just this pointer to reset.
        owner = std::make_unique<TComponent>(nullptr);
        parent = new TestParent(owner.get());
        parent->Widget()->resize(600, 500);
        grid = new TStringGrid(parent);
        grid->SetParent(parent);
        grid->SetBounds(96, 208, 320, 120);
        // Set before the window is shown, so that the first paint is on record too.
        grid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect,
                                  TGridDrawState state) {
            EXPECT_EQ(sender, grid);
            draws.push_back({col, row, rect, state});
        };
        // The counter watches the viewport, the widget the cells are painted in, and not the
        // scroll area around it.
        paints = std::make_unique<PaintCounter>(viewport());
        parent->Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent->Widget()));
        // An exposed window need not have been painted yet. Waiting for the first draw call keeps
        // the first paint from falling into a test's own count; the record is not empty when a
        // test starts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !draws.empty(); }));
    }

    void TearDown() override {
        // A test may have set a handler that refers to its local variables, which are gone by now,
        // so it is taken off before the controls are torn down.
        Application->OnException = nullptr;
        paints.reset();
        owner.reset();
    }

    QAbstractScrollArea* view() const { return qobject_cast<QAbstractScrollArea*>(grid->Widget()); }
    QWidget* viewport() const { return view()->viewport(); }
    // In viewport coordinates, as the mouse tests need it. For a cut-off cell it is the middle of
    // the part in view: column 4 shows from 260 to 299, so its centre lies near 279. A cell out of
    // view has an empty rectangle and no useful centre.
    QPoint CenterOf(int col, int row) const { return grid->CellRect(col, row).ToQRect().center(); }

    // Another widget of the active window takes the focus from the grid.
    QLineEdit* FocusElsewhere() {
        auto* other = new QLineEdit(parent->Widget());
        other->show();
        parent->Widget()->activateWindow();
        // Qt gives the keyboard focus inside the active window, so the window is activated before
        // the focus is set. Callers check hasFocus on the result, since a failure in here does not
        // stop them.
        EXPECT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
        other->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
        return other;
    }

    // How often each cell was drawn since the last Forget().
    std::map<Cell, int> DrawnCells() const {
        std::map<Cell, int> drawn;
        for (const DrawCall& call : draws)
            ++drawn[{call.col, call.row}];
        return drawn;
    }
    // Both records are cleared together, so cell counts and paint counts start at the same moment.
    void Forget() {
        draws.clear();
        paints->count = 0;
    }
    // Writes a cell in view and waits until the grid has drawn it. Updates asked for before are
    // painted by then, so whatever else was drawn is what they caused.
    void WriteSentinelAndWait(Cell sentinel) {
        // The sentinel may be on record already, for example from a repaint by the case itself, so
        // the wait is for one draw more than before and not for the first.
        const int before = DrawnCells()[sentinel];
        // The added star makes the new text differ from the one in place. Writing an equal text
        // repaints nothing, and the wait would run out.
        grid->SetCells(sentinel.first, sentinel.second, grid->Cells(sentinel.first, sentinel.second) + "*");
        ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells()[sentinel] > before; }));
    }
    // An opaque control lying above the grid over rect, given in the grid's client coordinates.
    QWidget* Cover(const QRect& clientRect) {
        auto* cover = new QWidget(parent->Widget());
        // A filled background makes the widget opaque to Qt, so that what lies under it counts as
        // hidden.
        cover->setAutoFillBackground(true);
        // The cover is a child of the parent, so its place is moved from client to parent
        // coordinates. Cell (2, 2) at (130, 50) is covered at 96 + 2 + 130 = 228 and 208 + 2 + 50
        // = 260. Being created after the grid, it lies above it.
        cover->setGeometry(
            clientRect.translated(QPoint(grid->Left(), grid->Top()) + grid->ClientRect().topLeft()));
        cover->show();
        return cover;
    }

    std::unique_ptr<TComponent> owner;
    TestParent* parent = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<DrawCall> draws;
    std::unique_ptr<PaintCounter> paints;
};

// ---- geometry

TEST_F(StringGridTest, CellRectsFollowTheLayoutsSettings) {
    // A 64-pixel column and its 1-pixel line make a step of 65, a 24-pixel row and its line a step
    // of 25. Right and Bottom lie one past the cell, so (1, 2) goes from (65, 50) to (129, 74).
    EXPECT_EQ(grid->CellRect(1, 1), (TRect{65, 25, 129, 49}));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 50, 129, 74}));
    EXPECT_EQ(grid->CellRect(0, 0), (TRect{0, 0, 64, 24}));
    // The client area begins inside the 2-pixel edge: at the grid's Left + 2 and Top + 2.
    EXPECT_EQ(grid->ClientRect().topLeft(), QPoint(2, 2));
    EXPECT_EQ(viewport()->geometry(), grid->ClientRect());
    EXPECT_EQ(viewport()->mapTo(parent->Widget(), QPoint(0, 0)), QPoint(98, 210));
}

TEST_F(StringGridTest, AtStartColumnsZeroToThreeAndRowsZeroToThreeShowWhole) {
    for (int col = 0; col <= 3; ++col) {
        for (int row = 0; row <= 3; ++row) {
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
            const TRect rect = grid->CellRect(col, row);
            // Cell (3, 3) ends at 3 * 65 + 64 = 259 and 3 * 25 + 24 = 99. The client area is 99
            // pixels high, so row 3 just fits.
            EXPECT_EQ(rect, (TRect{65 * col, 25 * row, 65 * col + 64, 25 * row + 24}));
        }
    }
    // Column 4 is cut off at the client area's right edge; row 4 is out of view.
    const int clientRight = grid->ClientRect().width();
    // 320 less 4 for the edge and 17 for the vertical bar leaves 299, while column 4 would need
    // 324.
    EXPECT_LT(clientRight, 324);
    EXPECT_EQ(grid->CellRect(4, 1), (TRect{260, 25, clientRight, 49}));
    // Row 4 would start at 100, past the client height of 99, and a cell out of view has an empty
    // rectangle.
    EXPECT_EQ(grid->CellRect(1, 4), TRect());
    // Counts scrolling cells shown whole: columns 1 to 3. The fixed column 0 and the cut-off
    // column 4 are not among them.
    EXPECT_EQ(grid->VisibleColCount(), 3);
    EXPECT_EQ(grid->VisibleRowCount(), 3);

    grid->SetTopRow(2);
    // With row 2 first below the fixed row, row 4 comes third: 25 + 2 * 25 = 75. It takes the
    // place row 3 had and ends at 99, so it shows whole.
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 25, 129, 49}));
    EXPECT_EQ(grid->CellRect(1, 1), TRect()) << "scrolled away";
    EXPECT_EQ(grid->CellRect(0, 4), (TRect{0, 75, 64, 99})) << "the fixed column stays";
    EXPECT_EQ(grid->CellRect(1, 0), (TRect{65, 0, 129, 24})) << "the fixed row stays";
}

TEST_F(StringGridTest, CellsOutsideTheGridHaveNoRectangle) {
    // One step past each side, and the store's last row, which can hold a text but is no row of
    // this grid. CellRect answers with an empty rectangle here, while Cells refuses a negative row
    // or a column the grid lacks.
    for (const Cell& cell : {Cell{5, 1}, Cell{1, 5}, Cell{-1, 1}, Cell{1, -1}, Cell{1, 1048575}}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.first << "," << cell.second);
        EXPECT_EQ(grid->CellRect(cell.first, cell.second), TRect());
    }
}

TEST_F(StringGridTest, ACutOffCellIsDrawnWhoseWholeRectangleTheEventGives) {
    Forget();
    // Paints before it returns, so the record can be read without waiting.
    viewport()->repaint();
    const auto call =
        std::find_if(draws.begin(), draws.end(), [](const DrawCall& c) { return c.col == 4 && c.row == 2; });
    ASSERT_NE(call, draws.end());
    // The event gives the full 260 + 64 = 324 as the right side, and CellRect stops at the client
    // edge, 299. A handler can therefore place its content as if the whole cell were in view.
    EXPECT_EQ(call->rect, (TRect{260, 50, 324, 74}));
    EXPECT_EQ(grid->CellRect(4, 2), (TRect{260, 50, grid->ClientRect().width(), 74}));
}

TEST_F(StringGridTest, TheSunkenEdgeIsTwoPixelsOnEverySide) {
    const QRect client = grid->ClientRect();
    const QWidget* vertical = view()->verticalScrollBar();
    const QWidget* horizontal = view()->horizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible());
    ASSERT_TRUE(horizontal->isVisible());
    // Both bars are mapped into the scroll area's own coordinates, the ones ClientRect uses,
    // because they need not be its direct children.
    const QRect verticalBar(vertical->mapTo(view(), QPoint(0, 0)), vertical->size());
    const QRect horizontalBar(horizontal->mapTo(view(), QPoint(0, 0)), horizontal->size());
    EXPECT_EQ(client.topLeft(), QPoint(2, 2));
    EXPECT_EQ(verticalBar.left(), client.right() + 1);
    // QRect counts its last pixel as inside, so in a width of 320 the last pixel is 319, and two
    // pixels of edge leave 317 for the bar's right side.
    EXPECT_EQ(verticalBar.right(), 320 - 1 - 2);
    EXPECT_EQ(verticalBar.top(), 2);
    EXPECT_EQ(horizontalBar.top(), client.bottom() + 1);
    EXPECT_EQ(horizontalBar.bottom(), 120 - 1 - 2);
    EXPECT_EQ(horizontalBar.left(), 2);

    grid->SetBorderStyle(bsNone);
    EXPECT_EQ(grid->ClientRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(viewport()->geometry(), grid->ClientRect());
}

TEST_F(StringGridTest, WhereACellLiesOnTheParentFollowsTheClientEdge) {
    // With the sunken edge: the grid's place, 2 pixels of edge, then CellRect.
    EXPECT_EQ(grid->CellRectOnParent(1, 1), QRect(163, 235, 64, 24));
    // From the parent's corner: 96 + 2 + 65 = 163 across and 208 + 2 + 2 * 25 = 260 down.
    EXPECT_EQ(grid->CellRectOnParent(1, 2), QRect(163, 260, 64, 24));
    // Column 4 starts at client x 260 and the client ends at 299, so 39 of its 64 pixels are left.
    EXPECT_EQ(grid->CellRectOnParent(4, 1), QRect(96 + 2 + 260, 235, grid->ClientRect().width() - 260, 24))
        << "cut off like CellRect";
    EXPECT_EQ(grid->CellRectOnParent(1, 4), QRect()) << "out of view";
    // It is where the viewport shows the cell.
    EXPECT_EQ(grid->CellRectOnParent(2, 3).topLeft(),
              viewport()->mapTo(parent->Widget(), grid->CellRect(2, 3).ToQRect().topLeft()));

    grid->SetBorderStyle(bsNone);
    // Without the edge the 2 pixels drop out of both sums: 96 + 65 = 161 and 208 + 25 = 233.
    EXPECT_EQ(grid->CellRectOnParent(1, 1), QRect(161, 233, 64, 24));
    EXPECT_EQ(grid->CellRectOnParent(2, 3).topLeft(),
              viewport()->mapTo(parent->Widget(), grid->CellRect(2, 3).ToQRect().topLeft()));
}

// An outer size and a bar style, with the bars that must then show.
struct BarsCase {
    int width;
    int height;
    TScrollStyle style;
    bool horizontal;
    bool vertical;
};

class StringGridBarsTest : public StringGridTest, public ::testing::WithParamInterface<BarsCase> {};

// All cells take 325 x 125 pixels; the edge takes 4 and a bar 17.
TEST_P(StringGridBarsTest, ABarShowsAlongAnAxisWhoseCellsDoNotFit) {
    const BarsCase& c = GetParam();
    grid->SetScrollBars(c.style);
    grid->SetBounds(96, 208, c.width, c.height);
    EXPECT_EQ(view()->horizontalScrollBar()->isVisible(), c.horizontal);
    EXPECT_EQ(view()->verticalScrollBar()->isVisible(), c.vertical);
    const QRect client = grid->ClientRect();
    // The room a bar takes comes off the other axis: the vertical bar narrows the client and the
    // horizontal one lowers it. This is why one bar can make the other needed.
    EXPECT_EQ(client.width(), c.width - 4 - (c.vertical ? 17 : 0));
    EXPECT_EQ(client.height(), c.height - 4 - (c.horizontal ? 17 : 0));
    EXPECT_EQ(viewport()->geometry(), client);
}

// The sizes sit on both sides of each limit. Width 345 with a vertical bar leaves 345 - 4 - 17 =
// 324, one short of 325, so the horizontal bar shows too; 346 leaves exactly 325 and it does not.
// Height 146 with a horizontal bar leaves 125, just enough for the rows, and 145 leaves 124. A
// style that lacks a bar keeps it hidden even when cells do not fit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StringGridBarsTest,
    ::testing::Values(BarsCase{320, 120, ssBoth, true, true}, BarsCase{330, 130, ssBoth, false, false},
                      // the vertical bar's room makes the horizontal one needed
                      BarsCase{330, 120, ssBoth, true, true}, BarsCase{345, 120, ssBoth, true, true},
                      BarsCase{346, 120, ssBoth, false, true}, BarsCase{320, 200, ssBoth, true, false},
                      BarsCase{320, 146, ssBoth, true, false}, BarsCase{320, 145, ssBoth, true, true},
                      BarsCase{320, 120, ssNone, false, false}, BarsCase{320, 120, ssVertical, false, true},
                      BarsCase{320, 120, ssHorizontal, true, false}));

// ---- which cells are drawn

TEST_F(StringGridTest, TheFirstPaintDrawsEveryCellInViewOnce) {
    // Uses the record from SetUp as it stands, without Forget. Column 4 is drawn though cut off;
    // row 4 starts below the client area and is not.
    EXPECT_EQ(DrawnCells(), Once({0, 1, 2, 3, 4}, {0, 1, 2, 3}));
}

// What a case of the table below may do to the grid.
struct Scene {
    // What the cases need from the fixture, passed in because they are functions outside the class
    // and cannot reach its protected members.
    TStringGrid& grid;
    QWidget* viewport;
    // Lays an opaque control above the grid over a rectangle of its client area.
    std::function<QWidget*(const QRect&)> cover;
};

// One action and the cells it must cause to be drawn. The sentinel's own draw is not listed, as
// the test adds it.
struct DrawCase {
    const char* name;
    std::function<void(Scene&)> act;
    // The cells the action should cause to be drawn, each with its count.
    std::map<Cell, int> expected;
    // The action paints at once, not at the next paint with the sentinel's write.
    bool paintsAtOnce = false;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class StringGridDrawTest : public StringGridTest, public ::testing::WithParamInterface<DrawCase> {};

// A cell in view that no case draws, written last: once it is drawn, every paint that the case asked
// for has happened, since Qt paints pending updates together.
constexpr Cell Sentinel{3, 0};

TEST_P(StringGridDrawTest, DrawsExactlyTheCellsThatNeedIt) {
    const DrawCase& c = GetParam();
    // The lambda lends the fixture's Cover to the case, so that a cover lands at the right place
    // on the parent.
    Scene scene{*grid, viewport(), [this](const QRect& rect) { return Cover(rect); }};
    Forget();
    c.act(scene);
    WriteSentinelAndWait(Sentinel);
    // A copy, since the sentinel is added to it. With paintsAtOnce the action has painted before
    // the sentinel is written, so after a whole repaint the sentinel is drawn twice: 1 from the
    // repaint and 1 from the write. Otherwise the two merge into a single draw.
    std::map<Cell, int> expected = c.expected;
    // A case that waits for the next paint has its cells drawn in one pass with the sentinel.
    expected[Sentinel] = c.paintsAtOnce ? expected[Sentinel] + 1 : 1;
    EXPECT_EQ(DrawnCells(), expected);
    for (const DrawCall& call : draws) {
        SCOPED_TRACE(testing::Message() << "cell " << call.col << "," << call.row);
        // The event names the cell that now lies at the drawn place.
        const TRect shown = grid->CellRect(call.col, call.row);
        // Left and Top alone are compared, because the far sides differ for column 4: the event
        // gives 324 and CellRect 299.
        EXPECT_EQ(call.rect.Left, shown.Left);
        EXPECT_EQ(call.rect.Top, shown.Top);
    }
}

// Lives as long as the program, so the pointer a case stores in its grid stays valid through the
// teardown.
TObject someObject;

// Takes the map by value, so the shared AllInView is not changed when a cell is left out.
std::map<Cell, int> Except(std::map<Cell, int> cells, Cell left_out) {
    cells.erase(left_out);
    return cells;
}

// Twenty cells: five columns, the last cut off, by four rows, including the fixed column and row
// and the sentinel.
const std::map<Cell, int> AllInView = Once({0, 1, 2, 3, 4}, {0, 1, 2, 3});

// The cases fall into writes, repaints under a cover and scrolls. A write draws its own cell when
// that is in view and not hidden. A repaint draws what is not wholly covered. A scroll draws the
// strip that comes into view, while the cells that merely move are not drawn again.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringGridDrawTest,
    ::testing::Values(
        DrawCase{"WriteInView", [](Scene& s) { s.grid.SetCells(2, 2, "Paris"); }, {{{2, 2}, 1}}},
        DrawCase{"ObjectInView", [](Scene& s) { s.grid.SetObjects(1, 2, &someObject); }, {{{1, 2}, 1}}},
        DrawCase{"WriteToAFixedCell", [](Scene& s) { s.grid.SetCells(2, 0, "Name"); }, {{{2, 0}, 1}}},
        DrawCase{"WriteToACutOffCell", [](Scene& s) { s.grid.SetCells(4, 3, "Oslo"); }, {{{4, 3}, 1}}},
        DrawCase{"WriteOutOfView", [](Scene& s) { s.grid.SetCells(2, 4, "Paris"); }, {}},
        DrawCase{"ObjectOutOfView", [](Scene& s) { s.grid.SetObjects(1, 4, &someObject); }, {}},
        DrawCase{"WritePastRowCount",
                 [](Scene& s) {
                     // Rows 5 and 1048575 are kept by the store but have no place on the screen,
                     // so neither write may cause a draw.
                     s.grid.SetCells(2, 5, "Paris");
                     s.grid.SetObjects(1, 1048575, &someObject);
                 },
                 {}},
        DrawCase{"WriteUnderAnOpaqueControl",
                 [](Scene& s) {
                     // The cover is exactly as large as the cell, which is enough to hide it
                     // whole.
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     s.grid.SetCells(2, 2, "Paris");
                 },
                 {}},
        DrawCase{"RepaintWithACellWhollyCovered",
                 [](Scene& s) {
                     // One pixel more on each side takes in the lines around the cell but no pixel
                     // of a neighbour, so (2, 2) is still the single cell missing. The update
                     // waits for the next paint and therefore merges with the sentinel's.
                     s.cover(s.grid.CellRect(2, 2).ToQRect().adjusted(-1, -1, 1, 1));
                     s.viewport->update();
                 },
                 Except(AllInView, {2, 2})},
        DrawCase{"RepaintNowWithACellWhollyCovered",
                 [](Scene& s) {
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     // repaint draws before returning, which is why this case sets paintsAtOnce
                     // and the sentinel is counted twice.
                     s.viewport->repaint();
                 },
                 Except(AllInView, {2, 2}), true},
        // Rendering elsewhere leaves out no sibling by itself; the grid does.
        DrawCase{"GrabWithACellWhollyCovered",
                 [](Scene& s) {
                     // The grab that follows renders into a pixmap at once, so this case sets
                     // paintsAtOnce as well.
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     (void)s.viewport->grab();
                 },
                 Except(AllInView, {2, 2}), true},
        DrawCase{"RepaintWithACellPartlyCovered",
                 [](Scene& s) {
                     // The cover ends one pixel short of the cell's right side. That one visible
                     // column of pixels is reason enough to draw the cell.
                     s.cover(s.grid.CellRect(2, 2).ToQRect().adjusted(0, 0, -1, 0));
                     s.viewport->update();
                 },
                 AllInView},
        // A scroll moves what was drawn: only the strip it uncovers is drawn, the row or column that
        // comes into view, with its fixed cell.
        DrawCase{"ScrollDownOneRow", [](Scene& s) { s.grid.SetTopRow(2); }, Once({0, 1, 2, 3, 4}, {4})},
        DrawCase{"ScrollRightOneColumn", [](Scene& s) { s.grid.SetLeftCol(2); }, Once({4}, {0, 1, 2, 3})},
        DrawCase{"ScrollDownUnderAnOpaqueControl",
                 [](Scene& s) {
                     // Covers the place of cell (2, 2), where cell (2, 3) comes to lie: its pixels move
                     // there, drawn before the cover came.
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     // Cell (2, 4) comes to lie at the place (2, 3) had, which is free, so the
                     // whole new row is drawn, cover or not.
                     s.grid.SetTopRow(2);
                 },
                 Once({0, 1, 2, 3, 4}, {4})},
        DrawCase{"ScrollDownAndBack",
                 [](Scene& s) {
                     // Both scrolls happen before a paint. Row 4 is out of view again by then, and
                     // row 1 at the top is the strip left to draw.
                     s.grid.SetTopRow(2);
                     s.grid.SetTopRow(1);
                 },
                 Once({0, 1, 2, 3, 4}, {1})},
        DrawCase{"ScrollBringsACellLeftUndrawnUnderACoverIntoView",
                 [](Scene& s) {
                     // Cell (2, 3) changes while wholly covered, so its paint leaves it undrawn; the
                     // scroll moves it out from under the cover, where it is drawn, and brings (2, 4)
                     // under the cover, where it is not.
                     const QRect place = s.grid.CellRect(2, 3).ToQRect();
                     s.cover(place);
                     s.grid.SetCells(2, 3, "Rome");
                     // Paints at once while the cell is still hidden, which uses up the update the
                     // write asked for. The grid has to remember for itself that (2, 3) is not
                     // drawn yet.
                     s.viewport->repaint(place);
                     s.grid.SetTopRow(2);
                 },
                 [] {
                     // The new row 4 without its covered cell, plus the changed cell that has come
                     // out from under the cover.
                     std::map<Cell, int> cells = Except(Once({0, 1, 2, 3, 4}, {4}), {2, 4});
                     cells[{2, 3}] = 1;
                     return cells;
                 }()},
        DrawCase{"ScrollUnderAWhollyCoveredUncoveredStrip",
                 [](Scene& s) {
                     // The uncovered strip of row 4 is hidden at column 2: that cell is not drawn.
                     s.cover(QRect(130, 75, 64, 24));
                     // The cover lies at x 2 * 65 = 130 and y 3 * 25 = 75, where row 4 comes to
                     // lie after this scroll.
                     s.grid.SetTopRow(2);
                 },
                 Except(Once({0, 1, 2, 3, 4}, {4}), {2, 4})}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(StringGridTest, StatesTellFixedSelectedAndFocusedCells) {
    // The focus state needs an active window, so the test waits for that before it gives the grid
    // the focus.
    parent->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
    view()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->hasFocus(); }));
    // Select (1, 1) to (2, 2) from the keyboard; the current cell stays at (1, 1).
    QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 2}));

    const auto statesAfterRepaint = [&] {
        // Clears the record first, so the map holds the states of this one repaint and none from
        // before.
        Forget();
        viewport()->repaint();
        std::map<Cell, TGridDrawState> states;
        for (const DrawCall& call : draws)
            states[{call.col, call.row}] = call.state;
        return states;
    };
    std::map<Cell, TGridDrawState> states = statesAfterRepaint();
    // Five columns by four rows in view. Without this check, a cell that was never drawn would go
    // unnoticed in the loop.
    ASSERT_EQ(states.size(), 20u);
    for (const auto& [cell, state] : states) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.first << "," << cell.second);
        // A fixed cell is never selected, and the focus belongs to the current cell alone, not to
        // the whole selection. So (1, 1) has both gdSelected and gdFocused, and (2, 2) just
        // gdSelected.
        const bool fixed = cell.first == 0 || cell.second == 0;
        const bool selected = !fixed && cell.first <= 2 && cell.second <= 2;
        const bool focused = cell == Cell{1, 1};
        EXPECT_EQ(state.testFlag(gdFixed), fixed);
        EXPECT_EQ(state.testFlag(gdSelected), selected);
        EXPECT_EQ(state.testFlag(gdFocused), focused);
    }

    // Without the focus the current cell is still selected, no longer focused.
    ASSERT_TRUE(FocusElsewhere()->hasFocus());
    states = statesAfterRepaint();
    // Compares the whole state, so an extra flag would fail as well.
    EXPECT_EQ(states[Cell(1, 1)], TGridDrawState(gdSelected));
    EXPECT_EQ(states[Cell(0, 1)], TGridDrawState(gdFixed));
}

TEST_F(StringGridTest, FocusChangesRedrawOnlyTheCurrentCell) {
    // The grid starts without the focus, so the first round of the loop is a gain and the second a
    // loss. The sentinel then flushes the paint of this first change.
    QLineEdit* other = FocusElsewhere();
    ASSERT_TRUE(other->hasFocus());
    WriteSentinelAndWait(Sentinel);

    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focus in" : "focus out");
        Forget();
        (focused ? static_cast<QWidget*>(view()) : other)->setFocus();
        // Waits for the focus change's own draw before the sentinel is written, so that each of
        // the two cells is drawn once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells().count({1, 1}) > 0; }));
        WriteSentinelAndWait(Sentinel);
        EXPECT_EQ(DrawnCells(), (std::map<Cell, int>{{{1, 1}, 1}, {Sentinel, 1}}));
        const auto call = std::find_if(draws.begin(), draws.end(),
                                       [](const DrawCall& d) { return d.col == 1 && d.row == 1; });
        ASSERT_NE(call, draws.end());
        // By the time the cell is drawn, the state has to show the new focus and not the one
        // before the change.
        EXPECT_EQ(call->state.testFlag(gdFocused), focused);
    }
}

TEST_F(StringGridTest, AFailureInsideTheDrawHandlerIsReportedAndThePaintGoesOn) {
    std::vector<QString> reports;
    // Takes the place of the application's usual report. It refers to a local list, and TearDown
    // takes it off again.
    Application->OnException = [&](TObject*, const Exception& e) { reports.push_back(e.Message()); };
    grid->OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        draws.push_back({col, row, rect, state});
        // The call is recorded before the throw, so (2, 2) counts as drawn. The cells that come
        // after it in the same paint have to be drawn all the same.
        if (col == 2 && row == 2)
            throw EInvalidCast(QString::fromUtf16(SInvalidCast));
    };
    Forget();
    viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells().size() == 20; }));
    // The report may come after the paint, so it has a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    // One failing cell in one paint gives one report, with the text of the exception that was
    // thrown.
    EXPECT_EQ(reports, std::vector<QString>{QStringLiteral("Invalid class typecast")});
    EXPECT_EQ(DrawnCells(), Once({0, 1, 2, 3, 4}, {0, 1, 2, 3}));
}

// ---- the store

TEST_F(StringGridTest, TextAndObjectOfACellAreIndependent) {
    TObject city;
    TObject other;
    grid->SetCells(1, 2, "Paris");
    grid->SetObjects(1, 2, &city);
    EXPECT_EQ(grid->Cells(1, 2), "Paris");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    // From here each write changes either the text or the object, and the check after it reads the
    // half that was not written.
    grid->SetCells(1, 2, "Rome");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    grid->SetObjects(1, 2, &other);
    EXPECT_EQ(grid->Cells(1, 2), "Rome");
    grid->SetObjects(1, 2, nullptr);
    EXPECT_EQ(grid->Cells(1, 2), "Rome");
    EXPECT_EQ(grid->Objects(1, 2), nullptr);
    // Text and object are now the other way round, empty beside set, so a cell must not count as
    // unused because its text is empty.
    grid->SetCells(1, 2, "");
    grid->SetObjects(1, 2, &city);
    EXPECT_EQ(grid->Cells(1, 2), "");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    EXPECT_EQ(grid->Cells(2, 2), "") << "a neighbour is untouched";
    EXPECT_EQ(grid->Objects(1, 3), nullptr);
}

TEST_F(StringGridTest, RowsUpToTheStoresEndAreKeptAlsoPastRowCount) {
    TObject city;
    // Takes in the fixed row, the last row, the first past RowCount and the last row the store
    // holds. Writing past RowCount is no error, unlike writing to a column past ColCount.
    for (const int row : {0, 4, 5, 1000, 1048575}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QString text = QStringLiteral("City %1").arg(row);
        grid->SetCells(2, row, text);
        grid->SetObjects(1, row, &city);
        EXPECT_EQ(grid->Cells(2, row), text);
        EXPECT_EQ(grid->Objects(1, row), &city);
        EXPECT_EQ(grid->Cells(1, row), "");
        EXPECT_EQ(grid->Objects(2, row), nullptr);
    }
}

TEST_F(StringGridTest, TheGridOwnsNoneOfItsObjects) {
    // If the grid deleted its objects, reading ColCount below would touch freed memory and the
    // unique_ptr would delete it again.
    auto city = std::make_unique<TStringGrid>(nullptr);
    grid->SetObjects(1, 1, city.get());
    delete grid;
    // The member would dangle after the delete.
    grid = nullptr;
    EXPECT_EQ(city->ColCount(), 5) << "still alive after the grid is gone";
}

// A bad address and the message all four accessors must give, which names the row when the column
// is good and the column otherwise.
struct RefusalCase {
    int col;
    int row;
    const char* message;
};

class StringGridRefusalTest : public StringGridTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StringGridRefusalTest, ABadAddressIsRefusedBeforeAnythingIsStored) {
    const RefusalCase& c = GetParam();
    TObject city;
    grid->SetCells(1, 1, "kept");
    Forget();
    // Three outcomes fail: no exception, a wrong message, and an exception of another type, which
    // passes through to GoogleTest.
    const auto expectRefusal = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    };
    // The same address goes through both writes and both reads, so no accessor may skip the check.
    expectRefusal([&] { grid->SetCells(c.col, c.row, "Paris"); });
    expectRefusal([&] { grid->SetObjects(c.col, c.row, &city); });
    expectRefusal([&] { (void)grid->Cells(c.col, c.row); });
    expectRefusal([&] { (void)grid->Objects(c.col, c.row); });
    EXPECT_EQ(grid->Cells(1, 1), "kept");
    // Not wrapped or cut into the nearest row either.
    if (c.col >= 0 && c.col < 5) {
        // Rows where a wrapped or cut index would land. (1, 1) is the one place that holds a text,
        // written above.
        for (const int row : {0, 1, TStringGrid::MaxRow}) {
            EXPECT_EQ(grid->Cells(c.col, row), row == 1 && c.col == 1 ? "kept" : "") << "row " << row;
            EXPECT_EQ(grid->Objects(c.col, row), nullptr) << "row " << row;
        }
    }
    // A column the grid gains later holds nothing from the refused writes.
    grid->SetColCount(7);
    // True for the cases with column 5 or 6, which the grid has just gained. The others would
    // still be refused.
    if (c.col >= 0 && c.col < 7 && c.row >= 0 && c.row <= TStringGrid::MaxRow) {
        EXPECT_EQ(grid->Cells(c.col, c.row), "");
        EXPECT_EQ(grid->Objects(c.col, c.row), nullptr);
    }
}

// (6, 1048575) has a good row and a column the grid lacks, so the message must name 6. The
// smallest int checks that a negative row is refused without wrapping, and it is written as a
// subtraction because 2147483648 is no int.
INSTANTIATE_TEST_SUITE_P(Addresses, StringGridRefusalTest,
                         ::testing::Values(RefusalCase{1, -1, "List index out of bounds (-1)"},
                                           RefusalCase{2, 1048576, "List index out of bounds (1048576)"},
                                           RefusalCase{2, -2147483647 - 1,
                                                       "List index out of bounds (-2147483648)"},
                                           RefusalCase{5, 1, "List index out of bounds (5)"},
                                           RefusalCase{6, 1048575, "List index out of bounds (6)"},
                                           RefusalCase{-1, 1, "List index out of bounds (-1)"}));

TEST_F(StringGridTest, ColumnsTheGridLosesForgetTheirCells) {
    grid->SetCells(4, 1, "gone");
    grid->SetCells(3, 1, "kept");
    // Cuts off column 4 alone. The text must be gone when the column comes back, and column 3,
    // which stayed, must keep its own.
    grid->SetColCount(4);
    grid->SetColCount(5);
    EXPECT_EQ(grid->Cells(4, 1), "");
    EXPECT_EQ(grid->Cells(3, 1), "kept");
}

// ---- keyboard

struct Key {
    // One key press. The modifiers have a default, so a case can write just the key in braces.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Keys to press from the start state, and the state expected after the last one. The current cell
// is (col, row), and the selection is listed as left, top, right, bottom.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    QPoint current;
    TGridRect selection;
    int topRow;
    int leftCol;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class StringGridKeyTest : public StringGridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(StringGridKeyTest, KeysMoveTheCurrentCellAndScrollItIntoView) {
    // The keys go to the scroll area, one press and release each, and the checks come after the
    // last.
    const KeyCase& c = GetParam();
    for (const Key& key : c.keys)
        QTest::keyClick(view(), key.key, key.modifiers);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), c.current);
    EXPECT_EQ(grid->Selection(), c.selection);
    EXPECT_EQ(grid->TopRow(), c.topRow);
    EXPECT_EQ(grid->LeftCol(), c.leftCol);
    // The cell the keys moved to shows whole: the current cell, or the selection's far corner.
    const TGridRect& sel = c.selection;
    // The far corner is the one opposite the current cell on each axis. For current (1, 1) and
    // selection 1, 1, 2, 2 it is (2, 2). For a single cell both sides are equal and it is the
    // current cell itself.
    const QPoint moved(sel.Left == c.current.x() ? sel.Right : sel.Left,
                       sel.Top == c.current.y() ? sel.Bottom : sel.Top);
    const TRect shown = grid->CellRect(moved.x(), moved.y());
    // CellRect cuts at the client edge, so the full 64 by 24 proves that the cell is not cut off.
    EXPECT_EQ(shown.Width(), 64);
    EXPECT_EQ(shown.Height(), 24);
}

const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;

// Rows 1 to 3 fit below the fixed row, so moving to row 4 makes 2 the top row. Moving to column 4,
// cut off at first, makes 2 the left column. PageDown goes from row 1 to row 4, three rows on.
// Moves stop at the first scrolling and the last cell. With Shift the current cell stays and the
// far corner moves, and the view follows that corner.
INSTANTIATE_TEST_SUITE_P(
    Keys, StringGridKeyTest,
    ::testing::Values(
        KeyCase{"Down", {{Qt::Key_Down}}, {1, 2}, {1, 2, 1, 2}, 1, 1},
        KeyCase{
            "DownIntoRowFour", {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}}, {1, 4}, {1, 4, 1, 4}, 2, 1},
        KeyCase{"DownPastTheLastRow",
                {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}},
                {1, 4},
                {1, 4, 1, 4},
                2,
                1},
        KeyCase{"UpStopsAtTheFixedRow", {{Qt::Key_Up}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        KeyCase{"LeftStopsAtTheFixedColumn", {{Qt::Key_Left}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        KeyCase{"RightIntoTheCutOffColumn",
                {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}},
                {4, 1},
                {4, 1, 4, 1},
                1,
                2},
        KeyCase{"BackUpScrollsBack",
                {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Up}},
                {1, 1},
                {1, 1, 1, 1},
                1,
                1},
        KeyCase{"End", {{Qt::Key_End}}, {4, 1}, {4, 1, 4, 1}, 1, 2},
        KeyCase{"EndThenHome", {{Qt::Key_End}, {Qt::Key_Home}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        KeyCase{"CtrlEnd", {{Qt::Key_End, Ctrl}}, {4, 4}, {4, 4, 4, 4}, 2, 2},
        KeyCase{
            "CtrlEndThenCtrlHome", {{Qt::Key_End, Ctrl}, {Qt::Key_Home, Ctrl}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        KeyCase{"PageDown", {{Qt::Key_PageDown}}, {1, 4}, {1, 4, 1, 4}, 2, 1},
        KeyCase{"PageDownThenUp", {{Qt::Key_PageDown}, {Qt::Key_PageUp}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        KeyCase{"ShiftSelectsARange",
                {{Qt::Key_Down, Shift}, {Qt::Key_Right, Shift}},
                {1, 1},
                {1, 1, 2, 2},
                1,
                1},
        KeyCase{"ShiftEndSelectsToTheLastColumn", {{Qt::Key_End, Shift}}, {1, 1}, {1, 1, 4, 1}, 1, 2},
        KeyCase{"AMoveWithoutShiftEndsTheRange",
                {{Qt::Key_Down, Shift}, {Qt::Key_Right}},
                {2, 1},
                {2, 1, 2, 1},
                1,
                1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(StringGridTest, TypingChangesNoCell) {
    grid->SetCells(1, 1, "Paris");
    // Letters, Return, F2 and Delete are keys that could start an edit or clear a cell in an
    // editable grid. Here they must change neither the texts nor the current cell.
    QTest::keyClicks(view(), "Rome");
    QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClick(view(), Qt::Key_F2);
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(grid->Cells(1, 1), "Paris");
    EXPECT_EQ(grid->Cells(2, 1), "");
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
}

TEST_F(StringGridTest, TabLeavesTheGrid) {
    auto* before = new QLineEdit(parent->Widget());
    auto* after = new QLineEdit(parent->Widget());
    // Puts the grid between the two edits, so Tab must reach the one after it and Shift+Tab the
    // one before.
    QWidget::setTabOrder(before, view());
    QWidget::setTabOrder(view(), after);
    before->show();
    after->show();
    parent->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
    view()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->hasFocus(); }));
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // Tab did not move from cell to cell on its way out.
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
}

TEST_F(StringGridTest, TabStopDecidesWhetherTabReachesTheGrid) {
    // StrongFocus takes the focus by Tab and by click, ClickFocus by click alone. Switching
    // TabStop off therefore keeps the grid usable with the mouse.
    EXPECT_EQ(view()->focusPolicy(), Qt::StrongFocus);
    grid->SetTabStop(false);
    EXPECT_EQ(view()->focusPolicy(), Qt::ClickFocus);
}

// ---- mouse

TEST_F(StringGridTest, APressMakesTheCellUnderTheMouseCurrent) {
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 3));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
    // MouseToCell is the reverse of CellRect: a point inside a cell gives that cell's address.
    EXPECT_EQ(grid->MouseToCell(CenterOf(2, 3)), QPoint(2, 3));
}

TEST_F(StringGridTest, APressTakesTheFocus) {
    QLineEdit* other = FocusElsewhere();
    ASSERT_TRUE(other->hasFocus());
    // The press is sent to the window and not straight to the viewport, so Qt itself looks up the
    // widget under the point. The point is mapped to the parent's coordinates for that.
    QTest::mouseClick(parent->Widget()->windowHandle(), Qt::LeftButton, {},
                      viewport()->mapTo(parent->Widget(), CenterOf(2, 2)));
    EXPECT_TRUE(view()->hasFocus());
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 2));
}

TEST_F(StringGridTest, PressesOnFixedCellsAndGridLinesChangeNothing) {
    const TRect cell = grid->CellRect(2, 2);
    // Right lies one past the cell, which is the x of the 1-pixel line.
    const QPoint onLine(cell.Right, cell.Top + 5); // the line right of column 2
    for (const QPoint point : {CenterOf(0, 2), CenterOf(2, 0), CenterOf(0, 0), onLine}) {
        SCOPED_TRACE(testing::Message() << "at " << point.x() << "," << point.y());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    }
    // A point on a line belongs to no cell.
    EXPECT_EQ(grid->MouseToCell(onLine), QPoint(-1, -1));
}

TEST_F(StringGridTest, APressOnACutOffCellScrollsItIntoView) {
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++notices;
    };
    // The point is the middle of the visible part. Column 4 then moves from 260 to 195, where its
    // 64 pixels fit.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(4, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(4, 2));
    EXPECT_EQ(grid->LeftCol(), 2);
    EXPECT_EQ(grid->CellRect(4, 2).Width(), 64);
    // The press changes the current cell and scrolls, yet a single notice comes.
    EXPECT_EQ(notices, 1);
}

TEST_F(StringGridTest, ADragSelectsARectangle) {
    // The pressed cell becomes the current cell and stays one corner of the selection while the
    // pointer moves.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(2, 2));
    QTest::mouseMove(viewport(), CenterOf(3, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(3, 2));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    // A move after the release selects nothing more.
    QTest::mouseMove(viewport(), CenterOf(3, 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));

    // Backwards, onto the fixed column: the selection stops at the first scrolling column.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(3, 3));
    // The pointer is over the fixed column, which cannot be selected, so the far corner stays at
    // column 1. The corners are given in order, whichever way the drag went.
    QTest::mouseMove(viewport(), CenterOf(0, 1));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(0, 1));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(3, 3));
}

// A drag held still at a point outside the client area. It must end with the view and the
// selection at the limit in that direction.
struct AutoScrollCase {
    const char* name;
    int rowCount;
    QPoint startTopLeft; // (LeftCol, TopRow) before the drag
    Cell pressed;
    // Where the pointer is held, from the client area's edges: -1 before the first, +1 past the
    // last, 0 over the pressed cell.
    int across;
    int down;
    TGridRect selection;
    QPoint endTopLeft;
};

void PrintTo(const AutoScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class StringGridAutoScrollTest : public StringGridTest,
                                 public ::testing::WithParamInterface<AutoScrollCase> {};

// The drag's pointer stays outside the client area, with no further move: the timer's ticks scroll the
// view one line at a time, and the selection follows to the nearest cell in view.
TEST_P(StringGridAutoScrollTest, AHeldDragOutsideScrollsTowardsThePointer) {
    const AutoScrollCase& c = GetParam();
    // The row count comes first because it limits the top row: with 30 rows 27 is the last
    // allowed, showing rows 27 to 29.
    grid->SetRowCount(c.rowCount);
    grid->SetLeftCol(c.startTopLeft.x());
    grid->SetTopRow(c.startTopLeft.y());
    std::vector<QPoint> steps;
    // Bound after the start scrolls, so steps holds the scrolls of the drag alone.
    grid->OnTopLeftChanged = [&](TObject*) { steps.emplace_back(grid->LeftCol(), grid->TopRow()); };

    const QPoint pressed = CenterOf(c.pressed.first, c.pressed.second);
    const QRect client(QPoint(0, 0), grid->ClientRect().size());
    const int outside = 10;
    // Ten pixels outside on an axis the case leaves, and level with the pressed cell on an axis it
    // does not, so that this axis must not scroll.
    const QPoint held(c.across < 0   ? -outside
                      : c.across > 0 ? client.width() + outside
                                     : pressed.x(),
                      c.down < 0   ? -outside
                      : c.down > 0 ? client.height() + outside
                                   : pressed.y());
    QTest::mousePress(viewport(), Qt::LeftButton, {}, pressed);
    QTest::mouseMove(viewport(), held);
    // One move and then nothing more: each further step has to come from the timer while the wait
    // runs the event loop. From row 1 to 27 takes 26 steps, hence the long limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Selection() == c.selection; }, 20000))
        << "selection " << grid->Selection().Left << "," << grid->Selection().Top << " - "
        << grid->Selection().Right << "," << grid->Selection().Bottom;
    // The view is waited for separately, as the selection may reach its end at another moment.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QPoint(grid->LeftCol(), grid->TopRow()) == c.endTopLeft; }, 20000));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, held);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(c.pressed.first, c.pressed.second));
    // A steady scroll: one line at a time on each axis the pointer has left.
    QPoint previous = c.startTopLeft;
    for (const QPoint step : steps) {
        // Compares each notice with the one before. A jump over several lines would reach the same
        // end and pass the waits above, but not this check.
        EXPECT_LE(std::abs(step.x() - previous.x()), 1) << "from " << previous.x() << " to " << step.x();
        EXPECT_LE(std::abs(step.y() - previous.y()), 1) << "from " << previous.y() << " to " << step.y();
        previous = step;
    }
    EXPECT_EQ(previous, c.endTopLeft);
}

// Held below a grid of five rows, the view stops at top row 2 and the selection at row 4. In the
// upward many-row case the pointer is also left of the grid: the column view is already at its
// start, so only the selection moves there, to column 1.
INSTANTIATE_TEST_SUITE_P(
    Edges, StringGridAutoScrollTest,
    ::testing::Values(AutoScrollCase{"PastTheBottom", 5, {1, 1}, {2, 2}, 0, 1, {2, 2, 2, 4}, {1, 2}},
                      AutoScrollCase{"PastTheRight", 5, {1, 1}, {2, 2}, 1, 0, {2, 2, 4, 2}, {2, 1}},
                      AutoScrollCase{"PastTheTop", 5, {1, 2}, {2, 3}, 0, -1, {2, 1, 2, 3}, {1, 1}},
                      AutoScrollCase{"PastTheLeft", 5, {2, 1}, {3, 2}, -1, 0, {1, 2, 3, 2}, {1, 1}},
                      AutoScrollCase{
                          "PastTheBottomRightCorner", 5, {1, 1}, {2, 2}, 1, 1, {2, 2, 4, 4}, {2, 2}},
                      AutoScrollCase{"DownAManyRowGrid", 30, {1, 1}, {2, 1}, 0, 1, {2, 1, 2, 29}, {1, 27}},
                      AutoScrollCase{"UpAManyRowGrid", 30, {1, 27}, {3, 28}, -1, -1, {1, 1, 3, 28}, {1, 1}}),
    [](const ::testing::TestParamInfo<AutoScrollCase>& info) { return std::string(info.param.name); });

TEST_F(StringGridTest, ADragBackInsideSelectsUnderThePointerAgain) {
    grid->SetRowCount(30);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(2, 1));
    QTest::mouseMove(viewport(), QPoint(CenterOf(2, 1).x(), grid->ClientRect().height() + 10));
    // Three is far from the limit of 27 for 30 rows, so the scroll is still under way when the
    // pointer comes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->TopRow() >= 3; }, 20000));
    // Back inside: the selection goes back to the cell under the pointer and the view stays.
    const int top = grid->TopRow();
    // Row top + 1 is the second scrolling row in view. The selection has to shrink back to it from
    // the rows the scroll had reached.
    QTest::mouseMove(viewport(), CenterOf(2, top + 1));
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 2, top + 1}));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(2, top + 1));
    // A move without the button scrolls nothing.
    QTest::mouseMove(viewport(), QPoint(CenterOf(2, top + 1).x(), grid->ClientRect().height() + 10));
    // The same place outside that scrolled before does nothing once the button is up.
    EXPECT_EQ(grid->TopRow(), top);
}

TEST_F(StringGridTest, ADragRepaintsTheSelectionsChange) {
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(1, 2));
    // Paints the selection of (1, 1) and (1, 2) first, so that the next move's change can be seen
    // alone.
    WriteSentinelAndWait(Sentinel);
    Forget();
    QTest::mouseMove(viewport(), CenterOf(2, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    WriteSentinelAndWait(Sentinel);
    const std::map<Cell, int> drawn = DrawnCells();
    // Widening from column 1 to column 2 adds these two cells, and both must be drawn.
    for (const Cell& cell : {Cell{2, 1}, Cell{2, 2}})
        EXPECT_EQ(drawn.count(cell), 1u) << cell.first << "," << cell.second;
    // Cells already selected may be drawn again, but not twice, and nothing outside the selection
    // may be drawn apart from the sentinel.
    for (const auto& [cell, count] : drawn) {
        EXPECT_EQ(count, 1);
        const bool inSelection = cell.first >= 1 && cell.first <= 2 && cell.second >= 1 && cell.second <= 2;
        EXPECT_TRUE(inSelection || cell == Sentinel) << cell.first << "," << cell.second << " did not change";
    }
}

TEST_F(StringGridTest, WithoutRangeSelectADragMovesTheCurrentCell) {
    // Takes one flag out and leaves the other options as they are.
    grid->SetOptions(grid->Options() & ~TGridOptions(goRangeSelect));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(3, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(3, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(3, 2));
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 2, 3, 2}));
    // Shift no longer extends, so the key acts like a plain Down, and the selection is the current
    // cell alone.
    QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(StringGridTest, AShiftPressExtendsTheSelection) {
    // The current cell is still the start cell (1, 1), and it is the corner the selection is
    // extended from.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, CenterOf(3, 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
}

// ---- scroll bars and wheel

TEST_F(StringGridTest, ScrollBarsScrollByWholeCells) {
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++notices; };
    QScrollBar* vertical = view()->verticalScrollBar();
    QScrollBar* horizontal = view()->horizontalScrollBar();
    // The bar's value is the number of the first scrolling row, so it starts at 1, below the fixed
    // row. It ends at 2, where rows 2 to 4 fill the client area.
    EXPECT_EQ(vertical->minimum(), 1);
    EXPECT_EQ(vertical->maximum(), 2);
    EXPECT_EQ(horizontal->maximum(), 2);

    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    EXPECT_EQ(notices, 1);
    // At the end a further click changes nothing.
    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(notices, 1);
    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarSubLine));
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 2);

    // A page would go further than the range allows, so it stops at the last left column, 2.
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, ScrollBarPart(horizontal, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(grid->LeftCol(), 2);
    // Column 4 is now the third after the fixed one: 65 + 2 * 65 = 195.
    EXPECT_EQ(grid->CellRect(4, 1), (TRect{195, 25, 259, 49}));
    EXPECT_EQ(grid->CellRect(1, 1), TRect());
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1)) << "scrolling moves no current cell";
}

TEST_F(StringGridTest, TheBarsFollowScrollingFromTheKeyboard) {
    // The other direction from the test above: the grid scrolls by itself and has to set the bars'
    // values.
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->verticalScrollBar()->value(), 2);
    EXPECT_EQ(view()->horizontalScrollBar()->value(), 2);
}

TEST_F(StringGridTest, TheWheelScrollsRows) {
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++notices; };
    const auto turn = [&](int angle) {
        const QPoint at = CenterOf(2, 2);
        // The pixel distance is left empty, so just the angle counts, where 120 is one notch and a
        // negative angle turns towards the user, which scrolls down.
        QWheelEvent wheel(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
    };
    turn(-120);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(notices, 1);
    // The first half notch moves nothing but must be remembered, because the second one completes
    // the notch and scrolls back.
    turn(60);
    EXPECT_EQ(grid->TopRow(), 2) << "half a notch";
    turn(60);
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 2);
}

// ---- OnTopLeftChanged

TEST_F(StringGridTest, TopLeftChangedComesAfterEveryScrollWithTheNewPlaces) {
    std::vector<std::pair<int, int>> seen;
    std::vector<TRect> rects;
    // Reads the places inside the handler, so they must be up to date before the notice is sent.
    grid->OnTopLeftChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        seen.push_back({grid->LeftCol(), grid->TopRow()});
        rects.push_back(grid->CellRect(1, 4));
    };
    grid->SetTopRow(2);
    grid->SetTopRow(2);
    grid->SetTopRow(100); // kept at the last row that fills the client area
    grid->SetLeftCol(2);
    grid->SetLeftCol(1);
    grid->SetTopRow(1);
    // Six calls give four notices. The second SetTopRow(2) changes nothing, and 100 is cut to 2,
    // which is in place already.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {1, 2}, {1, 1}}));
    // Cell (1, 4) shows while the top row is 2 and the left column 1. It goes out of view when
    // column 1 scrolls away, comes back with it, and goes again when row 1 is back on top.
    EXPECT_EQ(rects, (std::vector<TRect>{{65, 75, 129, 99}, {}, {65, 75, 129, 99}, {}}));
}

TEST_F(StringGridTest, AResizeThatShowsMoreRowsScrollsBackAndTells) {
    grid->SetTopRow(2);
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++notices; };
    // The client grows to 200 - 4 - 17 = 179 pixels, more than the 125 that all rows take. Staying
    // at row 2 would leave room empty below, so the view goes back to row 1.
    grid->SetHeight(200);
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 100, 129, 124}));
}

TEST_F(StringGridTest, TopLeftChangedMayBeBoundByName) {
    int notices = 0;
    // The handler is wrapped in TNotifyEvent because BindEvent checks the type held by the
    // std::any.
    grid->BindEvent("OnTopLeftChanged", std::any(TNotifyEvent([&](TObject*) { ++notices; })));
    grid->SetTopRow(2);
    EXPECT_EQ(notices, 1);
}

// ---- writes that change nothing

TEST_F(StringGridTest, WritesThatFindTheirValueInPlaceRepaintNothing) {
    TObject city;
    grid->SetCells(2, 2, "Paris");
    grid->SetObjects(1, 2, &city);
    // The two writes above ask for paints of their own, and these have to be over before Forget.
    WriteSentinelAndWait(Sentinel);
    Forget();
    // All values from here to the sentinel are in place already, so each setter has to compare
    // before it asks for a repaint. The last calls check the same for settings made by name.
    grid->SetColCount(5);
    grid->SetRowCount(5);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->SetDefaultColWidth(64);
    grid->SetDefaultRowHeight(24);
    grid->SetGridLineWidth(1);
    grid->SetOptions(grid->Options());
    grid->SetDefaultDrawing(true);
    grid->SetScrollBars(ssBoth);
    grid->SetBorderStyle(bsSingle);
    grid->SetColor(clWindow);
    grid->SetFixedColor(clBtnFace);
    grid->SetTabStop(true);
    grid->SetTopRow(1);
    grid->SetLeftCol(1);
    grid->SetCol(1);
    grid->SetRow(1);
    grid->SetCells(2, 2, "Paris");
    grid->SetObjects(1, 2, &city);
    grid->SetBounds(96, 208, 320, 120);
    grid->SetProperty("ColCount", 5);
    grid->SetProperty("Options", QJsonArray{"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                            "goRangeSelect"});
    grid->SetProperty("Color", "clWindow");
    WriteSentinelAndWait(Sentinel);
    EXPECT_EQ(DrawnCells(), (std::map<Cell, int>{{Sentinel, 1}}));
    // Also rules out a paint event that reaches no cell, which the map of drawn cells cannot show.
    EXPECT_EQ(paints->count, 1);
}

TEST_F(StringGridTest, AChangedSettingRepaintsTheCells) {
    Forget();
    // Any cell's look could depend on a setting, so the whole view is drawn: twenty cells, the
    // sentinel among them, each once.
    grid->SetFixedColor(clWindow);
    WriteSentinelAndWait(Sentinel);
    EXPECT_EQ(DrawnCells(), AllInView);
}

// ---- settings

TEST_F(StringGridTest, ANewGridHasTheProgramsSettings) {
    // A grid apart from the fixture's, without owner or parent, so the defaults are seen untouched
    // by SetUp.
    const TStringGrid fresh(nullptr);
    EXPECT_EQ(fresh.ColCount(), 5);
    EXPECT_EQ(fresh.RowCount(), 5);
    EXPECT_EQ(fresh.FixedCols(), 1);
    EXPECT_EQ(fresh.FixedRows(), 1);
    EXPECT_EQ(fresh.DefaultColWidth(), 64);
    EXPECT_EQ(fresh.DefaultRowHeight(), 24);
    EXPECT_EQ(fresh.GridLineWidth(), 1);
    EXPECT_EQ(fresh.Options(),
              TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect));
    EXPECT_TRUE(fresh.DefaultDrawing());
    EXPECT_EQ(fresh.ScrollBars(), ssBoth);
    EXPECT_EQ(fresh.BorderStyle(), bsSingle);
    EXPECT_EQ(fresh.Color(), clWindow);
    EXPECT_EQ(fresh.FixedColor(), clBtnFace);
    EXPECT_TRUE(fresh.TabStop());
    EXPECT_EQ(fresh.TopRow(), 1);
    EXPECT_EQ(fresh.LeftCol(), 1);
    EXPECT_EQ(QPoint(fresh.Col(), fresh.Row()), QPoint(1, 1));
    EXPECT_EQ(fresh.Selection(), (TGridRect{1, 1, 1, 1}));
    EXPECT_EQ(fresh.Cells(4, 4), "");
    // An address that was never written reads as empty and null and is not refused.
    EXPECT_EQ(fresh.Objects(4, 4), nullptr);
}

TEST_F(StringGridTest, TheLayoutSetsEverySettingByName) {
    grid->SetProperty("ColCount", 7);
    grid->SetProperty("RowCount", 9);
    grid->SetProperty("FixedCols", 2);
    grid->SetProperty("FixedRows", 0);
    grid->SetProperty("DefaultColWidth", 50);
    grid->SetProperty("DefaultRowHeight", 20);
    grid->SetProperty("GridLineWidth", 2);
    // The names in the list become the complete set, so the default options not named here are
    // switched off.
    grid->SetProperty("Options", QJsonArray{"goVertLine", "goRangeSelect"});
    grid->SetProperty("DefaultDrawing", false);
    grid->SetProperty("ScrollBars", "ssVertical");
    grid->SetProperty("BorderStyle", "bsNone");
    grid->SetProperty("Color", "clBtnFace");
    grid->SetProperty("FixedColor", "clWindow");
    grid->SetProperty("TabStop", false);
    grid->SetProperty("Font", QJsonObject{{"Name", "DejaVu Sans"}, {"Height", -13}});
    grid->SetProperty("Left", 10);
    grid->SetProperty("Top", 20);
    EXPECT_EQ(grid->ColCount(), 7);
    EXPECT_EQ(grid->RowCount(), 9);
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_EQ(grid->FixedRows(), 0);
    EXPECT_EQ(grid->DefaultColWidth(), 50);
    EXPECT_EQ(grid->DefaultRowHeight(), 20);
    EXPECT_EQ(grid->GridLineWidth(), 2);
    EXPECT_EQ(grid->Options(), TGridOptions(goVertLine | goRangeSelect));
    EXPECT_FALSE(grid->DefaultDrawing());
    EXPECT_EQ(grid->ScrollBars(), ssVertical);
    EXPECT_EQ(grid->BorderStyle(), bsNone);
    EXPECT_EQ(grid->Color(), clBtnFace);
    EXPECT_EQ(grid->FixedColor(), clWindow);
    EXPECT_FALSE(grid->TabStop());
    EXPECT_EQ(grid->Font().Name, "DejaVu Sans");
    EXPECT_EQ(grid->Font().Height, -13);
    EXPECT_EQ(grid->Left(), 10);
    EXPECT_EQ(grid->Top(), 20);
    // The settings take effect: 52-pixel steps from the two fixed columns on, no fixed row.
    EXPECT_EQ(grid->LeftCol(), 2);
    EXPECT_EQ(grid->TopRow(), 0);
    // Two fixed columns of 50 pixels with 2-pixel lines take 104, which is where column 2 starts.
    // Row 0 scrolls now and starts at 0.
    EXPECT_EQ(grid->CellRect(2, 0), (TRect{104, 0, 154, 20}));
    // The start cell (1, 1) lies in a fixed column now, so the current cell is set to the first
    // that scrolls.
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 0));
}

// One call of SetProperty that must fail, and its message in full.
struct BadSetting {
    const char* name;
    QJsonValue value;
    const char* message;
};

void PrintTo(const BadSetting& c, std::ostream* os) {
    *os << c.name;
}

class StringGridBadSettingTest : public StringGridTest, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(StringGridBadSettingTest, IsRefusedWithTheRuleItBreaks) {
    const BadSetting& c = GetParam();
    try {
        grid->SetProperty(c.name, c.value);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    // Checked after each refusal, so a setter that stored first and checked afterwards would be
    // found.
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->Options(),
              TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect));
}

// The cases cover an unknown name, wrong JSON types, numbers one past a limit, unknown words and
// an object that lacks a part. Limits that depend on another setting use the grid's five columns
// and rows: FixedCols may be 4 at most.
INSTANTIATE_TEST_SUITE_P(
    Settings, StringGridBadSettingTest,
    ::testing::Values(
        BadSetting{"Colour", "clWindow", "TStringGrid has no property Colour"},
        BadSetting{"ColCount", "5", "TStringGrid: ColCount must be a whole number"},
        BadSetting{"ColCount", 0, "TStringGrid: ColCount must be from 1 to 1048576"},
        BadSetting{"RowCount", 1048577, "TStringGrid: RowCount must be from 1 to 1048576"},
        BadSetting{"FixedCols", 5, "TStringGrid: FixedCols must be from 0 to ColCount - 1"},
        BadSetting{"FixedRows", -1, "TStringGrid: FixedRows must be from 0 to RowCount - 1"},
        BadSetting{"DefaultColWidth", 0, "TStringGrid: DefaultColWidth must be from 1 to 32767"},
        BadSetting{"GridLineWidth", -1, "TStringGrid: GridLineWidth must be from 0 to 32767"},
        BadSetting{"Options", QJsonArray{"goVertLine", "goEditing"},
                   "TStringGrid: Options must be a list of grid options: goFixedVertLine, goFixedHorzLine, "
                   "goVertLine, goHorzLine, goRangeSelect"},
        BadSetting{"Options", "goVertLine",
                   "TStringGrid: Options must be a list of grid options: goFixedVertLine, goFixedHorzLine, "
                   "goVertLine, goHorzLine, goRangeSelect"},
        BadSetting{"ScrollBars", "both",
                   "TStringGrid: ScrollBars must be ssNone, ssHorizontal, ssVertical or ssBoth"},
        BadSetting{"BorderStyle", "bsDouble", "TStringGrid: BorderStyle must be bsNone or bsSingle"},
        BadSetting{"Color", "red", "TStringGrid: Color must be a colour name such as clWindow or clBtnFace"},
        BadSetting{"TabStop", 1, "TStringGrid: TabStop must be true or false"},
        BadSetting{"Font", QJsonObject{{"Name", "Arial"}},
                   "TStringGrid: Font must be an object with a Name text and a whole-number Height"}),
    [](const ::testing::TestParamInfo<BadSetting>& info) {
        // GoogleTest wants unique names, and several settings come more than once, so the position
        // in the list is added, as in Options_8 and Options_9.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

TEST_F(StringGridTest, NewFixedCellsStartTheViewAndTheSelectionAgain) {
    // Moves the view to (2, 2) and the current cell to (4, 4), so that the reset below can be
    // seen.
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    std::vector<std::pair<int, int>> seen;
    grid->OnTopLeftChanged = [&](TObject*) { seen.push_back({grid->LeftCol(), grid->TopRow()}); };
    grid->SetFixedRows(2);
    // Column and row both go back, yet the handler runs once and finds both new places.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 2));
    grid->SetFixedCols(0);
    EXPECT_EQ(seen.back(), std::make_pair(0, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(0, 2));
    // The selection shrinks to the new current cell with it. Row 2 stays the first scrolling row,
    // since two rows are still fixed.
    EXPECT_EQ(grid->Selection(), (TGridRect{0, 2, 0, 2}));
}

TEST_F(StringGridTest, CurrentCellOutsideTheScrollingCellsIsRefused) {
    // Cells that scroll are 1 to 4 on both axes, so 0 is refused as fixed and 5 as past the end.
    // SetCol and SetRow refuse such a value, while SetTopRow cuts it to the range.
    for (const auto& [call, message] : std::vector<std::pair<std::function<void()>, const char*>>{
             {[&] { grid->SetCol(0); }, "TStringGrid: Col must be from FixedCols to ColCount - 1"},
             {[&] { grid->SetCol(5); }, "TStringGrid: Col must be from FixedCols to ColCount - 1"},
             {[&] { grid->SetRow(0); }, "TStringGrid: Row must be from FixedRows to RowCount - 1"},
             {[&] { grid->SetRow(5); }, "TStringGrid: Row must be from FixedRows to RowCount - 1"}}) {
        try {
            call();
            ADD_FAILURE() << "accepted: " << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
    grid->SetRow(4);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 4));
    EXPECT_EQ(grid->TopRow(), 2) << "shown whole";
}

TEST_F(StringGridTest, EventsAreBoundByName) {
    std::vector<Cell> drawn;
    // The bound handler takes the place of the fixture's, so the cell lands in this list and not
    // in draws.
    grid->BindEvent("OnDrawCell",
                    std::any(TDrawCellEvent([&](TObject*, int col, int row, const TRect&, TGridDrawState) {
                        drawn.push_back({col, row});
                    })));
    viewport()->repaint(grid->CellRect(2, 2).ToQRect());
    EXPECT_EQ(drawn, std::vector<Cell>{Cell(2, 2)});

    // An empty answer means that the handler was accepted, and no expected message is empty.
    const auto refusal = [&](const char* event, const std::any& handler) {
        try {
            grid->BindEvent(event, handler);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(refusal("OnDrawCell", std::any(TNotifyEvent())),
              "TStringGrid: the handler bound to OnDrawCell is not of its event's type");
    EXPECT_EQ(refusal("OnTopLeftChanged", std::any(TDrawCellEvent())),
              "TStringGrid: the handler bound to OnTopLeftChanged is not of its event's type");
    EXPECT_EQ(refusal("OnClick", std::any(TNotifyEvent())), "TStringGrid has no event OnClick");
}

// ---- what a paint draws

class StringGridPixelTest : public StringGridTest {
protected:
    // Renders the viewport afresh into an image, which also runs the draw handler. Its coordinates
    // are those of CellRect.
    QImage Shot() const { return viewport()->grab().toImage(); }
    // Whether any pixel of rect in image differs from colour.
    static bool AnyOtherThan(const QImage& image, const QRect& rect, const QColor& colour) {
        // QRect's right and bottom are its last pixels, hence the <= in both loops. An empty
        // rectangle has no pixel that differs and gives false.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixel(x, y) != colour.rgb())
                    return true;
        return false;
    }
};

TEST_F(StringGridPixelTest, CellsShowTheirColoursLinesAndEdges) {
    // The click and Shift+Right select (2, 2) and (3, 2). The current cell stays at (2, 2), so (3,
    // 2) shows the plain selection colour. The focus then goes elsewhere.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(FocusElsewhere()->hasFocus());
    const QImage image = Shot();
    const QRect fixedCell = grid->CellRect(0, 1).ToQRect();
    const QRect plainCell = grid->CellRect(1, 1).ToQRect();
    const QRect selectedCell = grid->CellRect(3, 2).ToQRect();
    // These cells hold no text, so the middle of each shows its background and nothing else.
    EXPECT_EQ(image.pixel(fixedCell.center()), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.center()), ToQColor(clWindow).rgb());
    EXPECT_EQ(image.pixel(selectedCell.center()), ToQColor(clHighlight).rgb());
    // The raised edge of a fixed cell: light above and left, dark below and right.
    EXPECT_EQ(image.pixel(fixedCell.left() + 5, fixedCell.top()),
              QGuiApplication::palette().color(QPalette::Light).rgb());
    // The points lie 5 pixels along each side, away from the corners, where the light and the dark
    // edge meet.
    EXPECT_EQ(image.pixel(fixedCell.left(), fixedCell.top() + 5),
              QGuiApplication::palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(fixedCell.left() + 5, fixedCell.bottom()),
              QGuiApplication::palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(fixedCell.right(), fixedCell.top() + 5),
              QGuiApplication::palette().color(QPalette::Dark).rgb());
    // A 1-pixel line follows each column and row: dark between fixed cells, light between the others.
    EXPECT_EQ(image.pixel(fixedCell.right() + 1, fixedCell.center().y()), ToQColor(clWindowText).rgb());
    // right() is the cell's last pixel, so right() + 1 is the line and right() + 2, tested below,
    // already the first pixel of the next cell. Together they show that the line is exactly one
    // pixel wide.
    EXPECT_EQ(image.pixel(plainCell.right() + 1, plainCell.center().y()), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.center().x(), plainCell.bottom() + 1), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.right() + 2, plainCell.center().y()), ToQColor(clWindow).rgb());
}

TEST_F(StringGridPixelTest, TextStartsTwoPixelsInsideItsCellAndStaysInIt) {
    // Forty wide letters cannot fit in 64 pixels, so the text is sure to reach the cell's right
    // edge.
    grid->SetCells(2, 2, QString(40, u'W'));
    const QImage image = Shot();
    const QRect cell = grid->CellRect(2, 2).ToQRect();
    const QColor background = ToQColor(clWindow);
    // The first two pixel rows and columns must stay background, and there must be ink in the area
    // that starts right behind them.
    EXPECT_FALSE(AnyOtherThan(image, QRect(cell.left(), cell.top(), cell.width(), 2), background));
    EXPECT_FALSE(AnyOtherThan(image, QRect(cell.left(), cell.top(), 2, cell.height()), background));
    EXPECT_TRUE(AnyOtherThan(image, QRect(cell.left() + 2, cell.top() + 2, 20, 14), background));
    // Cut at the cell's edge: the line after it and the next cell show nothing of it.
    EXPECT_FALSE(
        AnyOtherThan(image, QRect(cell.right() + 1, cell.top(), 1, cell.height()), ToQColor(clBtnFace)));
    EXPECT_FALSE(AnyOtherThan(image, grid->CellRect(3, 2).ToQRect(), background));
}

TEST_F(StringGridPixelTest, TextIsShownAsWrittenWithoutMnemonicsOrMarkup) {
    // "&W" drawn as a mnemonic would lose the "&" and so be narrower than "&&W" shown as typed.
    const auto inkWidth = [&](const QString& text) {
        // Measures how far the text reaches: it looks at each pixel column of the cell and keeps
        // the last one that has ink. The result is its distance from the cell's left side, 0 when
        // there is no ink.
        grid->SetCells(2, 2, text);
        const QImage image = Shot();
        const QRect cell = grid->CellRect(2, 2).ToQRect();
        int right = cell.left();
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (AnyOtherThan(image, QRect(x, cell.top(), 1, cell.height()), ToQColor(clWindow)))
                right = x;
        return right - cell.left();
    };
    EXPECT_GT(inkWidth("&W"), inkWidth("W"));
    // Taken as markup the text would show a single W. As typed it has eight characters and must
    // reach further than two.
    EXPECT_GT(inkWidth("<b>W</b>"), inkWidth("&W"));
}

TEST_F(StringGridPixelTest, WithoutDefaultDrawingOnlyTheHandlerDraws) {
    grid->SetCells(2, 2, QString(40, u'W'));
    grid->SetDefaultDrawing(false);
    // The grab in Shot draws at once, so with the record cleared just before it, the record holds
    // that single pass.
    Forget();
    const QImage image = Shot();
    // The fixture's handler records and paints nothing, so without default drawing the long text
    // must not appear at all.
    EXPECT_FALSE(AnyOtherThan(image, grid->CellRect(2, 2).ToQRect(), ToQColor(clWindow)));
    EXPECT_EQ(DrawnCells(), AllInView) << "the event still comes for every cell";
}

// With nothing over the grid Qt moves the shown pixels itself and repaints only the uncovered strip;
// what the window shows must still be what a paint from scratch shows.
struct MovedScrollCase {
    // A sequence of changes made between two paints, after which the window must look as if
    // painted from scratch.
    const char* name;
    std::function<void(TStringGrid&)> act;
    // The text of every cell, when not its address.
    QString text = {};
};

void PrintTo(const MovedScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class StringGridMovedScrollTest : public StringGridTest,
                                  public ::testing::WithParamInterface<MovedScrollCase> {};

TEST_P(StringGridMovedScrollTest, TheGridShowsWhatAFreshPaintShows) {
    // More rows and columns than the default five, so that there is room for the far scrolls, such
    // as top row 30.
    grid->SetRowCount(40);
    grid->SetColCount(12);
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 12; ++col)
            grid->SetCells(col, row,
                           GetParam().text.isEmpty() ? QStringLiteral("%1.%2").arg(col).arg(row)
                                                     : GetParam().text);
    // Selects (2, 2) to (3, 3), so the moved pixels include the selection's colours and its border
    // to plain cells.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, CenterOf(3, 3));
    // The cells have to be on the screen before the case acts, or there would be no shown pixels
    // to move.
    WriteSentinelAndWait(Sentinel);
    GetParam().act(*grid);
    // The sentinel is (3, 0), so a case must keep column 3 in view. With a left column of at most
    // 3 all of them do; beyond that the wait would run out.
    WriteSentinelAndWait(Sentinel);
    // Gives an empty text when the viewport's area of the window matches a fresh paint, and
    // otherwise a description that goes into the failure message.
    const QString difference = DifferenceFromAFreshPaint(
        parent->Widget(), QString::fromLatin1(GetParam().name), AreaInWindow(viewport()));
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StringGridMovedScrollTest,
    ::testing::Values(MovedScrollCase{"OneRowDown", [](TStringGrid& g) { g.SetTopRow(2); }},
                      MovedScrollCase{"OneColumnRight", [](TStringGrid& g) { g.SetLeftCol(2); }},
                      MovedScrollCase{"DownAndBack",
                                      [](TStringGrid& g) {
                                          // Three scrolls before a paint, one of them down and two
                                          // back up, so the moves add up to none and must still
                                          // leave the right pixels.
                                          g.SetTopRow(3);
                                          g.SetTopRow(2);
                                          g.SetTopRow(1);
                                      }},
                      MovedScrollCase{"BothAxes",
                                      [](TStringGrid& g) {
                                          g.SetTopRow(2);
                                          g.SetLeftCol(3);
                                      }},
                      MovedScrollCase{"AWriteThenAScroll",
                                      [](TStringGrid& g) {
                                          // The write is still waiting to be painted when the
                                          // scroll moves its cell up, so the pending update has to
                                          // follow the cell to its new place. The last write comes
                                          // after the move.
                                          g.SetCells(2, 3, "Rome");
                                          g.SetTopRow(2);
                                          g.SetCells(3, 2, "Oslo");
                                      }},
                      MovedScrollCase{"TheCurrentCellMovesDown",
                                      [](TStringGrid& g) {
                                          // Each step changes the current cell and scrolls by a
                                          // row, so the old place of the selection has to be
                                          // redrawn where it has moved to.
                                          g.SetRow(4);
                                          g.SetRow(5);
                                      }},
                      MovedScrollCase{"FarDown", [](TStringGrid& g) { g.SetTopRow(30); }},
                      // Qt places some combining marks a pixel apart at places a whole column apart.
                      MovedScrollCase{"CombiningMarksAcross", [](TStringGrid& g) { g.SetLeftCol(2); },
                                      QStringLiteral("c\u034c\u00c2e\u0346^6")},
                      MovedScrollCase{"CombiningMarksDown", [](TStringGrid& g) { g.SetTopRow(3); },
                                      QStringLiteral("c\u034c\u00c2e\u0346^6")}),
    [](const ::testing::TestParamInfo<MovedScrollCase>& info) { return std::string(info.param.name); });

// Uses no fixture, because SetUp shows the window. The grid gets its bounds while nothing has been
// laid out by Qt yet.
TEST(StringGridHiddenTest, GeometryHoldsBeforeTheGridIsFirstShown) {
    TComponent owner(nullptr);
    auto* parent = new TestParent(&owner);
    auto* grid = new TStringGrid(parent);
    grid->SetParent(parent);
    grid->SetBounds(96, 208, 320, 120);
    // 320 - 4 - 17 = 299 and 120 - 4 - 17 = 99: the edge and both bars are already taken off,
    // though no bar is on the screen.
    EXPECT_EQ(grid->ClientRect(), QRect(2, 2, 299, 99));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 50, 129, 74}));
    EXPECT_EQ(grid->CellRect(1, 4), TRect());
    // Scrolling has to work without a window too, and the bar must take over this top row once it
    // is shown, as checked at the end.
    grid->SetTopRow(2);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    parent->Widget()->resize(600, 500);
    parent->Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent->Widget()));
    auto* view = qobject_cast<QAbstractScrollArea*>(grid->Widget());
    // Once shown, the geometry Qt has laid out must agree with what the grid reported before.
    EXPECT_EQ(view->viewport()->geometry(), grid->ClientRect());
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
}

} // namespace
