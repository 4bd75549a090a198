/*
 * Ties the player's parts together and runs two processes: easing the time scale in update, and
 * dying. Awake publishes the instance and fills in the links, which other components such as
 * LookInput and NpcBrain then use. ApplyDamage leads to Die once the hit points are gone, and Die
 * ends in the game's hook.
 */
#include "platform/fps/PlayerAvatar.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/GameHooks.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"

namespace vx::fps {

VX_REFLECT(PlayerAvatar) {
    VX_STATIC(instance);
    VX_FIELD(hitPoints);
    VX_FIELD(maximumHitPoints);
    VX_FIELD(bulletTime);
    VX_FIELD(bulletTimeScale);
    VX_FIELD(bulletTimeEase);
    VX_FIELD(zoomed);
    VX_FIELD(canBackstab);
    VX_FIELD(showAmmo);
    VX_FIELD(ammoUiObj);
    VX_FIELD(ammoUiObjShadow);
    VX_FIELD(hudCanvas);
    VX_FIELD(lastHitTime);
    VX_FIELD(deathDelay);
    VX_FIELD(lookComponent);
    VX_FIELD(weaponRack);
    VX_FIELD(mover);
    VX_FIELD(sightAimer);
    VX_FIELD(inputBindings);
    VX_FIELD(impactEffects);
    VX_FIELD(weaponMount);
    VX_OP(ApplyDamage);
    VX_OP(UpdateHitTime);
}

void PlayerAvatar::awake() {
    instance = this;
    GameObject& g = gameObject();
    // Each link is searched for only when unset, so one assigned beforehand wins.
    if (!lookComponent) lookComponent = g.getComponentInChildren<LookInput>(true);
    if (!weaponRack) weaponRack = g.getComponentInChildren<WeaponRack>(true);
    if (!mover) mover = g.getComponentInChildren<AvatarMover>(true);
    if (!sightAimer) sightAimer = g.getComponentInChildren<SightAimer>(true);
    if (!inputBindings) inputBindings = g.getComponentInChildren<InputBindings>(true);
    if (!impactEffects) impactEffects = g.getComponentInChildren<ImpactEffects>(true);
    if (!weaponMount) weaponMount = g.getComponentInChildren<WeaponMount>(true);
}

void PlayerAvatar::start() {
    // A gameplay scene always starts at normal speed, whatever the last one left.
    Time::setTimeScale(1.f);
}

void PlayerAvatar::update() {
    const float scale = Time::timeScale();
    if (scale <= 0.f) return;  // a pause or a freeze owns the clock
    // Real time, since scaled time would make the easing slow itself down. At 3 per second a
    // 0.02-second frame moves the scale by 0.06, and going from 1 to 0.25 takes a quarter of a
    // second.
    const float step = bulletTimeEase * Time::unscaledDeltaTime();
    if (bulletTime) {
        easingBack_ = true;
        // Only ever lowers the scale: one already below bulletTimeScale is left alone.
        if (scale > bulletTimeScale) Time::setTimeScale(math::moveTowards(scale, bulletTimeScale, step));
    } else if (easingBack_) {
        // Runs only after bullet time was on and stops once the scale is back at 1. Without
        // easingBack_ this would pull any slower scale set by other code up to 1.
        const float next = math::moveTowards(scale, 1.f, step);
        Time::setTimeScale(next);
        if (next >= 1.f) easingBack_ = false;
    }
}

void PlayerAvatar::ApplyDamage(float damage) {
    // Hits on a dead player are ignored, so the death routine is not started again.
    if (hitPoints <= 0.f) return;
    hitPoints -= damage;
    if (hitPoints > 0.f) return;
    if (LookInput* look = lookComponent.get()) look->setEnabled(false);
    startRoutine("Die", Die());
}

void PlayerAvatar::UpdateHitTime() {
    lastHitTime = Time::time();
}

Routine PlayerAvatar::Die() {
    // Counted in game time, so a stopped clock also holds back the hook.
    co_await waitSeconds(deathDelay);
    // The hook is optional; when unset, nothing follows the wait.
    if (auto& h = hooks().playerDied) h(*this);
}

}  // namespace vx::fps
