#include "platform/fps/PlayerAvatar.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/WeaponRack.h"

namespace vx::fps {

VX_REFLECT(PlayerAvatar) {
    VX_STATIC(instance);
    VX_FIELD(hitPoints);
    VX_FIELD(maximumHitPoints);
    VX_FIELD(bulletTime);
    VX_FIELD(deathDelay);
    VX_FIELD(lookComponent);
    VX_FIELD(weaponRack);
    VX_OP(ApplyDamage);
}

void PlayerAvatar::awake() {
    instance = this;
    if (!lookComponent) lookComponent = gameObject().getComponentInChildren<LookInput>(true);
    if (!weaponRack) weaponRack = gameObject().getComponentInChildren<WeaponRack>(true);
}

void PlayerAvatar::start() {
    // A gameplay scene always starts at normal speed, whatever the last one left.
    Time::setTimeScale(1.f);
}

void PlayerAvatar::ApplyDamage(float damage) {
    if (hitPoints <= 0.f) return;
    hitPoints -= damage;
    if (hitPoints > 0.f) return;
    if (LookInput* look = lookComponent.get()) look->setEnabled(false);
    startRoutine("Die", Die());
}

Routine PlayerAvatar::Die() {
    co_await waitSeconds(deathDelay);
    if (auto& h = hooks().playerDied) h(*this);
}

}  // namespace vx::fps
