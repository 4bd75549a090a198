/*
 * Counts hits and subtracts damage until the hit points reach 0, then turns the prop's rigid body,
 * if any, over to gravity.
 */
#include "platform/fps/FallingProp.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/RigidBody.h"

namespace vx::fps {

VX_REFLECT(FallingProp) {
    VX_FIELD(hitPoints);
    VX_FIELD(hits);
    VX_OP(ApplyDamage);
}

void FallingProp::ApplyDamage(float damage) {
    ++hits;
    hitPoints -= damage;
    if (hitPoints > 0.f) return;
    if (RigidBody* body = gameObject().getComponent<RigidBody>()) {
        body->isKinematic = false;
        body->useGravity = true;
        body->wakeUp();
    }
}

}  // namespace vx::fps
