/*
 * Registers the view model's offsets and deadzone flag; the values are plain data.
 */
#include "platform/fps/WeaponMount.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(WeaponMount) {
    VX_FIELD(animOffsetTargY);
    VX_FIELD(animOffsetTargZ);
    VX_FIELD(deadzoneZooming);
}

}  // namespace vx::fps
