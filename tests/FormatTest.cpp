#include "core/Format.h"
#include "core/Exception.h"
#include "core/Messages.h"
#include "forms/Texts.h"

#include <gtest/gtest.h>

namespace {

struct ReportCase {
    const char16_t* message;
    const char16_t* shown;
};

class ReportTextCases : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextCases, AddsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(ReportText(QString::fromUtf16(GetParam().message)), QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    LastCharacter, ReportTextCases,
    ::testing::Values(ReportCase{u"", u""}, ReportCase{u"letter a", u"letter a."}, ReportCase{u"Z", u"Z."},
                      ReportCase{u"digit 7", u"digit 7."}, ReportCase{u"colon:", u"colon:."},
                      ReportCase{u"semicolon;", u"semicolon;."}, ReportCase{u"question?", u"question?."},
                      ReportCase{u"slash/", u"slash/."}, ReportCase{u"stop.", u"stop."},
                      ReportCase{u"bounds (5)", u"bounds (5)"}, ReportCase{u"bang!", u"bang!"},
                      ReportCase{u"comma,", u"comma,"}, ReportCase{u"hyphen-", u"hyphen-"},
                      ReportCase{u"blank ", u"blank "}, ReportCase{u"quote'", u"quote'"},
                      ReportCase{u"Z\u00fcrich", u"Z\u00fcrich."}));

class StartupReportTextCases : public ::testing::TestWithParam<ReportCase> {};

TEST_P(StartupReportTextCases, AddsAFullStopUnlessTheMessageIsEmptyOrEndsInOne) {
    EXPECT_EQ(StartupReportText(QString::fromUtf16(GetParam().message)),
              QString::fromUtf16(GetParam().shown));
}

// The same last characters as the error report's, where the two rules part at ")", "!", ",", "-",
// a blank and a quote.
INSTANTIATE_TEST_SUITE_P(
    LastCharacter, StartupReportTextCases,
    ::testing::Values(ReportCase{u"", u""}, ReportCase{u"letter a", u"letter a."},
                      ReportCase{u"digit 7", u"digit 7."}, ReportCase{u"question?", u"question?."},
                      ReportCase{u"stop.", u"stop."}, ReportCase{u"(offset 33)", u"(offset 33)."},
                      ReportCase{u"bang!", u"bang!."}, ReportCase{u"comma,", u"comma,."},
                      ReportCase{u"hyphen-", u"hyphen-."}, ReportCase{u"blank ", u"blank ."},
                      ReportCase{u"quote'", u"quote'."}, ReportCase{u"dots...", u"dots..."},
                      ReportCase{u"Z\u00fcrich", u"Z\u00fcrich."}));

TEST(Format, InsertsArgumentsAsText) {
    EXPECT_EQ(Format(SInvalidInteger, {QStringLiteral("%s%n%d")}),
              QStringLiteral("'%s%n%d' is not a valid integer value"));
    EXPECT_EQ(Format(SListIndexError, {QString::number(-1)}),
              QStringLiteral("List index out of bounds (-1)"));
    EXPECT_EQ(Format(u"100%% of %s", {QStringLiteral("%%")}), QStringLiteral("100% of %%"));
    EXPECT_EQ(Format(SCityMessage, {QString()}), QStringLiteral("City : "));
    EXPECT_EQ(Format(u"%s in %s at %p.", {QStringLiteral("E"), QStringLiteral("m"), QStringLiteral("00AB")}),
              QStringLiteral("E in m at 00AB."));
}

TEST(Format, RefusesAPatternThatAsksForMoreThanGiven) {
    EXPECT_THROW(Format(u"%s and %s", {QStringLiteral("one")}), Exception);
}

TEST(Exceptions, TellTheirClassNames) {
    const EConvertError convert(QStringLiteral("c"));
    const EListError list(QStringLiteral("l"));
    const EInvalidCast cast(QStringLiteral("i"));
    const Exception& asBase = convert;
    EXPECT_STREQ(asBase.ClassName(), "EConvertError");
    EXPECT_STREQ(list.ClassName(), "EListError");
    EXPECT_STREQ(cast.ClassName(), "EInvalidCast");
    EXPECT_EQ(list.Message(), QStringLiteral("l"));
    EXPECT_STREQ(cast.what(), "i");
}

} // namespace
