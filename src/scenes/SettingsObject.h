#pragma once
// Every scene brings the player's settings ("GameSettings"): the first one
// made in a run stays for the whole run, later ones remove themselves, so a
// scene loaded on its own (tests, scripts) still has them.

#include "platform/engine/Engine.h"

namespace vx::scenes {

GameObject* addGameSettings(Engine& engine);

}  // namespace vx::scenes
