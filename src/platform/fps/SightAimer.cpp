/*
 * Works in two steps: update turns the zoom button into the avatar's zoomed flag, and lateUpdate
 * moves the camera's field of view towards the value targetFov derives from that flag. The
 * weapon's zoomFOV is found through reflection, so weapons need no common base class; the owner
 * and field found are cached as a pair.
 */
#include "platform/fps/SightAimer.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Render.h"
#include "platform/engine/Time.h"
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/WeaponRack.h"

namespace vx::fps {

VX_REFLECT(SightAimer) {
    VX_FIELD(reloading);
    VX_FIELD(climbOffset);
    VX_FIELD(sideMove);
    VX_FIELD(rollBobAmt);
    VX_FIELD(toggleZoom);
    VX_FIELD(unzoomedFov);
    VX_FIELD(fovSpeed);
    VX_FIELD(camAndWeapAnims);
    VX_FIELD(avatar);
    VX_FIELD(rack);
}

void SightAimer::awake() {
    camera_ = gameObject().getComponent<Camera>();
    if (!camAndWeapAnims) camAndWeapAnims = gameObject().getComponent<CamAndWeapAnims>();
    // Climbs from this object through its parents and stops at the first PlayerAvatar.
    for (GameObject* g = &gameObject(); g && !avatar; g = g->parent())
        avatar = g->getComponent<PlayerAvatar>();
    if (!rack) rack = gameObject().getComponentInChildren<WeaponRack>(true);
}

void SightAimer::start() {
    // Read before any blending changes the camera, as this is the value that unzooming returns to.
    if (Camera* cam = camera_.get()) unzoomedFov = cam->fieldOfView;
}

void SightAimer::update() {
    PlayerAvatar* p = avatar.get();
    if (!p) return;
    // Death forces the view out of the sights, and the button is ignored from then on.
    if (p->hitPoints <= 0.f) {
        p->zoomed = false;
        return;
    }
    const Input& in = Engine::current().service<Input>();
    if (toggleZoom) {
        if (in.pressedThisFrame("zoom")) p->zoomed = !p->zoomed;
    } else {
        p->zoomed = in.held("zoom");
    }
}

float SightAimer::targetFov() const {
    const PlayerAvatar* p = avatar.get();
    // Without an avatar, zoom or cached field, the target is the normal view.
    if (!p || !p->zoomed || !fovField_ || !fovOwner_) return unzoomedFov;
    double v = unzoomedFov;
    // A field with its own number reader is read through it; otherwise the value is converted from
    // the field's address. v starts as the unzoomed view, which serves as the fallback.
    if (fovField_->readNumber)
        fovField_->readNumber(fovOwner_->type().self(fovOwner_.get()), v);
    else
        toNumber(*fovField_->type, fovField_->address(fovOwner_->type().self(fovOwner_.get())), v);
    return static_cast<float>(v);
}

void SightAimer::lateUpdate() {
    // Re-resolve the zoomFOV field only when the rack's weapon changes.
    GameObject* w = rack ? rack->currentWeaponObject() : nullptr;
    // Also true when the cached component is gone, so a stale field is never read.
    if (!fovOwner_ || &fovOwner_->gameObject() != w) {
        fovOwner_ = nullptr;
        fovField_ = nullptr;
        if (w)
            for (auto& c : w->components())
                if (const FieldInfo* f = c->type().field("zoomFOV"); f && !f->isStatic) {
                    // The first component with a non-static zoomFOV wins.
                    fovOwner_ = c.get();
                    fovField_ = f;
                    break;
                }
    }
    Camera* cam = camera_.get();
    if (!cam) return;
    const float target = targetFov();
    // Real time keeps zooming at full speed in bullet time. At 14 per second a 0.02-second frame
    // gives 0.28, so 60 heading for 40 becomes 54.4. The clamp stops a long frame from
    // overshooting.
    const float t = math::clamp01(Time::unscaledDeltaTime() * fovSpeed);
    float fov = cam->fieldOfView + (target - cam->fieldOfView) * t;
    // The blend covers only a share of the gap each frame, so the last hundredth is snapped shut.
    if (std::fabs(fov - target) < 0.01f) fov = target;
    cam->fieldOfView = fov;
}

}  // namespace vx::fps
