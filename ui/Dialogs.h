#pragma once

// The layer's message box: a modal box that fits its text to the screen.

#include <QMessageBox>
#include <QString>

// Shows text in a modal box and returns when the user closes it: caption as its caption, the icon
// (none for QMessageBox::NoIcon), the text as typed (plain text, no mnemonics), tabs expanded, lines wrapped
// at word boundaries to at most half the screen's width (a single longer word widens the box), one "OK"
// button that Enter, Esc, a click and the close box all answer, centred on the screen. The box never
// grows beyond the screen: a text too large for it is wrapped anywhere and cut short with "…".
// While it is open the program's other windows take no input but keep repainting.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);
