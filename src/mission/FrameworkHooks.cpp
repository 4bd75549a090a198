// The game's side of the shooter framework's call-backs: kills, headshots,
// helicopter hits and the player's death reach the active mission controller,
// plus the level effects that sit on a character's hits.

#include "audio/SoundManager.h"
#include "mission/ActiveController.h"
#include "mission/HitFeedback.h"
#include "mission/LevelController.h"
#include "mission/LevelRules.h"
#include "mission/MissionController.h"
#include "mission/MissionTypes.h"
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

// The level's own rules (its content) say whether a hit stops a path follower
// and turns the NPCs' return fire on.
void characterHit(vx::fps::DamageReceiver& receiver) {
    const LevelRules* rules = LevelRules::current();
    if (!rules) return;
    if (rules->stopPathOnHit)
        if (auto* mover = receiver.gameObject().getComponent<vx::PathMover>()) mover->Stop();
    if (rules->returnFireOnHit) vx::fps::NpcBrain::returnFire = true;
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
    if (activeMode().headshotSound)
        if (SoundManager* s = SoundManager::instance.get()) s->HeadshotFun();
}

void blastTargetHit(vx::fps::BlastTarget&) {
    HitFeedback::HeliHit();
    MissionController* controller = activeMissionController();
    if (!controller) return;
    controller->TargetHeli += 1;
    controller->TargetHeliFun();
}

// Nobody shoots at the player before the mission has started (the objective
// screen) or once it has ended, whatever the return-fire flag says.
bool npcsMayFire() {
    MissionController* controller = activeMissionController();
    if (!controller || !controller->levelstart) return false;
    for (const auto* panel : {&controller->LevelComplete, &controller->LevelFailed})
        if (const vx::GameObject* g = panel->get(); g && g->activeInHierarchy()) return false;
    return true;
}

void playerDied(vx::fps::PlayerAvatar&) {
    if (MissionController* controller = activeMissionController()) controller->ShowHealthRevivePanel();
}

}  // namespace

void installFrameworkHooks() {
    auto& h = vx::fps::hooks();
    h.characterHit = &characterHit;
    h.characterDied = &characterDied;
    h.zoneHit = &zoneHit;
    h.blastTargetHit = &blastTargetHit;
    h.playerDied = &playerDied;
    h.npcsMayFire = &npcsMayFire;
}
