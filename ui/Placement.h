#pragma once

// Where the program's top-level windows stand: the form at its designed place and every message box
// centred. Both follow one rule: a window is placed once, before it is mapped, on a monitor decided
// once, with the frame the window manager will draw around it counted; the fit is made in the
// monitor's device pixels, so that no pixel of the frame lies past the monitor's available area at
// any scale. Once a window is on the screen, its place and size are the window manager's.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

// A monitor's available area as the window system counts it, with what turns the program's logical
// pixels into device pixels there: Qt keeps the monitor's top-left corner (origin) in both units and
// scales every length from it, rounding to the nearest device pixel.
struct TMonitorArea {
    QRect available; // device pixels
    QPoint origin;
    qreal scale = 1; // device pixels per logical pixel

    int DeviceX(int logicalX) const;
    int DeviceY(int logicalY) const;
    QSize DeviceSize(const QSize& logical) const;
    // A frame of device margins in logical pixels, as Qt reports it.
    QMargins LogicalMargins(const QMargins& device) const;
};

// outer where it lies inside area; else moved the least distance that brings it inside, and where
// it is larger still, cut to area's size along that axis (starting at area's left or top edge).
QRect PlaceWithin(const QRect& outer, const QRect& area);

// The top-left corner of a rectangle of size centred in area; one larger than area starts at its
// left or top edge.
QPoint CentreWithin(const QSize& size, const QRect& area);

// The whole logical coordinate nearest to target (device pixels) whose device pixel lies within
// low..high; where no logical coordinate falls in that range, the first past low.
int LogicalCoordinate(qreal scale, int origin, int low, int high, int target);

// The largest client size, in logical pixels, whose frame of device margins still fits the area.
QSize LargestClient(const TMonitorArea& monitor, const QMargins& frame);

// The client rectangle, in logical pixels, of a window of client size (cut to LargestClient) and
// frame of device margins, whose outer rectangle in device pixels is to start at outer: where that
// would take any of it past the area, the nearest place that keeps all of it inside.
QRect ClientRect(const TMonitorArea& monitor, const QSize& client, const QMargins& frame,
                 const QPoint& outer);

// The form's client rectangle: its designed outer rectangle (logical, frame included) kept where it
// fits the area, else moved the least distance into it and cut where still too large.
QRect PlaceForm(const TMonitorArea& monitor, const QRect& designedOuter, const QMargins& frame);

// A box's client rectangle: of client size, its frame centred on the area.
QRect PlaceBox(const TMonitorArea& monitor, const QSize& client, const QMargins& frame);

// What follows speaks to Qt and the window system.

// The monitor's available area; the primary monitor's where screen is null.
TMonitorArea MonitorAreaOf(const QScreen* screen);

// The monitor that holds the centre of window's outer rectangle, else the window's own screen, else
// (and for no window) the primary one.
QScreen* MonitorOf(const QWidget* window);

// The frame around a shown window, in device pixels, as the window manager reports it; none where it
// reports none.
QMargins FrameOf(const QWidget* window);

// The frame that window will get once it is mapped, in device pixels, where it is known before the
// window is shown, its native window made: what the window manager answers on X11, what the platform
// says where it draws the frames itself. Nothing where no one can tell.
std::optional<QMargins> FrameInAdvance(QWidget* window);

// The frame that window will get once it is mapped, in device pixels, as FrameInAdvance tells it;
// where no one can tell, the frame of like, a window the same window manager frames.
QMargins FrameToCome(QWidget* window, const QWidget* like);
