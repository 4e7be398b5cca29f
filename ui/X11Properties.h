#pragma once

#include <QString>

class QWidget;

// What Qt does not say to an X11 window manager, said directly on the window's own X window. Each
// makes the window's native window first; on any other platform each does nothing.

// The icon name, which taskbars and pagers show for the window: WM_ICON_NAME and _NET_WM_ICON_NAME.
void SetX11IconName(QWidget* window, const QString& name);

// An empty caption (WM_NAME and _NET_WM_NAME), where Qt would put the application's name in place
// of an empty window title.
void SetX11EmptyCaption(QWidget* window);
