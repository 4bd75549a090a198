#pragma once
// Camera and weapon offsets driven by the camera's animation (positions in
// world units, angles in degrees). Nothing in code writes them; the weapon's
// roll reads weapAngleAnim z. Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace vx::fps {

class CamAndWeapAnims final : public Component {
    VX_COMPONENT(CamAndWeapAnims)
public:
    glm::vec3 camPosAnim{0.f};
    glm::vec3 camAngleAnim{0.f};
    glm::vec3 weapPosAnim{0.f};
    glm::vec3 weapAngleAnim{0.f};
};

}  // namespace vx::fps
