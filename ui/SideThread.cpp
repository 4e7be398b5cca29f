#include "ui/SideThread.h"

#include <memory>
#include <sched.h>
#include <utility>

namespace {

void* RunWork(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return nullptr;
}

// The cores the process may run on but the calling thread's; false where that leaves none, or where
// the system cannot say.
bool OtherCores(cpu_set_t& cores) {
    CPU_ZERO(&cores);
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0 || !CPU_ISSET(here, &cores))
        return false;
    CPU_CLR(here, &cores);
    return CPU_COUNT(&cores) > 0;
}

} // namespace

TSideThread::TSideThread(std::function<void()> work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    // Placed at its start, not once it first runs: by then it has waited for the maker's core.
    cpu_set_t cores;
    const bool placed =
        OtherCores(cores) && pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores) == 0;
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    running_ = pthread_create(&thread_, &attributes, RunWork, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    // A core that went offline meanwhile refuses the placement: then the thread goes where it may.
    if (!running_ && placed)
        running_ = pthread_create(&thread_, nullptr, RunWork, owned.get()) == 0;
    // From here the thread owns the work, and frees it when done.
    if (running_)
        static_cast<void>(owned.release());
}

TSideThread::~TSideThread() {
    Join();
}

TSideThread::TSideThread(TSideThread&& other) noexcept
    : thread_(other.thread_)
    , running_(std::exchange(other.running_, false)) {}

TSideThread& TSideThread::operator=(TSideThread&& other) noexcept {
    if (this != &other) {
        Join();
        thread_ = other.thread_;
        running_ = std::exchange(other.running_, false);
    }
    return *this;
}

void TSideThread::Join() {
    if (running_) {
        pthread_join(thread_, nullptr);
        running_ = false;
    }
}
