#pragma once
// A self-contained launcher for scripted bullet-camera shots: scene data sets
// `Fire` (through ActionCamFireInit); the next frame it spawns the projectile,
// starts slow motion and flies the projectile to HitPoint slowly, then to
// TargerHitPoint fast. Main thread only.

#include "mission/TimeManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

class FireBullet final : public vx::Component {
    VX_COMPONENT(FireBullet)
public:
    vx::Ref<vx::GameObject> Bullet;  // template with a rigid body
    vx::Ref<vx::GameObject> Tempbullet;
    vx::Ref<vx::GameObject> BulletSpawanPoint;
    vx::Ref<vx::GameObject> FireParticle;  // template
    vx::Ref<vx::GameObject> HitPoint;
    vx::Ref<::TimeManager> TimeManager;  // the slow motion on the object "GameManager"
    bool move = false;
    bool movefast = false;
    bool Fire = false;  // launch request, taken on the next frame
    vx::Ref<vx::GameObject> TargerHitPoint;

    void start() override;
    void update() override;
    // Scene binding: asks for a launch.
    void ActionCamFireInit() { Fire = true; }
    vx::Routine ForceApply();
};
