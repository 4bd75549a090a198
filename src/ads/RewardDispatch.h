#pragma once
// The reward dispatch behind GoogleAdMobController::tohfadedo: one table of
// the game's reward flags, in the order they are granted. Each row names a
// class-wide bool flag of a screen's class and the grant operation to call on
// that class's registered instance (its class-wide `instance`). Rows are
// reached through reflection by name, so the ads code needs no screen headers
// and the screens register nothing. Main thread only.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mission/MissionMode.h"

namespace vx {
class Component;
}

namespace vx::ads {

struct RewardRow {
    std::string_view type;   // reflected component class, e.g. "GameManager"
    std::string_view flag;   // its class-wide bool, e.g. "isrevive"
    std::string_view grant;  // parameterless operation on its instance, e.g. "GetTimeOnReviv"
};

// The menus' rows, then each mode's controller with the mission rewards, in
// the order of the mode table.
inline constexpr std::array<RewardRow, 3> kMenuRewardRows{{
    {"MenuManagerScript", "GetFreecash", "GiveCash"},
    {"MenuManagerScript", "iscash", "rewardcash"},
    {"LevelSelection", "LevelUnlockRVbol", "AfterWatchVideo"},
}};
inline constexpr auto kRewardRows = [] {
    std::array<RewardRow, kMenuRewardRows.size() + kModes.size() * kMissionRewards.size()> rows{};
    std::size_t i = 0;
    for (const RewardRow& r : kMenuRewardRows) rows[i++] = r;
    for (const MissionMode& mode : kModes)
        for (const MissionReward& r : kMissionRewards) rows[i++] = {mode.controller, r.flag, r.grant};
    return rows;
}();

// What a reward is still worth when it arrives after the screen that asked for
// it has been left: the part of it that lives in the saved progress (cash, an
// unlock), granted without touching whatever screen is open now. Empty when
// nothing of it outlasts its screen (a revive, extra time).
using LastingGrant = std::function<void()>;

// Records who asked for the reward behind `flag` (one of the table's
// class-wide flags, just set by a rewarded button of `requester`) and what
// the reward is worth once that screen is gone. Main thread.
void claimReward(const bool& flag, const Component& requester, LastingGrant lasting = {});

// Called as a rewarded ad starts showing: the claims made since the last ad
// whose flags are still set are the ones this ad is for; its answer pays them
// even when a screen that starts meanwhile clears their flags. Returns the
// show's number for dispatchRewards.
int coverClaims();
// The number of the latest show (0 before the first).
int latestShow();
// Forgets every claim (a new run of the game starts).
void forgetClaims();

// Walks the rows in order. A row is due when its flag is set, or when its
// claim was covered by `show` (the ad being paid for). A due row's flag is
// cleared, then:
// - when the screen that claimed it has been left (its component is gone or
//   another one is registered now), its lasting grant runs if `show` covered
//   it, else the reward is dropped with a log line: it never reaches a later
//   attempt's clock or health;
// - else its grant runs on the class's registered instance; a class with no
//   live instance gets nothing (a log line says so).
// Flags that are not due are left alone.
void dispatchRewards(int show);

// Rows that do not resolve (unknown class, no class-wide bool of that name,
// no `instance`, no parameterless grant), each as "Type.flag -> grant: why".
// Empty when the whole table resolves in this build.
std::vector<std::string> unresolvedRewardRows();

}  // namespace vx::ads
