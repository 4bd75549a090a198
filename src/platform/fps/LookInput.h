#pragma once
// The player's look control: view angles applied to its object every frame
// while enabled. Disabled while the player is dead. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class LookInput final : public Component {
    VX_COMPONENT(LookInput)
public:
    float yaw = 0.f;    // degrees, positive turns right
    float pitch = 0.f;  // degrees, positive looks down
    float minPitch = -80.f, maxPitch = 80.f;

    // Takes the angles the object was given before its first frame (spawn points).
    void start() override;
    void update() override;
};

}  // namespace vx::fps
