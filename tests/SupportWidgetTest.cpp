/*
 * Exercises two test helpers. CaptureModalBox runs an action and yields the title, text, icon and
 * button captions of the message box it met, or nothing; the boxes here block in exec(), so the
 * action gets past that call only once something ends the box. ExpectAddition turns a row's text
 * and a grid into either a row number or a refusal text, checked against a table of cases.
 */
#include "tests/support/Addition.h"
#include "tests/support/ModalBox.h"
#include "ui/StringGrid.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(CaptureModalBox, ReadsAndClosesABoxShownAtOnce) {
    const auto seen = CaptureModalBox([] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("caption"), QStringLiteral("text"),
                        QMessageBox::Ok);
        box.exec();
    });
    // ASSERT ends the test here on an empty result, which the lines below would otherwise
    // dereference.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("caption"));
    EXPECT_EQ(seen->text, QStringLiteral("text"));
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->buttons, QStringList{QStringLiteral("OK")});
}

TEST(CaptureModalBox, WaitsForABoxShownLaterFromTheLoop) {
    const auto seen = CaptureModalBox([] {
        // The action only arms the timer and returns, so the box appears only if events are still
        // processed afterwards.
        QTimer::singleShot(20, [] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("later"), QStringLiteral("t"),
                            QMessageBox::Ok);
            box.exec();
        });
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("later"));
}

TEST(CaptureModalBox, GivesNothingWhenNoBoxComes) {
    EXPECT_FALSE(CaptureModalBox([] {}, {}, 100));
}

TEST(CaptureModalBox, ForcesShutABoxThatTheCloseLeavesOpen) {
    bool returned = false;
    // The second callback does nothing to the box, so it stays open and the helper has to end it
    // by other means.
    const auto seen = CaptureModalBox(
        [&] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("stuck"), QStringLiteral("t"),
                            QMessageBox::Ok);
            box.exec();
            returned = true;
        },
        [](QWidget*) {}, 200);
    EXPECT_FALSE(seen);
    // Set only after exec() returns, so true proves the box's nested loop ended even though
    // nothing was captured.
    EXPECT_TRUE(returned);
}

struct AdditionCase {
    const char16_t* row;
    // Empty when the row is refused; refusal is then the expected report, and otherwise an empty
    // string.
    std::optional<int> takes;
    const char16_t* refusal;
};

class ExpectAdditionOf : public ::testing::TestWithParam<AdditionCase> {};

TEST_P(ExpectAdditionOf, TakesTheRowsBelowTheHeadingOrGivesTheRefusalsReport) {
    TStringGrid grid(nullptr);
    // Five rows with one fixed leave 1 to 4 as acceptable: "4" is taken, while "0", the heading,
    // and "5" are both out of bounds.
    grid.SetRowCount(5);
    grid.SetFixedRows(1);
    const ExpectedAddition outcome = ExpectAddition(QString::fromUtf16(GetParam().row), grid);
    EXPECT_EQ(outcome.row, GetParam().takes);
    EXPECT_EQ(outcome.refusal, QString::fromUtf16(GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExpectAdditionOf,
    ::testing::Values(AdditionCase{u"1", 1, u""}, AdditionCase{u"4", 4, u""}, AdditionCase{u" 0x2", 2, u""},
                      AdditionCase{u"0", std::nullopt, u"List index out of bounds (0)"},
                      AdditionCase{u"5", std::nullopt, u"List index out of bounds (5)"},
                      AdditionCase{u"-1", std::nullopt, u"List index out of bounds (-1)"},
                      AdditionCase{u"abc", std::nullopt, u"'abc' is not a valid integer value."},
                      AdditionCase{u"", std::nullopt, u"'' is not a valid integer value."}));

} // namespace
