/*
 * Gathers the whole state of one weapon in a single component, so that its steps can work on the
 * same fields without passing data around. update() refreshes the aim, the readouts and canShoot
 * first, then lets a living player's input steps run in the order reload, release fire, off-hand
 * strike, trigger, burst. Those steps signal each other through flags such as meleeActive,
 * doReleaseFire and burstState, so moving one step changes what the next one sees. lateUpdate()
 * then turns the finished model about its muzzle. Most timers are time stamps compared with now(),
 * not countdowns.
 */
#pragma once
// The logic of one hand-held weapon under the player's weapon rack. The rack
// activates the selected weapon's object; its enable hook makes it the
// class-wide `instance`, whose magazine and reserve counts the HUD reads.
// Split by concern: WeaponBehavior.cpp (data, start-up, selection, overlay),
// WeaponFiring.cpp (shots, spread, kick), WeaponEffects.cpp (reload, flash,
// smoke, tracers, shells), WeaponHits.cpp (hit resolution and the bullet
// camera launch), WeaponControl.cpp (the per-frame step and the roll).
// Main thread only. Times are seconds of game time unless a name says
// otherwise; angles are degrees.

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Render.h"
#include "platform/engine/RigidBody.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

namespace vx::fps {
// Names are enough here because the class holds these types through vx::Ref and pointers. A source
// file that reaches into one must include that type's own header, as WeaponControl.cpp does.
class AmmoReadout;
class AvatarModel;
class AvatarMover;
class CamAndWeapAnims;
class ImpactEffects;
class InputBindings;
class LookInput;
class PlayerAvatar;
class SightAimer;
class ViewCamera;
class WeaponMount;
class WeaponRack;
}  // namespace vx::fps

// A ray: origin and direction (world space).
struct WeaponRay {
    VX_RECORD(WeaponRay)
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};
};

// One material of a renderer, by renderer and index (materials live in their renderer).
struct WeaponMaterialSlot {
    VX_RECORD(WeaponMaterialSlot)
    vx::Ref<vx::Renderer> renderer;
    int index = 0;
    // Callers must be ready for null: applyShading() skips a slot that yields no material.
    vx::Material* get() const;
};

// The third-person weapon objects of one rack slot (a record the weapon does not use).
struct MultiDimensionalWeapons {
    VX_RECORD(MultiDimensionalWeapons)
    vx::Ref<vx::GameObject> weaponObject;
    vx::Ref<vx::GameObject> weaponObject2;
    vx::Ref<vx::GameObject> weaponObjectBack;
    vx::Ref<vx::Renderer> muzzleFlashRenderer;
    vx::Ref<vx::Transform> muzzleSmokePos;
    vx::Ref<vx::Transform> shellEjectPos;
};

class WeaponBehavior final : public vx::Component {
    VX_COMPONENT(WeaponBehavior)
public:
    // The active weapon: set each time a weapon component is enabled, never cleared.
    static inline vx::Ref<WeaponBehavior> instance;

    // ---- game additions ----
    std::vector<vx::Ref<vx::GameObject>> BulletImagLeft;  // the five magazine icons
    vx::Ref<vx::GameObject> SniperImage1;                 // the scope overlay
    std::vector<vx::Ref<vx::GameObject>> SniperObjects;   // HUD hidden under the overlay
    vx::Ref<vx::GameObject> Bullet_Spwan;
    vx::Ref<vx::GameObject> Bullet;  // template of the bullet-camera projectile
    vx::Ref<vx::GameObject> Bullet_Move1;
    vx::Ref<vx::GameObject> FireParticle;  // template
    // The zoom state the overlay was last switched for. stepScopeOverlay() compares it with
    // zoomed(), so the overlay methods run once per change and not on each frame.
    bool iszoomedNow = false;
    // While set, the projectile creeps towards Bullet_Move1; stepBulletProjectile() clears it
    // within 0.1 units of that point.
    bool move = false;
    // Starts the dash towards ActionCamTarget. stepBulletProjectile() does not clear it, and
    // applies both movements in one frame when move is set too.
    bool movefast = false;
    bool lookat = false;  // a bullet-camera projectile has been launched
    vx::Ref<vx::GameObject> ActionCamTarget;
    // The projectile in flight. It is moved only while lookat is also set, so both must be in
    // place for the flight to run.
    vx::Ref<vx::GameObject> Temporary_Bullet_Handler;
    vx::Ref<vx::GameObject> CurrentEnemy;

    // ---- links ----
    vx::Ref<vx::Animator> PlayerModelAnim, tpPistolAnim, tpShotgunAnim, tpBowAnim;
    vx::Ref<vx::GameObject> playerObj;
    vx::Ref<vx::GameObject> weaponObj;
    vx::Ref<vx::fps::AmmoReadout> AmmoText1, AmmoText2;
    vx::Ref<vx::Transform> myTransform;
    vx::Ref<vx::Transform> mainCamTransform;
    vx::Ref<vx::fps::AvatarMover> FPSWalkerComponent;
    vx::Ref<vx::fps::WeaponRack> PlayerWeaponsComponent;
    vx::Ref<vx::fps::SightAimer> IronsightsComponent;
    vx::Ref<vx::fps::PlayerAvatar> FPSPlayerComponent;
    vx::Ref<vx::fps::InputBindings> InputComponent;
    vx::Ref<vx::fps::LookInput> MouseLookComponent;
    vx::Ref<vx::fps::ImpactEffects> WeaponEffectsComponent;
    vx::Ref<vx::fps::ViewCamera> CameraControlComponent;
    vx::Ref<vx::fps::WeaponMount> WeaponPivotComponent;
    vx::Ref<vx::fps::CamAndWeapAnims> CamAndWeapAnimsComponent;
    vx::Ref<vx::fps::AvatarModel> PlayerCharacterComponent;
    vx::Ref<vx::GameObject> weaponDropObj;
    vx::Ref<vx::GameObject> weaponMesh;
    // The scale given back to the mesh when the view returns to first person, after third person
    // has shrunk it to 0.001.
    glm::vec3 initialWeaponMeshScale{1.f};
    // The local position the mesh creeps back to while zoomed, because rolling about the muzzle
    // also shifts the mesh.
    glm::vec3 weaponMeshInitalPos{0.f};
    // Whether the mesh is shrunk at present, so that its scale is written only when the view
    // changes.
    bool thirdpersonState = false;
    vx::Ref<vx::Animator> AnimatorComponent, WeaponAnimatorComponent, CameraAnimatorComponent;

    // ---- inventory and ammunition ----
    bool haveWeapon = false;
    bool cycleSelect = true;
    bool droppable = true;
    bool addsToTotalWeaps = true;
    int weaponNumber = 0;  // index in the rack's order; 0 is the unarmed slot
    int ammo = 150;        // reserve bullets
    int bulletsLeft = 0;   // bullets in the magazine
    int bulletsPerClip = 30;
    // Compared with bulletsPerClip by isMagazineWeapon(): equal values make a magazine weapon. The
    // defaults 50 and 30 differ, so a weapon that keeps both is not one, and changing either
    // number can change how its reload may be broken off.
    int bulletsToReload = 50;
    int maxAmmo = 999;

    // ---- damage and firing ----
    int damage = 10;
    float damageAmt = 0.f;
    int force = 200;
    float range = 100.f;
    float rangeAmt = 0.f;
    // Seconds that must have passed since shootStartTime before a reload, a pull or an off-hand
    // strike may begin. The roll of the model waits for it as well.
    float fireRate = 0.097f;
    int projectileCount = 1;
    int hitCount = 0;
    int projectilePoolIndex = 0;
    float projSpawnForward = 0.5f;
    vx::Ref<vx::GameObject> projectile;
    vx::Ref<vx::RigidBody> projBody;
    float projectileForce = 0.f;
    bool pullProjectileForce = false;
    float minimumProjForce = 1.5f;
    float projectileForceAmt = 0.f;
    float projRotUp = 0.f, projRotSide = 0.f;
    bool fireOnRelease = false;
    // True from the start of a pull until the release begins. A release needs it, so letting go
    // without a pull does nothing.
    bool fireOnReleaseState = false;
    // The release time has passed and the shot is due. stepTrigger() does not fire a release
    // weapon without it; a new pull or a fire-mode press withdraws it.
    bool doReleaseFire = false;
    bool doCamReleaseAnim1 = false, doCamReleaseAnim2 = false;
    float CamReleaseAnim1speed = 1.f, CamReleaseAnim2speed = 1.f;
    bool doCamPullAnim1 = false, doCamPullAnim2 = false;
    float CamPullAnim1speed = 1.f, CamPullAnim2speed = 1.f;
    bool useWeaponKick = true;
    float pullTime = 0.5f;
    // The moment the last pull began, not a time left. The release waits until pullTime after it.
    float pullTimer = 0.5f;
    float releaseTime = 0.5f;
    // The moment the last release began. Both the shot and the next pull wait until releaseTime
    // after it.
    float releaseTimer = 0.5f;
    float maxHoldTime = 3.f;
    // Seconds the pull has been held, added up frame by frame until maxHoldTime is reached.
    float fireHoldTimer = 0.f;
    // The held share of maxHoldTime, from 0 to 1: 1.5 s of 3 s gives 0.5. Any value but 0 also
    // keeps the off-hand strike from starting.
    float fireHoldMult = 0.f;
    // Both are set when a pull starts. The first falls at the release, the second once releaseTime
    // is over, and a new pull animation needs both down.
    bool pullAnimState = false, releaseAnimState = false;
    float fuseTime = 2.f;
    bool fireModeSelectable = false;
    // True once the mode control has been let go. A switch of mode clears it, so holding the
    // control changes the mode once.
    bool fireModeState = false;
    bool semiAuto = false;
    // Set after a semi-automatic shot and cleared when the trigger is let go, which gives one call
    // of Fire() per press.
    bool semiState = false;
    bool burstFire = false;
    // Adds the burst to the selectable modes. With it the control steps from semi-automatic to
    // burst, then automatic, then back; without it only semiAuto is toggled.
    bool burstAndAuto = false;
    int burstShots = 3;
    bool burstState = false;
    // stepBurst() ends the burst when this reaches burstShots, and sets it back to 0 for the next
    // one.
    int burstShotsFired = 0;
    // Keeps a trigger that is still held after a burst from starting another.
    bool burstHold = false;
    bool silentShots = false;
    bool initialSilentShots = false;
    bool fireableUnderwater = true;
    // While set, stepTrigger() holds back the shot of a release weapon. Letting go of the trigger
    // clears it.
    bool waterFireState = false;
    bool unarmed = false;
    bool doReload = true;
    bool nonReloadWeapon = false;
    bool swingSide = false;
    // Starts well in the past, so that tests such as now() - shootStartTime > fireRate already
    // pass on the first frame.
    float shootStartTime = -16.f;
    bool showAimingCrosshair = true, showZoomedCrosshair = false;
    // Exactly 0 also marks the weapon as a gun. Any other value changes its climbing offset,
    // leaves the magazine display alone and rules out striking through the fire control when
    // empty.
    float meleeSwingDelay = 0.f;
    float tpMeleeSwingDelay = 1.f;

    // ---- melee ----
    bool offhandMeleeAttack = false;
    float meleeAttackTime = 0.3f;
    float offhandMeleeDelay = 0.15f;
    float offhandMeleeRange = 1.5f;
    float offhandMeleeDamage = 100.f;
    bool allowDownwardMelee = true;
    // Turns a fire press into a strike when magazine and reserve are both 0, and mutes the empty
    // click for that reason.
    bool meleeIfNoAmmo = false;
    float lastMeleeTime = 0.f;
    bool meleeBlendState = false;
    // Set for the length of a strike. It keeps the held trigger and the automatic reload quiet
    // meanwhile.
    bool meleeActive = false;

    // ---- values carried for the framework ----
    float verticalDZUpper = 31.f, verticalDZLower = 12.f, horizontalDZ = 48.f;
    bool canZoom = true, canJumpZoom = false, hitCancelsBlock = true, slomoBackstab = true;
    float blockDefenseAmt = 0.5f, blockCoverage = 0.45f;
    bool onlyBlockMelee = false, shootFromBlock = false;
    float zoomFOV = 55.f;  // camera field of view while zoomed (the scope's ring changes it)
    float zoomFOVTp = 0.f, zoomFOVDz = 53.f, zoomSensitivity = 0.3f;
    bool fpZoomForTp = false, dropWillDupe = false;
    float unzoomXPosition = -0.02f, unzoomYPosition = 0.0127f, unzoomZPosition = 0.f;
    float zoomXPosition = -0.07f, zoomYPosition = 0.032f, zoomZPosition = 0.f;
    float blockRoll = 30.f;
    float backstabXPosition = -0.07f, backstabYPosition = 0.032f, backstabZPosition = 0.f;
    float backstabRoll = 30.f;
    float crouchWalkYPosition = -0.01f, crouchYPosition = -0.005f, crouchXPosition = -0.005f;
    float walkYPosition = -0.008f;
    float sprintXPosition = 0.075f, sprintYPosition = 0.0075f, sprintZPosition = 0.f;
    glm::vec3 walkBobAngles{1.f}, walkBobPosition{1.f}, sprintBobAngles{1.f}, sprintBobPosition{1.f},
        zoomBobAngles{1.f}, zoomBobPosition{1.f}, crouchBobAngles{1.f}, crouchBobPosition{1.f},
        proneBobAngles{1.f}, proneBobPosition{1.f};
    float swayAmountUnzoomed = 1.f, swayAmountZoomed = 1.f, idleSwayAmt = 1.f, swimIdleSwayAmt = 1.f,
          zoomIdleSwayAmt = 1.f;
    bool verticalWeapon = false;
    float strafeSideUnzoom = 0.5f, strafeSideZoom = 0.2f, strafeSideSprint = 0.2f;
    bool tpOffhandMeleeIsBash = false;
    float tpSwingTimeL = 0.14f, tpSwingTimeR = 0.25f;
    float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;
    float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
    int shellDuration = 5;
    float pointRange2Cam = 8.f, pointRange1Cam = 0.2f;
    vx::AudioClipPtr blockSound;

    // ---- roll and view model ----
    bool zoomIsBlock = false;
    // Rewritten by lateUpdate() on each running frame, so a value set elsewhere does not last.
    float weapRollAmt = 1.f;
    float rollAngleVel = 0.f, weapRollAmtSmoothed = 0.f, strafeSmoothed = 0.f, rollRot = 0.f,
          rollNeutralAngle = 0.f, initialRollAngle = 0.f;
    float rollSwayAmt = 30.f;
    float strafeRoll = 0.5f;
    bool hideAnimState = false;
    int tpWeaponAnimType = 0;
    bool tpUseShotgunAnims = false;
    bool PistolSprintAnim = false;

    // ---- aiming and casting ----
    int bulletMask = -1;  // layer mask of what shots hit (all bits: every layer)
    int liquidMask = -1;
    // The velocity belongs to the smoothing, which reads and updates it each frame. Steer the
    // model through gunAnglesTarget, since gunAngles is overwritten.
    glm::vec3 gunAngleVel{0.f}, gunAnglesTarget{0.f}, gunAngles{0.f};
    vx::Ref<vx::Transform> shotOrigin;
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f};
    // How far behind the muzzle a shot starts when the weapon has no shotOrigin.
    float shotOriginDist = 0.5f;
    WeaponRay weaponRay;
    glm::vec3 weaponLookDirection{0.f, 0.f, 1.f};
    glm::vec3 lookDirection{0.f, 0.f, 1.f};

    // ---- state flags and timers ----
    bool canShoot = true;
    bool shooting = false;
    bool sprintAnimState = false;
    // True while the weapon is up, false while it is lowered. Its change to true stamps
    // recoveryTime.
    bool sprintState = false;
    float recoveryTime = 0.f;
    float horizontal = 0.f, vertical = 0.f;
    int bulletsNeeded = 0;
    int bulletsReloaded = 0;
    float reloadTime = 1.75f;
    float reloadStartTime = 0.f;
    bool sprintReloadState = false;
    float reloadEndTime = 0.f;
    float readyTime = 0.6f;
    float offhandThrowReadyMod = 0.4f;
    // Seconds after startTime before the weapon may reload by itself, release, strike or keep a
    // burst going. In third person it becomes a fifth of readyTime.
    float readyTimeAmt = 0.f;
    bool isOffhandThrow = false;
    float recoveryTimeAmt = 0.4f;
    float startTime = 0.f;
    float reloadLastTime = 1.2f;
    float reloadLastStartTime = 0.f;
    bool lastReload = false;
    // True means that the empty click may sound. Letting go of the trigger sets it and the click
    // clears it, so a held trigger clicks once.
    bool cantFireState = false;

    // ---- recoil and spread ----
    float shotSpread = 0.f;
    float shotSpreadAmt = 0.f;
    glm::quat kickRotation{1.f, 0.f, 0.f, 0.f};
    float kickUp = 7.f, kickSide = 2.f, kickRoll = 15.f;
    float kickUpAmt = 0.f, kickSideAmt = 0.f, kickRollAmt = 20.f;
    bool useViewClimb = false;
    float viewClimbUp = 1.f, viewClimbSide = 1.f, viewClimbRight = 0.75f;
    bool useRecoilIncrease = false;
    int shotsBeforeRecoil = 4;
    float viewKickIncrease = 1.75f;
    float aimDirRecoilIncrease = 2.f;
    float randZkick = 0.f;
    // Length of the current run of shots; a pause of more than fireRate + 0.2 s puts it back to 0.
    int bulletsJustFired = 0;

    // ---- audio ----
    std::vector<vx::Ref<vx::AudioSource>> aSources;
    vx::Ref<vx::AudioSource> firefx, otherfx;
    vx::AudioClipPtr fireSnd, meleeSnd, reloadSnd, reloadLastSnd, noammoSnd, readySnd, pullSnd;
    float fireVol = 0.9f;
    double nextFireTime = 0.0, lastFireTime = 0.0;
    double schedulingTime = 0.1;
    double firingPauseMinimumTime = 0.05;
    vx::Ref<vx::AudioSource> autoFireAsource1, autoFireAsource2;
    bool curAutofireAsource = false;
    float firePitch = 1.f;
    // oldTime is a sample of the mixer's clock, not game time, taken at most every 2 s while the
    // trigger is up.
    double time = 0.0, oldTime = 0.0;
    float oldTimeChecked = 0.f;
    bool audioDisabled = false;

    // ---- shading and flashlight ----
    bool shadeWeapon = false;
    bool manualShadingMode = false;
    bool shaded = false;
    vx::Ref<vx::Transform> sunLightObj;
    glm::vec3 litPos{0.f};
    vx::Ref<vx::Renderer> ignoreMeshShading;
    std::vector<vx::Ref<vx::Renderer>> meshRenderers;
    std::vector<WeaponMaterialSlot> tempWeapMaterials;
    std::vector<WeaponMaterialSlot> materialList;
    float updateInterval = 0.25f;
    float lastUpdate = 0.f;
    glm::vec4 shadeColor{0.5f, 0.5f, 0.5f, 1.f};
    // One blend shared by the whole materialList, so its materials keep the same tint.
    glm::vec4 smoothedColor{1.f};
    bool useLight = false;
    vx::Ref<vx::Transform> lightBaseObj;
    bool flipLightFacing = false;
    bool useZoomSwitch = false;
    bool lightOn = false;
    vx::Ref<vx::Renderer> lightConeMesh;
    vx::Ref<vx::Light> spot, point;
    vx::Ref<vx::CapsuleCollider> capsule;

    // ---- reload and effects ----
    vx::Ref<vx::Transform> muzzleFlash;
    float muzzleFlashReduction = 6.5f;
    glm::vec4 muzzleFlashColor{1.f, 1.f, 1.f, 0.f};
    vx::Ref<vx::GameObject> muzzleLightObj;
    float muzzleLightDelay = 0.1f;
    float muzzleLightReduction = 100.f;
    // The last of the three is no renderer of its own: update() points it at the first-person or
    // third-person one, whichever the view calls for.
    vx::Ref<vx::Renderer> FPmuzzleRenderer, TPmuzzleRenderer, muzzleRendererComponent;
    vx::Ref<vx::Light> muzzleLightComponent;
    vx::Ref<vx::Renderer> muzzleSmokeComponent;
    vx::Ref<vx::Transform> thirdPersonSmokePos;
    bool muzzActive = true;
    bool disableFiring = false;
    int barrelSmokeShots = 0;
    float smokeForward = 0.15f;
    vx::Ref<vx::ParticleSystem> barrelSmokeParticles;
    glm::vec3 barrelSmokeOffset{0.f};
    float barrelSmokeDuration = 0.35f;
    bool barrelSmokeActive = false;
    bool useMuzzleSmoke = true;
    vx::Ref<vx::ParticleSystem> muzzleSmokeParticles;
    glm::vec3 muzzleSmokeOffset{0.f};
    glm::vec4 muzzleSmokeColor{1.f};
    float muzzleSmokeAlpha = 0.25f;
    bool useTracers = true;
    glm::vec3 tracerOffset{0.f};
    float tracerDist = 0.f, tracerSwimDist = 0.f, tracerDistTp = 0.f;
    glm::vec3 tracerOrigin{0.f};
    bool spawnShell = false;
    int shellRBPoolIndex = 0;
    vx::Ref<vx::GameObject> shell;
    glm::vec3 shellEjectDirection{0.f};
    vx::Ref<vx::Transform> shellEjectPosition, shellEjectPositionZoom, shellEjectPositionTP;
    vx::Ref<vx::Transform> shellEjectPos;
    glm::vec3 shellScale{1.f};
    float shellEjectDelay = 0.f;
    float shellForce = 0.2f;
    float shellUp = 0.75f, shellSide = 1.f, shellForward = 0.1f;

    // ---- engine calls ----
    void onEnable() override;
    void start() override;
    // Per-frame step (WeaponControl.cpp).
    void update() override;
    // Weapon roll, after every frame's updates (WeaponControl.cpp).
    void lateUpdate() override;

    // ---- start-up and selection ----
    // Called by the rack's selection after it activated this weapon.
    void InitializeWeapon();
    // Runs on every frame the weapon is hidden, so it must tolerate being called with no pull in
    // progress.
    void CancelWeaponPull(bool neutralAnim);
    void SniperScopImgActive();
    void SniperScopeImgInActive();

    // ---- firing (WeaponFiring.cpp) ----
    void Fire();
    void PlayerAltAutoFireSources(double playTime);
    vx::Routine FireOneShot();
    glm::vec3 SprayDirection();
    void WeaponKick();

    // ---- hit resolution (WeaponHits.cpp) ----
    void HitObject(const vx::RaycastHit& hit, const glm::vec3& directionArg, bool isSecondCast);
    void BulletFire();
    vx::Routine ForceApply();

    // ---- reload and effects (WeaponEffects.cpp) ----
    bool CheckForReload();
    // Started under the name "Reload"; the off-hand strike stops it by that same name, so the two
    // strings must match.
    vx::Routine Reload();
    vx::Routine MuzzFlash();
    vx::Routine BarrelSmoke();
    vx::Routine EmitTracers(glm::vec3 tracerDirection);
    vx::Routine SpawnShell();

    // Clip names for the console and scene data ("" for none); setting a name
    // looks the clip up in the game's sound bank (an unknown name logs an error).
#define VX_WEAPON_CLIP(clip)               \
    std::string clip##Name() const {       \
        return clipName(clip);             \
    }                                      \
    void set_##clip##Name(std::string n) { \
        setClip(clip, n);                  \
    }
    // Each line makes a pair such as fireSndName() and set_fireSndName() by pasting the field's
    // name, so renaming a field renames its accessors too.
    VX_WEAPON_CLIP(fireSnd)
    VX_WEAPON_CLIP(meleeSnd)
    VX_WEAPON_CLIP(reloadSnd)
    VX_WEAPON_CLIP(reloadLastSnd)
    VX_WEAPON_CLIP(noammoSnd)
    VX_WEAPON_CLIP(readySnd)
    VX_WEAPON_CLIP(pullSnd)
    VX_WEAPON_CLIP(blockSound)
#undef VX_WEAPON_CLIP

private:
    static std::string clipName(const vx::AudioClipPtr& c);
    void setClip(vx::AudioClipPtr& c, const std::string& name);
    // Shared steps.
    bool isReloading() const;
    void setReloading(bool on);
    bool zoomed() const;
    bool thirdPerson() const;
    bool deadzoneAiming() const;
    bool isMagazineWeapon() const {
        return bulletsToReload == bulletsPerClip;
    }
    float now() const;
    void playOnOther(const vx::AudioClipPtr& clip);
    void fireTrigger(vx::Animator* a, const char* trigger);
    void resolveLinks(bool atStart);
    void setupAudio();
    // Called on each sprinting or hidden frame of a reloading weapon type, so it has to cope with
    // no reload being under way.
    void cancelReload();
    void completeMagazine();
    void fadeMuzzleEffects();
    void stepSprintAndClick(bool& readyResult);
    // The steps of update().
    void stepScopeOverlay();
    void stepBulletProjectile();
    void stepAimAndReadouts();
    void stepSprintAnimation();
    void matchSoundPitch(float timeScale);
    void smoothGunAngles();
    // The steps of a living player's frame, on this frame's input.
    struct LiveInput {
        // May be null when the weapon has no input link; the steps test it before reading a
        // control.
        const vx::fps::InputBindings* in;
        bool fireHold;     // the fire control is held
        bool camRotating;  // the view is being turned
        // Taken once before the steps, so they compare against the same moment. Checks that must
        // see later changes call now() again.
        float t;           // now()
    };
    void stepLivePlayer();
    void stepReloadRequest(const LiveInput& live);
    void stepFireOnRelease(const LiveInput& live);
    void stepOffhandMelee(const LiveInput& live);
    void stepTrigger(const LiveInput& live);
    void stepBurst();
    void applyShading();
    void placeFlashlight();
    glm::vec3 smokePoint(const glm::vec3& offset, bool rightWhenZoomed, bool upWhenZoomed) const;
    void emitParticles(vx::ParticleSystem& ps);
    void hitCharacter(const vx::RaycastHit& hit, const glm::vec3& dir, bool isSecondCast);
    void hitProp(const vx::RaycastHit& hit, const glm::vec3& dir, bool isSecondCast);
    void afterDamage(const vx::RaycastHit& hit, bool isSecondCast);
    void hitEffects(const vx::RaycastHit& hit);
    void bulletCameraTrigger(const vx::RaycastHit& hit, bool heli);
    void castRay(const glm::vec3& from, const glm::vec3& dir, float length, const glm::vec3& hitDir);
    void meleeCast(const glm::vec3& dirArg);
    void launchProjectile(float f);
};
