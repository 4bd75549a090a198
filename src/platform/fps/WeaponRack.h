#pragma once
// The player's weapon inventory: an ordered list of weapon objects of which the
// selected one is active. Slot 0 is the unarmed slot. At start (and on
// re-initialisation) the game's weapon-choice hook runs first, then the rack
// selects `firstWeapon`. Main thread only.

#include <vector>

#include "platform/engine/Component.h"

namespace vx::fps {

class WeaponRack final : public Component {
    VX_COMPONENT(WeaponRack)
public:
    std::vector<Ref<GameObject>> weaponOrder;
    int firstWeapon = 0;     // slot selected at start
    int currentWeapon = 0;   // slot selected now
    bool switching = false;  // a selection is under way

    void start() override;
    // Runs the weapon-choice hook again, repeats the start-up set-up and selects
    // the first weapon (a revived player holds the chosen gun again).
    void Reinitialize();
    // Activates slot `index` and deactivates the others; an index outside the
    // list logs an error and changes nothing. Calls "InitializeWeapon" on the
    // selected weapon's components that have that operation.
    void SelectWeapon(int index);
};

}  // namespace vx::fps
