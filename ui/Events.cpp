// The failure sink: one replaceable function with a plain default, so that the controls that raise
// events need nothing of whoever reports their failures.
#include "ui/Events.h"

#include <cstdio>

namespace {

void WriteToStandardError(const std::exception_ptr& failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "A failure left an event handler: %s\n", e.what());
    } catch (...) {
        std::fputs("An unknown failure left an event handler\n", stderr);
    }
}

TFailureSink failureSink = WriteToStandardError;

} // namespace

TFailureSink SetFailureSink(TFailureSink sink) noexcept {
    const TFailureSink previous = failureSink;
    failureSink = sink ? sink : WriteToStandardError;
    return previous;
}

void HandleHandlerFailure(const std::exception_ptr& failure) noexcept {
    failureSink(failure);
}
