#pragma once
// A land mine: enough damage sets it off (the object is removed).
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class LandMine final : public Component {
    VX_COMPONENT(LandMine)
public:
    float hitPoints = 1.f;
    int hits = 0;  // damaging hits taken

    // Takes `damage` hit points; at 0 or less it goes off.
    void ApplyDamage(float damage);
};

}  // namespace vx::fps
