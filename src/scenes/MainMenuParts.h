#pragma once
// The pieces of the "MainMenu" scene, built by MainMenuScene.cpp's assembler
// in this order: the store's 3D stand, the panels, the top bar and the
// overlays. Internal to the scene files. Main thread, inside the assembly.

#include <vector>

#include "mission/MissionMode.h"
#include "platform/engine/GameObject.h"

class LevelSelection;
class MenuManagerScript;

namespace vx::scenes {
struct GunTable;
}

namespace vx::scenes::mainmenu {

// The gun stand (camera, lights, turntable with the six guns); inactive.
// Fills GunManager and DisplayGuns.
void buildGunStand(MenuManagerScript& menu, const GunTable& guns);
// Panel 3: gun list with markers, descriptions, stat bars, price, buy / select;
// fills the menu's prices and store guns from the table.
GameObject* buildStorePanel(GameObject* canvas, MenuManagerScript& menu, const GunTable& guns);
// Panels 2 and 6: the level list of `mode` with its scroll bar,
// descriptions and start button. Fills the mode's lists of `levels`.
GameObject* buildLevelsPanel(GameObject* canvas, const MissionMode& mode, LevelSelection& levels);
// The level loading screen (LevelSelection.Loading), inactive.
GameObject* buildLevelLoading(GameObject* canvas);

}  // namespace vx::scenes::mainmenu
