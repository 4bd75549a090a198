/*
 * Runs a chain of checks each frame that ends in a direct ApplyDamage on the player, with no ray
 * cast or aiming. The cooldown runs only while the checks before it pass, so a blocked character
 * keeps the rest of its wait.
 */
#include "platform/fps/NpcBrain.h"

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/NpcAttacker.h"
#include "platform/fps/PlayerAvatar.h"

namespace vx::fps {

VX_REFLECT(NpcBrain) {
    VX_STATIC(returnFire);
    VX_FIELD(receiver);
    VX_FIELD(attackRange);
    VX_FIELD(attackInterval);
    VX_FIELD(attackDamage);
    VX_FIELD(attackFinished);
}

void NpcBrain::awake() {
    if (!receiver) receiver = gameObject().getComponent<DamageReceiver>();
    // Starts full, so the first shot comes a whole interval after firing becomes possible.
    cooldown_ = attackInterval;
}

void NpcBrain::update() {
    if (!returnFire || attackDamage <= 0.f) return;
    // An unset hook allows firing.
    if (const auto& mayFire = hooks().npcsMayFire; mayFire && !mayFire()) return;
    if (const NpcAttacker* attacker = gameObject().getComponent<NpcAttacker>();
        attacker && !attacker->enabled())
        return;
    DamageReceiver* self = receiver.get();
    if (self && self->hitPoints <= 0.f) return;
    PlayerAvatar* player = PlayerAvatar::instance.get();
    if (!player || player->hitPoints <= 0.f) return;
    cooldown_ -= Time::deltaTime();
    if (cooldown_ > 0.f) return;
    // Reset before the range check: a player out of range uses up the attempt, and at an interval
    // of 2 the next one comes 2 seconds later.
    cooldown_ = attackInterval;
    if (glm::distance(player->transform().position(), transform().position()) > attackRange) return;
    player->ApplyDamage(attackDamage);
}

}  // namespace vx::fps
