#pragma once

#include <exception>
#include <functional>
#include <utility>

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Hands a failure that left an event handler to the application's error report. Never throws.
void HandleHandlerFailure(std::exception_ptr failure) noexcept;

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
