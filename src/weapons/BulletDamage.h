#pragma once
// The bullet-camera projectile: steers the camera it carries (a swing to the
// side view, then detaching near the target), and on its first contact with a
// character part or a helicopter applies the kill, counts a headshot, makes
// pedestrians flee or blows helicopters up, removes itself and hands over to
// the mission controller's end of level 3 s later. A flight always ends: when
// the projectile reaches its target without touching anything that counts
// (the struck part destroyed, disabled or moved off its marker), the hit is
// applied there as a contact with the struck part would. Main thread only.

#include <string>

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
    // Streak behind the bullet, shown while the projectile races (faster than kTrailSpeed).
    vx::Ref<vx::GameObject> Trail;

    // Distance to the target below which the camera detaches, world units.
    static constexpr float kDetachDistance = 8.f;
    // Closer than this to the target the projectile has arrived, world units.
    static constexpr float kArrivalDistance = 1e-3f;
    // World units per scaled second above which the trail is drawn.
    static constexpr float kTrailSpeed = 5.f;

    // The object the launching shot struck (a hit zone or a helicopter), so the
    // flight can end on it when no contact comes. Its tag and layer are kept in
    // case it is destroyed before the projectile arrives.
    void setStruck(vx::GameObject* struck);
    vx::Ref<vx::GameObject> struck() const { return struck_; }
    // Whether the projectile has applied its hit (it is removed at the end of the frame).
    bool landed() const { return contacted_; }

    void start() override;
    void update() override;
    // After the step's trigger pass: arrival at the target without a contact.
    void fixedUpdate() override;
    void onTriggerEnter(vx::Collider& other) override;
    void onDestroy() override;
    vx::Routine RotationFalse();

private:
    // The hit on `o` (null: the struck object is gone) with its tag and layer;
    // false for a tag that does not stop the projectile.
    bool land(vx::GameObject* o, const std::string& tag, int layer);
    void arriveWithoutContact();
    // The end of every flight: lookat and bullet time off, the projectile
    // removed, the end of the level 3 s later.
    void finish();

    vx::Ref<vx::GameObject> struck_;
    std::string struckTag_;
    int struckLayer_ = 0;
    glm::vec3 lastTargetPos_{0.f};
    glm::vec3 lastPos_{0.f};
    bool hadTarget_ = false;
    bool contacted_ = false;
    bool swinging_ = false;  // this projectile's RotationFalse is running
};
