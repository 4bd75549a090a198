/*
 * Takes a character from hit to death: ApplyDamage records the hit's direction, tells the game,
 * subtracts the damage and calls die once nothing is left. die tells the game before it halts
 * movement and schedules the body's removal.
 */
#include "platform/fps/DamageReceiver.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/PathMover.h"
#include "platform/fps/GameHooks.h"

namespace vx::fps {

VX_REFLECT(DamageReceiver) {
    VX_FIELD(hitPoints);
    VX_FIELD(fleeOnDeath);
    VX_FIELD(bodyRemoveDelay);
    VX_FIELD(lastHitDirection);
    VX_OP(Damage);
}

void DamageReceiver::ApplyDamage(float damage, const glm::vec3& attackDir, const glm::vec3& attackerPos,
                                 Transform* attacker, bool playerShot, bool explosion) {
    (void)attacker, (void)playerShot, (void)explosion;
    // Keeps a corpse from dying twice, and leaves lastHitDirection as the fatal hit set it.
    if (hitPoints <= 0.f) return;
    if (attackDir != glm::vec3(0.f))
        lastHitDirection = attackDir;
    else if (attackerPos != glm::vec3(0.f))
        lastHitDirection = transform().position() - attackerPos;
    // Runs before the subtraction, so the hook still sees the hit points from before this hit.
    if (auto& h = hooks().characterHit) h(*this);
    hitPoints -= damage;
    if (hitPoints > 0.f) return;
    die();
}

void DamageReceiver::die() {
    if (auto& h = hooks().characterDied) h(*this);
    // The body stops walking; it stays in place until it is removed.
    if (auto* agent = gameObject().getComponent<NavAgent>()) agent->setEnabled(false);
    if (auto* mover = gameObject().getComponent<PathMover>()) mover->Stop();
    if (bodyRemoveDelay >= 0.f) vx::destroy(&gameObject(), bodyRemoveDelay);
}

}  // namespace vx::fps
