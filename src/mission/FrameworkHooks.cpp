// The game's side of the shooter framework's call-backs: kills, headshots,
// helicopter hits and the player's death reach the active mission controller,
// plus the level effects that sit on a character's hits.

#include <algorithm>
#include <array>

#include "audio/SoundManager.h"
#include "mission/ActiveController.h"
#include "mission/HitFeedback.h"
#include "mission/LevelController.h"
#include "mission/MissionController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/PathMover.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/NpcBrain.h"
#include "platform/fps/PlayerAvatar.h"

namespace {

// Levels on which a hit makes the NPCs shoot back.
constexpr std::array<int, 9> kReturnFireMode1{3, 9, 17, 20, 22, 23, 25, 27, 28};
constexpr std::array<int, 10> kReturnFireMode2{4, 7, 11, 17, 18, 20, 21, 23, 28, 30};
constexpr int kPathStopLevelMode1 = 12;

template <std::size_t N>
bool contains(const std::array<int, N>& levels, int level) {
    return std::find(levels.begin(), levels.end(), level) != levels.end();
}

void characterHit(vx::fps::DamageReceiver& receiver) {
    const bool mode2 = isMode2Scene();
    const int level = currentLevel();
    if (!mode2 && level == kPathStopLevelMode1)
        if (auto* mover = receiver.gameObject().getComponent<vx::PathMover>()) mover->Stop();
    if (mode2 ? contains(kReturnFireMode2, level) : contains(kReturnFireMode1, level))
        vx::fps::NpcBrain::returnFire = true;
}

void characterDied(vx::fps::DamageReceiver& receiver) {
    MissionController* controller = activeMissionController();
    if (!controller) return;
    // A civilian is one zone, on the character itself; an enemy has body and head zones of their own.
    if (!receiver.gameObject().getComponent<vx::fps::HitZone>()) HitFeedback::EnemyDown();
    if (receiver.fleeOnDeath) {
        auto* agent = receiver.gameObject().getComponent<vx::NavAgent>();
        auto* lc = receiver.gameObject().getComponentInChildren<LevelController>(true);
        if (agent && agent->enabled() && lc && !lc->IsRuning) controller->MakePedestriansRun();
    }
    controller->EnemyKillcount += 1;
    controller->KillEnemyShown();
}

void zoneHit(vx::fps::HitZone& zone, bool playerShot) {
    if (playerShot) HitFeedback::PlayerHit(zone.isHead());
    if (!playerShot || !zone.isHead()) return;
    MissionController* controller = activeMissionController();
    if (!controller) return;
    controller->EnemyKillOnHead += 1;
    controller->TotalKillOnHeadFun();
    controller->HeadShotAnimFunc();
    if (!isMode2Scene())
        if (SoundManager* s = SoundManager::instance.get()) s->HeadshotFun();
}

void blastTargetHit(vx::fps::BlastTarget&) {
    HitFeedback::HeliHit();
    MissionController* controller = activeMissionController();
    if (!controller) return;
    controller->TargetHeli += 1;
    controller->TargetHeliFun();
}

void playerDied(vx::fps::PlayerAvatar&) {
    if (MissionController* controller = activeMissionController()) controller->ShowHealthRevivePanel();
}

const bool installed = [] {
    auto& h = vx::fps::hooks();
    h.characterHit = &characterHit;
    h.characterDied = &characterDied;
    h.zoneHit = &zoneHit;
    h.blastTargetHit = &blastTargetHit;
    h.playerDied = &playerDied;
    return true;
}();

}  // namespace
