#include "platform/fps/DeathFall.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/fps/DamageReceiver.h"

namespace vx::fps {

VX_REFLECT(DeathFall) {
    VX_FIELD(topple);
    VX_FIELD(fallSeconds);
    VX_FIELD(settleSeconds);
    VX_FIELD(lieHeight);
    VX_FIELD(falling);
}

float DeathFall::tiltAt(float t) const {
    constexpr float kPi = 3.14159265f;
    if (t <= 0.f) return 0.f;
    if (t < fallSeconds) {
        const float k = t / fallSeconds;
        return 90.f * k * k;  // accelerating, as a body tipping over under gravity
    }
    const float s = t - fallSeconds;
    if (settleSeconds <= 0.f || s >= settleSeconds) return 90.f;
    return 90.f - 8.f * std::sin(kPi * s / settleSeconds);
}

void DeathFall::begin(const DamageReceiver& r) {
    falling = true;
    time_ = 0.f;
    startPos_ = transform().position();
    startRot_ = transform().rotation();
    glm::vec3 away = r.lastHitDirection;
    away.y = 0.f;
    if (glm::length(away) < 1e-4f) away = -transform().forward();  // no hit direction: backwards
    away.y = 0.f;
    if (glm::length(away) < 1e-4f) away = {0.f, 0.f, 1.f};
    // Rotating up about up x away turns it into away: the head goes the hit's way.
    axis_ = glm::normalize(glm::cross(glm::vec3(0.f, 1.f, 0.f), glm::normalize(away)));
    if (auto* a = gameObject().getComponent<Animator>()) a->setBool(kDeadParameter, true);
}

const DamageReceiver* DeathFall::receiver() {
    // Components are only ever appended, so the first live one stays first
    // until it is destroyed; a copy's handle names the original's and is refused.
    const DamageReceiver* r = receiver_.get();
    if (r && !r->isDestroyed() && &r->gameObject() == &gameObject()) return r;
    DamageReceiver* found = gameObject().getComponent<DamageReceiver>();
    receiver_ = found;
    return found;
}

void DeathFall::update() {
    if (!falling) {
        const DamageReceiver* r = receiver();
        if (!r || !r->isDead()) return;
        begin(*r);
    }
    if (!topple || time_ > fallSeconds + settleSeconds) return;
    time_ += Time::deltaTime();
    const float tilt = tiltAt(time_);
    transform().setRotation(math::angleAxis(tilt, axis_) * startRot_);
    transform().setPosition(startPos_ + glm::vec3(0.f, lieHeight * std::sin(glm::radians(tilt)), 0.f));
}

}  // namespace vx::fps
