#pragma once

// Counters of what reaches a widget or a window: the events that a write which changes nothing must
// not cause, the paints of one widget, and the paint passes of a window.

#include <QObject>
#include <QPointer>
#include <QRect>

class QEvent;
class QWidget;

// Counts the moves, resizes and paints a widget gets.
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

// Notes the paints a widget receives from the moment it is watched: whether one came, and where the
// widget lay in its parent then.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget);
    ~PaintWatch() override;
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    bool Painted() const { return painted_; }
    // The widget's geometry at its last paint.
    const QRect& PaintedAt() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    bool painted_ = false;
    QRect paintedAt_;
};

// The paint passes of a top-level window, each one update request.
class PaintPasses : public QObject {
public:
    explicit PaintPasses(QWidget* window);
    ~PaintPasses() override;
    PaintPasses(const PaintPasses&) = delete;
    PaintPasses& operator=(const PaintPasses&) = delete;

    int Count() const { return passes_; }
    // Runs the event loop until one of its rounds paints nothing: what was left to draw is drawn (a
    // paint that lays a label asks for another paint of what the label left and covers). Returns the
    // paint passes that ran meanwhile.
    int FinishPainting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window may go first, with what made it.
    QPointer<QWidget> window_;
    int passes_ = 0;
};
