/*
 * Event filters that note what Qt delivers to a widget, before the widget handles it, and let each
 * event through.
 */
#include "tests/support/Counters.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

EventCounter::EventCounter(QWidget* widget) {
    widget->installEventFilter(this);
}

bool EventCounter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move)
        ++moves;
    else if (event->type() == QEvent::Resize)
        ++resizes;
    else if (event->type() == QEvent::Paint)
        ++paints;
    return false;
}

PaintWatch::PaintWatch(QWidget* widget)
    : widget_(widget) {
    if (widget)
        widget->installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    // Null when no widget was given or the widget has already been destroyed.
    if (widget_)
        widget_->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint && widget_) {
        painted_ = true;
        paintedAt_ = widget_->geometry();
    }
    return false;
}

PaintPasses::PaintPasses(QWidget* window)
    : window_(window) {
    window->installEventFilter(this);
}

PaintPasses::~PaintPasses() {
    if (window_)
        window_->removeEventFilter(this);
}

int PaintPasses::FinishPainting() {
    const int start = passes_;
    int before = 0;
    // One round's painting can post another update request, so rounds repeat until one leaves
    // passes_ unchanged: starting from 3, rounds ending at 4, 5 and 5 give 2.
    do {
        before = passes_;
        QCoreApplication::processEvents();
    } while (passes_ != before);
    return passes_ - start;
}

bool PaintPasses::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest)
        ++passes_;
    return false;
}
