#pragma once

#include <QString>

#include <cstdint>

// The integer a text denotes: leading spaces, at most one sign, then decimal digits within the 32-bit
// signed range, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and at most eight significant
// hexadecimal digits, read as a signed 32-bit value. Zeros in front do not count. Nothing may follow.
// Throws EConvertError "'%s' is not a valid integer value" for any other text.
std::int32_t StrToInt(const QString& text);
