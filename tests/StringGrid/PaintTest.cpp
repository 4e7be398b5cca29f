// Which cells the grid draws, with which states, and what a paint shows.
#include "tests/StringGrid/GridFixture.h"
#include "tests/support/WindowPixels.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <functional>
#include <string>

namespace {

using namespace grid_test;

// ---- which cells are drawn

TEST_F(StringGridTest, TheFirstPaintDrawsEveryCellInViewOnce) {
    EXPECT_EQ(DrawnCells(), Once({0, 1, 2, 3, 4}, {0, 1, 2, 3}));
}

// What a case of the table below may do to the grid.
struct Scene {
    TStringGrid& grid;
    QWidget* viewport;
    // Lays an opaque control above the grid over a rectangle of its client area.
    std::function<QWidget*(const QRect&)> cover;
};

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

TEST_P(StringGridDrawTest, DrawsExactlyTheCellsThatNeedIt) {
    const DrawCase& c = GetParam();
    Scene scene{*grid, viewport(), [this](const QRect& rect) { return Cover(rect); }};
    Forget();
    c.act(scene);
    WriteSentinelAndWait(Sentinel);
    std::map<Cell, int> expected = c.expected;
    // A case that waits for the next paint has its cells drawn in one pass with the sentinel.
    expected[Sentinel] = c.paintsAtOnce ? expected[Sentinel] + 1 : 1;
    EXPECT_EQ(DrawnCells(), expected);
    for (const DrawCall& call : draws) {
        SCOPED_TRACE(testing::Message() << "cell " << call.col << "," << call.row);
        // The event names the cell that now lies at the drawn place.
        const TRect shown = grid->CellRect(call.col, call.row);
        EXPECT_EQ(call.rect.Left, shown.Left);
        EXPECT_EQ(call.rect.Top, shown.Top);
    }
}

TObject someObject;

std::map<Cell, int> Except(std::map<Cell, int> cells, Cell left_out) {
    cells.erase(left_out);
    return cells;
}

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
                     s.grid.SetCells(2, 5, "Paris");
                     s.grid.SetObjects(1, 1048575, &someObject);
                 },
                 {}},
        DrawCase{"WriteUnderAnOpaqueControl",
                 [](Scene& s) {
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     s.grid.SetCells(2, 2, "Paris");
                 },
                 {}},
        DrawCase{"RepaintWithACellWhollyCovered",
                 [](Scene& s) {
                     s.cover(s.grid.CellRect(2, 2).ToQRect().adjusted(-1, -1, 1, 1));
                     s.viewport->update();
                 },
                 Except(AllInView, {2, 2})},
        DrawCase{"RepaintNowWithACellWhollyCovered",
                 [](Scene& s) {
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     s.viewport->repaint();
                 },
                 Except(AllInView, {2, 2}), true},
        // Rendering elsewhere leaves out no sibling by itself; the grid does.
        DrawCase{"GrabWithACellWhollyCovered",
                 [](Scene& s) {
                     s.cover(s.grid.CellRect(2, 2).ToQRect());
                     (void)s.viewport->grab();
                 },
                 Except(AllInView, {2, 2}), true},
        DrawCase{"RepaintWithACellPartlyCovered",
                 [](Scene& s) {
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
                     s.grid.SetTopRow(2);
                 },
                 Once({0, 1, 2, 3, 4}, {4})},
        DrawCase{"ScrollDownAndBack",
                 [](Scene& s) {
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
                     s.viewport->repaint(place);
                     s.grid.SetTopRow(2);
                 },
                 [] {
                     std::map<Cell, int> cells = Except(Once({0, 1, 2, 3, 4}, {4}), {2, 4});
                     cells[{2, 3}] = 1;
                     return cells;
                 }()},
        DrawCase{"ScrollUnderAWhollyCoveredUncoveredStrip",
                 [](Scene& s) {
                     // The uncovered strip of row 4 is hidden at column 2: that cell is not drawn.
                     s.cover(QRect(130, 75, 64, 24));
                     s.grid.SetTopRow(2);
                 },
                 Except(Once({0, 1, 2, 3, 4}, {4}), {2, 4})}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(StringGridTest, StatesTellFixedSelectedAndFocusedCells) {
    parent->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent->Widget()));
    view()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->hasFocus(); }));
    // Select (1, 1) to (2, 2) from the keyboard; the current cell stays at (1, 1).
    QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 2}));

    const auto statesAfterRepaint = [&] {
        Forget();
        viewport()->repaint();
        std::map<Cell, TGridDrawState> states;
        for (const DrawCall& call : draws)
            states[{call.col, call.row}] = call.state;
        return states;
    };
    std::map<Cell, TGridDrawState> states = statesAfterRepaint();
    ASSERT_EQ(states.size(), 20u);
    for (const auto& [cell, state] : states) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.first << "," << cell.second);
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
    EXPECT_EQ(states[Cell(1, 1)], TGridDrawState(gdSelected));
    EXPECT_EQ(states[Cell(0, 1)], TGridDrawState(gdFixed));
}

TEST_F(StringGridTest, FocusChangesRedrawOnlyTheCurrentCell) {
    QLineEdit* other = FocusElsewhere();
    ASSERT_TRUE(other->hasFocus());
    WriteSentinelAndWait(Sentinel);

    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focus in" : "focus out");
        Forget();
        (focused ? static_cast<QWidget*>(view()) : other)->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells().count({1, 1}) > 0; }));
        WriteSentinelAndWait(Sentinel);
        EXPECT_EQ(DrawnCells(), (std::map<Cell, int>{{{1, 1}, 1}, {Sentinel, 1}}));
        const auto call = std::find_if(draws.begin(), draws.end(),
                                       [](const DrawCall& d) { return d.col == 1 && d.row == 1; });
        ASSERT_NE(call, draws.end());
        EXPECT_EQ(call->state.testFlag(gdFocused), focused);
    }
}

TEST_F(StringGridTest, AFailureInsideTheDrawHandlerIsReportedAndThePaintGoesOn) {
    std::vector<QString> reports;
    Application->OnException = [&](TObject*, const Exception& e) { reports.push_back(e.Message()); };
    grid->OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        draws.push_back({col, row, rect, state});
        if (col == 2 && row == 2)
            throw EInvalidCast(QString::fromUtf16(SInvalidCast));
    };
    Forget();
    viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnCells().size() == 20; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<QString>{QStringLiteral("Invalid class typecast")});
    EXPECT_EQ(DrawnCells(), Once({0, 1, 2, 3, 4}, {0, 1, 2, 3}));
}

// ---- what a paint draws

class StringGridPixelTest : public StringGridTest {
protected:
    QImage Shot() const { return viewport()->grab().toImage(); }
    // Whether any pixel of rect in image differs from colour.
    static bool AnyOtherThan(const QImage& image, const QRect& rect, const QColor& colour) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixel(x, y) != colour.rgb())
                    return true;
        return false;
    }
};

TEST_F(StringGridPixelTest, CellsShowTheirColoursLinesAndEdges) {
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(FocusElsewhere()->hasFocus());
    const QImage image = Shot();
    const QRect fixedCell = grid->CellRect(0, 1).ToQRect();
    const QRect plainCell = grid->CellRect(1, 1).ToQRect();
    const QRect selectedCell = grid->CellRect(3, 2).ToQRect();
    EXPECT_EQ(image.pixel(fixedCell.center()), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.center()), ToQColor(clWindow).rgb());
    EXPECT_EQ(image.pixel(selectedCell.center()), ToQColor(clHighlight).rgb());
    // The raised edge of a fixed cell: light above and left, dark below and right.
    EXPECT_EQ(image.pixel(fixedCell.left() + 5, fixedCell.top()),
              QGuiApplication::palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(fixedCell.left(), fixedCell.top() + 5),
              QGuiApplication::palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(fixedCell.left() + 5, fixedCell.bottom()),
              QGuiApplication::palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(fixedCell.right(), fixedCell.top() + 5),
              QGuiApplication::palette().color(QPalette::Dark).rgb());
    // A 1-pixel line follows each column and row: dark between fixed cells, light between the others.
    EXPECT_EQ(image.pixel(fixedCell.right() + 1, fixedCell.center().y()), ToQColor(clWindowText).rgb());
    EXPECT_EQ(image.pixel(plainCell.right() + 1, plainCell.center().y()), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.center().x(), plainCell.bottom() + 1), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(image.pixel(plainCell.right() + 2, plainCell.center().y()), ToQColor(clWindow).rgb());
}

TEST_F(StringGridPixelTest, TextStartsTwoPixelsInsideItsCellAndStaysInIt) {
    grid->SetCells(2, 2, QString(40, u'W'));
    const QImage image = Shot();
    const QRect cell = grid->CellRect(2, 2).ToQRect();
    const QColor background = ToQColor(clWindow);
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
    EXPECT_GT(inkWidth("<b>W</b>"), inkWidth("&W"));
}

TEST_F(StringGridPixelTest, WithoutDefaultDrawingOnlyTheHandlerDraws) {
    grid->SetCells(2, 2, QString(40, u'W'));
    grid->SetDefaultDrawing(false);
    Forget();
    const QImage image = Shot();
    EXPECT_FALSE(AnyOtherThan(image, grid->CellRect(2, 2).ToQRect(), ToQColor(clWindow)));
    EXPECT_EQ(DrawnCells(), AllInView) << "the event still comes for every cell";
}

// With nothing over the grid Qt moves the shown pixels itself and repaints only the uncovered strip;
// what the window shows must still be what a paint from scratch shows.
struct MovedScrollCase {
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
    grid->SetRowCount(40);
    grid->SetColCount(12);
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 12; ++col)
            grid->SetCells(col, row,
                           GetParam().text.isEmpty() ? QStringLiteral("%1.%2").arg(col).arg(row)
                                                     : GetParam().text);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CenterOf(2, 2));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, CenterOf(3, 3));
    WriteSentinelAndWait(Sentinel);
    GetParam().act(*grid);
    WriteSentinelAndWait(Sentinel);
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
                                          g.SetCells(2, 3, "Rome");
                                          g.SetTopRow(2);
                                          g.SetCells(3, 2, "Oslo");
                                      }},
                      MovedScrollCase{"TheCurrentCellMovesDown",
                                      [](TStringGrid& g) {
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

} // namespace
