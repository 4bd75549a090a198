#include "ads/GameThread.h"

#include <thread>

#include "platform/engine/MainThreadQueue.h"

namespace vx::ads {
namespace {
// Captured while the program starts, before any SDK thread exists.
const std::thread::id kGameThread = std::this_thread::get_id();
}  // namespace

bool onGameThread() {
    return std::this_thread::get_id() == kGameThread;
}

void runOnGameThread(std::function<void()> work) {
    if (!work) return;
    if (onGameThread())
        work();
    else
        MainThreadQueue::instance().post(std::move(work));
}

}  // namespace vx::ads
