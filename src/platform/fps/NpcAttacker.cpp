#include "platform/engine/GameObject.h"
#include "platform/fps/NpcAttacker.h"

namespace vx::fps {

VX_REFLECT(NpcAttacker) {}

}  // namespace vx::fps
