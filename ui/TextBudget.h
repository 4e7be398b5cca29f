#pragma once

// How long a text an edit box can afford.
//
// Qt's edit box keeps an undo step for every character pasted or typed into it, lays its whole text
// out (script items, glyphs, advances, clusters) and measures it whole again at every paint: at its
// peak about 100 bytes per character, measured on texts of 0.1 to 4 million characters. An
// allocation that fails inside Qt's text layout cannot be recovered from (the next paint or change
// of focus crashes, and every city is lost), so a text that a box cannot afford is refused before
// Qt takes it.

#include <QtGlobal>

#include <optional>

// Bytes per character of an edit box's text at its peak, rounded up from the 88 to 97 measured.
inline constexpr qsizetype EditBytesPerCharacter = 100;
// The most characters (UTF-16 code units) an edit box ever holds: 2,097,152, twice a pasted
// megabyte, about 200 MiB of Qt's layout at its peak.
inline constexpr qsizetype EditTextCapacity = qsizetype(1) << 21;

// The most characters an edit box may hold now: EditTextCapacity, or fewer under a limit of the
// address space (ulimit -v): as many as half of the address space still free under it affords, at
// EditBytesPerCharacter. The other half stays for what the text goes on to cost (the grid's cell,
// the label, a box) and for the program's own work.
qsizetype AffordableEditText();
// The same for a process that takes `used` bytes of address space under `limit` (none: no limit).
qsizetype AffordableEditText(std::optional<unsigned long long> limit, unsigned long long used);
