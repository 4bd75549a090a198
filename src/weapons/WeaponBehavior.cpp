#include "weapons/WeaponBehavior.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

VX_REFLECT(WeaponBehavior) {
    VX_STATIC(instance);
    VX_FIELD(haveWeapon);
    VX_FIELD(cycleSelect);
    VX_FIELD(droppable);
    VX_FIELD(addsToTotalWeaps);
    VX_FIELD(weaponNumber);
    VX_FIELD(ammo);
    VX_FIELD(bulletsLeft);
    VX_FIELD(bulletsPerClip);
    VX_FIELD(bulletsToReload);
    VX_FIELD(maxAmmo);
    VX_FIELD(lookat);
    VX_OP(InitializeWeapon);
}

void WeaponBehavior::onEnable() { instance = this; }

void WeaponBehavior::start() {
    bulletsLeft = std::clamp(bulletsLeft, 0, bulletsPerClip);
    ammo = std::clamp(ammo, 0, maxAmmo);
    bulletsToReload = std::clamp(bulletsToReload, 0, bulletsPerClip);
}

void WeaponBehavior::InitializeWeapon() {}
