#pragma once
// Turns the gun store's stand about its vertical axis. Main thread only.

#include "platform/engine/Component.h"

class GunTurntable final : public vx::Component {
    VX_COMPONENT(GunTurntable)
public:
    float degreesPerSecond = 25.f;  // scaled time

    void update() override;
};
