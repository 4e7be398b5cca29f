#include "ui/X11Properties.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

xcb_connection_t* X11Connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

namespace {

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const QByteArray& text) {
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.constData());
}

// The ICCCM's text property: Latin-1 as STRING where the text is Latin-1, else UTF8_STRING, which
// window managers of this century read.
void SetIcccmText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                  const QString& text) {
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    SetText(connection, window, property,
            latin1 ? xcb_atom_t(XCB_ATOM_STRING) : X11Atom(connection, "UTF8_STRING"),
            latin1 ? text.toLatin1() : text.toUtf8());
}

} // namespace

void SetX11IconName(QWidget* window, const QString& name) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    SetIcccmText(connection, id, XCB_ATOM_WM_ICON_NAME, name);
    SetText(connection, id, X11Atom(connection, "_NET_WM_ICON_NAME"), X11Atom(connection, "UTF8_STRING"),
            name.toUtf8());
    xcb_flush(connection);
}

void SetX11EmptyCaption(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    SetText(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, QByteArray());
    SetText(connection, id, X11Atom(connection, "_NET_WM_NAME"), X11Atom(connection, "UTF8_STRING"),
            QByteArray());
    xcb_flush(connection);
}

namespace {

// Qt selects the structure events of every window it makes, so the window's DestroyNotify comes
// through Qt's event queue; a native filter sees it first.
class TDestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    TDestroyWatch(QWidget* window, std::function<void()> destroyed)
        : QObject(window)
        , window_(window)
        , destroyed_(std::move(destroyed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !destroyed_)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY || !window_)
            return false;
        const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroy->window != xcb_window_t(window_->internalWinId()))
            return false;
        // Once: whatever it does, the window is not destroyed twice.
        const std::function<void()> destroyed = std::exchange(destroyed_, nullptr);
        destroyed();
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> destroyed_;
};

} // namespace

void WatchX11WindowDestroyed(QWidget* window, std::function<void()> destroyed) {
    if (!X11Connection() || !window)
        return;
    new TDestroyWatch(window, std::move(destroyed));
}
