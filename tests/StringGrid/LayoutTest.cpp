// The grid's geometry, its scroll bars and what it tells of a scroll.
#include "tests/StringGrid/GridFixture.h"

#include <QScrollBar>

#include <any>

namespace {

using namespace grid_test;

// ---- geometry

TEST_F(StringGridTest, CellRectsFollowTheLayoutsSettings) {
    // Cells are 64 x 24 with a 1-pixel line after each, so columns step by 65 and rows by 25: cell
    // (1, 2) starts at 65, 2 * 25 = 50. Right and Bottom lie one past the cell's last pixel.
    EXPECT_EQ(grid->CellRect(1, 1), (TRect{65, 25, 129, 49}));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 50, 129, 74}));
    EXPECT_EQ(grid->CellRect(0, 0), (TRect{0, 0, 64, 24}));
    // The client area begins inside the 2-pixel edge: at the grid's Left + 2 and Top + 2.
    EXPECT_EQ(grid->ClientRect().topLeft(), QPoint(2, 2));
    EXPECT_EQ(viewport()->geometry(), grid->ClientRect());
    // The grid stands at (96, 208) on its parent; the 2-pixel edge makes that (98, 210).
    EXPECT_EQ(viewport()->mapTo(parent->Widget(), QPoint(0, 0)), QPoint(98, 210));
}

TEST_F(StringGridTest, AtStartColumnsZeroToThreeAndRowsZeroToThreeShowWhole) {
    for (int col = 0; col <= 3; ++col) {
        for (int row = 0; row <= 3; ++row) {
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
            const TRect rect = grid->CellRect(col, row);
            EXPECT_EQ(rect, (TRect{65 * col, 25 * row, 65 * col + 64, 25 * row + 24}));
        }
    }
    // Column 4 is cut off at the client area's right edge; row 4 is out of view.
    const int clientRight = grid->ClientRect().width();
    // A whole column 4 would end at 4 * 65 + 64 = 324. The client area is 320 - 4 - 17 = 299 wide
    // and 120 - 4 - 17 = 99 high, so row 3, ending at 99, just fits and row 4, starting at 100,
    // does not.
    EXPECT_LT(clientRight, 324);
    EXPECT_EQ(grid->CellRect(4, 1), (TRect{260, 25, clientRight, 49}));
    EXPECT_EQ(grid->CellRect(1, 4), TRect());
    // The counts leave out the fixed column and row as well as the cut-off column 4, which leaves
    // 1 to 3.
    EXPECT_EQ(grid->VisibleColCount(), 3);
    EXPECT_EQ(grid->VisibleRowCount(), 3);

    // Row 2 now takes the place of row 1 at 25, so row 4 lies at 25 + 2 * 25 = 75.
    grid->SetTopRow(2);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 25, 129, 49}));
    EXPECT_EQ(grid->CellRect(1, 1), TRect()) << "scrolled away";
    EXPECT_EQ(grid->CellRect(0, 4), (TRect{0, 75, 64, 99})) << "the fixed column stays";
    EXPECT_EQ(grid->CellRect(1, 0), (TRect{65, 0, 129, 24})) << "the fixed row stays";
}

TEST_F(StringGridTest, CellsOutsideTheGridHaveNoRectangle) {
    for (const Cell& cell : {Cell{5, 1}, Cell{1, 5}, Cell{-1, 1}, Cell{1, -1}, Cell{1, 1048575}}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.first << "," << cell.second);
        EXPECT_EQ(grid->CellRect(cell.first, cell.second), TRect());
    }
}

TEST_F(StringGridTest, ACutOffCellIsDrawnWhoseWholeRectangleTheEventGives) {
    Forget();
    viewport()->repaint();
    // The handler gets the full width up to 324, while CellRect stops at the client area's edge.
    const auto call =
        std::find_if(draws.begin(), draws.end(), [](const DrawCall& c) { return c.col == 4 && c.row == 2; });
    ASSERT_NE(call, draws.end());
    EXPECT_EQ(call->rect, (TRect{260, 50, 324, 74}));
    EXPECT_EQ(grid->CellRect(4, 2), (TRect{260, 50, grid->ClientRect().width(), 74}));
}

TEST_F(StringGridTest, TheSunkenEdgeIsTwoPixelsOnEverySide) {
    const QRect client = grid->ClientRect();
    const QWidget* vertical = view()->verticalScrollBar();
    const QWidget* horizontal = view()->horizontalScrollBar();
    // The bars' places mean nothing while they are hidden, so the test stops here if either is.
    ASSERT_TRUE(vertical->isVisible());
    ASSERT_TRUE(horizontal->isVisible());
    const QRect verticalBar(vertical->mapTo(view(), QPoint(0, 0)), vertical->size());
    const QRect horizontalBar(horizontal->mapTo(view(), QPoint(0, 0)), horizontal->size());
    EXPECT_EQ(client.topLeft(), QPoint(2, 2));
    // QRect::right() is the last pixel inside, hence the + 1 for the bar that follows directly.
    EXPECT_EQ(verticalBar.left(), client.right() + 1);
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
    EXPECT_EQ(grid->CellRectOnParent(1, 2), QRect(163, 260, 64, 24));
    // The width left for column 4 is 299 - 260 = 39 pixels.
    EXPECT_EQ(grid->CellRectOnParent(4, 1), QRect(96 + 2 + 260, 235, grid->ClientRect().width() - 260, 24))
        << "cut off like CellRect";
    EXPECT_EQ(grid->CellRectOnParent(1, 4), QRect()) << "out of view";
    // It is where the viewport shows the cell.
    EXPECT_EQ(grid->CellRectOnParent(2, 3).topLeft(),
              viewport()->mapTo(parent->Widget(), grid->CellRect(2, 3).ToQRect().topLeft()));

    grid->SetBorderStyle(bsNone);
    // Without the edge each place moves up and left by 2: 96 + 65 = 161 and 208 + 25 = 233.
    EXPECT_EQ(grid->CellRectOnParent(1, 1), QRect(161, 233, 64, 24));
    EXPECT_EQ(grid->CellRectOnParent(2, 3).topLeft(),
              viewport()->mapTo(parent->Widget(), grid->CellRect(2, 3).ToQRect().topLeft()));
}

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
    // Both the style and the size decide which bars show, so they are set before anything is read.
    grid->SetBounds(96, 208, c.width, c.height);
    EXPECT_EQ(view()->horizontalScrollBar()->isVisible(), c.horizontal);
    EXPECT_EQ(view()->verticalScrollBar()->isVisible(), c.vertical);
    const QRect client = grid->ClientRect();
    EXPECT_EQ(client.width(), c.width - 4 - (c.vertical ? 17 : 0));
    EXPECT_EQ(client.height(), c.height - 4 - (c.horizontal ? 17 : 0));
    EXPECT_EQ(viewport()->geometry(), client);
}

// Sizes sit on both sides of each limit. At 345 x 120 the vertical bar leaves 345 - 4 - 17 = 324,
// one short of 325, so both bars show; at 346 the columns just fit. Likewise 146 high leaves 125
// beside the horizontal bar and 145 leaves 124. The last three cases show that a style without a
// bar keeps it hidden even when cells do not fit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StringGridBarsTest,
    ::testing::Values(BarsCase{320, 120, ssBoth, true, true}, BarsCase{330, 130, ssBoth, false, false},
                      // the vertical bar's room makes the horizontal one needed
                      BarsCase{330, 120, ssBoth, true, true}, BarsCase{345, 120, ssBoth, true, true},
                      BarsCase{346, 120, ssBoth, false, true}, BarsCase{320, 200, ssBoth, true, false},
                      BarsCase{320, 146, ssBoth, true, false}, BarsCase{320, 145, ssBoth, true, true},
                      BarsCase{320, 120, ssNone, false, false}, BarsCase{320, 120, ssVertical, false, true},
                      BarsCase{320, 120, ssHorizontal, true, false}));

// ---- OnTopLeftChanged

TEST_F(StringGridTest, TopLeftChangedComesAfterEveryScrollWithTheNewPlaces) {
    std::vector<std::pair<int, int>> seen;
    std::vector<TRect> rects;
    // The handler reads the grid while the event runs, so the recorded places prove that the
    // scroll is already in effect when the event comes.
    grid->OnTopLeftChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        seen.push_back({grid->LeftCol(), grid->TopRow()});
        rects.push_back(grid->CellRect(1, 4));
    };
    grid->SetTopRow(2);
    grid->SetTopRow(2);
    // Rows 2 to 4 fill the 75 pixels below the fixed row, so 100 becomes 2. That is the present
    // top row, and like the repeated call before it this one raises no event.
    grid->SetTopRow(100); // kept at the last row that fills the client area
    grid->SetLeftCol(2);
    grid->SetLeftCol(1);
    grid->SetTopRow(1);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {1, 2}, {1, 1}}));
    // The second rectangle is empty because column 1 has scrolled away, the last because row 4 is
    // below the view again.
    EXPECT_EQ(rects, (std::vector<TRect>{{65, 75, 129, 99}, {}, {65, 75, 129, 99}, {}}));
}

TEST_F(StringGridTest, AResizeThatShowsMoreRowsScrollsBackAndTells) {
    grid->SetTopRow(2);
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++notices; };
    // The client height becomes 200 - 4 - 17 = 179, enough for all 125 pixels of rows, so the top
    // row cannot stay at 2. The one move back gives one event.
    grid->SetHeight(200);
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 100, 129, 124}));
}

TEST_F(StringGridTest, TopLeftChangedMayBeBoundByName) {
    int notices = 0;
    // std::any keeps the exact type put into it, so the lambda is wrapped first; bare, it would be
    // held as its own closure type.
    grid->BindEvent("OnTopLeftChanged", std::any(TNotifyEvent([&](TObject*) { ++notices; })));
    grid->SetTopRow(2);
    EXPECT_EQ(notices, 1);
}

// This test builds its own grid instead of using the fixture, because the geometry must be read
// before any window is shown.
TEST(StringGridHiddenTest, GeometryHoldsBeforeTheGridIsFirstShown) {
    TComponent owner(nullptr);
    auto* parent = new TBareParent(&owner);
    auto* grid = new TStringGrid(parent);
    grid->SetParent(parent);
    grid->SetBounds(96, 208, 320, 120);
    // Both bars already take their 17 pixels here, though nothing is visible yet: 320 - 4 - 17 =
    // 299 and 120 - 4 - 17 = 99.
    EXPECT_EQ(grid->ClientRect(), QRect(2, 2, 299, 99));
    EXPECT_EQ(grid->CellRect(1, 2), (TRect{65, 50, 129, 74}));
    EXPECT_EQ(grid->CellRect(1, 4), TRect());
    // Scrolling while hidden must last: after the window is shown, the vertical bar has to stand
    // at this row.
    grid->SetTopRow(2);
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    parent->Widget()->resize(600, 500);
    parent->Widget()->show();
    // The real widgets are compared only once the window is exposed, when their layout has been
    // carried out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent->Widget()));
    auto* view = qobject_cast<QAbstractScrollArea*>(grid->Widget());
    EXPECT_EQ(view->viewport()->geometry(), grid->ClientRect());
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
}

} // namespace
