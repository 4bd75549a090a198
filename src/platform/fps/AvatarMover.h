#pragma once
// The player's movement state as the weapons read it: movement input, sprint,
// stance, falling, climbing and swimming flags, and the player capsule. The
// sniper stands on a rooftop, so the mover itself moves nothing: it copies the
// movement axes and the sprint button each frame and leaves the stance flags to
// the scene and to scripts. Main thread only.

#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"

namespace vx::fps {

class AvatarMover final : public Component {
    VX_COMPONENT(AvatarMover)
public:
    float inputX = 0.f;  // horizontal movement input, -1..1 ("horizontal" axis)
    float inputY = 0.f;  // vertical movement input, -1..1 ("vertical" axis)
    bool hideWeapon = false;
    bool sprintActive = false;  // the "sprint" button is held
    bool sprintReload = false;  // a reload was started while sprinting
    bool cancelSprint = false;
    bool forwardOnlySprint = true;
    bool moving = false;  // any movement input this frame
    bool prone = false;
    bool crouched = false;
    bool grounded = true;
    bool jumping = false;
    float fallingDistance = 0.f;
    bool lowerGunForClimb = false;
    bool lowerGunForSwim = false;
    bool holdingBreath = false;  // underwater
    bool holdingObject = false;
    // Camera heights of the stances; rising from prone while the middle height is below the standing one.
    float midPos = 0.9f;
    float standPos = 0.9f;
    float playerHeightMod = 0.f;
    Ref<CapsuleCollider> capsule;

    void awake() override;
    void update() override;
    // Physics step: a reload press while sprinting asks the weapon for a reload.
    void fixedUpdate() override;

private:
    long long lastReloadFrame_ = -1;
};

}  // namespace vx::fps
