#pragma once
// Routines: resumable C++20 coroutines owned by a component and stepped once per
// frame in the routine phase. A routine runs from its start up to the first wait
// at once; then the engine resumes it when its wait is over:
//
//   vx::Routine Wavespawner::Spawnwave(Wave w) {
//       for (int i = 0; i < w.count; ++i) { SpawnEnenmy(w.Enemy); co_await vx::waitSeconds(1.f / w.rate); }
//       state = SpawnState::waiting;
//   }
//
// Waits: waitSeconds (scaled game time), waitRealtime (unscaled), nextFrame,
// waitUntil(predicate, checked once per frame). A routine does not advance while
// its component's object is inactive (its waits stand still), and it ends when
// stopped by name, when its component is destroyed, or when it returns.
//
// g++ 12 destroys the temporaries of a co_await expression twice when a routine
// is destroyed while suspended there. Name a waitUntil predicate that captures
// by value before awaiting it (auto ready = [...] { ... }; co_await
// waitUntil(ready);), or capture only by reference.

#include <coroutine>
#include <functional>
#include <utility>

namespace vx {

enum class WaitKind { None, Frame, Scaled, Real, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double remaining = 0.0;  // seconds, for Scaled / Real
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle release() { return std::exchange(h_, {}); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter waitSeconds(double seconds) {
    return {{WaitKind::Scaled, seconds, {}}};
}
inline detail::WaitAwaiter waitRealtime(double seconds) {
    return {{WaitKind::Real, seconds, {}}};
}
inline detail::WaitAwaiter nextFrame() {
    return {{WaitKind::Frame, 0.0, {}}};
}
inline detail::WaitAwaiter waitUntil(std::function<bool()> pred) {
    return {{WaitKind::Until, 0.0, std::move(pred)}};
}

}  // namespace vx
