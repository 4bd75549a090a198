#pragma once
// Mission controller of the mode-1 scene "VantoraxGameplay".

#include "mission/MissionController.h"

class GameManager final : public MissionController {
    VX_COMPONENT(GameManager)
public:
    // The controller of the loaded mode-1 scene; set when it starts, never cleared.
    static inline vx::Ref<GameManager> instance;
    static inline bool LevelChecked = false;  // set by SkipLevel; the main menu reads it
    static inline bool SkipLevelBol = false;  // reward flags, read by the reward dispatch
    static inline bool isdoublereward = false;
    static inline bool once = false;  // unused
    static inline bool isrevive = false;
    static inline bool isHealthRevive = false;
    static inline bool isPauseRevive = false;

    GameManager() : MissionController(kMode1, kStatics) {}

    void RunAnimationOnped(bool istalking, bool iswalking, bool isfastruning, bool isphonetalking,
                           bool isRifleRun, bool ishandscrouch, bool ishandsup, bool istypingpar,
                           bool ispraying, bool isruning);

private:
    void registerInstance() override { instance = this; }
    static constexpr MissionStatics kStatics{&LevelChecked, &SkipLevelBol,   &isdoublereward,
                                             &isrevive,     &isHealthRevive, &isPauseRevive};
};
