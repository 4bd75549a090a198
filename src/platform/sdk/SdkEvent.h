#pragma once
// A multicast event of an SDK object (ad handle, banner): handlers are added
// with add() or += and called in the order they were added. add() may be
// called on any thread; the SDK raises the event on its own thread, or on the
// main thread where the SDK was asked to (see IAdsSdk::setRaiseAdEventsOnMainThread).

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vx::sdk {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void add(Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    Event& operator+=(Handler handler) {
        add(std::move(handler));
        return *this;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    std::size_t handlerCount() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

    // SDK side. Handlers run outside the lock, so one may add another handler.
    void raise(Args... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (const Handler& h : copy)
            if (h) h(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

}  // namespace vx::sdk
