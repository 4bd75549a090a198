#include "platform/fps/LookInput.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

#include "platform/engine/MathUtil.h"
#include "platform/engine/Transform.h"

namespace vx::fps {

VX_REFLECT(LookInput) {
    VX_FIELD(yaw);
    VX_FIELD(pitch);
    VX_FIELD(minPitch);
    VX_FIELD(maxPitch);
    VX_FIELD(dzAiming);
    VX_FIELD(recoilX);
    VX_FIELD(recoilY);
    VX_OP(setAngles);
}

void LookInput::start() {
    const glm::vec3 e = math::quatToEuler(transform().localRotation);
    pitch = e.x > 180.f ? e.x - 360.f : e.x;
    yaw = e.y > 180.f ? e.y - 360.f : e.y;
}

void LookInput::setAngles(float yawDegrees, float pitchDegrees) {
    yaw = yawDegrees;
    pitch = std::clamp(pitchDegrees, minPitch, maxPitch);
    transform().localRotation = math::eulerToQuat({pitch, yaw, 0.f});
}

void LookInput::update() {
    pitch -= recoilX;
    yaw += recoilY;
    recoilX = recoilY = 0.f;
    pitch = std::clamp(pitch, minPitch, maxPitch);
    transform().localRotation = math::eulerToQuat({pitch, yaw, 0.f});
}

}  // namespace vx::fps
