#include "mission/ActiveController.h"

#include <algorithm>
#include <string>

#include "menus/LevelSelection.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "mission/SavedKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

bool isMode2Scene() {
    return vx::activeSceneName() == kMode2Scene;
}

MissionController* activeMissionController() {
    if (isMode2Scene()) return GameManagerNew::instance.get();
    return GameManager::instance.get();
}

MissionController* mode1Controller() {
    return GameManager::instance.get();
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
    LevelSelection::LoadLevel = fixed;
}
