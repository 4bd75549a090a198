#pragma once
// Engine math conventions: Y up, left-handed, +Z forward, +X right. Euler angles
// in degrees, applied Z first, then X, then Y (rotation = Ry * Rx * Rz); a
// positive X angle pitches the forward vector down.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vx::math {

glm::quat eulerToQuat(const glm::vec3& degrees);
glm::vec3 quatToEuler(const glm::quat& q);  // each angle in [0, 360)
// Rotation whose +Z points along `forward` with +Y as close to `up` as possible.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0.f, 1.f, 0.f});

}  // namespace vx::math
