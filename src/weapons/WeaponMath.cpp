/*
 * Does the arithmetic behind firing, reloading, effects and zoom without touching the engine or
 * keeping state. Results depend only on the arguments, random draws included, since callers pass
 * them in. The one argument changed in place is the ShotClock, which the caller has to keep from
 * one call to the next.
 */
#include "weapons/WeaponMath.h"

#include <algorithm>
#include <cmath>

namespace vx::weapons {

float baseSpread(float shotSpread, bool zoomedGun, bool selectableSemiAuto) {
    if (zoomedGun) return selectableSemiAuto ? shotSpread / 5.f : shotSpread / 3.f;
    return selectableSemiAuto ? shotSpread * 0.5f : shotSpread;
}

// With shotsBeforeRecoil 3 and rate 2, three shots give 1.2 and the fourth 2 to the power 0.6,
// about 1.52. The rate test also prevents a division by zero.
float recoilGrowth(bool useRecoilIncrease, int bulletsJustFired, int shotsBeforeRecoil, float rate) {
    if (!useRecoilIncrease) return 1.f;
    if (bulletsJustFired <= shotsBeforeRecoil || rate <= 0.f) return 1.2f;
    return std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil), 1.2f / rate);
}

KickAmounts kickAmounts(float kickUp, float kickSide, float kickRoll, bool zoomedOrProneGun,
                        bool crouchedAndMoving) {
    if (zoomedOrProneGun) return {kickUp, kickSide, kickRoll};
    const float f = crouchedAndMoving ? 2.75f : 1.75f;
    return {kickUp * f, kickSide * f, kickRoll * 0.5f};
}

// With five icons, 4 rounds left hide icon 0 and 0 left hide icon 4.
int iconToHide(int bulletsLeftAfter, int iconCount) {
    if (bulletsLeftAfter < 0 || bulletsLeftAfter > 4) return -1;
    const int i = 4 - bulletsLeftAfter;
    return i < iconCount ? i : -1;
}

MagazineLoad loadMagazine(int bulletsLeft, int bulletsPerClip, int ammo) {
    const int needed = bulletsPerClip - bulletsLeft;
    if (ammo < needed) return {bulletsLeft + ammo, 0};
    return {bulletsPerClip, ammo - needed};
}

// For a clip of 8 holding 5, k 2 and ammo 10, the first call gives 7 and 8 with more set; the next
// tops up to 8 and ends.
SingleLoad loadSingle(int bulletsLeft, int bulletsPerClip, int k, int ammo, int bulletsReloaded) {
    SingleLoad r{bulletsLeft, ammo, bulletsReloaded, bulletsPerClip - bulletsLeft, false};
    const int n = r.needed;
    if (n < k) {
        if (ammo < n) {
            r.bulletsLeft += ammo;
            r.ammo = 0;
        } else {
            r.bulletsLeft = bulletsPerClip;
            r.ammo -= n;
            r.bulletsReloaded += k;
        }
    } else if (ammo < k) {
        r.bulletsLeft += ammo;
        r.ammo = 0;
    } else {
        r.bulletsLeft += k;
        r.ammo -= k;
        r.bulletsReloaded += k;
    }
    r.more = k < n && r.ammo > 0;
    return r;
}

// With fireRate 0.1, last shot 10.0, next 10.1 and schedulingTime 0.05, a call at 10.06 is too
// early, while one at 10.09 fires, scheduled for 10.1.
ShotDecision decideShot(ShotClock& c, double audioClock, double oldTime, double gameTime, float fireRate,
                        double firingPauseMinimumTime, double schedulingTime, bool slowMotionBlocked) {
    ShotDecision d;
    if (audioClock != oldTime && fireRate < 0.3f) {
        d.time = audioClock;
        c.audioDisabled = false;
    } else {
        d.time = gameTime;
        if (!c.audioDisabled) {
            // Times from the audio clock mean nothing on the game clock, so they are dropped once
            // at the change.
            c.lastFireTime = c.nextFireTime = 0.0;
            c.audioDisabled = true;
        }
    }
    if (d.time < c.lastFireTime + fireRate * 0.8) return d;
    // After a pause the schedule restarts from now, so missed shots are not made up.
    if (d.time > c.lastFireTime + firingPauseMinimumTime) c.nextFireTime = d.time;
    if (slowMotionBlocked) return d;
    if (d.time > c.nextFireTime - schedulingTime) {
        d.fires = true;
        d.scheduledAt = c.nextFireTime;
        c.lastFireTime = c.nextFireTime;
        // Stepping from the planned time keeps frame delays from adding up.
        c.nextFireTime += fireRate;
    }
    return d;
}

float flashReduction(int projectileCount, bool semiAuto) {
    if (projectileCount >= 2) return 2.f;
    return semiAuto ? 3.5f : 6.5f;
}

float fadeAlpha(float alpha, float reduction, float frameTime) {
    return std::max(0.f, alpha - reduction * frameTime);
}

// Draws from 0 to 1 vary the side part from 0.7 to 1.1 of its setting.
glm::vec3 shellDirection(float shellSide, float shellUp, float shellForward, float r1, float r2, float r3) {
    return {shellSide * 0.7f + shellSide * 0.4f * r1, shellUp * 0.6f + shellUp * 0.5f * r2,
            shellForward * 0.4f + shellForward * 0.2f * r3};
}

ZoomStep zoomStep(float touchY, float referenceY, float ringQuatZ, float maxPositive, float maxNegative) {
    if (touchY > referenceY && ringQuatZ < maxPositive) return ZoomStep::In;
    if (touchY < referenceY && ringQuatZ > maxNegative) return ZoomStep::Out;
    return ZoomStep::None;
}

glm::vec3 scopePivot(int screenWidth, int screenHeight) {
    return {static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2), 0.f};
}

}  // namespace vx::weapons
