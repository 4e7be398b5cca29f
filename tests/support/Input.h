#pragma once

// Real input, as a person gives it: typing into an edit box, clicking through the window.

#include "tests/support/ModalBox.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TEdit;

// Selects the edit box's text with the mouse and Ctrl+A, as a user would, and types over it: ASCII
// through key codes, other characters as keys of a keyboard layout that carry their text.
void Type(TEdit* edit, const QString& text);

// A left click delivered straight to widget at its middle, whatever lies over it there.
void ClickMiddle(QWidget* widget);
// The middle of widget in its top-level window's coordinates.
QPoint MiddleInWindow(const QWidget* widget);
// A left click on the middle of widget, delivered through its window to whatever lies there, as a
// person's click is.
void ClickThroughWindow(const QWidget* widget);

// Runs the action with a box catcher waiting: the box it opens is read and closed with OK inside
// the action; nothing comes back when none opened.
std::optional<SeenBox> ClosingBox(const std::function<void()>& action);
// Clicks the middle of widget. A modal box that the click opens (an error report, say) is read and
// closed with OK inside the click; nothing comes back when none opened.
std::optional<SeenBox> ClickClosingBox(QWidget* widget);
