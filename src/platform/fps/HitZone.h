#pragma once
// One body-part collider of a character: forwards hits to the character's
// damage receiver (through its NpcBrain) with the zone's damage factor.
// Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace vx::fps {

class NpcBrain;

class HitZone final : public Component {
    VX_COMPONENT(HitZone)
public:
    Ref<NpcBrain> owner;       // the character this zone belongs to
    int zoneMarker = 0;        // 1 marks the head; anything else is a body zone
    float damageFactor = 1.f;  // applied to the player's shots

    static constexpr int kHeadZone = 1;

    // Forwards a hit. Without an owner (or one without a damage receiver) the
    // hit is dropped with an error line.
    void ApplyDamage(float damage, const glm::vec3& attackDir = glm::vec3(0.f),
                     const glm::vec3& attackerPos = glm::vec3(0.f), Transform* attacker = nullptr,
                     bool playerShot = false, bool explosion = false);
    // Console and scene bindings: a hit of `damage` with the player-shot flag given.
    void Hit(float damage, bool playerShot) { ApplyDamage(damage, {}, {}, nullptr, playerShot, false); }

    bool isHead() const { return zoneMarker == kHeadZone; }
};

}  // namespace vx::fps
