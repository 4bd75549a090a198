// Reload (magazines and one-at-a-time loading) and the visual effects of a
// shot: muzzle flash and light, muzzle and barrel smoke, tracers and shells.

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/EffectsPool.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/ShellCasing.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/WeaponBehavior.h"
#include "weapons/WeaponMath.h"

using namespace vx;

namespace {

// A missing input component counts as the trigger not being held.
bool fireHeld(const WeaponBehavior& w) {
    return w.InputComponent && w.InputComponent->fireHold();
}

}  // namespace

// Starts the "Reload" routine and returns true only when a reload is possible: spare ammo, room in
// the clip, more than fireRate elapsed since the last shot, and the trigger released. The
// isReloading() test stops a second routine from starting over a running one.
bool WeaponBehavior::CheckForReload() {
    if (isReloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip ||
        !(now() - shootStartTime > fireRate) || fireHeld(*this))
        return false;
    // While this flag is set, cancelReload() will not grant a magazine early.
    sprintReloadState = true;
    startRoutine("Reload", Reload());
    return true;
}

void WeaponBehavior::completeMagazine() {
    // Must be computed before bulletsLeft is overwritten below, or it would measure the clip after
    // loading.
    bulletsNeeded = bulletsPerClip - bulletsLeft;
    const weapons::MagazineLoad l = weapons::loadMagazine(bulletsLeft, bulletsPerClip, ammo);
    bulletsLeft = l.bulletsLeft;
    ammo = l.ammo;
}

// Ends a running reload from outside the routine. Single loaders keep the rounds already added and
// reset their counters. A magazine weapon gets its full load only if the reload was more than half
// done.
void WeaponBehavior::cancelReload() {
    if (!isReloading()) return;
    setReloading(false);
    stopRoutine("Reload");
    if (!isMagazineWeapon()) {
        bulletsReloaded = 0;
        // Only single loaders reset reloadStartTime; the magazine test below still needs the real
        // value.
        reloadStartTime = reloadEndTime = reloadLastStartTime = -16.f;
    }
    if (Animator* cam = CameraAnimatorComponent.get()) {
        cam->speed = 1.f;
        cam->setTrigger("CamIdle");
    }
    // With a reloadTime of 2, cancelling after 1.2 seconds completes the magazine, while
    // cancelling at exactly 1.0 does not. Setting the flag afterwards blocks another early grant.
    if (isMagazineWeapon() && now() - reloadStartTime > reloadTime * 0.5f && !sprintReloadState) {
        completeMagazine();
        sprintReloadState = true;
    } else {
        if (AudioSource* o = otherfx.get()) o->clip = nullptr;
        if (isMagazineWeapon()) fireTrigger(WeaponAnimatorComponent.get(), "Reload");
    }
}

// Magazine weapons wait reloadTime once and load everything. Other weapons load in passes, each
// starting the routine again for the next one, so the guards at the top are tested anew on every
// pass.
Routine WeaponBehavior::Reload() {
    const fps::AvatarMover* mover = FPSWalkerComponent.get();
    // Sprinting blocks a reload only with the movement input past 0.75 on either axis, and not
    // when the mover cancels the sprint or permits sprintReload.
    const bool sprinting = mover && mover->sprintActive &&
                           (std::fabs(mover->inputX) > 0.75f || std::fabs(mover->inputY) > 0.75f) &&
                           !mover->cancelSprint && !mover->sprintReload;
    if (meleeActive || (mover && mover->hideWeapon) || Time::timeSinceLevelLoad() <= 2.0 || sprinting ||
        ammo < 1)
        co_return;
    const fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    // Without a rack this is 0, which fails both range tests, so neither scope call runs.
    const int first = rack ? rack->firstWeapon : 0;
    if (first >= 1 && first <= 7 && zoomed()) SniperScopeImgInActive();
    const bool magazine = isMagazineWeapon();
    if (magazine) {
        if (AudioSource* o = otherfx.get()) {
            o->volume = 1.f;
            o->clip = reloadSnd;
            o->play();
        }
        if (Animator* cam = CameraAnimatorComponent.get()) {
            cam->speed = 1.f;
            // PistolSprintAnim takes precedence over the weapon number: weapon 6 gets
            // "CamReloadAK47" only when that flag is off.
            cam->setTrigger(PistolSprintAnim                         ? "CamReloadPistol"
                            : weaponNumber >= 5 && weaponNumber <= 7 ? "CamReloadAK47"
                                                                     : "CamReloadMP5");
        }
        fireTrigger(WeaponAnimatorComponent.get(), "Reload");
    }
    // Set before the wait so that CheckForReload() refuses and cancelReload() has something to
    // cancel in the meantime.
    setReloading(true);
    reloadStartTime = now();
    burstState = false;
    burstShotsFired = 0;
    // The first single-load pass has bulletsReloaded at 0 and goes straight on; later passes wait
    // reloadTime once that count has risen.
    if (magazine || bulletsReloaded > 0) co_await waitSeconds(reloadTime);

    bulletsNeeded = bulletsPerClip - bulletsLeft;
    if (magazine) {
        for (auto& icon : BulletImagLeft)
            if (GameObject* g = icon.get()) g->setActive(true);
        setReloading(false);
        if (first >= 2 && first <= 7 && zoomed()) SniperScopImgActive();
        completeMagazine();
        co_return;
    }
    const weapons::SingleLoad l =
        weapons::loadSingle(bulletsLeft, bulletsPerClip, bulletsToReload, ammo, bulletsReloaded);
    // loadSingle() returns its results by value, so the new counts take effect only when copied
    // back here.
    bulletsLeft = l.bulletsLeft;
    ammo = l.ammo;
    bulletsReloaded = l.bulletsReloaded;
    // Nothing is left to load, so the chain of passes ends here and the count returns to 0, ready
    // for the next reload's undelayed first pass.
    if (l.needed <= 0) {
        setReloading(false);
        bulletsReloaded = 0;
        co_return;
    }
    // The next pass is started before this one has finished its animation and sound, and also
    // after the last round.
    startRoutine("Reload", Reload());
    fireTrigger(WeaponAnimatorComponent.get(), "Reload");
    fireTrigger(CameraAnimatorComponent.get(), "CamReloadSingle");
    AudioSource* o = otherfx.get();
    const bool prone = mover && mover->prone;
    if (l.more) {
        if (o) o->clip = reloadSnd;
        if (!prone) fireTrigger(PlayerModelAnim.get(), "ReloadSingle");
    } else {
        if (o) o->clip = reloadLastSnd;
        fireTrigger(WeaponAnimatorComponent.get(), "Neutral");
        if (!prone && PlayerModelAnim) {
            PlayerModelAnim->setTrigger("ReloadLast");
            if (tpUseShotgunAnims) fireTrigger(tpShotgunAnim.get(), "Pump");
        }
        // Stamped for the final round only, whereas reloadEndTime below is stamped after every
        // round that gets this far.
        reloadLastStartTime = now();
        setReloading(false);
    }
    if (o) {
        o->volume = 1.f;
        const float ts = Time::timeScale();
        // Pitch follows the time scale so that slow motion also slows the sound: at 0.5 it falls
        // between 0.475 and 0.5.
        o->pitch = vx::random().range(0.95f * ts, ts);
        if (o->clip) o->playOneShot(o->clip, 1.f);
    }
    reloadEndTime = now();
}

// The third-person anchor, when set, replaces the whole calculation, offsets included. Otherwise
// the point starts at the camera, or at this object without one. The flags switch off only the
// sideways and vertical shifts; offset.z always applies, and runs along the weapon's aim instead
// of the camera's forward axis.
glm::vec3 WeaponBehavior::smokePoint(const glm::vec3& offset, bool applyRight, bool applyUp) const {
    if (thirdPerson() && thirdPersonSmokePos) return thirdPersonSmokePos->position();
    const Transform* cam = mainCamTransform ? mainCamTransform.get() : &transform();
    glm::vec3 p = cam->position();
    if (applyRight) p += cam->right() * offset.x;
    if (applyUp) p += cam->up() * offset.y;
    return p + cam->forward() * smokeForward + weaponLookDirection * offset.z;
}

void WeaponBehavior::emitParticles(ParticleSystem& ps) {
    // The rate serves as a burst size per call, not per second: 12.4 emits 12 particles each time.
    ps.emit(math::roundToInt(ps.rateOverTime));
}

// In third person this waits for muzzActive, but a reload ends the wait. It only switches the
// effects on; fadeMuzzleEffects() takes the flash and light down again.
Routine WeaponBehavior::MuzzFlash() {
    if (!muzzleFlash) co_return;
    while (!muzzActive && thirdPerson() && !isReloading()) co_await nextFrame();
    const fps::AvatarMover* mover = FPSWalkerComponent.get();
    const bool underwater = mover && mover->holdingBreath;
    if (!underwater) {
        if (Light* l = muzzleLightComponent.get(); muzzleLightObj && l && !thirdPerson()) {
            l->setEnabled(true);
            l->intensity = 8.f;
        }
        if (ParticleSystem* smoke = muzzleSmokeParticles.get(); useMuzzleSmoke && smoke) {
            muzzleSmokeColor.a = muzzleSmokeAlpha;
            if (Renderer* r = muzzleSmokeComponent.get())
                r->material().setColor("_TintColor", muzzleSmokeColor);
            // Zooming drops both shifts, which keeps the smoke on the camera's centre line.
            smoke->transform().setPosition(smokePoint(muzzleSmokeOffset, !zoomed(), !zoomed()));
            emitParticles(*smoke);
        }
    }
    if (barrelSmokeParticles && bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive) {
        // Raised before the routine starts so that further shots cannot start a second one;
        // BarrelSmoke() lowers it on both of its exits.
        barrelSmokeActive = true;
        startRoutine("BarrelSmoke", BarrelSmoke());
    }
    const fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    const glm::vec3 rgb = underwater && rack ? glm::vec3(rack->waterMuzzleFlashColor) : glm::vec3(1.f);
    // The random alpha is the level from which fadeMuzzleEffects() starts fading.
    muzzleFlashColor = glm::vec4(rgb, vx::random().range(0.4f, 0.5f));
    Renderer* r = muzzleRendererComponent ? muzzleRendererComponent.get() : FPmuzzleRenderer.get();
    if (r) {
        r->material().setColor("_TintColor", muzzleFlashColor);
        r->setEnabled(true);
    }
    if (thirdPerson()) {
        if (r)
            r->transform().localRotation =
                r->transform().localRotation * math::angleAxis(vx::random().value() * 360.f, {0.f, 0.f, 1.f});
    } else {
        // First person sets a fresh roll about z, while the third-person branch adds its roll to
        // the current rotation.
        muzzleFlash->localRotation = math::angleAxis(vx::random().value() * 360.f, {0.f, 0.f, 1.f});
    }
}

Routine WeaponBehavior::BarrelSmoke() {
    while (!muzzActive && thirdPerson()) co_await nextFrame();
    // Taken before the 0.45 second wait, so the delay counts towards the duration: a
    // barrelSmokeDuration of 2 leaves about 1.55 seconds of smoke, and 0.45 or less leaves none.
    const float start = now();
    co_await waitSeconds(0.45);
    const fps::AvatarMover* mover = FPSWalkerComponent.get();
    const fps::WeaponMount* mount = WeaponPivotComponent.get();
    while (now() < start + barrelSmokeDuration) {
        const bool meleeSwing = meleeActive && now() < lastMeleeTime + meleeAttackTime;
        const bool sprinting = mover && mover->sprintActive && mover->moving;
        const bool throwing = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
        // A melee swing, sprint or offhand throw ends the smoke for good, whereas firing only
        // pauses it for those frames.
        if (meleeSwing || sprinting || throwing) {
            barrelSmokeActive = false;
            co_return;
        }
        ParticleSystem* ps = barrelSmokeParticles.get();
        const bool firing = fireHeld(*this) && !isReloading() && now() - shootStartTime <= 0.1f;
        if (ps && !firing) {
            const bool offsets = !zoomed() || (mount && mount->deadzoneZooming);
            ps->transform().setPosition(smokePoint(barrelSmokeOffset, offsets, offsets));
            // Emission is counted per frame, so stopped time has to block it explicitly or
            // particles would pile up.
            if (Time::timeScale() > 0.f) emitParticles(*ps);
        }
        co_await nextFrame();
    }
    barrelSmokeActive = false;
}

Routine WeaponBehavior::EmitTracers(glm::vec3 tracerDirection) {
    while (!muzzActive && thirdPerson() && !isReloading()) co_await nextFrame();
    fps::ImpactEffects* fx = WeaponEffectsComponent.get();
    if (!fx) co_return;
    if (thirdPerson()) {
        const glm::vec3 o =
            thirdPersonSmokePos ? thirdPersonSmokePos->position() : smokePoint(tracerOffset, true, true);
        fx->BulletTracers(lookDirection + tracerDirection, o, tracerDistTp, 0.f, true);
    } else {
        // Zooming removes only the sideways shift here; the vertical one stays, unlike the muzzle
        // smoke.
        tracerOrigin = smokePoint(tracerOffset, !zoomed(), true);
        fx->BulletTracers(weaponLookDirection + tracerDirection, tracerOrigin, tracerDist, tracerSwimDist,
                          true);
    }
}

Routine WeaponBehavior::SpawnShell() {
    while (!muzzActive && thirdPerson() && !isReloading()) co_await nextFrame();
    if (shellEjectDelay > 0.f) co_await waitSeconds(shellEjectDelay);
    // Read after the waits, so a view change during the eject delay is respected.
    const bool tp = thirdPerson();
    const fps::WeaponMount* mount = WeaponPivotComponent.get();
    if (tp)
        shellEjectPos = shellEjectPositionTP;
    else if (shellEjectPositionZoom && zoomed() && !(mount && mount->deadzoneZooming))
        shellEjectPos = shellEjectPositionZoom;
    else
        shellEjectPos = shellEjectPosition;
    Transform* at = shellEjectPos.get();
    fps::ImpactEffects* fx = WeaponEffectsComponent.get();
    fps::EffectsPool* pool = fx ? fx->pool.get() : nullptr;
    if (!at || !pool) co_return;
    GameObject* s = pool->SpawnPooledObject(shellRBPoolIndex, at->position(), at->rotation());
    shell = s;
    if (!s) co_return;
    glm::vec3 scale = shellScale;
    // In third person a shellScale.x of 4 shrinks to 2.6, while 2 grows to 3.
    if (tp) scale *= shellScale.x > 3.f ? 0.65f : 1.5f;
    s->transform().localScale = scale;
    fps::ShellCasing* casing = s->getComponent<fps::ShellCasing>();
    if (casing) {
        // Pooled casings are reused, so routines left from an earlier use must stop before the
        // fields are refilled.
        casing->stopAllRoutines();
        casing->playerObj = playerObj;
        casing->deadzoneAiming = deadzoneAiming();
        casing->playerBody = playerObj ? playerObj->getComponent<RigidBody>() : nullptr;
        casing->weapon = this;
        casing->body = s->getComponent<RigidBody>();
        casing->avatar = FPSPlayerComponent;
        casing->weaponObj = &gameObject();
        casing->poolIndex = shellRBPoolIndex;
    }
    s->setActive(false);
    s->setParent(nullptr);
    s->setParent(shellEjectPosition && shellEjectPosition->parent()
                     ? &shellEjectPosition->parent()->gameObject()
                     : nullptr);
    s->setActive(true);
    RigidBody* body = s->getComponent<RigidBody>();
    if (body) {
        // Clears motion left from the casing's last use, which would otherwise add to the new
        // impulse.
        body->setVelocity(glm::vec3(0.f));
        body->setAngularVelocity(glm::vec3(0.f));
        body->maxAngularVelocity = 1000.f;
    }
    // Separate declarators fix the order of the three draws; as call arguments their order would
    // be unspecified.
    const float r1 = vx::random().value(), r2 = vx::random().value(), r3 = vx::random().value();
    shellEjectDirection = weapons::shellDirection(shellSide, shellUp, shellForward, r1, r2, r3);
    glm::vec3 impulse;
    // Third person aims from the ejection point and boosts small shells: with shellScale.x at 2, a
    // force of 4 becomes 6. First person uses the weapon's own axes.
    if (tp)
        impulse =
            at->transformDirection(shellEjectDirection) * shellForce * (shellScale.x < 3.f ? 1.5f : 1.f);
    else
        impulse = transform().transformDirection(shellEjectDirection) * shellForce;
    if (body) body->addForce(impulse, ForceMode::Impulse);
    if (casing) casing->InitializeShell();
}

// One fade step per call, scaled by frame time. The flash renderer is switched off on the call
// after its alpha reaches zero.
void WeaponBehavior::fadeMuzzleEffects() {
    const float dt = Time::deltaTime();
    if (Renderer* r = muzzleRendererComponent.get(); muzzleFlash && r && r->enabled()) {
        if (muzzleFlashColor.a > 0.f) {
            muzzleFlashColor.a = weapons::fadeAlpha(muzzleFlashColor.a, muzzleFlashReduction, dt);
            r->material().setColor("_TintColor", muzzleFlashColor);
        } else {
            r->setEnabled(false);
        }
    }
    Light* l = muzzleLightComponent.get();
    if (!muzzleLightObj || !l) return;
    if (thirdPerson()) {
        l->setEnabled(false);
        l->intensity = 0.f;
    } else if (l->enabled()) {
        // The light holds full intensity for muzzleLightDelay after the shot, then drops linearly:
        // from 8 with a reduction of 100 it is out in 0.08 seconds.
        if (l->intensity > 0.f && now() - shootStartTime > muzzleLightDelay)
            l->intensity -= muzzleLightReduction * dt;
        if (l->intensity <= 0.f) l->setEnabled(false);
    }
}
