#pragma once

// The modal-box catcher set up to close boxes with keys, cheaply enough for thousands of boxes; and
// the comparison of a box's text with the text expected.

#include "tests/support/ModalBox.h"

#include <QString>

#include <functional>

class QWidget;

// Closes every modal box that opens while it lives: the key that ChooseKey gives (Enter, Return or
// Esc) is pressed through the box's window. A box that the key leaves open is pressed again a few
// times, then forced shut and counted as stuck.
class BoxCloser : public ModalBoxCatcher {
public:
    using Box = SeenBox;

    explicit BoxCloser(std::function<int()> chooseKey);

    static QString ShownText(const QWidget* box) { return ::ShownText(box); }
};

// Whether a box shows the text expected: exactly, or, for a long text, wrapped onto lines (a break may
// take blanks with it) and, when too long for the screen, cut short with "…".
bool ShowsText(const QString& shown, const QString& expected);
// The characters a box shows, without the blanks and line breaks of its wrapping or the "…" that
// cuts it short.
QString ShownCharacters(const QString& shown);

// A text for a failure message: at most most characters, the invisible ones by their code.
QString Escaped(const QString& text, qsizetype most = 60);
