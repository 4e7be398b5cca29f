#pragma once

#include <QMargins>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;
struct xcb_connection_t;

// What Qt does not say to an X11 window manager, said directly on the window's own X window. Each
// makes the window's native window first; on any other platform each does nothing.

// The icon name, which taskbars and pagers show for the window: WM_ICON_NAME and _NET_WM_ICON_NAME.
void SetX11IconName(QWidget* window, const QString& name);

// An empty caption (WM_NAME and _NET_WM_NAME), where Qt would put the application's name in place
// of an empty window title.
void SetX11EmptyCaption(QWidget* window);

// The frame the window manager draws around window, in device pixels (_NET_FRAME_EXTENTS); nothing
// where the window has no native window or the window manager has not told.
std::optional<QMargins> X11FrameExtents(const QWidget* window);

// The frame the window manager will draw around window once it is mapped, in device pixels: asked of
// the window manager (_NET_REQUEST_FRAME_EXTENTS) with what the window is by then (its type, its size
// hints and the window it is transient for), and waited for; the window's native window must be made
// already, and stays unmapped. Nothing where it has none, where no window manager offers that
// answer, or where none comes within a few seconds.
std::optional<QMargins> X11RequestFrameExtents(QWidget* window);

// Makes window transient for owner (WM_TRANSIENT_FOR) already before it is mapped, which Qt says only
// as it maps the window, so that a window manager asked about its frame knows it for a dialog of owner.
// Both must have their native windows made already.
void SetX11TransientFor(QWidget* window, QWidget* owner);

// The display's connection, or null on any other platform.
xcb_connection_t* X11Connection();

// The atom of name on connection, made where the server had none; XCB_ATOM_NONE (0) if the server
// does not answer.
std::uint32_t X11Atom(xcb_connection_t* connection, const char* name);

// Calls destroyed once the X server reports the window's X window destroyed while the window still
// holds it: by another client (a tool's destroy request, a window manager gone wrong), since Qt
// destroys its own windows only after it has let go of them, and Qt itself takes no notice. Watches
// for as long as the window lives; on any other platform does nothing.
void WatchX11WindowDestroyed(QWidget* window, std::function<void()> destroyed);

// Calls set once the window manager sets the window's frame extents (_NET_FRAME_EXTENTS) after this
// call, as Qt hears of it: until then X11FrameExtents has nothing new to read. Watches until then,
// for at most as long as the window lives; on any other platform does nothing.
void WatchX11FrameExtentsSet(QWidget* window, std::function<void()> set);
