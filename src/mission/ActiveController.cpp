/*
 * Finds the mission mode and its controller from the active scene, and keeps the current level
 * within range. Lookups walk the kModes table and return null when nothing matches; activeMode
 * turns that into mode 1. Controllers are fetched anew at each call, so callers must check for
 * null.
 */
#include "mission/ActiveController.h"

#include <algorithm>
#include <string>

#include "menus/LevelSelection.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "mission/SavedKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

const MissionMode* modeOfScene(std::string_view scene) {
    for (const MissionMode& m : kModes)
        if (m.scene == scene) return &m;
    return nullptr;
}

const MissionMode* modeNumbered(int number) {
    for (const MissionMode& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

const MissionMode& activeMode() {
    const MissionMode* m = modeOfScene(vx::activeSceneName());
    // Scenes that belong to no mode, such as the menu, fall back to mode 1 here.
    return m ? *m : kMode1;
}

MissionController* gameManagerInstance() {
    return GameManager::instance.get();
}

MissionController* gameManagerNewInstance() {
    return GameManagerNew::instance.get();
}

MissionController* activeMissionController() {
    return activeMode().controllerInstance();
}

MissionController* mode1Controller() {
    return kMode1.controllerInstance();
}

int currentLevel() {
    return LevelSelection::LoadLevel;
}

void clampCurrentLevel() {
    const int level = LevelSelection::LoadLevel;
    if (level >= 1 && level <= keys::kLevelCount) return;
    const int fixed = std::clamp(level, 1, keys::kLevelCount);
    vx::log::error("LevelSelection.LoadLevel is " + std::to_string(level) + ", outside 1.." +
                   std::to_string(keys::kLevelCount) + "; playing level " + std::to_string(fixed));
    // Written back to the shared level, so later currentLevel calls return the corrected value: 0
    // becomes 1, and anything above kLevelCount becomes kLevelCount.
    LevelSelection::LoadLevel = fixed;
}
