#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
struct xcb_connection_t;

// What Qt does not say to an X11 window manager, said directly on the window's own X window. Each
// makes the window's native window first; on any other platform each does nothing.

// The icon name, which taskbars and pagers show for the window: WM_ICON_NAME and _NET_WM_ICON_NAME.
void SetX11IconName(QWidget* window, const QString& name);

// An empty caption (WM_NAME and _NET_WM_NAME), where Qt would put the application's name in place
// of an empty window title.
void SetX11EmptyCaption(QWidget* window);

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
