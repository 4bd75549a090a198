// The weapon's per-frame step (input, state, fire dispatch, effects upkeep)
// and, after every frame, the roll of the weapon model.

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/AmmoReadout.h"
#include "platform/fps/AvatarModel.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/ViewCamera.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;

namespace {

// Whether an animator's layer-0 state has run past 0.65 of its length; a weapon
// without its own animator is always past.
bool pastReadyPoint(const Animator* a) {
    return !a || a->currentState(0).normalizedTime > 0.65f;
}

const glm::vec4 kWhite{1.f};

}  // namespace

// The overlay, the projectile and the sound pitch are handled even when the game is paused.
// Everything after the pitch needs a running clock.
void WeaponBehavior::update() {
    stepScopeOverlay();
    stepBulletProjectile();
    const float ts = Time::timeScale();
    if (ts > 0.f && Time::deltaTime() > 0.f) {
        stepAimAndReadouts();
        if (!unarmed) stepSprintAnimation();
    }
    // Has to come before the return below: a time scale of 0 must still reach the audio sources as
    // pitch 0.
    matchSoundPitch(ts);
    if (ts <= 0.f) return;

    if (thirdPerson()) {
        muzzleRendererComponent = TPmuzzleRenderer;
        if (Renderer* r = FPmuzzleRenderer.get()) r->setEnabled(false);
    } else {
        muzzleRendererComponent = FPmuzzleRenderer;
    }

    if (!unarmed) {
        fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
        fps::WeaponRack* rack = PlayerWeaponsComponent.get();
        // With no living player the input steps are skipped, and a release shot that was still due
        // gives up its off-hand throw, so the rack is not left waiting.
        if (avatar && avatar->hitPoints > 0.f)
            stepLivePlayer();
        else if (doReleaseFire && rack)
            rack->offhandThrowActive = false;
    }

    smoothGunAngles();
    if (useLight) placeFlashlight();
}

// The scope overlay of the store's guns follows the zoom.
void WeaponBehavior::stepScopeOverlay() {
    const fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    // Slots 2 to 7 are the ones chooseWeapons() fills from store guns 0 to 5. A missing rack
    // counts as slot 0 and leaves the overlay alone.
    const int first = rack ? rack->firstWeapon : 0;
    if (first < 2 || first > 7) return;
    if (zoomed() && !iszoomedNow) {
        SniperScopImgActive();
        iszoomedNow = true;
    } else if (!zoomed() && iszoomedNow) {
        SniperScopeImgInActive();
        iszoomedNow = false;
    }
}

// The bullet-camera projectile: a slow drift out of the muzzle, then the dash to the target.
void WeaponBehavior::stepBulletProjectile() {
    GameObject* b = Temporary_Bullet_Handler.get();
    if (!lookat || !b) return;
    const float dt = Time::deltaTime();
    Transform& t = b->transform();
    // The drift covers one unit per second, about 0.017 units in a frame of 1/60 s. The target can
    // move, so its position is read again each frame.
    if (GameObject* m = Bullet_Move1.get(); move && m) {
        const glm::vec3 to = m->transform().position();
        t.setPosition(math::moveTowards(t.position(), to, dt * 1.f));
        if (glm::distance(t.position(), to) < 0.1f) move = false;
    }
    if (GameObject* target = ActionCamTarget.get(); movefast && target)
        t.setPosition(math::moveTowards(t.position(), target->transform().position(), dt * 40.f));
}

// A running frame's upkeep: movement input, the weapon's ray, the third-person
// model, shading, the shot's origin and the ammunition readouts.
void WeaponBehavior::stepAimAndReadouts() {
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    // Without a mover the last movement input stays in place.
    if (mover) {
        horizontal = mover->inputX;
        vertical = mover->inputY;
    }
    if (Transform* cam = mainCamTransform.get()) {
        const Transform* parent = transform().parent();
        weaponRay.origin = cam->position();
        // The parent's facing is used because smoothGunAngles() turns this object itself; taking
        // its own forward would let the model's sway bend the aim. The object's own facing serves
        // only when there is no parent.
        weaponRay.direction = parent ? parent->forward() : transform().forward();
        // The camera position cancels out and leaves the direction times 20. The length test
        // avoids normalising a zero vector, and then the old look direction stays.
        const glm::vec3 toPoint = weaponRay.origin + weaponRay.direction * 20.f - cam->position();
        if (glm::length(toPoint) > 0.f) weaponLookDirection = glm::normalize(toPoint);
    }
    if (GameObject* mesh = weaponMesh.get()) {
        if (thirdPerson()) {
            if (!thirdpersonState) {
                // The mesh is shrunk and not deactivated, so the object stays active while it can
                // hardly be seen.
                mesh->transform().localScale = glm::vec3(0.001f);
                thirdpersonState = true;
            }
            // With a readyTime of 0.6 the wait becomes 0.12 s. It is written on every third-person
            // frame and is not put back here when the view changes.
            readyTimeAmt = readyTime * 0.2f;
        } else if (thirdpersonState) {
            mesh->transform().localScale = initialWeaponMeshScale;
            thirdpersonState = false;
        }
    }
    // A weapon that uses up its reserve directly, such as one with doReload off, is put away when
    // the last round is gone. nonReloadWeapon exempts those that need no ammunition.
    if (!doReload && !nonReloadWeapon && ammo < 1 && mover) mover->hideWeapon = true;
    applyShading();
    // An explicit shot origin wins over the muzzle. With neither, origin keeps its previous value.
    if (Transform* so = shotOrigin.get())
        origin = so->position();
    else if (Transform* mf = muzzleFlash.get())
        origin = mf->position() - mf->forward() * shotOriginDist;
    // Melee weapons and empty hands leave showMags as it was, and only the two counts are
    // refreshed.
    const bool showMags = meleeSwingDelay == 0.f && !unarmed;
    for (fps::AmmoReadout* r : {AmmoText1.get(), AmmoText2.get()}) {
        if (!r) continue;
        r->magazineCount = bulletsLeft;
        r->reserveCount = ammo;
        if (showMags) r->showMags = doReload;
    }
}

// Sprinting (and the clicks of a living player) switch the sprint pose on and off.
void WeaponBehavior::stepSprintAnimation() {
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    bool ready = false;
    // Has to run before the test below, which reads the canShoot it sets. Below 1 hit point the
    // last value stands.
    if (avatar && avatar->hitPoints >= 1.f) stepSprintAndClick(ready);
    const bool reloading = isReloading();
    // The sprint pose needs a weapon that cannot shoot and a mover that is moving, standing at
    // full height and not cancelling. A reload or a missing mover also ends the pose.
    if (canShoot ||
        (mover && (mover->hideWeapon || mover->crouched || mover->midPos < mover->standPos ||
                   mover->cancelSprint || !mover->moving)) ||
        !mover || reloading) {
        // Acts on the change only, so the trigger is sent once and sprintSwitchTime marks the
        // moment of the switch.
        if (sprintAnimState) {
            if (rack) rack->sprintSwitchTime = now();
            fireTrigger(AnimatorComponent.get(), "SprintingReverse");
            sprintAnimState = false;
        }
    } else if (!sprintAnimState) {
        if (rack) rack->sprintSwitchTime = now();
        fireTrigger(AnimatorComponent.get(), "Sprinting");
        sprintAnimState = true;
    }
}

// The weapon's sounds play at the game's speed, slow motion included.
void WeaponBehavior::matchSoundPitch(float timeScale) {
    if (AudioSource* o = otherfx.get()) o->pitch = timeScale;
    if (AudioSource* f = firefx.get()) {
        // A firePitch of 1.2 at half speed gives 0.6. The two automatic-fire sources copy this
        // result, so they are left alone when firefx is missing.
        f->pitch = firePitch * timeScale;
        if (AudioSource* a = autoFireAsource1.get()) a->pitch = f->pitch;
        if (AudioSource* a = autoFireAsource2.get()) a->pitch = f->pitch;
    }
}

// The model eases towards its target angles (plus the pivot's animation offset).
void WeaponBehavior::smoothGunAngles() {
    const float sdt = Time::smoothDeltaTime();
    // Smoothing over a time step of zero has no meaning, so such a frame is left out.
    if (sdt <= 0.f || unarmed) return;
    const float yOffset = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTargY : 0.f;
    // The angle form of the smoothing goes the short way round, so 350 to 10 degrees is a turn of
    // 20 and not of 340.
    gunAngles.x =
        math::smoothDampAngle(gunAngles.x, gunAnglesTarget.x, gunAngleVel.x, 0.14f, math::kNoSpeedLimit, sdt);
    // The offset is added to the target passed in and not to gunAnglesTarget, so it does not pile
    // up from frame to frame.
    gunAngles.y = math::smoothDampAngle(gunAngles.y, gunAnglesTarget.y + yOffset, gunAngleVel.y, 0.14f,
                                        math::kNoSpeedLimit, sdt);
    gunAngles.z =
        math::smoothDampAngle(gunAngles.z, gunAnglesTarget.z, gunAngleVel.z, 0.14f, math::kNoSpeedLimit, sdt);
    transform().setLocalEulerAngles(gunAngles);
}

// Settles in one pass whether the weapon is up, and what depends on that. The automatic reload
// comes first and so still sees canShoot from the frame before; the empty click and the mode
// switch come last and use the new value.
void WeaponBehavior::stepSprintAndClick(bool& ready) {
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    const fps::InputBindings* in = InputComponent.get();
    const bool fireHold = in && in->fireHold();
    const float t = now();
    const bool hidden = mover && mover->hideWeapon;
    const bool switching = rack && rack->switching;
    lastReload = t < reloadLastStartTime + reloadLastTime;

    // A strike stops the reload, and this test keeps the empty magazine from starting it again
    // before the strike is over.
    if (doReload && !meleeActive) {
        const bool sprint = mover && mover->sprintActive && !mover->sprintReload && !fireHold &&
                            !mover->cancelSprint && mover->moving;
        // Holding fire breaks off a reload that goes in small steps, once two steps are in. With
        // bulletsToReload at 1 that means after 2 bullets. A magazine weapon is not interrupted
        // here.
        if (!sprint && fireHold && !isMagazineWeapon() && bulletsReloaded >= 2 * bulletsToReload &&
            t > reloadEndTime + reloadTime) {
            cancelReload();
        } else if (!sprint && !hidden) {
            // An empty magazine reloads by itself after the last shot's fireRate has passed, if
            // there is reserve and the weapon is up, settled and not being switched. A sprint that
            // allows reloading stands in for canShoot.
            if (bulletsLeft < 1 && t - shootStartTime > fireRate &&
                (canShoot || (mover && mover->sprintReload)) && doReload && ammo > 0 && !isReloading() &&
                !switching && !hidden && t > startTime + readyTimeAmt)
                startRoutine("Reload", Reload());
        } else {
            cancelReload();
        }
    }

    // Stamps recoveryTime only on the change from lowered to ready, so it holds the moment the
    // weapon came up and not the latest frame.
    auto readyStep = [&] {
        if (!sprintState) {
            recoveryTime = now();
            sprintState = true;
        }
        canShoot = true;
        return true;
    };
    fps::SightAimer* aimer = IronsightsComponent.get();
    const bool gun = meleeSwingDelay == 0.f;
    if (hidden) {
        // Hiding drops a pull and any grenade action at once, so neither carries on when the
        // weapon returns.
        CancelWeaponPull(false);
        hideAnimState = true;
        if (rack) rack->pullGrenadeState = rack->offhandThrowActive = rack->grenadeThrown = false;
        // hidden can be true only with a mover, so the pointer needs no test here.
        if (mover->lowerGunForClimb) {
            // The melee offset is a full unit lower than that of a gun.
            if (aimer) aimer->climbOffset = gun ? -0.4f : -1.4f;
            canShoot = sprintState = false;
            ready = false;
        } else {
            // Hidden for another reason than a climb, the weapon still counts as ready. The
            // release and strike steps test hideWeapon themselves.
            ready = readyStep();
        }
    } else {
        hideAnimState = false;
        if (aimer) aimer->climbOffset = 0.f;
        const bool prone = mover && mover->prone;
        // The test for a missing mover must stay first: the rest of the expression and the
        // branches after it dereference the pointer.
        const bool readyReset =
            !mover || (!mover->sprintActive && !prone) || (isReloading() && !mover->sprintReload) ||
            mover->crouched || (zoomed() && gun) || mover->cancelSprint ||
            (!mover->grounded && mover->jumping) || mover->fallingDistance > 0.75f || (fireHold && !prone);
        if (readyReset) {
            ready = readyStep();
            sprintReloadState = false;
        } else if ((mover->forwardOnlySprint ? mover->inputY != 0.f : mover->moving) ||
                   (mover->inputX != 0.f && prone)) {
            // Sprinting or crawling lowers the weapon. When sprinting is forward only, pure
            // sideways input does not count unless the player is prone.
            sprintState = canShoot = false;
            ready = false;
        } else {
            // A sprint key held while standing still leaves the weapon up.
            ready = readyStep();
        }
    }

    if (!fireHold) {
        cantFireState = true;
        waterFireState = false;
        // Limits the clock sample to one in 2 s, though this branch runs on every frame with the
        // trigger up.
        if (t - oldTimeChecked > 2.f) {
            oldTime = Engine::current().service<AudioMixer>().frameAudioClock();
            oldTimeChecked = t;
        }
    } else if (cantFireState && ready && bulletsLeft <= 0 && ammo <= 0 && doReload && !meleeIfNoAmmo &&
               pastReadyPoint(AnimatorComponent.get())) {
        // The click needs a fresh press, empty magazine and reserve, and an animation past its
        // ready point, so it does not cut into the draw or the last shot.
        playOnOther(noammoSnd);
        shooting = cantFireState = false;
    }

    if (!(in && (in->fireModePress() || in->dpadUpPress()))) {
        fireModeState = true;
    } else if (fireModeState && canShoot && !isReloading() && pastReadyPoint(AnimatorComponent.get())) {
        // An unfinished burst and a due release shot are dropped before the mode changes, so they
        // are not carried into the new one.
        burstState = false;
        burstShotsFired = 0;
        doReleaseFire = false;
        if (fireModeSelectable) {
            // Leaving semi-automatic leads to burst if burstAndAuto is set, and to automatic
            // otherwise. The next press turns the burst off, and only the one after that brings
            // semi-automatic back.
            if (semiAuto) {
                fireModeState = semiAuto = false;
                // Weapons with a single projectile get 6.5 here and 3.5 on the way to
                // semi-automatic or out of burst; those with two or more use 2 both ways.
                muzzleFlashReduction = projectileCount < 2 ? 6.5f : 2.f;
                playOnOther(noammoSnd);
                if (burstAndAuto && !burstFire) burstFire = true;
            } else {
                if (burstAndAuto && burstFire)
                    burstFire = false;
                else
                    semiAuto = true;
                fireModeState = false;
                muzzleFlashReduction = projectileCount < 2 ? 3.5f : 2.f;
                playOnOther(noammoSnd);
            }
        }
    }

    // At the default fireRate of 0.097 a run of shots ends after a pause of about 0.3 s.
    if (t - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
}

// The order carries meaning. A strike can stop a reload begun on the same frame and silences the
// trigger after it; the release step marks its shot due before the trigger step looks for it; and
// a burst started by the trigger gets its first call of Fire() at once.
void WeaponBehavior::stepLivePlayer() {
    const fps::InputBindings* in = InputComponent.get();
    const fps::ViewCamera* view = CameraControlComponent.get();
    const LiveInput live{in, in && in->fireHold(), view && view->rotating, now()};

    fadeMuzzleEffects();
    stepReloadRequest(live);
    stepFireOnRelease(live);
    stepOffhandMelee(live);
    stepTrigger(live);
    stepBurst();
    // Reads the clock anew and keeps the flag up for 0.2 s after a shot begins, which bridges the
    // gaps of rapid fire.
    if (now() - shootStartTime > 0.2f) shooting = false;
}

void WeaponBehavior::stepReloadRequest(const LiveInput& live) {
    // A full magazine, an empty reserve or a held trigger refuses the request. With 30 per clip,
    // 29 left is enough to allow it.
    if (live.in && live.in->reloadPress() && !isReloading() && ammo > 0 && doReload &&
        bulletsLeft < bulletsPerClip && live.t - shootStartTime > fireRate && !live.fireHold) {
        sprintReloadState = true;
        startRoutine("Reload", Reload());
    }
}

// Weapons that fire on release: the pull while the trigger is held, the release
// animation, then the shot once the release time has passed.
void WeaponBehavior::stepFireOnRelease(const LiveInput& live) {
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    const fps::InputBindings* in = live.in;
    const float t = live.t;
    // True only with a rack, which is why the lines below use rack without a test whenever this
    // holds.
    const bool grenadeWeapon = rack && rack->grenadeWeapon == weaponNumber;
    // While blocked, the step leaves its flags as they are, so a pull under way resumes from there
    // unless something else cancels it.
    if (!(fireOnRelease && ammo > 0 && !meleeActive && !live.camRotating &&
          !(rack && rack->displayingGrenade) && !(mover && (mover->holdingObject || mover->hideWeapon)) &&
          !hideAnimState))
        return;
    // A pull comes from the held trigger or from the rack's grenade request. It waits for the last
    // release to finish, so two throws cannot overlap.
    const bool pulling = ((live.fireHold && !(rack && rack->offhandThrowActive)) ||
                          (grenadeWeapon && rack->pullGrenadeState)) &&
                         t - shootStartTime > fireRate && t > releaseTimer + releaseTime;
    Animator* model = WeaponAnimatorComponent.get();
    Animator* camAnim = CameraAnimatorComponent.get();
    if (pulling) {
        if (fireHoldTimer < maxHoldTime) {
            fireHoldTimer += Time::deltaTime();
            fireHoldMult = maxHoldTime > 0.f ? std::min(1.f, fireHoldTimer / maxHoldTime) : 1.f;
        }
        // Both flags are set at the end of this block, so the animations, the sound and the time
        // stamp happen once per pull.
        if (!pullAnimState && !releaseAnimState) {
            fireTrigger(model, "Pull");
            if (tpWeaponAnimType == 6 && PlayerModelAnim) {
                PlayerModelAnim->setTrigger("BowPull");
                if (Animator* bow = tpBowAnim.get(); bow && bow->isInitialized() && !(mover && mover->prone))
                    bow->setTrigger("BowPull");
            }
            if (doCamPullAnim1 && camAnim) {
                camAnim->speed = CamPullAnim1speed;
                camAnim->setTrigger("CamMeleeSwingRight");
            }
            if (doCamPullAnim2 && camAnim) {
                camAnim->speed = CamPullAnim2speed;
                camAnim->setTrigger("CamSwitch");
            }
            if (pullSnd) playOnOther(pullSnd);
            pullTimer = t;
            pullAnimState = releaseAnimState = fireOnReleaseState = true;
            doReleaseFire = false;
        }
        // Looked at only after the pull has begun, so a short tap on the grenade control still
        // gives a complete throw.
        if (grenadeWeapon && rack->pullGrenadeState && !(in && in->grenadeHold()))
            rack->pullGrenadeState = false;
    } else if (fireOnReleaseState && t > pullTimer + pullTime && t > startTime + readyTimeAmt) {
        // The release waits for the whole pullTime even if the trigger was let go early. With the
        // default times, a pull at 10.0 s let go at 10.1 s releases just after 10.5 s and fires
        // just after 11.0 s.
        pullAnimState = false;
        releaseTimer = t;
        // A reload swallows the release: no animation plays and no shot becomes due, yet the pull
        // still counts as finished.
        if (!(isReloading() && doReload)) {
            fireTrigger(model, "Fire");
            if (tpWeaponAnimType == 7) fireTrigger(PlayerModelAnim.get(), "Throw");
            if (Animator* bow = tpBowAnim.get(); bow && bow->isInitialized()) bow->setTrigger("Release");
            if (doCamReleaseAnim1 && camAnim) {
                camAnim->speed = CamReleaseAnim1speed;
                camAnim->setTrigger("CamMeleeSwingRight");
            }
            if (doCamReleaseAnim2 && camAnim) {
                camAnim->speed = CamReleaseAnim2speed;
                camAnim->setTrigger("CamSwitch");
            }
        }
        fireOnReleaseState = false;
    }
    if (!fireOnReleaseState && t > releaseTimer + releaseTime) {
        // Falls once per release, so the shot is marked due a single time and the pull sound is
        // cut then.
        if (releaseAnimState) {
            if (!(isReloading() && doReload)) {
                doReleaseFire = true;
                if (AudioSource* o = otherfx.get()) o->stop();
            }
            releaseAnimState = false;
        }
        // Tells the rack that the off-hand throw has gone out; it is tested apart from the
        // animation flag.
        if (rack && rack->offhandThrowActive && grenadeWeapon) rack->grenadeThrown = true;
    }
}

// The melee strike of the off hand (or of an empty gun, when allowed).
void WeaponBehavior::stepOffhandMelee(const LiveInput& live) {
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    const fps::InputBindings* in = live.in;
    const float t = live.t;
    const bool gun = meleeSwingDelay == 0.f;
    // Without a look input the angle counts as 0, which passes the test against striking steeply
    // downwards.
    const float lookUp = MouseLookComponent ? MouseLookComponent->inputY() : 0.f;
    if (!(offhandMeleeAttack && !(mover && (mover->holdingObject || mover->hideWeapon)) &&
          !live.camRotating && (lookUp > -70.f || allowDownwardMelee)))
        return;
    const bool press = (in && in->meleePress()) ||
                       (meleeIfNoAmmo && gun && ammo == 0 && bulletsLeft == 0 && in && in->firePress());
    // A strike cannot start during a shot's fireRate, a running strike, a throw, a charged pull, a
    // burst or a crawl.
    if (press && !meleeActive && t - shootStartTime > fireRate && t > lastMeleeTime + meleeAttackTime &&
        !(rack && rack->offhandThrowActive) && fireHoldMult == 0.f && t > startTime + readyTimeAmt &&
        !(mover && mover->prone && mover->moving) && !burstState) {
        // Set before Fire(), which takes no arguments and can learn of the strike only from the
        // fields.
        meleeActive = true;
        lastMeleeTime = t;
        meleeBlendState = true;
        lastFireTime = nextFireTime = 0.0;
        stopRoutine("Reload");
        // The stopped routine no longer reaches its own end, so the reload state has to be cleared
        // by hand.
        setReloading(false);
        if (AudioSource* o = otherfx.get()) o->clip = nullptr;
        Fire();
    }
    // A strike begun at 5.0 s with the default meleeAttackTime ends just after 5.3 s. Magazine
    // weapons keep meleeBlendState beyond that.
    if (now() > lastMeleeTime + meleeAttackTime) {
        meleeActive = false;
        if (meleeBlendState && !isMagazineWeapon()) meleeBlendState = false;
    }
}

// The trigger: automatic fire while held, one shot per press for semi-automatic
// weapons, a burst started for burst weapons.
void WeaponBehavior::stepTrigger(const LiveInput& live) {
    // A release weapon goes on past this point, because its shot comes after the trigger has been
    // let go.
    if (!live.fireHold && !fireOnRelease) {
        semiState = burstHold = false;
        return;
    }
    if (fireOnRelease && !doReleaseFire) {
        semiState = burstHold = false;
    } else if (fireOnRelease ? waterFireState : meleeActive) {
        semiState = burstHold = false;
    } else if (!semiAuto && !burstFire) {
        // Runs on every frame the trigger is held and does not look at fireRate, so the pace of
        // the shots has to be kept inside Fire().
        Fire();
    } else if (!semiAuto) {
        if (!burstState && !burstHold) {
            burstState = true;
            // The burst starts here but fires in stepBurst(). The hold is dropped only when the
            // trigger step next finds the trigger up or fire blocked.
            if (burstShotsFired < burstShots) burstHold = true;
        }
    } else if (!semiState) {
        Fire();
        semiState = true;
    }
}

// A running burst fires until its shots are out, and stops when the weapon cannot shoot.
void WeaponBehavior::stepBurst() {
    if (!burstState || !burstFire) return;
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    if (!canShoot || isReloading() || (rack && rack->switching) || now() < startTime + readyTimeAmt) {
        burstState = false;
        burstShotsFired = 0;
    }
    // With burstShots at 3, the counts 0, 1 and 2 still call Fire(), and a count of 3 closes the
    // burst.
    if (burstShotsFired < burstShots) {
        Fire();
    } else {
        burstState = false;
        burstShotsFired = 0;
    }
}

void WeaponBehavior::applyShading() {
    const float sdt = Time::smoothDeltaTime();
    auto blendTo = [&](const glm::vec4& target) {
        // Covers a share of the remaining gap: a step of 0.02 s closes a tenth of it. The clamp
        // keeps a step longer than 0.2 s from overshooting.
        smoothedColor = smoothedColor + (target - smoothedColor) * math::clamp01(sdt * 5.f);
        for (const WeaponMaterialSlot& slot : materialList)
            if (Material* m = slot.get()) m->setColor("_Color", smoothedColor);
    };
    // Turning shading off fades the tint back to white and does not jump.
    if (!shadeWeapon) {
        blendTo(kWhite);
        shaded = false;
        return;
    }
    const Transform* cam = mainCamTransform.get();
    // The line to the sun is cast at most once per updateInterval, four times a second by default;
    // between casts the last answer stands.
    if (sunLightObj && cam && now() > lastUpdate + updateInterval) {
        litPos = cam->position() - cam->up() * 0.25f;
        RaycastHit hit;
        // In manual mode shaded is left to whoever sets it, while the time stamp still moves on.
        if (!manualShadingMode)
            shaded = PhysicsWorld::get().linecast(litPos, sunLightObj->position(), hit,
                                                  static_cast<std::uint32_t>(bulletMask));
        lastUpdate = now();
    }
    // Only the red channel decides whether to go on darkening, so shadeColor needs a red below 1
    // for the tint to start from white.
    if (shaded && smoothedColor.r > shadeColor.r)
        blendTo(shadeColor);
    else if (!shaded)
        blendTo(kWhite);
}

void WeaponBehavior::placeFlashlight() {
    const Transform* cam = mainCamTransform.get();
    Light* s = spot.get();
    // The light sits at the eye in first person and while zoomed. Otherwise it is placed 1.2 units
    // behind the character, half a unit up and half a unit to the right.
    if (s && cam && (!thirdPerson() || zoomed())) {
        s->transform().setPosition(cam->position());
        glm::quat r = lightBaseObj ? lightBaseObj->rotation() : cam->rotation();
        // Multiplied on the right, so the half turn is about the light's own vertical axis and not
        // the world's.
        if (flipLightFacing) r = r * math::angleAxis(180.f, {0.f, 1.f, 0.f});
        s->transform().setRotation(r);
    } else if (s && PlayerCharacterComponent) {
        const Transform& m = PlayerCharacterComponent->transform();
        s->transform().setPosition(m.position() - m.forward() * 1.2f + m.up() * 0.5f + m.right() * 0.5f);
        s->transform().setRotation(m.rotation());
    }
    const fps::InputBindings* in = InputComponent.get();
    // The position is updated above even with the light off, so it is already right when switched
    // on.
    if (!in || !(in->flashlightPress() || (useZoomSwitch && in->zoomPress()))) return;
    // The empty click doubles as the sound of the switch.
    playOnOther(noammoSnd);
    lightOn = !lightOn;
    if (Renderer* r = lightConeMesh.get()) r->setEnabled(lightOn);
    if (s) s->setEnabled(lightOn);
    if (Light* p = point.get()) p->setEnabled(lightOn);
}

void WeaponBehavior::lateUpdate() {
    const float sdt = Time::smoothDeltaTime();
    if (!(Time::timeScale() > 0.f && Time::deltaTime() > 0.f && sdt > 0.f)) return;
    const fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
    const bool backstab = avatar && avatar->canBackstab;
    float target = 0.f;
    // For fireRate after a shot the target stays 0, so a blocking or backstab roll eases out while
    // firing.
    if (now() > shootStartTime + fireRate) {
        if (zoomIsBlock && zoomed())
            target = backstab ? backstabRoll : blockRoll;
        else if (backstab)
            target = backstabRoll;
    }
    weapRollAmt = target;
    weapRollAmtSmoothed =
        math::smoothDampAngle(weapRollAmtSmoothed, weapRollAmt, rollAngleVel, 0.1f, math::kNoSpeedLimit, sdt);
    const float strafe = FPSWalkerComponent ? FPSWalkerComponent->inputX : 0.f;
    strafeSmoothed += (strafe - strafeSmoothed) * math::clamp01(sdt * 7.f);
    const fps::SightAimer* aimer = IronsightsComponent.get();
    const fps::CamAndWeapAnims* anims = CamAndWeapAnimsComponent.get();
    // With a backstab roll of 30 fully reached, full strafe input and the other terms at 0, the
    // default strafeRoll gives 30 - 0.5 = 29.5 degrees.
    rollRot = initialRollAngle + weapRollAmtSmoothed + (aimer ? aimer->sideMove * rollSwayAmt : 0.f) +
              (WeaponPivotComponent ? WeaponPivotComponent->animOffsetTargZ : 0.f) -
              strafeSmoothed * strafeRoll -
              (anims && aimer ? anims->weapAngleAnim.z * aimer->rollBobAmt : 0.f);
    GameObject* mesh = weaponMesh.get();
    if (!mesh) return;
    Transform& mt = mesh->transform();
    // The signed short way from the mesh's present roll to the wanted one. Measuring from the real
    // angle each frame keeps the turns below from adding up.
    rollNeutralAngle = math::deltaAngle(mt.localEulerAngles().z, rollRot);
    // Turning about the muzzle moves the mesh off its place, which would spoil the sight picture,
    // so zooming draws it back at 0.05 units per second.
    if (zoomed() && !zoomIsBlock)
        mt.localPosition = math::moveTowards(mt.localPosition, weaponMeshInitalPos, sdt * 0.05f);
    const Transform* pivot = muzzleFlash ? muzzleFlash.get() : shotOrigin.get();
    if (!pivot || rollNeutralAngle == 0.f) return;
    // Copied before the mesh moves, because a pivot attached to the mesh would move with it.
    const glm::vec3 p = pivot->position();
    const glm::quat turn = math::angleAxis(rollNeutralAngle, mt.forward());
    // The mesh is swung round the pivot and then turned by the same amount, so the muzzle stays
    // where it is and the shots' starting point does not wander with the roll.
    mt.setPosition(p + turn * (mt.position() - p));
    mt.setRotation(turn * mt.rotation());
}
