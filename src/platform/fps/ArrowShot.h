#pragma once
// A pooled arrow or bolt: flies under physics and adds its charge-scaled extra
// damage on impact. The weapon that launches it sets its values.
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class ArrowShot final : public Component {
    VX_COMPONENT(ArrowShot)
public:
    float damageAdd = 0.f;     // extra damage at full charge
    float damageAddAmt = 0.f;  // extra damage of this launch
    float velFactor = 1.f;     // share of the full launch speed
    int objectPoolIndex = 0;
    float visibleDelay = 0.f;  // seconds before the arrow shows
    int initialisations = 0;

    // Resets the flight state before a launch.
    void InitializeProjectile();
};

}  // namespace vx::fps
