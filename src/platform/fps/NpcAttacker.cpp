/*
 * Registers a component without fields; NpcBrain reads only its enabled state.
 */
#include "platform/fps/NpcAttacker.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(NpcAttacker) {}

}  // namespace vx::fps
