#pragma once
// Simulators only (not for game code): the scheduler of simulated answers, the
// SDK thread that delivers them and the phone's UI thread.

#include <cstddef>
#include <functional>

namespace vx::sdk::detail {

// Schedules `delivery` to run on the SDK thread `delaySeconds` of unscaled
// time after the latest tick. Any thread.
void schedule(double delaySeconds, std::function<void()> delivery);
// Delivers what is due by `now` on the SDK thread, then lets the UI thread run
// what it was handed; returns when both are done. Main thread.
void runDue(double now);
double now();
std::size_t pending();
// Drops everything scheduled and every runnable not yet run on the UI thread.
void clearAll();

bool onSdkThread();

// Hands `runnable` to the UI thread. Any thread.
void postToUi(std::function<void()> runnable);
// Runs on the UI thread everything handed to it so far; returns when done.
// Any thread but the UI thread (there it returns at once).
void pumpUi();
bool onUiThread();

}  // namespace vx::sdk::detail
