#pragma once
// The weapon's arithmetic as pure functions: spread, recoil growth, kick
// amounts, the magazine icons, reload loads, the shot clock, the muzzle-flash
// fade, shell ejection and the scope ring's zoom steps. WeaponBehavior and
// ScopeZoomHandler call these; tests call them directly. Any thread.

#include <glm/vec3.hpp>

namespace vx::weapons {

// Base spread before stance: zoomed guns a fifth (selectable semi-automatic) or a
// third, unzoomed a half (selectable semi-automatic) or all of `shotSpread`.
float baseSpread(float shotSpread, bool zoomedGun, bool selectableSemiAuto);

// Growth of spread (aimDirRecoilIncrease) or climb (viewKickIncrease) in a string
// of shots: 1 without recoil increase; 1.2 up to `shotsBeforeRecoil` shots, then
// (shots + 1 - shotsBeforeRecoil) ^ (1.2 / rate). A rate of 0 or less grows no
// further than 1.2.
float recoilGrowth(bool useRecoilIncrease, int bulletsJustFired, int shotsBeforeRecoil, float rate);

struct KickAmounts {
    float up = 0.f, side = 0.f, roll = 0.f;
};
// Zoomed or prone guns kick by the plain values; otherwise the roll halves and up
// and side grow 2.75 times crouched and moving, else 1.75 times.
KickAmounts kickAmounts(float kickUp, float kickSide, float kickRoll, bool zoomedOrProneGun,
                        bool crouchedAndMoving);

// Index of the magazine icon a shot hides when it leaves `bulletsLeftAfter` in the
// magazine: 4 - n for n in 0..4 (so with five icons the fifth-last shot hides icon
// 0); -1 when the count is above 4 or the icon is not in a list of `iconCount`.
int iconToHide(int bulletsLeftAfter, int iconCount);

// One magazine load: the magazine filled from the reserve, or all the reserve in.
struct MagazineLoad {
    int bulletsLeft = 0, ammo = 0;
};
MagazineLoad loadMagazine(int bulletsLeft, int bulletsPerClip, int ammo);

// One cycle of one-at-a-time loading of `bulletsToReload` (k) bullets.
struct SingleLoad {
    int bulletsLeft = 0, ammo = 0, bulletsReloaded = 0;
    int needed = 0;     // bullets the magazine lacked before this cycle
    bool more = false;  // k < needed and reserve left: another cycle loads more
};
SingleLoad loadSingle(int bulletsLeft, int bulletsPerClip, int bulletsToReload, int ammo,
                      int bulletsReloaded);

// The automatic-fire shot clock (audio clock while it runs and the fire rate is
// below 0.3 s, else game time).
struct ShotClock {
    double nextFireTime = 0.0, lastFireTime = 0.0;
    bool audioDisabled = false;
};
struct ShotDecision {
    bool fires = false;
    double time = 0.0;         // the clock value used
    double scheduledAt = 0.0;  // nextFireTime before the shot advanced it (sound time)
};
// Steps 8 to 11 of a fire request. `slowMotionBlocked`: in slow motion the last
// shot was less than a fire interval ago (checked after the restart test).
ShotDecision decideShot(ShotClock& clock, double audioClock, double oldTime, double gameTime, float fireRate,
                        double firingPauseMinimumTime, double schedulingTime, bool slowMotionBlocked);

// Flash fade speed: 2 for several projectiles, 3.5 semi-automatic, else 6.5.
float flashReduction(int projectileCount, bool semiAuto);
// Alpha after one frame of fading, not below 0.
float fadeAlpha(float alpha, float reduction, float frameTime);

// Local shell ejection direction from three random numbers in [0, 1].
glm::vec3 shellDirection(float shellSide, float shellUp, float shellForward, float r1, float r2, float r3);

// Scope ring zoom steps.
enum class ZoomStep { None, In, Out };
// In: the touch is above the reference and the ring's rotation (quaternion z) below
// maxPositive; out: below the reference and above maxNegative.
ZoomStep zoomStep(float touchY, float referenceY, float ringQuatZ, float maxPositive, float maxNegative);
inline constexpr float kZoomFovStep = 0.3f;  // field of view per zoom step, degrees
// The ring pivot at the screen centre, whole pixels (integer halves, truncated).
glm::vec3 scopePivot(int screenWidth, int screenHeight);

}  // namespace vx::weapons
