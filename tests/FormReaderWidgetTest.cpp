/*
 * Builds forms from JSON layouts in the program's resources and checks what comes out: fields
 * filled, events bound, fonts kept apart, edges scaled, and errors worded as expected. A layout
 * goes in through the constructor of TTestForm, or a single Font value through SetProperty of a
 * bare TForm; a broken one comes back as an Exception whose Message is compared. The scaling tests
 * look controls up by name with ControlNamed and compare their bounds with numbers worked out from
 * the text height. Rules with many variants run as parameterized tests, one case per broken layout
 * or font value.
 */
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A field is found by the control's name, so the pointers are asserted before anything reads
// through them. The click at the end then shows that the layout's OnClick reached the form's own
// handler, which counts in Clicks.
TEST(FormReader, StoresEachControlInItsFieldAndBindsItsEvents) {
    TTestForm form(nullptr, QStringLiteral(":/forms/Unit1.json"));
    ASSERT_TRUE(form.Row_Num && form.Add_City && form.StringGrid1 && form.City_name);
    EXPECT_EQ(form.Row_Num->Name(), QStringLiteral("Row_Num"));
    EXPECT_EQ(form.City_name->Text(), QStringLiteral("City_name"));
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // The click is sent to the form's window rather than to the button, so the centre must be in
    // the form's coordinates. Sent this way it also has to find the button under the pointer.
    const QPoint centre =
        form.Add_City->Widget()->mapTo(form.Widget(), form.Add_City->Widget()->rect().center());
    QTest::mouseClick(form.Widget()->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(form.Clicks, 1);
}

// The controls are made while the application's font stands for the form's; reading a layout, to its
// end or to a failure, leaves the application's own font, which message boxes show.
TEST(FormReader, LeavesTheApplicationsFontAsItWasAndTheControlsInTheForms) {
    // Taken before any form exists, as the value to which the application's font must return.
    const QFont application = QApplication::font();
    const struct {
        const char* layout;
        bool fails;
    } cases[] = {{":/forms/Unit1.json", false}, {":/fixtures/MissingField.json", true}};
    // The form lives only inside the try block, so the checks after it run when the form is gone,
    // whether it was built or its constructor threw.
    for (const auto& layout : cases) {
        SCOPED_TRACE(layout.layout);
        try {
            TTestForm form(nullptr, QString::fromLatin1(layout.layout));
            // Reached only if the constructor returned; for the layout that must fail, this
            // reports the missing exception and ends the test.
            ASSERT_FALSE(layout.fails);
            // Were the two fonts equal, the comparisons below would pass even with the
            // application's font left changed.
            ASSERT_NE(form.Widget()->font(), application);
            for (int i = 0; i < form.ControlCount(); ++i)
                EXPECT_EQ(form.Controls(i)->Widget()->font(), form.Widget()->font()) << i;
            EXPECT_EQ(QApplication::font(), application);
        } catch (const Exception&) {
            EXPECT_TRUE(layout.fails);
        }
        EXPECT_EQ(QApplication::font(), application);
        // The font a box's class asks for, which a font left for a class alone would change.
        EXPECT_EQ(QApplication::font("QMessageBox"), application);
    }
}

// One control and the bounds expected of it, or, in the density test, the bounds it was designed
// with.
struct BoundsCase {
    const char* name;
    QRect bounds;
};

// Searches the form's own list of controls, not the fields, and returns the first match or null
// when there is none. Callers assert the result before they use it.
TControl* ControlNamed(const TForm& form, const char* name) {
    for (int i = 0; i < form.ControlCount(); ++i)
        if (form.Controls(i)->Name() == QString::fromLatin1(name))
            return form.Controls(i);
    return nullptr;
}

// Each edge is scaled and rounded on its own, and a size is the difference of two scaled edges.
// For Add_City, left 256 becomes 332.8, so 333, and right 331 becomes 430.3, so 430: the width is
// 97, whereas 75 scaled directly would round to 98.
TEST(Scaling, ScalesEachControlsEdgesByTheMeasuredTextHeight) {
    // Designed for a "0" 10 pixels high; the form's font measures 13, so edges grow by 13/10.
    TTestForm form(nullptr, QStringLiteral(":/fixtures/ScaledByTextHeight.json"));
    // The expected numbers hold only for this text height, so another font on the machine stops
    // the test here instead of failing on each control.
    ASSERT_EQ(QFontMetrics(form.Widget()->font()).height(), 13);
    const BoundsCase cases[] = {
        // Edit boxes keep the height their font gives: 13 + 8.
        {"Row_Num", QRect(166, 146, 158, 21)},
        {"Add_City", QRect(333, 562, 97, 32)},
        {"StringGrid1", QRect(125, 270, 416, 156)},
        {"City_name", QRect(166, 198, 158, 21)},
    };
    for (const BoundsCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        const TControl* control = ControlNamed(form, expected.name);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->BoundsRect(), expected.bounds);
    }
    EXPECT_EQ(form.TextHeight(), 13);
    // The window and the grid's cells keep their sizes.
    EXPECT_EQ(QSize(form.Width(), form.Height()), QSize(979, 563));
    EXPECT_EQ(form.StringGrid1->DefaultColWidth(), 64);
    EXPECT_EQ(form.StringGrid1->DefaultRowHeight(), 24);
    EXPECT_EQ(form.StringGrid1->GridLineWidth(), 1);
}

TEST(Scaling, ScalesTheFontToTheDisplaysDensityFirst) {
    // Designed at 48 pixels per inch and shown at 96: the font doubles, and its "0" is no longer 13
    // pixels high, so the controls follow it.
    TTestForm form(nullptr, QStringLiteral(":/fixtures/ScaledByDensity.json"));
    // The doubling from 48 to 96 depends on the screen, so a display of another density ends the
    // test before its numbers are compared.
    ASSERT_EQ(qRound(form.Widget()->screen()->logicalDotsPerInchY()), 96);
    // The height keeps its sign while it doubles, from -11 to -22; the widget's pixel size is the
    // same number without the sign.
    EXPECT_EQ(form.Font().Height, -22);
    EXPECT_EQ(form.Widget()->font().pixelSize(), 22);
    EXPECT_EQ(form.PixelsPerInch(), 96);
    const int measured = QFontMetrics(form.Widget()->font()).height();
    // With 13 the factor would be 13/13, and controls that were not scaled at all would still
    // match.
    ASSERT_NE(measured, 13);
    // Takes the measured height instead of a fixed one, since the larger font's height depends on
    // the font found. The divisor 13.0 keeps the division from being cut to a whole number; with a
    // measured 26, for example, an edge at 128 would go to 256.
    const auto scaled = [measured](int edge) {
        return static_cast<int>(std::lround(edge * measured / 13.0));
    };
    const BoundsCase designed[] = {
        {"Row_Num", QRect(128, 112, 121, 21)},
        {"Add_City", QRect(256, 432, 75, 25)},
        {"StringGrid1", QRect(96, 208, 320, 120)},
        {"City_name", QRect(128, 152, 121, 21)},
    };
    for (const BoundsCase& before : designed) {
        SCOPED_TRACE(before.name);
        const TControl* control = ControlNamed(form, before.name);
        ASSERT_TRUE(control);
        const QRect r = before.bounds;
        const int left = scaled(r.left());
        const int top = scaled(r.top());
        // Edit boxes take their height from the font, as measured height plus 8, so their bottom
        // edge is left out of the scaling.
        const bool edit = dynamic_cast<const TEdit*>(control) != nullptr;
        // The right edge is left plus width, because QRect::right() is one less than that.
        // Subtracting the scaled left edge repeats the rounding edge by edge that the controls go
        // through.
        const QRect expected(left, top, scaled(r.left() + r.width()) - left,
                             edit ? measured + 8 : scaled(r.top() + r.height()) - top);
        EXPECT_EQ(control->BoundsRect(), expected);
        EXPECT_EQ(control->Widget()->font().pixelSize(), 22);
    }
    EXPECT_EQ(QSize(form.Width(), form.Height()), QSize(979, 563));
    EXPECT_EQ(form.StringGrid1->DefaultColWidth(), 64);
}

TEST(Scaling, LeavesAFormThatIsNotScaledAsDesigned) {
    TTestForm form(nullptr, QStringLiteral(":/fixtures/NotScaled.json"));
    EXPECT_EQ(form.Row_Num->BoundsRect(), QRect(128, 112, 121, 21));
    EXPECT_EQ(form.Add_City->BoundsRect(), QRect(256, 432, 75, 25));
    // The text height stays at the 10 it was designed with, in step with the unscaled bounds
    // above.
    EXPECT_EQ(form.TextHeight(), 10);
}

// A layout and the part of the error message that names the broken rule. The rule is UTF-16 text,
// so it is turned into a QString without a change of encoding.
struct BrokenCase {
    const char* layout;
    const char16_t* rule;
};

class BrokenLayout : public ::testing::TestWithParam<BrokenCase> {};

// The form is given Application as owner, so one left behind by a failed constructor would show as
// one component more than before. The constructor throws before make_unique can return a pointer,
// so the caller has nothing to delete and the clean-up has to happen during construction.
TEST_P(BrokenLayout, FailsNamingTheLayoutAndTheRuleAndFreesWhatWasMade) {
    const int owned = Application->ComponentCount();
    const QString layout = QString::fromLatin1(GetParam().layout);
    try {
        // If no exception comes, the temporary pointer deletes the form at the end of the
        // statement and the next line reports the failure.
        std::make_unique<TTestForm>(Application, layout);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The layout %1 of TTestForm: ").arg(layout)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf16(GetParam().rule))) << e.Message().toStdString();
    }
    EXPECT_EQ(Application->ComponentCount(), owned);
}

// The cases run from a control or event that does not fit the form, through names and values the
// reader rejects, to a layout that is not JSON or cannot be opened at all. Each expects a fragment
// only, as the test checks the common start of the message separately.
INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenLayout,
    ::testing::Values(
        BrokenCase{":/fixtures/MissingHandler.json",
                   u"Add_City.OnClick is bound to Add_CityKlick, which is no registered method of the form"},
        BrokenCase{":/fixtures/MissingField.json",
                   u"TTestForm has no field Row_Number for the TEdit of its layout"},
        BrokenCase{":/fixtures/WrongKind.json",
                   u"the field Add_City of TTestForm cannot hold the TEdit of its layout"},
        BrokenCase{":/fixtures/UnknownKind.json", u"Row_Num is of the unknown kind TLabel"},
        BrokenCase{":/fixtures/WrongHandlerType.json",
                   u"Add_City (TButton): the handler bound to OnClick is not of its event's type"},
        BrokenCase{":/fixtures/UnknownSetting.json", u"Row_Num (TEdit) has no property Txet"},
        BrokenCase{":/fixtures/UnknownEvent.json", u"Row_Num (TEdit) has no event OnClick"},
        BrokenCase{":/fixtures/WrongValue.json", u"Form1 (TTestForm): Width must be a whole number"},
        BrokenCase{":/fixtures/UnorderedSettings.json",
                   u"the settings of the window must be a list of [name, value] pairs"},
        BrokenCase{":/fixtures/NotJson.json", u"it is no JSON document"},
        BrokenCase{":/fixtures/Nothing.json", u"it cannot be opened"}));

// One rule for a layout's font, whichever control it is given to.
struct FontCase {
    const char* layout; // the Font value, as JSON
    const char16_t* failure;
};

class LayoutFont : public ::testing::TestWithParam<FontCase> {};

// Compares the whole message, not a fragment. The form has no layout and no name here, so the
// message starts with the class alone.
TEST_P(LayoutFont, BreaksItsRuleWithAMessageNamingIt) {
    TForm form(nullptr);
    // A JSON document holds an array or an object at its top, so a bare value such as 5 could not
    // be parsed by itself. It is read as the list [5] and taken out again as element 0.
    const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + GetParam().layout + "]").array().at(0);
    try {
        form.SetProperty(QStringLiteral("Font"), value);
        ADD_FAILURE() << "accepted " << GetParam().layout;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf16(GetParam().failure));
    }
}

// The first four share one message: a value that is no object, a missing Name, a missing Height
// and a Name that is no text. A Height of -10.5 is a number and so gets past that rule, to fail on
// the one for whole numbers. The remaining cases add one entry each to an otherwise valid font.
INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutFont,
    ::testing::Values(
        FontCase{"5", u"TForm: Font must be an object with a Name text and a whole-number Height"},
        FontCase{R"({"Height": -11})",
                 u"TForm: Font must be an object with a Name text and a whole-number Height"},
        FontCase{R"({"Name": "Arial"})",
                 u"TForm: Font must be an object with a Name text and a whole-number Height"},
        FontCase{R"({"Name": 1, "Height": -11})",
                 u"TForm: Font must be an object with a Name text and a whole-number Height"},
        FontCase{R"({"Name": "Arial", "Height": -10.5})", u"TForm: Font.Height must be a whole number"},
        FontCase{R"({"Name": "Arial", "Height": -11, "Charset": "ANSI_CHARSET"})",
                 u"TForm: Font.Charset must be \"DEFAULT_CHARSET\""},
        FontCase{R"({"Name": "Arial", "Height": -11, "Color": "clHighlight"})",
                 u"TForm: Font.Color must be \"clWindowText\""},
        FontCase{R"({"Name": "Arial", "Height": -11, "Style": ["fsBold"]})",
                 u"TForm: Font.Style must be an empty list: the regular style"},
        FontCase{R"({"Name": "Arial", "Height": -11, "Size": 8})", u"TForm has no property Font.Size"}));

// The accepted counterpart of the cases above: Charset, Color and Style may be present as long as
// they hold the one value the rules allow.
TEST(LayoutFont, TakesNameAndHeightWithTheDefaultCharsetColourAndStyle) {
    TForm form(nullptr);
    form.SetProperty(QStringLiteral("Font"), QJsonObject{{"Name", "DejaVu Sans"},
                                                         {"Height", -13},
                                                         {"Charset", "DEFAULT_CHARSET"},
                                                         {"Color", "clWindowText"},
                                                         {"Style", QJsonArray()}});
    EXPECT_EQ(form.Font().Name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(form.Font().Height, -13);
}

} // namespace
