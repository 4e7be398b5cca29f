/*
 * Checks how message patterns take their arguments, how the two report texts end a message, and
 * what the exception classes tell about themselves. ReportTexts runs both of its tests for each
 * row of one table, and a row carries a message with both expected texts, so the two rules meet
 * the same input. The remaining tests stand alone and share no state.
 */
#include "core/Format.h"
#include "core/Exception.h"
#include "core/Messages.h"
#include "forms/Texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A message by its last character, and what each report makes of it. The two rules part at ")", "!",
// ",", "-", a blank and a quote, characters whose codes are below that of ".".
struct LastCharacter {
    // Also becomes the end of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* what;
    const char16_t* message;
    const char16_t* report;  // the error report's text
    const char16_t* startup; // the start-up report's text
};

// GoogleTest finds this through the argument's namespace when it shows a parameter; without it the
// row would be printed as raw bytes.
void PrintTo(const LastCharacter& row, std::ostream* os) {
    *os << row.what;
}

class ReportTexts : public ::testing::TestWithParam<LastCharacter> {};

// The full stop has code 46. A slash, 47, gets one added, while a hyphen, 45, does not, and
// "bounds (5)" stays as it is.
TEST_P(ReportTexts, ErrorReportAddsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(ReportText(QString::fromUtf16(GetParam().message)), QString::fromUtf16(GetParam().report));
}

// Here "bang!" becomes "bang!.", while "dots..." gets no fourth full stop.
TEST_P(ReportTexts, StartupReportAddsAFullStopUnlessTheMessageIsEmptyOrEndsInOne) {
    EXPECT_EQ(StartupReportText(QString::fromUtf16(GetParam().message)),
              QString::fromUtf16(GetParam().startup));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ReportTexts,
    ::testing::Values(LastCharacter{"empty", u"", u"", u""},
                      LastCharacter{"letter", u"letter a", u"letter a.", u"letter a."},
                      LastCharacter{"capital_alone", u"Z", u"Z.", u"Z."},
                      LastCharacter{"digit", u"digit 7", u"digit 7.", u"digit 7."},
                      LastCharacter{"colon", u"colon:", u"colon:.", u"colon:."},
                      LastCharacter{"semicolon", u"semicolon;", u"semicolon;.", u"semicolon;."},
                      LastCharacter{"question_mark", u"question?", u"question?.", u"question?."},
                      LastCharacter{"slash", u"slash/", u"slash/.", u"slash/."},
                      LastCharacter{"full_stop", u"stop.", u"stop.", u"stop."},
                      LastCharacter{"three_full_stops", u"dots...", u"dots...", u"dots..."},
                      LastCharacter{"bounds_in_parentheses", u"bounds (5)", u"bounds (5)", u"bounds (5)."},
                      LastCharacter{"offset_in_parentheses", u"(offset 33)", u"(offset 33)", u"(offset 33)."},
                      LastCharacter{"exclamation_mark", u"bang!", u"bang!", u"bang!."},
                      LastCharacter{"comma", u"comma,", u"comma,", u"comma,."},
                      LastCharacter{"hyphen", u"hyphen-", u"hyphen-", u"hyphen-."},
                      LastCharacter{"blank", u"blank ", u"blank ", u"blank ."},
                      LastCharacter{"quote", u"quote'", u"quote'", u"quote'."},
                      LastCharacter{"letter_beyond_ascii", u"Z\u00fcrich", u"Z\u00fcrich.", u"Z\u00fcrich."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Format, InsertsArgumentsAsText) {
    // The specifiers inside the argument come out unchanged: inserted text is not scanned as a
    // pattern again.
    EXPECT_EQ(Format(SInvalidInteger, {QStringLiteral("%s%n%d")}),
              QStringLiteral("'%s%n%d' is not a valid integer value"));
    EXPECT_EQ(Format(SListIndexError, {QString::number(-1)}),
              QStringLiteral("List index out of bounds (-1)"));
    // A doubled percent sign shrinks to one in the pattern but stays doubled in the argument.
    EXPECT_EQ(Format(u"100%% of %s", {QStringLiteral("%%")}), QStringLiteral("100% of %%"));
    // A null string inserts nothing, and the blank before it stays.
    EXPECT_EQ(Format(SCityMessage, {QString()}), QStringLiteral("City : "));
    EXPECT_EQ(Format(u"%s in %s at %p.", {QStringLiteral("E"), QStringLiteral("m"), QStringLiteral("00AB")}),
              QStringLiteral("E in m at 00AB."));
}

TEST(Format, RefusesAPatternThatAsksForMoreThanGiven) {
    // The second specifier has no argument left, which must throw rather than leave a gap.
    EXPECT_THROW(Format(u"%s and %s", {QStringLiteral("one")}), Exception);
}

TEST(Exceptions, TellTheirClassNames) {
    const EConvertError convert(QStringLiteral("c"));
    const EListError list(QStringLiteral("l"));
    const EInvalidCast cast(QStringLiteral("i"));
    // Asked through the base class, the object must still give its own class name, so the call has
    // to be virtual.
    const Exception& asBase = convert;
    EXPECT_STREQ(asBase.ClassName(), "EConvertError");
    EXPECT_STREQ(list.ClassName(), "EListError");
    EXPECT_STREQ(cast.ClassName(), "EInvalidCast");
    EXPECT_EQ(list.Message(), QStringLiteral("l"));
    EXPECT_STREQ(cast.what(), "i");
}

} // namespace
