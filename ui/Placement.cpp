#include "ui/Placement.h"

#include "ui/X11Properties.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>

namespace {

// A logical coordinate's device pixel along one axis whose origin lies at the same place in both.
int DeviceCoordinate(qreal scale, int origin, int logical) {
    return origin + qRound((logical - origin) * scale);
}

} // namespace

int TMonitorArea::DeviceX(int logicalX) const {
    return DeviceCoordinate(scale, origin.x(), logicalX);
}

int TMonitorArea::DeviceY(int logicalY) const {
    return DeviceCoordinate(scale, origin.y(), logicalY);
}

QSize TMonitorArea::DeviceSize(const QSize& logical) const {
    return {qRound(logical.width() * scale), qRound(logical.height() * scale)};
}

QMargins TMonitorArea::LogicalMargins(const QMargins& device) const {
    return {qRound(device.left() / scale), qRound(device.top() / scale), qRound(device.right() / scale),
            qRound(device.bottom() / scale)};
}

QRect PlaceWithin(const QRect& outer, const QRect& area) {
    const QSize size = outer.size().boundedTo(area.size());
    // qBound takes the lower bound where the upper one is below it: a window too wide starts at the
    // area's left edge, too tall at its top.
    const int x = qBound(area.left(), outer.x(), area.left() + area.width() - size.width());
    const int y = qBound(area.top(), outer.y(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

QPoint CentreWithin(const QSize& size, const QRect& area) {
    return {area.left() + qMax(0, (area.width() - size.width() + 1) / 2),
            area.top() + qMax(0, (area.height() - size.height() + 1) / 2)};
}

int LogicalCoordinate(qreal scale, int origin, int low, int high, int target) {
    const auto device = [&](int logical) { return DeviceCoordinate(scale, origin, logical); };
    const int aim = qBound(low, target, qMax(low, high));
    // Logical coordinates one apart lie at most a rounded-up scale apart in device pixels: the few
    // around the aim's own hold the nearest.
    const int guess = origin + int(std::floor((aim - origin) / scale));
    bool found = false;
    int best = guess;
    for (int logical = guess - 1; logical <= guess + 2; ++logical) {
        const int at = device(logical);
        if (at < low || at > high)
            continue;
        if (!found || std::abs(at - aim) < std::abs(device(best) - aim))
            best = logical;
        found = true;
    }
    if (found)
        return best;
    while (device(best) < low)
        ++best;
    while (device(best - 1) >= low)
        --best;
    return best;
}

QSize LargestClient(const TMonitorArea& monitor, const QMargins& frame) {
    // Room for one whole step of the scale more, so that some logical place puts the client exactly
    // inside.
    const int slack = int(std::ceil(monitor.scale)) - 1;
    const int width = monitor.available.width() - frame.left() - frame.right() - slack;
    const int height = monitor.available.height() - frame.top() - frame.bottom() - slack;
    // Rounded down: a logical length times the scale stays within the device pixels it has.
    return {qMax(1, int(std::floor(width / monitor.scale))),
            qMax(1, int(std::floor(height / monitor.scale)))};
}

QRect ClientRect(const TMonitorArea& monitor, const QSize& client, const QMargins& frame,
                 const QPoint& outer) {
    const QSize size = client.boundedTo(LargestClient(monitor, frame)).expandedTo(QSize(1, 1));
    const QSize device = monitor.DeviceSize(size);
    const QRect& area = monitor.available;
    const int x = LogicalCoordinate(monitor.scale, monitor.origin.x(), area.left() + frame.left(),
                                    area.left() + area.width() - frame.right() - device.width(),
                                    outer.x() + frame.left());
    const int y = LogicalCoordinate(monitor.scale, monitor.origin.y(), area.top() + frame.top(),
                                    area.top() + area.height() - frame.bottom() - device.height(),
                                    outer.y() + frame.top());
    return {QPoint(x, y), size};
}

QRect PlaceForm(const TMonitorArea& monitor, const QRect& designedOuter, const QMargins& frame) {
    const QSize client = designedOuter.size()
                             .shrunkBy(monitor.LogicalMargins(frame))
                             .expandedTo(QSize(1, 1))
                             .boundedTo(LargestClient(monitor, frame));
    const QRect outer(QPoint(monitor.DeviceX(designedOuter.x()), monitor.DeviceY(designedOuter.y())),
                      monitor.DeviceSize(client).grownBy(frame));
    return ClientRect(monitor, client, frame, PlaceWithin(outer, monitor.available).topLeft());
}

QRect PlaceBox(const TMonitorArea& monitor, const QSize& client, const QMargins& frame) {
    const QSize cut = client.boundedTo(LargestClient(monitor, frame));
    return ClientRect(monitor, cut, frame,
                      CentreWithin(monitor.DeviceSize(cut).grownBy(frame), monitor.available));
}

TMonitorArea MonitorAreaOf(const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {QRect(0, 0, 800, 600), QPoint(), 1};
    const qreal scale = screen->devicePixelRatio();
    const QRect whole = screen->geometry();
    const QRect available = screen->availableGeometry();
    TMonitorArea monitor{QRect(), whole.topLeft(), scale};
    const QRect device(QPoint(monitor.DeviceX(available.x()), monitor.DeviceY(available.y())),
                       monitor.DeviceSize(available.size()));
    // Qt's logical area is the device one scaled and rounded: never let it reach past the monitor.
    monitor.available = device.intersected(QRect(whole.topLeft(), monitor.DeviceSize(whole.size())));
    return monitor;
}

QScreen* MonitorOf(const QWidget* window) {
    if (window) {
        if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center()))
            return screen;
        if (QScreen* screen = window->screen())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget* window) {
    if (!window)
        return {};
    if (const auto extents = X11FrameExtents(window))
        return *extents;
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    const QMargins logical = handle->frameMargins();
    const qreal scale = handle->devicePixelRatio();
    return {qRound(logical.left() * scale), qRound(logical.top() * scale), qRound(logical.right() * scale),
            qRound(logical.bottom() * scale)};
}

std::optional<QMargins> FrameInAdvance(QWidget* window) {
    if (X11Connection())
        return X11RequestFrameExtents(window);
    // A platform that draws the frames itself knows a frame as soon as the window is made.
    if (window && window->windowHandle())
        return FrameOf(window);
    return std::nullopt;
}

QMargins FrameToCome(QWidget* window, const QWidget* like) {
    if (const auto known = FrameInAdvance(window))
        return *known;
    return FrameOf(like);
}
