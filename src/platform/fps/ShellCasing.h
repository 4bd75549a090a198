#pragma once
// An ejected shell: a pooled physics object that deactivates itself (back to
// the pool) `duration` seconds of game time after it was initialised.
// Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/RigidBody.h"

namespace vx::fps {

class PlayerAvatar;

class ShellCasing final : public Component {
    VX_COMPONENT(ShellCasing)
public:
    Ref<GameObject> playerObj;
    bool deadzoneAiming = false;
    Ref<RigidBody> playerBody;
    Ref<Component> weapon;  // the weapon component that ejected it
    Ref<RigidBody> body;
    Ref<PlayerAvatar> avatar;
    Ref<GameObject> weaponObj;
    int poolIndex = 0;
    float duration = 5.f;  // seconds of game time
    int initialisations = 0;

    // Starts the shell's life (after its links and impulse were set).
    void InitializeShell();
    void Expire();
};

}  // namespace vx::fps
