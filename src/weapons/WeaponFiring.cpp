// The shot: whether a fire request may shoot, the shot clock, the shot routine
// with its casts, the spread and the view kick.

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/ArrowShot.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/EffectsPool.h"
#include "platform/fps/GrenadeShot.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/ViewCamera.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/WeaponBehavior.h"
#include "weapons/WeaponMath.h"

using namespace vx;

// Works as a chain of early returns followed by the shot clock. Only when decideShot grants a shot
// does it play the sound, cancel a reload and start FireOneShot, which takes the round and does
// the casts. Offhand melee (meleeActive) skips the ammunition, water and reload tests but still
// has to pass the clock.
void WeaponBehavior::Fire() {
    const float t = now();
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    if (!meleeActive) {
        if (doReload ? bulletsLeft <= 0 : ammo <= 0) return;
        if (semiAuto && semiState) return;
    }
    const fps::ViewCamera* view = CameraControlComponent.get();
    if (view && view->rotating) return;
    if (disableFiring && thirdPerson()) return;
    // The refusal sound plays once: cantFireState is cleared on the first refused try, so held
    // fire stays quiet while it is false.
    if (mover && mover->holdingBreath && !meleeActive && (!fireableUnderwater || mover->lowerGunForSwim)) {
        if (cantFireState) playOnOther(noammoSnd);
        cantFireState = false;
        waterFireState = true;
        return;
    }
    // Weapons that do not reload have already shown ammo above zero, so this block concerns only
    // those that do. A magazine weapon has to finish its reload before it may shoot.
    if (!meleeActive && !(!doReload && ammo > 0)) {
        if (isMagazineWeapon()) {
            if (isReloading()) return;
        } else if (isReloading()) {
            // A round-by-round reload may be broken off once two loads of rounds are in and more
            // than one reloadTime has passed since reloadEndTime. With bulletsToReload 1 and
            // reloadTime 0.5 that means two rounds and over half a second.
            if (!(bulletsLeft >= 2 * bulletsToReload && t > reloadEndTime + reloadTime)) return;
        } else if (bulletsLeft <= 0) {
            return;
        }
    }
    const bool switching = rack && rack->switching;
    // A release shot or offhand melee overrides this test and the recovery test after it, but the
    // ready time counted from startTime binds every request.
    if (!((canShoot && !switching) || doReleaseFire || meleeActive)) return;
    if (!(t > recoveryTime + recoveryTimeAmt || thirdPerson() || doReleaseFire || meleeActive)) return;
    if (!(t > startTime + readyTimeAmt)) return;

    // decideShot edits this copy of the clock, so the fields must be written back before the
    // return for a refused shot. Otherwise a resync after a pause or a change of time source would
    // be lost.
    weapons::ShotClock clock{nextFireTime, lastFireTime, audioDisabled};
    const double audioClock = Engine::current().service<AudioMixer>().frameAudioClock();
    // Slow motion adds a second limit: a full fireRate has to pass since shootStartTime, which is
    // taken from now() and not from the clock that decideShot picks.
    const bool slowBlocked = Time::timeScale() < 1.f && t < shootStartTime + fireRate;
    const weapons::ShotDecision d = weapons::decideShot(clock, audioClock, oldTime, Time::time(), fireRate,
                                                        firingPauseMinimumTime, schedulingTime, slowBlocked);
    time = d.time;
    nextFireTime = clock.nextFireTime;
    lastFireTime = clock.lastFireTime;
    audioDisabled = clock.audioDisabled;
    if (!d.fires) return;

    firePitch = vx::random().range(0.96f, 1.f);
    if (meleeActive) {
        if (AudioSource* f = firefx.get(); f && meleeSnd) f->playOneShot(meleeSnd, fireVol);
        silentShots = true;
    } else {
        // Only at exactly normal speed is the sound scheduled for the shot's planned time; at
        // other time scales it plays at once.
        if (Time::timeScale() == 1.f)
            PlayerAltAutoFireSources(d.scheduledAt);
        else if (AudioSource* f = firefx.get(); f && fireSnd)
            f->playOneShot(fireSnd, fireVol);
        silentShots = initialSilentShots;
    }
    // The value -16 puts the reload times in the past, so a test such as t > reloadEndTime +
    // reloadTime passes at once for reload times under 16 seconds.
    if (!isMagazineWeapon()) {
        bulletsReloaded = 0;
        reloadStartTime = reloadEndTime = reloadLastStartTime = -16.f;
    }
    startRoutine("FireOneShot", FireOneShot());
    // Offhand melee can arrive in the middle of any reload, a gun shot only during a
    // round-by-round one. The routine and the reloading flag have to go together: with the flag
    // left set, a magazine weapon would refuse its next shot.
    stopRoutine("Reload");
    setReloading(false);
    if (AudioSource* o = otherfx.get()) o->clip = nullptr;
    // A meleeSwingDelay of zero is what marks a gun throughout this code. bulletsJustFired is the
    // run of shots that recoilGrowth turns into wider spread and stronger view climb.
    if (meleeSwingDelay == 0.f && !meleeActive) {
        bulletsJustFired += 1;
        startRoutine("MuzzFlash", MuzzFlash());
        if (spawnShell) startRoutine("SpawnShell", SpawnShell());
    }
    // With an object in hand the shot still goes out, but the shooting state and a pending release
    // shot stay as they were.
    if (!(mover && mover->holdingObject)) {
        shootStartTime = now();
        shooting = true;
        doReleaseFire = false;
    }
}

// Two sources take turns, so a shot scheduled while the previous one is still sounding does not
// have to cut it off. The turn passes on even when the chosen source is absent.
void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
    if (AudioSource* f = firefx.get()) f->clip = fireSnd;
    if (AudioSource* a2 = autoFireAsource2.get()) a2->clip = fireSnd;
    AudioSource* src = curAutofireAsource ? autoFireAsource1.get() : autoFireAsource2.get();
    if (src) {
        src->volume = fireVol;
        src->playScheduled(playTime);
    }
    curAutofireAsource = !curAutofireAsource;
}

// Casts along dir but reports hitDir, the direction in which HitObject pushes bodies. A hit on
// water is resolved first, then a second ray goes on from the surface along the member direction,
// which must already be set for this shot. That second hit is flagged so that it deals damage
// without impact effects.
void WeaponBehavior::castRay(const glm::vec3& from, const glm::vec3& dir, float length,
                             const glm::vec3& hitDir) {
    PhysicsWorld& world = PhysicsWorld::get();
    const auto mask = static_cast<std::uint32_t>(bulletMask);
    RaycastHit hit;
    if (!world.raycast(from, dir, hit, length, mask)) return;
    HitObject(hit, hitDir, false);
    if (hit.tag != "Water") return;
    RaycastHit under;
    if (world.raycast(hit.point, direction, under, range, static_cast<std::uint32_t>(liquidMask)))
        HitObject(under, hitDir, true);
}

void WeaponBehavior::meleeCast(const glm::vec3& dirArg) {
    PhysicsWorld& world = PhysicsWorld::get();
    const auto mask = static_cast<std::uint32_t>(bulletMask);
    Transform* cam = mainCamTransform ? mainCamTransform.get() : &transform();
    const fps::AvatarMover* mover = FPSWalkerComponent.get();
    rangeAmt = meleeActive ? offhandMeleeRange : range;
    const CapsuleCollider* cap = capsule.get();
    // Without a capsule the radius is zero, which leaves the sphere cast no width.
    const float r = 0.3f * (cap ? cap->radius : 0.f);
    const float h = mover ? mover->playerHeightMod : 0.f;
    RaycastHit hit;
    if (thirdPerson()) {
        const float zoom = CameraControlComponent ? CameraControlComponent->zoomDistance : 0.f;
        const glm::vec3 fwd = cam->forward();
        // The thin ray runs only if the sphere misses, and without the reach added for
        // playerHeightMod. With rangeAmt 2 and a height value of 1 the sphere reaches 3 and the
        // ray 2. The cast starts at the camera, so zoomDistance is added to both here.
        if (world.sphereCast(cam->position(), r, fwd, hit, rangeAmt + zoom + rangeAmt * h * 0.5f, mask) ||
            world.raycast(cam->position(), fwd, hit, rangeAmt + zoom, mask))
            HitObject(hit, fwd, false);
        return;
    }
    const glm::vec3 d = weaponLookDirection + direction;
    if (world.sphereCast(cam->position(), r, d, hit, rangeAmt + rangeAmt * h * 0.5f, mask) ||
        world.raycast(cam->position(), d, hit, rangeAmt, mask))
        HitObject(hit, dirArg, false);
}

// Takes the projectile from the pool, places it ahead of the camera and sets it up by the
// components it carries. The argument f is the spawn distance for third person only.
void WeaponBehavior::launchProjectile(float f) {
    Transform* cam = mainCamTransform ? mainCamTransform.get() : &transform();
    fps::ImpactEffects* fx = WeaponEffectsComponent.get();
    fps::EffectsPool* pool = fx ? fx->pool.get() : nullptr;
    if (!pool) return;
    const float s = thirdPerson() ? f : (deadzoneAiming() ? 0.5f : projSpawnForward);
    GameObject* p =
        pool->SpawnPooledObject(projectilePoolIndex, cam->position() + cam->forward() * s, cam->rotation());
    // Stored before the null test, so a failed spawn clears the member and does not leave the
    // previous projectile in it.
    projectile = p;
    if (!p) return;
    if (CapsuleCollider* cap = capsule.get())
        if (Collider* c = p->getComponent<Collider>()) PhysicsWorld::get().ignoreCollision(*c, *cap);
    if (auto* arrow = p->getComponent<fps::ArrowShot>()) {
        arrow->InitializeProjectile();
        arrow->damageAddAmt = arrow->damageAdd * fireHoldMult;
        // The launch speed share is the charge; a weapon without launch force has none.
        arrow->velFactor = projectileForce != 0.f ? projectileForce * fireHoldMult / projectileForce : 0.f;
        arrow->objectPoolIndex = projectilePoolIndex;
        const Camera* camera = cam->gameObject().getComponent<Camera>();
        const bool nearClip = camera && camera->nearClipPlane < 0.1f;
        arrow->visibleDelay = ((nearClip || thirdPerson()) && !deadzoneAiming()) ? 0.2f : 0.f;
    }
    RigidBody* body = p->getComponent<RigidBody>();
    projBody = body;
    if (body) {
        // A pooled body can still carry motion from its last flight, so it is stopped before the
        // new impulse is added.
        body->setVelocity(glm::vec3(0.f));
        body->setAngularVelocity(glm::vec3(0.f));
        // For a pulled weapon the charge scales the force on top of a minimum: force 20, charge
        // 0.5 and minimum 5 give 15.
        const float force =
            pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
        projectileForceAmt = force;
        body->addForce((thirdPerson() ? cam->forward() : direction) * force, ForceMode::Impulse);
        if (projRotUp > 0.f || projRotSide > 0.f) {
            body->maxAngularVelocity = 10.f;
            body->addRelativeTorque(glm::vec3(0.f, 1.f, 0.f) *
                                    vx::random().range(projRotSide, 1.5f * projRotSide));
            body->addRelativeTorque(glm::vec3(1.f, 0.f, 0.f) *
                                    vx::random().range(projRotUp, 1.5f * projRotUp));
        }
    }
    // Holding longer shortens the fuse: with fuseTime 4, no charge gives 4.2, half charge 2.2 and
    // full charge 0.2.
    if (auto* grenade = p->getComponent<fps::GrenadeShot>())
        grenade->fuseTime = fuseTime * (1.f - fireHoldMult) + 0.2f;
    // The charge is spent here, after damage, launch force and fuse have been worked out from it.
    fireHoldTimer = fireHoldMult = 0.f;
}

// Carries out one granted shot: animation and ammunition first, then one pass of aiming and
// casting per projectile. For a swing the wait in between delays the cast. meleeActive is read
// again after that wait while gun is fixed before it, so the flag has to stay set until the cast
// is done.
Routine WeaponBehavior::FireOneShot() {
    if (meleeActive && FPSWalkerComponent && FPSWalkerComponent->sprintActive) co_await waitSeconds(0.15);
    // hitEffects counts flesh hits from here to limit their effects per shot.
    hitCount = 0;
    const bool gun = meleeSwingDelay == 0.f;
    Animator* camAnim = CameraAnimatorComponent.get();
    Animator* model = WeaponAnimatorComponent.get();
    Animator* tp = PlayerModelAnim.get();
    if (!gun || meleeActive) {
        const bool canBackstab = FPSPlayerComponent && FPSPlayerComponent->canBackstab;
        // Ordinary swings alternate through swingSide, except that canBackstab always picks the
        // right swing. Offhand melee uses the left camera swing and leaves swingSide alone.
        if ((!swingSide && !canBackstab) || meleeActive) {
            if (camAnim) camAnim->speed = 1.6f;
            fireTrigger(camAnim, "CamMeleeSwingLeft");
            if (meleeActive) {
                fireTrigger(model, "Melee");
                fireTrigger(tp, "OffhandMelee");
            } else {
                fireTrigger(model, "MeleeSwingLeft");
                fireTrigger(tp, "SwingLeft");
                swingSide = true;
            }
        } else {
            if (camAnim) camAnim->speed = 1.7f;
            fireTrigger(camAnim, "CamMeleeSwingRight");
            fireTrigger(model, "MeleeSwingRight");
            fireTrigger(tp, "SwingRight");
            swingSide = false;
        }
        co_await waitSeconds(meleeActive ? offhandMeleeDelay
                                         : (thirdPerson() ? tpMeleeSwingDelay : meleeSwingDelay));
    } else {
        if (useWeaponKick) {
            WeaponKick();
            fireTrigger(model, "Fire");
        }
        // One round is taken per shot, outside the projectile loop, so a shot of eight pellets
        // still costs one. The icon is chosen from the count after the round is gone.
        if (doReload) {
            bulletsLeft -= 1;
            const int icon = weapons::iconToHide(bulletsLeft, static_cast<int>(BulletImagLeft.size()));
            if (icon >= 0)
                if (GameObject* g = BulletImagLeft[icon].get()) g->setActive(false);
        } else {
            ammo -= 1;
        }
        if (burstFire) burstShotsFired += 1;
        fireTrigger(tp, "Fire");
        if (Animator* a = tpShotgunAnim.get(); tpUseShotgunAnims && a && a->isInitialized())
            a->setTrigger("Pump");
        if (Animator* a = tpPistolAnim.get(); a && a->isInitialized()) a->setTrigger("Fire");
    }

    Transform* cam = mainCamTransform ? mainCamTransform.get() : &transform();
    PhysicsWorld& world = PhysicsWorld::get();
    const auto mask = static_cast<std::uint32_t>(bulletMask);
    for (int i = 0; i < projectileCount; ++i) {
        // Each projectile gets its own spread. It is kept in the member because castRay, meleeCast
        // and launchProjectile read it from there.
        direction = SprayDirection();
        const glm::vec3 camPos = cam->position(), fwd = cam->forward();
        const Transform* player = playerObj ? &playerObj->transform() : cam;
        const glm::vec3 body = player->position() + player->up() * 0.8f;
        const float d1 = glm::distance(camPos, body);
        const float d2 = glm::distance(player->position(), camPos);
        RaycastHit aim;
        const glm::vec3 aimDir = fwd + direction;
        // When nothing is hit the aim point lies 20 times aimDir ahead. aimDir is the sum of two
        // roughly unit vectors, so that is about 40 units when both point the same way.
        const glm::vec3 aimPoint =
            world.raycast(camPos + fwd * d1, aimDir, aim, range, mask) ? aim.point : camPos + aimDir * 20.f;
        const glm::vec3 toAim = aimPoint - body;
        // Normalizing a zero vector would give NaN, so in that case the last direction is kept.
        if (glm::length(toAim) > 0.f) lookDirection = glm::normalize(toAim);
        const float f = 0.9f * d2;

        if (projectilePoolIndex == 0 && !meleeActive && gun) {
            if (thirdPerson()) {
                RaycastHit first;
                // In third person the camera can see past something that stands right in front of
                // the player. A ray from the body finds such an obstacle, and within 1.5 units it
                // takes the hit itself. Further away the shot is cast again from near the player
                // along the camera's aim; if the body ray finds nothing, nothing is hit.
                if (world.raycast(body, lookDirection, first, range, mask)) {
                    if (first.distance < 1.5f) {
                        HitObject(first, lookDirection, false);
                        if (first.tag == "Water") {
                            RaycastHit under;
                            if (world.raycast(first.point, direction, under, range,
                                              static_cast<std::uint32_t>(liquidMask)))
                                HitObject(under, lookDirection, true);
                        }
                    } else {
                        castRay(camPos + fwd * f, aimDir, range, aimDir);
                    }
                }
            } else if (deadzoneAiming()) {
                castRay(camPos, weaponLookDirection + direction, range, weaponLookDirection + direction);
            } else {
                castRay(camPos, direction, range, weaponLookDirection + direction);
            }
            if (useTracers) startRoutine("EmitTracers", EmitTracers(direction));
        }
        // Pool index 0 means the weapon has no projectile, so a melee weapon casts here. Offhand
        // melee casts whatever the index is, and the break below limits it to one strike even on a
        // weapon with many pellets.
        if ((projectilePoolIndex == 0 || meleeActive) && (!gun || meleeActive)) meleeCast(direction);
        if (projectilePoolIndex != 0 && !meleeActive) launchProjectile(f);
        if (meleeActive) break;
    }
}

// Narrows the spread for aiming and crouching, then widens it with the run of shots. A shotSpread
// of 0.12 on a zoomed gun without the semi-automatic bonus becomes 0.04, and 0.03 when crouched.
glm::vec3 WeaponBehavior::SprayDirection() {
    const bool gun = meleeSwingDelay == 0.f;
    const float base = weapons::baseSpread(shotSpread, zoomed() && gun, fireModeSelectable && semiAuto);
    const bool crouched = FPSWalkerComponent && FPSWalkerComponent->crouched;
    shotSpreadAmt = base * (crouched ? 0.75f : 1.f);
    const float g =
        weapons::recoilGrowth(useRecoilIncrease, bulletsJustFired, shotsBeforeRecoil, aimDirRecoilIncrease);
    const float r1 = vx::random().value();
    const float r2 = vx::random().value();
    // The forward part is 1, so the sideways parts are tangents of the deviation angle. They are
    // drawn independently, which gives a square pattern and not a round one.
    const glm::vec3 v{g * shotSpreadAmt * (1.f - 2.f * r1), g * shotSpreadAmt * (1.f - 2.f * r2), 1.f};
    const Transform* space = thirdPerson() && mainCamTransform ? mainCamTransform.get() : &transform();
    return space->transformDirection(v);
}

void WeaponBehavior::WeaponKick() {
    if (thirdPerson()) return;
    const fps::AvatarMover* mover = FPSWalkerComponent.get();
    const bool gun = meleeSwingDelay == 0.f;
    const bool prone = mover && mover->prone;
    const bool crouchMoving = mover && mover->crouched && (mover->inputX != 0.f || mover->inputY != 0.f);
    const weapons::KickAmounts k =
        weapons::kickAmounts(kickUp, kickSide, kickRoll, (zoomed() || prone) && gun, crouchMoving);
    kickUpAmt = k.up;
    kickSideAmt = k.side;
    kickRollAmt = k.roll;
    // The sideways kick can go either way, while the upward one is drawn between 1.5 and 2 times
    // its amount.
    const float side = vx::random().range(-2.f * kickSideAmt, 2.f * kickSideAmt);
    const float up = vx::random().range(1.5f * kickUpAmt, 2.f * kickUpAmt);
    if (!deadzoneAiming()) {
        const float r = vx::random().value();
        // The roll gets a random sign and at least half strength, so it does not vanish near zero.
        // For an amount of 4 the draw is 2 to 4, scaled to 3 to 6 and clamped to 4.
        const float roll = r > 0.5f ? vx::random().range(0.5f * kickRollAmt, kickRollAmt)
                                    : vx::random().range(-kickRollAmt, -0.5f * kickRollAmt);
        randZkick = std::clamp(roll * 1.5f, -std::fabs(kickRollAmt), std::fabs(kickRollAmt));
    }
    if (Transform* cam = mainCamTransform.get()) {
        const glm::vec3 e = cam->localEulerAngles();
        kickRotation = math::eulerToQuat({e.x - up, e.y - side, e.z});
        // Only a tenth of the way to the kicked rotation is taken per shot, so a kick of 10
        // degrees turns the camera by about 1.
        cam->localRotation = math::slerp(cam->localRotation, kickRotation, 0.1f);
    }
    if (!useViewClimb || deadzoneAiming()) return;
    fps::LookInput* look = MouseLookComponent.get();
    if (!look) return;
    float kf = 1.f;
    if (useRecoilIncrease)
        kf =
            prone ? 0.5f : weapons::recoilGrowth(true, bulletsJustFired, shotsBeforeRecoil, viewKickIncrease);
    // Before the recoil run starts kf is 1.2, which makes the factor 0.2. With up at 4 and
    // viewClimbUp at 1 the view climbs 0.1, against 0.5 when useRecoilIncrease is off.
    if (viewClimbUp > 0.f) look->recoilX += up * 0.125f * viewClimbUp * (useRecoilIncrease ? kf / 6.f : 1.f);
    // viewClimbRight is a steady drift added to the random side kick, so it works even when
    // viewClimbSide is zero.
    if (viewClimbSide > 0.f || viewClimbRight > 0.f)
        look->recoilY +=
            (side * 0.25f * viewClimbSide + viewClimbRight) * (useRecoilIncrease ? kf * 0.5f : 1.f);
}
