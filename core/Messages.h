#pragma once

// The system's own message texts. Each is a pattern for Format(): its arguments are inserted as text.
inline constexpr char16_t SInvalidInteger[] = u"'%s' is not a valid integer value";
inline constexpr char16_t SListIndexError[] = u"List index out of bounds (%d)";
inline constexpr char16_t SInvalidCast[] = u"Invalid class typecast";
// An edit box refusing a text it cannot hold: the box's name, the length the text would give it and
// the most it takes, as numbers with separators.
inline constexpr char16_t STextTooLong[] =
    u"The text is too long for %s: it would hold %s characters, and it takes at most %s; its text stays "
    u"as it was";
