#pragma once
// Per-level bookkeeping of the older level scenes; only its fail operation is used.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

class LevelData final : public vx::Component {
    VX_COMPONENT(LevelData)
public:
    static inline vx::Ref<LevelData> instance;  // set when it starts

    int Cash = 0;
    float TimerMin = 0.f, TimerSec = 0.f;
    vx::Ref<vx::Text> TimerMinText, TimerSecText;
    int KillCount = 0, HeadShotCount = 0;

    void start() override;
    // Fails the level on the mode-1 controller.
    void LevelFailedNow();
};
