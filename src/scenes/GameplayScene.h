#pragma once
// Assembly of the two gameplay scenes from their content files: the mission
// controller with its HUD and panels, the "GameManager" object with the slow
// motion, the "FPS Player" with its weapon rack, the sound manager, and per
// level its LevelToActive root (LevelHandler, objective camera) and spawn
// point. The level being played (LevelSelection.LoadLevel) also gets its
// place and its characters, helicopters, fail zones and waves.

#include <string_view>

#include "platform/engine/Engine.h"

namespace vx::scenes {

struct GameplaySceneSpec {
    std::string_view contentFile;     // under the content directory, e.g. "levels/mode1.json"
    std::string_view placesFile;      // the mode's places, e.g. "places/mode1.json"
    std::string_view controllerType;  // "GameManager" or "GameManagerNew" (button bindings)
    bool mode2 = false;
};

void assembleGameplay(Engine& engine, const GameplaySceneSpec& desc);

}  // namespace vx::scenes
