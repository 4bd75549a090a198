#pragma once
// The player's body: hit points, the zoom and bullet-time flags, the HUD
// objects and the links to the other player components. When the hit points
// run out the death routine waits and then hands over to the game
// (GameHooks::playerDied); the framework neither fails nor restarts anything
// itself. While `bulletTime` is set the time scale eases down to
// `bulletTimeScale`; once it is cleared it eases back up to 1 (real time, and
// never out of a pause's 0). Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace vx::fps {

class AvatarMover;
class ImpactEffects;
class InputBindings;
class LookInput;
class SightAimer;
class WeaponMount;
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
    float bulletTimeScale = 0.25f;  // time scale in bullet time
    float bulletTimeEase = 3.f;     // change of the time scale per real second
    bool zoomed = false;            // looking through the sights (SightAimer)
    bool canBackstab = false;
    bool showAmmo = true;       // the weapons' ammunition readouts are shown
    Ref<GameObject> ammoUiObj;  // the AmmoReadout objects: text and its shadow
    Ref<GameObject> ammoUiObjShadow;
    Ref<GameObject> hudCanvas;  // the framework HUD, shown when a weapon is selected
    double lastHitTime = -1.0;  // game time of the player's last damaging hit
    // Seconds of game time from death to the game's death hook.
    float deathDelay = 1.6f;
    Ref<LookInput> lookComponent;
    Ref<WeaponRack> weaponRack;
    Ref<AvatarMover> mover;
    Ref<SightAimer> sightAimer;
    Ref<InputBindings> inputBindings;
    Ref<ImpactEffects> impactEffects;
    Ref<WeaponMount> weaponMount;

    void awake() override;
    void start() override;
    void update() override;

    // Takes hit points away; the hit that uses them up starts the death routine.
    void ApplyDamage(float damage);
    // The player's weapon dealt damage now (hit markers, NPC alertness).
    void UpdateHitTime();

private:
    Routine Die();
    bool easingBack_ = false;
};

}  // namespace vx::fps
