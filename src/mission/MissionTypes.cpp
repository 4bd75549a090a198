/*
 * Passes the folder's component classes to the engine's reflection in one call, the list fixed at
 * compile time as template arguments.
 */
#include "mission/MissionTypes.h"

#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "mission/HitFeedback.h"
#include "mission/LevelController.h"
#include "mission/LevelData.h"
#include "mission/LevelHandler.h"
#include "mission/LevelRules.h"
#include "mission/LevelTriggers.h"
#include "mission/TimeManager.h"
#include "mission/Wavespawner.h"
#include "mission/playerspwan.h"
#include "platform/engine/Reflection.h"

void registerMissionTypes() {
    // MissionController is abstract (registerInstance is pure virtual), so GameManager and
    // GameManagerNew are listed in its place.
    vx::registerTypes<HitFeedback, GameManager, GameManagerNew, LevelController, LevelData, LevelHandler,
                      LevelRules, ObjecTriggerFailed, AnumationOff, EdgeClimbTriggerActivate, TimeManager,
                      TimeScaleZero, Wavespawner, playerspwan>();
}
