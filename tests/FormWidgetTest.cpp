/*
 * Shows the program's main form in a real window and checks what a user would see and do: its
 * place, font, colours, controls, tab order, keys, mouse, icon and scroll bars. Form1Test makes a
 * new form for each test and waits until its window is active, since focus and key input depend on
 * that. Input mostly goes through the window, so that Qt itself picks the control that receives
 * it, and results are read back both from the controls and from the Qt widgets behind them. The
 * settings helpers turn a grid into a tuple of values, so that one routine can compare two sets
 * setting by setting. Layout changes by the window system arrive later, so tests that resize wait
 * for the result before they compare.
 */
#include "forms/Unit1.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// The main form as the program shows it, with its own layout.
class Form1Test : public ::testing::Test {
protected:
    // Waiting for the active window comes after Show, and an assertion that fails here keeps the
    // test's body from running. The form names Application as its owner, yet the fixture's pointer
    // deletes it after each test, so no form carries over to the next.
    void SetUp() override {
        form = std::make_unique<TForm1>(Application);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    // Qt creates the window handle along with the native window, so this is of use only after
    // SetUp has shown the form.
    QWindow* Window() const { return form->Widget()->windowHandle(); }

    // A point of a control in the window's coordinates, for input through the window.
    QPoint InWindow(const TControl* control, QPoint point) const {
        // mapTo needs the form's widget to be an ancestor of the control's, so the control must
        // lie on this form. The result includes any scrolling, unlike the control's own Left and
        // Top.
        return control->Widget()->mapTo(form->Widget(), point);
    }
    QPoint CentreInWindow(const TControl* control) const {
        return InWindow(control, control->Widget()->rect().center());
    }

    // The key goes to the window, and Qt hands it to the widget with the focus; a test that needs
    // a certain target sets the focus first.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(Window(), key, modifiers);
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(Form1Test, WindowStandsAtItsPlaceWithItsOuterSizeAndCaption) {
    EXPECT_EQ(form->Left(), 223);
    EXPECT_EQ(form->Top(), 222);
    EXPECT_EQ(form->Width(), 979);
    EXPECT_EQ(form->Height(), 563);
    EXPECT_EQ(form->Widget()->frameGeometry(), QRect(223, 222, 979, 563));
    // The client area is what the frame leaves, or all of it without a frame.
    const QMargins frame = Window()->frameMargins();
    // Width and Height are outer sizes, so the frame comes off on both sides: with borders of 4
    // pixels, for example, the client width would be 979 - 4 - 4 = 971.
    EXPECT_EQ(form->ClientWidth(), 979 - frame.left() - frame.right());
    EXPECT_EQ(form->ClientHeight(), 563 - frame.top() - frame.bottom());
    EXPECT_EQ(form->Caption(), QStringLiteral("Form1"));
    EXPECT_EQ(Window()->title(), QStringLiteral("Form1"));
    EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
    EXPECT_FALSE(form->Widget()->isMaximized());
    EXPECT_FALSE(form->Widget()->isMinimized());
}

TEST_F(Form1Test, FontIsTheLayoutsAndItsZeroIsThirteenPixelsHigh) {
    EXPECT_EQ(form->Font().Name, QStringLiteral("MS Sans Serif"));
    // A Height of -11 becomes a pixel size of 11, while the line that font yields is measured as
    // 13 pixels high. As 13 is also the form's text height, the factor is 1 and the bounds in the
    // tests below are the layout's own numbers.
    EXPECT_EQ(form->Font().Height, -11);
    const QFont font = form->Widget()->font();
    EXPECT_EQ(font.pixelSize(), 11);
    // fontconfig substitutes a font the system has; with it, nothing scales.
    EXPECT_FALSE(QFontInfo(font).family().isEmpty());
    EXPECT_EQ(QFontMetrics(font).height(), 13);
    EXPECT_EQ(form->TextHeight(), 13);
    EXPECT_EQ(form->PixelsPerInch(), 96);
    for (int i = 0; i < form->ControlCount(); ++i)
        EXPECT_EQ(form->Controls(i)->Widget()->font(), font) << form->Controls(i)->Name().toStdString();
}

TEST_F(Form1Test, ClientAreaIsButtonFace) {
    EXPECT_EQ(form->Color(), clBtnFace);
    // The client area is drawn into an image, children included, so the points read from it have
    // to miss the controls.
    const QImage surface = form->ClientWidget()->grab().toImage();
    // Left of every control, above the first.
    EXPECT_EQ(surface.pixelColor(10, 10), ToQColor(clBtnFace));
    // Level with the grid, which reaches from 208 down to 328, but short of its left edge at 96.
    EXPECT_EQ(surface.pixelColor(60, 300), ToQColor(clBtnFace));
}

struct ControlCase {
    const char* name;
    const char* kind;
    QRect bounds;
    int tabOrder;
    const char* text;
};

TEST_F(Form1Test, ControlsHaveTheLayoutsPlacesSizesTextsAndTabOrder) {
    const ControlCase cases[] = {
        {"Row_Num", "TEdit", QRect(128, 112, 121, 21), 0, "Row_Num"},
        {"Add_City", "TButton", QRect(256, 432, 75, 25), 1, "Add_City"},
        {"StringGrid1", "TStringGrid", QRect(96, 208, 320, 120), 2, ""},
        {"City_name", "TEdit", QRect(128, 152, 121, 21), 3, "City_name"},
    };
    // In the same order as the cases, so that index i means one control in both lists and in the
    // form's own.
    const TControl* fields[] = {form->Row_Num, form->Add_City, form->StringGrid1, form->City_name};
    // The loop below indexes controls and components up to 3, so a shorter list has to end the
    // test first.
    ASSERT_EQ(form->ControlCount(), 4);
    ASSERT_EQ(form->ComponentCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const ControlCase& expected = cases[i];
        SCOPED_TRACE(expected.name);
        // Made in layout order, owned by the form and lying on it, each in the field of its name.
        TControl* control = form->Controls(i);
        EXPECT_EQ(control, fields[i]);
        EXPECT_EQ(form->Components(i), control);
        EXPECT_EQ(control->Owner(), form.get());
        EXPECT_EQ(control->Parent(), form.get());
        EXPECT_EQ(control->Name(), QString::fromLatin1(expected.name));
        EXPECT_STREQ(control->ClassName(), expected.kind);
        EXPECT_EQ(control->BoundsRect(), expected.bounds);
        EXPECT_EQ(control->TabOrder(), expected.tabOrder);
        EXPECT_TRUE(control->Visible());
        EXPECT_TRUE(control->Enabled());
        // Where the user sees it: in the client area, which starts at the window's client origin.
        EXPECT_EQ(control->Widget()->parentWidget(), form->ClientWidget());
        // Window and client coordinates agree here because nothing is scrolled: the controls reach
        // to 416 by 457, which the window has room for.
        EXPECT_EQ(QRect(InWindow(control, QPoint(0, 0)), control->Widget()->size()), expected.bounds);
        EXPECT_TRUE(control->Widget()->isVisible());
    }
    EXPECT_EQ(form->Row_Num->Text(), QStringLiteral("Row_Num"));
    EXPECT_EQ(form->City_name->Text(), QStringLiteral("City_name"));
    EXPECT_EQ(form->Add_City->Caption(), QStringLiteral("Add_City"));
    // The caption and the text are read from the Qt widgets too, so that a value stored in the
    // control but never passed on would show. The casts rely on a button being a QPushButton and
    // an edit box being a QLineEdit.
    EXPECT_EQ(static_cast<QPushButton*>(form->Add_City->Widget())->text(), QStringLiteral("Add_City"));
    EXPECT_EQ(static_cast<QLineEdit*>(form->Row_Num->Widget())->text(), QStringLiteral("Row_Num"));
}

// A grid's settings that a layout gives, in the layout's order.
struct GridSettings {
    // The order of these members counts: values are filled in by position, and the names and the
    // tuple below follow the same order.
    int colCount, rowCount, fixedCols, fixedRows, defaultColWidth, defaultRowHeight, gridLineWidth;
    TGridOptions options;
    bool defaultDrawing;
    TScrollStyle scrollBars;
    TBorderStyle borderStyle;
    TColor color, fixedColor;
    bool tabStop;
};

// Paired by index with the tuple from Fields. The static_assert further down catches a missing
// name but not two swapped ones, which would label a failure with the wrong setting.
const char* const GridSettingNames[] = {
    "ColCount",         "RowCount",      "FixedCols",  "FixedRows",      "DefaultColWidth",
    "DefaultRowHeight", "GridLineWidth", "Options",    "DefaultDrawing", "ScrollBars",
    "BorderStyle",      "Color",         "FixedColor", "TabStop",
};

// Filled by position. Neighbouring members of one type, such as the column and row counts, could
// be swapped here without an error from the compiler.
GridSettings SettingsOf(const TStringGrid& grid) {
    return {grid.ColCount(),        grid.RowCount(),         grid.FixedCols(),     grid.FixedRows(),
            grid.DefaultColWidth(), grid.DefaultRowHeight(), grid.GridLineWidth(), grid.Options(),
            grid.DefaultDrawing(),  grid.ScrollBars(),       grid.BorderStyle(),   grid.Color(),
            grid.FixedColor(),      grid.TabStop()};
}

// The tuple holds references into s, not copies, so s must outlive it.
auto Fields(const GridSettings& s) {
    return std::tie(s.colCount, s.rowCount, s.fixedCols, s.fixedRows, s.defaultColWidth, s.defaultRowHeight,
                    s.gridLineWidth, s.options, s.defaultDrawing, s.scrollBars, s.borderStyle, s.color,
                    s.fixedColor, s.tabStop);
}

// Calls compare(name, a's value, b's value) for every setting.
template <class Compare, std::size_t... I>
void EachSetting(const GridSettings& a, const GridSettings& b, Compare compare, std::index_sequence<I...>) {
    (compare(GridSettingNames[I], std::get<I>(Fields(a)), std::get<I>(Fields(b))), ...);
}
// Counts the tuple's members and hands the indices 0 to 13 to the overload above, whose fold calls
// compare once for each index, in order. A loop could not do this, as the members have different
// types. Whoever adds a setting has to extend the struct, the names, SettingsOf and Fields
// together.
template <class Compare> void EachSetting(const GridSettings& a, const GridSettings& b, Compare compare) {
    // decltype only looks at the type of Fields(a) and does not run it, so the count is a constant
    // although a is known only at run time.
    constexpr std::size_t count = std::tuple_size_v<decltype(Fields(a))>;
    static_assert(count == std::size(GridSettingNames));
    EachSetting(a, b, compare, std::make_index_sequence<count>());
}

// The temporary from SettingsOf lives until the whole call is over, so the references taken from
// it stay valid. The lambda takes auto because numbers, flags, options and colours all pass
// through it, and name tells which one differed.
void ExpectSettings(const TStringGrid& grid, const GridSettings& expected) {
    EachSetting(SettingsOf(grid), expected, [](const char* name, const auto& actual, const auto& wanted) {
        EXPECT_EQ(actual, wanted) << name;
    });
}

// An edit box's settings that a layout gives.
struct EditSettings {
    bool autoSelect, autoSize;
    int maxLength;
};

// The trace adds the box's name to a failure, since callers check two boxes with the same lines.
void ExpectSettings(const TEdit& edit, const EditSettings& expected) {
    SCOPED_TRACE(edit.Name().toStdString());
    EXPECT_EQ(edit.AutoSelect(), expected.autoSelect);
    EXPECT_EQ(edit.AutoSize(), expected.autoSize);
    EXPECT_EQ(edit.MaxLength(), expected.maxLength);
}

TEST_F(Form1Test, GridHasTheLayoutsSettings) {
    ExpectSettings(*form->StringGrid1,
                   {5, 5, 1, 1, 64, 24, 1,
                    TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect),
                    true, ssBoth, bsSingle, clWindow, clBtnFace, true});
}

// Checks that each event has a handler, not which one it is. In the edit boxes' settings the 0 is
// the maximum length and means no limit; the test with the 100000 letters shows that.
TEST_F(Form1Test, LayoutBindsTheHandlersAndEditBoxesHaveTheirDefaults) {
    EXPECT_TRUE(form->Add_City->OnClick);
    EXPECT_TRUE(form->StringGrid1->OnDrawCell);
    EXPECT_TRUE(form->StringGrid1->OnTopLeftChanged);
    EXPECT_TRUE(form->StringGrid1->OnCellActivate);
    for (const TEdit* edit : {form->Row_Num, form->City_name})
        ExpectSettings(*edit, {true, true, 0});
}

// The main form's layout gives every setting its default value, so it cannot show that the reader
// passes a setting on; a layout whose every value is another one can.
TEST(LayoutSettings, ReachTheGridAndTheEditBoxesEachWithItsOwnValue) {
    // Works in two halves: first each wanted value is shown to differ from a fresh control's, then
    // the form is read and compared. Without the first half, a setting the reader drops could pass
    // unnoticed because the default happened to match.
    const GridSettings grid = {
        7,     9,          2,      2,         40,       18,   2, TGridOptions(goVertLine | goHorzLine),
        false, ssVertical, bsNone, clBtnFace, clWindow, false};
    // The two boxes have different lengths, 12 and 20, so a mix-up between them would show.
    const EditSettings rowNum = {false, false, 12};
    const EditSettings cityName = {false, false, 20};
    // Made without owner or layout, so it holds nothing but the defaults of its class.
    const TStringGrid freshGrid(nullptr);
    EachSetting(SettingsOf(freshGrid), grid, [](const char* name, const auto& fresh, const auto& laid) {
        EXPECT_NE(fresh, laid) << name << " of the layout is the default";
    });
    const TEdit freshEdit(nullptr);
    for (const EditSettings& edit : {rowNum, cityName}) {
        EXPECT_NE(freshEdit.AutoSelect(), edit.autoSelect);
        EXPECT_NE(freshEdit.AutoSize(), edit.autoSize);
        EXPECT_NE(freshEdit.MaxLength(), edit.maxLength);
    }

    const TTestForm form(nullptr, QStringLiteral(":/fixtures/SettingsNotDefault.json"));
    ExpectSettings(*form.StringGrid1, grid);
    ExpectSettings(*form.Row_Num, rowNum);
    ExpectSettings(*form.City_name, cityName);
}

TEST_F(Form1Test, FirstActivationFocusesRowNumWithItsWholeTextSelected) {
    // Row_Num has tab order 0. SetUp has already waited for the window to become active, so the
    // focus can be read without another wait.
    EXPECT_EQ(QApplication::focusWidget(), form->Row_Num->Widget());
    EXPECT_EQ(form->Row_Num->SelText(), QStringLiteral("Row_Num"));
    // So typing replaces it.
    QTest::keyClick(Window(), Qt::Key_2);
    EXPECT_EQ(form->Row_Num->Text(), QStringLiteral("2"));
}

// One press of Tab, with or without Shift, and the control that should have the focus after it.
// For controls other than edit boxes, selected is null.
struct TabStep {
    bool backwards;
    const char* focused;
    const char* selected; // for an edit box: its selection afterwards
};

TEST_F(Form1Test, TabCyclesThroughTheControlsInTabOrderBothWays) {
    // City_name first gets a caret without a selection, so that Tab must select it anew.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->City_name));
    ASSERT_EQ(QApplication::focusWidget(), form->City_name->Widget());
    ASSERT_TRUE(form->City_name->SelText().isEmpty());
    // City_name is last in the tab order, at 3, so this step wraps round to Row_Num at 0 and gives
    // the steps below their starting point.
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Row_Num->Widget());

    // From Row_Num at 0 the tab order runs 1, 2, 3, 0 forwards and then 3, 2, 1, 0 backwards, so
    // the wrap is crossed both ways. Each step starts where the one before it ended, so the order
    // of the rows matters.
    const TabStep steps[] = {
        {false, "Add_City", nullptr},  {false, "StringGrid1", nullptr},  {false, "City_name", "City_name"},
        {false, "Row_Num", "Row_Num"}, {true, "City_name", "City_name"}, {true, "StringGrid1", nullptr},
        {true, "Add_City", nullptr},   {true, "Row_Num", "Row_Num"},
    };
    for (const TabStep& step : steps) {
        SCOPED_TRACE(std::string(step.backwards ? "Shift+Tab to " : "Tab to ") + step.focused);
        // Qt treats Tab with Shift held as a step backwards, so the same key serves both ways.
        Press(Qt::Key_Tab, step.backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        TControl* expected = nullptr;
        for (int i = 0; i < form->ControlCount(); ++i)
            if (form->Controls(i)->Name() == QString::fromLatin1(step.focused))
                expected = form->Controls(i);
        ASSERT_TRUE(expected);
        EXPECT_EQ(focused, expected->Widget());
        // The cast to TEdit holds because the steps give a selection for edit boxes and no other
        // control.
        if (step.selected) {
            EXPECT_EQ(static_cast<TEdit*>(expected)->SelText(), QString::fromLatin1(step.selected));
        }
    }
}

// The counterpart of Tab, which selects the whole text: a click that selected it too would let the
// next key typed wipe out the name.
TEST_F(Form1Test, MouseClickIntoAnEditBoxPlacesTheCaretWithoutSelecting) {
    QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->City_name));
    EXPECT_EQ(QApplication::focusWidget(), form->City_name->Widget());
    EXPECT_TRUE(form->City_name->SelText().isEmpty());
    EXPECT_EQ(form->City_name->Text(), QStringLiteral("City_name"));
}

struct ButtonKeyCase {
    const char* focused;
    Qt::Key key;
    int clicks;
};

// The fixture already derives from gtest's Test class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class Form1ButtonKeys : public Form1Test, public ::testing::WithParamInterface<ButtonKeyCase> {};

TEST_P(Form1ButtonKeys, OnlyTheFocusedButtonsOwnKeysPressIt) {
    // The program's handler is not under test here; a counter stands in for it.
    int clicks = 0;
    // Replaces the handler the layout bound, which keeps changes made by the program's own handler
    // out of the comparisons below.
    form->Add_City->OnClick = [this, &clicks](TObject* sender) {
        EXPECT_EQ(sender, form->Add_City);
        ++clicks;
    };
    TControl* target = nullptr;
    for (int i = 0; i < form->ControlCount(); ++i)
        if (form->Controls(i)->Name() == QString::fromLatin1(GetParam().focused))
            target = form->Controls(i);
    ASSERT_TRUE(target);
    // Focus is set directly, without a click or Tab, so the button cannot be pressed on the way
    // and the count starts at 0.
    target->Widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), target->Widget());
    // Kept to show that the key leaves both texts alone, even when an edit box has the focus and
    // receives it.
    const QString rowBefore = form->Row_Num->Text();
    const QString cityBefore = form->City_name->Text();

    Press(GetParam().key);

    EXPECT_EQ(clicks, GetParam().clicks);
    EXPECT_EQ(QApplication::focusWidget(), target->Widget());
    EXPECT_EQ(form->Row_Num->Text(), rowBefore);
    EXPECT_EQ(form->City_name->Text(), cityBefore);
}

// Qt has two keys for Enter, Key_Return on the main block and Key_Enter on the number pad, and the
// button must take both. The cases with 0 clicks show that Add_City is neither a default button,
// pressed by Enter from another control, nor one that Escape presses.
INSTANTIATE_TEST_SUITE_P(Keys, Form1ButtonKeys,
                         ::testing::Values(ButtonKeyCase{"Add_City", Qt::Key_Return, 1},
                                           ButtonKeyCase{"Add_City", Qt::Key_Enter, 1},
                                           ButtonKeyCase{"Add_City", Qt::Key_Space, 1},
                                           ButtonKeyCase{"Add_City", Qt::Key_Escape, 0},
                                           ButtonKeyCase{"Row_Num", Qt::Key_Return, 0},
                                           ButtonKeyCase{"City_name", Qt::Key_Enter, 0},
                                           ButtonKeyCase{"StringGrid1", Qt::Key_Return, 0},
                                           ButtonKeyCase{"Row_Num", Qt::Key_Escape, 0},
                                           ButtonKeyCase{"StringGrid1", Qt::Key_Escape, 0}));

// In a QPushButton's text a single ampersand marks the next letter as a shortcut and a double one
// shows as one. So the caption A&dd has to reach the widget as A&&dd, and Alt+D must leave the
// count at 1.
TEST_F(Form1Test, ButtonIsPressedByAMouseClickAndShowsAmpersandsAsWritten) {
    int clicks = 0;
    form->Add_City->OnClick = [&clicks](TObject*) { ++clicks; };
    QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->Add_City));
    EXPECT_EQ(clicks, 1);
    form->Add_City->SetCaption(QStringLiteral("A&dd"));
    EXPECT_EQ(static_cast<QPushButton*>(form->Add_City->Widget())->text(), QStringLiteral("A&&dd"));
    QTest::keyClick(Window(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}

// Row_Num starts with its whole text selected, so the first character typed replaces the name and
// the result is the typed text alone. Each QChar can be sent as its own key because none of these
// characters needs a surrogate pair.
TEST_F(Form1Test, EditBoxesHaveNoLengthLimitAndTakeAnyScript) {
    const QString typed =
        QStringLiteral("S\u00e3o Paulo \u6771\u4eac \u0627\u0644\u0642\u0627\u0647\u0631\u0629");
    // Typed as a keyboard of any script delivers it: key events carrying the text.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, form->Row_Num->Widget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    EXPECT_EQ(form->Row_Num->Text(), typed);

    // Well past 32767, the length at which a QLineEdit stops unless told otherwise.
    const QString longName(100000, u'x');
    form->City_name->SetText(longName);
    EXPECT_EQ(form->City_name->Text(), longName);
    form->City_name->Widget()->setFocus(Qt::OtherFocusReason);
    // Moves the caret to the end and drops any selection; otherwise the next key would replace the
    // selected text instead of making it 100001 long.
    static_cast<QLineEdit*>(form->City_name->Widget())->end(false);
    QTest::keyClick(Window(), Qt::Key_Y);
    EXPECT_EQ(form->City_name->Text().size(), 100001);
    EXPECT_EQ(static_cast<QLineEdit*>(form->City_name->Widget())->maxLength(),
              std::numeric_limits<int>::max());
}

TEST_F(Form1Test, WindowShowsTheProgramsIconAndTheDesktopKnowsTheProgram) {
    // Both images are brought to one format, since QImage compares formats as well as pixels and
    // the icon may come back in another one.
    const QImage expected =
        QImage(QStringLiteral(":/icons/citygrid.png")).convertToFormat(QImage::Format_ARGB32);
    // An image that failed to load has no size, so this stops a missing icon file from being
    // compared as if it were a picture.
    ASSERT_EQ(expected.size(), QSize(32, 32));
    const QIcon icon = form->Widget()->windowIcon();
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_EQ(QGuiApplication::applicationName(), Application->Title());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.example.citygrid"));
}

// A client size and which of the two scroll bars it should bring up.
struct ScrollCase {
    QSize client;
    bool horizontal;
    bool vertical;
};

class Form1AutoScroll : public Form1Test, public ::testing::WithParamInterface<ScrollCase> {};

// The window system may apply a new size later, so the test waits for the size first and then for
// the bars.
TEST_P(Form1AutoScroll, ScrollBarsAppearBelowTheControlsExtent) {
    form->SetClientWidth(GetParam().client.width());
    form->SetClientHeight(GetParam().client.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Widget()->size() == GetParam().client; }));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return form->HorzScrollBar()->isVisible() == GetParam().horizontal &&
               form->VertScrollBar()->isVisible() == GetParam().vertical;
    })) << "horizontal "
        << form->HorzScrollBar()->isVisible() << ", vertical " << form->VertScrollBar()->isVisible();
    // Resizing moves and stretches no control.
    EXPECT_EQ(form->StringGrid1->BoundsRect(), QRect(96, 208, 320, 120));
    EXPECT_EQ(form->Add_City->BoundsRect(), QRect(256, 432, 75, 25));
}

// The controls reach as far right as the grid, 96 + 320 = 416, and as far down as the button, 432
// + 25 = 457. A client area of exactly that size needs no bar and one pixel less does. The other
// side is 700 in those cases, so that a bar on one side cannot take away room the other side
// needs.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, Form1AutoScroll,
    ::testing::Values(ScrollCase{{415, 700}, true, false}, ScrollCase{{416, 700}, false, false},
                      ScrollCase{{700, 456}, false, true}, ScrollCase{{700, 457}, false, false},
                      ScrollCase{{300, 300}, true, true}, ScrollCase{{979, 563}, false, false}));

TEST_F(Form1Test, ScrollingMovesEveryControlAndLabelTogether) {
    // A stand-in for a city label: owned by the application, lying on the form.
    TEdit label(Application);
    label.SetParent(form.get());
    // Its edges, 163 + 64 = 227 and 235 + 24 = 259, lie inside the area the other controls span,
    // so the extent stays at 416 by 457.
    label.SetBounds(163, 235, 64, 24);
    form->SetClientWidth(300);
    form->SetClientHeight(300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->HorzScrollBar()->isVisible() && form->VertScrollBar()->isVisible(); }));
    // The scrollable extent is the controls' right-most and bottom-most edges.
    EXPECT_EQ(form->HorzScrollBar()->maximum() + form->HorzScrollBar()->pageStep(), 416);
    // A scroll bar's maximum is the extent less the visible page, so adding the page back gives
    // the extent whatever room the bars themselves take.
    EXPECT_EQ(form->VertScrollBar()->maximum() + form->VertScrollBar()->pageStep(), 457);

    // Both offsets are within range, as the view shows at most 300 pixels of 416 by 457; a larger
    // value would be cut to the maximum and the positions below would not match.
    const int dx = 50;
    const int dy = 120;
    form->HorzScrollBar()->setValue(dx);
    form->VertScrollBar()->setValue(dy);
    const TControl* controls[] = {form->Row_Num, form->Add_City, form->StringGrid1, form->City_name, &label};
    for (const TControl* control : controls) {
        SCOPED_TRACE(control->Name().isEmpty() ? std::string("label") : control->Name().toStdString());
        // The grid, for example, moves from (96, 208) to (46, 88), and Row_Num's top from 112 to
        // -8, just above the visible part.
        EXPECT_EQ(InWindow(control, QPoint(0, 0)), QPoint(control->Left() - dx, control->Top() - dy));
    }
    // Left and Top stay in the client area's own coordinates.
    EXPECT_EQ(form->StringGrid1->Left(), 96);
    EXPECT_EQ(label.Top(), 235);
}

// The window starts larger than the controls' 416 by 457, so no bar shows until the label moves.
// At 520 the label's right edge passes the client width of 500 and brings up the horizontal bar.
TEST_F(Form1Test, ExtentFollowsAControlThatReachesFurther) {
    form->SetClientWidth(500);
    form->SetClientHeight(700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Widget()->size() == QSize(500, 700); }));
    ASSERT_FALSE(form->HorzScrollBar()->isVisible());

    TEdit label(Application);
    label.SetParent(form.get());
    label.SetBounds(163, 235, 64, 24);
    label.SetLeft(520);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->HorzScrollBar()->isVisible(); }));
    EXPECT_EQ(form->HorzScrollBar()->maximum() + form->HorzScrollBar()->pageStep(), 520 + label.Width());

    // A hidden control and one taken off the form must both stop counting towards the extent. The
    // label is shown again in between, so that each of the two is seen to remove a bar that was
    // there.
    label.SetVisible(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->HorzScrollBar()->isVisible(); }));
    label.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->HorzScrollBar()->isVisible(); }));
    label.SetParent(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->HorzScrollBar()->isVisible(); }));
}

TEST_F(Form1Test, ClosingAFormThatIsNotTheMainFormHidesIt) {
    // No CreateForm here, so this form is not the main form; the main form's close ends the program
    // (ShutdownTest).
    ASSERT_NE(Application->MainForm(), form.get());
    // Close hides the form without deleting it: the next line still reads its widget, and the
    // fixture's pointer deletes the form later.
    form->Close();
    EXPECT_FALSE(form->Widget()->isVisible());
    EXPECT_FALSE(Application->Terminated());
}

} // namespace
