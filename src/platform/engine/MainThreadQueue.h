#pragma once
// Work posted from other threads (SDK callbacks) to run on the main thread.
// post() is thread-safe; the engine drains the queue once per frame (phase 2).

#include <functional>
#include <mutex>
#include <vector>

namespace vx {

class MainThreadQueue {
public:
    static MainThreadQueue& instance();

    void post(std::function<void()> work);
    // Runs everything posted so far, in posting order (main thread only).
    void drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

}  // namespace vx
