/*
 * Turns shot feedback into spawns from one shared EffectsPool. Each method raises its counter
 * before it looks at the pool and its own index, so the counters tell how often a method was
 * called, not how many effects appeared. An unset pool or a negative index skips the spawn
 * silently.
 */
#include "platform/fps/ImpactEffects.h"
#include "platform/engine/GameObject.h"

#include <glm/geometric.hpp>

#include "platform/engine/MathUtil.h"
#include "platform/fps/EffectsPool.h"
#include "platform/fps/HitZone.h"

namespace vx::fps {

VX_REFLECT(ImpactEffects) {
    VX_FIELD(pool);
    VX_FIELD(impactPoolIndex);
    VX_FIELD(markPoolIndex);
    VX_FIELD(tracerPoolIndex);
    VX_FIELD(impactCount);
    VX_FIELD(markCount);
    VX_FIELD(tracerCount);
    VX_FIELD(lastImpactPoint);
}

void ImpactEffects::ImpactEffectsAt(Collider*, const glm::vec3& point, bool, bool, const glm::vec3& normal) {
    ++impactCount;
    lastImpactPoint = point;
    if (EffectsPool* p = pool.get(); p && impactPoolIndex >= 0)
        p->SpawnPooledObject(impactPoolIndex, point, math::lookRotation(normal));
}

void ImpactEffects::BulletMarks(const RaycastHit& hit, bool) {
    ++markCount;
    // Marks are for surfaces: one on a character's hit zone would hang in the
    // air once the character moves or falls.
    if (const GameObject* g = hit.object.get(); g && g->getComponent<HitZone>()) return;
    // Lifted 0.01 units along the normal so the mark does not lie in the same plane as the
    // surface. It faces into the surface, opposite to the impact puff.
    if (EffectsPool* p = pool.get(); p && markPoolIndex >= 0)
        p->SpawnPooledObject(markPoolIndex, hit.point + hit.normal * 0.01f, math::lookRotation(-hit.normal));
}

void ImpactEffects::BulletTracers(const glm::vec3& direction, const glm::vec3& origin, float dist,
                                  float swimDist, bool) {
    ++tracerCount;
    // A zero direction has no heading, and normalising it would give invalid numbers.
    if (EffectsPool* p = pool.get(); p && tracerPoolIndex >= 0 && glm::length(direction) > 0.f) {
        const glm::vec3 d = glm::normalize(direction);
        // A dist of 2 spawns the tracer 2 units along d; at 0 or less swimDist is used instead.
        p->SpawnPooledObject(tracerPoolIndex, origin + d * (dist > 0.f ? dist : swimDist),
                             math::lookRotation(d));
    }
}

}  // namespace vx::fps
