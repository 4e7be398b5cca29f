#include "ui/X11Properties.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

xcb_connection_t* X11Connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {

// Every name the layer asks the server for. The first one asked costs a round trip for all of
// them together: the program starts with no round trip of its own per name. A name missing here
// still works, for a round trip of its own.
constexpr std::array<const char*, 9> LayerAtomNames = {"UTF8_STRING",        "_NET_WM_NAME",
                                                       "_NET_WM_ICON_NAME",  "_NET_SUPPORTING_WM_CHECK",
                                                       "_NET_SUPPORTED",     "_NET_REQUEST_FRAME_EXTENTS",
                                                       "_NET_FRAME_EXTENTS", "WM_PROTOCOLS",
                                                       "WM_DELETE_WINDOW"};

} // namespace

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
    // An atom is the server's, the same on every connection to it and for as long as it runs, and
    // the program speaks to one server: each name is asked for once, not at every frame asked.
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    if (const auto it = known.find(std::string_view(name)); it != known.end())
        return it->second;
    std::vector<std::string_view> names = {name};
    for (const char* other : LayerAtomNames)
        if (other != names.front() && !known.contains(std::string_view(other)))
            names.emplace_back(other);
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string_view each : names)
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(each.size()), each.data()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply && reply->atom != XCB_ATOM_NONE)
            known.emplace(names[i], reply->atom);
        std::free(reply);
    }
    const auto it = known.find(std::string_view(name));
    return it != known.end() ? it->second : xcb_atom_t(XCB_ATOM_NONE);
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

// Qt selects the structure and property events of every window it makes, so they come through
// Qt's event queue; a native filter sees them first. Calls seen once, at the first event of the
// window's X window that matches, then lets go.
class TWindowEventWatch : public QObject, public QAbstractNativeEventFilter {
public:
    using Matches = std::function<bool(const xcb_generic_event_t*, xcb_window_t)>;

    TWindowEventWatch(QWidget* window, Matches matches, std::function<void()> seen)
        : QObject(window)
        , window_(window)
        , matches_(std::move(matches))
        , seen_(std::move(seen)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !seen_ || !window_)
            return false;
        if (!matches_(static_cast<const xcb_generic_event_t*>(message),
                      xcb_window_t(window_->internalWinId())))
            return false;
        // Once: whatever it does, the event is not reported twice.
        const std::function<void()> seen = std::exchange(seen_, nullptr);
        QCoreApplication::instance()->removeNativeEventFilter(this);
        deleteLater();
        seen();
        return false;
    }

private:
    QPointer<QWidget> window_;
    Matches matches_;
    std::function<void()> seen_;
};

} // namespace

void WatchX11WindowDestroyed(QWidget* window, std::function<void()> destroyed) {
    if (!X11Connection() || !window)
        return;
    new TWindowEventWatch(
        window,
        [](const xcb_generic_event_t* event, xcb_window_t id) {
            return (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                   reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == id;
        },
        std::move(destroyed));
}

void WatchX11FrameExtentsSet(QWidget* window, std::function<void()> set) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window)
        return;
    const xcb_atom_t extents = X11Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return;
    new TWindowEventWatch(
        window,
        [extents](const xcb_generic_event_t* event, xcb_window_t id) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == id && notify->atom == extents && notify->state == XCB_PROPERTY_NEW_VALUE;
        },
        std::move(set));
}

namespace {

// How long a window manager that offers to tell a frame in advance may take to answer: long enough
// for one on a loaded machine. One that lets this pass once is not asked again.
constexpr int FrameAnswerMs = 2000;
xcb_window_t silentManager = XCB_WINDOW_NONE;

// Window managers that list the request and never answer it, whatever the window, by the name on
// the window they name themselves on (_NET_WM_NAME): they are not asked, so that no window waits
// for an answer that cannot come.
constexpr std::array<std::string_view, 1> NeverAnswering = {"Fluxbox"};

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> Reply<T> Owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// A property's value asked for, at most longs 32-bit units of it; the answer is taken with
// CardinalsOf or TextOf. Asked one after another and taken after, several cost one round trip.
xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t longs) {
    return xcb_get_property(connection, 0, window, property, type, 0, longs);
}

// The 32-bit values of the property asked for; empty where the window lacks it, or is gone.
std::vector<std::uint32_t> CardinalsOf(xcb_connection_t* connection, xcb_get_property_cookie_t asked) {
    const auto reply = Owned(xcb_get_property_reply(connection, asked, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The bytes of the 8-bit property asked for; empty where the window lacks it, or is gone.
QByteArray TextOf(xcb_connection_t* connection, xcb_get_property_cookie_t asked) {
    const auto reply = Owned(xcb_get_property_reply(connection, asked, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get())};
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count) {
    return CardinalsOf(connection, AskProperty(connection, window, property, type, count));
}

std::optional<QMargins> Extents(const std::vector<std::uint32_t>& values) {
    if (values.size() != 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window a running window manager names itself on, where it offers to tell a window's frame
// before the window is mapped: that window still exists, and it lists the request among those it
// supports, and it is not one known never to answer. None otherwise.
xcb_window_t OffersFrameInAdvance(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t check = X11Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto namedAsked = AskProperty(connection, root, check, XCB_ATOM_WINDOW, 1);
    const auto supportedAsked =
        AskProperty(connection, root, X11Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    const std::vector<std::uint32_t> named = CardinalsOf(connection, namedAsked);
    const std::vector<std::uint32_t> supported = CardinalsOf(connection, supportedAsked);
    if (named.size() != 1 || named[0] == silentManager ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return XCB_WINDOW_NONE;
    const auto selfAsked = AskProperty(connection, named[0], check, XCB_ATOM_WINDOW, 1);
    const auto nameAsked = AskProperty(connection, named[0], X11Atom(connection, "_NET_WM_NAME"),
                                       X11Atom(connection, "UTF8_STRING"), 256);
    const bool stillThere = CardinalsOf(connection, selfAsked) == named;
    const QByteArray name = TextOf(connection, nameAsked);
    if (!stillThere ||
        std::find(NeverAnswering.begin(), NeverAnswering.end(), name.toStdString()) != NeverAnswering.end())
        return XCB_WINDOW_NONE;
    return named[0];
}

// A connection of the program's own beside Qt's, on which the answer is waited for: Qt's connection
// delivers its events only through Qt's event loop, and a nested loop there would run the program's
// handlers in the middle of placing a window.
xcb_connection_t* WaitingConnection() {
    static xcb_connection_t* connection = [] {
        xcb_connection_t* made = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(made)) {
            xcb_disconnect(made);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        qAddPostRoutine([] {
            xcb_disconnect(connection);
            connection = nullptr;
        });
        return made;
    }();
    return connection;
}

// Waits on connection for the property's change on window, up to deadline.
bool WaitForProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                     const QDeadlineTimer& deadline) {
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!xcb_connection_has_error(connection)) {
        while (const auto event = Owned(xcb_poll_for_event(connection))) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == property &&
                notify->state == XCB_PROPERTY_NEW_VALUE)
                return true;
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return false;
        if (poll(&descriptor, 1, int(remaining)) < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

std::optional<QMargins> X11FrameExtents(const QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !window->internalWinId())
        return std::nullopt;
    return Extents(Cardinals(connection, static_cast<xcb_window_t>(window->internalWinId()),
                             X11Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4));
}

std::optional<QMargins> X11RequestFrameExtents(QWidget* window) {
    xcb_connection_t* qt = X11Connection();
    if (!qt || !window)
        return std::nullopt;
    // Whether to ask at all is read on Qt's connection: where no window manager offers the answer,
    // as where none runs, the program opens no connection of its own.
    const xcb_window_t root = RootOf(qt);
    const xcb_atom_t request = X11Atom(qt, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = X11Atom(qt, "_NET_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t manager = OffersFrameInAdvance(qt, root, request);
    if (manager == XCB_WINDOW_NONE)
        return std::nullopt;
    xcb_connection_t* own = WaitingConnection();
    if (!own)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (id == XCB_WINDOW_NONE)
        return std::nullopt;
    // What Qt said of the window reaches the server before the window manager looks at it.
    Owned(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));

    const std::uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(own, id, XCB_CW_EVENT_MASK, &watch);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(own, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(own);
    const bool answered = WaitForProperty(own, id, extents, QDeadlineTimer(FrameAnswerMs));
    if (!answered)
        silentManager = manager;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(own, id, XCB_CW_EVENT_MASK, &none);
    const std::optional<QMargins> frame =
        answered ? Extents(Cardinals(own, id, extents, XCB_ATOM_CARDINAL, 4)) : std::nullopt;
    // After a round trip no event of the watch is still to come: none is left for the next wait.
    Owned(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    while (const auto event = Owned(xcb_poll_for_event(own))) {
    }
    return frame;
}

void SetX11TransientFor(QWidget* window, QWidget* owner) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !owner)
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const auto ownerId = static_cast<xcb_window_t>(owner->window()->internalWinId());
    if (id == XCB_WINDOW_NONE || ownerId == XCB_WINDOW_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                        1, &ownerId);
}
