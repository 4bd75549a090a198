/*
 * Runs a scripted shot through three flags. Fire is consumed by one update(), which spawns the
 * projectile, starts slow motion and launches ForceApply. While move is set the projectile creeps
 * towards HitPoint; ForceApply then clears it and sets movefast, which sends the projectile to
 * TargerHitPoint.
 */
#include "weapons/FireBullet.h"

#include <glm/geometric.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/RigidBody.h"
#include "platform/engine/Time.h"

using namespace vx;

VX_REFLECT(FireBullet) {
    VX_FIELD(Bullet);
    VX_FIELD(Tempbullet);
    VX_FIELD(BulletSpawanPoint);
    VX_FIELD(FireParticle);
    VX_FIELD(HitPoint);
    VX_FIELD(TimeManager);
    VX_FIELD(move);
    VX_FIELD(movefast);
    VX_FIELD(Fire);
    VX_FIELD(TargerHitPoint);
    VX_OP(ActionCamFireInit);
    VX_OP(ForceApply);
}

void FireBullet::start() {
    movefast = false;
    Fire = false;
    GameObject* gm = Engine::current().findAny("GameManager");
    // If the object or its component is absent the reference stays null, and a launch goes ahead
    // without slow motion.
    TimeManager = gm ? gm->getComponent<::TimeManager>() : nullptr;
}

void FireBullet::update() {
    const float dt = Time::deltaTime();
    if (Fire) {
        log::info("Fire...");
        GameObject* spawn = BulletSpawanPoint.get();
        if (spawn && Bullet) {
            const glm::vec3 p = spawn->transform().position();
            const glm::quat r = spawn->transform().rotation();
            if (FireParticle)
                vx::destroy(vx::instantiate(*FireParticle, p + glm::vec3(0.f, -1.2f, -0.05f), r), 3.f);
            Tempbullet = vx::instantiate(*Bullet, p, r);
        }
        if (::TimeManager* tm = TimeManager.get()) {
            tm->setEnabled(true);
            tm->DoSlowmotion();
        }
        move = true;
        startRoutine("ForceApply", ForceApply());
        // Cleared in the frame that took it, so one request gives one launch.
        Fire = false;
    }
    GameObject* b = Tempbullet.get();
    if (move && b && HitPoint) {
        Transform& t = b->transform();
        const glm::vec3 to = HitPoint->transform().position();
        // One unit per scaled second: a frame of 0.02 s moves it 0.02 units. This leg stops within
        // 0.15 units of HitPoint or when ForceApply clears move, whichever comes first.
        t.setPosition(math::moveTowards(t.position(), to, dt * 1.f));
        if (glm::distance(t.position(), to) < 0.15f) move = false;
    }
    if (movefast && b && TargerHitPoint) {
        Transform& t = b->transform();
        // Forty times the slow speed, 0.8 units in a 0.02 s frame. moveTowards does not pass the
        // target, and as movefast stays set after arrival the projectile keeps following a target
        // that moves.
        t.setPosition(math::moveTowards(t.position(), TargerHitPoint->transform().position(), dt * 40.f));
    }
}

Routine FireBullet::ForceApply() {
    co_await waitSeconds(0.2);
    // Looked up after the wait, since the projectile may be gone by then. The switch to the fast
    // leg below happens even without a projectile or a rigid body.
    if (GameObject* b = Tempbullet.get())
        if (RigidBody* body = b->getComponent<RigidBody>())
            body->addForce(transform().forward() * 5000.f * Time::deltaTime(), ForceMode::Impulse);
    move = false;
    movefast = true;
}
