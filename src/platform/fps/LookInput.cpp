/*
 * Keeps the view as two angles, yaw and pitch, and rebuilds the object's local rotation from them,
 * so a rotation written by other code lasts only until the next update. Finger drags and outside
 * callers go through turn, which changes just the angles; update then adds the recoil, clamps and
 * applies the result. setAngles applies its angles at once.
 */
#include "platform/fps/LookInput.h"

#include <algorithm>

#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputTap.h"
#include "platform/engine/Render.h"

#include "platform/engine/MathUtil.h"
#include "platform/engine/Transform.h"
#include "platform/fps/PlayerAvatar.h"

namespace vx::fps {

VX_REFLECT(LookInput) {
    VX_FIELD(yaw);
    VX_FIELD(pitch);
    VX_FIELD(minPitch);
    VX_FIELD(maxPitch);
    VX_FIELD(dzAiming);
    VX_FIELD(recoilX);
    VX_FIELD(recoilY);
    VX_FIELD(touchDegreesPerPixel);
    VX_FIELD(sensitivity);
    VX_FIELD(zoomSensitivity);
    VX_FIELD(invertY);
    VX_OP(turn);
    VX_OP(setAngles);
}

void LookInput::start() {
    // Angles above 180 become their negative equals: 350 turns into -10. Otherwise a slight look
    // upwards would count as 350 and be clamped to maxPitch, far down.
    const glm::vec3 e = math::quatToEuler(transform().localRotation);
    pitch = e.x > 180.f ? e.x - 360.f : e.x;
    yaw = e.y > 180.f ? e.y - 360.f : e.y;
}

void LookInput::turn(float dx, float dy, bool zoomed) {
    const float k = zoomed ? zoomSensitivity : sensitivity;
    yaw += dx * k;
    // invertY flips the vertical part only. Pitch is clamped here, while yaw may grow past a full
    // turn.
    pitch = std::clamp(pitch + (invertY ? -dy : dy) * k, minPitch, maxPitch);
    // The angles reached, not the turn: a replay sets them as they were (a
    // finger's turn in the frame is the game's own and is not reported).
    reportInput(InputEvent(InputKind::Turn, 0, 0, 0, yaw, pitch));
}

void LookInput::setAngles(float yawDegrees, float pitchDegrees) {
    // Carries the angles as asked for, before pitch is clamped.
    const ExternalInput tap(InputEvent(InputKind::Look, 0, 0, 0, yawDegrees, pitchDegrees));
    yaw = yawDegrees;
    pitch = std::clamp(pitchDegrees, minPitch, maxPitch);
    transform().localRotation = math::eulerToQuat({pitch, yaw, 0.f});
}

void LookInput::touchLook() {
    Engine& engine = Engine::current();
    const Input* in = engine.findService<Input>();
    const EventSystem* events = engine.findService<EventSystem>();
    // With time stopped the drag is dropped, not saved up, so the view does not jump on resuming.
    if (!in || !events || engine.clock().timeScale <= 0.f) return;
    float fov = 60.f;
    if (const Camera* cam = Camera::main()) fov = cam->fieldOfView;
    // With the defaults a 720-pixel-high screen at 60 degrees gives 0.15 degrees per pixel; 1440
    // pixels give 0.075, and a 30-degree view halves either. The max guards against dividing by a
    // zero height.
    const float k = touchDegreesPerPixel * 720.f / static_cast<float>(std::max(1, app().screenHeight)) *
                    std::clamp(fov / 60.f, 0.05f, 1.5f);
    const PlayerAvatar* avatar = PlayerAvatar::instance.get();
    // The zoomed sensitivity applies only if this is the look component of the current player.
    const bool zoomed = avatar && avatar->lookComponent.get() == this && avatar->zoomed;
    for (int i = 0; i < in->touchCount(); ++i) {
        const Touch& t = in->touch(i);
        if (t.phase != TouchPhase::Moved || !events->touchIsFree(t.fingerId)) continue;
        // Screen y grows upwards; positive pitch looks down.
        turn(t.deltaPosition.x * k, -t.deltaPosition.y * k, zoomed);
    }
}

void LookInput::update() {
    touchLook();
    // Subtracted because negative pitch looks up. The recoil is zeroed afterwards so each kick
    // counts once, and the clamp follows so that a kick cannot push the view past its limits.
    pitch -= recoilX;
    yaw += recoilY;
    recoilX = recoilY = 0.f;
    pitch = std::clamp(pitch, minPitch, maxPitch);
    transform().localRotation = math::eulerToQuat({pitch, yaw, 0.f});
}

}  // namespace vx::fps
