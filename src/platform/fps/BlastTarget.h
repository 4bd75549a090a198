#pragma once
// An explosive object (a helicopter): its first hit hides the intact model,
// every hit is reported to the game, and enough damage detonates it.
// Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class BlastTarget final : public Component {
    VX_COMPONENT(BlastTarget)
public:
    // The framework's current blast target: the last one enabled; never cleared.
    static inline Ref<BlastTarget> current;

    Ref<GameObject> intactModel;  // required: hidden on the first hit
    bool noDamage = false;        // hits are counted but never hurt it
    float hitPoints = 100.f;
    bool detonated = false;
    // Seconds of game time from detonation to the removal of the object; negative keeps it.
    float removeDelay = 1.f;

    void onEnable() override { current = this; }
    void ApplyDamage(float damage);
};

}  // namespace vx::fps
