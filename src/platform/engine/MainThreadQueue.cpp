/*
 * Collects callables under a mutex and runs them in batches on the draining thread.
 */
#include "platform/engine/MainThreadQueue.h"

namespace vx {

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue q;
    return q;
}

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

void MainThreadQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        // Swapping lets the work run unlocked, so a callable may post again; that work waits for
        // the next drain.
        running_.swap(queue_);
    }
    for (auto& w : running_) w();
    running_.clear();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace vx
