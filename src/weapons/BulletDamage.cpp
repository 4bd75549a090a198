#include "weapons/BulletDamage.h"

#include <glm/geometric.hpp>

#include "audio/SoundManager.h"
#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/PlayerAvatar.h"
#include "weapons/HitRules.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;

VX_REFLECT(BulletDamage) {
    VX_FIELD(Camera);
    VX_FIELD(Bullet);
    VX_FIELD(Blood);
    VX_FIELD(Target);
    VX_STATIC(instance);
    VX_STATIC(Rotation);
    VX_FIELD(RotatePoint);
    VX_FIELD(HeliDamge);
    VX_FIELD(TargetFellow);
    VX_FIELD(NpcDamage);
    VX_OP(RotationFalse);
}

void BulletDamage::start() {
    instance = this;
}

void BulletDamage::update() {
    const float dt = Time::deltaTime();
    GameObject* cam = Camera.get();
    if (Bullet && cam) {
        Transform& c = cam->transform();
        if (Rotation) {
            if (Transform* rp = RotatePoint.get()) {
                c.setRotation(math::nlerp(c.rotation(), rp->rotation(), math::clamp01(dt * 2.6f)));
                const glm::vec3 p = c.position();
                c.setPosition(p + (rp->position() - p) * math::clamp01(dt * 2.9f));
            }
            // The first of these routines to finish clears the flag; all wait as
            // long, so the one already running is that first one.
            if (!isRoutineRunning("RotationFalse")) startRoutine("RotationFalse", RotationFalse());
        }
        if (GameObject* t = Target.get();
            t && glm::distance(c.position(), t->transform().position()) < kDetachDistance) {
            if (cam->parent()) cam->setParent(nullptr, true);
            TargetFellow = true;
        }
    }
    if (GameObject* b = Bullet.get()) b->transform().rotate({0.f, 0.f, dt * 400.f});
    if (WeaponBehavior* w = WeaponBehavior::instance.get()) w->SniperScopeImgInActive();
}

Routine BulletDamage::RotationFalse() {
    co_await waitSeconds(1.0);
    Rotation = false;
}

namespace {

void heliArrival(MissionController& mc, GameObject& heli, float damage) {
    const weapons::HeliEffect e = weapons::heliEffect(isMode2Scene(), currentLevel());
    fps::BlastTarget* current = fps::BlastTarget::current.get();
    switch (e.kind) {
        case weapons::HeliEffectKind::None:
            return;
        case weapons::HeliEffectKind::Damage:
            if (current) current->ApplyDamage(damage);
            return;
        case weapons::HeliEffectKind::DamageAndBigBlast:
            if (current) current->ApplyDamage(damage);
            mc.BigHeliBlast(&heli.transform());
            return;
        case weapons::HeliEffectKind::PerMember:
            if (e.group < 0 || e.group >= static_cast<int>(mc.peopletorun.size())) return;
            for (auto& ref : mc.peopletorun[e.group].people) {
                GameObject* m = ref.get();
                if (!m) continue;
                fps::BlastTarget* bt = e.searchDescendants ? m->getComponentInChildren<fps::BlastTarget>(true)
                                                           : m->getComponent<fps::BlastTarget>();
                if (bt) bt->ApplyDamage(damage);
                mc.HeliBlast(&heli.transform());
            }
            return;
    }
}

}  // namespace

void BulletDamage::onTriggerEnter(Collider& other) {
    if (contacted_) return;
    GameObject& o = other.gameObject();
    const weapons::HitTag tag = weapons::hitTagOf(o.tag);
    MissionController* mc = activeMissionController();
    SoundManager* sound = SoundManager::instance.get();
    if (weapons::isCharacterTag(tag)) {
        if (o.layer() == 13) {
            if (auto* zone = o.getComponent<fps::HitZone>()) {
                zone->ApplyDamage(NpcDamage, glm::vec3(0.f), transform().position(), nullptr, false, false);
                if (GameObject* blood = Blood.get()) {
                    GameObject* b =
                        vx::instantiate(*blood, zone->transform().position(), glm::quat(1.f, 0.f, 0.f, 0.f));
                    b->setParent(&o, true);
                    vx::destroy(b, 1.5f);
                }
                if (sound) {
                    sound->BulletHitSoundFun();
                    sound->EnemyKillSound();
                }
            }
            if (mc && weapons::pedestriansFlee(isMode2Scene(), currentLevel())) mc->MakePedestriansRun();
        }
        if ((tag == weapons::HitTag::AttackHead || tag == weapons::HitTag::NewAttackHead) && mc) {
            mc->EnemyKillOnHead += 1;
            mc->TotalKillOnHeadFun();
            mc->HeadShotAnimFunc();
            if (sound) sound->HeadshotFun();
        }
    } else if (tag == weapons::HitTag::Heli) {
        if (o.layer() == 0 && mc) heliArrival(*mc, o, HeliDamge);
    } else {
        return;
    }
    contacted_ = true;
    if (WeaponBehavior* w = WeaponBehavior::instance.get()) w->lookat = false;
    vx::destroy(&gameObject());
    if (mc) mc->invoke("RateUsPanelFun", 3.f);
    if (fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get()) p->bulletTime = false;
}
