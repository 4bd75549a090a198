// The weapon's arithmetic: spread, recoil growth, kick, magazine icons, reload
// loads, the shot clock, the flash fade and the scope ring's steps.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "weapons/WeaponMath.h"

namespace w = vx::weapons;

TEST(WeaponMathTest, SpreadByZoomAndFireMode) {
    struct Case {
        bool zoomedGun, selectableSemi;
        float expected;
    } cases[] = {{true, true, 0.6f / 5.f}, {true, false, 0.2f}, {false, true, 0.3f}, {false, false, 0.6f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(w::baseSpread(0.6f, c.zoomedGun, c.selectableSemi), c.expected)
            << c.zoomedGun << c.selectableSemi;
}

TEST(WeaponMathTest, RecoilGrowsOnlyAfterTheFreeShots) {
    EXPECT_FLOAT_EQ(w::recoilGrowth(false, 20, 4, 2.f), 1.f);
    for (int shot = 1; shot <= 4; ++shot) EXPECT_FLOAT_EQ(w::recoilGrowth(true, shot, 4, 2.f), 1.2f) << shot;
    EXPECT_FLOAT_EQ(w::recoilGrowth(true, 5, 4, 2.f), std::pow(2.f, 0.6f));
    EXPECT_FLOAT_EQ(w::recoilGrowth(true, 7, 4, 1.75f), std::pow(4.f, 1.2f / 1.75f));
    // A rate of 0 would grow without bound; it stays at the string's base growth.
    EXPECT_FLOAT_EQ(w::recoilGrowth(true, 9, 4, 0.f), 1.2f);
}

TEST(WeaponMathTest, KickByStance) {
    const w::KickAmounts zoomed = w::kickAmounts(7.f, 2.f, 15.f, true, true);
    EXPECT_FLOAT_EQ(zoomed.up, 7.f);
    EXPECT_FLOAT_EQ(zoomed.side, 2.f);
    EXPECT_FLOAT_EQ(zoomed.roll, 15.f);
    const w::KickAmounts standing = w::kickAmounts(7.f, 2.f, 15.f, false, false);
    EXPECT_FLOAT_EQ(standing.up, 7.f * 1.75f);
    EXPECT_FLOAT_EQ(standing.side, 2.f * 1.75f);
    EXPECT_FLOAT_EQ(standing.roll, 7.5f);
    const w::KickAmounts crouchMoving = w::kickAmounts(7.f, 2.f, 15.f, false, true);
    EXPECT_FLOAT_EQ(crouchMoving.up, 7.f * 2.75f);
    EXPECT_FLOAT_EQ(crouchMoving.side, 2.f * 2.75f);
}

TEST(WeaponMathTest, MagazineIconsHideFromTheFirstOfTheLastFive) {
    const int expected[] = {4, 3, 2, 1, 0};  // icon hidden by the shot leaving 0, 1, 2, 3, 4
    for (int left = 0; left <= 4; ++left) EXPECT_EQ(w::iconToHide(left, 5), expected[left]) << left;
    EXPECT_EQ(w::iconToHide(5, 5), -1);
    EXPECT_EQ(w::iconToHide(29, 5), -1);
    EXPECT_EQ(w::iconToHide(-1, 5), -1);
    // A HUD with fewer icons than the shots count down: those beyond it are left alone.
    EXPECT_EQ(w::iconToHide(0, 3), -1);
    EXPECT_EQ(w::iconToHide(2, 3), 2);
}

TEST(WeaponMathTest, MagazineLoad) {
    const w::MagazineLoad partial = w::loadMagazine(20, 30, 5);
    EXPECT_EQ(partial.bulletsLeft, 25);
    EXPECT_EQ(partial.ammo, 0);
    const w::MagazineLoad full = w::loadMagazine(2, 5, 25);
    EXPECT_EQ(full.bulletsLeft, 5);
    EXPECT_EQ(full.ammo, 22);
}

TEST(WeaponMathTest, OneAtATimeChainLoadsOneShellPerCycle) {
    // Shotgun 8 / 1 with 6 in and 10 in reserve: the first cycle loads one and
    // asks for more, the second fills the magazine, the third loads nothing.
    w::SingleLoad a = w::loadSingle(6, 8, 1, 10, 0);
    EXPECT_EQ(a.bulletsLeft, 7);
    EXPECT_EQ(a.ammo, 9);
    EXPECT_EQ(a.bulletsReloaded, 1);
    EXPECT_TRUE(a.more);
    w::SingleLoad b = w::loadSingle(a.bulletsLeft, 8, 1, a.ammo, a.bulletsReloaded);
    EXPECT_EQ(b.bulletsLeft, 8);
    EXPECT_EQ(b.ammo, 8);
    EXPECT_EQ(b.bulletsReloaded, 2);
    EXPECT_FALSE(b.more);
    EXPECT_EQ(w::loadSingle(b.bulletsLeft, 8, 1, b.ammo, b.bulletsReloaded).needed, 0);
    // With one shell in reserve the chain loads it and stops.
    w::SingleLoad last = w::loadSingle(6, 8, 1, 1, 0);
    EXPECT_EQ(last.bulletsLeft, 7);
    EXPECT_EQ(last.ammo, 0);
    EXPECT_EQ(last.bulletsReloaded, 1);
    EXPECT_FALSE(last.more);
    // Two at a time into a magazine one short: it fills up and pays only what it lacked.
    w::SingleLoad top = w::loadSingle(7, 8, 2, 10, 0);
    EXPECT_EQ(top.bulletsLeft, 8);
    EXPECT_EQ(top.ammo, 9);
}

TEST(WeaponMathTest, AutomaticFireIsScheduledAtExactIntervalsOnTheAudioClock) {
    w::ShotClock clock;
    std::vector<double> scheduled;
    const double frame = 1.0 / 60.0;
    for (int f = 1; f <= 120; ++f) {
        const double audio = 10.0 + f * frame;
        const w::ShotDecision d = w::decideShot(clock, audio, -1.0, audio, 0.097f, 0.097, 0.1, false);
        EXPECT_EQ(d.time, audio);
        if (d.fires) scheduled.push_back(d.scheduledAt);
    }
    ASSERT_GE(scheduled.size(), 19u);
    for (std::size_t i = 1; i < scheduled.size(); ++i)
        EXPECT_NEAR(scheduled[i] - scheduled[i - 1], 0.097f, 1e-9) << i;
    // The audio clock ran all along, so it stayed the shot clock.
    EXPECT_FALSE(clock.audioDisabled);
}

TEST(WeaponMathTest, SlowFireAndAStoppedAudioClockUseGameTime) {
    w::ShotClock clock{5.0, 5.0, false};
    // A fire rate of 0.3 s or more never uses the audio clock; the schedule restarts once.
    w::ShotDecision d = w::decideShot(clock, 100.0, 1.0, 2.0, 0.3f, 0.3, 0.1, false);
    EXPECT_EQ(d.time, 2.0);
    EXPECT_TRUE(clock.audioDisabled);
    EXPECT_TRUE(d.fires);
    EXPECT_DOUBLE_EQ(clock.lastFireTime, 2.0);
    EXPECT_DOUBLE_EQ(clock.nextFireTime, 2.0 + 0.3f);
    // Too soon: nothing.
    d = w::decideShot(clock, 100.0, 1.0, 2.2, 0.3f, 0.3, 0.1, false);
    EXPECT_FALSE(d.fires);
    // An audio clock standing at the value taken while fire was up counts as stopped.
    w::ShotClock paused{4.0, 4.0, false};
    d = w::decideShot(paused, 7.0, 7.0, 3.0, 0.1f, 0.1, 0.1, false);
    EXPECT_EQ(d.time, 3.0);
    EXPECT_TRUE(d.fires);
    // In slow motion a shot within a fire interval of the last one waits.
    w::ShotClock slow;
    d = w::decideShot(slow, 0.0, 0.0, 10.0, 0.5f, 0.5, 0.1, true);
    EXPECT_FALSE(d.fires);
    EXPECT_DOUBLE_EQ(slow.nextFireTime, 10.0);
}

TEST(WeaponMathTest, FlashFadeAndReduction) {
    EXPECT_FLOAT_EQ(w::flashReduction(8, true), 2.f);
    EXPECT_FLOAT_EQ(w::flashReduction(1, true), 3.5f);
    EXPECT_FLOAT_EQ(w::flashReduction(1, false), 6.5f);
    // 0.45 at 6.5 per second is gone after 0.45 / 6.5 s and never goes below 0.
    float a = 0.45f;
    int frames = 0;
    while (a > 0.f && frames < 100) {
        a = w::fadeAlpha(a, 6.5f, 1.f / 60.f);
        ++frames;
    }
    EXPECT_EQ(a, 0.f);
    EXPECT_EQ(frames, static_cast<int>(std::ceil(0.45f / 6.5f * 60.f)));
}

TEST(WeaponMathTest, ShellDirectionSpansItsRanges) {
    const glm::vec3 lo = w::shellDirection(1.f, 0.75f, 0.1f, 0.f, 0.f, 0.f);
    const glm::vec3 hi = w::shellDirection(1.f, 0.75f, 0.1f, 1.f, 1.f, 1.f);
    EXPECT_FLOAT_EQ(lo.x, 0.7f);
    EXPECT_FLOAT_EQ(hi.x, 1.1f);
    EXPECT_FLOAT_EQ(lo.y, 0.45f);
    EXPECT_FLOAT_EQ(hi.y, 0.75f * 1.1f);
    EXPECT_FLOAT_EQ(lo.z, 0.04f);
    EXPECT_FLOAT_EQ(hi.z, 0.1f * 0.6f);
}

TEST(WeaponMathTest, ZoomRingStepsAndBounds) {
    using Z = w::ZoomStep;
    struct Case {
        float y, ref, quatZ;
        Z expected;
    } cases[] = {
        {330.f, 320.f, 0.f, Z::In},    {310.f, 320.f, 0.f, Z::Out},  {320.f, 320.f, 0.f, Z::None},
        {330.f, 320.f, 0.5f, Z::None}, {310.f, 320.f, 0.5f, Z::Out}, {310.f, 320.f, -0.5f, Z::None},
        {330.f, 320.f, -0.5f, Z::In},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w::zoomStep(c.y, c.ref, c.quatZ, 0.5f, -0.5f), c.expected) << c.y << " " << c.quatZ;
    EXPECT_EQ(w::scopePivot(1081, 721), glm::vec3(540.f, 360.f, 0.f));
    EXPECT_EQ(w::scopePivot(1280, 720), glm::vec3(640.f, 360.f, 0.f));
}
