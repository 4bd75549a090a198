#pragma once
// A prop that falls once hit: its rigid body starts using gravity (if it has one).
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class FallingProp final : public Component {
    VX_COMPONENT(FallingProp)
public:
    float hitPoints = 1.f;
    int hits = 0;  // damaging hits taken

    // Takes `damage` hit points; the first hit lets it fall.
    void ApplyDamage(float damage);
};

}  // namespace vx::fps
