#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QWidget;

// Closes every modal box that opens while it lives, cheaply enough for thousands of boxes: when a
// modal window is shown, a queued call (run by the box's own loop) reads it and presses the key that
// ChooseKey gives (Enter, Return or Esc) through the box's window. A box that the key leaves open is
// pressed again a few times, then forced shut and counted as stuck.
class BoxCloser : public QObject {
public:
    struct Box {
        QString title;
        QString text;        // as the box shows it: the text of its message label
        QRect frame;         // on the screen
        QRect screen;        // the available geometry of the screen it is on
        bool closed = false; // by the key, without being forced
    };

    explicit BoxCloser(std::function<int()> chooseKey);
    ~BoxCloser() override;

    // The boxes seen since the last call, oldest first.
    std::vector<Box> Take();
    int Stuck() const { return stuck_; }

    static QString ShownText(const QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Close(QWidget* box, std::size_t index, int attempt);

    std::function<int()> chooseKey_;
    std::vector<Box> seen_;
    int stuck_ = 0;
};

// Whether a box shows the text expected: exactly, or, for a long text, wrapped onto lines (a break may
// take blanks with it) and, when too long for the screen, cut short with "…".
bool ShowsText(const QString& shown, const QString& expected);

// A text for a failure message: at most most characters, the invisible ones by their code.
QString Escaped(const QString& text, qsizetype most = 60);
