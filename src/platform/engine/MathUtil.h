#pragma once
// Engine math helpers over glm.
//
// Conventions (the whole engine uses them):
// - Y up, +Z forward, +X right: a left-handed frame.
// - Angles are degrees unless a name says otherwise.
// - Euler angles (x = pitch, y = yaw, z = roll) are applied Z first, then X,
//   then Y: rotation = Ry * Rx * Rz.
// - Positive pitch turns the forward vector down (towards -Y), positive yaw
//   turns it right (yaw 90 looks along +X), positive roll turns +X towards +Y.
// - Euler angles read back from a rotation lie in [0, 360) each; the pitch
//   comes from [-90, 90] (so -30 reads as 330).
//
// Pure functions, any thread. vx::Random and vx::random() are main-thread state.

#include <cstdint>
#include <limits>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vx::math {

// Rotation from Euler angles in degrees (see the conventions above).
glm::quat eulerToQuat(const glm::vec3& degrees);
// Euler angles in degrees, each in [0, 360). At straight up or down the roll is
// folded into the yaw and reads 0.
glm::vec3 quatToEuler(const glm::quat& q);

// Rotation by `degrees` about `axis` (need not be unit; a zero axis gives identity).
glm::quat angleAxis(float degrees, const glm::vec3& axis);
// Shortest rotation taking direction `from` to direction `to`.
glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as
// possible. A zero forward gives identity; a forward along `up` gives the
// shortest turn from +Z.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0.f, 1.f, 0.f});

// Spherical blend along the shorter arc; t clamped to [0, 1].
glm::quat slerp(const glm::quat& a, const glm::quat& b, float t);
glm::quat slerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
// Normalised linear blend along the shorter arc; t clamped to [0, 1].
glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t);
inline glm::quat lerp(const glm::quat& a, const glm::quat& b, float t) {
    return nlerp(a, b, t);
}

inline float clamp01(float v) {
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}
inline float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float lerp(float a, float b, float t) {
    return lerpUnclamped(a, b, clamp01(t));
}
inline glm::vec3 lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float v);
// t wrapped into [0, length). length > 0.
float repeat(float t, float length);
// t bounced back and forth over [0, length]. length > 0.
float pingPong(float t, float length);

// Signed shortest turn from angle a to angle b, in (-180, 180].
float deltaAngle(float a, float b);
// Steps current towards target by at most maxDelta without overshooting.
float moveTowards(float current, float target, float maxDelta);
glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
// As moveTowards, the short way round. The result may differ from the inputs
// by whole turns (it returns target itself once within reach).
float moveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring towards target: reaches it in about smoothTime
// seconds, never overshoots, speed capped at maxSpeed units per second (pass
// kNoSpeedLimit for none). `velocity` is the caller's state between frames
// (start at 0). deltaTime is the step's seconds; a non-positive one changes nothing.
inline constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime);
// As smoothDamp for angles in degrees, the short way round; the result is not wrapped.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime);

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
// Infinities and NaN come back unchanged.
float roundHalfEven(float v);
// roundHalfEven as an int, saturated to the int range; NaN gives 0.
int roundToInt(float v);
// Equal within a few float epsilons, relative to the larger magnitude.
bool approximately(float a, float b);

}  // namespace vx::math

namespace vx {

// A seeded generator with the same sequence on every platform: the 32-bit
// Mersenne Twister, with floats and ranges derived here rather than by the
// standard library's distributions (whose results differ between libraries).
// Not thread-safe; copy it to fork a sequence.
class Random {
public:
    explicit Random(std::uint32_t seed = 5489u);
    Random(const Random& o);
    Random& operator=(const Random& o);
    ~Random();

    void seed(std::uint32_t s);
    // The raw next 32 bits.
    std::uint32_t next();
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform in [min, max], both ends included (either order).
    float range(float min, float max);
    // Uniform integer in [min, max); min when max <= min.
    int range(int min, int max);
    glm::vec3 insideUnitSphere();
    glm::vec2 insideUnitCircle();
    glm::vec3 onUnitSphere();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process-wide generator the game draws from. Main thread.
Random& random();
// Restarts the process-wide generator's sequence (engine start, tests).
void seedRandom(std::uint32_t seed);

}  // namespace vx
