/*
 * Copies movement axes and the sprint button into fields each frame, and turns a reload press
 * during a moving sprint into a call on the current weapon. update sets sprintActive and moving,
 * which fixedUpdate then tests before it looks at the button. The weapon's answer ends up in
 * sprintReload.
 */
#include "platform/fps/AvatarMover.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/fps/WeaponRack.h"

namespace vx::fps {

VX_REFLECT(AvatarMover) {
    VX_FIELD(inputX);
    VX_FIELD(inputY);
    VX_FIELD(hideWeapon);
    VX_FIELD(sprintActive);
    VX_FIELD(sprintReload);
    VX_FIELD(cancelSprint);
    VX_FIELD(forwardOnlySprint);
    VX_FIELD(moving);
    VX_FIELD(prone);
    VX_FIELD(crouched);
    VX_FIELD(grounded);
    VX_FIELD(jumping);
    VX_FIELD(fallingDistance);
    VX_FIELD(lowerGunForClimb);
    VX_FIELD(lowerGunForSwim);
    VX_FIELD(holdingBreath);
    VX_FIELD(holdingObject);
    VX_FIELD(midPos);
    VX_FIELD(standPos);
    VX_FIELD(playerHeightMod);
    VX_FIELD(capsule);
}

void AvatarMover::awake() {
    if (!capsule) capsule = gameObject().getComponent<CapsuleCollider>();
}

void AvatarMover::update() {
    const Input& in = Engine::current().service<Input>();
    inputX = in.axis("horizontal");
    inputY = in.axis("vertical");
    sprintActive = in.held("sprint");
    moving = std::fabs(inputX) > 0.f || std::fabs(inputY) > 0.f;
}

void AvatarMover::fixedUpdate() {
    if (!sprintActive || !moving) return;
    const Input& in = Engine::current().service<Input>();
    // One request per frame, however many physics steps the frame has.
    if (!in.pressedThisFrame("reload") || lastReloadFrame_ == Time::frameCount()) return;
    // Marked before the rack is looked up, so a frame without a rack is used up too and later
    // steps do not search again.
    lastReloadFrame_ = Time::frameCount();
    WeaponRack* rack = gameObject().getComponentInChildren<WeaponRack>(true);
    if (!rack) return;
    std::string result;
    // The answer comes back as text; if the call fails, sprintReload keeps its earlier value.
    if (rack->callOnCurrentWeapon("CheckForReload", result)) sprintReload = result == "true";
}

}  // namespace vx::fps
