// The grid's layout along one axis, case by case: where lines start, which show, how far the view
// may scroll and where it must go to show a line.

#include "ui/GridAxis.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<qint64, qint64>>;

// One axis with the answers expected from it. Rows are filled by position, so a new field must go
// into each case at the same place.
struct AxisCase {
    const char* name;
    // In {5, 1, 24, 1, 1, 99} there are 5 lines, 1 of them fixed; a cell takes 24 and the line
    // after it 1; scrolling cells show from 1 on, and the client area is 99 long.
    GridAxis axis;
    // Start(i) for every i from 0 to count - 1.
    std::vector<std::optional<int>> starts;
    // The fixed lines come first, then the scrolling ones in view, including one that the edge
    // cuts off.
    std::vector<qint64> shown;
    // Counts scrolling cells only, and without the line after them: a cell from 75 to 98 is whole
    // in an area of 99, but not in one of 90.
    int whollyShown;
    // The scrolling cells that have room beside the fixed ones, but at least 1, even where a cell
    // of 200 meets an area of 99.
    qint64 fitting;
    // In each case here this is the count less fitting, such as 5 - 3 = 2 or 10 - 3 = 7.
    qint64 maxFirst;
    // Includes the line after the last shown cell, so it can pass the client area: 75 + 24 + 1 =
    // 100 against 99.
    qint64 cellsEnd;
    // The end of the fixed lines, held to the client area: three of them take 75, but an area of
    // 60 gives 60.
    int scrollingStart;
    Pairs cellAt;       // position, cell or -1
    Pairs firstShowing; // cell, first scrolling cell that shows it
    Pairs clamp;        // value, clamped
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

class GridAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(GridAxisTest, LaysOutItsLines) {
    const AxisCase& c = GetParam();
    const GridAxis& axis = c.axis;
    // Must stop the test on a mismatch, because the loop below indexes starts by line number.
    ASSERT_EQ(c.starts.size(), static_cast<std::size_t>(axis.count));
    for (qint64 i = 0; i < axis.count; ++i)
        EXPECT_EQ(axis.Start(i), c.starts[static_cast<std::size_t>(i)]) << "line " << i;
    // The indexes just outside the range have no start, like lines that are scrolled out of view.
    EXPECT_EQ(axis.Start(-1), std::nullopt);
    EXPECT_EQ(axis.Start(axis.count), std::nullopt);
    EXPECT_EQ(axis.Shown(), c.shown);
    EXPECT_EQ(axis.WhollyShownCount(), c.whollyShown);
    EXPECT_EQ(axis.Fitting(), c.fitting);
    EXPECT_EQ(axis.MaxFirst(), c.maxFirst);
    EXPECT_EQ(axis.CellsEnd(), c.cellsEnd);
    EXPECT_EQ(axis.ScrollingStart(), c.scrollingStart);
    // The answer is -1 on a line between cells and outside the client area: in the first case 24
    // is the line after row 0, and 99 is just past the edge.
    for (const auto& [pos, cell] : c.cellAt)
        EXPECT_EQ(axis.CellAt(pos), cell) << "at " << pos;
    // In the last case the view begins at 4 and has room for 3. Cell 8 needs 8 - 3 + 1 = 6, and
    // cell 2 lies before the view and becomes the first itself. Cell 5 is in view and cell 0 is
    // fixed, so both leave 4.
    for (const auto& [cell, first] : c.firstShowing)
        EXPECT_EQ(axis.FirstShowing(cell), first) << "to show " << cell;
    // The lower bound is the number of fixed lines, the upper one maxFirst.
    for (const auto& [value, clamped] : c.clamp)
        EXPECT_EQ(axis.Clamp(value), clamped) << "clamping " << value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridAxisTest,
    ::testing::Values(
        // The program's rows between the bars: row 3 ends exactly at the client area's edge.
        AxisCase{"TheFormsRows",
                 {5, 1, 24, 1, 1, 99},
                 {0, 25, 50, 75, std::nullopt},
                 {0, 1, 2, 3},
                 3,
                 3,
                 2,
                 100,
                 25,
                 {{0, 0}, {24, -1}, {25, 1}, {98, 3}, {99, -1}},
                 {{4, 2}, {1, 1}, {0, 1}},
                 {{0, 1}, {1, 1}, {2, 2}, {3, 2}}},
        AxisCase{"ALastRowPartlyInView",
                 {5, 1, 24, 1, 1, 90},
                 {0, 25, 50, 75, std::nullopt},
                 {0, 1, 2, 3},
                 2,
                 2,
                 3,
                 100,
                 25,
                 {{85, 3}, {89, 3}},
                 {{3, 2}, {4, 3}, {2, 1}},
                 {{4, 3}}},
        AxisCase{"LineWidthZero",
                 {5, 1, 24, 0, 1, 99},
                 {0, 24, 48, 72, 96},
                 {0, 1, 2, 3, 4},
                 3,
                 3,
                 2,
                 120,
                 24,
                 {{23, 0}, {24, 1}, {47, 1}, {48, 2}, {98, 4}},
                 {{4, 2}},
                 {{5, 2}}},
        AxisCase{"ACellLargerThanTheClientArea",
                 {5, 0, 200, 1, 0, 99},
                 {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                 {0},
                 0,
                 1,
                 4,
                 201,
                 0,
                 {{0, 0}, {98, 0}, {150, 0}},
                 {{0, 0}, {2, 2}, {4, 4}},
                 {{-3, 0}, {7, 4}}},
        AxisCase{"FixedLinesWiderThanTheClientArea",
                 {5, 3, 24, 1, 3, 60},
                 {0, 25, 50, std::nullopt, std::nullopt},
                 {0, 1, 2},
                 0,
                 1,
                 4,
                 75,
                 60,
                 {{55, 2}, {59, 2}},
                 {{1, 3}, {4, 4}},
                 {{0, 3}, {9, 4}}},
        AxisCase{"TheFirstScrollingLinePastTheFixedOnes",
                 {10, 1, 24, 1, 4, 99},
                 {0, std::nullopt, std::nullopt, std::nullopt, 25, 50, 75, std::nullopt, std::nullopt,
                  std::nullopt},
                 {0, 4, 5, 6},
                 3,
                 3,
                 7,
                 100,
                 25,
                 {{10, 0}, {30, 4}, {74, -1}, {80, 6}},
                 {{2, 2}, {5, 4}, {8, 6}, {9, 7}, {0, 4}},
                 {{0, 1}, {8, 7}}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST(GridAxisTouchedTest, GivesTheLinesWhoseCellOrFollowingLineMeetsARange) {
    const GridAxis axis{10, 1, 24, 1, 4, 99};
    EXPECT_EQ(axis.Touched(74, 74), (std::vector<qint64>{5})) << "only the line after line 5";
    EXPECT_EQ(axis.Touched(24, 25), (std::vector<qint64>{0, 4}));
    EXPECT_EQ(axis.Touched(0, 98), (std::vector<qint64>{0, 4, 5, 6}));
    EXPECT_EQ(axis.Touched(100, 200), std::vector<qint64>{});
}

struct DragCase {
    const char* name;
    GridAxis axis;
    // The cell is empty where the pointer is on a line between cells or no scrolling cell is in
    // view.
    std::vector<std::pair<qint64, std::optional<qint64>>> targets; // pointer position, cell
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class GridAxisDragTest : public ::testing::TestWithParam<DragCase> {};

// A pointer before the scrolling cells, even over a fixed one, gives the first of them in view;
// one past the end gives the last shown.
TEST_P(GridAxisDragTest, ADragSelectsUpToTheNearestScrollingCellInView) {
    for (const auto& [pos, cell] : GetParam().targets)
        EXPECT_EQ(GetParam().axis.DragTarget(pos), cell) << "at " << pos;
}

// In the second case columns 2, 3 and 4 start at 65, 130 and 195. Column 4 ends at 258 and its
// line is 259, which gives no cell, while 260 is past the end and gives 4 again.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridAxisDragTest,
    ::testing::Values(
        DragCase{"TheFormsRows",
                 {5, 1, 24, 1, 1, 99},
                 {{-10, 1}, {10, 1}, {24, std::nullopt}, {30, 1}, {60, 2}, {98, 3}, {99, 3}, {500, 3}}},
        DragCase{"ScrolledColumnsEndingBeforeTheEdge",
                 {5, 1, 64, 1, 2, 299},
                 {{-1, 2}, {70, 2}, {200, 4}, {259, std::nullopt}, {260, 4}, {270, 4}, {300, 4}}},
        DragCase{"OnlyFixedLinesInView",
                 {5, 3, 24, 1, 3, 60},
                 {{-5, std::nullopt}, {30, std::nullopt}, {70, std::nullopt}}},
        DragCase{"NoFixedLines", {10, 0, 24, 1, 3, 99}, {{-5, 3}, {0, 3}, {30, 4}, {120, 6}}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

} // namespace
