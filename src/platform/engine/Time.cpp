/*
 * Reads and writes the current Engine's time values, looking the Engine up again on each call, so
 * no time state is kept here.
 */
#include "platform/engine/Time.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace vx::Time {

static Engine::Clock& c() {
    return Engine::current().clock();
}

float timeScale() {
    return c().timeScale;
}
// NaN fails the comparison too and becomes 0.
void setTimeScale(float scale) {
    c().timeScale = scale > 0.f ? scale : 0.f;
}
float deltaTime() {
    return c().delta;
}
float unscaledDeltaTime() {
    return c().unscaledDelta;
}
float smoothDeltaTime() {
    return c().smoothDelta;
}
float fixedDeltaTime() {
    return c().fixedDelta;
}
// The lower bound keeps the step above zero: 0 becomes 0.0001.
void setFixedDeltaTime(float seconds) {
    c().fixedDelta = std::clamp(seconds, 0.0001f, 1.f);
}
double time() {
    return c().time;
}
double unscaledTime() {
    return c().unscaledTime;
}
double realtimeSinceStartup() {
    return c().realtime;
}
double timeSinceLevelLoad() {
    return c().sinceLevelLoad;
}
long long frameCount() {
    return Engine::current().frameCount();
}

}  // namespace vx::Time
