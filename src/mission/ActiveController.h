#pragma once
// Which mission controller a report goes to: the controller of the active
// mode (activeMode(): the mode whose gameplay scene is active, else mode 1).
// Chosen at the moment of each call. It may be null (no gameplay scene loaded
// yet).

#include <string_view>

#include "mission/MissionMode.h"

inline constexpr std::string_view kMainMenuScene = "MainMenu";

MissionController* activeMissionController();
// The mode-1 controller, which the wave spawner and the level scripts' fail
// operations always address.
MissionController* mode1Controller();

// The current level, `LevelSelection.LoadLevel`.
int currentLevel();
// Brings a current level outside 1..30 back into range (with an error line),
// so the per-level lists are never indexed out of range.
void clampCurrentLevel();
