/*
 * Counts hits on a prop and destroys its object when the hit points run out.
 */
#include "platform/fps/BreakableProp.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(BreakableProp) {
    VX_FIELD(hitPoints);
    VX_FIELD(hits);
    VX_OP(ApplyDamage);
}

void BreakableProp::ApplyDamage(float damage) {
    // Further hits on a broken prop are neither counted nor destroy it again.
    if (hitPoints <= 0.f) return;
    ++hits;
    hitPoints -= damage;
    if (hitPoints <= 0.f) vx::destroy(&gameObject());
}

}  // namespace vx::fps
