#pragma once
// Assembly of the modes' gameplay scenes from their content files: the mission
// controller with its HUD and panels, the "GameManager" object with the slow
// motion, the "FPS Player" with its weapon rack, the sound manager, and per
// level its LevelToActive root (LevelHandler, objective camera) and spawn
// point. The level being played (LevelSelection.LoadLevel) also gets its
// place and its characters, helicopters, fail zones and waves.

#include "mission/MissionMode.h"
#include "platform/engine/Engine.h"

namespace vx::scenes {

// The gameplay scene of a mode: its content file, controller class and city.
void assembleGameplay(Engine& engine, const MissionMode& mode);

}  // namespace vx::scenes
