/*
 * Registers the camera's links and view state for reflection; the component has no behaviour of
 * its own.
 */
#include "platform/fps/ViewCamera.h"
#include "platform/engine/GameObject.h"

#include "platform/fps/AvatarModel.h"

namespace vx::fps {

VX_REFLECT(ViewCamera) {
    VX_FIELD(playerObj);
    VX_FIELD(weaponObj);
    VX_FIELD(thirdPersonActive);
    VX_FIELD(rotating);
    VX_FIELD(zoomDistance);
    VX_FIELD(avatarModel);
}

}  // namespace vx::fps
