/*
 * Reads a 32-bit integer from text by moving one index past spaces, sign and prefix, then over the
 * digits to the end. The value is gathered unsigned and negated last; anything unexpected throws
 * with the whole text in the message.
 */
#include "core/StrToInt.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Messages.h"

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

std::int32_t StrToInt(const QString& text) {
    const auto refuse = [&text] { return EConvertError(Format(SInvalidInteger, {text})); };
    const QStringView s(text);
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;

    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    // No digit is left: "", "-" and "0x" all end here.
    if (i == s.size())
        throw refuse();

    // Unsigned arithmetic: the hexadecimal form wraps to a signed value by design.
    std::uint32_t magnitude = 0;
    if (hex) {
        int significant = 0;
        for (; i < s.size(); ++i) {
            const int digit = HexDigit(s[i].unicode());
            if (digit < 0)
                throw refuse();
            // Counting starts at the first digit that is not 0, so "$00000000FF" counts two.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                throw refuse();
            magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
        }
    } else {
        const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
        for (; i < s.size(); ++i) {
            if (!IsDecimalDigit(s[i].unicode()))
                throw refuse();
            const auto digit = static_cast<std::uint32_t>(s[i].unicode() - u'0');
            // Tested before multiplying, so nothing overflows. With limit 2147483647 and magnitude
            // 214748364, digit 7 passes and digit 8 is refused.
            if (magnitude > (limit - digit) / 10)
                throw refuse();
            magnitude = magnitude * 10 + digit;
        }
    }
    // Unsigned negation also holds for the lowest value: 2147483648 stays itself and converts to
    // -2147483648.
    if (negative)
        magnitude = 0u - magnitude;
    return static_cast<std::int32_t>(magnitude);
}
