#pragma once

// The system's own message texts. Each is a pattern for Format(): its arguments are inserted as text.
inline constexpr char16_t SInvalidInteger[] = u"'%s' is not a valid integer value";
inline constexpr char16_t SListIndexError[] = u"List index out of bounds (%d)";
inline constexpr char16_t SInvalidCast[] = u"Invalid class typecast";
