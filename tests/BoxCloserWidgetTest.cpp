/*
 * Checks the helpers that other widget tests rely on to read message boxes and close them
 * unattended. One table runs ShowsText over pairs of displayed and full text. The BoxCloser tests
 * open real modal boxes while a closer is alive, then inspect what it recorded, and the last test
 * pins the output format of Escaped.
 */
#include "tests/support/BoxCloser.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* name;
    const char16_t* shown;
    const char16_t* expected;
    bool shows;
};

class ShowsTextCase : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShowsTextCase, TellsAWrappedOrCutTextFromAnother) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(ShowsText(QString::fromUtf16(c.shown), QString::fromUtf16(c.expected)), c.shows);
}

// A line break may stand for a blank or a line separator, and a final ellipsis for a missing rest:
// "City : Lon…" passes because "City : Lon" begins "City : London". Without the ellipsis a mere
// beginning fails, as the empty text shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShowsTextCase,
    ::testing::Values(ShownCase{"Same", u"City : Rome", u"City : Rome", true},
                      ShownCase{"WrappedAtABlank", u"City : New\nYork", u"City : New York", true},
                      ShownCase{"WrappedAtALineSeparator", u"a\nb", u"a\u2028b", true},
                      ShownCase{"CutShort", u"City : Lon\u2026", u"City : London", true},
                      ShownCase{"CutWhereOnlyBlankLinesWent", u"a\n\u2026", u"a\n\n\n\n", true},
                      ShownCase{"OtherText", u"City : Paris", u"City : Rome", false},
                      ShownCase{"CutButNotABeginning", u"City : Par\u2026", u"City : Rome", false},
                      ShownCase{"Longer", u"City : Romeo", u"City : Rome", false},
                      ShownCase{"Empty", u"", u"City : ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxCloser, ReadsAndClosesEveryBoxWithTheKeyItIsGiven) {
    int keys = 0;
    // Asked once per box: the count goes 1, 2, 3, giving Escape, Return, Escape, so both keys are
    // tried.
    BoxCloser closer([&keys] { return static_cast<int>(++keys % 2 ? Qt::Key_Escape : Qt::Key_Return); });
    for (const char* text : {"first", "second", "third"}) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("caption"), QString::fromLatin1(text),
                        QMessageBox::Ok);
        // Blocks until the box closes, so the closer must already exist here.
        box.exec();
    }
    const std::vector<BoxCloser::Box> seen = closer.Take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, QStringLiteral("first"));
    EXPECT_EQ(seen[2].text, QStringLiteral("third"));
    for (const BoxCloser::Box& box : seen) {
        EXPECT_EQ(box.title, QStringLiteral("caption"));
        EXPECT_TRUE(box.closed);
        EXPECT_TRUE(box.screen.contains(box.geometry));
    }
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(closer.Stuck(), 0);
    // The first Take emptied the record.
    EXPECT_TRUE(closer.Take().empty());
}

TEST(BoxCloser, ForcesShutABoxThatNoKeyClosesAndCountsIt) {
    BoxCloser closer([] { return static_cast<int>(Qt::Key_A); });
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("stuck"), QStringLiteral("text"), QMessageBox::Ok);
    box.setEscapeButton(nullptr);
    // Returns although A closes nothing, because the closer ends the box by force; the record then
    // has closed false.
    box.exec();
    const std::vector<BoxCloser::Box> seen = closer.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].closed);
    EXPECT_EQ(closer.Stuck(), 1);
}

TEST(Escaped, ShowsInvisibleCharactersByTheirCodeAndShortensLongTexts) {
    EXPECT_EQ(Escaped(QStringLiteral("a\tb\u0301")), QStringLiteral("a\\u{9}b\\u{301}"));
    // The number is the full length, 70, not the 67 characters dropped.
    EXPECT_EQ(Escaped(QString(70, u'x'), 3), QStringLiteral("xxx... (70 characters)"));
}

} // namespace
