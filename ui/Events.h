#pragma once

// The component layer's events: their types, the one way from Qt into a handler (Raise), and the sink
// where a failure that leaves a handler goes.

#include <exception>
#include <functional>
#include <utility>

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Where a failure that left an event handler goes. The application installs its error report here;
// until then, and after it is gone, the plain default writes the failure's text to standard error.
using TFailureSink = void (*)(const std::exception_ptr& failure) noexcept;
// Installs sink, or the default for null, and returns the sink it replaces.
TFailureSink SetFailureSink(TFailureSink sink) noexcept;
// Hands a failure that left an event handler to the installed sink. Never throws.
void HandleHandlerFailure(const std::exception_ptr& failure) noexcept;

// Marks the time a widget paints. A failure reported then is shown after the paint: a modal box must
// not open inside a paint event.
class PaintScope {
public:
    PaintScope() { ++depth_; }
    ~PaintScope() { --depth_; }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    static bool Active() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

// Every call from Qt into a handler goes through here, so no exception crosses Qt's event loop.
template <class Event, class... Args> void Raise(const Event& event, Args&&... args) noexcept {
    if (!event)
        return;
    try {
        event(std::forward<Args>(args)...);
    } catch (...) {
        HandleHandlerFailure(std::current_exception());
    }
}
