#pragma once
// A thrown grenade: goes off `fuseTime` seconds (game time) after it is
// enabled, removing itself. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class GrenadeShot final : public Component {
    VX_COMPONENT(GrenadeShot)
public:
    float fuseTime = 2.f;

    void onEnable() override;
    void Detonate();
};

}  // namespace vx::fps
