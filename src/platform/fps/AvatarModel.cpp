#include "platform/engine/GameObject.h"
#include "platform/fps/AvatarModel.h"

namespace vx::fps {

VX_REFLECT(AvatarModel) {}

}  // namespace vx::fps
