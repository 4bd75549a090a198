#pragma once
// The player's view camera: which objects are the player body and the weapon
// rack, and whether the view is in third person or turning on its own (a
// scripted camera move). Lives on the main camera. Main thread only.

#include "platform/engine/Component.h"

namespace vx::fps {

class AvatarModel;

class ViewCamera final : public Component {
    VX_COMPONENT(ViewCamera)
public:
    Ref<GameObject> playerObj;
    Ref<GameObject> weaponObj;  // the object with the WeaponRack
    bool thirdPersonActive = false;
    bool rotating = false;         // the camera is being turned by a script
    float zoomDistance = 2.f;      // third-person camera distance, world units
    Ref<AvatarModel> avatarModel;  // the third-person body, may be empty
};

}  // namespace vx::fps
