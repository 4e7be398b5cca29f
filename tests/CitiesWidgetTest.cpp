#include "core/Exception.h"
#include "forms/Unit1.h"
#include "tests/support/BoxCloser.h"
#include "tests/support/CheckedInput.h"
#include "tests/support/Counters.h"
#include "tests/support/Input.h"
#include "tests/support/MainForm.h"
#include "tests/support/ModalBox.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/StaticText.h"
#include "ui/StringGrid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the grid and the application hold, to tell that a failed addition changed nothing.
struct Snapshot {
    int components = 0;
    int controls = 0;
    std::vector<QString> cells;
    std::vector<TObject*> objects;
    std::vector<QRect> labels;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

constexpr int WatchedRows[] = {0, 1, 2, 3, 4, 5, 10, 1048575};

// The rows a city can go into: below the heading row, within the row count.
constexpr int CityRows[] = {1, 2, 3, 4};

class Cities : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        grid = form->StringGrid1;
    }

    // Clicks Add_City at its centre; a box that the click opens is read and closed.
    std::optional<SeenBox> ClickAddCity() { return ClickClosingBox(form->Add_City->Widget()); }

    // A whole addition through the form: the row and the name typed in, then the click.
    std::optional<SeenBox> Add(const QString& row, const QString& name) {
        TypeInto(form->Row_Num, row);
        TypeInto(form->City_name, name);
        return ClickAddCity();
    }

    TStaticText* LabelOf(int row) const { return As<TStaticText>(grid->Objects(1, row)); }

    // Where the cell of column 1 lies on the form, grid lines excluded; empty when out of view.
    QRect CellOnForm(int row) const { return grid->CellRectOnParent(1, row); }

    // The label's rectangle when it shows, or an empty one.
    QRect Shown(TStaticText* label) const {
        return label && label->Widget()->isVisible() ? label->BoundsRect() : QRect();
    }

    // Every label recorded in a row lies exactly over its cell when that is in view, and is hidden
    // when it is not.
    void ExpectLabelsFollowTheirRows() const {
        for (const int row : CityRows) {
            if (TStaticText* label = LabelOf(row)) {
                EXPECT_EQ(Shown(label), CellOnForm(row)) << "row " << row;
            }
        }
    }

    Snapshot Take() const {
        Snapshot s;
        s.components = Application->ComponentCount();
        s.controls = form->ControlCount();
        for (const int row : WatchedRows) {
            for (int col = 0; col < grid->ColCount(); ++col) {
                s.cells.push_back(grid->Cells(col, row));
                s.objects.push_back(grid->Objects(col, row));
            }
        }
        for (int i = before; i < Application->ComponentCount(); ++i)
            if (auto* label = dynamic_cast<TStaticText*>(Application->Components(i)))
                s.labels.push_back(Shown(label));
        return s;
    }

    // A point inside the label, in the window's coordinates, for a click that the window hit-tests.
    QPoint OnWindow(TStaticText* label, QPoint inLabel) const {
        return label->Widget()->mapTo(Window(), inLabel);
    }

    std::optional<SeenBox> ClickLabelAt(QPoint onWindow) {
        return CaptureModalBox([&] { QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, onWindow); });
    }

    // Keys to the grid, which has the focus as after a Tab to it; the current cell starts at (1, 1).
    void Key(Qt::Key key, int times = 1) {
        grid->Widget()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < times; ++i)
            QTest::keyClick(WindowHandle(), key);
    }

    TStringGrid* grid = nullptr;
};

TEST_F(Cities, TheTypicalRequestLaysTheLabelOverItsCell) {
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    TStaticText* label = LabelOf(2);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Caption(), QStringLiteral("Paris"));
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("Paris"));
    EXPECT_EQ(label->Owner(), Application);
    EXPECT_EQ(label->Parent(), grid->Parent());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(label) == QRect(163, 260, 64, 24); }));
    EXPECT_EQ(label->Alignment(), taCenter);
    // Above the grid: what a click at the cell's centre hits is the label.
    EXPECT_EQ(QApplication::widgetAt(Window()->mapToGlobal(OnWindow(label, {32, 12}))), label->Widget());

    EXPECT_FALSE(Add(QStringLiteral("1"), QStringLiteral("Lyon")));
    ASSERT_TRUE(LabelOf(1));
    EXPECT_EQ(Shown(LabelOf(1)), QRect(163, 235, 64, 24));
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("Lyon"));
}

struct RowText {
    const char* text;
    int row;             // the city's row when it is taken
    const char* refusal; // the error box's text, with or without the added "."
};

void PrintTo(const RowText& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class RowTexts : public Cities, public ::testing::WithParamInterface<RowText> {};

TEST_P(RowTexts, GiveTheCitysRowOrAnErrorThatChangesNothing) {
    const RowText& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const Snapshot start = Take();
    const auto box = Add(text, QStringLiteral("Paris"));
    if (c.refusal) {
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(box->title, Application->Title());
        EXPECT_EQ(box->icon, QMessageBox::Critical);
        EXPECT_EQ(Take(), start) << "a failed addition changed something";
        return;
    }
    ASSERT_FALSE(box) << box->text.toStdString();
    ASSERT_TRUE(LabelOf(c.row));
    EXPECT_EQ(LabelOf(c.row)->Caption(), QStringLiteral("Paris"));
    EXPECT_EQ(grid->Cells(2, c.row), QStringLiteral("Paris"));
    EXPECT_EQ(Application->ComponentCount(), start.components + 1);
    ExpectLabelsFollowTheirRows();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RowTexts,
    ::testing::Values(RowText{"Row_Num", 0, "'Row_Num' is not a valid integer value."},
                      RowText{"abc", 0, "'abc' is not a valid integer value."}, RowText{" 3", 3, nullptr},
                      RowText{"3 ", 0, "'3 ' is not a valid integer value."}, RowText{"+3", 3, nullptr},
                      RowText{"$3", 3, nullptr}, RowText{"0x3", 3, nullptr},
                      RowText{"-0", 0, "List index out of bounds (0)"},
                      RowText{"-1", 0, "List index out of bounds (-1)"},
                      RowText{"$FFFFFFFF", 0, "List index out of bounds (-1)"},
                      RowText{"0", 0, "List index out of bounds (0)"}, RowText{"4", 4, nullptr},
                      RowText{"5", 0, "List index out of bounds (5)"},
                      RowText{"1048575", 0, "List index out of bounds (1048575)"},
                      RowText{"2147483647", 0, "List index out of bounds (2147483647)"},
                      RowText{"", 0, "'' is not a valid integer value."}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.text))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return "text_" + name + "_" + std::to_string(info.index);
    });

TEST_F(Cities, TheInitialTextsAreRefusedAndChangeNothing) {
    const Snapshot start = Take();
    EXPECT_EQ(form->Row_Num->Text(), QStringLiteral("Row_Num"));
    EXPECT_EQ(form->City_name->Text(), QStringLiteral("City_name"));
    const auto box = ClickAddCity();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, QStringLiteral("'Row_Num' is not a valid integer value."));
    EXPECT_EQ(Take(), start);
}

TEST_F(Cities, ARowOutOfViewIsHiddenUntilScrolledIntoViewAndHiddenAgainAfter) {
    ASSERT_TRUE(CellOnForm(4).isEmpty()) << "row 4 is out of view at start";
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    EXPECT_FALSE(Add(QStringLiteral("4"), QStringLiteral("Oslo")));
    TStaticText* oslo = LabelOf(4);
    ASSERT_TRUE(oslo);
    EXPECT_FALSE(oslo->Widget()->isVisible()) << "hidden at once, not shown at the corner";
    ExpectLabelsFollowTheirRows();

    // Down from the current cell (1, 1) to row 4 scrolls it into view.
    Key(Qt::Key_Down, 3);
    ASSERT_GT(grid->TopRow(), 1);
    ASSERT_FALSE(CellOnForm(4).isEmpty());
    EXPECT_TRUE(oslo->Widget()->isVisible());
    ExpectLabelsFollowTheirRows();
    EXPECT_EQ(ClickLabelAt(OnWindow(oslo, {5, 5})).value_or(SeenBox{}).text, QStringLiteral("City : Oslo"));

    Key(Qt::Key_Up, 3);
    ASSERT_EQ(grid->TopRow(), 1);
    EXPECT_FALSE(oslo->Widget()->isVisible());
    ExpectLabelsFollowTheirRows();
}

TEST_F(Cities, ScrollingColumnOneOutOfViewHidesEveryLabel) {
    for (const int row : {1, 2, 3})
        EXPECT_FALSE(Add(QString::number(row), QStringLiteral("City %1").arg(row)));
    Key(Qt::Key_Right, 3);
    ASSERT_GT(grid->LeftCol(), 1);
    for (const int row : {1, 2, 3})
        EXPECT_FALSE(LabelOf(row)->Widget()->isVisible()) << "row " << row;
    ExpectLabelsFollowTheirRows();
    Key(Qt::Key_Left, 3);
    ASSERT_EQ(grid->LeftCol(), 1);
    for (const int row : {1, 2, 3})
        EXPECT_TRUE(LabelOf(row)->Widget()->isVisible()) << "row " << row;
    ExpectLabelsFollowTheirRows();
}

TEST_F(Cities, ACutOffRowsLabelHasOnlyTheVisibleHeight) {
    // A grid shorter than its rows leaves row 3 cut off at the client area's bottom edge.
    grid->SetHeight(110);
    const TRect cell = grid->CellRect(1, 3);
    ASSERT_FALSE(cell.IsEmpty());
    ASSERT_LT(cell.Height(), 24);
    EXPECT_FALSE(Add(QStringLiteral("3"), QStringLiteral("Bergen")));
    ASSERT_TRUE(LabelOf(3));
    EXPECT_EQ(Shown(LabelOf(3)), CellOnForm(3));
    EXPECT_EQ(LabelOf(3)->Height(), cell.Height());
}

TEST_F(Cities, ReAddingToARowLeavesOneLabelWithTheNewName) {
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    QPointer<QWidget> older = LabelOf(2)->Widget();
    const int components = Application->ComponentCount();
    const int controls = form->ControlCount();
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Lyon")));
    EXPECT_TRUE(older.isNull()) << "the older label was freed";
    EXPECT_EQ(Application->ComponentCount(), components);
    EXPECT_EQ(form->ControlCount(), controls);
    ASSERT_TRUE(LabelOf(2));
    EXPECT_EQ(LabelOf(2)->Caption(), QStringLiteral("Lyon"));
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("Lyon"));
    EXPECT_EQ(Shown(LabelOf(2)), CellOnForm(2));
    const auto box = ClickLabelAt(CellOnForm(2).center() + form->ClientWidget()->mapTo(Window(), QPoint()));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, QStringLiteral("City : Lyon"));
}

TEST_F(Cities, DrawingACellWhoseLabelLiesOverItChangesNothing) {
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    TStaticText* label = LabelOf(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(label) == CellOnForm(2); }));
    int draws = 0;
    const TDrawCellEvent bound = grid->OnDrawCell;
    grid->OnDrawCell = [&](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
        ++draws;
        bound(sender, col, row, rect, state);
    };
    // Let the paints the addition caused run out.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int seen = draws;
        QCoreApplication::processEvents();
        return draws == seen;
    }));
    EventCounter counter(label->Widget());
    const TRect rect = grid->CellRect(1, 2);
    form->StringGrid1DrawCell(grid, 1, 2, rect, TGridDrawState());
    form->StringGrid1DrawCell(grid, 1, 2, rect, TGridDrawState(gdSelected | gdFocused));
    // A repaint of the whole grid: the label's cell, wholly covered, needs no drawing, and the cells
    // around it find their labels in place.
    qobject_cast<QAbstractScrollArea*>(grid->Widget())->viewport()->update();
    draws = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return draws > 0; }));
    const int settled = draws;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(draws, settled) << "the grid keeps drawing: placement feeds itself";
    EXPECT_EQ(counter.moves, 0);
    EXPECT_EQ(counter.resizes, 0);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(Shown(label), CellOnForm(2));
    grid->OnDrawCell = bound;
}

struct City {
    const char* what;
    QString name;
};

void PrintTo(const City& city, std::ostream* os) {
    *os << city.what;
}

QString LongName() {
    QString name;
    while (name.size() < 10000)
        name += QStringLiteral("Taumata ");
    name.truncate(10000);
    return name;
}

class CityNames : public Cities, public ::testing::WithParamInterface<City> {};

TEST_P(CityNames, AreStoredDrawnAndNamedAsTyped) {
    const QString& name = GetParam().name;
    EXPECT_FALSE(Add(QStringLiteral("3"), name));
    TStaticText* label = LabelOf(3);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Caption(), name);
    EXPECT_EQ(grid->Cells(2, 3), name);
    EXPECT_EQ(Shown(label), CellOnForm(3));
    const auto box = ClickLabelAt(OnWindow(label, {3, 3}));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, Application->Title());
    EXPECT_EQ(box->icon, QMessageBox::NoIcon);
    const QString expected = QStringLiteral("City : ") + name;
    if (name.size() < 100) {
        EXPECT_EQ(box->text, expected);
    } else {
        // Wrapped to the screen, and cut short where it does not fit.
        EXPECT_TRUE(ShowsText(box->text, expected)) << Escaped(box->text).toStdString();
        EXPECT_GT(ShownCharacters(box->text).size(), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CityNames,
    ::testing::Values(City{"ampersand", QStringLiteral("R&D && Co")}, City{"empty", QString()},
                      City{"markup", QStringLiteral("<b>Rome</b>")},
                      City{"accents", QStringLiteral("São Paulo")}, City{"umlaut", QStringLiteral("Zürich")},
                      City{"cjk", QStringLiteral("東京")}, City{"arabic", QStringLiteral("القاهرة")},
                      City{"percent", QStringLiteral("%s%d%%")}, City{"tenThousand", LongName()}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Cities, ALabelClickNamesItsOwnCaptionAndChangesNothing) {
    EXPECT_FALSE(Add(QStringLiteral("1"), QStringLiteral("R&D")));
    EXPECT_FALSE(Add(QStringLiteral("2"), QString()));
    const Snapshot start = Take();
    const auto first = ClickLabelAt(OnWindow(LabelOf(1), {1, 1}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("City : R&D"));
    EXPECT_EQ(first->buttons, QStringList{QStringLiteral("OK")});
    const auto second = ClickLabelAt(OnWindow(LabelOf(2), {63, 23}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("City : "));
    EXPECT_EQ(Take(), start);
}

// ---- the keyboard's way to a label

// Enter or the space bar on the grid, sent through the window to the focused grid. A box that the
// key opens is read and closed with OK inside the press; nothing comes back when none opened.
std::optional<SeenBox> PressClosingBox(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    return ClosingBox([&] { QTest::keyClick(window, key, modifiers); });
}

struct KeyToLabel {
    const char* what;
    // From the current cell at start, (1, 1), with Paris in row 2 and Oslo in row 4 (out of view).
    std::vector<Qt::Key> moves;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The text of the box the key opens; nothing when it opens none.
    std::optional<QString> box;
};

void PrintTo(const KeyToLabel& c, std::ostream* os) {
    *os << c.what;
}

class KeysOnTheGrid : public Cities, public ::testing::WithParamInterface<KeyToLabel> {};

TEST_P(KeysOnTheGrid, ClickTheLabelOfTheCurrentRowAndNothingElse) {
    const KeyToLabel& c = GetParam();
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    EXPECT_FALSE(Add(QStringLiteral("4"), QStringLiteral("Oslo")));
    grid->Widget()->setFocus(Qt::TabFocusReason);
    for (const Qt::Key move : c.moves)
        Key(move);
    ASSERT_TRUE(grid->Widget()->hasFocus());
    const QPoint current(grid->Col(), grid->Row());
    // Row_Num and City_name still hold "4" and "Oslo": a press of Add_City would add Oslo again.
    const Snapshot start = Take();
    const std::optional<SeenBox> box = PressClosingBox(WindowHandle(), c.key, c.modifiers);
    if (c.box) {
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, *c.box);
        EXPECT_EQ(box->title, Application->Title());
        EXPECT_EQ(box->icon, QMessageBox::NoIcon);
    } else {
        EXPECT_FALSE(box) << box->text.toStdString();
    }
    EXPECT_EQ(Take(), start);
    EXPECT_EQ(QPoint(grid->Col(), grid->Row()), current);
}

const QString Paris = QStringLiteral("City : Paris");
const QString Oslo = QStringLiteral("City : Oslo");

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysOnTheGrid,
    ::testing::Values(
        KeyToLabel{"EnterOnTheLabelsCell", {Qt::Key_Down}, Qt::Key_Return, {}, Paris},
        KeyToLabel{"SpaceOnTheLabelsCell", {Qt::Key_Down}, Qt::Key_Space, {}, Paris},
        KeyToLabel{"KeypadEnter", {Qt::Key_Down}, Qt::Key_Enter, Qt::KeypadModifier, Paris},
        KeyToLabel{"EnterOnTheNamesCell", {Qt::Key_Down, Qt::Key_Right}, Qt::Key_Return, {}, Paris},
        KeyToLabel{"EnterOnALastColumnCell", {Qt::Key_Down, Qt::Key_End}, Qt::Key_Return, {}, Paris},
        KeyToLabel{"EnterOnARowScrolledIntoView",
                   {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
                   Qt::Key_Return,
                   {},
                   Oslo},
        KeyToLabel{"EnterOnARowWithoutACity", {}, Qt::Key_Return, {}, std::nullopt},
        KeyToLabel{"SpaceOnARowWithoutACity", {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Space, {}, std::nullopt},
        KeyToLabel{"ShiftEnter", {Qt::Key_Down}, Qt::Key_Return, Qt::ShiftModifier, std::nullopt},
        KeyToLabel{"CtrlSpace", {Qt::Key_Down}, Qt::Key_Space, Qt::ControlModifier, std::nullopt},
        KeyToLabel{"AnotherKey", {Qt::Key_Down}, Qt::Key_F2, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

// The key takes the mouse's path to the handler: the label is the sender, and a failure is shown by
// the same error report as a failure of a click.
TEST_F(Cities, EnterRaisesTheLabelsClickAsTheMouseDoes) {
    EXPECT_FALSE(Add(QStringLiteral("2"), QStringLiteral("Paris")));
    TStaticText* label = LabelOf(2);
    ASSERT_TRUE(label);
    std::vector<TObject*> senders;
    label->OnClick = [&senders](TObject* sender) {
        senders.push_back(sender);
        throw Exception(QStringLiteral("The city has no name"));
    };
    const auto clicked = ClickLabelAt(OnWindow(label, {3, 3}));
    Key(Qt::Key_Down);
    const auto pressed = PressClosingBox(WindowHandle(), Qt::Key_Return, {});
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(senders, (std::vector<TObject*>{label, label}));
    EXPECT_EQ(clicked->text, QStringLiteral("The city has no name."));
    EXPECT_EQ(pressed->text, clicked->text);
    EXPECT_EQ(pressed->title, clicked->title);
    EXPECT_EQ(pressed->icon, QMessageBox::Critical);
    EXPECT_EQ(pressed->buttons, clicked->buttons);
}

// Closing the window runs the whole shutdown, which frees the Qt application: this test runs in a
// process of its own (see CMakeLists.txt).
TEST_F(Cities, ClosingTheWindowAfterManyAdditionsFreesEveryLabelBeforeTheForm) {
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "runs alone: --gtest_filter=Cities.Closing*";
    const char* rows[] = {"1", "abc", "2", "-1", "3", "2", "5", "4", "", "1", "0", "$2"};
    for (const char* row : rows)
        Add(QString::fromLatin1(row), QStringLiteral("City %1").arg(QString::fromLatin1(row)));
    QStringList freed;
    int labels = 0;
    for (int i = before; i < Application->ComponentCount(); ++i) {
        if (auto* label = dynamic_cast<TStaticText*>(Application->Components(i))) {
            ++labels;
            QObject::connect(label->Widget(), &QObject::destroyed,
                             [&freed, caption = label->Caption()] { freed << caption; });
        }
    }
    // One label per row that took a city: failed additions made none, and each re-addition freed the
    // older label of its row.
    EXPECT_EQ(labels, 4);
    QObject::connect(form->Widget(), &QObject::destroyed, [&freed] { freed << QStringLiteral("Form1"); });
    // As the close button does.
    QTimer::singleShot(0, [this] { Window()->close(); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(freed,
              (QStringList{QStringLiteral("City $2"), QStringLiteral("City 1"), QStringLiteral("City 4"),
                           QStringLiteral("City 3"), QStringLiteral("Form1")}));
    EXPECT_EQ(Application->ComponentCount(), before);
}

struct LabelWheel {
    const char* what;
    bool cutOff;  // the label's row cut off at the grid's bottom edge
    bool focused; // the grid has the focus
    QPoint angle;
};

void PrintTo(const LabelWheel& wheel, std::ostream* os) {
    *os << wheel.what;
}

class WheelOverACityLabel : public Cities, public ::testing::WithParamInterface<LabelWheel> {
protected:
    // The wheel turned over a point of the form, delivered through its window.
    void TurnWheelAt(QWidget* widget, QPoint inWidget) {
        const QPoint at = widget->mapTo(Window(), inWidget);
        QWheelEvent wheel(at, Window()->mapToGlobal(at), QPoint(), GetParam().angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(WindowHandle(), &wheel);
    }
};

TEST_P(WheelOverACityLabel, ScrollsTheGridAsOverAnyOtherCell) {
    const int row = GetParam().cutOff ? 3 : 2;
    if (GetParam().cutOff) {
        // As in the cut-off case above: row 3 shows only its top part.
        grid->SetHeight(110);
        ASSERT_LT(grid->CellRect(1, 3).Height(), 24);
    }
    ASSERT_FALSE(Add(QString::number(row), QStringLiteral("Bergen")));
    TStaticText* label = LabelOf(row);
    ASSERT_TRUE(label && label->Widget()->isVisible());
    if (GetParam().focused) {
        grid->Widget()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Widget()->hasFocus(); }));
    }
    const int formTop = form->VertScrollBar()->value();
    const int formLeft = form->HorzScrollBar()->value();

    // Over another cell of the same row, then back to the start.
    const TRect other = grid->CellRect(3, row);
    TurnWheelAt(grid->Widget(),
                QPoint(other.Left + 2 + other.Width() / 2, other.Top + 2 + other.Height() / 2));
    const QPoint overCell(grid->LeftCol(), grid->TopRow());
    ASSERT_NE(overCell, QPoint(1, 1)) << "the wheel over a cell did not scroll the grid";
    grid->SetLeftCol(1);
    grid->SetTopRow(1);
    ExpectLabelsFollowTheirRows();

    TurnWheelAt(label->Widget(), label->Widget()->rect().center());
    EXPECT_EQ(QPoint(grid->LeftCol(), grid->TopRow()), overCell);
    EXPECT_EQ(form->VertScrollBar()->value(), formTop);
    EXPECT_EQ(form->HorzScrollBar()->value(), formLeft);
    ExpectLabelsFollowTheirRows();
}

INSTANTIATE_TEST_SUITE_P(Wheels, WheelOverACityLabel,
                         ::testing::Values(LabelWheel{"down", false, false, QPoint(0, -120)},
                                           LabelWheel{"right", false, false, QPoint(-120, 0)},
                                           LabelWheel{"down_focused", false, true, QPoint(0, -120)},
                                           LabelWheel{"right_focused", false, true, QPoint(-120, 0)},
                                           LabelWheel{"down_cut_off", true, false, QPoint(0, -120)},
                                           LabelWheel{"right_cut_off", true, true, QPoint(-120, 0)}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
