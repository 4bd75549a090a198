#pragma once
// Puts the player and the main camera at the current level's start point.
// Main thread only.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

class playerspwan final : public vx::Component {
    VX_COMPONENT(playerspwan)
public:
    vx::Ref<vx::Transform> player;                   // found at start: the object "FPS Player"
    std::vector<vx::Ref<vx::Transform>> spwanpoint;  // index = level - 1
    vx::Ref<vx::Transform> MainCamera;

    void onEnable() override;
    void start() override;
    // Camera rotation = the level's spawn point rotation.
    void PlayerSpwanRotation();
    // Player position = the level's spawn point position.
    void PlayerSpwanPosition();

private:
    vx::Transform* levelPoint() const;
    int spawnindex = 0;  // unused
};
