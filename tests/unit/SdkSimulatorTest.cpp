// The simulated SDKs: timing in engine frames, fill and user choices, error
// injection, threads, records and the console's settings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/PhoneBridge.h"
#include "platform/sdk/SecondAdNetwork.h"
#include "platform/sdk/Simulators.h"

namespace vx::sdk {
namespace {

// Simulated seconds per frame. Sixty steps make one second, and because the clock adds them up in
// floating point, a total such as 30 steps can miss 0.5 by a rounding error.
constexpr double kFrame = 1.0 / 60.0;

// Drives the simulators by hand: no engine loop runs, so time passes only when a test ticks. The
// simulators and the main-thread queue are shared by the whole process, which is why both are
// cleared around every test.
class SdkSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first drops the answers still waiting, so that they can't post more work; the
        // drain then runs out whatever an earlier test had already posted.
        resetSimulators();
        MainThreadQueue::instance().drain();
    }
    void TearDown() override {
        // Cleared while the fixture still exists, because the recorders below capture `this` and
        // write to `events_`.
        resetSimulators();
        MainThreadQueue::instance().drain();
    }

    // One frame as the frame driver runs it: the SDK tick, then the engine's
    // main-thread queue.
    void frame() {
        // The clock moves before the tick, so the first frame of a test is at 1/60 s, not at 0.
        now_ += kFrame;
        tick(now_);
        // Draining after the tick lets work that a callback posts in this frame reach the main
        // thread in the same frame. The other way round it would arrive one frame late.
        MainThreadQueue::instance().drain();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The ASSERT leaves only this helper, not the calling test: a refused setting is reported with
    // its error text and the test carries on with the old value. Paths are given without the
    // "sdk." that the error messages put in front.
    void set(std::string_view path, std::string_view value) {
        std::string error;
        ASSERT_TRUE(setSetting(path, value, error)) << error;
    }
    std::string get(std::string_view path) {
        std::string out;
        EXPECT_TRUE(getSetting(path, out)) << path;
        return out;
    }

    // Needs a latency of at most one frame: the callback writes to the local `held`, so the answer
    // has to arrive before this returns. With fill off the result is null, so callers assert it
    // before use.
    std::shared_ptr<RewardedAd> loadedRewarded() {
        std::shared_ptr<RewardedAd> held;
        ads().loadRewarded("rewarded-unit", {}, [&](std::shared_ptr<RewardedAd> ad, auto) { held = ad; });
        frame();
        return held;
    }
    // Same rule as loadedRewarded(): the single frame must bring the answer, since `held` is a
    // local.
    std::shared_ptr<InterstitialAd> loadedInterstitial() {
        std::shared_ptr<InterstitialAd> held;
        ads().loadInterstitial("interstitial-unit", {},
                               [&](std::shared_ptr<InterstitialAd> ad, auto) { held = ad; });
        frame();
        return held;
    }
    // Subscribes every event of `ad`; names land in `events_` (written on the
    // SDK thread, read after the tick's handshake).
    void record(FullScreenAd& ad) {
        // Handlers have to be in place before the frame that follows show(), because that frame
        // raises the events.
        ad.onAdFullScreenContentOpened += [this] { events_.push_back("opened"); };
        ad.onAdImpressionRecorded += [this] { events_.push_back("impression"); };
        ad.onAdPaid += [this](const AdValue&) { events_.push_back("paid"); };
        ad.onAdFullScreenContentClosed += [this] { events_.push_back("closed"); };
        // The error code becomes part of the entry, e.g. "failed:1", so one comparison of
        // `events_` checks both the order and the code.
        ad.onAdFullScreenContentFailed +=
            [this](const AdError& e) { events_.push_back("failed:" + std::to_string(e.code)); };
    }
    // Writes to the same list as record(), which lets a test check that the reward comes before
    // "closed".
    RewardCallback rewardRecorder() {
        return [this](const Reward&) { events_.push_back("reward"); };
    }

    // Simulated time in seconds, as passed to tick(). Tests that measure a latency after a reset
    // set it back to 0 themselves; resetSimulators() can't reach it.
    double now_ = 0.0;
    // The thread that builds the fixture also runs the test body and drains the queue, so this is
    // the game's thread in the comparisons below.
    const std::thread::id main_ = std::this_thread::get_id();
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

// ---- timing and threads ----------------------------------------------------------

TEST_F(SdkSimulatorTest, LoadAnswersOnTheFirstFrameAtOrAfterItsLatency) {
    struct Case {
        const char* latency;
        int frame;  // 1-based frame of the answer, 60 frames a second
    };
    // The expected frame is latency times 60, rounded up, and at least 1: 0.5 gives 30, while 0.51
    // gives 30.6 and so 31. A latency of 0 still waits for the next tick instead of answering
    // inside the load call.
    for (Case c : {Case{"0", 1}, Case{"0.5", 30}, Case{"1", 60}, Case{"0.51", 31}}) {
        SCOPED_TRACE(c.latency);
        resetSimulators();
        now_ = 0.0;
        set("primary.latency", c.latency);
        int answers = 0;
        ads().loadInterstitial("unit", {}, [&](auto, auto) { ++answers; });
        int answeredAt = 0;
        // Stops at the first answer and gives up after 120 frames, twice the longest latency in
        // the table. If no answer came, `answeredAt` stays 0 and matches no row.
        for (int f = 1; f <= 120 && answeredAt == 0; ++f) {
            frame();
            if (answers > 0) answeredAt = f;
        }
        EXPECT_EQ(answeredAt, c.frame);
        EXPECT_EQ(answers, 1);
    }
}

TEST_F(SdkSimulatorTest, CallbacksRunOnTheSdkThreadAndReachTheGameOnlyThroughTheQueue) {
    // A default-constructed id stands for no thread, so comparing with `std::thread::id()` below
    // tells whether the callback ran at all.
    std::thread::id callbackThread, gameThread;
    bool sdkThreadSeen = false;
    bool granted = false;
    ads().loadRewarded("unit", {}, [&](std::shared_ptr<RewardedAd> ad, auto) {
        callbackThread = std::this_thread::get_id();
        sdkThreadSeen = isSdkThread();
        // `ad` is captured by value to keep the ad alive after the callback returns; the other
        // captures are locals of the test, which are still there when it drains the queue.
        MainThreadQueue::instance().post([&, ad] {
            gameThread = std::this_thread::get_id();
            granted = ad != nullptr;
        });
    });
    // Ticks without frame(), because frame() would drain the queue at once and hide the state in
    // between that the next checks look at.
    tick(now_ += kFrame);
    EXPECT_NE(callbackThread, std::thread::id());
    EXPECT_NE(callbackThread, main_);
    EXPECT_TRUE(sdkThreadSeen);
    EXPECT_EQ(MainThreadQueue::instance().pending(), 1u);
    EXPECT_FALSE(granted);  // nothing reaches the game before the engine drains its queue
    MainThreadQueue::instance().drain();
    EXPECT_TRUE(granted);
    EXPECT_EQ(gameThread, main_);
}

TEST_F(SdkSimulatorTest, MainThreadEventsWaitForTheQueueButInitialisationStaysOnTheSdkThread) {
    ads().setRaiseAdEventsOnMainThread(true);
    std::thread::id initThread, loadThread, executorThread;
    // The initialisation callback is not moved to the queue by the setting above. Code in it that
    // needs the main thread has to ask for it with runOnMainThread(), as here.
    ads().initialize([&](const InitializationStatus&) {
        initThread = std::this_thread::get_id();
        ads().runOnMainThread([&] { executorThread = std::this_thread::get_id(); });
    });
    ads().loadInterstitial("unit", {}, [&](auto, auto) { loadThread = std::this_thread::get_id(); });
    tick(now_ += kFrame);
    EXPECT_NE(initThread, std::thread::id());
    EXPECT_NE(initThread, main_);
    EXPECT_EQ(loadThread, std::thread::id());  // handed to the queue, not yet run
    // The two entries are the load's answer and the function given to runOnMainThread(). The
    // initialisation callback is not among them, as it already ran during the tick.
    EXPECT_EQ(MainThreadQueue::instance().pending(), 2u);
    MainThreadQueue::instance().drain();
    EXPECT_EQ(loadThread, main_);
    EXPECT_EQ(executorThread, main_);
}

// ---- primary SDK: loads, shows, banners ------------------------------------------

TEST_F(SdkSimulatorTest, FillSettingDecidesEachFormatsLoad) {
    enum class Kind { Banner, Interstitial, Rewarded };
    struct Case {
        const char* setting;
        Kind kind;
    };
    for (Case c :
         {Case{"primary.fill.banner", Kind::Banner}, Case{"primary.fill.interstitial", Kind::Interstitial},
          Case{"primary.fill.rewarded", Kind::Rewarded}}) {
        // The reset in each pass puts the other formats back to their default fill, so only the
        // setting under test can change the result.
        for (bool fill : {true, false}) {
            SCOPED_TRACE(std::string(c.setting) + (fill ? " true" : " false"));
            resetSimulators();
            set(c.setting, fill ? "true" : "false");
            int loaded = 0;
            // -1 means that no error arrived. With fill on it must stay so, which also catches a
            // load that reports both an ad and an error.
            int errorCode = -1;
            // Declared outside the switch so that the view is still held when its load answers and
            // when the list of live banners is read.
            std::shared_ptr<BannerView> banner;
            switch (c.kind) {
                case Kind::Banner:
                    banner = ads().createBanner("b", AdSize::banner(), AdPosition::Top);
                    // A banner reports through events on the view, not through a callback passed
                    // to the load, so the handlers are attached before loadAd().
                    banner->onBannerAdLoaded += [&] { ++loaded; };
                    banner->onBannerAdLoadFailed += [&](const LoadAdError& e) { errorCode = e.code; };
                    banner->loadAd({});
                    break;
                case Kind::Interstitial:
                    ads().loadInterstitial("i", {}, [&](std::shared_ptr<InterstitialAd> ad, auto error) {
                        if (ad) ++loaded;
                        if (error) errorCode = error->code;
                    });
                    break;
                case Kind::Rewarded:
                    ads().loadRewarded("r", {}, [&](std::shared_ptr<RewardedAd> ad, auto error) {
                        if (ad) ++loaded;
                        if (error) errorCode = error->code;
                    });
                    break;
            }
            frame();
            EXPECT_EQ(loaded, fill ? 1 : 0);
            EXPECT_EQ(errorCode, fill ? -1 : 3);  // 3: no fill
            if (banner) {
                // A banner whose load failed still counts as live and differs only in its `loaded`
                // flag. The size is asserted first because the next line indexes the list.
                ASSERT_EQ(liveBanners().size(), 1u);
                EXPECT_EQ(liveBanners()[0].loaded, fill);
            }
        }
    }
}

// The choices differ in the reward alone: "watch" and "close" raise the same events otherwise, and
// the reward comes before "closed". A failed show raises none of them, not even "opened".
TEST_F(SdkSimulatorTest, RewardedUserChoiceDecidesRewardAndClose) {
    struct Case {
        const char* user;
        Events events;
    };
    for (const Case& c :
         {Case{"watch", {"opened", "impression", "paid", "reward", "closed"}},
          Case{"close", {"opened", "impression", "paid", "closed"}}, Case{"failshow", {"failed:0"}}}) {
        SCOPED_TRACE(c.user);
        resetSimulators();
        events_.clear();
        set("primary.user", c.user);
        auto ad = loadedRewarded();
        ASSERT_TRUE(ad);
        record(*ad);
        EXPECT_TRUE(ad->canShowAd());
        ad->show(rewardRecorder());
        // The ad is used up by the call to show() itself, one frame before its first event.
        EXPECT_FALSE(ad->canShowAd());
        EXPECT_TRUE(events_.empty());  // answers come with the next frame
        frame();
        EXPECT_EQ(events_, c.events);
        // Shows are counted when asked for, so the "failshow" row also gives 1.
        EXPECT_EQ(get("primary.shows.rewarded"), "1");
    }
}

TEST_F(SdkSimulatorTest, InterstitialShowsOnceAndNeverEarnsAReward) {
    set("primary.user", "watch");
    auto ad = loadedInterstitial();
    ASSERT_TRUE(ad);
    record(*ad);
    ad->show();
    ad->show();  // already shown
    frame();
    // The second show() is not swallowed: it reports code 1 after the first showing has closed,
    // unlike code 0 for a showing that fails by the user setting. Both calls count as shows, hence
    // 2 shows for 1 load.
    EXPECT_EQ(events_, (Events{"opened", "impression", "paid", "closed", "failed:1"}));
    EXPECT_EQ(get("primary.shows.interstitial"), "2");
    EXPECT_EQ(get("primary.loads.interstitial"), "1");
}

TEST_F(SdkSimulatorTest, DestroyedAdRaisesNothingMoreAndCountsOnce) {
    set("primary.latency", "0.5");
    std::shared_ptr<InterstitialAd> ad;
    ads().loadInterstitial("unit", {}, [&](std::shared_ptr<InterstitialAd> a, auto) { ad = a; });
    // 0.5 s is 30 frames, so the load answers on the last of these.
    frames(30);
    ASSERT_TRUE(ad);
    record(*ad);
    ad->show();
    // The latency delays a showing's events too. Destroying the ad after 10 of the 30 frames
    // catches them still waiting, and the 40 frames after that run well past the moment they were
    // due.
    frames(10);
    ad->destroy();
    ad->destroy();  // harmless
    frames(40);
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(ad->canShowAd());
    EXPECT_EQ(get("primary.destroyed"), "1");
}

TEST_F(SdkSimulatorTest, BannersAreListedByPlaceAndSizeUntilDestroyed) {
    auto top = ads().createBanner("b", AdSize::banner(), AdPosition::Top);
    // kFullWidth is replaced by the screen's width when the size is made, and the height is then
    // held between 50 and 90.
    auto adaptive = ads().createBanner("b", AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
                                       AdPosition::Top);
    auto rect = ads().createBanner("b", AdSize::mediumRectangle(), AdPosition::BottomLeft);
    // Names are joined with '|' in order of creation. A standard and an adaptive banner can share
    // the top place and are listed separately.
    EXPECT_EQ(get("primary.banners"), "top-standard|top-adaptive|rect");
    EXPECT_EQ(adaptive->size().width, vx::app().screenWidth);
    EXPECT_GE(adaptive->size().height, 50);
    EXPECT_LE(adaptive->size().height, 90);

    top->destroy();
    top->destroy();
    EXPECT_TRUE(top->isDestroyed());
    EXPECT_EQ(get("primary.banners"), "top-adaptive|rect");
    // Hiding is not destroying: the banner keeps its entry, second after the adaptive one, and
    // only its flag changes.
    rect->hide();
    auto live = liveBanners();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_TRUE(live[1].hidden);
    rect->destroy();
    EXPECT_EQ(get("primary.banners"), "top-adaptive");
    // Three banners were made and two destroyed; the repeated destroy() on `top` adds nothing to
    // the count.
    EXPECT_EQ(get("primary.destroyed"), "2");
    EXPECT_EQ(bannerName(AdSize::mediumRectangle(), AdPosition::Top), "rect-top");
}

TEST_F(SdkSimulatorTest, ViewerCanKeepTheAdOnScreenUntilThePlayerActs) {
    std::function<void(ViewerChoice)> finish;
    AdShowing shown;
    // The viewer takes the place of the "primary.user" setting. Keeping `done` instead of calling
    // it leaves the ad open, however many frames go by.
    setAdViewer([&](const AdShowing& ad, std::function<void(ViewerChoice)> done) {
        shown = ad;
        finish = std::move(done);
    });
    auto ad = loadedRewarded();
    ASSERT_TRUE(ad);
    record(*ad);
    ad->show(rewardRecorder());
    frames(5);
    // The events of the ad appearing don't wait for the player; the reward and the close do.
    EXPECT_EQ(events_, (Events{"opened", "impression", "paid"}));
    EXPECT_EQ(shown.format, AdShowing::Format::Rewarded);
    EXPECT_EQ(shown.adUnitId, "rewarded-unit");
    ASSERT_TRUE(finish);
    finish(ViewerChoice::Watched);
    finish(ViewerChoice::Watched);  // a second answer is ignored
    frame();
    EXPECT_EQ(events_, (Events{"opened", "impression", "paid", "reward", "closed"}));
}

TEST_F(SdkSimulatorTest, RequestsRecordConfigurationAndKeywords) {
    RequestConfiguration config;
    config.testDeviceIds = {RequestConfiguration::kSimulatorDeviceId, "0123456789ABCDEF0123456789ABCDEF"};
    ads().setRequestConfiguration(config);
    ads().setiOSAppPauseOnBackground(true);
    // Keywords and load counts are recorded when the request is made, so the checks below can read
    // them before any frame has run.
    ads().loadRewarded("r", AdRequest::Builder().addKeyword("sniper").build(), nullptr);
    EXPECT_EQ(get("primary.testDevices"), "SIMULATOR|0123456789ABCDEF0123456789ABCDEF");
    // The configuration above leaves the child-directed choice unset, and that reads back as
    // "unspecified".
    EXPECT_EQ(get("primary.childDirected"), "unspecified");
    EXPECT_EQ(get("primary.iosPause"), "true");
    EXPECT_EQ(get("primary.keywords.rewarded"), "sniper");
    EXPECT_EQ(get("primary.loads.rewarded"), "1");
    frame();  // a load without a callback is harmless
}

// ---- second network ---------------------------------------------------------------

class SdkSecondNetworkTest : public SdkSimulatorTest {
protected:
    // Runs one frame itself, so the answer is already in `events_` on return: "init", or
    // "initfail:" with the error's name.
    void initialise() {
        secondNetwork().initialize("game", true,
                                   {[this] { events_.push_back("init"); },
                                    [this](InitializationError e, const std::string&) {
                                        events_.push_back(std::string("initfail:") + errorName(e));
                                    }});
        frame();
    }
    LoadListener loadListener() {
        return {[this](const std::string& unit) { events_.push_back("loaded:" + unit); },
                [this](const std::string& unit, LoadError e, const std::string& message) {
                    // Messages are checked only for having text and are left out of the entry, so
                    // the tests compare the kind of error and not its wording.
                    EXPECT_FALSE(message.empty());
                    events_.push_back("loadfail:" + unit + ":" + errorName(e));
                }};
    }
    // The members are filled by position: failure, start, click, completion. Start and click have
    // the same signature, so swapping them would still compile and only the recorded names would
    // show it.
    ShowListener showListener() {
        return {[this](const std::string&, ShowError e, const std::string&) {
                    events_.push_back(std::string("showfail:") + errorName(e));
                },
                [this](const std::string&) { events_.push_back("start"); },
                [this](const std::string&) { events_.push_back("click"); },
                [this](const std::string&, ShowCompletionState s) {
                    events_.push_back(std::string("complete:") + completionStateName(s));
                }};
    }
};

TEST_F(SdkSecondNetworkTest, UserChoiceDecidesTheCompletionState) {
    struct Case {
        const char* user;
        Events events;
    };
    // "start" belongs to a video that really plays, so a failed show has neither a start nor a
    // completion. A skipped or unknown ending is still a completion and is told apart only by its
    // state.
    for (const Case& c :
         {Case{"complete", {"start", "complete:COMPLETED"}}, Case{"skip", {"start", "complete:SKIPPED"}},
          Case{"unknown", {"start", "complete:UNKNOWN"}},
          Case{"failshow", {"showfail:VIDEO_PLAYER_ERROR"}}}) {
        SCOPED_TRACE(c.user);
        resetSimulators();
        events_.clear();
        set("second.user", c.user);
        initialise();
        secondNetwork().load("Rewarded_Android", loadListener());
        frame();
        EXPECT_EQ(events_, (Events{"init", "loaded:Rewarded_Android"}));
        events_.clear();
        secondNetwork().show("Rewarded_Android", showListener());
        frame();
        EXPECT_EQ(events_, c.events);
        EXPECT_EQ(get("second.loads"), "1");
        EXPECT_EQ(get("second.shows"), "1");
    }
}

TEST_F(SdkSecondNetworkTest, ShowUsesTheLoadedAdUp) {
    initialise();
    secondNetwork().load("Rewarded_Android", loadListener());
    secondNetwork().load("Other", loadListener());
    frame();
    // Uses up the ad of this unit alone; "Other" stays loaded and is what "second.ready" lists at
    // the end.
    secondNetwork().show("Rewarded_Android", showListener());
    frame();
    events_.clear();
    secondNetwork().show("Rewarded_Android", showListener());  // not loaded again
    frame();
    EXPECT_EQ(events_, (Events{"showfail:NOT_READY"}));
    EXPECT_EQ(get("second.ready"), "Other");
}

TEST_F(SdkSecondNetworkTest, FailuresAreReportedWithTheirKinds) {
    set("second.init", "fail");
    initialise();
    EXPECT_FALSE(secondNetwork().isInitialized());
    // Both calls still answer after a failed initialisation, in the order they were made. The show
    // reports NOT_INITIALIZED, not NOT_READY, so the missing initialisation outranks the missing
    // ad.
    secondNetwork().load("Rewarded_Android", loadListener());
    secondNetwork().show("Rewarded_Android", showListener());
    frame();
    EXPECT_EQ(events_, (Events{"initfail:INTERNAL_ERROR", "loadfail:Rewarded_Android:INITIALIZE_FAILED",
                               "showfail:NOT_INITIALIZED"}));

    // The reset brings "second.init" back to "ok". With fill off the network then starts normally
    // and the load is the first step to fail.
    resetSimulators();
    events_.clear();
    set("second.fill", "false");
    initialise();
    EXPECT_TRUE(secondNetwork().isInitialized());
    secondNetwork().load("Rewarded_Android", loadListener());
    frame();
    EXPECT_EQ(events_, (Events{"init", "loadfail:Rewarded_Android:NO_FILL"}));
}

// ---- consent -------------------------------------------------------------------------

class SdkConsentTest : public SdkSimulatorTest {
protected:
    // Runs update, load and show, one step a frame, stopping at the first
    // error; returns the steps that answered, e.g. "update", "load:err3".
    Events runFlow() {
        Events steps;
        auto note = [&steps](const char* step, const std::optional<FormError>& e) {
            // An error adds its code to the step's name: a load that fails with code 3 is noted as
            // "load:err3", a success simply as "load".
            steps.push_back(e ? std::string(step) + ":err" + std::to_string(e->errorCode) : step);
            if (e) {
                EXPECT_FALSE(e->message.empty());
            }
        };
        ConsentRequestParameters params;
        // These two debug settings have no effect on the steps; they are read back through
        // "consent.geography" and "consent.testDevices".
        params.consentDebugSettings.debugGeography = DebugGeography::EEA;
        params.consentDebugSettings.testDeviceHashedIds = {"ABCDEF0123456789ABCDEF0123456789"};
        consent().update(params, [&](std::optional<FormError> e) { note("update", e); });
        frame();
        // back() needs an element, so the update has to have answered within the frame above.
        if (steps.back() != "update") return steps;
        std::shared_ptr<ConsentForm> form;
        consent().loadForm([&](std::shared_ptr<ConsentForm> f, std::optional<FormError> e) {
            form = f;
            note("load", e);
        });
        frame();
        // A failed load hands over no form; its error is already in `steps` by now.
        if (!form) return steps;
        form->show([&](std::optional<FormError> e) { note("show", e); });
        frame();
        return steps;
    }
};

TEST_F(SdkConsentTest, StatusIsReportedAndTheFormRecordsTheUsersAnswer) {
    set("consent.status", "required");
    EXPECT_FALSE(consent().isConsentFormAvailable());  // not before an update
    // The form moves the status from required to obtained because "consent.afterForm" is left at
    // its default, and having been shown doesn't make the form unavailable.
    EXPECT_EQ(runFlow(), (Events{"update", "load", "show"}));
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(consent().isConsentFormAvailable());
    EXPECT_EQ(get("consent.formsLoaded"), "1");
    EXPECT_EQ(get("consent.formsShown"), "1");
    EXPECT_EQ(get("consent.geography"), "eea");
    EXPECT_EQ(get("consent.testDevices"), "ABCDEF0123456789ABCDEF0123456789");

    resetSimulators();
    set("consent.status", "required");
    set("consent.afterForm", "required");
    // With "consent.afterForm" set to required the form is shown as before, but the status stays
    // where it was.
    runFlow();
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Required);
    // Forgets both the status and the form's availability, so a new update is needed before a form
    // is reported again.
    consent().reset();
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(consent().isConsentFormAvailable());
}

TEST_F(SdkConsentTest, EachInjectedErrorStopsAtItsStepAndLeavesTheStatus) {
    struct Case {
        const char* error;
        const char* formAvailable;
        Events steps;
    };
    // The last row injects no error: the update succeeds and the load fails by itself with code 3,
    // as there is no form to load. An injected load error has code 1 instead.
    for (const Case& c :
         {Case{"update", "true", {"update:err2"}}, Case{"load", "true", {"update", "load:err1"}},
          Case{"show", "true", {"update", "load", "show:err1"}},
          Case{"none", "false", {"update", "load:err3"}}}) {
        SCOPED_TRACE(c.error);
        resetSimulators();
        set("consent.status", "required");
        set("consent.error", c.error);
        set("consent.formAvailable", c.formAvailable);
        EXPECT_EQ(runFlow(), c.steps);
        EXPECT_EQ(get("consent.status"), "required");
    }
}

TEST_F(SdkConsentTest, AFormCanBeShownOnlyOnce) {
    std::shared_ptr<ConsentForm> form;
    consent().update({}, nullptr);
    frame();
    consent().loadForm([&](std::shared_ptr<ConsentForm> f, auto) { form = f; });
    frame();
    ASSERT_TRUE(form);
    std::optional<FormError> second;
    form->show(nullptr);
    // Called before the first show has answered, so it is the call to show() that uses the form
    // up, not its completion.
    form->show([&](std::optional<FormError> e) { second = e; });
    frame();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->errorCode, 3);
}

// ---- analytics -------------------------------------------------------------------

TEST_F(SdkSimulatorTest, DependencyCheckReportsTheConfiguredStatusOnTheSdkThread) {
    set("analytics.dependencies", "unavailable-missing");
    // Starts at a value other than the expected one, so a callback that never ran would fail the
    // check.
    DependencyStatus status = DependencyStatus::Available;
    bool onSdkThread = false;
    analytics().checkAndFixDependenciesAsync([&](DependencyStatus s) {
        status = s;
        onSdkThread = isSdkThread();
    });
    frame();
    EXPECT_EQ(status, DependencyStatus::UnavailableMissing);
    EXPECT_STREQ(dependencyStatusName(status), "unavailable-missing");
    EXPECT_TRUE(onSdkThread);
}

TEST_F(SdkSimulatorTest, AnalyticsKeepsValidEventsOldestFirstWithCounts) {
    // Two different names are valid, one of them logged twice; digits are allowed after the first
    // character. Rejected are a leading digit, a space, the empty name and the 41 characters
    // below, which makes the 4 checked at the end.
    for (const char* e :
         {"start_levelno_7", "interstitial1_shown", "start_levelno_7", "1bad", "has space", ""})
        analytics().logEvent(e);
    analytics().logEvent(std::string(41, 'a'));
    std::string out;
    ASSERT_TRUE(getRecord("analytics.log", out));
    EXPECT_EQ(out, "start_levelno_7|interstitial1_shown|start_levelno_7");
    ASSERT_TRUE(getRecord("analytics.count.start_levelno_7", out));
    EXPECT_EQ(out, "2");
    ASSERT_TRUE(getRecord("analytics.count.never_logged", out));
    EXPECT_EQ(out, "0");
    EXPECT_EQ(get("analytics.rejected"), "4");
    // A valid name that was never logged has a count of 0, but an empty name is no record at all
    // and the lookup fails.
    EXPECT_FALSE(getRecord("analytics.count.", out));
}

// ---- phone bridge ------------------------------------------------------------------

TEST_F(SdkSimulatorTest, ToastsRequestedBeforeTheUiThreadRunsEachShowTheirOwnText) {
    android::Activity* activity = android::currentActivity();
    ASSERT_NE(activity, nullptr);
    int ran = 0;
    bool uiThread = true;
    for (const char* text : {"Extra Time Added", "Reward Doubled"}) {
        // Every request owns a copy of its text. Both wait at the same time, so a text shared
        // between them would show the second one twice.
        activity->runOnUiThread([&, activity, msg = std::string(text)] {
            ++ran;
            // The result is carried over with `&&`, so a single run on the wrong thread leaves it
            // false for good.
            uiThread = uiThread && isUiThread() && std::this_thread::get_id() != main_;
            android::Toast::makeText(activity->getApplicationContext(), msg, android::Toast::LENGTH_SHORT)
                .show();
        });
    }
    EXPECT_EQ(ran, 0);  // both requests are in before the UI thread runs either
    frame();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(uiThread);
    EXPECT_EQ(toastLog(), (std::vector<std::string>{"Extra Time Added", "Reward Doubled"}));
    std::string out;
    ASSERT_TRUE(getRecord("toasts.count", out));
    EXPECT_EQ(out, "2");
}

TEST_F(SdkSimulatorTest, ToastOffTheUiThreadOrOffAndroidShowsNothing) {
    android::Activity* activity = android::currentActivity();
    ASSERT_NE(activity, nullptr);
    // Right context, wrong thread. The request after it is the reverse, on the UI thread with an
    // empty context, so each of the two lacks just one condition.
    android::Toast::makeText(activity->getApplicationContext(), "main thread", android::Toast::LENGTH_SHORT)
        .show();
    activity->runOnUiThread(
        [] { android::Toast::makeText({}, "no context", android::Toast::LENGTH_SHORT).show(); });
    EXPECT_EQ(toastCount(), 0);  // reading the log lets the UI thread catch up first

    // The platform is shared by the whole process and has to be put back for later tests. The
    // check in between is an EXPECT, not an ASSERT, so that the last line is reached even when it
    // fails.
    const std::string platform = vx::app().platform;
    vx::app().platform = "desktop";
    EXPECT_EQ(android::currentActivity(), nullptr);
    vx::app().platform = platform;
}

// ---- settings and reset ---------------------------------------------------------------

TEST_F(SdkSimulatorTest, SettingsPrintTheirDefaults) {
    struct Case {
        const char* path;
        const char* value;
    };
    // Counters and the banner list can be read through the same paths as the settings, and they
    // start at "0" and empty after the reset in SetUp().
    for (Case c : {Case{"primary.init", "ok"},
                   Case{"primary.latency", "0"},
                   Case{"primary.fill.banner", "true"},
                   Case{"primary.fill.interstitial", "true"},
                   Case{"primary.fill.rewarded", "true"},
                   Case{"primary.user", "watch"},
                   Case{"primary.banners", ""},
                   Case{"primary.loads.interstitial", "0"},
                   Case{"primary.shows.rewarded", "0"},
                   Case{"primary.destroyed", "0"},
                   Case{"second.init", "ok"},
                   Case{"second.fill", "true"},
                   Case{"second.user", "complete"},
                   Case{"second.loads", "0"},
                   Case{"second.shows", "0"},
                   Case{"consent.status", "notrequired"},
                   Case{"consent.formAvailable", "true"},
                   Case{"consent.error", "none"},
                   Case{"consent.afterForm", "obtained"},
                   Case{"consent.formsLoaded", "0"},
                   Case{"consent.formsShown", "0"},
                   Case{"analytics.dependencies", "available"}})
        EXPECT_EQ(get(c.path), c.value) << c.path;
}

TEST_F(SdkSimulatorTest, SettingsRejectBadValuesReadOnlyAndUnknownPaths) {
    set("primary.latency", "0.25");
    EXPECT_EQ(get("primary.latency"), "0.25");
    set("second.user", "skip");
    EXPECT_EQ(get("second.user"), "skip");

    struct Case {
        const char* path;
        const char* value;
        const char* message;  // part of the error
    };
    // The message is matched as a part of the error text. "1s" shows that the whole value must be
    // a number, and the last two rows tell a path that can be read but not set from one that
    // doesn't exist.
    for (Case c : {Case{"primary.latency", "-1", "sdk.primary.latency: expected a number"},
                   Case{"primary.latency", "1s", "got '1s'"},
                   Case{"primary.user", "sleep", "expected watch, close or failshow"},
                   Case{"primary.fill.banner", "yes", "expected true or false"},
                   Case{"consent.error", "all", "expected none, update, load or show"},
                   Case{"analytics.dependencies", "broken", "expected available"},
                   Case{"primary.loads.rewarded", "3", "read-only"},
                   Case{"primary.nothing", "1", "unknown simulator setting sdk.primary.nothing"}}) {
        std::string error;
        EXPECT_FALSE(setSetting(c.path, c.value, error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(get("primary.latency"), "0.25");  // a rejected value changes nothing
    std::string out;
    EXPECT_FALSE(getSetting("primary.nothing", out));
}

TEST_F(SdkSimulatorTest, ResetDropsPendingAnswersAndOldHandles) {
    // Loaded before the latency is raised, because loadedRewarded() waits a single frame.
    auto old = loadedRewarded();
    ASSERT_TRUE(old);
    set("primary.latency", "1");
    set("primary.user", "close");
    int answers = 0;
    ads().loadInterstitial("unit", {}, [&](auto, auto) { ++answers; });
    EXPECT_EQ(pendingCallbacks(), 1u);
    resetSimulators();
    EXPECT_EQ(pendingCallbacks(), 0u);
    EXPECT_EQ(get("primary.latency"), "0");
    EXPECT_EQ(get("primary.user"), "watch");
    now_ = 0.0;
    // 120 frames are 2 s. The dropped answer was due about 1 s after its request, so it would have
    // shown up by now had it survived the reset.
    frames(120);
    EXPECT_EQ(answers, 0);
    // The test still holds the old ad, which was ready and unshown before the reset, yet the
    // handle can no longer show anything.
    EXPECT_FALSE(old->canShowAd());
    EXPECT_EQ(get("primary.loads.rewarded"), "0");
}

}  // namespace
}  // namespace vx::sdk
