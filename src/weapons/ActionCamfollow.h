#pragma once
// Circles the bullet camera round its target once it has detached: every frame
// it turns the last projectile's camera to the target and swings it about the
// target's up axis. Keeps doing so after the projectile is gone, until the
// scene changes. Main thread only.

#include "platform/engine/Component.h"

class ActionCamfollow final : public vx::Component {
    VX_COMPONENT(ActionCamfollow)
public:
    static constexpr float kDegreesPerSecond = 10.f;  // scaled time
    void update() override;
};
