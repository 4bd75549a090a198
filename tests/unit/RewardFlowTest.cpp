// Every rewarded button through a simulated ad to its grant, on either
// network; the dispatch's order, its skipped rows, and the failure modes that
// leave a flag set.

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/GameThread.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace adstest {
namespace {

// One row of the reward table as the player reaches it.
struct RewardCase {
    std::size_t row;     // index into kRewardRows
    const char* scene;   // where the button is
    const char* button;  // the operation that sets the flag and asks for an ad
    const char* event;   // analytics event of the grant ("" for none)
    const char* toast;   // toast of the grant ("" for none)
};

const RewardCase kCases[] = {
    {0, "MainMenu", "MenuManagerScript.GetcashRV", "reward_GetCash", "5000$ Added"},
    {1, "MainMenu", "MenuManagerScript.Wvfmoney", "reward_GetCash", "5000$ Added"},
    {2, "MainMenu", "LevelSelection.LevelUnlockRV", "", ""},
    {3, "VantoraxGameplay", "GameManager.SkipLevelRV", "reward_skipped", "Reward Skipped"},
    {4, "VantoraxGameplay", "GameManager.DoubleRewardRV", "reward_doubled", "Reward Doubled"},
    {5, "VantoraxGameplay", "GameManager.OnTimeRevive", "time_revive", "Extra Time Added"},
    {6, "VantoraxGameplay", "GameManager.OnHealthReviveRV", "onhealth_revive", "Health Revive"},
    {7, "VantoraxGameplay", "GameManager.OnPuseTimeRevive", "time_revive", "Extra Time Added"},
    {8, "Vize Vari", "GameManagerNew.SkipLevelRV", "reward_skipped_n", "Reward Skipped"},
    {9, "Vize Vari", "GameManagerNew.DoubleRewardRV", "reward_doubled_n", "Reward Doubled"},
    {10, "Vize Vari", "GameManagerNew.OnTimeRevive", "time_revive_n", "Extra Time Added"},
    {11, "Vize Vari", "GameManagerNew.OnHealthReviveRV", "onhealth_revive_n", "Health Revive"},
    {12, "Vize Vari", "GameManagerNew.OnPuseTimeRevive", "time_revive_n", "Extra Time Added"},
};

enum class Network { Primary, Second };

class RewardFlowTest : public AdsFixture,
                       public ::testing::WithParamInterface<std::tuple<RewardCase, Network>> {};

TEST_P(RewardFlowTest, ButtonReachesItsGrantThroughASimulatedAd) {
    const auto& [c, network] = GetParam();
    vx::prefs().setInt("modeselected", 1);
    if (network == Network::Second) set("primary.fill.rewarded", "false");
    bootAndSettle();
    load(c.scene);
    const int cash = vx::prefs().getInt("TotalCurrency");

    call(c.button);
    EXPECT_TRUE(rewardFlag(c.row));  // set until the reward is earned
    frames(2);

    EXPECT_FALSE(rewardFlag(c.row));
    EXPECT_EQ(count("primary.shows.rewarded"), network == Network::Primary ? 1 : 0);
    EXPECT_EQ(count("second.shows"), network == Network::Second ? 1 : 0);
    if (*c.event) {
        EXPECT_EQ(vx::sdk::analyticsCount(c.event), 1);
    }
    if (*c.toast) {
        EXPECT_EQ(vx::sdk::toastLog(), std::vector<std::string>{c.toast});
    }
    if (c.row <= 1) {
        EXPECT_EQ(vx::prefs().getInt("TotalCurrency"), cash + 5000);
    }
    if (c.row == 2) {
        EXPECT_EQ(vx::prefs().getInt("level"), 1);  // the next level of mode 1 is open
    }
    for (std::size_t other = 0; other < vx::ads::kRewardRows.size(); ++other)
        EXPECT_FALSE(rewardFlag(other)) << other;
}

INSTANTIATE_TEST_SUITE_P(AllRows, RewardFlowTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Network::Primary, Network::Second)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).button;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name +
                                    (std::get<1>(info.param) == Network::Primary ? "_primary" : "_second");
                         });

class RewardDispatchTest : public AdsFixture {};

TEST_F(RewardDispatchTest, DispatchWithNoFlagSetDoesNothing) {
    bootAndSettle();
    load("VantoraxGameplay");
    const std::size_t events = vx::sdk::analyticsLog().size();
    ads().tohfadedo();
    frames(1);
    EXPECT_EQ(vx::sdk::analyticsLog().size(), events);
    EXPECT_EQ(vx::sdk::toastCount(), 0);
}

TEST_F(RewardDispatchTest, TwoFlagsAreGrantedByOneDispatchInTableOrder) {
    bootAndSettle();
    load("VantoraxGameplay");
    GameManager::isrevive = true;  // asked for earlier, when no ad was ready
    call("GameManager.OnHealthReviveRV");
    frames(2);
    EXPECT_FALSE(GameManager::isrevive);
    EXPECT_FALSE(GameManager::isHealthRevive);
    const std::vector<std::string> log = vx::sdk::analyticsLog();
    const auto time = std::find(log.begin(), log.end(), "time_revive");
    const auto health = std::find(log.begin(), log.end(), "onhealth_revive");
    ASSERT_NE(time, log.end());
    ASSERT_NE(health, log.end());
    EXPECT_LT(time, health);
    // Two toasts requested in one frame both show, in order.
    EXPECT_EQ(vx::sdk::toastLog(), (std::vector<std::string>{"Extra Time Added", "Health Revive"}));
}

TEST_F(RewardDispatchTest, AFlagWhoseScreenIsGoneIsClearedWithoutAGrant) {
    bootAndSettle();
    load("VantoraxGameplay");
    set("primary.fill.rewarded", "false");
    set("second.fill", "false");
    ads().RequestAndLoadRewardedAd();
    QuorinAds::instance->isrewardedReady = false;
    frames(2);
    call("GameManager.OnTimeRevive");  // no ad anywhere: the flag stays
    frames(2);
    EXPECT_TRUE(GameManager::isrevive);

    set("primary.fill.rewarded", "true");
    load("MainMenu");  // requests a fresh rewarded ad
    call("MenuManagerScript.GetcashRV");
    frames(2);
    EXPECT_FALSE(GameManager::isrevive);
    EXPECT_EQ(vx::sdk::analyticsCount("time_revive"), 0);
    EXPECT_EQ(vx::sdk::analyticsCount("reward_GetCash"), 1);
    EXPECT_EQ(vx::sdk::toastLog(), std::vector<std::string>{"5000$ Added"});
}

TEST_F(RewardDispatchTest, ARewardEarnedAfterItsSceneWasLeftGrantsNothing) {
    // The player takes the ad's part and finishes it only after the level is gone.
    std::function<void(vx::sdk::ViewerChoice)> finish;
    vx::sdk::setAdViewer([&](const vx::sdk::AdShowing&, std::function<void(vx::sdk::ViewerChoice)> f) {
        finish = std::move(f);
    });
    bootAndSettle();
    load("VantoraxGameplay");
    call("GameManager.OnTimeRevive");
    frames(2);
    ASSERT_TRUE(finish);
    load("Vize Vari");
    finish(vx::sdk::ViewerChoice::Watched);
    frames(3);
    EXPECT_FALSE(GameManager::isrevive);
    EXPECT_EQ(vx::sdk::analyticsCount("time_revive"), 0);
    EXPECT_EQ(vx::sdk::analyticsCount("time_revive_n"), 0);
    EXPECT_EQ(vx::sdk::toastCount(), 0);
}

TEST_F(RewardDispatchTest, PrimaryAdClosedEarlyGrantsNothingAndKeepsTheFlag) {
    set("primary.user", "close");
    bootAndSettle();
    load("VantoraxGameplay");
    call("GameManager.OnTimeRevive");
    frames(3);
    EXPECT_TRUE(GameManager::isrevive);
    EXPECT_EQ(vx::sdk::analyticsCount("time_revive"), 0);
    EXPECT_TRUE(ads().rewardedReady());  // replaced after the close
}

TEST_F(RewardDispatchTest, NoFillOnEitherNetworkLeavesTheFlagSet) {
    set("primary.fill.rewarded", "false");
    set("second.fill", "false");
    bootAndSettle();
    load("Vize Vari");
    call("GameManagerNew.OnPuseTimeRevive");
    frames(5);
    EXPECT_TRUE(GameManagerNew::isPauseRevive);
    EXPECT_EQ(get("primary.shows.rewarded"), "0");
    EXPECT_EQ(get("second.shows"), "0");
    EXPECT_EQ(vx::sdk::toastCount(), 0);
}

// ---- the second network --------------------------------------------------------------

class SecondNetworkTest : public AdsFixture {
protected:
    const std::vector<std::string>& info() { return vx::log::infoLines(); }
};

TEST_F(SecondNetworkTest, StartsLoadsAndReportsInItsLogLines) {
    bootAndSettle();
    EXPECT_TRUE(hasLine(info(), "Quorin Ads initialization complete."));
    EXPECT_TRUE(hasLine(info(), "Loading Ad: Rewarded_Android"));
    EXPECT_TRUE(hasLine(info(), "Ad Loaded: Rewarded_Android"));
    EXPECT_EQ(QuorinAds::instance->_adUnitId, "Rewarded_Android");
    EXPECT_TRUE(QuorinAds::instance->isrewardedReady);
    EXPECT_EQ(get("second.gameId"), QuorinAds::instance->_gameId);
}

TEST_F(SecondNetworkTest, InitialisationFailureIsOnlyLogged) {
    set("second.init", "fail");
    bootAndSettle();
    frames(10);
    EXPECT_TRUE(hasLine(
        info(), "Quorin Ads Initialization Failed: INTERNAL_ERROR - Could not reach the ad network."));
    EXPECT_EQ(get("second.loads"), "0");
    EXPECT_FALSE(QuorinAds::instance->isrewardedReady);
}

TEST_F(SecondNetworkTest, ALoadReportForAnotherUnitDoesNotMakeItReady) {
    bootAndSettle();
    QuorinAds& q = *QuorinAds::instance;
    q.isrewardedReady = false;
    q.OnQuorinAdsAdLoaded("Interstitial_Android");
    EXPECT_FALSE(q.isrewardedReady);
    EXPECT_TRUE(hasLine(info(), "Ad Loaded: Interstitial_Android"));
}

TEST_F(SecondNetworkTest, WhileOfflineEveryLoadFailureStartsTheNextLoad) {
    set("second.fill", "false");
    bootAndSettle();
    const int loads = count("second.loads");
    frames(10);
    EXPECT_GE(count("second.loads"), loads + 9);  // one new load per failure, one failure per frame
    EXPECT_FALSE(QuorinAds::instance->isrewardedReady);
    EXPECT_TRUE(hasLine(
        info(), "Error loading Ad Unit Rewarded_Android: NO_FILL - No fill for ad unit Rewarded_Android."));
}

TEST_F(SecondNetworkTest, ACompletedVideoGrantsAndReloads) {
    set("primary.fill.rewarded", "false");
    bootAndSettle();
    load("VantoraxGameplay");
    const int loads = count("second.loads");
    call("GameManager.DoubleRewardRV");
    frames(2);
    EXPECT_TRUE(hasLine(info(), "Quorin Ads Rewarded Ad Completed"));
    EXPECT_EQ(vx::sdk::analyticsCount("reward_doubled"), 1);
    EXPECT_EQ(count("second.loads"), loads + 1);
    EXPECT_TRUE(QuorinAds::instance->isrewardedReady);
}

TEST_F(SecondNetworkTest, ASkippedOrUnknownVideoGrantsNothingAndIsNotReloaded) {
    for (const char* user : {"skip", "unknown"}) {
        SCOPED_TRACE(user);
        TearDown();
        SetUp();
        set("primary.fill.rewarded", "false");
        set("second.user", user);
        bootAndSettle();
        load("VantoraxGameplay");
        const int loads = count("second.loads");
        call("GameManager.OnTimeRevive");
        frames(3);
        EXPECT_TRUE(GameManager::isrevive);
        EXPECT_EQ(vx::sdk::analyticsCount("time_revive"), 0);
        EXPECT_EQ(count("second.loads"), loads);
        EXPECT_TRUE(QuorinAds::instance->isrewardedReady);  // stale: nothing is loaded any more

        // The next request asks the network to show the same unit again, which it can't.
        call("GameManager.OnTimeRevive");
        frames(2);
        EXPECT_EQ(count("second.shows"), 2);
        EXPECT_TRUE(GameManager::isrevive);
        EXPECT_EQ(linesStartingWith(info(), "Error showing Ad Unit Rewarded_Android: NOT_READY - "), 1);
    }
}

TEST_F(SecondNetworkTest, AVideoThatFailsToShowIsOnlyLogged) {
    set("primary.fill.rewarded", "false");
    set("second.user", "failshow");
    bootAndSettle();
    load("VantoraxGameplay");
    call("GameManager.OnTimeRevive");
    frames(3);
    EXPECT_TRUE(GameManager::isrevive);
    EXPECT_EQ(linesStartingWith(info(), "Error showing Ad Unit Rewarded_Android: VIDEO_PLAYER_ERROR - "), 1);
}

// ---- threads ---------------------------------------------------------------------------

// Stands in for the analytics SDK and notes the thread of every event: each
// grant logs one, so it shows where the grants ran.
class ThreadNotingAnalytics final : public vx::sdk::IAnalyticsSdk {
public:
    void checkAndFixDependenciesAsync(std::function<void(vx::sdk::DependencyStatus)> onDone) override {
        (void)onDone;
    }
    void logEvent(std::string_view name) override {
        std::lock_guard lock(mutex);
        events.emplace_back(name);
        onGameThread.push_back(vx::ads::onGameThread());
    }
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<bool> onGameThread;
};

TEST_F(RewardDispatchTest, CallbacksFromTheSdkThreadsReachTheGameOnlyOnTheMainThread) {
    ThreadNotingAnalytics noting;
    bootAndSettle();
    // As if the ads SDK ignored the request to raise its events on the main
    // thread: load answers, rewards and closes now come on the SDK's thread.
    vx::sdk::ads().setRaiseAdEventsOnMainThread(false);
    load("VantoraxGameplay");
    vx::sdk::setAnalytics(&noting);

    ads().RequestAndLoadRewardedAd();
    frames(2);
    ASSERT_TRUE(ads().rewardedReady());
    set("primary.fill.rewarded", "false");  // the reload after this ad fails
    call("GameManager.OnTimeRevive");       // primary network
    frames(2);
    ASSERT_EQ(ads().rewardedAd, nullptr);
    call("GameManager.OnHealthReviveRV");  // second network, whose listeners always use its thread
    frames(2);
    vx::sdk::setAnalytics(nullptr);

    EXPECT_EQ(noting.events, (std::vector<std::string>{"time_revive", "onhealth_revive"}));
    EXPECT_EQ(noting.onGameThread, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace adstest
