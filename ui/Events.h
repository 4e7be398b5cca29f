#pragma once

#include <exception>
#include <functional>
#include <utility>

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Hands a failure that left an event handler to the application's error report. Never throws.
void HandleHandlerFailure(std::exception_ptr failure) noexcept;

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
