#pragma once
// The player's body: hit points, the bullet-time flag and the look control.
// When the hit points run out the death routine waits and then hands over to
// the game (GameHooks::playerDied); the framework neither fails nor restarts
// anything itself. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace vx::fps {

class LookInput;
class WeaponRack;

class PlayerAvatar final : public Component {
    VX_COMPONENT(PlayerAvatar)
public:
    // The player of the loaded scene; set on awake, never cleared.
    static inline Ref<PlayerAvatar> instance;

    float hitPoints = 500.f;
    float maximumHitPoints = 500.f;
    // Set by the game for the bullet camera's slow shot; cleared at level start.
    bool bulletTime = false;
    // Seconds of game time from death to the game's death hook.
    float deathDelay = 1.6f;
    Ref<LookInput> lookComponent;
    Ref<WeaponRack> weaponRack;

    void awake() override;
    void start() override;

    // Takes hit points away; the hit that uses them up starts the death routine.
    void ApplyDamage(float damage);

private:
    Routine Die();
};

}  // namespace vx::fps
