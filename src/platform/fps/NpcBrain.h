#pragma once
// Non-player character brain: links a character's hit zones to its damage
// receiver and, while the class-wide return-fire flag is set, shoots at the
// player when in range. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class DamageReceiver;

class NpcBrain final : public Component {
    VX_COMPONENT(NpcBrain)
public:
    // While false no NPC shoots at the player. False at application start; the
    // game sets and clears it (it outlives scene loads).
    static inline bool returnFire = false;

    Ref<DamageReceiver> receiver;  // found on the same object at awake when unset
    float attackRange = 60.f;      // metres
    float attackInterval = 2.f;    // seconds of game time between shots
    float attackDamage = 0.f;      // hit points per shot; 0: this character never shoots
    // Set while the brain has finished an attack move; the bullet camera clears it to halt a character.
    bool attackFinished = true;

    void awake() override;
    void update() override;

private:
    float cooldown_ = 0.f;
};

}  // namespace vx::fps
