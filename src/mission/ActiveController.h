#pragma once
// Which mission controller a report goes to: the mode-2 controller while the
// active scene is "Vize Vari", the mode-1 controller otherwise. Chosen at the
// moment of each call. Either may be null (no gameplay scene loaded yet).

#include <string_view>

class MissionController;

inline constexpr std::string_view kMode1Scene = "VantoraxGameplay";
inline constexpr std::string_view kMode2Scene = "Vize Vari";
inline constexpr std::string_view kMainMenuScene = "MainMenu";

bool isMode2Scene();
MissionController* activeMissionController();
// The mode-1 controller, which the wave spawner and the level scripts' fail
// operations always address.
MissionController* mode1Controller();

// The current level, `LevelSelection.LoadLevel`.
int currentLevel();
// Brings a current level outside 1..30 back into range (with an error line),
// so the per-level lists are never indexed out of range.
void clampCurrentLevel();
