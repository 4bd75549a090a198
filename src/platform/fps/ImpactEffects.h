#pragma once
// Impact effects of shots: a puff at each impact, bullet marks on solid
// surfaces and tracers. Effects come from the EffectsPool entries named here
// (when set); each call is also counted, for the console and tests.
// Main thread only.

#include <glm/vec3.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"
#include "platform/engine/Physics.h"

namespace vx::fps {

class EffectsPool;

class ImpactEffects final : public Component {
    VX_COMPONENT(ImpactEffects)
public:
    Ref<EffectsPool> pool;
    int impactPoolIndex = -1;  // pool entry of the impact puff; -1: none
    int markPoolIndex = -1;    // pool entry of the bullet mark; -1: none
    int tracerPoolIndex = -1;  // pool entry of the tracer; -1: none
    int impactCount = 0;
    int markCount = 0;
    int tracerCount = 0;
    glm::vec3 lastImpactPoint{0.f};

    // A puff at `point`, facing along `normal`.
    void ImpactEffectsAt(Collider* hitCollider, const glm::vec3& point, bool npcFire, bool melee,
                         const glm::vec3& normal);
    // A mark at a hit (not for melee on flesh; the caller decides).
    void BulletMarks(const RaycastHit& hit, bool melee);
    // A tracer from `origin` along `direction`, starting `dist` units out
    // (`swimDist` while swimming).
    void BulletTracers(const glm::vec3& direction, const glm::vec3& origin, float dist, float swimDist,
                       bool fromPlayer);
};

}  // namespace vx::fps
