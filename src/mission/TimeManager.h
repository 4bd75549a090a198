#pragma once
// Slow motion for the bullet camera: drops the time scale, then eases it back
// to 1 over `slowdownLength` seconds of real time while enabled. Lives on the
// scene object "GameManager". Main thread only.

#include "platform/engine/Component.h"

class TimeManager final : public vx::Component {
    VX_COMPONENT(TimeManager)
public:
    float slowdownFactor = 0.05f;
    float slowdownLength = 2.f;  // seconds of real time from 0 to 1

    // Time scale = slowdownFactor; physics step = that scale x 0.02 s.
    void DoSlowmotion();
    // Raises any time scale below 1, including a pause's 0.
    void update() override;
};

// Freezes time for the objective screen (bound in the scene).
class TimeScaleZero final : public vx::Component {
    VX_COMPONENT(TimeScaleZero)
public:
    void Objectiveashow();
};
