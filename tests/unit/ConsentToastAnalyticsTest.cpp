// The consent flow, toasts, the analytics start-up and event names, and the
// promotion panel's rotation.

#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/GDPRScript.h"
#include "ads/PromotionAdCalling.h"
#include "ads/ShowToast.h"
#include "menus/Links.h"
#include "platform/engine/App.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace adstest {
namespace {

// ---- consent --------------------------------------------------------------------------

struct ConsentCase {
    // Becomes the last part of the test's name, so it must be unique among the rows and made of
    // letters and digits.
    const char* name;
    const char* status;
    // Status, form availability and error are the texts handed to the simulated consent service,
    // hence strings even for true and false.
    const char* formAvailable;
    const char* error;
    // The status the service reports once a form has been shown; it decides whether the flow asks
    // again.
    const char* afterForm;
    // Counts loads that were tried, so a load that fails still counts as one.
    int formsLoaded;
    int formsShown;
    const char* errorLine;  // "" for none
};

// Runs one flow per ConsentCase, each with a freshly set up fixture.
class ConsentTest : public AdsFixture, public ::testing::WithParamInterface<ConsentCase> {};

// The answers of the service are set before boot, since the flow starts with it. After a few
// frames the test compares how many updates, loads and shows took place, and the exact list of
// error lines.
TEST_P(ConsentTest, FlowEndsAsTheStatusAndErrorsSay) {
    const ConsentCase& c = GetParam();
    set("consent.status", c.status);
    set("consent.formAvailable", c.formAvailable);
    set("consent.error", c.error);
    set("consent.afterForm", c.afterForm);
    boot();
    // Twelve frames leave room for the longest path in the table: update, load, show, and the
    // second load after it.
    frames(12);
    EXPECT_EQ(count("consent.updates"), 1);
    EXPECT_EQ(count("consent.formsLoaded"), c.formsLoaded);
    EXPECT_EQ(count("consent.formsShown"), c.formsShown);
    // No expected error must give an empty list; a list holding one empty string would not equal
    // an empty log.
    const std::vector<std::string> expected =
        *c.errorLine ? std::vector<std::string>{c.errorLine} : std::vector<std::string>{};
    EXPECT_EQ(vx::log::errorLines(), expected);
    // Ads are requested whatever consent did.
    EXPECT_EQ(get("primary.loads.rewarded"), "1");
}

// A form is loaded whenever one is available, even if consent is not required, and is then kept
// unshown: 1 loaded, 0 shown. When required, the first form is shown, the status turns to obtained
// and another is loaded to keep: 2 loaded, 1 shown. A failed update stops before any load, a
// failed load before any show, and a form that fails to present still counts as shown.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentTest,
    ::testing::Values(ConsentCase{"notRequired", "notrequired", "true", "none", "obtained", 1, 0, ""},
                      ConsentCase{"obtained", "obtained", "true", "none", "obtained", 1, 0, ""},
                      ConsentCase{"unknown", "unknown", "true", "none", "obtained", 1, 0, ""},
                      ConsentCase{"requiredThenObtained", "required", "true", "none", "obtained", 2, 1, ""},
                      ConsentCase{"noForm", "required", "false", "none", "obtained", 0, 0, ""},
                      ConsentCase{"updateFails", "required", "true", "update", "obtained", 0, 0,
                                  "Consent information update failed: the network is unreachable."},
                      ConsentCase{"loadFails", "required", "true", "load", "obtained", 1, 0,
                                  "The consent form failed to load."},
                      ConsentCase{"showFails", "required", "true", "show", "obtained", 1, 1,
                                  "The consent form could not be presented."}),
    [](const auto& info) { return std::string(info.param.name); });

class ConsentFlowTest : public AdsFixture {};

// Runs with the fixture's own consent answers and checks both ends of the flow: what was asked for
// in the request, and that the loaded form is still held afterwards.
TEST_F(ConsentFlowTest, AsksWithTheDebugSettingsAndKeepsTheLoadedForm) {
    boot();
    frames(4);
    EXPECT_EQ(get("consent.underAge"), "false");
    EXPECT_EQ(get("consent.geography"), "eea");
    EXPECT_EQ(get("consent.testDevices"), GDPRScript::kTestDeviceHashedId);
    const GDPRScript* gdpr = rt_->engine().findObjectOfType<GDPRScript>();
    // Fatal, because the next check goes through the pointer.
    ASSERT_NE(gdpr, nullptr);
    EXPECT_TRUE(gdpr->hasConsentForm());
}

// The status is still required after each form, so the flow goes round: load, show, load again. It
// must keep going without logging an error.
TEST_F(ConsentFlowTest, FormIsShownAgainWhileTheStatusStaysRequired) {
    set("consent.status", "required");
    set("consent.afterForm", "required");
    boot();
    frames(20);
    // A lower bound, as the exact number of rounds depends on how many frames one round takes.
    EXPECT_GE(count("consent.formsShown"), 3);
    // Equal counts mean that each loaded form was also shown. In the case that ends as obtained
    // the last form stays unshown, which gives 2 against 1.
    EXPECT_EQ(count("consent.formsLoaded"), count("consent.formsShown"));
    EXPECT_EQ(vx::log::errorLines(), std::vector<std::string>{});
}

// ---- toasts ---------------------------------------------------------------------------

class ToastTest : public AdsFixture {};

// Both requests are made before a frame runs. The shared toastString then holds just the second
// text, so showing both in order needs each request to keep its own text until the UI thread gets
// to it.
TEST_F(ToastTest, TwoRequestsBeforeTheUiThreadRunsShowBothTextsInOrder) {
    boot();
    ShowToast::showToastMessage("Extra Time Added");
    ShowToast::showToastMessage("Reward Doubled");
    EXPECT_EQ(ShowToast::toastString, "Reward Doubled");
    // Gives the queued requests time to reach the UI thread and their log lines time to come back.
    frames(2);
    EXPECT_EQ(vx::sdk::toastLog(), (std::vector<std::string>{"Extra Time Added", "Reward Doubled"}));
    // The UI thread's log line reaches the engine log through the main thread.
    EXPECT_EQ(linesStartingWith(vx::log::infoLines(), "Running on UI thread"), 2);
}

class DesktopToastTest : public AdsFixture {
protected:
    // Replaces the platform name the fixture supplies, so the same toast calls run as on a
    // desktop.
    std::string platform() const override { return "desktop"; }
};

// Checks the toast count and the thread's log line: off Android nothing is shown and nothing is
// even passed to the UI thread.
TEST_F(DesktopToastTest, ShowsNothingOffAndroid) {
    boot();
    ShowToast::showToastMessage("5000$ Added");
    frames(2);
    EXPECT_EQ(vx::sdk::toastCount(), 0);
    EXPECT_EQ(linesStartingWith(vx::log::infoLines(), "Running on UI thread"), 0);
}

// ---- analytics ------------------------------------------------------------------------

class AnalyticsTest : public AdsFixture {};

// Brackets the delay: no check after 1.2 s, exactly one after 1.4 s. The failing answer is set
// before boot and must come back word for word at the end of the error line.
TEST_F(AnalyticsTest, DependencyCheckRunsAfterItsDelayAndLogsAFailure) {
    set("analytics.dependencies", "unavailable-missing");
    boot();
    seconds(1.2);
    EXPECT_EQ(get("analytics.checks"), "0");
    seconds(0.2);
    EXPECT_EQ(get("analytics.checks"), "1");
    EXPECT_EQ(vx::log::errorLines(),
              std::vector<std::string>{"Could not resolve all Firebase dependencies: unavailable-missing"});
}

// The counterpart with the fixture's own answer: the check still runs once, but leaves no error
// line.
TEST_F(AnalyticsTest, AvailableDependenciesEndTheCheckSilently) {
    boot();
    seconds(2);
    EXPECT_EQ(get("analytics.checks"), "1");
    EXPECT_EQ(vx::log::errorLines(), std::vector<std::string>{});
}

// One row: the scene to load, the operation to call in it and the exact event name that must
// follow.
struct LevelEventCase {
    const char* scene;
    const char* op;  // "" for the level start itself
    const char* event;
};

class LevelEventTest : public AdsFixture, public ::testing::WithParamInterface<LevelEventCase> {};

// Picks level 12, loads the scene, calls the operation if there is one, and then counts the event
// by its full name.
TEST_P(LevelEventTest, LevelsAboveNineEndInTheirNumber) {
    const LevelEventCase& c = GetParam();
    // A value shared by the whole class, set before the scene loads because the start event
    // already carries the number.
    LevelSelection::LoadLevel = 12;
    bootAndSettle();
    load(c.scene);
    if (*c.op) call(c.op);
    // Exactly one: a missing event and one sent twice both fail. The message prints the whole
    // event log to show which it was.
    EXPECT_EQ(vx::sdk::analyticsCount(c.event), 1) << ::testing::PrintToString(vx::sdk::analyticsLog());
}

// The two gameplay scenes write the level differently: for level 12 one ends its events in 12, the
// other in n12. The rate and gun events carry no level number. The event name also names the test,
// so it must be unique here and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Events, LevelEventTest,
    ::testing::Values(LevelEventCase{"VantoraxGameplay", "", "start_levelno_12"},
                      LevelEventCase{"VantoraxGameplay", "GameManager.Onlevelcomplete",
                                     "completed_levelno_12"},
                      LevelEventCase{"VantoraxGameplay", "GameManager.Onlevelfail", "fail_lvlno_12"},
                      LevelEventCase{"VantoraxGameplay", "GameManager.RateUs", "clicked_rateus"},
                      LevelEventCase{"Vize Vari", "", "start_levelno_n12"},
                      LevelEventCase{"Vize Vari", "GameManagerNew.Onlevelcomplete", "completed_levelno_n12"},
                      LevelEventCase{"Vize Vari", "GameManagerNew.Onlevelfail", "fail_lvlno_n12"},
                      LevelEventCase{"Vize Vari", "GameManagerNew.RateUs", "clicked_rateus_n"},
                      LevelEventCase{"MainMenu", "MenuManagerScript.GunUnlocker", "newgun_unlock"}),
    [](const auto& info) { return std::string(info.param.event); });

// ---- promotion ------------------------------------------------------------------------

class PromotionTest : public AdsFixture {
protected:
    // A panel with `buttons` buttons, all active or all inactive.
    void openPanel(int buttons, bool active) {
        // The builder runs later, when the scene is loaded, so it takes its copies of the two
        // arguments by value.
        rt_->engine().registerScene("Promo", [buttons, active](vx::Engine& en) {
            auto* promo = en.createObject("Promotion")->addComponent<PromotionAdCalling>();
            for (int i = 0; i < buttons; ++i) {
                vx::GameObject* b = en.createObject("Promo" + std::to_string(i));
                b->setActive(active);
                promo->PromotionlButtons.emplace_back(b);
            }
        });
        std::string error;
        ASSERT_TRUE(rt_->loadScene("Promo", error)) << error;
        // The builder cannot hand its component back, so it is looked up in the loaded scene.
        promo_ = rt_->engine().findObjectOfType<PromotionAdCalling>();
        ASSERT_NE(promo_, nullptr);
    }
    // Lists the indices of the buttons whose own flag is on, in ascending order. Comparing the
    // result with a list of one index proves at once that this button is on and the others are
    // off.
    std::vector<int> activeButtons() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < promo_->PromotionlButtons.size(); ++i)
            if (promo_->PromotionlButtons[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }
    // Belongs to the engine's scene; the fixture keeps it just to reach the panel.
    PromotionAdCalling* promo_ = nullptr;
};

// With the time scale at 0 scaled time stands still, so a rotation that still runs must count real
// time. At 60 frames a second the first change is due at frame 120: 119 frames show nothing, one
// more shows a button.
TEST_F(PromotionTest, RotationRunsInRealTimeWhilePaused) {
    openPanel(4, false);
    vx::Time::setTimeScale(0.f);
    frames(119);
    EXPECT_EQ(activeButtons(), std::vector<int>{});  // not yet
    frames(1);
    EXPECT_EQ(activeButtons(), std::vector<int>{promo_->temp1});  // 2 s of real time after start
    // Ten further changes, one every 120 frames. Which button comes next is left open; temp1 must
    // be a valid index and name the one button that is on.
    for (int change = 0; change < 10; ++change) {
        frames(120);
        ASSERT_EQ(activeButtons(), std::vector<int>{promo_->temp1});
        ASSERT_GE(promo_->temp1, 0);
        ASSERT_LT(promo_->temp1, 4);
    }
}

// With a single button the index cannot change. Hiding the button by hand before the second change
// shows that the rotation switches it on again, and does not skip it because the index is still 0.
TEST_F(PromotionTest, OneButtonIsHiddenAndShownAgainEachTime) {
    openPanel(1, false);
    frames(120);
    EXPECT_EQ(activeButtons(), std::vector<int>{0});
    EXPECT_EQ(promo_->temp1, 0);
    promo_->PromotionlButtons[0]->setActive(false);
    frames(120);
    EXPECT_EQ(activeButtons(), std::vector<int>{0});
}

// 300 frames are 5 s, long enough for two changes. With no buttons there is no index to pick, so
// temp1 has to keep its 0.
TEST_F(PromotionTest, AnEmptyPanelChangesNothing) {
    openPanel(0, true);
    frames(300);
    EXPECT_EQ(promo_->temp1, 0);
}

// Six calls, five pages: bus() adds nothing to the opened list. The comparison is in call order,
// so two swapped links would fail as well.
TEST_F(PromotionTest, StoreButtonsOpenThePagesOfTheContentFile) {
    openPanel(1, true);
    promo_->CarStunt();
    promo_->Shooting();
    promo_->BikeStunt();
    promo_->BusSmiulator();
    promo_->ParkingGame();
    promo_->bus();
    const Links& l = links();
    EXPECT_EQ(vx::app().openedUrls,
              (std::vector<std::string>{l.carStunt, l.shooting, l.bikeStunt, l.busSimulator, l.parkingGame}));
    for (const std::string& url : vx::app().openedUrls) EXPECT_TRUE(url.starts_with("https://")) << url;
}

}  // namespace
}  // namespace adstest
