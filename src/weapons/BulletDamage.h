#pragma once
// The bullet-camera projectile: steers the camera it carries (a swing to the
// side view, then detaching near the target), and on its first contact with a
// character part or a helicopter applies the kill, counts a headshot, makes
// pedestrians flee or blows helicopters up, removes itself and hands over to
// the mission controller's end of level 3 s later. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

class BulletDamage final : public vx::Component {
    VX_COMPONENT(BulletDamage)
public:
    vx::Ref<vx::GameObject> Camera;  // carried camera; a child of the projectile until detached
    vx::Ref<vx::GameObject> Bullet;  // the visible model, spun every frame
    vx::Ref<vx::GameObject> Blood;   // template spawned on a hit zone
    vx::Ref<vx::GameObject> Target;  // what the camera approaches and later circles
    // The projectile that started most recently; never cleared.
    static inline vx::Ref<BulletDamage> instance;
    // While set the camera swings towards RotatePoint; cleared 1 s after a projectile first sees it.
    static inline bool Rotation = false;
    vx::Ref<vx::Transform> RotatePoint;
    float HeliDamge = 550.f;
    bool TargetFellow = false;  // the camera has detached near the target
    float NpcDamage = 100.f;    // damage to a character's hit zone

    // Distance to the target below which the camera detaches, world units.
    static constexpr float kDetachDistance = 8.f;

    void start() override;
    void update() override;
    void onTriggerEnter(vx::Collider& other) override;
    vx::Routine RotationFalse();

private:
    bool contacted_ = false;
};
