/*
 * Passes a hit on one body part to the owning NPC's damage receiver, then reports it to the game
 * through the zoneHit hook. A hit that finds no receiver reaches neither.
 */
#include "platform/fps/HitZone.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/NpcBrain.h"

namespace vx::fps {

VX_REFLECT(HitZone) {
    VX_FIELD(owner);
    VX_FIELD(zoneMarker);
    VX_FIELD(damageFactor);
    VX_OP(Hit);
}

void HitZone::ApplyDamage(float damage, const glm::vec3& attackDir, const glm::vec3& attackerPos,
                          Transform* attacker, bool playerShot, bool explosion) {
    NpcBrain* npc = owner.get();
    DamageReceiver* receiver = npc ? npc->receiver.get() : nullptr;
    if (!receiver) {
        log::error("HitZone on '" + gameObject().name() + "' has no NPC with a DamageReceiver; hit dropped");
        return;
    }
    // With a factor of 3, a player's hit of 10 counts 30, another's stays 10.
    receiver->ApplyDamage(playerShot ? damage * damageFactor : damage, attackDir, attackerPos, attacker,
                          playerShot, explosion);
    if (auto& h = hooks().zoneHit) h(*this, playerShot);
}

}  // namespace vx::fps
