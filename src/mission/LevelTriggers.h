#pragma once
// Trigger volumes of the level scenes. Main thread only; the calls come from
// the physics step.

#include <vector>

#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"

// Fails the level when an enemy body ("AttackBody") or a helicopter ("heli")
// enters; every qualifying entry fails it again.
class ObjecTriggerFailed final : public vx::Component {
    VX_COMPONENT(ObjecTriggerFailed)
public:
    void onTriggerEnter(vx::Collider& other) override;
};

// Stops the wheel animations when the pickup truck ("bluepickup") enters.
class AnumationOff final : public vx::Component {
    VX_COMPONENT(AnumationOff)
public:
    std::vector<vx::Ref<vx::GameObject>> wheel;  // each with an animator
    void onTriggerEnter(vx::Collider& other) override;
};

// Enables another trigger volume when anything enters.
class EdgeClimbTriggerActivate final : public vx::Component {
    VX_COMPONENT(EdgeClimbTriggerActivate)
public:
    vx::Ref<vx::BoxCollider> triggerToActivate;
    void onTriggerEnter(vx::Collider& other) override;
};
