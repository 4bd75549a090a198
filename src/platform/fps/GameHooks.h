#pragma once
// The few points where the shooter framework calls back into the game. The
// framework knows nothing of the game: the game installs these callbacks (at
// static-initialisation time) and the framework calls whichever are set.
// All calls come on the main thread, from inside the framework's damage and
// start-up calls.

#include <functional>

namespace vx::fps {

class DamageReceiver;
class HitZone;
class BlastTarget;
class PlayerAvatar;
class WeaponRack;

struct GameHooks {
    // A living character is hit, before the framework computes the damage.
    std::function<void(DamageReceiver&)> characterHit;
    // A character's hit points reached 0, after the framework's death
    // notification and before its body is removed.
    std::function<void(DamageReceiver&)> characterDied;
    // A hit zone forwarded a hit (whatever the forward did).
    std::function<void(HitZone&, bool playerShot)> zoneHit;
    // A blast target was hit, after its intact model was hidden and before damage.
    std::function<void(BlastTarget&)> blastTargetHit;
    // The player died; called by the avatar's death routine after its delay.
    std::function<void(PlayerAvatar&)> playerDied;
    // The weapon rack chooses its weapons: first thing at start and again on
    // re-initialisation, before it selects its first weapon.
    std::function<void(WeaponRack&)> chooseWeapons;
    // Whether NPCs may shoot at the player now (on top of the return-fire
    // flag); unset: always. Asked by every brain before it fires.
    std::function<bool()> npcsMayFire;
};

// The process-wide hook table (main thread).
GameHooks& hooks();

}  // namespace vx::fps
