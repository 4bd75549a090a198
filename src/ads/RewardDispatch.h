#pragma once
// The reward dispatch behind GoogleAdMobController::tohfadedo: one table of
// the game's reward flags, in the order they are granted. Each row names a
// class-wide bool flag of a screen's class and the grant operation to call on
// that class's registered instance (its class-wide `instance`). Rows are
// reached through reflection by name, so the ads code needs no screen headers
// and the screens register nothing. Main thread only.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vx::ads {

struct RewardRow {
    std::string_view type;   // reflected component class, e.g. "GameManager"
    std::string_view flag;   // its class-wide bool, e.g. "isrevive"
    std::string_view grant;  // parameterless operation on its instance, e.g. "GetTimeOnReviv"
};

inline constexpr std::array<RewardRow, 13> kRewardRows{{
    {"MenuManagerScript", "GetFreecash", "GiveCash"},
    {"MenuManagerScript", "iscash", "rewardcash"},
    {"LevelSelection", "LevelUnlockRVbol", "AfterWatchVideo"},
    {"GameManager", "SkipLevelBol", "SkipLevel"},
    {"GameManager", "isdoublereward", "GiveDoubleReward"},
    {"GameManager", "isrevive", "GetTimeOnReviv"},
    {"GameManager", "isHealthRevive", "GetHealthOnRevive"},
    {"GameManager", "isPauseRevive", "GetTimeOnPause"},
    {"GameManagerNew", "SkipLevelBol", "SkipLevel"},
    {"GameManagerNew", "isdoublereward", "GiveDoubleReward"},
    {"GameManagerNew", "isrevive", "GetTimeOnReviv"},
    {"GameManagerNew", "isHealthRevive", "GetHealthOnRevive"},
    {"GameManagerNew", "isPauseRevive", "GetTimeOnPause"},
}};

// Walks the rows in order: a set flag is cleared, then its grant runs on the
// class's registered instance. A flag whose class has no live instance (its
// scene has been left) is cleared and its grant skipped. Flags that are false
// are left alone.
void dispatchRewards();

// Rows that do not resolve (unknown class, no class-wide bool of that name,
// no `instance`, no parameterless grant), each as "Type.flag -> grant: why".
// Empty when the whole table resolves in this build.
std::vector<std::string> unresolvedRewardRows();

}  // namespace vx::ads
