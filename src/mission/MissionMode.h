#pragma once
// The game's modes as one table: everything that differs between them is a
// field of a row here, and every caller reads the row instead of testing a
// mode. GameManager (mode 1, "VantoraxGameplay") and GameManagerNew (mode 2,
// "Vize Vari") run the same controller code with their row. A further mode is
// a new row, its controller class and its content (levels with their own
// rules, places).

#include <array>
#include <string_view>

#include "mission/SavedKeys.h"

class MissionController;

struct MissionEvents {
    // Followed by the level number.
    std::string_view start, completed, fail;
    // Bare names.
    std::string_view rateus, healthRevive, timeRevive, rewardDoubled, rewardSkipped;
};

// A reward of the mission controller: its class-wide flag and the grant the
// reward dispatch calls on the controller's instance (one row per mode each).
struct MissionReward {
    std::string_view flag;
    std::string_view grant;
};
inline constexpr std::array<MissionReward, 5> kMissionRewards{{
    {"SkipLevelBol", "SkipLevel"},
    {"isdoublereward", "GiveDoubleReward"},
    {"isrevive", "GetTimeOnReviv"},
    {"isHealthRevive", "GetHealthOnRevive"},
    {"isPauseRevive", "GetTimeOnPause"},
}};

struct MissionMode {
    int number;                   // the saved "modeselected" value of the mode
    std::string_view title;       // its name on its level list and its card in the mode choice
    std::string_view blurb;       // the card's line under the name
    std::string_view cardArt;     // the card's picture
    int levelsPanel;              // the main menu's panel (uiPanel index) of its level list
    std::string_view scene;       // its gameplay scene
    std::string_view controller;  // its mission controller class (bindings, reward rows)
    // The controller class's registered instance (its class-wide `instance`), or null.
    MissionController* (*controllerInstance)();
    std::string_view contentFile;  // its levels, under the content folder
    std::string_view placesFile;   // the places its levels are played in, likewise
    std::string_view progressKey;  // saved key of the newest open level
    MissionEvents events;          // analytics events of its levels

    // Level start (the objective's target count): levels whose target is the
    // helicopter-hit target rather than the kill target.
    std::array<int, 4> heliTargetLevels;
    int heliTargetLevelCount;
    // RunAnimationOnped takes twelve flags (bike rider and new crouch pose too).
    bool twelveFlagPedestrians;

    // Level end.
    // Next level: a direct scene load instead of the background load.
    bool blockingNextLoad;
    // Resume and skip remove the rectangle banner.
    bool bannerOnResumeAndSkip;
    // Completing level 5 stops its scripted gunfire sound.
    bool level5SoundStep;

    // Framework hooks: a head hit of the player plays the headshot sound.
    bool headshotSound;

    // Hit resolution: the final helicopter hit's camera target rides the hit
    // node's parent instead of the node itself.
    bool camTargetOnHitParent;

    bool countsHelicopterHits(int level) const {
        for (int i = 0; i < heliTargetLevelCount; ++i)
            if (heliTargetLevels[i] == level) return true;
        return false;
    }
};

// The classes' `instance` (ActiveController.cpp).
MissionController* gameManagerInstance();
MissionController* gameManagerNewInstance();

inline constexpr std::array<MissionMode, 2> kModes{{
    {
        .number = 1,
        .title = "CONTRACTS",
        .blurb = "30 missions in the countryside",
        .cardArt = "gun_0",
        .levelsPanel = 2,
        .scene = "VantoraxGameplay",
        .controller = "GameManager",
        .controllerInstance = &gameManagerInstance,
        .contentFile = "levels/mode1.json",
        .placesFile = "places/mode1.json",
        .progressKey = keys::level,
        .events = {"start_levelno_", "completed_levelno_", "fail_lvlno_", "clicked_rateus", "onhealth_revive",
                   "time_revive", "reward_doubled", "reward_skipped"},
        .heliTargetLevels = {13, 19, 24, 29},
        .heliTargetLevelCount = 4,
        .twelveFlagPedestrians = false,
        .blockingNextLoad = false,
        .bannerOnResumeAndSkip = true,
        .level5SoundStep = true,
        .headshotSound = true,
        .camTargetOnHitParent = false,
    },
    {
        .number = 2,
        .title = "CITY STRIKE",
        .blurb = "30 missions in the city streets",
        .cardArt = "gun_3",
        .levelsPanel = 6,
        .scene = "Vize Vari",
        .controller = "GameManagerNew",
        .controllerInstance = &gameManagerNewInstance,
        .contentFile = "levels/mode2.json",
        .placesFile = "places/mode2.json",
        .progressKey = keys::level1,
        .events = {"start_levelno_n", "completed_levelno_n", "fail_lvlno_n", "clicked_rateus_n",
                   "onhealth_revive_n", "time_revive_n", "reward_doubled_n", "reward_skipped_n"},
        .heliTargetLevels = {8, 11, 24, 0},
        .heliTargetLevelCount = 3,
        .twelveFlagPedestrians = true,
        .blockingNextLoad = true,
        .bannerOnResumeAndSkip = false,
        .level5SoundStep = false,
        .headshotSound = false,
        .camTargetOnHitParent = true,
    },
}};
inline constexpr const MissionMode& kMode1 = kModes[0];
inline constexpr const MissionMode& kMode2 = kModes[1];

// The mode whose gameplay scene is `scene`, or null.
const MissionMode* modeOfScene(std::string_view scene);
// The mode saved as "modeselected" = `number`, or null.
const MissionMode* modeNumbered(int number);
// The mode whose rules apply now: the one whose gameplay scene is active, else
// mode 1 (reports outside a gameplay scene go to the mode-1 controller).
const MissionMode& activeMode();
