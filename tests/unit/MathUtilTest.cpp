/*
 * Pins down the numeric conventions of the maths helpers and the random generator, so that a
 * change in rounding, axis order or clamping shows up as a failed number. Most tests compare
 * worked values from small tables; the others sweep a range or step a simulation and check bounds
 * at every step. Rotations are compared in a way that ignores the sign of the quaternion, and
 * angles through the short signed turn, since equal results can differ in their numbers. The
 * random tests use fixed seeds, so their statistical limits give the same outcome on each run. The
 * header is included first, so it must compile without help from other includes.
 */
#include "platform/engine/MathUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace m = vx::math;

namespace {

constexpr glm::vec3 kRight{1, 0, 0}, kUp{0, 1, 0}, kForward{0, 0, 1};

// Compares each component by itself, so a failure names the axis that is off.
void expectVecNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation: q and -q are one rotation.
void expectSameRotation(const glm::quat& a, const glm::quat& b, float eps = 1e-5f) {
    // For unit quaternions the absolute dot product is the cosine of half the angle between them,
    // which is flat near 1. An eps of 1e-5 therefore still lets through about half a degree, and
    // 1e-4 about 1.6 degrees.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.f, eps);
}

TEST(MathRounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float in;
        float out;
    };
    // Ties such as 2.5 and 3.5 go to 2 and 4, while the floats just beside 2.5 round normally. For
    // 8388609, adding 0.5 and flooring would give 8388610, because the sum has no exact float. For
    // -0.5 either sign of zero passes, as the two compare equal.
    const Case cases[] = {
        {0.5f, 0.f},       {1.5f, 2.f},
        {2.5f, 2.f},       {3.5f, 4.f},
        {-0.5f, 0.f},      {-1.5f, -2.f},
        {-2.5f, -2.f},     {58.5f, 58.f},
        {59.5f, 60.f},     {59.6f, 60.f},
        {2.4999998f, 2.f}, {2.5000002f, 3.f},
        {-2.6f, -3.f},     {0.f, 0.f},
        {7.f, 7.f},        {8388609.f, 8388609.f},  // odd, above the last float with a fraction
        {1e10f, 1e10f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m::roundHalfEven(c.in), c.out) << c.in;
        // Converting a float outside the int range is undefined in C++, so 1e10 is left out of the
        // integer comparison.
        if (std::fabs(c.out) < 2e9f) {
            EXPECT_EQ(m::roundToInt(c.in), static_cast<int>(c.out)) << c.in;
        }
    }
    EXPECT_TRUE(std::isinf(m::roundHalfEven(INFINITY)));
    EXPECT_TRUE(std::isnan(m::roundHalfEven(NAN)));
}

// Values beyond the int range stick at its ends, and NaN becomes 0. The float -2147483648 is
// exactly INT_MIN, so it is still in range and must come through unchanged.
TEST(MathRounding, RoundToIntSaturatesAndSurvivesNaN) {
    EXPECT_EQ(m::roundToInt(3e9f), INT_MAX);
    EXPECT_EQ(m::roundToInt(INFINITY), INT_MAX);
    EXPECT_EQ(m::roundToInt(-3e9f), INT_MIN);
    EXPECT_EQ(m::roundToInt(-2147483648.f), INT_MIN);
    EXPECT_EQ(m::roundToInt(NAN), 0);
}

TEST(MathEuler, AxisConventions) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 local;
        glm::vec3 world;
    };
    // Sine and cosine of 45 degrees, for the pitch case that tilts forward halfway down.
    const float h = std::sqrt(0.5f);
    // The mixed cases fix the order roll, pitch, yaw. For {0, 90, 90}, roll lifts right to up and
    // yaw then leaves it there; the other order would end at -forward. For {30, 60, 0}, pitch
    // gives (0, -0.5, 0.866), and yaw turns the 0.866 into x 0.75 and z 0.433.
    const Case cases[] = {
        {{0, 90, 0}, kForward, kRight},  // yaw right
        {{0, 90, 0}, kRight, -kForward},
        {{90, 0, 0}, kForward, -kUp},  // positive pitch looks down
        {{-90, 0, 0}, kForward, kUp},
        {{0, 0, 90}, kRight, kUp},      // positive roll lifts the right side
        {{0, 90, 90}, kRight, kUp},     // roll applied before yaw
        {{90, 90, 0}, kForward, -kUp},  // pitch applied before yaw
        {{90, 90, 0}, kUp, kRight},
        {{45, 0, 0}, kForward, {0, -h, h}},
        {{30, 60, 0}, kForward, {0.75f, -0.5f, 0.4330127f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        expectVecNear(m::eulerToQuat(c.euler) * c.local, c.world);
    }
}

// Pitch stays short of 90 either way, because straight up or down yaw and roll can no longer be
// told apart. Inputs may be negative, but the angles returned must lie from 0 up to, but not
// including, 360.
TEST(MathEuler, RoundTripsIntoZeroTo360) {
    for (float x : {-80.f, -45.f, 0.f, 30.f, 89.f})
        for (float y : {0.f, 45.f, 179.f, 270.f, 359.5f, -30.f})
            for (float z : {0.f, 10.f, -120.f, 200.f}) {
                SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
                const glm::quat q = m::eulerToQuat({x, y, z});
                const glm::vec3 e = m::quatToEuler(q);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.f);
                    EXPECT_LT(e[i], 360.f);
                }
                // Compared as a turn and not as plain numbers: an input of -30 comes back as 330,
                // which is the same angle.
                EXPECT_NEAR(m::deltaAngle(e.x, x), 0.f, 2e-3f);
                EXPECT_NEAR(m::deltaAngle(e.y, y), 0.f, 2e-3f);
                EXPECT_NEAR(m::deltaAngle(e.z, z), 0.f, 2e-3f);
                expectSameRotation(m::eulerToQuat(e), q);
            }
    expectVecNear(m::quatToEuler(m::eulerToQuat({-30, 0, 0})), {330, 0, 0}, 1e-3f);
}

// At a pitch of 90, yaw and roll turn about the same line, so only their combination survives.
// Roll is reported as exactly 0 and yaw takes up the rest: yaw 30 with roll 20 is the same
// rotation as yaw 10 with none.
TEST(MathEuler, StraightDownFoldsRollIntoYaw) {
    const glm::quat q = m::eulerToQuat({90, 30, 20});
    const glm::vec3 e = m::quatToEuler(q);
    EXPECT_NEAR(e.x, 90.f, 1e-2f);
    EXPECT_EQ(e.z, 0.f);
    expectSameRotation(m::eulerToQuat(e), q, 1e-4f);
}

TEST(MathRotation, LookRotationPointsForwardAndKeepsUpUp) {
    // Directions need not be unit length. Straight up and straight down are included because they
    // are parallel to the default up vector and leave it no say in the result.
    const std::vector<glm::vec3> dirs = {kForward, -kForward, kRight, {1, 2, 3}, {-4, -1, 0.5f}, kUp, -kUp};
    for (const glm::vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        const glm::quat q = m::lookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
        expectVecNear(q * kForward, glm::normalize(d));
        const glm::vec3 up = q * kUp;
        EXPECT_NEAR(glm::dot(up, glm::normalize(d)), 0.f, 1e-5f);
        // Within about 8 degrees of vertical the up vector lies almost flat, so only its right
        // angle to the direction is required there.
        if (std::fabs(d.y) < glm::length(d) * 0.99f) {
            EXPECT_GT(up.y, 0.f);
        }
    }
    expectSameRotation(m::lookRotation(kRight), m::eulerToQuat({0, 90, 0}));
    expectSameRotation(m::lookRotation(-kUp), m::eulerToQuat({90, 0, 0}));  // straight down is a pure pitch
    expectVecNear(m::lookRotation(kForward, kRight) * kUp, kRight);
    // A zero direction has no heading and gives the identity rotation, not NaN.
    expectSameRotation(m::lookRotation(glm::vec3(0.f)), glm::quat(1, 0, 0, 0));
}

TEST(MathRotation, AngleAxisAndFromTo) {
    // Only the axis direction counts, not its length, and a zero axis gives the identity.
    expectSameRotation(m::angleAxis(90, {0, 5, 0}), m::eulerToQuat({0, 90, 0}));
    expectSameRotation(m::angleAxis(90, glm::vec3(0.f)), glm::quat(1, 0, 0, 0));
    expectVecNear(m::fromToRotation(kForward, {1, 1, 0}) * kForward, glm::normalize(glm::vec3(1, 1, 0)));
    // A turn-around stays upright.
    const glm::quat back = m::fromToRotation(kForward, -kForward);
    expectVecNear(back * kForward, -kForward);
    // Many half turns take forward to backward. Keeping up in place singles out the one about the
    // vertical axis.
    expectVecNear(back * kUp, kUp);
}

// a and b are 90 degrees apart, so halfway is 45. Outside 0 to 1 the clamped blends stop at an
// end, while slerpUnclamped at 2 carries on to 180.
TEST(MathRotation, BlendsTakeTheShortArcAndClamp) {
    const glm::quat a(1, 0, 0, 0);
    const glm::quat b = m::eulerToQuat({0, 90, 0});
    const glm::quat half = m::eulerToQuat({0, 45, 0});
    expectSameRotation(m::slerp(a, b, 0.5f), half);
    expectSameRotation(m::slerp(a, -b, 0.5f), half);  // -b is the same rotation the long way round
    expectSameRotation(m::nlerp(a, -b, 0.5f), half);
    expectSameRotation(m::lerp(a, b, 0.5f), half);
    expectSameRotation(m::slerp(a, b, 2.f), b);
    expectSameRotation(m::nlerp(a, b, -1.f), a);
    expectSameRotation(m::slerpUnclamped(a, b, 2.f), m::eulerToQuat({0, 180, 0}));
    // A quarter of 120 degrees is 30. A normalised linear blend would lag behind that here, so
    // this tells the two apart.
    const glm::quat q = m::slerp(m::eulerToQuat({0, 0, 0}), m::eulerToQuat({0, 120, 0}), 0.25f);
    expectVecNear(q * kForward, m::eulerToQuat({0, 30, 0}) * kForward);  // constant angular speed
    EXPECT_NEAR(glm::length(m::nlerp(a, m::eulerToQuat({10, 170, 0}), 0.3f)), 1.f, 1e-6f);
}

// The result lies above -180 and up to 180 inclusive, so a half turn reads +180 whichever way it
// was asked. From 0 to 181 the short way is -179; from -725 to 0, two whole turns drop out and
// leave 5.
TEST(MathAngles, DeltaAngleIsTheShortSignedTurn) {
    struct Case {
        float a, b, d;
    };
    const Case cases[] = {
        {0, 90, 90},    {90, 0, -90},   {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
        {180, 0, 180},  {0, -180, 180}, {0, 540, 180}, {720, 725, 5},  {-10, 10, 20},
        {0, 181, -179}, {0, 359, -1},   {-725, 0, 5},  {45, 45, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(m::deltaAngle(c.a, c.b), c.d, 1e-4f) << c.a << " -> " << c.b;
    for (float a = -1000.f; a < 1000.f; a += 7.3f) {
        const float d = m::deltaAngle(0.f, a);
        EXPECT_GT(d, -180.f);
        EXPECT_LE(d, 180.f);
    }
}

TEST(MathAngles, MoveTowardsNeverOvershoots) {
    struct Case {
        float from, to, step, out;
    };
    const Case cases[] = {{0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7},
                          {5, 5, 1, 5},  {0, -2, 5, -2},  {0, -2, 0, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(m::moveTowards(c.from, c.to, c.step), c.out);

    // The distance is 5, so a step of 2 covers two fifths of the way: (1.2, 1.6, 0). A step equal
    // to the distance must land exactly on the target.
    expectVecNear(m::moveTowards(glm::vec3(0.f), {3, 4, 0}, 2.f), {1.2f, 1.6f, 0});
    EXPECT_EQ(m::moveTowards(glm::vec3(0.f), {3, 4, 0}, 5.f), glm::vec3(3, 4, 0));
    // Start and target coincide here, so dividing by the distance would give NaN and fail the
    // comparison.
    EXPECT_EQ(m::moveTowards(glm::vec3(1.f), glm::vec3(1.f), 0.f), glm::vec3(1.f));

    EXPECT_FLOAT_EQ(m::moveTowardsAngle(350, 10, 5), 355);  // the short way, through 360
    EXPECT_FLOAT_EQ(m::moveTowardsAngle(350, 10, 30), 10);
    // Going from 10 to 350, the short way is down through 0, so a step of 5 gives 5.
    EXPECT_FLOAT_EQ(m::moveTowardsAngle(10, 350, 5), 5);
}

TEST(MathDamping, SmoothDampApproachesWithoutOvershootAndHonoursTheSpeedCap) {
    const float dt = 1.f / 60.f;
    // The velocity `v` is state that smoothDamp updates on each call. Each new motion has to reset
    // it, as done further down.
    float v = 0.f, x = 0.f;
    for (int i = 0; i < 240; ++i) {
        const float next = m::smoothDamp(x, 10.f, v, 0.3f, m::kNoSpeedLimit, dt);
        EXPECT_GE(next, x);
        EXPECT_LE(next, 10.f);
        x = next;
    }
    EXPECT_NEAR(x, 10.f, 1e-3f);

    v = 0.f;
    x = 0.f;
    for (int i = 0; i < 60; ++i) {
        const float next = m::smoothDamp(x, 100.f, v, 0.5f, 4.f, dt);
        // At 4 units per second a frame may move 4 * dt; the extra 1% allows for float error.
        EXPECT_LE(next - x, 4.f * dt * 1.01f);
        x = next;
    }
    // Sixty frames make one second, so the cap allows about 4 units; asking for more than 3 leaves
    // room for the start from rest.
    EXPECT_GT(x, 3.f);  // a second at up to 4 units/s

    v = 2.f;
    EXPECT_EQ(m::smoothDamp(1.f, 5.f, v, 0.3f, m::kNoSpeedLimit, 0.f), 1.f);  // a paused frame
    // A zero time step must leave the velocity alone too, so motion resumes after a pause as it
    // was.
    EXPECT_EQ(v, 2.f);
}

TEST(MathDamping, SmoothDampVectorReachesTheTarget) {
    glm::vec3 v(0.f), p(0.f);
    const glm::vec3 goal(3, -4, 12);
    for (int i = 0; i < 300; ++i) {
        const glm::vec3 next = m::smoothDamp(p, goal, v, 0.25f, m::kNoSpeedLimit, 1.f / 60.f);
        // The distance to the goal may not grow from one frame to the next; the small margin
        // absorbs rounding.
        EXPECT_LE(glm::length(goal - next), glm::length(goal - p) + 1e-5f);
        p = next;
    }
    expectVecNear(p, goal, 1e-3f);
}

TEST(MathDamping, SmoothDampAngleCrosses360TheShortWay) {
    float v = 0.f, a = 350.f;
    for (int i = 0; i < 300; ++i) {
        const float next = m::smoothDampAngle(a, 10.f, v, 0.2f, m::kNoSpeedLimit, 1.f / 60.f);
        // The angle is not wrapped on the way: it climbs from 350 towards 370, which is 10 plus a
        // full turn. That is why the last check compares through deltaAngle.
        EXPECT_GE(next, a);  // upwards through 360, never down through 180
        EXPECT_LE(next, 370.f + 1e-3f);
        a = next;
    }
    EXPECT_NEAR(m::deltaAngle(a, 10.f), 0.f, 1e-2f);
}

TEST(MathScalar, LerpsRepeatAndPingPong) {
    EXPECT_FLOAT_EQ(m::lerp(0, 10, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(m::lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(m::lerp(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(m::lerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_EQ(m::lerp(glm::vec3(0.f), glm::vec3(2.f), 3.f), glm::vec3(2.f));
    EXPECT_FLOAT_EQ(m::inverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(m::inverseLerp(10, 20, 30), 1);
    // A reversed range works as well: (12 - 20) / (10 - 20) = 0.8. An empty range gives 0 instead
    // of dividing by zero.
    EXPECT_FLOAT_EQ(m::inverseLerp(20, 10, 12), 0.8f);
    EXPECT_EQ(m::inverseLerp(5, 5, 5), 0);
    EXPECT_FLOAT_EQ(m::clamp01(-3), 0);
    EXPECT_FLOAT_EQ(m::clamp01(0.4f), 0.4f);

    EXPECT_FLOAT_EQ(m::repeat(370, 360), 10);
    EXPECT_FLOAT_EQ(m::repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(m::repeat(720, 360), 0);
    // Adding 360 to so small a negative number rounds to exactly 360 in float, which is outside
    // the range. The result must still be below 360.
    const float tiny = m::repeat(-1e-9f, 360);
    EXPECT_GE(tiny, 0.f);
    EXPECT_LT(tiny, 360.f);
    EXPECT_EQ(m::repeat(5, 0), 0);

    EXPECT_FLOAT_EQ(m::pingPong(1, 2), 1);
    // Over a length of 2, an input of 3 goes up to 2 and comes back to 1; 4.5 is 0.5 into the
    // second round trip.
    EXPECT_FLOAT_EQ(m::pingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(m::pingPong(4.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(m::pingPong(-1, 2), 1);
}

TEST(MathScalar, Approximately) {
    EXPECT_TRUE(m::approximately(1.f, 1.f + 1e-7f));
    EXPECT_TRUE(m::approximately(0.f, 1e-7f));
    // The tolerance grows with the size of the numbers: 0.5 is close enough at a million, while
    // 0.001 is too much at 1. Near 0 a small absolute tolerance takes over.
    EXPECT_TRUE(m::approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(m::approximately(1.f, 1.001f));
    EXPECT_FALSE(m::approximately(0.f, 1e-3f));
}

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
    vx::Random r;  // the standard's default seed
    // Discards 9999 outputs so that the next one is the 10000th.
    for (int i = 0; i < 9999; ++i) r.next();
    EXPECT_EQ(r.next(), 4123659995u);  // the 10000th output the C++ standard fixes

    vx::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float fa = a.range(-5.f, 5.f);
        EXPECT_EQ(fa, b.range(-5.f, 5.f));
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
        differs |= fa != c.range(-5.f, 5.f);
        // The result is not needed, but `c` must draw as often as `a` to stay in step, so that any
        // difference comes from the seed.
        c.range(0, 1000);
    }
    EXPECT_TRUE(differs);

    vx::Random copy = a;  // a copy carries on the same sequence
    EXPECT_EQ(copy.next(), a.next());

    // The shared generator, once seeded, gives the same sequence as a separate one with the same
    // seed.
    vx::seedRandom(7);
    vx::Random seven(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(vx::random().value(), seven.value());
}

TEST(Random, FloatRangesIncludeBothEndsAndStayInside) {
    vx::Random r(1234);
    // Both start far outside the range, so the first draw replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 100000; ++i) {
        const float v = r.range(0.96f, 1.f);
        ASSERT_GE(v, 0.96f);
        ASSERT_LE(v, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float u = r.value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
    // The range is 0.04 wide, so its lowest 0.0001 is 1/400 of it and should receive about 250 of
    // the 100000 draws. The check at the top end works the same way.
    EXPECT_LT(lo, 0.9601f);
    EXPECT_GT(hi, 0.9999f);
    EXPECT_EQ(r.range(2.f, 2.f), 2.f);
    for (int i = 0; i < 100; ++i) {
        const float v = r.range(3.f, 1.f);  // either order
        EXPECT_GE(v, 1.f);
        EXPECT_LE(v, 3.f);
    }
}

TEST(Random, IntRangesExcludeTheTop) {
    vx::Random r(99);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        const int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++counts[v];
    }
    // An even spread gives about 10000 each; 9000 is far below normal scatter and still catches a
    // biased or missing value.
    for (int n : counts) EXPECT_GT(n, 9000);  // every value comes up
    EXPECT_EQ(r.range(5, 5), 5);
    // An empty or reversed integer range returns its first argument.
    EXPECT_EQ(r.range(5, 2), 5);
    for (int i = 0; i < 1000; ++i) {
        const int v = r.range(-3, -1);
        EXPECT_TRUE(v == -3 || v == -2) << v;
        // The width of this range does not fit in an int, so a difference taken in int would
        // overflow.
        const int w = r.range(INT_MIN, INT_MAX);
        EXPECT_LT(w, INT_MAX);
    }
}

TEST(Random, PointsInAndOnTheUnitShapes) {
    vx::Random r(5);
    glm::vec3 sum(0.f);
    for (int i = 0; i < 2000; ++i) {
        const glm::vec3 in = r.insideUnitSphere();
        EXPECT_LE(glm::length(in), 1.f + 1e-6f);
        const glm::vec2 c = r.insideUnitCircle();
        EXPECT_LE(glm::length(c), 1.f + 1e-6f);
        const glm::vec3 on = r.onUnitSphere();
        EXPECT_NEAR(glm::length(on), 1.f, 1e-5f);
        sum += on;
    }
    // The mean of 2000 evenly spread unit vectors has a length of roughly 0.02, while points on
    // one half of the sphere alone would give about 0.5.
    EXPECT_LT(glm::length(sum / 2000.f), 0.1f);  // spread over the whole sphere
}

}  // namespace
