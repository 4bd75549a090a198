#include "platform/sdk/SdkThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vx::sdk::detail {
namespace {

using Work = std::function<void()>;

// A thread that runs batches of work handed to it by another thread, which
// waits until the batch is done: the handshake keeps the simulation in step
// with the frames.
class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs every element of `batch` in order on this worker; returns when done.
    void runAll(std::vector<Work>& batch) {
        if (batch.empty()) return;
        if (std::this_thread::get_id() == thread_.get_id()) {
            for (Work& w : batch) w();
            return;
        }
        std::lock_guard caller(callerMutex_);  // one batch at a time
        std::unique_lock lock(mutex_);
        batch_ = &batch;
        wake_.notify_all();
        done_.wait(lock, [this] { return batch_ == nullptr; });
    }

    bool isThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || batch_ != nullptr; });
            if (batch_ == nullptr) return;  // stopping
            std::vector<Work>* batch = batch_;
            lock.unlock();
            for (Work& w : *batch) w();
            lock.lock();
            batch_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex callerMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Work>* batch_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};

struct Scheduled {
    double due;
    std::uint64_t seq;
    Work work;
};

// Heap order: earliest due first, then first scheduled.
bool later(const Scheduled& a, const Scheduled& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

// Float frame times add up unevenly (30 frames of 1/60 s fall a hair short of
// 0.5 s); an answer this close to due counts as due.
constexpr double kDueSlack = 1e-6;

struct Threads {
    std::mutex mutex;
    std::vector<Scheduled> heap;
    std::uint64_t seq = 0;
    double now = 0.0;
    std::vector<Work> due;  // reused between ticks

    std::mutex uiMutex;
    std::vector<Work> uiQueue;
    std::mutex uiPumpMutex;
    std::vector<Work> uiBatch;  // reused between pumps

    // Declared last: their threads stop before the queues above go away.
    Worker sdk;
    Worker ui;
};

Threads& threads() {
    static Threads t;
    return t;
}

}  // namespace

void schedule(double delaySeconds, Work delivery) {
    Threads& t = threads();
    std::lock_guard lock(t.mutex);
    t.heap.push_back({t.now + std::max(0.0, delaySeconds), t.seq++, std::move(delivery)});
    std::push_heap(t.heap.begin(), t.heap.end(), later);
}

void runDue(double now) {
    Threads& t = threads();
    if (t.sdk.isThisThread() || t.ui.isThisThread()) return;  // only the frame drives time
    {
        std::lock_guard lock(t.mutex);
        t.now = now;
        while (!t.heap.empty() && t.heap.front().due <= now + kDueSlack) {
            std::pop_heap(t.heap.begin(), t.heap.end(), later);
            t.due.push_back(std::move(t.heap.back().work));
            t.heap.pop_back();
        }
    }
    // Answers scheduled by these deliveries go to the heap, due next tick at the earliest.
    t.sdk.runAll(t.due);
    t.due.clear();
    pumpUi();
}

double now() {
    Threads& t = threads();
    std::lock_guard lock(t.mutex);
    return t.now;
}

std::size_t pending() {
    Threads& t = threads();
    std::lock_guard lock(t.mutex);
    return t.heap.size();
}

void clearAll() {
    Threads& t = threads();
    // Dropped outside the locks: the work holds the game's callbacks.
    std::vector<Scheduled> droppedSdk;
    std::vector<Work> droppedUi;
    {
        std::lock_guard lock(t.mutex);
        droppedSdk.swap(t.heap);
        t.now = 0.0;
    }
    std::lock_guard lock(t.uiMutex);
    droppedUi.swap(t.uiQueue);
}

bool onSdkThread() {
    return threads().sdk.isThisThread();
}

void postToUi(Work runnable) {
    Threads& t = threads();
    std::lock_guard lock(t.uiMutex);
    t.uiQueue.push_back(std::move(runnable));
}

void pumpUi() {
    Threads& t = threads();
    if (t.ui.isThisThread()) return;
    std::lock_guard pump(t.uiPumpMutex);
    {
        std::lock_guard lock(t.uiMutex);
        if (t.uiQueue.empty()) return;
        t.uiBatch.swap(t.uiQueue);
    }
    t.ui.runAll(t.uiBatch);
    t.uiBatch.clear();
}

bool onUiThread() {
    return threads().ui.isThisThread();
}

}  // namespace vx::sdk::detail
