#pragma once
// Moving SDK answers onto the engine's main thread. The SDKs call back on
// threads of their own; game state, timers and the engine log are main-thread
// only, so every callback that reaches the game goes through here.

#include <functional>

namespace vx::ads {

// True on the thread that runs the engine's frames (the thread that started
// the program). Any thread.
bool onGameThread();

// Runs `work` at once when called on the main thread; from any other thread
// hands it to vx::MainThreadQueue, which runs it during the next engine update
// (the same frame when it arrives from the SDK tick). Any thread.
void runOnGameThread(std::function<void()> work);

}  // namespace vx::ads
