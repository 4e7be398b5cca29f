// The keyboard, the mouse, the scroll bars and the wheel.
#include "tests/StringGrid/GridFixture.h"
#include "tests/support/ScrollBarPart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace grid_test;

// ---- keyboard

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// One run of keys from the start position, current cell (1, 1) with TopRow and LeftCol 1, and the
// state expected after the last key. The states in between are not checked.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    // As (column, row), the order that the test builds from Col() and Row().
    QPoint current;
    // Left, Top, Right, Bottom in cells, both ends included: {1, 1, 2, 2} is four cells, and a
    // single cell has equal corners.
    TGridRect selection;
    int topRow;
    int leftCol;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of KeyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class StringGridKeyTest : public StringGridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(StringGridKeyTest, KeysMoveTheCurrentCellAndScrollItIntoView) {
    const KeyCase& c = GetParam();
    // The keys go straight to the view, so this test needs neither an active window nor the focus.
    for (const Key& key : c.keys)
        QTest::keyClick(view(), key.key, key.modifiers);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), c.current);
    EXPECT_EQ(grid->Selection(), c.selection);
    EXPECT_EQ(grid->TopRow(), c.topRow);
    EXPECT_EQ(grid->LeftCol(), c.leftCol);
    // The cell the keys moved to shows whole: the current cell, or the selection's far corner.
    const TGridRect& sel = c.selection;
    // On each axis, the side of the selection that differs from the current cell is the one that
    // moved. Shift+End leaves the current cell at (1, 1) with selection {1, 1, 4, 1}: Left equals
    // 1, so x is Right, 4; Top equals 1, so y is Bottom, 1. Cell (4, 1) is the one that must show
    // whole. For a single cell both sides are equal and the result is the current cell.
    const QPoint moved(sel.Left == c.current.x() ? sel.Right : sel.Left,
                       sel.Top == c.current.y() ? sel.Bottom : sel.Top);
    const TRect shown = grid->CellRect(moved.x(), moved.y());
    // 64 x 24 is a full cell without its grid line.
    EXPECT_EQ(shown.Width(), 64);
    EXPECT_EQ(shown.Height(), 24);
}

const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;

// The view holds the fixed row and three whole rows, so row 4 needs TopRow 2: three presses of
// Down get there and a fourth finds no further row. Column 4 likewise needs LeftCol 2. The lambda
// turns the name into part of the test's name, so names must be unique and made of letters and
// digits.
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

// Covers text as well as the keys that commonly open, confirm or clear an editor. Cell (2, 1) is
// checked too, in case the typing landed beside the current cell, and the position shows that
// Return did not move on.
TEST_F(StringGridTest, TypingChangesNoCell) {
    grid->SetCells(1, 1, "Paris");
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
    // The two calls chain the order before, grid, after. One call alone would leave the other
    // neighbour to the order in which the widgets were created.
    QWidget::setTabOrder(before, view());
    QWidget::setTabOrder(view(), after);
    before->show();
    after->show();
    parent->Widget()->activateWindow();
    // hasFocus() is true only in the active window, so the activation has to be waited for before
    // the focus can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
    view()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->hasFocus(); }));
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    view()->setFocus();
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    QTest::keyClick(view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // Tab went to the widgets and was not also taken as a move between cells.
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
}

TEST_F(StringGridTest, TabStopDecidesWhetherTabReachesTheGrid) {
    // StrongFocus is TabFocus and ClickFocus together, so turning the tab stop off takes away the
    // Tab key and still lets a click focus the grid.
    EXPECT_EQ(view()->focusPolicy(), Qt::StrongFocus);
    grid->SetTabStop(false);
    EXPECT_EQ(view()->focusPolicy(), Qt::ClickFocus);
}

// ---- the press on the current cell

struct ActivationCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Presses that the key repeats while it is held, after the first.
    int repeats;
    // Whether the key is the press on the current cell: OnCellActivate once, and the key kept.
    bool activates;
};

// Keeps failing cases readable, as the overload for KeyCase does, and is found in the same way.
void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

// Counts the presses of one key that reach a widget.
class KeyPressCounter : public QObject {
public:
    // The filter watches the widget from construction on. Qt drops it when this object is
    // destroyed, so nothing has to be removed by hand.
    KeyPressCounter(QWidget* widget, Qt::Key key)
        : key_(key) {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Auto-repeated presses have the same event type and are counted as well. Releases and the
        // ShortcutOverride that can precede a press are other types and are not.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_)
            ++count;
        // False lets the event go on to the widget, so counting does not change what happens to
        // the key.
        return false;
    }

private:
    Qt::Key key_;
};

class StringGridActivationTest : public StringGridTest,
                                 public ::testing::WithParamInterface<ActivationCase> {};

// The keys are sent to the window, not to the view as in the tests above, so that they take Qt's
// own way: to the focus widget first, then up to its parent if that widget ignores them. The grid
// must therefore hold the focus first.
TEST_P(StringGridActivationTest, EnterOrSpaceAloneActivatesTheCurrentCellOncePerPress) {
    const ActivationCase& c = GetParam();
    parent->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
    view()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->hasFocus(); }));
    // A cell other than the start cell, so that the position recorded by the handler shows it was
    // raised for the current cell and not for a default one.
    grid->SetCol(2);
    grid->SetRow(3);
    std::vector<std::pair<TObject*, QPoint>> raised;
    grid->OnCellActivate = [&](TObject* sender) {
        // The position is read while the event is being raised, so it shows what a handler would
        // see.
        raised.emplace_back(sender, QPoint(grid->Col(), grid->Row()));
    };
    const KeyPressCounter atParent(parent->Widget(), c.key);
    QWindow* window = parent->Widget()->windowHandle();
    QTest::keyPress(window, c.key, c.modifiers);
    // A held key arrives as further presses without a release between them; the last argument
    // marks them as auto-repeats. HeldReturn makes 1 + 3 = 4 presses and one release.
    for (int i = 0; i < c.repeats; ++i)
        QTest::simulateEvent(window, true, c.key, c.modifiers, QString(), true);
    QTest::keyRelease(window, c.key, c.modifiers);
    using Raised = std::vector<std::pair<TObject*, QPoint>>;
    const Raised once{{grid, QPoint(2, 3)}};
    EXPECT_EQ(raised, c.activates ? once : Raised{});
    // A key that the grid uses must not reach the parent, repeats included: HeldReturn raises the
    // event once and still counts 0 here. A key that it does not use goes on with each press, so
    // ShiftReturn counts 1 + 0 = 1.
    EXPECT_EQ(atParent.count, c.activates ? 0 : 1 + c.repeats) << "presses the grid left to its parent";
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 3));
    // The parentheses are needed because the macro would take the commas inside the braces as
    // separators of its arguments.
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StringGridActivationTest,
    ::testing::Values(ActivationCase{"Return", Qt::Key_Return, {}, 0, true},
                      ActivationCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 0, true},
                      ActivationCase{"Space", Qt::Key_Space, {}, 0, true},
                      ActivationCase{"HeldReturn", Qt::Key_Return, {}, 3, true},
                      ActivationCase{"HeldSpace", Qt::Key_Space, {}, 3, true},
                      ActivationCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, 0, false},
                      ActivationCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, 0, false},
                      ActivationCase{"AltSpace", Qt::Key_Space, Qt::AltModifier, 0, false},
                      ActivationCase{"Escape", Qt::Key_Escape, {}, 0, false},
                      ActivationCase{"F2", Qt::Key_F2, {}, 0, false}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

TEST_F(StringGridTest, CellActivateMayBeBoundByName) {
    int raised = 0;
    // std::any keeps the exact type put into it, so the lambda is wrapped in TNotifyEvent first;
    // otherwise the any would hold the lambda's own type.
    grid->BindEvent("OnCellActivate", std::any(TNotifyEvent([&](TObject*) { ++raised; })));
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(raised, 1);
}

// ---- mouse

TEST_F(StringGridTest, APressMakesTheCellUnderTheMouseCurrent) {
    // Mouse events of a scroll area arrive at its viewport, and CellRect and MouseToCell use the
    // same coordinates, so the centre of a cell can be clicked without conversion.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 3));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
    EXPECT_EQ(grid->MouseToCell(CenterOf(2, 3)), QPoint(2, 3));
}

TEST_F(StringGridTest, APressTakesTheFocus) {
    QLineEdit* other = FocusElsewhere();
    ASSERT_TRUE(other->hasFocus());
    // The click enters at the window and Qt looks up the widget under it, hence the mapping from
    // the viewport to the parent.
    QTest::mouseClick(parent->Widget()->windowHandle(), Qt::LeftButton, {},
                      viewport()->mapTo(parent->Widget(), CenterOf(2, 2)));
    EXPECT_TRUE(view()->hasFocus());
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 2));
}

TEST_F(StringGridTest, PressesOnFixedCellsAndGridLinesChangeNothing) {
    const TRect cell = grid->CellRect(2, 2);
    // Right is exclusive, so it is the first pixel after the cell, where the line lies. With
    // 64-pixel cells and 1-pixel lines, column 2 covers 130 to 193 and the line is at x = 194.
    const QPoint onLine(cell.Right, cell.Top + 5); // the line right of column 2
    for (const QPoint point : {CenterOf(0, 2), CenterOf(2, 0), CenterOf(0, 0), onLine}) {
        SCOPED_TRACE(testing::Message() << "at " << point.x() << "," << point.y());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    }
    // (-1, -1) stands for no cell, and a line belongs to none.
    EXPECT_EQ(grid->MouseToCell(onLine), QPoint(-1, -1));
}

TEST_F(StringGridTest, APressOnACutOffCellScrollsItIntoView) {
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++notices;
    };
    // Column 4 starts at 4 * 65 = 260 and would need 324 pixels of a control 320 wide. After the
    // scroll it starts at 195, so the click's release, at its old place, is past the last column
    // and must not disturb the new current cell.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(4, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(4, 2));
    EXPECT_EQ(grid->LeftCol(), 2);
    EXPECT_EQ(grid->CellRect(4, 2).Width(), 64);
    EXPECT_EQ(notices, 1);
}

TEST_F(StringGridTest, ADragSelectsARectangle) {
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(2, 2));
    QTest::mouseMove(viewport(), CenterOf(3, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(3, 2));
    // The pressed cell is the anchor and stays current, while the opposite corner follows the
    // pointer.
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    // A move after the release selects nothing more.
    QTest::mouseMove(viewport(), CenterOf(3, 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));

    // Backwards, onto the fixed column: the selection stops at the first scrolling column.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(3, 3));
    QTest::mouseMove(viewport(), CenterOf(0, 1));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(0, 1));
    // The corners are put in order although the drag ran up and to the left: anchor (3, 3) and end
    // (1, 1) give {1, 1, 3, 3}.
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(3, 3));
}

// Columns and rows are always given in the order (column, row), as in the other cases.
struct AutoScrollCase {
    const char* name;
    int rowCount;
    QPoint startTopLeft; // (LeftCol, TopRow) before the drag
    Cell pressed;
    // Where the pointer is held, from the client area's edges: -1 before the first, +1 past the
    // last, 0 over the pressed cell.
    int across;
    int down;
    // What the held drag must reach: from the pressed cell to the last or first scrolling cell on
    // each axis the pointer has left.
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
    // The order matters: a TopRow of 27 exists only once there are 30 rows, and the handler is set
    // after the start position so that steps holds just the drag's own scrolls.
    grid->SetRowCount(c.rowCount);
    grid->SetLeftCol(c.startTopLeft.x());
    grid->SetTopRow(c.startTopLeft.y());
    std::vector<QPoint> steps;
    grid->OnTopLeftChanged = [&](TObject*) { steps.emplace_back(grid->LeftCol(), grid->TopRow()); };

    // Taken after the start position is set, since the rectangle of a cell depends on LeftCol and
    // TopRow.
    const QPoint pressed = CenterOf(c.pressed.first, c.pressed.second);
    const QRect client(QPoint(0, 0), grid->ClientRect().size());
    const int outside = 10;
    // On an axis with 0 the pointer keeps the pressed cell's coordinate, so only the other axis
    // scrolls. PastTheTop holds it at y = -10 above the middle of column 2.
    const QPoint held(c.across < 0   ? -outside
                      : c.across > 0 ? client.width() + outside
                                     : pressed.x(),
                      c.down < 0   ? -outside
                      : c.down > 0 ? client.height() + outside
                                   : pressed.y());
    QTest::mousePress(viewport(), Qt::LeftButton, {}, pressed);
    QTest::mouseMove(viewport(), held);
    // qWaitFor runs the event loop, which the timer needs in order to tick. The button stays down
    // until both the selection and the view have arrived. The long limit is for DownAManyRowGrid,
    // which takes 27 - 1 = 26 single steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Selection() == c.selection; }, 20000))
        << "selection " << grid->Selection().Left << "," << grid->Selection().Top << " - "
        << grid->Selection().Right << "," << grid->Selection().Bottom;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QPoint(grid->LeftCol(), grid->TopRow()) == c.endTopLeft; }, 20000));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, held);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(c.pressed.first, c.pressed.second));
    // A steady scroll: one line at a time on each axis the pointer has left.
    QPoint previous = c.startTopLeft;
    // Starting from startTopLeft also checks the first step. A jump from row 1 to row 3 would give
    // a difference of 2 and fail.
    for (const QPoint step : steps) {
        EXPECT_LE(std::abs(step.x() - previous.x()), 1) << "from " << previous.x() << " to " << step.x();
        EXPECT_LE(std::abs(step.y() - previous.y()), 1) << "from " << previous.y() << " to " << step.y();
        previous = step;
    }
    // After the loop this is the last position reported, so the final scroll was announced and
    // nothing moved beyond it.
    EXPECT_EQ(previous, c.endTopLeft);
}

// With 30 rows the last three, 27 to 29, fill the view, so TopRow ends at 27. UpAManyRowGrid has
// the pointer outside on both axes, but LeftCol is already 1, so only the rows scroll while the
// selection still reaches column 1.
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
    // The timer may have gone past 3 by the time the wait ends, so the real TopRow is read
    // afterwards and the expectations are built on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->TopRow() >= 3; }, 20000));
    // Back inside: the selection goes back to the cell under the pointer and the view stays.
    const int top = grid->TopRow();
    QTest::mouseMove(viewport(), CenterOf(2, top + 1));
    // The anchor, row 1, has scrolled out of view and still bounds the selection. With TopRow 3
    // the pointer is on row 4 and the selection is {2, 1, 2, 4}.
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 2, top + 1}));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(2, top + 1));
    // A move without the button scrolls nothing.
    QTest::mouseMove(viewport(), QPoint(CenterOf(2, top + 1).x(), grid->ClientRect().height() + 10));
    EXPECT_EQ(grid->TopRow(), top);
}

TEST_F(StringGridTest, ADragRepaintsTheSelectionsChange) {
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(1, 2));
    // Paints still pending from the first part of the drag are done by the time the sentinel is
    // drawn. Without this wait they would be counted after Forget().
    WriteSentinelAndWait(Sentinel);
    Forget();
    QTest::mouseMove(viewport(), CenterOf(2, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    WriteSentinelAndWait(Sentinel);
    const std::map<Cell, int> drawn = DrawnCells();
    // The selection grows from column 1 to columns 1 and 2, so these two cells are the ones that
    // changed. On a map, count() only tells whether the cell was drawn; how often is checked
    // below.
    for (const Cell& cell : {Cell{2, 1}, Cell{2, 2}})
        EXPECT_EQ(drawn.count(cell), 1u) << cell.first << "," << cell.second;
    for (const auto& [cell, count] : drawn) {
        EXPECT_EQ(count, 1);
        // Cells that were already selected may be drawn again, but not the fixed cells or those
        // outside the selection, such as column 3 below its header.
        const bool inSelection = cell.first >= 1 && cell.first <= 2 && cell.second >= 1 && cell.second <= 2;
        EXPECT_TRUE(inSelection || cell == Sentinel) << cell.first << "," << cell.second << " did not change";
    }
}

TEST_F(StringGridTest, WithoutRangeSelectADragMovesTheCurrentCell) {
    // Clears this one option and keeps the others. Drags and Shift then move the current cell, so
    // the selection stays a single cell: (3, 2) after the drag, (3, 3) after Shift+Down.
    grid->SetOptions(grid->Options() & ~TGridOptions(goRangeSelect));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, CenterOf(1, 1));
    QTest::mouseMove(viewport(), CenterOf(3, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, CenterOf(3, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(3, 2));
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 2, 3, 2}));
    QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(StringGridTest, AShiftPressExtendsTheSelection) {
    // No press came before this one, so the anchor is the cell that is current at the start, (1,
    // 1).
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
    // The bar's value is TopRow itself. It starts at 1 because row 0 is fixed, and ends at 2
    // because rows 2 to 4 then fill the view; columns work out the same way.
    EXPECT_EQ(vertical->minimum(), 1);
    EXPECT_EQ(vertical->maximum(), 2);
    EXPECT_EQ(horizontal->maximum(), 2);

    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(grid->TopRow(), 2);
    // A column takes 64 + 1 pixels and a row 24 + 1. With TopRow 2, row 4 is the third row under
    // the fixed one, so its top is 3 * 25 = 75, and column 1 starts at 65.
    EXPECT_EQ(grid->CellRect(1, 4), (TRect{65, 75, 129, 99}));
    EXPECT_EQ(notices, 1);
    // At the end a further click changes nothing.
    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(notices, 1);
    QTest::mouseClick(vertical, Qt::LeftButton, {}, ScrollBarPart(vertical, QStyle::SC_ScrollBarSubLine));
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 2);

    // A page is cut short at the bar's maximum, so LeftCol goes from 1 to 2 only.
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, ScrollBarPart(horizontal, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(grid->LeftCol(), 2);
    EXPECT_EQ(grid->CellRect(4, 1), (TRect{195, 25, 259, 49}));
    // A cell scrolled out of view has an empty rectangle.
    EXPECT_EQ(grid->CellRect(1, 1), TRect());
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 1)) << "scrolling moves no current cell";
}

TEST_F(StringGridTest, TheBarsFollowScrollingFromTheKeyboard) {
    // Goes to cell (4, 4), which shows whole only with TopRow and LeftCol at 2. The bars must take
    // over a scroll that they did not start.
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->verticalScrollBar()->value(), 2);
    EXPECT_EQ(view()->horizontalScrollBar()->value(), 2);
}

TEST_F(StringGridTest, TheWheelScrollsRows) {
    int notices = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++notices; };
    const auto turn = [&](int angle) {
        const QPoint at = CenterOf(2, 2);
        // Only the angle is given, with an empty pixel delta, as an ordinary mouse wheel reports.
        // Negative angles turn the wheel towards the user, which scrolls down.
        QWheelEvent wheel(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
    };
    // Qt counts 120 for one notch. TopRow runs from 1 to 2 here, so one notch down reaches the
    // end.
    turn(-120);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(notices, 1);
    // Half notches add up: the first 60 moves nothing and raises no event, and the second
    // completes 120 and scrolls back. That makes two notices for three turns.
    turn(60);
    EXPECT_EQ(grid->TopRow(), 2) << "half a notch";
    turn(60);
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_EQ(notices, 2);
}

} // namespace
