#pragma once

// The layer's message box: a modal box that fits its text to the screen.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

// How a box breaks its text into lines.
enum class TBoxLines {
    // At word boundaries to lines no wider than half the screen (ShowMessage, the error report).
    HalfScreen,
    // Only where a line would not fit the screen: the start-up report, whose lines are its own.
    Screen,
};

// Shows text in a modal box and returns when the user closes it: caption as its caption, the icon
// (none for QMessageBox::NoIcon), the text as typed (plain text, no mnemonics), tabs expanded, lines wrapped
// at word boundaries to at most half the screen's width (a single longer word widens the box), one "OK"
// button centred below the text that Enter, Esc, a click and the close box all answer. The box is
// centred on the monitor of the window that was active when it was asked for, else on the primary
// one, and its frame never reaches beyond that monitor's available area: a text too large for it is
// wrapped anywhere and cut short with "…". While it is open the program's other windows take no input
// but keep repainting.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon,
                    TBoxLines lines = TBoxLines::HalfScreen);

// What the first box of a session would do once, and later boxes find done: the icon theme that the
// style's button and box icons come from, the error box's icon, the box's fonts (its text, and the
// caption font its width allows for), the glyphs of its text and button, and the style's pictures
// of its button. Steps of a few milliseconds each, to be run one at a time while the program has
// nothing else to do; none shows anything or makes a window on the screen.
std::vector<std::function<void()>> MessageBoxPreparation(const QString& caption);
