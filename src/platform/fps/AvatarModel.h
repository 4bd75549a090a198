#pragma once
// The player's third-person body; its node places the third-person flashlight.
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class AvatarModel final : public Component {
    VX_COMPONENT(AvatarModel)
};

}  // namespace vx::fps
