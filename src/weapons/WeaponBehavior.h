#pragma once
// The logic of one hand-held weapon under the player's weapon rack. The rack
// activates the selected weapon's object; its enable hook makes it the
// class-wide `instance`, whose magazine and reserve counts the HUD reads.
// Main thread only.

#include "platform/engine/Component.h"

class WeaponBehavior final : public vx::Component {
    VX_COMPONENT(WeaponBehavior)
public:
    // The active weapon: set each time a weapon component is enabled, never cleared.
    static inline vx::Ref<WeaponBehavior> instance;

    bool haveWeapon = false;
    bool cycleSelect = true;
    bool droppable = true;
    bool addsToTotalWeaps = true;
    int weaponNumber = 0;  // index in the rack's order; 0 is the unarmed slot
    int ammo = 150;        // reserve bullets
    int bulletsLeft = 0;   // bullets in the magazine
    int bulletsPerClip = 30;
    int bulletsToReload = 50;
    int maxAmmo = 999;
    bool lookat = false;   // a bullet-camera projectile has been launched

    void onEnable() override;
    void start() override;
    // Called by the rack's selection after it activated this weapon.
    void InitializeWeapon();
};
