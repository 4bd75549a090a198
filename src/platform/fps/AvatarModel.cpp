/*
 * Registers the component with no reflected fields of its own.
 */
#include "platform/fps/AvatarModel.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(AvatarModel) {}

}  // namespace vx::fps
