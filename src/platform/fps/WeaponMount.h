#pragma once
// The pivot the weapons hang from: animation offset targets and the deadzone
// zoom state of the view model. Lives on the weapon rack. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class WeaponMount final : public Component {
    VX_COMPONENT(WeaponMount)
public:
    float animOffsetTargY = 0.f;  // degrees, added to the weapon's yaw target
    float animOffsetTargZ = 0.f;  // degrees, added to the weapon's roll
    bool deadzoneZooming = false;
};

}  // namespace vx::fps
