#pragma once
// The level's state as a driver reads it (the console's `mission.state` and
// `mission.failReason`), worked out from the active mission controller's
// panels, its objective phase and the final shot. Main thread only.

#include <string_view>

namespace mission {

// "objective" (the objective screen), "playing", "bulletcamera" (the final
// shot, from launch until the level completes), "complete", "failed",
// "paused", "offer" (a revive or rate offer is up); "none" with no gameplay
// scene. A failed level reads "failed" even when it was completed before.
std::string_view levelState();

// The failed panel's reason word: "TIME", "CIVILIAN", "ESCAPED", "AMMO",
// "KILLED"; "NONE" before a failure or for a failure a scene script set off.
std::string_view failReasonName();

}  // namespace mission
