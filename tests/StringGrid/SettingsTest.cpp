// The cell store, writes that change nothing, and the settings, by setter and by name.
#include "tests/StringGrid/GridFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <any>
#include <functional>
#include <string>

namespace {

using namespace grid_test;

// ---- the store

TEST_F(StringGridTest, TextAndObjectOfACellAreIndependent) {
    TObject city;
    TObject other;
    grid->SetCells(1, 2, "Paris");
    grid->SetObjects(1, 2, &city);
    EXPECT_EQ(grid->Cells(1, 2), "Paris");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    // Each write from here on changes one half of the cell and the check after it reads the other
    // half, so a store that reset the whole cell on a write would fail.
    grid->SetCells(1, 2, "Rome");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    grid->SetObjects(1, 2, &other);
    EXPECT_EQ(grid->Cells(1, 2), "Rome");
    grid->SetObjects(1, 2, nullptr);
    EXPECT_EQ(grid->Cells(1, 2), "Rome");
    EXPECT_EQ(grid->Objects(1, 2), nullptr);
    // An empty text must not drop the cell: the object set next to it has to stay readable. Above
    // it was the other way round, a text beside a null object.
    grid->SetCells(1, 2, "");
    grid->SetObjects(1, 2, &city);
    EXPECT_EQ(grid->Cells(1, 2), "");
    EXPECT_EQ(grid->Objects(1, 2), &city);
    // (2, 2) shares the row of the written cell and (1, 3) its column, so a write that spilled
    // over, or swapped column and row, would show in one of them.
    EXPECT_EQ(grid->Cells(2, 2), "") << "a neighbour is untouched";
    EXPECT_EQ(grid->Objects(1, 3), nullptr);
}

TEST_F(StringGridTest, RowsUpToTheStoresEndAreKeptAlsoPastRowCount) {
    TObject city;
    // With five rows, 0 is the fixed row, 4 the last and 5 the first past RowCount. 1048575 is the
    // last row the store takes: 1048576 is refused in the address cases below.
    for (const int row : {0, 4, 5, 1000, 1048575}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QString text = QStringLiteral("City %1").arg(row);
        // Text goes to column 2 and the object to column 1 of the same row. Reading both columns
        // both ways then proves that neither half leaks into the other column.
        grid->SetCells(2, row, text);
        grid->SetObjects(1, row, &city);
        EXPECT_EQ(grid->Cells(2, row), text);
        EXPECT_EQ(grid->Objects(1, row), &city);
        EXPECT_EQ(grid->Cells(1, row), "");
        EXPECT_EQ(grid->Objects(2, row), nullptr);
    }
}

TEST_F(StringGridTest, TheGridOwnsNoneOfItsObjects) {
    // A grid serves as the object because its ColCount can be read back later. It has no owner, so
    // the unique_ptr alone frees it; if the grid under test freed it too, it would be deleted
    // twice.
    auto city = std::make_unique<TStringGrid>(nullptr);
    grid->SetObjects(1, 1, city.get());
    // The grid goes before the fixture's teardown, and the member is set to null because it would
    // dangle otherwise.
    delete grid;
    grid = nullptr;
    EXPECT_EQ(city->ColCount(), 5) << "still alive after the grid is gone";
}

// An address outside the grid or its store, with the message that all four accessors must give for
// it. The message names the index at fault, so (5, 1) gives 5 and (1, -1) gives -1.
struct RefusalCase {
    int col;
    int row;
    const char* message;
};

class StringGridRefusalTest : public StringGridTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StringGridRefusalTest, ABadAddressIsRefusedBeforeAnythingIsStored) {
    const RefusalCase& c = GetParam();
    TObject city;
    // A text in a good cell, so that a refused write landing there would be noticed.
    grid->SetCells(1, 1, "kept");
    Forget();
    // Fails when the call returns or when the message differs. An exception that is no EListError
    // is not caught here and leaves the test, which GoogleTest reports as a failure.
    const auto expectRefusal = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    };
    expectRefusal([&] { grid->SetCells(c.col, c.row, "Paris"); });
    expectRefusal([&] { grid->SetObjects(c.col, c.row, &city); });
    // Reading has to refuse as well: an empty text or a null object as the answer would hide the
    // bad address from the caller.
    expectRefusal([&] { (void)grid->Cells(c.col, c.row); });
    expectRefusal([&] { (void)grid->Objects(c.col, c.row); });
    EXPECT_EQ(grid->Cells(1, 1), "kept");
    // Not wrapped or cut into the nearest row either.
    if (c.col >= 0 && c.col < 5) {
        // Rows a bad index could end up in: -1 cut to 0 or wrapped to the end, 1048576 wrapped to
        // 0 or cut to the last row. Column 1 row 1 holds "kept" from above, the other places
        // nothing. Columns outside 0 to 4 skip this, since reading them would be refused again.
        for (const int row : {0, 1, TStringGrid::MaxRow}) {
            EXPECT_EQ(grid->Cells(c.col, row), row == 1 && c.col == 1 ? "kept" : "") << "row " << row;
            EXPECT_EQ(grid->Objects(c.col, row), nullptr) << "row " << row;
        }
    }
    // A column the grid gains later holds nothing from the refused writes.
    grid->SetColCount(7);
    // This lets through the cases whose column was the fault, 5 and 6, which exist now that there
    // are seven columns. A bad row or a negative column stays bad, and reading it would throw.
    if (c.col >= 0 && c.col < 7 && c.row >= 0 && c.row <= TStringGrid::MaxRow) {
        EXPECT_EQ(grid->Cells(c.col, c.row), "");
        EXPECT_EQ(grid->Objects(c.col, c.row), nullptr);
    }
}

// The smallest int is written as a subtraction because the literal 2147483648 does not fit an int
// and the minus sign is applied to it afterwards.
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
    // Shrinking to four columns drops column 4 and its text, and growing back to five brings an
    // empty column 4. Column 3 is inside both counts and keeps its text.
    grid->SetColCount(4);
    grid->SetColCount(5);
    EXPECT_EQ(grid->Cells(4, 1), "");
    EXPECT_EQ(grid->Cells(3, 1), "kept");
}

// ---- writes that change nothing

TEST_F(StringGridTest, WritesThatFindTheirValueInPlaceRepaintNothing) {
    TObject city;
    grid->SetCells(2, 2, "Paris");
    grid->SetObjects(1, 2, &city);
    // Lets the paints of the two writes above happen now. Forget then clears them from the record,
    // so what is counted later comes from the calls below.
    WriteSentinelAndWait(Sentinel);
    Forget();
    // The calls down to the sentinel hand over values the grid already holds, the ones a new grid
    // starts with or the ones written above. A setter that asked for an update without comparing
    // first would add draws.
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
    // The same rule through the path by name: the JSON value is converted first and has to compare
    // equal to the setting in place.
    grid->SetProperty("ColCount", 5);
    grid->SetProperty("Options", QJsonArray{"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                            "goRangeSelect"});
    grid->SetProperty("Color", "clWindow");
    WriteSentinelAndWait(Sentinel);
    EXPECT_EQ(DrawnCells(), (std::map<Cell, int>{{Sentinel, 1}}));
    // The cell counts alone would miss a paint that draws no cell, so the paint events are counted
    // too. The single one is the sentinel's.
    EXPECT_EQ(paints->paints, 1);
}

TEST_F(StringGridTest, AChangedSettingRepaintsTheCells) {
    Forget();
    // The new colour differs from the default clBtnFace. Although it concerns the fixed cells, all
    // cells in view are drawn again, each once, in one pass with the sentinel's write.
    grid->SetFixedColor(clWindow);
    WriteSentinelAndWait(Sentinel);
    EXPECT_EQ(DrawnCells(), AllInView);
}

// ---- settings

TEST_F(StringGridTest, ANewGridHasTheProgramsSettings) {
    // No owner, no parent and never shown, so these values come from construction alone and not
    // from the fixture's setup.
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
    // With one fixed column and one fixed row, (1, 1) is the first cell that scrolls; the current
    // cell, the selection and the view all start there.
    EXPECT_EQ(QPoint(fresh.Col(), fresh.Row()), QPoint(1, 1));
    EXPECT_EQ(fresh.Selection(), (TGridRect{1, 1, 1, 1}));
    EXPECT_EQ(fresh.Cells(4, 4), "");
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
    // The list replaces the whole set of options: the two fixed-line options and goHorzLine, on by
    // default, are off afterwards.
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
    // A 50-pixel column and its 2-pixel line make a step of 52, so column 2 starts at 104 and ends
    // at 154. With no fixed row, row 0 starts at the very top.
    EXPECT_EQ(grid->CellRect(2, 0), (TRect{104, 0, 154, 20}));
    // The current cell began at (1, 1), but column 1 is fixed now and row 0 is not, so it starts
    // again at the first scrolling cell, (2, 0).
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(2, 0));
}

// A setting by name with a JSON value that must be refused, and the whole message expected.
struct BadSetting {
    const char* name;
    QJsonValue value;
    const char* message;
};

// GoogleTest finds this overload by the argument's type and prints the setting's name in place of
// the raw bytes of the struct.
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
    // A refusal must leave the grid as it was. The options matter for the list "goVertLine",
    // "goEditing": its first name is good, so applying names one by one would change them before
    // the bad one is met.
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->Options(),
              TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect));
}

// Types are not converted: "5" is no whole number and 1 is no truth value. Five fixed columns of
// five are refused because at least one column has to scroll.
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
                   "TStringGrid: Font must be an object with a Name text and a whole-number Height"},
        // Whole numbers, but taller than any row can be.
        BadSetting{"Font", QJsonObject{{"Name", "Arial"}, {"Height", 32768}},
                   "TStringGrid: Font.Height must be a whole number from -32767 to 32767"},
        BadSetting{"Font", QJsonObject{{"Name", "Arial"}, {"Height", -40000}},
                   "TStringGrid: Font.Height must be a whole number from -32767 to 32767"}),
    [](const ::testing::TestParamInfo<BadSetting>& info) {
        // The index keeps the names apart, as GoogleTest demands: ColCount comes twice and becomes
        // ColCount_1 and ColCount_2.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

TEST_F(StringGridTest, NewFixedCellsStartTheViewAndTheSelectionAgain) {
    // Ctrl+End takes the view and the current cell away from their start, so that going back is a
    // visible change.
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    std::vector<std::pair<int, int>> seen;
    grid->OnTopLeftChanged = [&](TObject*) { seen.push_back({grid->LeftCol(), grid->TopRow()}); };
    grid->SetFixedRows(2);
    // One notice for the whole change, already with both new places: the column is back at 1 and
    // the row at 2, the first below two fixed rows.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 2));
    grid->SetFixedCols(0);
    EXPECT_EQ(seen.back(), std::make_pair(0, 2));
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(0, 2));
    EXPECT_EQ(grid->Selection(), (TGridRect{0, 2, 0, 2}));
}

TEST_F(StringGridTest, CurrentCellOutsideTheScrollingCellsIsRefused) {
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
    // Row 4 is the last good one. Making it current also scrolls, by code as by key, until it
    // shows whole.
    grid->SetRow(4);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), QPoint(1, 4));
    EXPECT_EQ(grid->TopRow(), 2) << "shown whole";
}

TEST_F(StringGridTest, EventsAreBoundByName) {
    std::vector<Cell> drawn;
    // std::any gives its content back for the exact type alone, so the lambda is wrapped in
    // TDrawCellEvent first; a bare lambda would be of a type of its own.
    grid->BindEvent("OnDrawCell",
                    std::any(TDrawCellEvent([&](TObject*, int col, int row, const TRect&, TGridDrawState) {
                        drawn.push_back({col, row});
                    })));
    // Repainting just this rectangle at once draws one cell, so the list holds exactly (2, 2) if
    // the bound handler is the one called.
    viewport()->repaint(grid->CellRect(2, 2).ToQRect());
    EXPECT_EQ(drawn, std::vector<Cell>{Cell(2, 2)});

    // Gives the message of the refusal, or an empty text when the handler was accepted, which then
    // fails the comparison.
    const auto refusal = [&](const char* event, const std::any& handler) {
        try {
            grid->BindEvent(event, handler);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    // Empty handlers are enough here, as the type is what must be refused, before the handler
    // could be called.
    EXPECT_EQ(refusal("OnDrawCell", std::any(TNotifyEvent())),
              "TStringGrid: the handler bound to OnDrawCell is not of its event's type");
    EXPECT_EQ(refusal("OnTopLeftChanged", std::any(TDrawCellEvent())),
              "TStringGrid: the handler bound to OnTopLeftChanged is not of its event's type");
    EXPECT_EQ(refusal("OnClick", std::any(TNotifyEvent())), "TStringGrid has no event OnClick");
}

} // namespace
