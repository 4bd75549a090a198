// Hit resolution: pushes, damage by layer, the level's rules (civilians, the
// final kill or helicopter hit that launches the bullet camera) and the impact
// effects; the launch of the bullet-camera projectile.

#include <string>

#include "mission/ActiveController.h"
#include "mission/LevelController.h"
#include "mission/LevelHandler.h"
#include "mission/MissionController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Time.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/BreakableProp.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/FallingProp.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/LandMine.h"
#include "platform/fps/NpcAttacker.h"
#include "platform/fps/NpcBrain.h"
#include "platform/fps/PlayerAvatar.h"
#include "weapons/BulletDamage.h"
#include "weapons/HitRules.h"
#include "weapons/TargetMarker.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;
using weapons::ActionKind;

namespace {

// The component on the object or its nearest ancestor that has one.
template <class T>
T* findUp(GameObject* g) {
    for (; g; g = g->parent())
        if (T* c = g->getComponent<T>()) return c;
    return nullptr;
}

// Looks at the object itself only, unlike findUp, so a component on an ancestor stays enabled.
template <class T>
void disable(GameObject* g) {
    if (T* c = g->getComponent<T>()) c->setEnabled(false);
}

void slowOwn(GameObject* g) {
    if (auto* m = g->getComponent<PathMover>()) m->ChangeSpeed(weapons::kSlowSpeed);
}

// The brain and the agent may sit on an ancestor, while the components switched off are those on
// the member itself. The agent is stopped first, because disabling it would make the
// isActiveAndEnabled test fail. With anyAgent set, an inactive agent is told to stop as well.
void haltMember(GameObject* g, bool anyAgent) {
    if (auto* brain = findUp<fps::NpcBrain>(g)) brain->attackFinished = false;
    if (auto* agent = findUp<NavAgent>(g); agent && (anyAgent || agent->isActiveAndEnabled())) agent->stop();
    disable<Animator>(g);
    disable<LevelController>(g);
    disable<NavAgent>(g);
}

// A group that the level tables name but the scene does not have is a scene
// fault; the launch goes on without the action.
std::vector<Ref<GameObject>>* groupOf(MissionController& mc, int g) {
    // The result points into the controller's own list, so it holds only as long as peopletorun is
    // not resized.
    if (g >= 0 && g < static_cast<int>(mc.peopletorun.size())) return &mc.peopletorun[g].people;
    log::error("WeaponBehavior: level " + std::to_string(currentLevel()) + " names character group " +
               std::to_string(g) + ", the scene has " + std::to_string(mc.peopletorun.size()));
    return nullptr;
}

GameObject* memberOf(std::vector<Ref<GameObject>>& people, int i) {
    // A valid index can still give null when the reference is empty, and that case is not logged;
    // callers test the result.
    if (i >= 0 && i < static_cast<int>(people.size())) return people[i].get();
    log::error("WeaponBehavior: level " + std::to_string(currentLevel()) + " names character " +
               std::to_string(i) + " of a group of " + std::to_string(people.size()));
    return nullptr;
}

// Applies one entry of the level tables to the scene when the bullet camera starts. Actions on a
// single character are finished in the first switch; the others fall out of it into the loop over
// the group.
void applyLevelAction(MissionController& mc, const LevelAction& a) {
    if (a.action == ActionKind::NoReturnFire) {
        // This flag is static and so holds for every NpcBrain; no group is looked up for it.
        fps::NpcBrain::returnFire = false;
        return;
    }
    // StillFirst ignores the group in its table entry and uses group 0.
    auto* people = groupOf(mc, a.action == ActionKind::StillFirst ? 0 : a.group);
    if (!people || people->empty()) return;
    switch (a.action) {
        case ActionKind::StillFirst:
        case ActionKind::Pose:
            if (GameObject* g = memberOf(*people, 0)) {
                if (a.action == ActionKind::Pose)
                    if (auto* brain = findUp<fps::NpcBrain>(g)) brain->attackFinished = false;
                disable<Animator>(g);
                disable<LevelController>(g);
            }
            return;
        case ActionKind::HaltOne:
            if (GameObject* g = memberOf(*people, a.member)) haltMember(g, true);
            return;
        case ActionKind::HaltStop:
            // Indexing the first element is allowed because an empty group has already returned.
            if (GameObject* g = (*people)[0].get()) {
                haltMember(g, true);
                if (auto* m = findUp<PathMover>(g)) {
                    m->Stop();
                    m->ChangeSpeed(weapons::kSlowSpeed);
                }
            }
            return;
        default:
            break;
    }
    // Per-member actions; absent members are skipped by every form (the forms
    // that do not test for them would stop at the first one).
    for (auto& ref : *people) {
        GameObject* g = ref.get();
        if (!g) continue;
        switch (a.action) {
            case ActionKind::Slow:
            case ActionKind::SlowAll:
                slowOwn(g);
                break;
            case ActionKind::SlowVisible:
                // The break leaves the inner switch only, so an inactive member is passed over and
                // the loop goes on. An active one is slowed exactly as for SlowUp, through the
                // nearest PathMover at or above it.
                if (!g->activeInHierarchy()) break;
                [[fallthrough]];
            case ActionKind::SlowUp:
                if (auto* m = findUp<PathMover>(g)) m->ChangeSpeed(weapons::kSlowSpeed);
                break;
            case ActionKind::Disarm:
                slowOwn(g);
                disable<fps::NpcAttacker>(g);
                break;
            case ActionKind::Halt:
            case ActionKind::HaltAll:
                haltMember(g, false);
                break;
            case ActionKind::HaltAny:
                haltMember(g, true);
                break;
            case ActionKind::AnimsOff:
                disable<Animator>(g);
                break;
            default:
                break;
        }
    }
}

// A corpse cannot take the level's last kill: the bullet camera would fly to a
// body that is about to be removed while the last enemy lives on.
bool ofDeadCharacter(const GameObject& zoneObject) {
    // Each missing link from zone to owner to receiver counts as not dead, so a character without
    // this chain can still be the final kill.
    const auto* zone = zoneObject.getComponent<fps::HitZone>();
    const fps::NpcBrain* owner = zone ? zone->owner.get() : nullptr;
    const fps::DamageReceiver* receiver = owner ? owner->receiver.get() : nullptr;
    return receiver && receiver->isDead();
}

void hide(const Ref<GameObject>& g) {
    if (GameObject* o = g.get()) o->setActive(false);
}

}  // namespace

// Entry point for every hit of a shot. It pushes the body, fixes the damage for this hit and then
// chooses the handler by layer: 13 goes to hitCharacter, 0 to hitProp, 1 can damage only a
// BreakableProp, and other layers get impact effects alone.
void WeaponBehavior::HitObject(const RaycastHit& hit, const glm::vec3& dir, bool isSecondCast) {
    // Bodies without gravity are not pushed. At a fixed step of 0.02 the divisor is 2, so a force
    // of 10 gives a push of 5 times dir.
    if (RigidBody* rb = hit.rigidbody.get(); rb && rb->useGravity)
        rb->addForceAtPosition(dir * (static_cast<float>(force) / (Time::fixedDeltaTime() * 100.f)),
                               hit.point);
    // Has to be set before the layer handlers run, since they read the damage from this member.
    damageAmt = meleeActive ? offhandMeleeDamage : static_cast<float>(damage);
    GameObject* obj = hit.object.get();
    if (!obj) return;
    bool damaged = false;
    if (hit.layer == 13) {
        hitCharacter(hit, dir, isSecondCast);
        return;
    }
    if (hit.layer == 1) {
        if (auto* prop = obj->getComponent<fps::BreakableProp>()) {
            prop->ApplyDamage(damageAmt);
            damaged = true;
        }
    } else if (hit.layer == 0) {
        hitProp(hit, dir, isSecondCast);
        return;
    }
    if (damaged)
        afterDamage(hit, isSecondCast);
    else if (!isSecondCast)
        hitEffects(hit);
}

// Shared end of a hit that dealt damage: the avatar's hit time is refreshed on both casts, the
// impact effects are shown for the first one only.
void WeaponBehavior::afterDamage(const RaycastHit& hit, bool isSecondCast) {
    if (fps::PlayerAvatar* p = FPSPlayerComponent.get()) p->UpdateHitTime();
    if (!isSecondCast) hitEffects(hit);
}

void WeaponBehavior::hitEffects(const RaycastHit& hit) {
    const bool melee = meleeSwingDelay != 0.f || meleeActive;
    fps::ImpactEffects* fx = WeaponEffectsComponent.get();
    if (hit.tag == "Flesh") {
        // Each flesh hit is counted but only the first three of a shot show an effect, which keeps
        // a shot with many pellets from flooding the scene. The effect is moved 0.2 back against
        // the view direction, and flesh gets no bullet mark.
        hitCount += 1;
        if (hitCount <= 3 && fx) {
            const glm::vec3 back = mainCamTransform ? mainCamTransform->forward() : transform().forward();
            fx->ImpactEffectsAt(hit.collider.get(), hit.point - back * 0.2f, false, melee, hit.normal);
        }
        return;
    }
    if (!fx) return;
    fx->ImpactEffectsAt(hit.collider.get(), hit.point, false, melee, hit.normal);
    // Triggers show the impact but get no mark.
    if (!hit.isTrigger) fx->BulletMarks(hit, melee);
}

// Resolves a hit on layer 13 in a fixed order: direct damage, the civilian rule, the final kill,
// then damage through the hit zone. The first two steps do not return, so one hit can deal damage,
// fail the level and still go on to the later tests.
void WeaponBehavior::hitCharacter(const RaycastHit& hit, const glm::vec3& dir, bool isSecondCast) {
    GameObject* obj = hit.object.get();
    const glm::vec3 camPos = mainCamTransform ? mainCamTransform->position() : transform().position();
    MissionController* mc = activeMissionController();
    fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
    if (auto* receiver = obj->getComponent<fps::DamageReceiver>()) {
        const fps::NpcBrain* brain = obj->getComponent<fps::NpcBrain>();
        // Damage goes straight to the receiver only if an enabled NpcBrain sits on the same
        // object.
        if (brain && brain->enabled()) {
            receiver->ApplyDamage(damageAmt, dir, camPos, myTransform.get(), true, false);
            if (avatar) avatar->UpdateHitTime();
        }
    }
    // A Flesh hit fails the mission whether or not damage was dealt above. The HUD goes at once,
    // the kill animation follows after 2 seconds and the failure after 4, so the animation has
    // time to show.
    if (hit.tag == "Flesh" && mc) {
        if (GameObject* hud = mc->Gameplaycanves.get()) hud->setActive(false);
        mc->invoke("ShowKillAnimFun", 2.f);
        mc->noteFailCause(FailReason::CIVILIAN);
        mc->invoke("Onlevelfail", 4.f);
    }
    const weapons::HitTag tag = weapons::hitTagOf(hit.tag);
    const LevelHandler* level = LevelHandler::instance.get();
    // The dead-character test comes last and runs only when the kill count and the tag already say
    // that this is the final kill.
    const bool final = level && mc && weapons::isFinalKill(level->EnemyKill, mc->EnemyKillcount, tag) &&
                       !ofDeadCharacter(*obj);
    // The final hit starts the bullet camera and returns before the zone takes damage.
    if (final) {
        bulletCameraTrigger(hit, false);
        if (!isSecondCast) hitEffects(hit);
        return;
    }
    auto* zone = obj->getComponent<fps::HitZone>();
    const fps::NpcBrain* owner = zone ? zone->owner.get() : nullptr;
    if (zone && owner && owner->enabled()) {
        zone->ApplyDamage(damageAmt, dir, camPos, myTransform.get(), true, false);
        afterDamage(hit, isSecondCast);
        return;
    }
    if (!isSecondCast) hitEffects(hit);
}

void WeaponBehavior::hitProp(const RaycastHit& hit, const glm::vec3& dir, bool isSecondCast) {
    (void)dir;
    GameObject* obj = hit.object.get();
    fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
    // A FallingProp does not end the search, so the same object may also take damage as one of the
    // kinds below. Among those the first one found wins.
    if (auto* falling = obj->getComponent<fps::FallingProp>()) {
        falling->ApplyDamage(damageAmt);
        if (avatar) avatar->UpdateHitTime();
    }
    if (auto* prop = obj->getComponent<fps::BreakableProp>()) {
        prop->ApplyDamage(damageAmt);
        afterDamage(hit, isSecondCast);
        return;
    }
    if (auto* target = obj->getComponent<fps::BlastTarget>()) {
        MissionController* mc = activeMissionController();
        const LevelHandler* level = LevelHandler::instance.get();
        const weapons::HitTag tag = weapons::hitTagOf(hit.tag);
        // The deciding helicopter hit starts the bullet camera and skips both ApplyDamage and
        // HeliBlast. Without a level or a mission controller the target is damaged in the ordinary
        // way.
        if (level && mc && weapons::isFinalHeliHit(level->HitHeliTarget, mc->TargetHeli, tag)) {
            bulletCameraTrigger(hit, true);
            if (!isSecondCast) hitEffects(hit);
            return;
        }
        target->ApplyDamage(damageAmt);
        if (mc) mc->HeliBlast(&obj->transform());
        afterDamage(hit, isSecondCast);
        return;
    }
    if (auto* mine = obj->getComponent<fps::LandMine>()) {
        mine->ApplyDamage(damageAmt);
        afterDamage(hit, isSecondCast);
        return;
    }
    if (!isSecondCast) hitEffects(hit);
}

// Prepares the scene and then launches the bullet. The order matters: ActionCamTarget and
// CurrentEnemy must be set before BulletFire, which hands both to the new bullet.
void WeaponBehavior::bulletCameraTrigger(const RaycastHit& hit, bool heli) {
    MissionController* mc = activeMissionController();
    GameObject* obj = hit.object.get();
    const MissionMode& mode = activeMode();
    // The cinematic plays without the HUD and without the on-screen controls.
    if (mc) {
        hide(mc->Gameplaycanves);
        hide(mc->TouchControlsRoot);
        hide(mc->FPSCanvas);
    }
    if (GameObject* target = ActionCamTarget.get()) {
        auto* marker = target->getComponent<TargetMarker>();
        if (heli) {
            // A marker left from an earlier character hit would keep moving the target, so it is
            // released before the target is attached to the helicopter.
            if (marker) marker->release();
            target->setParent(mode.camTargetOnHitParent ? obj->parent() : obj);
            // The position is set after the change of parent, so the target ends at the hit point
            // whichever parent was chosen.
            target->transform().setPosition(hit.point);
        } else {
            // The struck character may walk, run or fall: the marker rides on the zone.
            if (target->parent()) target->setParent(nullptr);
            // The marker is added once and reused on later hits.
            if (!marker) marker = target->addComponent<TargetMarker>();
            marker->follow(obj->transform(), hit.point);
        }
    }
    CurrentEnemy = obj;
    if (fps::PlayerAvatar* avatar = FPSPlayerComponent.get()) avatar->bulletTime = true;
    if (mc)
        if (const LevelAction* a = weapons::levelAction(LevelRules::current(), weapons::hitTagOf(hit.tag)))
            applyLevelAction(*mc, *a);
    BulletFire();
}

// Creates the bullet at the spawn point and starts its flight. FireParticle and BulletDamage are
// optional, but without a spawn point or a template there is no launch.
void WeaponBehavior::BulletFire() {
    GameObject* spawn = Bullet_Spwan.get();
    GameObject* bulletTemplate = Bullet.get();
    if (!spawn || !bulletTemplate) {
        log::error("WeaponBehavior on '" + gameObject().name() +
                   "': no Bullet_Spwan or Bullet for the bullet camera");
        return;
    }
    const glm::vec3 p = spawn->transform().position();
    const glm::quat r = spawn->transform().rotation();
    if (GameObject* fx = FireParticle.get()) {
        // The offset follows the world axes; it is not turned by the spawn rotation.
        GameObject* puff = vx::instantiate(*fx, p + glm::vec3(0.f, -1.2f, -0.05f), r);
        vx::destroy(puff, 3.f);
    }
    GameObject* b = vx::instantiate(*bulletTemplate, p, r);
    Temporary_Bullet_Handler = b;
    if (auto* bd = b->getComponent<BulletDamage>()) {
        bd->Target = ActionCamTarget;
        bd->setStruck(CurrentEnemy.get());
    }
    // These flags start the slow phase, which ForceApply ends.
    lookat = true;
    move = true;
    startRoutine("ForceApply", ForceApply());
}

// After one second the flight changes from move to movefast. Rotation is static, so it is switched
// on for all BulletDamage instances together.
Routine WeaponBehavior::ForceApply() {
    co_await waitSeconds(1.0);
    move = false;
    movefast = true;
    BulletDamage::Rotation = true;
}
