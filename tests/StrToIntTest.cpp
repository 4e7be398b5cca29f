#include "core/StrToInt.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct Case {
    const char16_t* text;
    std::optional<std::int32_t> value; // nullopt: refused
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class StrToIntCases : public ::testing::TestWithParam<Case> {};

TEST_P(StrToIntCases, GivesTheValueOrRefuses) {
    const Case& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    if (c.value) {
        EXPECT_EQ(StrToInt(text), *c.value);
    } else {
        try {
            const auto value = StrToInt(text);
            ADD_FAILURE() << "accepted with value " << value;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u'\'' + text + QStringLiteral("' is not a valid integer value"));
        }
    }
}

constexpr std::nullopt_t refused = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Rules, StrToIntCases,
    ::testing::Values(
        // decimal and its range
        Case{u"0", 0}, Case{u"7", 7}, Case{u"2147483647", 2147483647}, Case{u"2147483648", refused},
        Case{u"-2147483648", INT32_MIN}, Case{u"-2147483649", refused},
        Case{u"99999999999999999999", refused}, Case{u"-0", 0}, Case{u"+3", 3},
        Case{u"000000000000000000042", 42}, Case{u"-00002147483648", INT32_MIN},
        // blanks: only leading spaces are skipped
        Case{u"   3", 3}, Case{u"\t3", refused}, Case{u"3 ", refused}, Case{u" ", refused},
        Case{u"", refused}, Case{u"- 3", refused}, Case{u"\u00a03", refused},
        // signs
        Case{u"+", refused}, Case{u"-", refused}, Case{u"+-1", refused}, Case{u"--1", refused},
        // hexadecimal prefixes, each followed by A
        Case{u"$A", 10}, Case{u"xA", 10}, Case{u"XA", 10}, Case{u"0xA", 10}, Case{u"0XA", 10},
        Case{u"$a", 10}, Case{u"-$A", -10}, Case{u"+0x1f", 31}, Case{u"  $10", 16},
        // eight significant digits wrap to a signed value; nine are too many; zeros in front don't count
        Case{u"$FFFFFFFF", -1}, Case{u"$7FFFFFFF", 2147483647}, Case{u"$80000000", INT32_MIN},
        Case{u"-$80000000", INT32_MIN}, Case{u"-$FFFFFFFF", 1}, Case{u"$100000000", refused},
        Case{u"$000000000000FFFFFFFF", -1}, Case{u"0x00000A", 10},
        // a prefix alone, zeros before a prefix, bad digits
        Case{u"$", refused}, Case{u"0x", refused}, Case{u"x", refused}, Case{u"-$", refused},
        Case{u"00x1", refused}, Case{u"$G", refused}, Case{u"0x1G", refused}, Case{u"$ 1", refused},
        // other forms of numbers
        Case{u"1e3", refused}, Case{u"1.0", refused}, Case{u"1,000", refused}, Case{u"Row_Num", refused},
        Case{u"abc", refused},
        // only ASCII digits count: full-width, Arabic-Indic, superscript
        Case{u"\uff13", refused}, Case{u"\u0663", refused}, Case{u"\u00b3", refused},
        // the text is quoted as given, never read as a pattern
        Case{u"%s%n%d", refused}, Case{u"'\u0000'", refused}, Case{u"\u6771\u4eac", refused}));

} // namespace
