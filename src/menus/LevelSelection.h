#pragma once
// The level lists of the main menu, one per mode: locks, video badges and
// markers from the saved progress, the highlighted level and its description,
// the level start behind a loading screen and the level unlock by rewarded ad.
// Owns the shared current level number that the gameplay scenes read.
//
// Each level button has at least three children: 0 the lock overlay, 1 the
// watch-video badge, 2 the selection highlight. The saved progress of a mode
// ("level" / "level1") is the 0-based index of its newest open level; a value
// outside 0..29 in the store is used clamped (with an error line), so no
// operation reads outside the lists. Main thread only.

#include <vector>

#include "platform/engine/Component.h"

class LevelSelection final : public vx::Component {
    VX_COMPONENT(LevelSelection)
public:
    // The level list of the current menu scene; set when it is enabled.
    static inline vx::Ref<LevelSelection> instance;
    // The current level, 1..30; 0 at application start; survives scene loads.
    static inline int LoadLevel = 0;
    // Reward flag of unlocking a level by a rewarded ad (cleared when the list starts).
    static inline bool LevelUnlockRVbol = false;
    static inline bool LevelUnlockRVbol1 = false;  // unused

    // Per level, in level order: mode 1 lists, then mode 2 lists.
    std::vector<vx::Ref<vx::GameObject>> WatchVideoImg0, WatchVideoImg1;
    std::vector<vx::Ref<vx::GameObject>> LevelBtn, LevelBtn1;
    std::vector<vx::Ref<vx::GameObject>> LevelDescription, LevelDescription1;
    std::vector<vx::Ref<vx::GameObject>> LevelStar, LevelStar1;  // scene data only
    vx::Ref<vx::GameObject> Loading;  // the loading screen shown while a level starts

    void onEnable() override;
    void start() override;

    // Locks, badges and markers of the saved mode's list from its progress.
    void AllLevelButton();
    // Highlights the newest open level.
    void LevelSelectorSetting();
    // Shows the newest open level's description and makes it the current level.
    void CurrentDescriptionSetting();
    void LevelChecker();
    // A level button: `index` is the level number 1..30 (open or not). A number
    // outside the list logs an error and changes nothing.
    void LevelSelected(int index);
    void LevelSelectorCurrentBtn(int a);
    void CurrentDescrition(int a);
    // Shows the loading screen; the mode's gameplay scene loads 4 s later.
    void LevelStartNow();
    void loadlevels();
    // Sets the reward flag and asks the ad controller for a rewarded ad; the
    // reward dispatch calls AfterWatchVideo when it has been earned.
    void LevelUnlockRV();
    void AfterWatchVideo();
    // Opens the next level of the saved mode (nothing once all 30 are open).
    void UnlockLevelOnReward();

    // The saved progress of mode `mode` (its MissionMode::number) clamped to
    // 0..29; an out-of-range saved value logs an error. -1 for a number that
    // is no mode.
    static int savedProgress(int mode);
    // The saved "modeselected".
    static int savedMode();
    // Opens the next level of mode `mode` (nothing once all 30 are open).
    static void unlockInMode(int mode);

    // A mode's level list: its level buttons, rewarded-unlock markers and
    // descriptions (the fields above), and its saved progress.
    struct ModeLists {
        std::vector<vx::Ref<vx::GameObject>>* buttons;
        std::vector<vx::Ref<vx::GameObject>>* markers;
        std::vector<vx::Ref<vx::GameObject>>* descriptions;
        int progress;
    };
    // The lists of mode `mode`; false for a number that is no mode.
    bool listsOf(int mode, ModeLists& out);

private:
    // The lists and progress of the saved mode; false when it is no mode.
    bool modeLists(ModeLists& out) { return listsOf(savedMode(), out); }
};
