/*
 * Implements rotation, wrapping, stepping and smoothing helpers, then a seeded random generator.
 * The angle functions build on repeat: deltaAngle wraps a difference with it, and the angle
 * versions of moveTowards and smoothDamp turn that difference into an unwrapped target for the
 * plain versions. The math functions keep no state, and the spring's velocity belongs to the
 * caller. Random's floats, ranges and points all come from next(), so each draw moves the sequence
 * on for whatever is drawn later.
 */
#include "platform/engine/MathUtil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace vx::math {

namespace {
constexpr glm::vec3 kRight{1.f, 0.f, 0.f};
constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
constexpr glm::vec3 kForward{0.f, 0.f, 1.f};
}  // namespace

glm::quat eulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

glm::vec3 quatToEuler(const glm::quat& q) {
    // m = Ry * Rx * Rz, indexed m[column][row]:
    //   row 1 = (cx sz, cx cz, -sx), column 2 = (sy cx, -sx, cy cx).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // The length of (cx sz, cx cz) is the cosine of the pitch without its sign, which is why the
    // pitch comes out within -90 to 90 before wrapping.
    const float cx = std::hypot(m[0][1], m[1][1]);
    const float x = std::atan2(-m[2][1], cx);
    float y, z;
    // Below this the yaw and roll terms are lost in rounding; fold roll into yaw.
    if (cx > 1e-3f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With the roll taken as 0, column 0 is (cy, 0, -sy), which gives the yaw. Pitch 90, yaw
        // 50, roll 20 reads back as yaw 30, roll 0, the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {repeat(glm::degrees(x), 360.f), repeat(glm::degrees(y), 360.f), repeat(glm::degrees(z), 360.f)};
}

glm::quat angleAxis(float degrees, const glm::vec3& axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    return glm::angleAxis(glm::radians(degrees), axis / std::sqrt(len2));
}

glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to) {
    const float lf = glm::dot(from, from), lt = glm::dot(to, to);
    if (lf < 1e-12f || lt < 1e-12f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    const glm::vec3 a = from / std::sqrt(lf), b = to / std::sqrt(lt);
    const float d = glm::dot(a, b);
    // For opposite directions both 1 + d and the cross product vanish, so the general formula
    // below has no axis to offer.
    if (d < -1.f + 1e-6f) {
        // Half a turn: about the axis closest to world up, so a turn-around stays upright.
        glm::vec3 axis = kUp - glm::dot(kUp, a) * a;
        // When a itself points along world up or down, nothing of up is left after the projection,
        // so the right axis takes its place.
        if (glm::dot(axis, axis) < 1e-6f) axis = kRight - glm::dot(kRight, a) * a;
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(a, b);
    // (1 + cos, sin * axis) is a multiple of the half-angle quaternion, so normalising is enough
    // and no trigonometry is needed. At 90 degrees, (1, axis) becomes (0.707, 0.707 * axis).
    return glm::normalize(glm::quat(1.f + d, c.x, c.y, c.z));
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float lf = glm::dot(forward, forward);
    if (lf < 1e-12f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    const glm::vec3 f = forward / std::sqrt(lf);
    // In this frame up cross forward is right: +Y cross +Z gives +X. Swapping the operands would
    // mirror the basis, which no quaternion can represent.
    glm::vec3 r = glm::cross(up, f);
    const float lr = glm::dot(r, r);
    if (lr < 1e-12f) return fromToRotation(kForward, f);
    r /= std::sqrt(lr);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));  // columns: right, up, forward
}

glm::quat slerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, t));
}

glm::quat slerp(const glm::quat& a, const glm::quat& b, float t) {
    return slerpUnclamped(a, b, clamp01(t));
}

glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
    // take the shorter arc.
    const glm::quat near = glm::dot(a, b) < 0.f ? -b : b;
    return glm::normalize(a * (1.f - t) + near * t);
}

float inverseLerp(float a, float b, float v) {
    // Reversed ends work too: a = 10, b = 0, v = 2.5 gives -7.5 / -10 = 0.75.
    return a != b ? clamp01((v - a) / (b - a)) : 0.f;
}

float repeat(float t, float length) {
    // Written as a negation so that a NaN length is caught as well.
    if (!(length > 0.f)) return 0.f;
    // floor, unlike truncation, brings negatives into range: -30 over 360 gives -30 + 360 = 330.
    const float r = t - std::floor(t / length) * length;
    // A tiny negative t rounds up to exactly `length`, which is the same place as 0.
    return r >= length || r < 0.f ? 0.f : r;
}

float pingPong(float t, float length) {
    if (!(length > 0.f)) return 0.f;
    t = repeat(t, length * 2.f);
    // A triangle wave over twice the length: t = 5, length = 3 stays 5 within 6, then 3 - |5 - 3|
    // = 1.
    return length - std::fabs(t - length);
}

float deltaAngle(float a, float b) {
    float d = repeat(b - a, 360.f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20. Exactly 180 stays positive.
    if (d > 180.f) d -= 360.f;
    return d;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
    const glm::vec3 diff = target - current;
    const float d2 = glm::dot(diff, diff);
    // A zero distance must return before the division below. The sign of maxDelta is tested
    // because squaring hides it; a negative step moves away from the target.
    if (d2 == 0.f || (maxDelta >= 0.f && d2 <= maxDelta * maxDelta)) return target;
    return current + diff / std::sqrt(d2) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    const float d = deltaAngle(current, target);
    // From 350 to 10 the turn is 20: a maxDelta of 30 returns 10 itself, while 5 steps to 355.
    if (-maxDelta < d && d < maxDelta) return target;
    return moveTowards(current, current + d, maxDelta);
}

namespace {
// The decay factor of the critically damped spring over one step: a cheap,
// accurate stand-in for exp(-omega * dt).
float springDecay(float omega, float dt) {
    const float x = omega * dt;
    // At x = 1 this gives 1 / 2.715 = 0.3683, against 0.3679 for the exponential.
    return 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
}
}  // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (!(deltaTime > 0.f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float decay = springDecay(omega, deltaTime);
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance the spring sees is what caps the speed. The target is then moved to
    // match, while goal keeps the real one for the overshoot test.
    const float change = glm::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // One comparison serves both directions: rising, out is above the goal; falling, it is at or
    // below it. Clearing the velocity keeps the next step from carrying on past.
    if ((goal - current > 0.f) == (out > goal)) {  // went past the goal: stop on it
        out = goal;
        velocity = 0.f;
    }
    return out;
}

glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& targetIn, glm::vec3& velocity,
                     float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float decay = springDecay(omega, deltaTime);
    glm::vec3 change = current - targetIn;
    const float maxChange = maxSpeed * smoothTime;
    const float len2 = glm::dot(change, change);
    // The whole vector is scaled, not each component, so the cap keeps the direction of travel.
    if (len2 > maxChange * maxChange) change *= maxChange / std::sqrt(len2);
    const glm::vec3 target = current - change;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 out = target + (change + temp) * decay;
    // A positive dot product means the result lies beyond the target as seen from the starting
    // point.
    if (glm::dot(targetIn - current, out - targetIn) > 0.f) {
        out = targetIn;
        velocity = glm::vec3(0.f);
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // From 350 to 10 the spring heads for 370, so it never sees the jump at 360.
    return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, maxSpeed,
                      deltaTime);
}

float roundHalfEven(float v) {
    if (!std::isfinite(v)) return v;
    const float f = std::floor(v);
    const float frac = v - f;  // exact for floats
    if (frac > 0.5f) return f + 1.f;
    if (frac < 0.5f) return f;
    // A tie goes to the even neighbour: 2.5 has floor 2 and stays there, 3.5 has floor 3 and goes
    // to 4.
    return std::fmod(f, 2.f) == 0.f ? f : f + 1.f;
}

int roundToInt(float v) {
    if (std::isnan(v)) return 0;
    const float r = roundHalfEven(v);
    // The largest int has no exact float, so the bound is 2^31 with >=. The smallest int is exact,
    // so only values below it saturate.
    if (r >= 2147483648.f) return std::numeric_limits<int>::max();
    if (r < -2147483648.f) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

bool approximately(float a, float b) {
    // The relative tolerance is about 0.001 at 1000; the fixed floor takes over for magnitudes
    // below about 0.95, where a relative one would shrink to nothing near zero.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8.f);
}

}  // namespace vx::math

namespace vx {

// Defined here so that the header needs no <random>; the destructor is defined below this type
// because unique_ptr needs it complete to delete it.
struct Random::State {
    std::mt19937 gen;
};

namespace {
// Doubles are exact for every 32-bit value, and one IEEE division rounds the
// same everywhere, so these are platform-independent.
double unitInclusive(std::uint32_t u) {
    // Dividing by 2^32 - 1 makes both 0 and 1 reachable.
    return static_cast<double>(u) / 4294967295.0;
}
}  // namespace

Random::Random(std::uint32_t seed) : state_(std::make_unique<State>()) {
    state_->gen.seed(seed);
}
Random::Random(const Random& o) : state_(std::make_unique<State>(*o.state_)) {}
Random& Random::operator=(const Random& o) {
    if (this != &o) *state_ = *o.state_;
    return *this;
}
Random::~Random() = default;

void Random::seed(std::uint32_t s) {
    state_->gen.seed(s);
}

std::uint32_t Random::next() {
    return static_cast<std::uint32_t>(state_->gen());
}

float Random::value() {
    return static_cast<float>(unitInclusive(next()));
}

float Random::range(float min, float max) {
    const double lo = min, hi = max;
    double r = lo + (hi - lo) * unitInclusive(next());
    // Rounding must not step outside the ends.
    const double a = std::min(lo, hi), b = std::max(lo, hi);
    if (r < a) r = a;
    if (r > b) r = b;
    return static_cast<float>(r);
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits first, since max - min can exceed the int range.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Draws past the last whole multiple of span are redrawn, so no value is favoured.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t u;
    // For a span of 10 the limit is 4294967290, so the six draws from there up are repeated. One
    // call may therefore use several draws, and an empty range uses none.
    do u = next();
    while (u >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(u % span));
}

glm::vec3 Random::insideUnitSphere() {
    // Points of the enclosing cube are redrawn until one falls inside the ball, which keeps the
    // density even.
    for (;;) {
        const glm::vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        const glm::vec2 p(range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        const glm::vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        const float d2 = glm::dot(p, p);
        // Corners of the cube are rejected so that diagonals are not favoured, and points near the
        // centre because their length is too small to divide by.
        if (d2 <= 1.f && d2 > 1e-6f) return p / std::sqrt(d2);
    }
}

Random& random() {
    static Random r;
    return r;
}

void seedRandom(std::uint32_t seed) {
    random().seed(seed);
}

}  // namespace vx
