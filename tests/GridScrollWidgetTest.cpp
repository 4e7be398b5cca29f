// Scrolling the main form's grid moves what it has drawn and draws only what is left: after any
// sequence of scrolls, additions, label moves, boxes and resizes the window must show exactly what a
// paint of the whole window from scratch shows.

#include "forms/Unit1.h"
#include "tests/support/CheckedInput.h"
#include "tests/support/CityLabels.h"
#include "tests/support/MainForm.h"
#include "tests/support/ModalBox.h"
#include "tests/support/ScrollBarPart.h"
#include "tests/support/WindowPixels.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/StaticText.h"
#include "ui/StringGrid.h"

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// The steps of the cases below act on the fixture from outside it.
class GridScroll : public MainFormTest {
public:
    using MainFormTest::form;
    using MainFormTest::Window;
    using MainFormTest::WindowHandle;

    void SetUp() override {
        MainFormTest::SetUp();
        grid = form->StringGrid1;
        const char* names[] = {"Paris", "Oslo", "Rome", "Lima"};
        for (int row = 1; row <= 4; ++row)
            AddCity(row, QString::fromLatin1(names[row - 1]));
        RunQueued();
    }

    void AddCity(int row, const QString& name) {
        TypeInto(form->Row_Num, QString::number(row));
        TypeInto(form->City_name, name);
        QTest::mouseClick(form->Add_City->Widget(), Qt::LeftButton);
    }

    // Runs what the last action queued: a call posted now runs after it.
    void RunQueued() {
        bool answered = false;
        QMetaObject::invokeMethod(
            form->Widget(), [&answered] { answered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }));
        QCoreApplication::sendPostedEvents();
    }

    QAbstractScrollArea* View() const { return qobject_cast<QAbstractScrollArea*>(grid->Widget()); }
    QScrollBar* Bar(Qt::Orientation o) const {
        return o == Qt::Vertical ? View()->verticalScrollBar() : View()->horizontalScrollBar();
    }
    void ClickBar(Qt::Orientation o, QStyle::SubControl part) {
        QScrollBar* bar = Bar(o);
        QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, part));
    }
    // The middle of a cell in window coordinates, where a person clicks it.
    QPoint InWindow(int col, int row) const {
        return View()->viewport()->mapTo(Window(), grid->CellRect(col, row).ToQRect().center());
    }
    void ClickCell(int col, int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, modifiers, InWindow(col, row));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(WindowHandle(), key, modifiers);
    }
    void Wheel(QPoint angle) {
        QWidget* viewport = View()->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    }
    // Rows with text in every scrolling column, so that every scroll moves text.
    void ManyRows() {
        grid->SetRowCount(40);
        for (int row = 5; row < 40; ++row)
            for (int col = 1; col < 5; ++col)
                grid->SetCells(col, row, QStringLiteral("%1:%2").arg(col).arg(row));
    }

    // The window shows what a whole new paint shows, and the labels lie over their cells.
    void ExpectAsFreshlyPainted(const char* name) {
        RunQueued();
        // The grid's client area with the labels on it; the style animates the scroll bars' states.
        const QString difference =
            DifferenceFromAFreshPaint(Window(), QString::fromLatin1(name), AreaInWindow(View()->viewport()));
        EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
        const QString labels = CityLabelViolation(*form);
        EXPECT_TRUE(labels.isEmpty()) << labels.toStdString();
    }

    TStringGrid* grid = nullptr;
};

struct ScrollCase {
    const char* name;
    std::vector<std::function<void(GridScroll&)>> steps;
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class GridScrollTest : public GridScroll, public ::testing::WithParamInterface<ScrollCase> {
public:
    // Each step's own paints run before the next step.
    void RunSteps() {
        for (const auto& step : GetParam().steps) {
            step(*this);
            RunQueued();
        }
    }
};

TEST_P(GridScrollTest, TheWindowShowsWhatAFreshPaintShows) {
    RunSteps();
    ExpectAsFreshlyPainted(GetParam().name);
}

using Step = std::function<void(GridScroll&)>;

const Step Down = [](GridScroll& s) { s.ClickBar(Qt::Vertical, QStyle::SC_ScrollBarAddLine); };
const Step Up = [](GridScroll& s) { s.ClickBar(Qt::Vertical, QStyle::SC_ScrollBarSubLine); };
const Step Right = [](GridScroll& s) { s.ClickBar(Qt::Horizontal, QStyle::SC_ScrollBarAddLine); };
const Step Left = [](GridScroll& s) { s.ClickBar(Qt::Horizontal, QStyle::SC_ScrollBarSubLine); };
const Step PageDown = [](GridScroll& s) { s.ClickBar(Qt::Vertical, QStyle::SC_ScrollBarAddPage); };
const Step PageRight = [](GridScroll& s) { s.ClickBar(Qt::Horizontal, QStyle::SC_ScrollBarAddPage); };
const Step ManyRows = [](GridScroll& s) { s.ManyRows(); };

INSTANTIATE_TEST_SUITE_P(
    Sequences, GridScrollTest,
    ::testing::Values(
        ScrollCase{"OneRowDown", {Down}}, ScrollCase{"OneRowDownAndUp", {Down, Up}},
        ScrollCase{"AColumnSideways", {Right}}, ScrollCase{"AColumnSidewaysAndBack", {Right, Left}},
        ScrollCase{"BothAxesAtOnce", {[](GridScroll& s) {
                       s.grid->SetLeftCol(2);
                       s.grid->SetTopRow(2);
                   }}},
        ScrollCase{"APage", {ManyRows, PageDown, PageDown, PageRight}},
        ScrollCase{"RowByRowDownAndUp",
                   {ManyRows, Down, Down, Down, Down, Up, Up, Down, Right, Down, Left, Up}},
        ScrollCase{"ToTheEndAndBack",
                   {ManyRows, [](GridScroll& s) { s.ClickCell(2, 2); },
                    [](GridScroll& s) { s.Key(Qt::Key_End, Qt::ControlModifier); },
                    [](GridScroll& s) { s.Key(Qt::Key_Home, Qt::ControlModifier); }}},
        ScrollCase{"TheWheelOnBothAxes",
                   {ManyRows, [](GridScroll& s) { s.Wheel(QPoint(0, -120)); },
                    [](GridScroll& s) { s.Wheel(QPoint(-120, 0)); },
                    [](GridScroll& s) { s.Wheel(QPoint(0, 120)); },
                    [](GridScroll& s) { s.Wheel(QPoint(120, 0)); }}},
        // Row 3 is cut off by the client area's bottom edge, and its label with it.
        ScrollCase{"ALabelHalfInView",
                   {[](GridScroll& s) { s.grid->SetHeight(110); }, Down, Up, Right, Left, Down}},
        ScrollCase{"AResizeBetweenScrolls",
                   {Down, [](GridScroll& s) { s.Window()->resize(400, 330); }, Up, Right,
                    [](GridScroll& s) { s.Window()->resize(979, 563); }, Left, Down}},
        ScrollCase{"AGridResizeBetweenScrolls",
                   {ManyRows, Down, [](GridScroll& s) { s.grid->SetBounds(96, 208, 250, 100); }, Down, Right,
                    [](GridScroll& s) { s.grid->SetBounds(96, 208, 320, 120); }, Down}},
        ScrollCase{"TheSelectionAndTheFocusMoveWithTheCells",
                   {ManyRows, [](GridScroll& s) { s.ClickCell(2, 2); },
                    [](GridScroll& s) { s.ClickCell(3, 3, Qt::ShiftModifier); }, Down, Right,
                    [](GridScroll& s) { s.Key(Qt::Key_Down); }, [](GridScroll& s) { s.Key(Qt::Key_Down); },
                    [](GridScroll& s) { s.Key(Qt::Key_Down, Qt::ShiftModifier); }, Up, Left}},
        ScrollCase{"TheFocusLeavesAfterAScroll",
                   {[](GridScroll& s) { s.ClickCell(2, 3); }, Down,
                    [](GridScroll& s) { s.form->Row_Num->Widget()->setFocus(); }, Up}},
        ScrollCase{"AnAdditionBetweenScrolls",
                   {Down, [](GridScroll& s) { s.AddCity(4, QStringLiteral("Kyiv")); }, Up,
                    [](GridScroll& s) { s.AddCity(1, QStringLiteral("Bern")); }, Down}}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(GridScroll, AScrollWhileABoxIsOpenShowsWhatAFreshPaintShows) {
    TStaticText* label = dynamic_cast<TStaticText*>(grid->Objects(1, 2));
    ASSERT_TRUE(label);
    bool scrolled = false;
    const auto box =
        CaptureModalBox([&] { QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, InWindow(1, 2)); },
                        [&](QWidget* open) {
                            // The box's own loop paints the grid while it is open.
                            Down(*this);
                            RunQueued();
                            Right(*this);
                            RunQueued();
                            scrolled = grid->TopRow() == 2 && grid->LeftCol() == 2;
                            ExpectAsFreshlyPainted("WhileABoxIsOpen");
                            QTest::keyClick(open, Qt::Key_Return);
                        });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, QStringLiteral("City : Oslo"));
    EXPECT_TRUE(scrolled);
    Left(*this);
    ExpectAsFreshlyPainted("AfterABoxClosed");
}

// What the grid draws for each scroll: the row that comes into view, not the whole view; the label's
// cell in it is not drawn, since its label, following its row, already lies over it.
TEST_F(GridScroll, AOneRowScrollDrawsOnlyTheUncoveredRow) {
    std::map<std::pair<int, int>, int> drawn;
    const TDrawCellEvent draw = grid->OnDrawCell;
    grid->OnDrawCell = [&](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
        ++drawn[{col, row}];
        draw(sender, col, row, rect, state);
    };
    Down(*this);
    RunQueued();
    PaintPending(Window());
    EXPECT_EQ(drawn,
              (std::map<std::pair<int, int>, int>{{{0, 4}, 1}, {{2, 4}, 1}, {{3, 4}, 1}, {{4, 4}, 1}}));
    ExpectAsFreshlyPainted("OneRowCounted");
}

// Through the window, as a person drags: the pointer held below the grid scrolls it until the
// selection reaches row 4, and the labels follow their rows.
TEST_F(GridScroll, ADragHeldBelowTheGridReachesTheLastRow) {
    ClickCell(2, 1);
    QTest::mousePress(WindowHandle(), Qt::LeftButton, {}, InWindow(2, 1));
    QTest::mouseMove(WindowHandle(), InWindow(2, 2));
    const QRect gridOnWindow(grid->Widget()->mapTo(Window(), QPoint(0, 0)), grid->Widget()->size());
    QTest::mouseMove(WindowHandle(), QPoint(InWindow(2, 2).x(), gridOnWindow.bottom() + 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Selection() == TGridRect{2, 1, 2, 4}; }, 20000));
    EXPECT_EQ(grid->TopRow(), 2);
    QTest::mouseRelease(WindowHandle(), Qt::LeftButton, {},
                        QPoint(InWindow(2, 2).x(), gridOnWindow.bottom() + 40));
    ExpectAsFreshlyPainted("DragBelow");
}

TEST_F(GridScroll, WhatIsShownIsWhatWasPaintedNotANewRendering) {
    const QImage before = ShownPixels(Window());
    grid->SetCells(3, 1, QStringLiteral("Bonn"));
    EXPECT_TRUE(PixelDifference(ShownPixels(Window()), before).isEmpty()) << "nothing painted yet";
    PaintPending(Window());
    EXPECT_FALSE(PixelDifference(ShownPixels(Window()), before).isEmpty()) << "the write painted";
}

// With no border the client area starts at the grid's own corner, and the labels follow it there.
TEST_F(GridScroll, LabelsLieOverTheirCellsWhateverTheBorder) {
    grid->SetBorderStyle(bsNone);
    Down(*this);
    Up(*this);
    RunQueued();
    PaintPending(Window());
    TStaticText* label = dynamic_cast<TStaticText*>(grid->Objects(1, 1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->BoundsRect(), QRect(96 + 65, 208 + 25, 64, 24));
    ExpectAsFreshlyPainted("NoBorder");
}

} // namespace
