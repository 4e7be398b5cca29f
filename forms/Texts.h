#pragma once

// The program's own texts, as opposed to the system's (core/Messages.h). Each is a pattern for
// Format(): its arguments are inserted as text.
inline constexpr char16_t SCityMessage[] = u"City : %s";
