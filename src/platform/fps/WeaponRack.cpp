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
    VX_OP(Reinitialize);
    VX_OP(SelectWeapon);
}

void WeaponRack::start() {
    if (auto& h = hooks().chooseWeapons) h(*this);
    SelectWeapon(firstWeapon);
}

void WeaponRack::Reinitialize() {
    if (auto& h = hooks().chooseWeapons) h(*this);
    SelectWeapon(firstWeapon);
}

void WeaponRack::SelectWeapon(int index) {
    if (index < 0 || index >= static_cast<int>(weaponOrder.size())) {
        log::error("WeaponRack: no weapon slot " + std::to_string(index) + " (" +
                   std::to_string(weaponOrder.size()) + " slots)");
        return;
    }
    switching = true;
    for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
        if (GameObject* w = weaponOrder[i].get(); w && i != index) w->setActive(false);
    currentWeapon = index;
    if (GameObject* w = weaponOrder[index].get()) {
        w->setActive(true);
        for (auto& c : w->components()) {
            if (const OpInfo* op = c->type().op("InitializeWeapon"); op && op->params.empty()) {
                std::string result, error;
                op->invoke(c->type().self(c.get()), c.get(), op->name, {}, result, error);
            }
        }
    }
    switching = false;
}

}  // namespace vx::fps
