#pragma once
// Circles the bullet camera round its target once it has detached: every frame
// it turns the last projectile's camera to the target and swings it about the
// target's up axis. It takes the camera and the target over from the
// projectile when the camera detaches, so the circling goes on after the
// projectile is gone, until the scene changes; once the target is gone too it
// circles the place the target was last seen. Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

class ActionCamfollow final : public vx::Component {
    VX_COMPONENT(ActionCamfollow)
public:
    static constexpr float kDegreesPerSecond = 10.f;  // scaled time
    void update() override;

    // What is circled now (for tests and the console).
    vx::Ref<vx::GameObject> camera;
    vx::Ref<vx::GameObject> target;
    float circled = 0.f;  // degrees turned about the target so far

private:
    glm::vec3 pivot_{0.f};
    glm::vec3 axis_{0.f, 1.f, 0.f};
    bool circling_ = false;
};
