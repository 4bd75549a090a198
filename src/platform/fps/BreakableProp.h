#pragma once
// A prop that breaks (is removed) once its hit points run out.
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class BreakableProp final : public Component {
    VX_COMPONENT(BreakableProp)
public:
    float hitPoints = 50.f;
    int hits = 0;  // damaging hits taken

    // Takes `damage` hit points; at 0 or less the object is destroyed.
    void ApplyDamage(float damage);
};

}  // namespace vx::fps
