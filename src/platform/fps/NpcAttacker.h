#pragma once
// The attack part of a non-player character: while it is disabled the
// character's NpcBrain does not shoot. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class NpcAttacker final : public Component {
    VX_COMPONENT(NpcAttacker)
};

}  // namespace vx::fps
