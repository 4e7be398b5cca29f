#include "tests/support/WindowPixels.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>

void PaintPending(QWidget* window) {
    // A repaint paints the window's whole pending area with it; one pixel of the window's own
    // background adds nothing that was not already there.
    window->repaint(QRect(0, 0, 1, 1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

QImage ShownPixels(QWidget* window) {
    // The raster platforms paint windows into an image, which is what they show; asking the screen
    // for the window gives only a part of it on the offscreen platform at a scale other than 1.
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image)
        // A copy of its own: at a scale other than 1 the device shares the platform's pixels.
        return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32).copy();
    QScreen* screen = window->screen();
    if (!screen)
        return {};
    return screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QString PixelDifference(const QImage& shown, const QImage& fresh) {
    if (shown.size() != fresh.size())
        return QStringLiteral("the pictures are %1 x %2 and %3 x %4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(fresh.width())
            .arg(fresh.height());
    if (shown.isNull())
        return QStringLiteral("the window shows nothing");
    int count = 0;
    QPoint first;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (a[x] == b[x])
                continue;
            if (count++ == 0)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): #%4 shown, #%5 freshly painted")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(shown.pixel(first) & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(fresh.pixel(first) & 0xffffff, 6, 16, QLatin1Char('0'));
}

QString DifferenceFromAFreshPaint(QWidget* window, const QString& name, const QRect& area,
                                  const QRegion& leftOut) {
    if (!area.isNull() && area.isEmpty())
        return {};
    PaintPending(window);
    QImage shown = ShownPixels(window);
    // Rendering paints every widget of the window anew, whatever the platform holds.
    QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = window->devicePixelRatioF();
    if (!leftOut.isEmpty()) {
        // The same colour in both pictures: nothing there can differ.
        QPainter shownPainter(&shown);
        QPainter freshPainter(&fresh);
        for (const QRect& part : leftOut) {
            const QRect device(
                QPoint(qFloor(part.x() * ratio), qFloor(part.y() * ratio)),
                QPoint(qCeil((part.right() + 1) * ratio) - 1, qCeil((part.bottom() + 1) * ratio) - 1));
            shownPainter.fillRect(device, Qt::magenta);
            freshPainter.fillRect(device, Qt::magenta);
        }
    }
    if (!area.isNull()) {
        const QRect device(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)), area.size() * ratio);
        shown = shown.copy(device);
        fresh = fresh.copy(device);
    }
    const QString difference = PixelDifference(shown, fresh);
    if (difference.isEmpty())
        return {};
    const QString base = QDir::temp().filePath(name);
    shown.save(base + QStringLiteral("-shown.png"));
    fresh.save(base + QStringLiteral("-fresh.png"));
    return difference + QStringLiteral(" (saved as %1-shown.png and %1-fresh.png)").arg(base);
}

QRect AreaInWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // What the ancestors cut off, such as the part of a scrolled form under its scroll bars, shows
    // something else.
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        area &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return area;
}
