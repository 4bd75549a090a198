#pragma once
// Assembly of the two gameplay scenes from their content files: the mission
// controller with its HUD and panels, the "GameManager" object with the slow
// motion, the "FPS Player" with its weapon rack, the sound manager, the city,
// and per level its LevelToActive root (LevelHandler, objective camera,
// characters, helicopters, fail zones, waves) and spawn point.

#include <string_view>

#include "platform/engine/Engine.h"

namespace vx::scenes {

struct GameplaySceneSpec {
    std::string_view contentFile;     // under the content directory, e.g. "levels/mode1.json"
    std::string_view controllerType;  // "GameManager" or "GameManagerNew" (button bindings)
    bool mode2 = false;
    int cityRows = 2;  // rows of buildings on each side of the play field
};

void assembleGameplay(Engine& engine, const GameplaySceneSpec& desc);

}  // namespace vx::scenes
