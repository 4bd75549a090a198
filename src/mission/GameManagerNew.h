/*
 * Binds the shared mission logic to mode 2 by handing the base class the mode's settings and
 * pointers to this class's own static flags. The base reads and writes the flags through those
 * pointers, so the two modes do not share them.
 */
#pragma once
// Mission controller of the mode-2 scene "Vize Vari".

#include "mission/MissionController.h"

class GameManagerNew final : public MissionController {
    VX_COMPONENT(GameManagerNew)
public:
    // The controller of the loaded mode-2 scene; set when it starts, never cleared.
    static inline vx::Ref<GameManagerNew> instance;
    static inline bool LevelChecked = false;
    static inline bool SkipLevelBol = false;
    static inline bool isdoublereward = false;
    static inline bool once = false;  // unused
    static inline bool isrevive = false;
    static inline bool isHealthRevive = false;
    static inline bool isPauseRevive = false;

    GameManagerNew() : MissionController(kMode2, kStatics) {}

    void RunAnimationOnped(bool istalking, bool iswalking, bool isfastruning, bool isphonetalking,
                           bool isRifleRun, bool ishandscrouch, bool isbikerider, bool ishandsup,
                           bool isriflecrouch, bool istypingpar, bool ispraying, bool isruning);

private:
    void registerInstance() override { instance = this; }
    // The entries are positional and are all pointers to bool, so two swapped entries would still
    // compile and connect a reward to the wrong flag.
    static constexpr MissionStatics kStatics{&LevelChecked, &SkipLevelBol,   &isdoublereward,
                                             &isrevive,     &isHealthRevive, &isPauseRevive};
};
