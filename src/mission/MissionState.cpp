/*
 * Works out each answer afresh from the active controller, so where several conditions hold, the
 * order of the tests decides.
 */
#include "mission/MissionState.h"

#include <cstddef>

#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "mission/MissionUi.h"
#include "platform/fps/PlayerAvatar.h"

namespace mission {

std::string_view levelState() {
    const MissionController* c = activeMissionController();
    if (!c) return "none";
    if (activeInHierarchy(c->LevelFailed)) return "failed";
    if (activeInHierarchy(c->LevelComplete)) return "complete";
    if (activeInHierarchy(c->LevelPaused)) return "paused";
    if (activeInHierarchy(c->TimeReviePanel) || activeInHierarchy(c->HealthRevivePanel) ||
        activeInHierarchy(c->RateUsPanel))
        return "offer";
    // Comes after the panels, so one shown before levelstart is set reads as itself, not as the
    // objective.
    if (!c->levelstart) return "objective";
    const vx::fps::PlayerAvatar* player = vx::fps::PlayerAvatar::instance.get();
    if (c->bulletCameraStarted() || (player && player->bulletTime)) return "bulletcamera";
    return "playing";
}

std::string_view failReasonName() {
    const MissionController* c = activeMissionController();
    const FailReason r = c ? c->failReason : FailReason::NONE;
    // The enum value is the index, so the names must keep the enum's order: AMMO is 4 and picks
    // the fifth.
    return vxEnumNames(r)[static_cast<std::size_t>(r)];
}

}  // namespace mission
