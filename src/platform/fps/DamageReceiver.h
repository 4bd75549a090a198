#pragma once
// A character's hit points. Everything that hurts a character ends here: hit
// zones forward to it, weapons and explosions call it. The game hooks in before
// the damage of a hit on a living character and at its death (GameHooks.h).
// Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace vx::fps {

class DamageReceiver final : public Component {
    VX_COMPONENT(DamageReceiver)
public:
    float hitPoints = 100.f;  // dead at 0 or less
    // This character's death makes the level's pedestrians run (read by the game).
    bool fleeOnDeath = false;
    // Seconds of game time from death to the removal of the body; negative keeps it.
    float bodyRemoveDelay = 2.f;
    // Where the last hit on the living character came from: its attack
    // direction, else the way from the attacker to the character (world, not
    // normalised; zero when the hit gave neither). A body falls this way.
    glm::vec3 lastHitDirection{0.f};

    // Applies a hit. `attacker` may be null. `playerShot` is true when the
    // player's weapon fired the shot; `explosion` for blast damage. A hit on a
    // character already dead does nothing at all.
    void ApplyDamage(float damage, const glm::vec3& attackDir = glm::vec3(0.f),
                     const glm::vec3& attackerPos = glm::vec3(0.f), Transform* attacker = nullptr,
                     bool playerShot = false, bool explosion = false);
    // Console and scene bindings: a plain hit of `damage`.
    void Damage(float damage) { ApplyDamage(damage); }

    bool isDead() const { return hitPoints <= 0.f; }

private:
    void die();
};

}  // namespace vx::fps
