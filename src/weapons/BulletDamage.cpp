/*
 * Steers the riding camera and settles the single hit of a bullet-camera flight. update() turns
 * the projectile towards its target, swings and detaches the camera, and remembers where the
 * target was. A hit enters land() by two ways: onTriggerEnter passes the object touched, while
 * fixedUpdate, on arrival without a contact, passes the one recorded by setStruck(). land()
 * applies the effects by tag and layer and calls finish(), which sets contacted_ so that no second
 * hit follows.
 */
#include "weapons/BulletDamage.h"

#include <glm/geometric.hpp>

#include "audio/SoundManager.h"
#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/NpcBrain.h"
#include "platform/fps/PlayerAvatar.h"
#include "weapons/HitRules.h"
#include "weapons/TargetMarker.h"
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
    VX_FIELD(Trail);
    VX_PROPERTY("struck", struck);
    VX_PROPERTY("landed", landed);
    VX_OP(RotationFalse);
}

void BulletDamage::start() {
    instance = this;
    // Seeded with the real position, so the first update does not measure a jump from the origin
    // and flash the trail.
    lastPos_ = transform().position();
    if (GameObject* trail = Trail.get()) trail->setActive(false);
}

// Copies the tag and layer now, because they cannot be read from the object once it is destroyed.
// Null resets them to an empty tag and layer 0.
void BulletDamage::setStruck(GameObject* struck) {
    struck_ = Ref<GameObject>(struck);
    struckTag_ = struck ? struck->tag : std::string();
    struckLayer_ = struck ? struck->layer() : 0;
}

void BulletDamage::update() {
    const float dt = Time::deltaTime();
    // Compares distance with speed times dt, which avoids a division: at dt 0.02 the projectile
    // races if it moved more than 0.1 units since the last update. With dt at 0 the trail keeps
    // its state.
    if (GameObject* trail = Trail.get(); trail && dt > 0.f) {
        const bool racing = glm::distance(transform().position(), lastPos_) > kTrailSpeed * dt;
        if (racing != trail->activeSelf()) trail->setActive(racing);
    }
    lastPos_ = transform().position();
    GameObject* target = Target.get();
    if (target) {
        // Kept for fixedUpdate, which puts the projectile here if the target disappears.
        // hadTarget_ tells a real position from the initial origin.
        lastTargetPos_ = target->transform().position();
        hadTarget_ = true;
        // Nose first towards the target, which may move: the riding camera
        // looks where the projectile goes.
        if (glm::distance(transform().position(), lastTargetPos_) > kArrivalDistance)
            transform().lookAt(lastTargetPos_);
    }
    GameObject* cam = Camera.get();
    if (Bullet && cam) {
        Transform& c = cam->transform();
        if (Rotation) {
            if (Transform* rp = RotatePoint.get()) {
                // Eases in by a fraction of the remaining gap per frame: at dt 0.02 the blend is
                // 0.052 for the rotation and 0.058 for the position. The clamp to 1 keeps a long
                // frame from overshooting the side view.
                c.setRotation(math::nlerp(c.rotation(), rp->rotation(), math::clamp01(dt * 2.6f)));
                const glm::vec3 p = c.position();
                c.setPosition(p + (rp->position() - p) * math::clamp01(dt * 2.9f));
            }
            // The first of these routines to finish clears the flag; all wait as
            // long, so the one already running is that first one.
            if (!swinging_) {
                swinging_ = true;
                startRoutine("RotationFalse", RotationFalse());
            }
        }
        // The distance is taken from the camera, not from the projectile. Once detached, the
        // camera is no longer removed along with the projectile, and TargetFellow lets
        // ActionCamfollow take it over.
        if (target && glm::distance(c.position(), target->transform().position()) < kDetachDistance) {
            if (cam->parent()) cam->setParent(nullptr, true);
            TargetFellow = true;
        }
    }
    if (GameObject* b = Bullet.get()) b->transform().rotate({0.f, 0.f, dt * 400.f});
    if (WeaponBehavior* w = WeaponBehavior::instance.get()) w->SniperScopeImgInActive();
}

// Ends the swing for this projectile. swinging_ keeps update() from starting a second wait
// meanwhile and tells onDestroy that the shared Rotation flag is still this projectile's to clear.
Routine BulletDamage::RotationFalse() {
    co_await waitSeconds(1.0);
    Rotation = false;
    swinging_ = false;
}

void BulletDamage::fixedUpdate() {
    // Skipped after a hit, and until update() has seen a target, since lastTargetPos_ would not
    // yet hold a real place.
    if (contacted_ || !hadTarget_) return;
    // This step's trigger pass has seen the projectile where it is now; at the
    // target with no contact, nothing it could touch is there any more.
    const GameObject* target = Target.get();
    if (!target) {
        // Moved before the hit is applied, because land() uses the projectile's position for the
        // damage and, without a struck part, for the blood.
        transform().setPosition(lastTargetPos_);
        arriveWithoutContact();
    } else if (glm::distance(transform().position(), target->transform().position()) <= kArrivalDistance) {
        arriveWithoutContact();
    }
}

void BulletDamage::onDestroy() {
    // A swing cut short by the projectile's removal ends with it, or the next
    // launch would start swinging at once.
    if (swinging_) Rotation = false;
}

namespace {

// Carries out the level's helicopter rule; without rules the kind is None and nothing happens. The
// two Damage kinds hit BlastTarget::current, whatever object was touched, while PerMember damages
// the members of one group.
void heliArrival(MissionController& mc, Transform& heli, float damage) {
    const weapons::HeliEffect e = weapons::heliEffect(LevelRules::current());
    fps::BlastTarget* current = fps::BlastTarget::current.get();
    switch (e.kind) {
        case weapons::HeliEffectKind::None:
            return;
        case weapons::HeliEffectKind::Damage:
            if (current) current->ApplyDamage(damage);
            return;
        case weapons::HeliEffectKind::DamageAndBigBlast:
            if (current) current->ApplyDamage(damage);
            mc.BigHeliBlast(&heli);
            return;
        case weapons::HeliEffectKind::PerMember:
            // The group index comes from the level's rules, so it is checked against the list:
            // with two groups only 0 and 1 pass, and other values end without effect.
            if (e.group < 0 || e.group >= static_cast<int>(mc.peopletorun.size())) return;
            for (auto& ref : mc.peopletorun[e.group].people) {
                GameObject* m = ref.get();
                if (!m) continue;
                fps::BlastTarget* bt = e.searchDescendants ? m->getComponentInChildren<fps::BlastTarget>(true)
                                                           : m->getComponent<fps::BlastTarget>();
                if (bt) bt->ApplyDamage(damage);
                // Runs for each member that still exists, including one on which no BlastTarget
                // was found.
                mc.HeliBlast(&heli);
            }
            return;
    }
}

// The kill camera shows the victim where it fell: its body stays until the
// level ends instead of being removed.
void keepBody(fps::HitZone& zone, float damage) {
    // Must run before the damage is applied, since it foresees the death from the hit points still
    // left: 100 points against 100 damage counts as a kill, 150 does not and leaves the removal
    // delay alone. A receiver already dead is not touched.
    fps::NpcBrain* owner = zone.owner.get();
    if (fps::DamageReceiver* r = owner ? owner->receiver.get() : nullptr;
        r && !r->isDead() && r->hitPoints <= damage)
        r->bodyRemoveDelay = -1.f;
}

}  // namespace

void BulletDamage::onTriggerEnter(Collider& other) {
    // More colliders can be entered before the projectile is removed; the first one that counts
    // wins. A tag that land() rejects leaves contacted_ false, so the flight goes on.
    if (contacted_) return;
    GameObject& o = other.gameObject();
    land(&o, o.tag, o.layer());
}

void BulletDamage::arriveWithoutContact() {
    GameObject* s = struck_.get();
    // An object can be marked destroyed while the reference still yields it; it is then treated as
    // gone and the stored tag and layer are used.
    if (s && s->isDestroyed()) s = nullptr;
    if (land(s, s ? s->tag : struckTag_, s ? s->layer() : struckLayer_)) return;
    // The struck object was retagged: the flight still ends, with nothing to apply.
    log::error("BulletDamage: '" + (s ? s->name() : std::string("?")) +
               "' no longer takes the bullet camera's hit; the flight ends without it");
    finish();
}

// Returns false before changing anything when the tag is unknown, so a contact can be ignored
// while an arrival still ends the flight. With a null object, the tag and layer passed in alone
// decide the effects.
bool BulletDamage::land(GameObject* o, const std::string& tagName, int layer) {
    const weapons::HitTag tag = weapons::hitTagOf(tagName);
    MissionController* mc = activeMissionController();
    SoundManager* sound = SoundManager::instance.get();
    if (weapons::isCharacterTag(tag)) {
        // Damage, blood and the hit sounds need this layer. The headshot count below goes by the
        // tag alone, and the flight ends in either case.
        if (layer == 13) {
            fps::HitZone* zone = o ? o->getComponent<fps::HitZone>() : nullptr;
            // Without the struck part the hit lands where it last was.
            const bool bleeds = zone || !o;
            if (zone) {
                keepBody(*zone, NpcDamage);
                zone->ApplyDamage(NpcDamage, glm::vec3(0.f), transform().position(), nullptr, false, false);
            }
            if (GameObject* blood = Blood.get(); blood && bleeds) {
                // With no zone left the blood appears at the projectile, which has reached the
                // target by then.
                const glm::vec3 at = zone ? zone->transform().position() : transform().position();
                GameObject* b = vx::instantiate(*blood, at, glm::quat(1.f, 0.f, 0.f, 0.f));
                // Attached to the struck part so that the blood moves with the falling body during
                // its 1.5 s.
                if (o) b->setParent(o, true);
                vx::destroy(b, 1.5f);
            }
            if (sound && bleeds) {
                sound->BulletHitSoundFun();
                sound->EnemyKillSound();
            }
            if (mc && weapons::pedestriansFlee(LevelRules::current())) mc->MakePedestriansRun();
        }
        if ((tag == weapons::HitTag::AttackHead || tag == weapons::HitTag::NewAttackHead) && mc) {
            mc->EnemyKillOnHead += 1;
            mc->TotalKillOnHeadFun();
            mc->HeadShotAnimFunc();
            if (sound) sound->HeadshotFun();
        }
    } else if (tag == weapons::HitTag::Heli) {
        // A "heli" object on another layer, or a hit without an active mission, ends the flight
        // with no damage or blast.
        if (layer == 0 && mc) heliArrival(*mc, o ? o->transform() : transform(), HeliDamge);
    } else {
        return false;
    }
    finish();
    return true;
}

void BulletDamage::finish() {
    MissionController* mc = activeMissionController();
    // The removal below takes effect only at the end of the frame; until then this flag makes
    // onTriggerEnter and fixedUpdate return early.
    contacted_ = true;
    // The circling goes on about the point of impact, also once a helicopter
    // carrying the marker is gone; a character's marker keeps riding its body.
    if (GameObject* t = Target.get(); t && t->parent()) {
        if (auto* marker = t->getComponent<TargetMarker>()) marker->release();
        t->setParent(nullptr, true);
    }
    if (WeaponBehavior* w = WeaponBehavior::instance.get()) w->lookat = false;
    vx::destroy(&gameObject());
    // Scheduled on the mission controller because this component is gone long before the 3 s are
    // over.
    if (mc) mc->invoke("RateUsPanelFun", 3.f);
    if (fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get()) p->bulletTime = false;
}
