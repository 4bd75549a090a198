/*
 * Gives a shell a limited life: InitializeShell schedules Expire, which deactivates the object
 * instead of destroying it, so the pool can use it again.
 */
#include "platform/fps/ShellCasing.h"

#include "platform/engine/GameObject.h"
#include "platform/fps/PlayerAvatar.h"

namespace vx::fps {

VX_REFLECT(ShellCasing) {
    VX_FIELD(playerObj);
    VX_FIELD(deadzoneAiming);
    VX_FIELD(playerBody);
    VX_FIELD(weapon);
    VX_FIELD(body);
    VX_FIELD(avatar);
    VX_FIELD(weaponObj);
    VX_FIELD(poolIndex);
    VX_FIELD(duration);
    VX_FIELD(initialisations);
    VX_OP(InitializeShell);
    VX_OP(Expire);
}

void ShellCasing::InitializeShell() {
    ++initialisations;
    // Expire is given by name, so the string must change along with the method.
    invoke("Expire", duration);
}

void ShellCasing::Expire() {
    gameObject().setActive(false);
}

}  // namespace vx::fps
