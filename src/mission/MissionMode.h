#pragma once
// What differs between the two mission controllers, as data. GameManager
// (mode 1, "VantoraxGameplay") and GameManagerNew (mode 2, "Vize Vari") run
// the same code with one of these two tables.

#include <array>
#include <string_view>

struct MissionEvents {
    // Followed by the level number.
    std::string_view start, completed, fail;
    // Bare names.
    std::string_view rateus, healthRevive, timeRevive, rewardDoubled, rewardSkipped;
};

struct MissionMode {
    std::string_view progressKey;  // saved key of the newest open level
    // Levels whose target count is the helicopter-hit target.
    std::array<int, 4> heliTargetLevels;
    int heliTargetLevelCount;
    MissionEvents events;
    // Next level: a direct scene load of "Vize Vari" instead of the background
    // load of "VantoraxGameplay".
    bool blockingNextLoad;
    // Resume and skip remove the rectangle banner.
    bool bannerOnResumeAndSkip;
    // Completing level 5 stops its scripted gunfire sound.
    bool level5SoundStep;
    // RunAnimationOnped takes twelve flags (bike rider and new crouch pose too).
    bool twelveFlagPedestrians;

    bool countsHelicopterHits(int level) const {
        for (int i = 0; i < heliTargetLevelCount; ++i)
            if (heliTargetLevels[i] == level) return true;
        return false;
    }
};

inline constexpr MissionMode kMode1{
    "level",
    {13, 19, 24, 29},
    4,
    {"start_levelno_", "completed_levelno_", "fail_lvlno_", "clicked_rateus", "onhealth_revive",
     "time_revive", "reward_doubled", "reward_skipped"},
    false,
    true,
    true,
    false,
};

inline constexpr MissionMode kMode2{
    "level1",
    {8, 11, 24, 0},
    3,
    {"start_levelno_n", "completed_levelno_n", "fail_lvlno_n", "clicked_rateus_n", "onhealth_revive_n",
     "time_revive_n", "reward_doubled_n", "reward_skipped_n"},
    true,
    false,
    false,
    true,
};
