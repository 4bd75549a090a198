#pragma once
// The player's weapon inventory: an ordered list of weapon objects of which the
// selected one is active. Slot 0 is the unarmed slot. At start (and on
// re-initialisation) the game's weapon-choice hook runs first, then the rack
// selects `firstWeapon`. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace vx::fps {

class WeaponRack final : public Component {
    VX_COMPONENT(WeaponRack)
public:
    std::vector<Ref<GameObject>> weaponOrder;
    int firstWeapon = 0;     // slot selected at start
    int currentWeapon = 0;   // slot selected now
    bool switching = false;  // a selection is under way
    int grenadeWeapon = -1;  // slot of the offhand grenade; -1: none
    bool displayingGrenade = false;
    bool offhandThrowActive = false;
    bool pullGrenadeState = false;  // a grenade pull is held
    bool grenadeThrown = false;
    float sprintSwitchTime = 0.f;  // game time the weapon last switched between sprint and ready
    glm::vec4 shadeColor{0.5f, 0.5f, 0.5f, 1.f};  // weapon tint while in shade
    Ref<Transform> sunLightObj;                   // the sun, for weapon shading
    glm::vec4 waterMuzzleFlashColor{0.3f, 0.5f, 0.6f, 1.f};

    void start() override;
    // Runs the weapon-choice hook again, repeats the start-up set-up and selects
    // the first weapon (a revived player holds the chosen gun again).
    void Reinitialize();
    // Activates slot `index` and deactivates the others; an index outside the
    // list logs an error and changes nothing. Calls "InitializeWeapon" on the
    // selected weapon's components that have that operation.
    void SelectWeapon(int index);
    // Calls the operation `op` (no arguments) on the first component of the
    // current weapon that has it; its returned value as text in `result`. False
    // when no current weapon has such an operation.
    bool callOnCurrentWeapon(std::string_view op, std::string& result) const;
    GameObject* currentWeaponObject() const;
};

}  // namespace vx::fps
