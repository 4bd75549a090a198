#pragma once
// Aim-down-sights: the zoom button puts the player's view into the sights and
// out again, and while zoomed the camera's field of view follows the active
// weapon's zoomed field of view (its reflected float "zoomFOV"). Also carries
// the reloading flag and the view-model offsets the weapons read and write.
// Lives on the main camera. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/Reflection.h"

namespace vx {
class Camera;
}

namespace vx::fps {

class CamAndWeapAnims;
class PlayerAvatar;
class WeaponRack;

class SightAimer final : public Component {
    VX_COMPONENT(SightAimer)
public:
    bool reloading = false;    // the active weapon is reloading (weapons set and clear it)
    float climbOffset = 0.f;   // view-model drop while climbing (written by the weapon)
    float sideMove = 0.f;      // sideways sway of the view model
    float rollBobAmt = 0.f;    // roll bob of the view model
    bool toggleZoom = true;    // a press enters or leaves zoom; false: zoomed while held
    float unzoomedFov = 60.f;  // degrees; taken from the camera at start
    float fovSpeed = 14.f;     // blend rate towards the target field of view, per real second
    Ref<CamAndWeapAnims> camAndWeapAnims;
    Ref<PlayerAvatar> avatar;
    Ref<WeaponRack> rack;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    // The field of view the camera heads for now: the weapon's zoomed one while zoomed.
    float targetFov() const;

private:
    Ref<Camera> camera_;       // the camera on this object (a handle: it may go before us)
    Ref<Component> fovOwner_;  // the weapon component whose zoomFOV field is cached
    const FieldInfo* fovField_ = nullptr;
};

}  // namespace vx::fps
