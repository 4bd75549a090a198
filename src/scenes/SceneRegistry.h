#pragma once
// The build's scene list, in build order (index 0 = the first scene of the
// build, loaded at launch). registerAll() hands it to an Engine.

#include "platform/engine/Engine.h"

namespace vx::scenes {

void registerAll(Engine& engine);

// The assemblers of the menu scenes (BootScene.cpp, MainMenuScene.cpp); the
// gameplay scenes are assembled by assembleGameplay (GameplayScene.h).
void assembleBoot(Engine& engine);
void assembleMainMenu(Engine& engine);

}  // namespace vx::scenes
