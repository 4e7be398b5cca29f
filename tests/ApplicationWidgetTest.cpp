/*
 * Checks the global Application object in two areas: the title derived from an executable path,
 * and CreateForm building forms from JSON layouts. Title rules run from a table of paths, then
 * against the running test binary. Form tests cover a successful creation first, then layouts that
 * must fail, with the resulting modal box captured and read. These tests share the one
 * Application, so they compare its component count with a starting value and rely on no main form
 * being left behind.
 */
#include "core/Format.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The path is read as UTF-8 and the expected title as UTF-16, so non-ASCII names can be checked as
// well.
struct TitleCase {
    const char* path;
    const char16_t* title;
};

class TitleFromPath : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFromPath, KeepsTheFileNameUpToItsFirstDotWithAllButTheFirstCharacterLowered) {
    EXPECT_EQ(TApplication::TitleFromPath(QString::fromUtf8(GetParam().path)),
              QString::fromUtf16(GetParam().title));
}

// Both slash and backslash separate directories, and dots in directory names do not count:
// "C:\dir.x/mixed\Name.exe" gives "Name". A name starting with a dot gives an empty title. The
// first character keeps its case, so "cityGrid" becomes "citygrid". The last path is split into
// two literals because B and E would otherwise be read as further digits of the hex escape.
INSTANTIATE_TEST_SUITE_P(Names, TitleFromPath,
                         ::testing::Values(TitleCase{"/opt/grid/grid.demo.exe", u"grid"},
                                           TitleCase{"/opt/GRIDDEMO.EXE", u"Griddemo"},
                                           TitleCase{"/usr/bin/cityGrid.exe", u"citygrid"},
                                           TitleCase{"/usr/bin/citygrid", u"citygrid"},
                                           TitleCase{"/usr/bin/CITYGRID", u"Citygrid"},
                                           TitleCase{"/home/u/.hidden", u""},
                                           TitleCase{"/home/u/.config.d/Tool.v2.bin", u"Tool"},
                                           TitleCase{"/a.b.c/d.e/Prog", u"Prog"},
                                           TitleCase{"C:\\Program Files\\My.Apps\\CityGrid.exe", u"Citygrid"},
                                           TitleCase{"C:\\dir.x/mixed\\Name.exe", u"Name"},
                                           TitleCase{"X", u"X"}, TitleCase{"", u""},
                                           TitleCase{"/usr/bin/\xc3\x9c"
                                                     "BER.exe",
                                                     u"\u00dcber"}));

TEST(TitleFromPath, KeepsAtMost255Characters) {
    // The name has 301 characters; the title keeps the first one and 254 lowered ones, 255 in all.
    const QString name = QStringLiteral("A") + QString(300, u'B');
    const QString title = TApplication::TitleFromPath(QStringLiteral("/bin/") + name);
    EXPECT_EQ(title, QStringLiteral("A") + QString(254, u'b'));
}

TEST(Title, ComesFromThisProcesssExecutable) {
    const QString path = TApplication::ExecutablePath();
    // The expected name is fixed here and again in the start-up report pattern, so renaming the
    // test executable means changing both.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("ApplicationWidgetTest"));
    EXPECT_EQ(Application->Title(), QStringLiteral("Applicationwidgettest"));
}

// Named arrays are needed because a string literal cannot be a template argument for TLayoutForm.
inline constexpr char kUnit1[] = ":/forms/Unit1.json";
inline constexpr char kMissingField[] = ":/fixtures/MissingField.json";
inline constexpr char kWrongKind[] = ":/fixtures/WrongKind.json";
inline constexpr char kNotJson[] = ":/fixtures/NotJson.json";

TEST(CreateForm, MakesTheFirstFormTheMainFormOwnedByTheApplicationAndHidden) {
    const int owned = Application->ComponentCount();
    TLayoutForm<kUnit1>* form = nullptr;
    Application->CreateForm(form);
    ASSERT_TRUE(form);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(form->Owner(), Application);
    EXPECT_EQ(Application->ComponentCount(), owned + 1);
    EXPECT_FALSE(form->Widget()->isVisible());
    EXPECT_FALSE(form->Visible());
    TLayoutForm<kUnit1>* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), form);
    // Deleting the second form first leaves the main form in place; deleting the main form must
    // then reset MainForm to null, which the failure tests below also expect.
    delete second;
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), owned);
}

// Each instantiation is a plain function without parameters, so its address fits the create
// pointer of StartupCase.
template <const char* Layout> bool CreateLeavesTheReferenceNull() {
    TLayoutForm<Layout>* form = nullptr;
    Application->CreateForm(form);
    return form == nullptr;
}

struct StartupCase {
    bool (*create)();
    const char16_t* message;
};

class StartupFailure : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupFailure, IsReportedAsAnApplicationErrorAndLeavesNoForm) {
    const int owned = Application->ComponentCount();
    bool referenceNull = false;
    QList<QWidget*> shownMeanwhile;
    // The callback runs while the box is open. It records other visible windows, then presses
    // Enter to close the box so that creation can return.
    const auto seen = CaptureModalBox([&] { referenceNull = GetParam().create(); },
                                      [&](QWidget* box) {
                                          for (QWidget* window : QApplication::topLevelWidgets())
                                              if (window != box && window->isVisible())
                                                  shownMeanwhile << window;
                                          QTest::keyClick(box, Qt::Key_Enter);
                                      });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("Application Error"));
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->buttons, QStringList{QStringLiteral("OK")});
    const QStringList lines = seen->text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << seen->text.toStdString();
    // The address varies, so only its form is matched: two uppercase hex digits per pointer byte,
    // 16 for an 8-byte pointer.
    const QRegularExpression first(
        QStringLiteral("^Exception Exception in module ApplicationWidgetTest at [0-9A-F]{%1}\\.$")
            .arg(sizeof(void*) * 2));
    EXPECT_TRUE(first.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], ReportText(QString::fromUtf16(GetParam().message)));
    EXPECT_TRUE(lines[1].endsWith(u'.'));

    EXPECT_TRUE(referenceNull);
    // A failed first form must not remain registered as the main form.
    EXPECT_EQ(Application->MainForm(), nullptr);
    // The half-made form and the controls it had made are freed.
    EXPECT_EQ(Application->ComponentCount(), owned);
    EXPECT_TRUE(shownMeanwhile.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StartupFailure,
    ::testing::Values(
        StartupCase{&CreateLeavesTheReferenceNull<kMissingHandler>,
                    u"The layout :/fixtures/MissingHandler.json of TTestForm: Add_City.OnClick is bound to "
                    u"Add_CityKlick, which is no registered method of the form"},
        StartupCase{
            &CreateLeavesTheReferenceNull<kMissingField>,
            u"The layout :/fixtures/MissingField.json of TTestForm: TTestForm has no field Row_Number "
            u"for the TEdit of its layout"},
        StartupCase{
            &CreateLeavesTheReferenceNull<kWrongKind>,
            u"The layout :/fixtures/WrongKind.json of TTestForm: the field Add_City of TTestForm cannot "
            u"hold the TEdit of its layout"}));

// Unlike the error report, the start-up report ends every message that does not end in "." with one,
// whatever its last character.
TEST(StartupFailure, AMessageEndingInAParenthesisGetsAFullStop) {
    const auto seen = CaptureModalBox([] { CreateLeavesTheReferenceNull<kNotJson>(); });
    ASSERT_TRUE(seen);
    const QStringList lines = seen->text.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << seen->text.toStdString();
    // The offset depends on the fixture's content, so editing NotJson.json can change this text.
    EXPECT_EQ(lines[1].toStdString(),
              "The layout :/fixtures/NotJson.json of TTestForm: it is no JSON document "
              "(unterminated array at offset 33).");
}

} // namespace
