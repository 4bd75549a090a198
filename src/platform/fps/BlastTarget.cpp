/*
 * Takes hits on an explosive object: hide the intact model, report the hit, then subtract damage
 * and detonate once.
 */
#include "platform/fps/BlastTarget.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/fps/GameHooks.h"

namespace vx::fps {

VX_REFLECT(BlastTarget) {
    VX_STATIC(current);
    VX_FIELD(intactModel);
    VX_FIELD(noDamage);
    VX_FIELD(hitPoints);
    VX_FIELD(detonated);
    VX_FIELD(removeDelay);
    VX_OP(ApplyDamage);
}

void BlastTarget::ApplyDamage(float damage) {
    if (GameObject* model = intactModel.get())
        model->setActive(false);
    else
        log::error("BlastTarget on '" + gameObject().name() + "' has no intact model");
    // Reported before the noDamage test, so the game also hears of hits that cost no hit points.
    if (auto& h = hooks().blastTargetHit) h(*this);
    if (noDamage) return;
    hitPoints -= damage;
    // Later hits still lower hitPoints, but detonated keeps the removal from being scheduled
    // again.
    if (hitPoints <= 0.f && !detonated) {
        detonated = true;
        if (removeDelay >= 0.f) vx::destroy(&gameObject(), removeDelay);
    }
}

}  // namespace vx::fps
