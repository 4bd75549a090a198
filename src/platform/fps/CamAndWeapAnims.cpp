/*
 * Registers the four animation offsets for reflection and holds no logic.
 */
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(CamAndWeapAnims) {
    VX_FIELD(camPosAnim);
    VX_FIELD(camAngleAnim);
    VX_FIELD(weapPosAnim);
    VX_FIELD(weapAngleAnim);
}

}  // namespace vx::fps
