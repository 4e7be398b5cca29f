#pragma once

#include <QString>

// Shows text in a modal box and returns when the user closes it: the application's title as caption,
// no icon, the text as typed (plain text, no mnemonics), tabs expanded, lines wrapped at word
// boundaries to at most half the screen's width (a single longer word widens the box), one "OK"
// button that Enter, Esc, a click and the close box all answer, centred on the screen. The box never
// grows beyond the screen: a text too large for it is wrapped anywhere and cut short with "…".
// While it is open the program's other windows take no input but keep repainting.
void ShowMessage(const QString& text);
