/*
 * Schedules Detonate on enabling; detonating only deactivates the object, which leaves it
 * reusable.
 */
#include "platform/fps/GrenadeShot.h"

#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(GrenadeShot) {
    VX_FIELD(fuseTime);
    VX_OP(Detonate);
}

void GrenadeShot::onEnable() {
    invoke("Detonate", fuseTime);
}

void GrenadeShot::Detonate() {
    gameObject().setActive(false);
}

}  // namespace vx::fps
