#pragma once

#include <functional>
#include <pthread.h>

// Work the program does aside while its main thread goes on, such as what start-up waits for later.
// Left to itself the scheduler starts a new thread on the core of the thread that made it, where
// the two then take turns in slices of milliseconds while other cores idle: a side thread is kept
// off the core its maker runs on wherever the process may run on another.
class TSideThread {
public:
    TSideThread() = default;
    // Starts work on a thread of its own; where no thread can be made, Joinable() stays false and
    // work is not done.
    explicit TSideThread(std::function<void()> work);
    ~TSideThread();
    TSideThread(TSideThread&& other) noexcept;
    TSideThread& operator=(TSideThread&& other) noexcept;
    TSideThread(const TSideThread&) = delete;
    TSideThread& operator=(const TSideThread&) = delete;

    bool Joinable() const { return running_; }
    // Waits until the work is done; does nothing where none runs.
    void Join();

private:
    pthread_t thread_{};
    bool running_ = false;
};
