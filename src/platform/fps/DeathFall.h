#pragma once
// A character's fall when it dies. At the death it sets the animator's bool
// "Dead" (what a death clip plays on) and, while `topple` is set, tips the body
// over about its feet, away from the hit that killed it: an accelerating fall
// of `fallSeconds` and a short settle, in scaled game time. A character whose
// animation clips show the fall turns `topple` off and keeps the parameter.
// Needs a DamageReceiver on the same object. Main thread only.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace vx::fps {

class DamageReceiver;

class DeathFall final : public Component {
    VX_COMPONENT(DeathFall)
public:
    static constexpr const char* kDeadParameter = "Dead";

    bool topple = true;          // tip the body over (off when a clip shows the fall)
    float fallSeconds = 0.7f;    // from standing to lying, scaled seconds
    float settleSeconds = 0.3f;  // the rebound after hitting the ground
    float lieHeight = 0.2f;      // half the body's thickness: lying, it rests on its back, metres
    bool falling = false;        // the character has died and falls (or lies)

    // Degrees the body is tipped `t` scaled seconds after the death (0 standing, 90 lying).
    float tiltAt(float t) const;

    void update() override;

private:
    void begin(const DamageReceiver& r);
    // The receiver getComponent finds, kept: every character asks every frame.
    const DamageReceiver* receiver();

    glm::vec3 startPos_{0.f};
    glm::quat startRot_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 axis_{1.f, 0.f, 0.f};
    float time_ = 0.f;
    Ref<DamageReceiver> receiver_;
};

}  // namespace vx::fps
