#pragma once
// Engine time, read by game code through these functions (the current Engine's clock).
// All values in seconds. "Scaled" time follows the time scale; "unscaled" and
// "real" time do not. Headless runs advance real time with the fixed frame time,
// so runs are deterministic.

namespace vx::Time {

float timeScale();
void setTimeScale(float scale);  // negative values are clamped to 0
float deltaTime();               // scaled frame time
float unscaledDeltaTime();
float smoothDeltaTime();                // scaled, exponentially smoothed
float fixedDeltaTime();                 // physics step, scaled seconds (default 0.02)
void setFixedDeltaTime(float seconds);  // clamped to [0.0001, 1]
double time();                          // scaled game time since start
double unscaledTime();
double realtimeSinceStartup();
double timeSinceLevelLoad();  // scaled time since the active scene was loaded
long long frameCount();

}  // namespace vx::Time
