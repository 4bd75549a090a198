/*
 * Links a weapon to the player's framework parts, sets its starting state and readies it again
 * when it is selected. start() resolves every link once and prepares audio, materials, muzzle
 * flash and ammo counts; InitializeWeapon() refreshes the links that selection needs and, during a
 * real switch, begins the ready phase. Reload, zoom, view and aiming flags live on other
 * components and are reached through small helpers that accept a missing link. Links must be
 * resolved before audio is set up, since the audio sources sit on weaponObj. Sniper weapons also
 * swap their visible parts for the scope image here.
 */
#include "weapons/WeaponBehavior.h"

#include <algorithm>

#include "audio/SoundBank.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/AmmoReadout.h"
#include "platform/fps/AvatarModel.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/ViewCamera.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/WeaponMath.h"

using namespace vx;

VX_REFLECT_RECORD(WeaponRay, WeaponRay, "WeaponRay") {
    VX_FIELD(origin);
    VX_FIELD(direction);
}

VX_REFLECT_RECORD(WeaponMaterialSlot, WeaponMaterialSlot, "WeaponMaterialSlot") {
    VX_FIELD(renderer);
    VX_FIELD(index);
}

VX_REFLECT_RECORD(MultiDimensionalWeapons, MultiDimensionalWeapons, "MultiDimensionalWeapons") {
    VX_FIELD(weaponObject);
    VX_FIELD(weaponObject2);
    VX_FIELD(weaponObjectBack);
    VX_FIELD(muzzleFlashRenderer);
    VX_FIELD(muzzleSmokePos);
    VX_FIELD(shellEjectPos);
}

// Looks the material up again on each call, so a slot stays usable when the renderer's list
// changes. With two materials, indexes 0 and 1 resolve and 2 gives null, as does a renderer that
// is gone. The returned pointer leads into the renderer's own list, so don't keep it across
// changes to that list.
Material* WeaponMaterialSlot::get() const {
    Renderer* r = renderer.get();
    if (!r || index < 0 || index >= static_cast<int>(r->materials.size())) return nullptr;
    return &r->materials[index];
}

VX_REFLECT(WeaponBehavior) {
    VX_STATIC(instance);
    VX_FIELD(BulletImagLeft);
    VX_FIELD(SniperImage1);
    VX_FIELD(SniperObjects);
    VX_FIELD(Bullet_Spwan);
    VX_FIELD(Bullet);
    VX_FIELD(Bullet_Move1);
    VX_FIELD(FireParticle);
    VX_FIELD(iszoomedNow);
    VX_FIELD(move);
    VX_FIELD(movefast);
    VX_FIELD(lookat);
    VX_FIELD(ActionCamTarget);
    VX_FIELD(Temporary_Bullet_Handler);
    VX_FIELD(CurrentEnemy);
    VX_FIELD(PlayerModelAnim);
    VX_FIELD(tpPistolAnim);
    VX_FIELD(tpShotgunAnim);
    VX_FIELD(tpBowAnim);
    VX_FIELD(playerObj);
    VX_FIELD(weaponObj);
    VX_FIELD(AmmoText1);
    VX_FIELD(AmmoText2);
    VX_FIELD(myTransform);
    VX_FIELD(mainCamTransform);
    VX_FIELD(FPSWalkerComponent);
    VX_FIELD(PlayerWeaponsComponent);
    VX_FIELD(IronsightsComponent);
    VX_FIELD(FPSPlayerComponent);
    VX_FIELD(InputComponent);
    VX_FIELD(MouseLookComponent);
    VX_FIELD(WeaponEffectsComponent);
    VX_FIELD(CameraControlComponent);
    VX_FIELD(WeaponPivotComponent);
    VX_FIELD(CamAndWeapAnimsComponent);
    VX_FIELD(PlayerCharacterComponent);
    VX_FIELD(weaponDropObj);
    VX_FIELD(weaponMesh);
    VX_FIELD(initialWeaponMeshScale);
    VX_FIELD(weaponMeshInitalPos);
    VX_FIELD(thirdpersonState);
    VX_FIELD(AnimatorComponent);
    VX_FIELD(WeaponAnimatorComponent);
    VX_FIELD(CameraAnimatorComponent);
    VX_FIELD(haveWeapon);
    VX_FIELD(cycleSelect);
    VX_FIELD(droppable);
    VX_FIELD(addsToTotalWeaps);
    VX_FIELD(weaponNumber);
    VX_FIELD(ammo);
    VX_FIELD(bulletsLeft);
    VX_FIELD(bulletsPerClip);
    VX_FIELD(bulletsToReload);
    VX_FIELD(maxAmmo);
    VX_FIELD(damage);
    VX_FIELD(damageAmt);
    VX_FIELD(force);
    VX_FIELD(range);
    VX_FIELD(rangeAmt);
    VX_FIELD(fireRate);
    VX_FIELD(projectileCount);
    VX_FIELD(hitCount);
    VX_FIELD(projectilePoolIndex);
    VX_FIELD(projSpawnForward);
    VX_FIELD(projectile);
    VX_FIELD(projBody);
    VX_FIELD(projectileForce);
    VX_FIELD(pullProjectileForce);
    VX_FIELD(minimumProjForce);
    VX_FIELD(projectileForceAmt);
    VX_FIELD(projRotUp);
    VX_FIELD(projRotSide);
    VX_FIELD(fireOnRelease);
    VX_FIELD(fireOnReleaseState);
    VX_FIELD(doReleaseFire);
    VX_FIELD(doCamReleaseAnim1);
    VX_FIELD(doCamReleaseAnim2);
    VX_FIELD(CamReleaseAnim1speed);
    VX_FIELD(CamReleaseAnim2speed);
    VX_FIELD(doCamPullAnim1);
    VX_FIELD(doCamPullAnim2);
    VX_FIELD(CamPullAnim1speed);
    VX_FIELD(CamPullAnim2speed);
    VX_FIELD(useWeaponKick);
    VX_FIELD(pullTime);
    VX_FIELD(pullTimer);
    VX_FIELD(releaseTime);
    VX_FIELD(releaseTimer);
    VX_FIELD(maxHoldTime);
    VX_FIELD(fireHoldTimer);
    VX_FIELD(fireHoldMult);
    VX_FIELD(pullAnimState);
    VX_FIELD(releaseAnimState);
    VX_FIELD(fuseTime);
    VX_FIELD(fireModeSelectable);
    VX_FIELD(fireModeState);
    VX_FIELD(semiAuto);
    VX_FIELD(semiState);
    VX_FIELD(burstFire);
    VX_FIELD(burstAndAuto);
    VX_FIELD(burstShots);
    VX_FIELD(burstState);
    VX_FIELD(burstShotsFired);
    VX_FIELD(burstHold);
    VX_FIELD(silentShots);
    VX_FIELD(initialSilentShots);
    VX_FIELD(fireableUnderwater);
    VX_FIELD(waterFireState);
    VX_FIELD(unarmed);
    VX_FIELD(doReload);
    VX_FIELD(nonReloadWeapon);
    VX_FIELD(swingSide);
    VX_FIELD(shootStartTime);
    VX_FIELD(showAimingCrosshair);
    VX_FIELD(showZoomedCrosshair);
    VX_FIELD(meleeSwingDelay);
    VX_FIELD(tpMeleeSwingDelay);
    VX_FIELD(offhandMeleeAttack);
    VX_FIELD(meleeAttackTime);
    VX_FIELD(offhandMeleeDelay);
    VX_FIELD(offhandMeleeRange);
    VX_FIELD(offhandMeleeDamage);
    VX_FIELD(allowDownwardMelee);
    VX_FIELD(meleeIfNoAmmo);
    VX_FIELD(lastMeleeTime);
    VX_FIELD(meleeBlendState);
    VX_FIELD(meleeActive);
    VX_FIELD(verticalDZUpper);
    VX_FIELD(verticalDZLower);
    VX_FIELD(horizontalDZ);
    VX_FIELD(canZoom);
    VX_FIELD(canJumpZoom);
    VX_FIELD(hitCancelsBlock);
    VX_FIELD(slomoBackstab);
    VX_FIELD(blockDefenseAmt);
    VX_FIELD(blockCoverage);
    VX_FIELD(onlyBlockMelee);
    VX_FIELD(shootFromBlock);
    VX_FIELD(zoomFOV);
    VX_FIELD(zoomFOVTp);
    VX_FIELD(zoomFOVDz);
    VX_FIELD(zoomSensitivity);
    VX_FIELD(fpZoomForTp);
    VX_FIELD(dropWillDupe);
    VX_FIELD(unzoomXPosition);
    VX_FIELD(unzoomYPosition);
    VX_FIELD(unzoomZPosition);
    VX_FIELD(zoomXPosition);
    VX_FIELD(zoomYPosition);
    VX_FIELD(zoomZPosition);
    VX_FIELD(blockRoll);
    VX_FIELD(backstabXPosition);
    VX_FIELD(backstabYPosition);
    VX_FIELD(backstabZPosition);
    VX_FIELD(backstabRoll);
    VX_FIELD(crouchWalkYPosition);
    VX_FIELD(crouchYPosition);
    VX_FIELD(crouchXPosition);
    VX_FIELD(walkYPosition);
    VX_FIELD(sprintXPosition);
    VX_FIELD(sprintYPosition);
    VX_FIELD(sprintZPosition);
    VX_FIELD(walkBobAngles);
    VX_FIELD(walkBobPosition);
    VX_FIELD(sprintBobAngles);
    VX_FIELD(sprintBobPosition);
    VX_FIELD(zoomBobAngles);
    VX_FIELD(zoomBobPosition);
    VX_FIELD(crouchBobAngles);
    VX_FIELD(crouchBobPosition);
    VX_FIELD(proneBobAngles);
    VX_FIELD(proneBobPosition);
    VX_FIELD(swayAmountUnzoomed);
    VX_FIELD(swayAmountZoomed);
    VX_FIELD(idleSwayAmt);
    VX_FIELD(swimIdleSwayAmt);
    VX_FIELD(zoomIdleSwayAmt);
    VX_FIELD(verticalWeapon);
    VX_FIELD(strafeSideUnzoom);
    VX_FIELD(strafeSideZoom);
    VX_FIELD(strafeSideSprint);
    VX_FIELD(tpOffhandMeleeIsBash);
    VX_FIELD(tpSwingTimeL);
    VX_FIELD(tpSwingTimeR);
    VX_FIELD(kickBackAmtUnzoom);
    VX_FIELD(kickBackAmtZoom);
    VX_FIELD(shellRotateUp);
    VX_FIELD(shellRotateSide);
    VX_FIELD(shellDuration);
    VX_FIELD(pointRange2Cam);
    VX_FIELD(pointRange1Cam);
    VX_FIELD(zoomIsBlock);
    VX_FIELD(weapRollAmt);
    VX_FIELD(rollAngleVel);
    VX_FIELD(weapRollAmtSmoothed);
    VX_FIELD(strafeSmoothed);
    VX_FIELD(rollRot);
    VX_FIELD(rollNeutralAngle);
    VX_FIELD(initialRollAngle);
    VX_FIELD(rollSwayAmt);
    VX_FIELD(strafeRoll);
    VX_FIELD(hideAnimState);
    VX_FIELD(tpWeaponAnimType);
    VX_FIELD(tpUseShotgunAnims);
    VX_FIELD(PistolSprintAnim);
    VX_FIELD(bulletMask);
    VX_FIELD(liquidMask);
    VX_FIELD(gunAngleVel);
    VX_FIELD(gunAnglesTarget);
    VX_FIELD(gunAngles);
    VX_FIELD(shotOrigin);
    VX_FIELD(origin);
    VX_FIELD(direction);
    VX_FIELD(shotOriginDist);
    VX_FIELD(weaponRay);
    VX_FIELD(weaponLookDirection);
    VX_FIELD(lookDirection);
    VX_FIELD(canShoot);
    VX_FIELD(shooting);
    VX_FIELD(sprintAnimState);
    VX_FIELD(sprintState);
    VX_FIELD(recoveryTime);
    VX_FIELD(horizontal);
    VX_FIELD(vertical);
    VX_FIELD(bulletsNeeded);
    VX_FIELD(bulletsReloaded);
    VX_FIELD(reloadTime);
    VX_FIELD(reloadStartTime);
    VX_FIELD(sprintReloadState);
    VX_FIELD(reloadEndTime);
    VX_FIELD(readyTime);
    VX_FIELD(offhandThrowReadyMod);
    VX_FIELD(readyTimeAmt);
    VX_FIELD(isOffhandThrow);
    VX_FIELD(recoveryTimeAmt);
    VX_FIELD(startTime);
    VX_FIELD(reloadLastTime);
    VX_FIELD(reloadLastStartTime);
    VX_FIELD(lastReload);
    VX_FIELD(cantFireState);
    VX_FIELD(shotSpread);
    VX_FIELD(shotSpreadAmt);
    VX_FIELD(kickRotation);
    VX_FIELD(kickUp);
    VX_FIELD(kickSide);
    VX_FIELD(kickRoll);
    VX_FIELD(kickUpAmt);
    VX_FIELD(kickSideAmt);
    VX_FIELD(kickRollAmt);
    VX_FIELD(useViewClimb);
    VX_FIELD(viewClimbUp);
    VX_FIELD(viewClimbSide);
    VX_FIELD(viewClimbRight);
    VX_FIELD(useRecoilIncrease);
    VX_FIELD(shotsBeforeRecoil);
    VX_FIELD(viewKickIncrease);
    VX_FIELD(aimDirRecoilIncrease);
    VX_FIELD(randZkick);
    VX_FIELD(bulletsJustFired);
    VX_FIELD(aSources);
    VX_FIELD(firefx);
    VX_FIELD(otherfx);
    VX_FIELD(fireVol);
    VX_FIELD(nextFireTime);
    VX_FIELD(lastFireTime);
    VX_FIELD(schedulingTime);
    VX_FIELD(firingPauseMinimumTime);
    VX_FIELD(autoFireAsource1);
    VX_FIELD(autoFireAsource2);
    VX_FIELD(curAutofireAsource);
    VX_FIELD(firePitch);
    VX_FIELD(time);
    VX_FIELD(oldTime);
    VX_FIELD(oldTimeChecked);
    VX_FIELD(audioDisabled);
    VX_FIELD(shadeWeapon);
    VX_FIELD(manualShadingMode);
    VX_FIELD(shaded);
    VX_FIELD(sunLightObj);
    VX_FIELD(litPos);
    VX_FIELD(ignoreMeshShading);
    VX_FIELD(meshRenderers);
    VX_FIELD(tempWeapMaterials);
    VX_FIELD(materialList);
    VX_FIELD(updateInterval);
    VX_FIELD(lastUpdate);
    VX_FIELD(shadeColor);
    VX_FIELD(smoothedColor);
    VX_FIELD(useLight);
    VX_FIELD(lightBaseObj);
    VX_FIELD(flipLightFacing);
    VX_FIELD(useZoomSwitch);
    VX_FIELD(lightOn);
    VX_FIELD(lightConeMesh);
    VX_FIELD(spot);
    VX_FIELD(point);
    VX_FIELD(capsule);
    VX_FIELD(muzzleFlash);
    VX_FIELD(muzzleFlashReduction);
    VX_FIELD(muzzleFlashColor);
    VX_FIELD(muzzleLightObj);
    VX_FIELD(muzzleLightDelay);
    VX_FIELD(muzzleLightReduction);
    VX_FIELD(FPmuzzleRenderer);
    VX_FIELD(TPmuzzleRenderer);
    VX_FIELD(muzzleRendererComponent);
    VX_FIELD(muzzleLightComponent);
    VX_FIELD(muzzleSmokeComponent);
    VX_FIELD(thirdPersonSmokePos);
    VX_FIELD(muzzActive);
    VX_FIELD(disableFiring);
    VX_FIELD(barrelSmokeShots);
    VX_FIELD(smokeForward);
    VX_FIELD(barrelSmokeParticles);
    VX_FIELD(barrelSmokeOffset);
    VX_FIELD(barrelSmokeDuration);
    VX_FIELD(barrelSmokeActive);
    VX_FIELD(useMuzzleSmoke);
    VX_FIELD(muzzleSmokeParticles);
    VX_FIELD(muzzleSmokeOffset);
    VX_FIELD(muzzleSmokeColor);
    VX_FIELD(muzzleSmokeAlpha);
    VX_FIELD(useTracers);
    VX_FIELD(tracerOffset);
    VX_FIELD(tracerDist);
    VX_FIELD(tracerSwimDist);
    VX_FIELD(tracerDistTp);
    VX_FIELD(tracerOrigin);
    VX_FIELD(spawnShell);
    VX_FIELD(shellRBPoolIndex);
    VX_FIELD(shell);
    VX_FIELD(shellEjectDirection);
    VX_FIELD(shellEjectPosition);
    VX_FIELD(shellEjectPositionZoom);
    VX_FIELD(shellEjectPositionTP);
    VX_FIELD(shellEjectPos);
    VX_FIELD(shellScale);
    VX_FIELD(shellEjectDelay);
    VX_FIELD(shellForce);
    VX_FIELD(shellUp);
    VX_FIELD(shellSide);
    VX_FIELD(shellForward);
    // The sounds are exposed through a getter and setter pair instead of as plain fields. The
    // quoted name is the one seen from outside and differs from the accessor names, so change
    // either side with care.
    VX_PROPERTY_RW("fireSnd", fireSndName, set_fireSndName);
    VX_PROPERTY_RW("meleeSnd", meleeSndName, set_meleeSndName);
    VX_PROPERTY_RW("reloadSnd", reloadSndName, set_reloadSndName);
    VX_PROPERTY_RW("reloadLastSnd", reloadLastSndName, set_reloadLastSndName);
    VX_PROPERTY_RW("noammoSnd", noammoSndName, set_noammoSndName);
    VX_PROPERTY_RW("readySnd", readySndName, set_readySndName);
    VX_PROPERTY_RW("pullSnd", pullSndName, set_pullSndName);
    VX_PROPERTY_RW("blockSound", blockSoundName, set_blockSoundName);
    VX_OP(InitializeWeapon);
    VX_OP(CancelWeaponPull);
    VX_OP(SniperScopImgActive);
    VX_OP(SniperScopeImgInActive);
    VX_OP(Fire);
    VX_OP(PlayerAltAutoFireSources);
    VX_OP(FireOneShot);
    VX_OP(SprayDirection);
    VX_OP(WeaponKick);
    VX_OP(BulletFire);
    VX_OP(ForceApply);
    VX_OP(CheckForReload);
    VX_OP(Reload);
    VX_OP(MuzzFlash);
    VX_OP(BarrelSmoke);
    VX_OP(EmitTracers);
    VX_OP(SpawnShell);
}

// ---- shared steps -------------------------------------------------------------------

std::string WeaponBehavior::clipName(const AudioClipPtr& c) {
    // A weapon without this sound yields an empty name, which setClip() turns back into no clip,
    // so the pair round-trips.
    return c ? c->name() : std::string();
}

void WeaponBehavior::setClip(AudioClipPtr& c, const std::string& name) {
    // An empty name is a valid way to have no sound, so it clears the clip without an error line.
    if (name.empty()) {
        c.reset();
        return;
    }
    c = audio::SoundBank::shared().find(name);
    // An unknown name is logged with the object's name, and the clip stays null; a sound that was
    // set before is not kept.
    if (!c) log::error("WeaponBehavior on '" + gameObject().name() + "': no sound named '" + name + "'");
}

float WeaponBehavior::now() const {
    // Timestamps such as startTime are taken from here, so compare them with this clock and not
    // with the time since level load.
    return static_cast<float>(Time::time());
}

// The reload flag belongs to the sight aimer, not to this weapon, so weapons linked to the same
// aimer share it. Without an aimer this reads false and setReloading() does nothing.
bool WeaponBehavior::isReloading() const {
    const fps::SightAimer* s = IronsightsComponent.get();
    return s && s->reloading;
}

void WeaponBehavior::setReloading(bool on) {
    if (fps::SightAimer* s = IronsightsComponent.get()) s->reloading = on;
}

// Zoom is the avatar's state; a weapon whose avatar isn't linked counts as not zoomed.
// thirdPerson() and deadzoneAiming() treat their missing links the same way.
bool WeaponBehavior::zoomed() const {
    const fps::PlayerAvatar* p = FPSPlayerComponent.get();
    return p && p->zoomed;
}

bool WeaponBehavior::thirdPerson() const {
    const fps::ViewCamera* v = CameraControlComponent.get();
    return v && v->thirdPersonActive;
}

bool WeaponBehavior::deadzoneAiming() const {
    const fps::LookInput* l = MouseLookComponent.get();
    return l && l->dzAiming;
}

void WeaponBehavior::playOnOther(const AudioClipPtr& clip) {
    AudioSource* s = otherfx.get();
    if (!s) return;
    // The volume is set first because the scale passed below divides by it: 1 / 1 gives a scale of
    // 1, while a source left at volume 0 would divide by zero.
    s->volume = 1.f;
    // A null clip still replaces the source's clip, so the previous sound doesn't stay assigned;
    // only the playback is skipped.
    s->clip = clip;
    if (clip) s->playOneShot(clip, 1.f / s->volume);
}

void WeaponBehavior::fireTrigger(Animator* a, const char* trigger) {
    // Callers pass animator links straight from their references, so a weapon without an animator
    // just skips the trigger.
    if (a) a->setTrigger(trigger);
}

// ---- start-up and selection ---------------------------------------------------------

void WeaponBehavior::onEnable() {
    // The weapon enabled last takes over as the active one. ScopeZoomHandler::onDrag() changes
    // zoomFOV through this reference, so the scope ring acts on that weapon.
    instance = this;
}

// Walks from the main camera to its ViewCamera, from there to the player and weapon objects, and
// from the player's PlayerAvatar to the remaining parts. A missing step gives null links further
// down instead of a failure. With atStart every link is set; without it, links such as
// InputComponent and CameraControlComponent keep the values from start().
void WeaponBehavior::resolveLinks(bool atStart) {
    myTransform = &transform();
    Camera* cam = Camera::main();
    mainCamTransform = cam ? &cam->transform() : nullptr;
    GameObject* camObj = cam ? &cam->gameObject() : nullptr;
    fps::ViewCamera* view = camObj ? camObj->getComponent<fps::ViewCamera>() : nullptr;
    // Without a ViewCamera, playerObj and weaponObj keep what they held before, so the lookups
    // below still work from earlier or preset references.
    if (view) {
        playerObj = view->playerObj;
        weaponObj = view->weaponObj;
    }
    fps::PlayerAvatar* avatar = playerObj ? playerObj->getComponent<fps::PlayerAvatar>() : nullptr;
    FPSPlayerComponent = avatar;
    // Has to come before the atStart block, which reads the camera and weapon animations from this
    // aimer.
    IronsightsComponent = avatar ? avatar->sightAimer.get() : nullptr;
    WeaponAnimatorComponent = weaponMesh ? weaponMesh->getComponent<Animator>() : nullptr;
    if (atStart) {
        AnimatorComponent = gameObject().getComponent<Animator>();
        CameraAnimatorComponent = camObj ? camObj->getComponent<Animator>() : nullptr;
        FPSWalkerComponent = avatar ? avatar->mover.get() : nullptr;
        PlayerWeaponsComponent = avatar ? avatar->weaponRack.get() : nullptr;
        InputComponent = avatar ? avatar->inputBindings.get() : nullptr;
        MouseLookComponent = avatar ? avatar->lookComponent.get() : nullptr;
        WeaponEffectsComponent = avatar ? avatar->impactEffects.get() : nullptr;
        WeaponPivotComponent = avatar ? avatar->weaponMount.get() : nullptr;
        CameraControlComponent = view;
        fps::SightAimer* aimer = IronsightsComponent.get();
        CamAndWeapAnimsComponent = aimer ? aimer->camAndWeapAnims.get() : nullptr;
        PlayerCharacterComponent = view ? view->avatarModel.get() : nullptr;
    } else {
        // On selection the rack and mover are found as components on the weapon and player
        // objects, whereas at start they come from the avatar's own references.
        PlayerWeaponsComponent = weaponObj ? weaponObj->getComponent<fps::WeaponRack>() : nullptr;
        FPSWalkerComponent = playerObj ? playerObj->getComponent<fps::AvatarMover>() : nullptr;
    }
    // The ammo readout and its shadow are separate objects with a component each. Both are looked
    // up so that InitializeWeapon() can switch their texts together.
    GameObject* hud = avatar ? avatar->ammoUiObj.get() : nullptr;
    GameObject* shadow = avatar ? avatar->ammoUiObjShadow.get() : nullptr;
    AmmoText1 = hud ? hud->getComponent<fps::AmmoReadout>() : nullptr;
    AmmoText2 = shadow ? shadow->getComponent<fps::AmmoReadout>() : nullptr;
    capsule = playerObj ? playerObj->getComponent<CapsuleCollider>() : nullptr;
}

// Assigns roles to the audio sources on weaponObj by their component order: 0 fires, 1 plays the
// other sounds, 2 is the second automatic-fire source. Reordering or inserting sources on that
// object therefore changes which one plays what. Call it after resolveLinks(), which sets
// weaponObj.
void WeaponBehavior::setupAudio() {
    aSources.clear();
    if (GameObject* w = weaponObj.get())
        for (auto& c : w->components())
            if (auto* a = dynamic_cast<AudioSource*>(c.get())) aSources.emplace_back(a);
    // An index past the end gives null: with two sources present, autoFireAsource2 is null while
    // the other roles are filled. With no weapon object, all roles are null.
    auto at = [&](std::size_t i) -> AudioSource* {
        return i < aSources.size() ? aSources[i].get() : nullptr;
    };
    otherfx = at(1);
    firefx = at(0);
    if (AudioSource* f = firefx.get()) f->clip = fireSnd;
    // Source 0 serves both as firefx and as the first automatic-fire source, so a clip, volume or
    // stop applied to one applies to the other.
    autoFireAsource1 = at(0);
    autoFireAsource2 = at(2);
}

// Runs the one-time setup. The order matters: links first, then audio and the rack's shading
// values, which depend on them, then the mesh and muzzle parts, and last the counters and angles.
// An unarmed entry leaves partway through.
void WeaponBehavior::start() {
    resolveLinks(true);
    if (GameObject* mesh = weaponMesh.get()) {
        // Records the mesh's position and scale as they are at start, as the reference for its
        // unchanged pose.
        weaponMeshInitalPos = mesh->transform().localPosition;
        initialWeaponMeshScale = mesh->transform().localScale;
    }
    setupAudio();
    if (fps::WeaponRack* rack = PlayerWeaponsComponent.get()) {
        shadeColor = rack->shadeColor;
        sunLightObj = rack->sunLightObj;
    }
    // Both lists are rebuilt from empty, so running this again doesn't leave duplicate renderers
    // or material slots.
    meshRenderers.clear();
    materialList.clear();
    if (GameObject* mesh = weaponMesh.get()) {
        std::vector<Renderer*> found;
        mesh->getComponentsInChildren(found, true);
        for (Renderer* r : found) {
            meshRenderers.emplace_back(r);
            // The excluded renderer stays in meshRenderers but adds no entry to materialList, so
            // the two lists can't be matched by index.
            if (r == ignoreMeshShading.get()) continue;
            // Makes one slot per material: a renderer with three materials adds slots 0, 1 and 2.
            // Slots hold the renderer and an index instead of a material pointer, so get() can
            // check them later.
            for (int i = 0; i < static_cast<int>(r->materials.size()); ++i)
                materialList.push_back({vx::Ref<vx::Renderer>(r), i});
        }
    }
    // Only without a separate shotOrigin is the flash turned to zero rotation relative to its
    // parent; otherwise its own rotation is kept.
    if (!shotOrigin && muzzleFlash) muzzleFlash->localRotation = math::eulerToQuat({0.f, 0.f, 0.f});
    if (Transform* flash = muzzleFlash.get()) {
        FPmuzzleRenderer = flash->gameObject().getComponent<Renderer>();
        if (muzzleLightObj) muzzleLightComponent = muzzleLightObj->getComponent<Light>();
    }
    if (ParticleSystem* smoke = muzzleSmokeParticles.get())
        muzzleSmokeComponent = smoke->gameObject().getComponent<Renderer>();
    // Unarmed has no rounds, flash or recovery values to prepare, so everything below keeps the
    // values it had.
    if (unarmed) return;
    if (meleeSwingDelay != 0.f) {
        // A nonzero swing delay marks a melee weapon. It starts with a full clip count whatever
        // bulletsLeft held, and its muzzle parts are not touched.
        bulletsLeft = bulletsPerClip;
    } else {
        if (muzzleFlash) {
            if (Renderer* r = FPmuzzleRenderer.get()) {
                // The flash renderers and light start switched off so that nothing shows before a
                // shot. The tint is read here to keep the material's starting colour in
                // muzzleFlashColor.
                r->setEnabled(false);
                muzzleFlashColor = r->material().getColor("_TintColor");
            }
            if (Renderer* r = TPmuzzleRenderer.get()) r->setEnabled(false);
            if (Light* l = muzzleLightComponent.get()) l->setEnabled(false);
        }
        // With a clip of 10, a stored 14 becomes 10 and a stored -1 becomes 0. The inner max keeps
        // the upper bound from falling below 0, because std::clamp requires ordered bounds; the
        // ammo and reload clamps below do the same.
        bulletsLeft = std::clamp(bulletsLeft, 0, std::max(0, bulletsPerClip));
    }
    muzzleFlashReduction = weapons::flashReduction(projectileCount, semiAuto);
    // Equals bulletMask with layer 18 taken out; all other layers stay as they are. It is computed
    // once, so a later change to bulletMask doesn't reach it.
    liquidMask = bulletMask & ~static_cast<int>(layerBit(18));
    shootStartTime = -1.f;
    shotSpreadAmt = shotSpread;
    // Starting at the target angles means there is no difference left to smooth away. The roll is
    // read from the mesh's transform, while the angles are applied to this object's transform.
    gunAngles = gunAnglesTarget;
    if (GameObject* mesh = weaponMesh.get()) initialRollAngle = mesh->transform().localEulerAngles().z;
    transform().setLocalEulerAngles(gunAngles);
    initialSilentShots = silentShots;
    ammo = std::clamp(ammo, 0, std::max(0, maxAmmo));
    bulletsToReload = std::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
    // Weapons with the pistol sprint animation get half the recovery time of the others, 0.2
    // instead of 0.4.
    recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

// Works in two parts. The first runs on each call and refreshes links, audio, pull state, HUD
// texts and the weapon's light; the second, after the early return, starts the ready phase and
// runs only while the rack is switching weapons.
void WeaponBehavior::InitializeWeapon() {
    resolveLinks(false);
    setupAudio();
    // Zero blend and zero pan make the fire sound play centred and without distance effects, as
    // suits the player's own gun.
    if (AudioSource* f = firefx.get()) {
        f->spatialBlend = 0.f;
        f->panStereo = 0.f;
    }
    // setupAudio() gives the fire sound to source 0 only, so the second automatic-fire source
    // receives it here.
    if (AudioSource* a2 = autoFireAsource2.get()) a2->clip = fireSnd;
    firingPauseMinimumTime = fireRate;
    // Must follow setupAudio(), because it stops otherfx, and must come before the ready sound,
    // which plays on that same source. Passing false avoids a Neutral trigger just ahead of the
    // Ready trigger below.
    CancelWeaponPull(false);
    muzzActive = true;
    fps::PlayerAvatar* avatar = FPSPlayerComponent.get();
    if (avatar && avatar->hudCanvas) avatar->hudCanvas->setActive(true);
    // Ammo numbers appear only for armed weapons that aren't melee, and only if the avatar allows
    // them. Switching to a knife with a swing delay of 0.2 turns both texts off.
    const bool showTexts = avatar && avatar->showAmmo && !unarmed && meleeSwingDelay == 0.f;
    for (fps::AmmoReadout* r : {AmmoText1.get(), AmmoText2.get()})
        if (r && r->text) r->text->setEnabled(showTexts);
    fps::AvatarMover* mover = FPSWalkerComponent.get();
    // Applies to weapons that neither reload nor count as nonReloadWeapon: once their ammo is 0
    // there is nothing left to hold. This line only sets the flag and never clears it.
    if (!unarmed && !doReload && !nonReloadWeapon && ammo <= 0 && mover) mover->hideWeapon = true;
    // The cone and both lights follow lightOn together, so a weapon put away with its light on
    // comes back with it on.
    if (useLight) {
        if (Renderer* r = lightConeMesh.get()) r->setEnabled(lightOn);
        if (Light* l = spot.get()) l->setEnabled(lightOn);
        if (Light* l = point.get()) l->setEnabled(lightOn);
    }
    fps::WeaponRack* rack = PlayerWeaponsComponent.get();
    // A gun with doReload off and 0 ammo stops here, while a melee weapon with 0 ammo goes on
    // because its swing delay is above 0. Calls in the first two seconds of a level also stop
    // here, so the initial selection plays no ready sound or animation.
    if (unarmed || (ammo <= 0 && !doReload && !(meleeSwingDelay > 0.f)) ||
        Time::timeSinceLevelLoad() <= 2.0 || !rack || !rack->switching)
        return;
    // The routine is stopped before the flag is cleared, so a reload begun earlier can't run on
    // into this selection.
    stopRoutine("Reload");
    setReloading(false);
    // The ready phase is timed from this moment, with readyTimeAmt chosen below as its length.
    startTime = now();
    // Drops any leftover sway or smoothing from the last use, so the weapon appears at its target
    // angles at once.
    gunAngles = gunAnglesTarget;
    transform().setLocalEulerAngles(gunAngles);
    if (isOffhandThrow) {
        // The flag is used up here and shortens or lengthens one selection only. For example, a
        // readyTime of 0.6 with a modifier of 0.5 gives 0.3, and the ready sound and animation are
        // skipped.
        isOffhandThrow = false;
        readyTimeAmt = readyTime * offhandThrowReadyMod;
    } else {
        readyTimeAmt = readyTime;
        playOnOther(readySnd);
        // The ready sound plays either way, but the animation is held back while the rack has an
        // offhand throw in progress.
        if (!rack->offhandThrowActive) fireTrigger(WeaponAnimatorComponent.get(), "Ready");
    }
}

// Clears the whole pull-and-release state in one go, so no half-drawn shot or hold multiplier
// carries over. It also stops whatever otherfx is playing, not just a pull sound, so start new
// sounds on that source after this call.
void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
    fireOnReleaseState = pullAnimState = releaseAnimState = false;
    fireHoldTimer = fireHoldMult = 0.f;
    if (AudioSource* o = otherfx.get()) o->stop();
    // Weapon number 0 never gets the Neutral trigger, even when the caller asks for it.
    if (neutralAnim && weaponNumber != 0) fireTrigger(WeaponAnimatorComponent.get(), "Neutral");
}

// Hides the listed objects and shows the scope image in their place. Empty list entries and a
// missing image are skipped, so weapons without a scope can call this too.
void WeaponBehavior::SniperScopImgActive() {
    for (auto& o : SniperObjects)
        if (GameObject* g = o.get()) g->setActive(false);
    if (GameObject* g = SniperImage1.get()) g->setActive(true);
}

// Reverses SniperScopImgActive(). It switches on every listed object without recalling its earlier
// state, so an object that was already hidden before zooming will be visible afterwards.
void WeaponBehavior::SniperScopeImgInActive() {
    for (auto& o : SniperObjects)
        if (GameObject* g = o.get()) g->setActive(true);
    if (GameObject* g = SniperImage1.get()) g->setActive(false);
}
