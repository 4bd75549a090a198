// The weapon-choice hook of the player's weapon rack: every rack weapon but the
// unarmed slot is owned, and the gun saved in the menu becomes the first weapon.

#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PrefStore.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/WeaponBehavior.h"
#include "weapons/WeaponTypes.h"

namespace {

void chooseWeapons(vx::fps::WeaponRack& rack) {
    for (std::size_t i = 1; i < rack.weaponOrder.size(); ++i) {
        vx::GameObject* w = rack.weaponOrder[i].get();
        WeaponBehavior* weapon = w ? w->getComponent<WeaponBehavior>() : nullptr;
        if (!weapon) continue;
        weapon->haveWeapon = true;
        weapon->addsToTotalWeaps = true;
        weapon->cycleSelect = true;
    }
    // Store guns 0..5 sit in rack slots 2..7; other values keep the scene's choice.
    const int gun = vx::prefs().getInt(keys::CurrentGunIndex);
    if (gun >= 0 && gun <= 5) rack.firstWeapon = gun + 2;
}

}  // namespace

void installWeaponChoiceHook() {
    vx::fps::hooks().chooseWeapons = &chooseWeapons;
}
