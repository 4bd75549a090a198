#pragma once
// The bullet camera's target marker (the weapon's ActionCamTarget) riding on a
// struck character's hit zone: it keeps marking the same point of the zone
// wherever the character walks, runs or falls, so the projectile reaches the
// character it struck. When the zone is gone the marker stays where it last
// was. Helicopters carry the marker as a child instead. Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

class TargetMarker final : public vx::Component {
    VX_COMPONENT(TargetMarker)
public:
    vx::Ref<vx::Transform> followed;  // the node ridden on; none: the marker stays put
    glm::vec3 localPoint{0.f};        // the marked point in `followed`'s space

    // Marks `worldPoint` on `node` from now on.
    void follow(vx::Transform& node, const glm::vec3& worldPoint);
    // Stops riding; the marker stays where it is.
    void release();
    // After the frame's movement, so the next frame flies to where the zone is now.
    void lateUpdate() override;
};
