#pragma once
// The build's scene list. Each scene file registers its assembler with its
// build index at static-initialisation time:
//
//   static const vx::scenes::SceneRegistration reg("MainMenu", 1, &assembleMainMenu);
//
// registerAll() hands them to an Engine in build order (index 0 = the first
// scene of the build, loaded at launch).

#include <string>

#include "platform/engine/Engine.h"

namespace vx::scenes {

using AssembleFn = void (*)(Engine&);

struct SceneRegistration {
    SceneRegistration(const char* name, int buildIndex, AssembleFn assemble);
};

void registerAll(Engine& engine);

// Build index of the boot scene, the main menu and the two gameplay scenes.
inline constexpr int kBootIndex = 0;
inline constexpr int kMainMenuIndex = 1;
inline constexpr int kMode1Index = 2;
inline constexpr int kMode2Index = 3;

}  // namespace vx::scenes
