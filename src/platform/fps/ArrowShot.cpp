/*
 * Lists the arrow's launch values for reflection and resets it between launches.
 */
#include "platform/fps/ArrowShot.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(ArrowShot) {
    VX_FIELD(damageAdd);
    VX_FIELD(damageAddAmt);
    VX_FIELD(velFactor);
    VX_FIELD(objectPoolIndex);
    VX_FIELD(visibleDelay);
    VX_FIELD(initialisations);
    VX_OP(InitializeProjectile);
}

void ArrowShot::InitializeProjectile() {
    ++initialisations;
    // Clears the previous launch's extra, so set damageAddAmt after this call.
    damageAddAmt = 0.f;
}

}  // namespace vx::fps
