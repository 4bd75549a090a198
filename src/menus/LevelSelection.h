#pragma once
// The level list of the main menu. Owns the shared current level number that
// the gameplay scenes read (1..30; 0 at application start). Main thread only.

#include "platform/engine/Component.h"

class LevelSelection final : public vx::Component {
    VX_COMPONENT(LevelSelection)
public:
    // The level list of the current menu scene; set when it is enabled.
    static inline vx::Ref<LevelSelection> instance;
    // The current level, 1..30; survives scene loads.
    static inline int LoadLevel = 0;
    // Reward flag of unlocking a level by a rewarded ad.
    static inline bool LevelUnlockRVbol = false;
    static inline bool LevelUnlockRVbol1 = false;

    void onEnable() override;
};
