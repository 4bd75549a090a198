// The ad controller: start-up, the single instance, banners, the two slots
// and their reloads, interstitials and the rewarded fallback order.

#include <functional>
#include <vector>

#include "AdsFixture.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace adstest {
namespace {

// Gives these tests their own suite name; the late-load tests below build on it too.
class AdControllerTest : public AdsFixture {};

// The simulated SDK answers on later frames, so the load count is still 0 straight after boot and
// reaches 1 per format within three frames. The rewarded interstitial slot stays null because
// start-up requests no ad for it.
TEST_F(AdControllerTest, StartUpConfiguresTheSdkAndLoadsOneOfEachFullScreenFormat) {
    boot();
    EXPECT_EQ(get("primary.loads.rewarded"), "0");  // nothing loads before initialisation completes
    frames(3);
    EXPECT_EQ(get("primary.inits"), "1");
    EXPECT_EQ(get("primary.iosPause"), "true");
    EXPECT_EQ(get("primary.mainThreadEvents"), "true");
    EXPECT_EQ(get("primary.childDirected"), "unspecified");
    EXPECT_EQ(get("primary.testDevices"), std::string("SIMULATOR|") + GoogleAdMobController::kTestDeviceId);
    EXPECT_EQ(get("primary.loads.interstitial"), "1");
    EXPECT_EQ(get("primary.loads.rewarded"), "1");
    EXPECT_EQ(get("primary.keywords.interstitial"), GoogleAdMobController::kRequestKeyword);
    EXPECT_EQ(get("primary.keywords.rewarded"), GoogleAdMobController::kRequestKeyword);
    EXPECT_TRUE(ads().interstitialReady());
    EXPECT_TRUE(ads().rewardedReady());
    EXPECT_EQ(ads().rewardedInterstitialAd, nullptr);
}

// Both singletons are captured first, so the pointer comparisons show that the same objects
// survive a scene change and a reload of the boot scene. The unchanged init and load counts show
// that the duplicate started no SDK and requested no ad before it went.
TEST_F(AdControllerTest, ControllerSurvivesLoadsAndASecondOneDestroysItself) {
    bootAndSettle();
    GoogleAdMobController* first = &ads();
    QuorinAds* second = QuorinAds::instance.get();
    ASSERT_NE(second, nullptr);
    load("VantoraxGameplay");
    EXPECT_EQ(GoogleAdMobController::Instance.get(), first);

    boot();  // the boot scene again: a second controller starts
    frames(2);
    EXPECT_EQ(GoogleAdMobController::Instance.get(), first);
    EXPECT_EQ(QuorinAds::instance.get(), second);
    int controllers = 0;
    // Entries of the component list can be null, so each is checked before the cast.
    for (vx::Component* c : rt_->engine().components())
        if (c && dynamic_cast<GoogleAdMobController*>(c)) ++controllers;
    EXPECT_EQ(controllers, 1);
    EXPECT_EQ(get("primary.inits"), "1");  // the second one set nothing up
    EXPECT_EQ(get("second.inits"), "1");
    EXPECT_EQ(get("primary.loads.rewarded"), "1");
}

// One row of the banner table: the calls in `steps` run in order on the live controller. `banners`
// is the simulator's text, with live banners joined by '|', and `destroyed` counts only banners
// destroyed by the steps.
struct BannerCase {
    const char* name;
    std::vector<void (GoogleAdMobController::*)()> steps;
    const char* banners;  // live banners after the steps
    int destroyed;
};

class BannerTest : public AdsFixture, public ::testing::WithParamInterface<BannerCase> {};

// Example hideHideShow: the first hide destroys the rectangle (1), the second finds none held and
// destroys nothing, and the show creates a new one, giving "rect" and 1. The two top calls share
// one slot, so the adaptive banner destroys the standard one, while the rectangle has a slot of
// its own.
TEST_P(BannerTest, ShowAndHideKeepAtMostOneBannerPerSlot) {
    bootAndSettle();
    // Taken after settling, so that only what the steps destroy is compared.
    const int destroyedBefore = count("primary.destroyed");
    for (auto step : GetParam().steps) (ads().*step)();
    frames(1);
    EXPECT_EQ(get("primary.banners"), GetParam().banners);
    EXPECT_EQ(count("primary.destroyed") - destroyedBefore, GetParam().destroyed);
}

using C = GoogleAdMobController;
// The last argument turns each case name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Banners, BannerTest,
    ::testing::Values(
        BannerCase{"top", {&C::OnShowBannerNormalTop}, "top-standard", 0},
        BannerCase{"topTwice", {&C::OnShowBannerNormalTop, &C::OnShowBannerNormalTop}, "top-standard", 1},
        BannerCase{"adaptiveReplacesStandard",
                   {&C::OnShowBannerNormalTop, &C::ShowBannerAdgameplay},
                   "top-adaptive",
                   1},
        BannerCase{"rectBesideTop",
                   {&C::OnShowBannerNormalTop, &C::OnShowBannerRectangleBottomLeft},
                   "top-standard|rect",
                   0},
        BannerCase{"hideWithNoneHeld", {&C::HideBannerAd, &C::OnHideBannerRectangleBottomLeft}, "", 0},
        BannerCase{"hideTop",
                   {&C::OnShowBannerNormalTop, &C::OnShowBannerRectangleBottomLeft, &C::HideBannerAd},
                   "rect",
                   1},
        BannerCase{"hideHideShow",
                   {&C::OnShowBannerRectangleBottomLeft, &C::OnHideBannerRectangleBottomLeft,
                    &C::OnHideBannerRectangleBottomLeft, &C::OnShowBannerRectangleBottomLeft},
                   "rect",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdControllerTest, BannersUseTheBannerUnitTheirSizesAndPlaces) {
    bootAndSettle();
    ads().ShowBannerAdgameplay();
    ads().OnShowBannerRectangleBottomLeft();
    frames(1);
    const std::vector<vx::sdk::BannerInfo> live = vx::sdk::liveBanners();
    // Fatal on a mismatch, because the lines below index both entries. The adaptive banner comes
    // first, as it was shown first.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].adUnitId, ads().BannerId);
    EXPECT_EQ(live[0].position, vx::sdk::AdPosition::Top);
    EXPECT_EQ(live[0].size.width, 1280);  // full screen width
    EXPECT_EQ(live[1].adUnitId, ads().BannerId);
    EXPECT_EQ(live[1].position, vx::sdk::AdPosition::BottomLeft);
    EXPECT_EQ(live[1].size, vx::sdk::AdSize::mediumRectangle());
    EXPECT_TRUE(live[0].loaded && live[1].loaded);
    EXPECT_EQ(get("primary.keywords.banner"), "");  // a plain request
}

TEST_F(AdControllerTest, RewardedAdClosedOrFailingToShowIsReplaced) {
    bootAndSettle();
    // If that timer were still pending, it could expire between the counts below and upset the
    // comparison of pending timers.
    seconds(1.5);  // past the analytics start-up timer
    struct Case {
        const char* user;
        std::size_t intboolTimers;
    };
    // Both outcomes request a replacement, but only a closed ad starts the Intbool timer. The
    // second pass shows the ad that the first pass loaded, so the order also proves that the
    // replacement can be used.
    for (Case c : {Case{"close", 1}, Case{"failshow", 0}}) {
        SCOPED_TRACE(c.user);
        set("primary.user", c.user);
        // Both baselines are read anew in each pass, because the earlier pass has already added a
        // load.
        const int loads = count("primary.loads.rewarded");
        const std::size_t timers = rt_->engine().pendingTimers();
        ads().ShowRewardedAd();
        frames(1);
        EXPECT_EQ(count("primary.loads.rewarded"), loads + 1);
        EXPECT_EQ(rt_->engine().pendingTimers(), timers + c.intboolTimers);
        frames(1);
        EXPECT_TRUE(ads().rewardedReady());
        seconds(1.1);  // the Intbool timer has run
        EXPECT_EQ(rt_->engine().pendingTimers(), timers);
    }
}

// The old ad is destroyed within the call, before any frame runs. With a 0.5 s latency, 10 frames
// (about 0.17 s) still find the slot empty; 30 more bring the total to about 0.67 s, past the
// answer.
TEST_F(AdControllerTest, RequestingARewardedAdDestroysTheHeldOneAndEmptiesTheSlot) {
    bootAndSettle();
    set("primary.latency", "0.5");
    const int destroyed = count("primary.destroyed");
    ads().RequestAndLoadRewardedAd();
    EXPECT_EQ(count("primary.destroyed"), destroyed + 1);
    EXPECT_EQ(ads().rewardedAd, nullptr);
    frames(10);
    EXPECT_EQ(ads().rewardedAd, nullptr);
    seconds(0.5);
    EXPECT_TRUE(ads().rewardedReady());
}

TEST_F(AdControllerTest, TwoLoadsInFlightKeepOneAdAndDestroyTheOther) {
    bootAndSettle();
    ads().RequestAndLoadRewardedAd();  // destroys the held ad
    ads().RequestAndLoadRewardedAd();  // slot empty: nothing to destroy
    ads().RequestAndLoadInterstitialAd();
    ads().RequestAndLoadInterstitialAd();
    // Read after the requests, so the ads held since start-up, destroyed at once by the first
    // request of each format, are left out. The two counted later are one surplus answer per
    // format.
    const int destroyed = count("primary.destroyed");
    frames(2);
    // The earlier answer of each format is overtaken by the later request and destroyed.
    EXPECT_EQ(count("primary.destroyed"), destroyed + 2);
    EXPECT_TRUE(ads().rewardedReady());
    EXPECT_TRUE(ads().interstitialReady());
}

// ---- loads that answer late ------------------------------------------------------------

// The menu's free cash, watched on the primary network only.
class LateLoadTest : public AdControllerTest {
protected:
    // The second network is switched off before boot, so it has no ad to offer and each payout
    // must come from the primary one. The balance of 100 is written after the menu has loaded; one
    // paid ad makes it 5100, two make it 10100.
    void SetUp() override {
        AdControllerTest::SetUp();
        set("second.fill", "false");
        bootAndSettle();
        load("MainMenu");
        vx::prefs().setInt("TotalCurrency", 100);
    }
    int cash() { return vx::prefs().getInt("TotalCurrency"); }
    // Steps frames until a rewarded ad can be shown, at most `s` seconds.
    bool untilRewardedReady(double s) {
        // Readiness is tested before each frame, so an ad that is already there costs no time. A
        // limit of 2 s allows 120 frames.
        for (int i = 0; i < static_cast<int>(s * 60.0) && !ads().rewardedReady(); ++i) frames(1);
        // Asked again after the loop, so an ad that lands on the very last frame still counts.
        return ads().rewardedReady();
    }
};

TEST_F(LateLoadTest, AReloadLandingBeforeTheMenusNewerRequestDoesNotCostTheNextWatchedAd) {
    set("primary.latency", "1");
    call("MenuManagerScript.GetcashRV");
    seconds(1.1);  // watched and closed: the close-triggered reload is under way
    ASSERT_EQ(cash(), 5100);
    seconds(0.4);
    load("MainMenu");  // the menu asks for its own fresh ad meanwhile
    ASSERT_TRUE(untilRewardedReady(2));
    call("MenuManagerScript.GetcashRV");  // the player takes the first ad that is ready
    seconds(3);
    // 100 plus two payments of 5000. The cleared flag below shows that no reward is left waiting
    // to be paid again.
    EXPECT_EQ(cash(), 10100);
    EXPECT_FALSE(MenuManagerScript::GetFreecash);
    EXPECT_EQ(vx::sdk::toastCount(), 2);
    EXPECT_EQ(count("primary.shows.rewarded"), 2);
}

// A load keeps the latency that was set when it was requested, so the first answer is due at 3 s
// and the second at 0.2 s. The ad shown at about 0.2 s stays up until about 4.2 s. The check at
// about 3.4 s thus falls after the slow answer and before the close.
TEST_F(LateLoadTest, AnOlderRewardedLoadLandingLastNeitherReplacesNorDestroysTheAdOnScreen) {
    set("primary.latency", "3");
    ads().RequestAndLoadRewardedAd();  // a slow answer
    set("primary.latency", "0.2");
    ads().RequestAndLoadRewardedAd();  // the newer request answers first
    ASSERT_TRUE(untilRewardedReady(1));
    // Holding a reference keeps this ad's memory in use, so a different ad can't appear at the
    // same address and pass the comparison below.
    const std::shared_ptr<vx::sdk::RewardedAd> newer = ads().rewardedAd;
    set("primary.latency", "4");  // the viewer answers after the slow load has landed
    // Counted after both manual requests, so the one extra load at the end can only be the request
    // made on close.
    const int loads = count("primary.loads.rewarded");
    call("MenuManagerScript.GetcashRV");
    seconds(3.2);  // the slow answer is in
    EXPECT_TRUE(ads().rewardedAd == newer) << "the slow answer replaced the newer ad";
    seconds(1.5);
    EXPECT_EQ(cash(), 5100);
    EXPECT_EQ(vx::sdk::toastCount(), 1);
    EXPECT_EQ(count("primary.loads.rewarded"), loads + 1);  // the close asked for the next one
}

// The same race for interstitials: the newer ad is shown at about 0.3 s and closes at about 4.3 s,
// while the older answer lands at 3 s, in between.
TEST_F(LateLoadTest, AnOlderInterstitialLoadLandingLastLeavesTheShownOneToCloseAndReload) {
    set("primary.latency", "3");
    ads().RequestAndLoadInterstitialAd();
    set("primary.latency", "0.2");
    ads().RequestAndLoadInterstitialAd();
    seconds(0.3);
    ASSERT_TRUE(ads().interstitialReady());
    const std::shared_ptr<vx::sdk::InterstitialAd> newer = ads().interstitialAd;
    set("primary.latency", "4");
    ads().OnShowInterstitial();
    seconds(3.2);
    EXPECT_TRUE(ads().interstitialAd == newer) << "the slow answer replaced the newer ad";
    // Read at about 3.5 s, while the ad is still on screen, so the request made on close is the
    // one counted next.
    const int loads = count("primary.loads.interstitial");
    seconds(1.5);  // closed: the next one is requested
    EXPECT_EQ(count("primary.loads.interstitial"), loads + 1);
}

// The custom viewer stores the completion callback instead of answering, so the test itself
// decides when the ad ends, whatever the latency.
TEST_F(LateLoadTest, ARequestWhileTheRewardedAdIsOnScreenLetsItFinishAndPayOnce) {
    std::function<void(vx::sdk::ViewerChoice)> finish;
    vx::sdk::setAdViewer([&](const vx::sdk::AdShowing&, std::function<void(vx::sdk::ViewerChoice)> f) {
        finish = std::move(f);
    });
    call("MenuManagerScript.GetcashRV");
    // Showing must have reached the viewer within the call; invoking an empty std::function later
    // would throw.
    ASSERT_TRUE(finish);
    const int destroyed = count("primary.destroyed");
    // The slot is emptied at once, but the ad on screen must live on until its viewer finishes, or
    // the reward would be lost.
    ads().RequestAndLoadRewardedAd();  // e.g. a scene control while the ad plays
    EXPECT_EQ(ads().rewardedAd, nullptr);
    frames(2);
    // By now the fresh ad has landed in the slot. Watching the old one to the end pays 5000 and
    // requests another load, which destroys that fresh ad.
    finish(vx::sdk::ViewerChoice::Watched);
    frames(3);
    EXPECT_EQ(cash(), 5100);
    EXPECT_EQ(vx::sdk::toastCount(), 1);
    // The finished ad, then the fresh one its close replaced.
    EXPECT_EQ(count("primary.destroyed"), destroyed + 2);
    EXPECT_TRUE(ads().rewardedReady());
}

TEST_F(AdControllerTest, FailedLoadsAreNotRetried) {
    set("primary.fill.interstitial", "false");
    set("primary.fill.rewarded", "false");
    // The fill settings come before this call because start-up itself requests the loads.
    bootAndSettle();
    frames(30);
    EXPECT_EQ(get("primary.loads.interstitial"), "1");
    EXPECT_EQ(get("primary.loads.rewarded"), "1");
    EXPECT_EQ(ads().interstitialAd, nullptr);
    EXPECT_EQ(ads().rewardedAd, nullptr);
}

// Plain boot leaves the slot empty for the first call. The analytics event is checked beside the
// show count because it must be logged only for an ad that really appears.
TEST_F(AdControllerTest, InterstitialShowsOnlyWhenLoadedAndIsReplacedOnClose) {
    boot();
    ads().OnShowInterstitial();  // nothing loaded yet
    EXPECT_EQ(get("primary.shows.interstitial"), "0");
    EXPECT_EQ(vx::sdk::analyticsCount("interstitial1_shown"), 0);
    frames(3);

    set("primary.user", "close");
    ads().OnShowInterstitial();
    EXPECT_EQ(get("primary.shows.interstitial"), "1");
    EXPECT_EQ(vx::sdk::analyticsCount("interstitial1_shown"), 1);
    ads().OnShowInterstitial();  // already on screen: the SDK can't show it again
    EXPECT_EQ(get("primary.shows.interstitial"), "1");
    frames(1);  // closed: a new one is requested
    EXPECT_EQ(get("primary.loads.interstitial"), "2");
    // The request went out in the previous frame; its answer needs this one to land.
    frames(1);
    ads().OnShowInterstitial();  // the next pause gets the fresh one
    EXPECT_EQ(get("primary.shows.interstitial"), "2");
    EXPECT_EQ(vx::sdk::analyticsCount("interstitial1_shown"), 2);
}

// Unlike a rewarded ad, an interstitial that fails to show requests no replacement. The used ad
// stays in its slot, so a later show call finds it but leaves the show count at 1.
TEST_F(AdControllerTest, InterstitialThatFailsToShowIsNeitherReplacedNorShownAgain) {
    bootAndSettle();
    set("primary.user", "failshow");
    ads().OnShowInterstitial();
    frames(5);
    EXPECT_EQ(get("primary.loads.interstitial"), "1");
    EXPECT_NE(ads().interstitialAd, nullptr);
    ads().OnShowInterstitial();
    EXPECT_EQ(get("primary.shows.interstitial"), "1");
}

TEST_F(AdControllerTest, PlaceholdersAndTheEmptyRewardedInterstitialSlotShowNothing) {
    bootAndSettle();
    // A live banner is put up first, so the last check can tell that none of the placeholder calls
    // removes or replaces it.
    ads().OnShowBannerNormalTop();
    frames(1);
    ads().ShowRewardedInterstitialAd();
    ads().showAppOpenAD();
    ads().Showopenadp2();
    seconds(2.5);  // P2 has run
    EXPECT_EQ(get("primary.shows.rewardedInterstitial"), "0");
    EXPECT_EQ(get("primary.shows.interstitial"), "0");
    EXPECT_EQ(get("primary.shows.rewarded"), "0");
    EXPECT_EQ(get("primary.banners"), "top-standard");
}

// The second network serves only as a fallback: it shows an ad when the primary has none, and
// never in addition to it.
TEST_F(AdControllerTest, RewardedFallbackOrder) {
    struct Case {
        const char* name;
        bool primaryFill, secondFill;
        int primaryShows, secondShows;
    };
    for (Case c : {Case{"primary ready: the second network is not asked", true, true, 1, 0},
                   Case{"only the second network ready", false, true, 0, 1},
                   Case{"neither ready: nothing is shown", false, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a new runtime and zeroed simulator counters, with the fill settings in
        // place before boot. Rebuilding by hand replaces the fixture made for this test, and the
        // last one is left for the normal TearDown.
        TearDown();
        SetUp();
        set("primary.fill.rewarded", c.primaryFill ? "true" : "false");
        set("second.fill", c.secondFill ? "true" : "false");
        bootAndSettle();
        ads().ShowQuorinAdmobRewarded();
        frames(2);
        EXPECT_EQ(count("primary.shows.rewarded"), c.primaryShows);
        EXPECT_EQ(count("second.shows"), c.secondShows);
    }
}

// Reward rows name their type and flag as text, so the compiler can't notice a renamed flag. The
// fixture's clearing helper skips rows it can't resolve; this test reports them.
TEST_F(AdControllerTest, TheRewardTableResolvesInThisBuild) {
    EXPECT_EQ(vx::ads::unresolvedRewardRows(), std::vector<std::string>{});
}

}  // namespace
}  // namespace adstest
