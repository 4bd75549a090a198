/*
 * Keeps one weapon object of an ordered list active and forwards named operations to it. Start-up
 * and re-initialisation both run the hook before reading firstWeapon, so the hook can still change
 * the list or the slot. Both then go through SelectWeapon, which sets the currentWeapon index that
 * later calls use to find their target.
 */
#include "platform/fps/WeaponRack.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/fps/GameHooks.h"

namespace vx::fps {

VX_REFLECT(WeaponRack) {
    VX_FIELD(weaponOrder);
    VX_FIELD(firstWeapon);
    VX_FIELD(currentWeapon);
    VX_FIELD(switching);
    VX_FIELD(grenadeWeapon);
    VX_FIELD(displayingGrenade);
    VX_FIELD(offhandThrowActive);
    VX_FIELD(pullGrenadeState);
    VX_FIELD(grenadeThrown);
    VX_FIELD(sprintSwitchTime);
    VX_FIELD(shadeColor);
    VX_FIELD(sunLightObj);
    VX_FIELD(waterMuzzleFlashColor);
    VX_OP(Reinitialize);
    VX_OP(SelectWeapon);
}

namespace {

// Stops at the first component with a parameterless operation of that name; an overload that takes
// parameters is passed over and the search goes on.
bool callOp(GameObject& weapon, std::string_view name, std::string& result) {
    for (auto& c : weapon.components()) {
        const OpInfo* op = c->type().op(name);
        if (!op || !op->params.empty()) continue;
        std::string error;
        op->invoke(c->type().selfForOp(op, c.get()), c.get(), op->name, {}, result, error);
        return true;
    }
    return false;
}

}  // namespace

void WeaponRack::start() {
    if (auto& h = hooks().chooseWeapons) h(*this);
    SelectWeapon(firstWeapon);
}

void WeaponRack::Reinitialize() {
    if (auto& h = hooks().chooseWeapons) h(*this);
    offhandThrowActive = pullGrenadeState = grenadeThrown = displayingGrenade = false;
    SelectWeapon(firstWeapon);
}

void WeaponRack::SelectWeapon(int index) {
    // With three slots, 0 to 2 pass; -1 and 3 are refused before any state changes.
    if (index < 0 || index >= static_cast<int>(weaponOrder.size())) {
        log::error("WeaponRack: no weapon slot " + std::to_string(index) + " (" +
                   std::to_string(weaponOrder.size()) + " slots)");
        return;
    }
    switching = true;
    // The others go inactive before the chosen one is activated, so two weapons are never active
    // together here. Empty slots are skipped.
    for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
        if (GameObject* w = weaponOrder[i].get(); w && i != index) w->setActive(false);
    currentWeapon = index;
    if (GameObject* w = weaponOrder[index].get()) {
        w->setActive(true);
        std::string ignored;
        callOp(*w, "InitializeWeapon", ignored);
    }
    switching = false;
}

GameObject* WeaponRack::currentWeaponObject() const {
    // Checked again because currentWeapon and the list are public and can change without
    // SelectWeapon.
    if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weaponOrder.size())) return nullptr;
    return weaponOrder[currentWeapon].get();
}

bool WeaponRack::callOnCurrentWeapon(std::string_view op, std::string& result) const {
    GameObject* w = currentWeaponObject();
    return w && w->activeInHierarchy() && callOp(*w, op, result);
}

}  // namespace vx::fps
