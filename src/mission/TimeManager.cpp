/*
 * Writes the engine's global time scale: DoSlowmotion drops it, update raises it back towards 1,
 * and TimeScaleZero sets it to 0.
 */
#include "mission/TimeManager.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

VX_REFLECT(TimeManager) {
    VX_FIELD(slowdownFactor);
    VX_FIELD(slowdownLength);
    VX_OP(DoSlowmotion);
}

VX_REFLECT(TimeScaleZero) {
    VX_OP(Objectiveashow);
}

void TimeManager::DoSlowmotion() {
    vx::Time::setTimeScale(slowdownFactor);
    vx::Time::setFixedDeltaTime(vx::Time::timeScale() * 0.02f);
}

void TimeManager::update() {
    // Unscaled time keeps the rise going even at scale 0; with slowdownLength 2, a 0.1 s frame
    // adds 0.05.
    const float scale = vx::Time::timeScale() + (1.f / slowdownLength) * vx::Time::unscaledDeltaTime();
    vx::Time::setTimeScale(std::clamp(scale, 0.f, 1.f));
}

void TimeScaleZero::Objectiveashow() {
    vx::Time::setTimeScale(0.f);
}
