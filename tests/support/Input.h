#pragma once

#include "tests/support/ModalBox.h"

#include <QObject>
#include <QString>

#include <optional>

class QEvent;
class QWidget;
class TEdit;

// Selects the edit box's text with the mouse and Ctrl+A, as a user would, and types over it: ASCII
// through key codes, other characters as keys of a keyboard layout that carry their text.
void TypeInto(TEdit* edit, const QString& text);

// Clicks the middle of widget. A modal box that the click opens (an error report, say) is read and
// closed with OK inside the click; nothing comes back when none opened.
std::optional<SeenBox> ClickClosingBox(QWidget* widget);

// Counts the events that a write which finds its value in place must not cause.
class EventCounter : public QObject {
public:
    explicit EventCounter(QWidget* widget);
    int moves = 0;
    int resizes = 0;
    int paints = 0;
    int Total() const { return moves + resizes + paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
