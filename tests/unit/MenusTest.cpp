// The boot screen, the main menu's gun store and the level lists, run in the
// real scenes of the build on an in-memory store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "audio/SoundManager.h"
#include "menus/CurrentLevelOnDisplay.h"
#include "menus/GameSettings.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "menus/loader.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "platform/engine/Time.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"
#include "platform/fps/LookInput.h"
#include "platform/sdk/Simulators.h"
#include "scenes/GunContent.h"

using namespace vx;

namespace {

// Class-wide values live for the whole process; each test starts a fresh run.
struct MenusTest : MenuFixture {
    // The base builds the runtime but loads no scene, so the statics are back at their starting
    // values before any component's start-up can read them.
    void SetUp() override {
        MenuFixture::SetUp();
        LevelSelection::LoadLevel = 0;
        LevelSelection::LevelUnlockRVbol = false;
        MenuManagerScript::LastselectedGun = 0;
        MenuManagerScript::CurrentGun = 0;
        GameManager::LevelChecked = false;
        GameManagerNew::LevelChecked = false;
    }
    // Clears them again because other suites in the same process use the plain fixture, which
    // resets none of these, and would otherwise inherit a picked level or gun.
    void TearDown() override {
        GameManager::LevelChecked = false;
        GameManagerNew::LevelChecked = false;
        LevelSelection::LoadLevel = 0;
        MenuManagerScript::LastselectedGun = 0;
        MenuManagerScript::CurrentGun = 0;
        MenuFixture::TearDown();
    }
    // Valid only once a menu scene is loaded. The instance is read afresh on each call, so the
    // helper follows a reload.
    MenuManagerScript& menu() { return *MenuManagerScript::instance; }
    LevelSelection& levels() { return *LevelSelection::instance; }
    // The menu after its start-up, as a returning player reaches it.
    void openMenu() {
        // Loads the menu directly, without the boot scene, so a test must itself save whatever
        // boot would have written, such as the cash or the mode, before calling this.
        store().setInt("firstopen", 1);
        load("MainMenu");
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(MenuManagerScript::instance);
        ASSERT_TRUE(LevelSelection::instance);
    }
    // Gives the index of the panel on show, or -1 when there is none. In these tests 0 is the home
    // panel, 3 the gun store, and 2 and 6 the level lists of modes 1 and 2.
    int activePanel() {
        int found = -1;
        for (int i = 0; i < static_cast<int>(menu().uiPanel.size()); ++i)
            if (menu().uiPanel[static_cast<std::size_t>(i)]->activeSelf()) {
                EXPECT_EQ(found, -1) << "two panels shown";
                found = i;
            }
        return found;
    }
    // A level button's children go by position: 0 is the lock, 1 the badge of the next level to
    // unlock, 2 the highlight. Reordering them in the scene breaks these checks. It reads the
    // child's own flag, so a hidden parent panel makes no difference.
    static bool child(const Ref<GameObject>& button, int c) {
        return button->transform().child(c)->gameObject().activeSelf();
    }
};

// ---- boot screen ---------------------------------------------------------------------

TEST_F(MenusTest, QualityFollowsDeviceMemoryAtTheBoundaries) {
    struct Case {
        int memoryMB, textureLimit;
        bool shadows;
    };
    // The sizes sit in neighbouring pairs around each boundary. 100 MB keeps full textures and
    // shadows, while 101 gets limit 2 without shadows; 2047 gets limit 1 without shadows, while
    // 2049 gets limit 1 with them. Exactly 1024 and 2048 belong to neither neighbour's band.
    const Case cases[] = {
        {-5, 0, true},   {0, 0, true},     {100, 0, true},   {101, 2, false},  {1023, 2, false},
        {1024, 0, true}, {1025, 1, false}, {2047, 1, false}, {2048, 0, true},  {2049, 1, true},
        {3000, 1, true}, {3071, 1, true},  {3072, 0, true},  {16384, 0, true},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh app, or a size that changes nothing would show the previous
        // case's result. Dropping the old runtime first matters because the assignment in SetUp
        // builds the new one before it destroys the old.
        runtime.reset();
        MenuFixture::SetUp();
        // Has to come before boot(), whose start-up applies the memory rule.
        app().deviceMemoryMB = c.memoryMB;
        boot();
        EXPECT_EQ(app().quality.textureLimit, c.textureLimit) << c.memoryMB << " MB";
        EXPECT_EQ(app().quality.shadows, c.shadows) << c.memoryMB << " MB";
    }
    // Unlisted memory sizes leave earlier settings as they are.
    app().quality = {2, false};
    app().deviceMemoryMB = 2048;
    loader* boot = engine().findObjectOfType<loader>();
    ASSERT_NE(boot, nullptr);
    // Called directly on the running scene, so it meets the limit of 2 without shadows set above
    // rather than fresh defaults.
    boot->SetQuality();
    EXPECT_EQ(app().quality.textureLimit, 2);
    EXPECT_FALSE(app().quality.shadows);
}

TEST_F(MenusTest, GraphicsQualityStartsFromTheMemoryRuleAndDrivesTheDisplay) {
    // Low where the rule turns shadows off, medium where it only halves textures, high otherwise.
    const struct {
        int memoryMB, quality;
    } cases[] = {{100, 2},  {101, 0},  {1023, 0}, {1024, 2}, {1025, 0},
                 {2047, 0}, {2048, 2}, {2049, 1}, {3071, 1}, {3072, 2}};
    // Shadows are decided first: 1025 MB also has the smaller texture limit, but without shadows
    // it comes out as 0, while 2049 MB keeps them and gets 1.
    for (const auto& c : cases) EXPECT_EQ(GameSettings::defaultQuality(c.memoryMB), c.quality) << c.memoryMB;

    // 2500 MB lies in the band from 2049 to 3071, so with no saved quality the start value is 1.
    // The cap and the frame counter are saved before boot() because the settings are read at
    // start-up.
    app().deviceMemoryMB = 2500;
    store().setInt("FrameRateCap", 0);
    store().setInt("ShowFps", 1);
    boot();
    GameSettings* settings = GameSettings::instance.get();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->graphicsQuality, 1);
    EXPECT_EQ(app().quality.level, 1);
    EXPECT_TRUE(app().quality.shadows);
    EXPECT_FALSE(app().quality.antiAliasing);
    EXPECT_EQ(app().frameRateCap, 0);
    EXPECT_TRUE(app().showFps);
    settings->SetGraphicsQuality(2);
    EXPECT_TRUE(app().quality.antiAliasing) << "applied at once, without a frame";
    EXPECT_EQ(store().getInt("GraphicsQuality"), 2) << "saved at once";
    settings->SetFrameRateCap(30);
    EXPECT_EQ(app().frameRateCap, 30);
    // Flips the saved 1, and the display and the store must both follow.
    settings->ToggleShowFps();
    EXPECT_FALSE(app().showFps);
    EXPECT_EQ(store().getInt("ShowFps"), 0);
}

TEST_F(MenusTest, ANotANumberSensitivityReadsAsTheDefault) {
    // NaN compares false with both limits, so a plain "below the minimum or above the maximum"
    // test would let it through.
    store().setFloat("LookSensitivity", std::nanf(""));
    boot();
    ASSERT_NE(GameSettings::instance.get(), nullptr);
    EXPECT_EQ(GameSettings::instance->lookSensitivity, 1.f);
    EXPECT_TRUE(loggedError("Saved setting \"LookSensitivity\" is NaN, outside 0.2..3; using 1"));
    // Written straight to the field, past the setters, so the component's own check has to find it
    // during the next frame.
    GameSettings::instance->lookSensitivity = std::nanf("");
    frames(1);
    EXPECT_EQ(GameSettings::instance->lookSensitivity, 1.f) << "a NaN set on the field is seen and fixed";
}

TEST(LookInputTest, TurnsFollowTheSensitivitiesAndTheInversion) {
    fps::LookInput look;
    look.sensitivity = 2.f;
    look.zoomSensitivity = 0.5f;
    // Not zoomed: 3 and 4 are each multiplied by 2, giving 6 and 8.
    look.turn(3.f, 4.f, false);
    EXPECT_FLOAT_EQ(look.yaw, 6.f);
    EXPECT_FLOAT_EQ(look.pitch, 8.f);
    // While zoomed, the zoom sensitivity replaces the normal one instead of multiplying it: 4
    // times 0.5 adds 2, so yaw goes from 6 to 8 and pitch from 8 to 10. The product of both would
    // have added 4.
    look.turn(4.f, 4.f, true);
    EXPECT_FLOAT_EQ(look.yaw, 8.f);
    EXPECT_FLOAT_EQ(look.pitch, 10.f);
    look.invertY = true;
    look.turn(0.f, 4.f, true);
    EXPECT_FLOAT_EQ(look.pitch, 8.f) << "moving down looks up";
    // Inverted and doubled, this would add 2000 to the pitch, far past the upper limit.
    look.turn(0.f, -1000.f, false);
    EXPECT_FLOAT_EQ(look.pitch, look.maxPitch) << "the pitch stays within its limits";
}

TEST_F(MenusTest, PrivacyNoticeGrantsCashOnEveryStartUntilAccepted) {
    boot();
    EXPECT_TRUE(active("PrivacyPanel"));
    EXPECT_FALSE(active("SplashLoading"));
    EXPECT_EQ(store().getInt("TotalCurrency"), 1000);
    EXPECT_EQ(store().getInt("modeselected"), 1);
    EXPECT_FALSE(store().hasKey("firstopen"));

    // Closed without accepting: the next start grants again.
    store().setInt("modeselected", 2);
    // The second boot uses the same in-memory store, so the first grant of 1000 is still there and
    // the total becomes 2000. The mode goes back to 1 as well.
    boot();
    EXPECT_EQ(store().getInt("TotalCurrency"), 2000);
    EXPECT_EQ(store().getInt("modeselected"), 1);

    // Waiting does not leave the notice.
    run(20.0);
    EXPECT_EQ(engine().activeScene(), "boot");

    engine().findObjectOfType<loader>()->Acceptit();
    EXPECT_FALSE(active("PrivacyPanel"));
    EXPECT_EQ(store().getInt("firstopen"), 1);
    // The wait counts from the acceptance, not from the boot: 20 s have already passed on the
    // notice. The checks at 8.9 s and 9.1 s enclose the change of scene at about 9 s.
    run(8.9);
    EXPECT_EQ(engine().activeScene(), "boot");
    run(0.2);
    EXPECT_EQ(engine().activeScene(), "MainMenu");

    // A returning player: splash, no notice, no cash, the saved mode kept.
    store().setInt("modeselected", 2);
    boot();
    EXPECT_TRUE(active("SplashLoading"));
    EXPECT_FALSE(active("PrivacyPanel"));
    EXPECT_EQ(store().getInt("TotalCurrency"), 2000);
    EXPECT_EQ(store().getInt("modeselected"), 2);
    run(9.05);
    EXPECT_EQ(engine().activeScene(), "MainMenu");
}

// ---- gun store -------------------------------------------------------------------------

TEST_F(MenusTest, FirstMenuStartCreatesTheGunKeysAndShowsGunZero) {
    store().setInt("TotalCurrency", 1000);
    openMenu();
    for (int i = 0; i < 5; ++i) {
        // The key must exist as well as read 0, since a missing key could also read as 0. A bought
        // gun has 1 here.
        EXPECT_TRUE(store().hasKey("LockedGun" + std::to_string(i))) << i;
        EXPECT_EQ(store().getInt("LockedGun" + std::to_string(i)), 0) << i;
    }
    // The sixth gun gets no key at start-up and counts as locked until it is bought.
    EXPECT_FALSE(store().hasKey("LockedGun5"));
    EXPECT_EQ(menu().totalCurrency->text, "1000");
    EXPECT_EQ(menu().GunPriceText->text, "0");
    // Gun 0 is already chosen, but the parent of the models stays off on the home panel until
    // Play() opens the store.
    EXPECT_FALSE(menu().GunManager->activeSelf());
    EXPECT_TRUE(menu().DisplayGuns[0]->activeSelf());
    EXPECT_EQ(activePanel(), 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);

    menu().Play();
    EXPECT_EQ(activePanel(), 3);
    EXPECT_TRUE(menu().GunManager->activeSelf());
    // Gun 0 can be selected although its key is 0, so the key alone does not decide whether a gun
    // is usable.
    EXPECT_TRUE(menu().BtnSelect->activeSelf());
    EXPECT_FALSE(menu().Buy->activeSelf());
    EXPECT_EQ(sdk::analyticsCount("newgun_unlock"), 1);
}

// The store shows what the gun does in play: each number is the table's value
// the weapon is tuned from, each bar that value over the best store gun's.
TEST_F(MenusTest, StatBarsAndNumbersAreTheGunsRealValues) {
    std::vector<std::string> errors;
    const scenes::GunTable table = scenes::loadGunTable(errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    float bestDamage = 0, bestRange = 0, bestRounds = 0, bestRate = 0;
    for (const auto& g : table.store) {
        bestDamage = std::max(bestDamage, float(g.damage));
        bestRange = std::max(bestRange, g.range);
        bestRounds = std::max(bestRounds, float(g.magazine + g.reserve));
        // fireRate is the time between shots in seconds, so a smaller value is faster. Turning it
        // into shots a minute, 60 / 1.2 = 50, makes the largest number the best, as for the other
        // bars.
        bestRate = std::max(bestRate, 60.f / g.fireRate);
    }
    openMenu();
    int fullDamageBars = 0;
    for (int c = 0; c < 6; ++c) {
        const scenes::GunContent& g = table.store[static_cast<std::size_t>(c)];
        menu().GunSelect(c);
        EXPECT_NEAR(menu().GunDamgeValue->fillAmount(), g.damage / bestDamage, 1e-6) << c;
        EXPECT_NEAR(menu().GunRangeValue->fillAmount(), g.range / bestRange, 1e-6) << c;
        // Despite its name this bar shows ammunition, magazine plus reserve, and StabilityTxt
        // shows the same two numbers as text.
        EXPECT_NEAR(menu().GunForceValue->fillAmount(), (g.magazine + g.reserve) / bestRounds, 1e-6) << c;
        EXPECT_NEAR(menu().GunFireRate->fillAmount(), 60.f / g.fireRate / bestRate, 1e-6) << c;
        EXPECT_EQ(menu().DamageTxt->text, std::to_string(g.damage)) << c;
        EXPECT_EQ(menu().StabilityTxt->text, std::to_string(g.magazine) + "+" + std::to_string(g.reserve))
            << c;
        EXPECT_EQ(menu().GunPriceText->text, std::to_string(g.price)) << c;
        // The exact comparison is sound here: the best gun's damage is divided by itself, which
        // gives exactly 1.
        fullDamageBars += menu().GunDamgeValue->fillAmount() == 1.f;
        // Selecting a gun must also switch the previous one off, so all six models and markers are
        // checked for each choice.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(menu().DisplayGuns[k]->activeSelf(), k == c) << c << " shows " << k;
            EXPECT_EQ(menu().GunActiveImage[k]->activeSelf(), k == c) << c << " marks " << k;
        }
    }
    EXPECT_GE(fullDamageBars, 1) << "the hardest-hitting gun fills its bar";
    // The starting rifle, written out: 100 damage, 400 m, 5 + 25 rounds, a shot every 1.2 s.
    menu().GunSelect(0);
    EXPECT_EQ(menu().DamageTxt->text, "100");
    EXPECT_EQ(menu().RangTxt->text, "400 m");
    EXPECT_EQ(menu().StabilityTxt->text, "5+25");
    EXPECT_EQ(menu().FireRate->text, "50/min");
}

TEST_F(MenusTest, BuyingNeedsEnoughCash) {
    store().setInt("TotalCurrency", 40000);
    openMenu();
    menu().Play();
    menu().GunSelect(3);
    EXPECT_EQ(store().getInt("CurrentGunIndex"), 3);
    EXPECT_EQ(menu().GunPriceText->text, "50000");
    EXPECT_TRUE(menu().Buy->activeSelf());
    EXPECT_TRUE(menu().Lockimg->activeSelf());
    EXPECT_FALSE(menu().BtnSelect->activeSelf());

    // 40000 against a price of 50000: the notice appears, and neither the cash nor the gun's key
    // may change.
    menu().GunPurchase();
    EXPECT_TRUE(menu().NosufficentCoin->activeSelf());
    EXPECT_EQ(store().getInt("TotalCurrency"), 40000);
    EXPECT_EQ(store().getInt("LockedGun3"), 0);

    // Exactly the price is enough and leaves 0. The amount is written to the store behind the
    // menu's back, so the purchase must read the saved cash and not the number on the label.
    store().setInt("TotalCurrency", 50000);
    menu().GunPurchase();
    EXPECT_EQ(store().getInt("TotalCurrency"), 0);
    EXPECT_EQ(store().getInt("LockedGun3"), 1);
    EXPECT_EQ(menu().totalCurrency->text, "0");
    EXPECT_TRUE(menu().BtnSelect->activeSelf());
    EXPECT_FALSE(menu().Buy->activeSelf());
    EXPECT_FALSE(menu().Lockimg->activeSelf());
}

TEST_F(MenusTest, GunIndexOutsideTheSixGunsIsClamped) {
    openMenu();
    menu().Play();
    // Past the last index, so both the static and the saved choice become 5.
    menu().GunSelect(9);
    EXPECT_EQ(MenuManagerScript::CurrentGun, 5);
    EXPECT_EQ(store().getInt("CurrentGunIndex"), 5);
    EXPECT_EQ(menu().GunPriceText->text, "150000");
    EXPECT_TRUE(menu().Buy->activeSelf());  // gun 5 has no key: locked until bought

    // Saved values from outside the menu: the store reads them clamped.
    store().setInt("TotalCurrency", 200000);
    store().setInt("CurrentGunIndex", 9);
    // The saved 9 is read as 5: its price of 150000 leaves 50000 of 200000, and the key written is
    // that of gun 5, not 9.
    menu().GunPurchase();
    EXPECT_EQ(store().getInt("TotalCurrency"), 50000);
    EXPECT_EQ(store().getInt("LockedGun5"), 1);
    EXPECT_FALSE(store().hasKey("LockedGun9"));
    EXPECT_TRUE(loggedError("\"CurrentGunIndex\" is 9, outside 0..5"));

    store().setInt("CurrentGunIndex", -3);
    menu().GunUnlocker();
    EXPECT_TRUE(menu().BtnSelect->activeSelf());  // gun 0 is always usable
    // -3 is read as gun 0, whose price is 0, so the cash stays at 50000.
    menu().GunPurchase();
    EXPECT_EQ(store().getInt("TotalCurrency"), 50000);
}

TEST_F(MenusTest, FreeCashGrantsFiveThousandOnce) {
    store().setInt("TotalCurrency", 100);
    openMenu();
    menu().GiveCash();
    EXPECT_EQ(store().getInt("TotalCurrency"), 5100);
    EXPECT_EQ(menu().totalCurrency->text, "5100");
    EXPECT_EQ(sdk::toastLog(), std::vector<std::string>{"5000$ Added"});
    EXPECT_EQ(sdk::analyticsCount("reward_GetCash"), 1);
    // Adds the same 5000 as GiveCash(): 5100 becomes 10100.
    menu().rewardcash();
    EXPECT_EQ(store().getInt("TotalCurrency"), 10100);
    // Cash near the top of the range stops there instead of wrapping negative.
    store().setInt("TotalCurrency", 2147480000);
    // The full sum would be 2147485000, which is 1353 more than an int can hold.
    menu().GiveCash();
    EXPECT_EQ(store().getInt("TotalCurrency"), 2147483647);
}

TEST_F(MenusTest, SkippedLevelReopensTheListOfTheSavedMode) {
    struct Case {
        bool mode1Skip;
        int mode, panel;
    };
    // A skip flagged by either manager opens the list of the saved mode: panel 2 for mode 1, panel
    // 6 for mode 2. Mode 7 has no list, so the menu stays on the home panel despite the flag.
    for (const Case c : {Case{true, 1, 2}, Case{false, 2, 6}, Case{true, 7, 0}}) {
        // Both flags are set before openMenu() because the menu looks at them during its start-up.
        GameManager::LevelChecked = c.mode1Skip;
        GameManagerNew::LevelChecked = !c.mode1Skip;
        store().setInt("modeselected", c.mode);
        store().setInt("level", 4);
        store().setInt("level1", 2);
        openMenu();
        EXPECT_EQ(activePanel(), c.panel) << "mode " << c.mode;
        GameObject* click = find("ClickSound");
        EXPECT_EQ(click->getComponent<AudioSource>()->playCount(), c.panel ? 1 : 0) << "mode " << c.mode;
        if (c.panel) {
            // Saved progress counts from 0 and levels from 1, so progress 4 selects level 5 and
            // progress 2 selects level 3.
            EXPECT_EQ(LevelSelection::LoadLevel, c.mode == 1 ? 5 : 3);
        }
    }
}

TEST_F(MenusTest, ModeButtonsSaveTheModeAndMoveTheMarkers) {
    openMenu();
    menu().ModeButtons(2);
    EXPECT_EQ(store().getInt("modeselected"), 2);
    EXPECT_TRUE(menu().M2Selectore->activeSelf());
    EXPECT_FALSE(menu().M1Selectore->activeSelf());
    menu().ModeButtons(3);  // saved, but no marker changes and no list opens
    EXPECT_EQ(store().getInt("modeselected"), 3);
    EXPECT_TRUE(menu().M2Selectore->activeSelf());
    // Mode 3 has no level list, so the home panel stays on show.
    menu().ModeSelectionFun();
    EXPECT_EQ(activePanel(), 0);
}

// ---- level lists ---------------------------------------------------------------------

TEST_F(MenusTest, LevelListFollowsTheSavedProgress) {
    struct Case {
        int mode, saved, P;
    };
    // saved is what the store holds and P the progress the list should use. The two differ for
    // values outside 0 to 29: 35 becomes 29 and -4 becomes 0.
    const Case cases[] = {{1, 0, 0}, {1, 5, 5}, {1, 28, 28}, {1, 29, 29}, {2, 3, 3}, {1, 35, 29}, {2, -4, 0}};
    for (const Case& c : cases) {
        store().setInt("modeselected", c.mode);
        store().setInt(c.mode == 1 ? "level" : "level1", c.saved);
        openMenu();
        menu().ModeSelectionFun();
        EXPECT_EQ(activePanel(), c.mode == 1 ? 2 : 6);
        const auto& B = c.mode == 1 ? levels().LevelBtn : levels().LevelBtn1;
        const auto& V = c.mode == 1 ? levels().WatchVideoImg0 : levels().WatchVideoImg1;
        const auto& D = c.mode == 1 ? levels().LevelDescription : levels().LevelDescription1;
        ASSERT_EQ(B.size(), 30u);
        const std::string at = "mode " + std::to_string(c.mode) + " saved " + std::to_string(c.saved);
        for (int i = 0; i < 30; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // With P = 5, button 5 is highlighted, button 6 carries the badge and the video
            // marker, and 7 to 29 are locked. At P = 28 no lock is left, and at 29 no badge
            // either.
            EXPECT_EQ(child(B[k], 0), i > c.P + 1) << at << " lock " << i;
            EXPECT_EQ(child(B[k], 1), i == c.P + 1) << at << " badge " << i;
            EXPECT_EQ(child(B[k], 2), i == c.P) << at << " highlight " << i;
            EXPECT_EQ(V[k]->activeSelf(), i == c.P + 1) << at << " marker " << i;
            EXPECT_EQ(D[k]->activeSelf(), i == c.P) << at << " description " << i;
        }
        EXPECT_EQ(LevelSelection::LoadLevel, c.P + 1) << at;
        if (c.saved != c.P) {
            EXPECT_TRUE(loggedError("outside 0..29")) << at;
        }
        // The other mode's list is left alone.
        const auto& other = c.mode == 1 ? levels().LevelBtn1 : levels().LevelBtn;
        // Its second button must still have the lock, whatever the progress of the mode on show.
        EXPECT_TRUE(child(other[1], 0)) << at;
    }
}

TEST_F(MenusTest, PickingALevelSelectsItWhetherOpenOrNot) {
    store().setInt("modeselected", 1);
    openMenu();
    menu().ModeSelectionFun();
    // No progress is saved, so level 7 is still locked, yet it becomes the selected one. Levels
    // count from 1 and the lists from 0, hence index 6 below.
    levels().LevelSelected(7);
    EXPECT_EQ(LevelSelection::LoadLevel, 7);
    EXPECT_TRUE(child(levels().LevelBtn[6], 2));
    EXPECT_FALSE(child(levels().LevelBtn[0], 2));
    EXPECT_TRUE(levels().LevelDescription[6]->activeSelf());
    EXPECT_FALSE(levels().LevelDescription[0]->activeSelf());
    // Values on both sides of 1 to 30 are refused, and the earlier choice of 7 stays.
    for (int bad : {0, 31, -2}) {
        levels().LevelSelected(bad);
        EXPECT_EQ(LevelSelection::LoadLevel, 7) << bad;
    }
    EXPECT_TRUE(loggedError("level 31 is outside 1..30"));
}

TEST_F(MenusTest, RewardUnlockAtTwentyEightOpensTheLastLevel) {
    store().setInt("modeselected", 1);
    store().setInt("level", 28);
    openMenu();
    menu().ModeSelectionFun();
    frames(1);  // the list's scroll bar starts with the panel
    auto* bar = find("M1LevelScrollBar")->getComponent<Scrollbar>();
    EXPECT_NEAR(bar->value(), 0.9627772f, 1e-6);

    // Raises the saved progress from 28 to 29 and selects level 30, the button at index 29. The
    // list, the bar and the level display must follow at once, without the panel being reopened.
    levels().AfterWatchVideo();
    EXPECT_EQ(store().getInt("level"), 29);
    EXPECT_EQ(LevelSelection::LoadLevel, 30);
    EXPECT_TRUE(child(levels().LevelBtn[29], 2));
    EXPECT_FALSE(child(levels().LevelBtn[28], 2));
    EXPECT_FALSE(child(levels().LevelBtn[29], 1));
    EXPECT_FALSE(child(levels().LevelBtn[29], 0));
    EXPECT_TRUE(levels().LevelDescription[29]->activeSelf());
    EXPECT_FLOAT_EQ(bar->value(), 1.f);
    EXPECT_EQ(CurrentLevelOnDisplay::instance->level, 29);

    levels().UnlockLevelOnReward();  // all open: nothing changes
    EXPECT_EQ(store().getInt("level"), 29);
}

TEST_F(MenusTest, ScrollBarFollowsTheProgress) {
    // P is the saved progress and value the bar position expected for it. The steps are uneven, so
    // a position cannot be worked out as P / 29.
    const struct {
        int P;
        float value;
    } cases[] = {{1, 0.005f},      {4, 0.0495495f},  {7, 0.1307124f},  {10, 0.2674332f}, {13, 0.398936f},
                 {18, 0.5753885f}, {22, 0.7162644f}, {26, 0.8661332f}, {29, 1.f}};
    for (const auto& c : cases) {
        store().setInt("modeselected", 2);
        store().setInt("level1", c.P);
        openMenu();
        menu().ModeSelectionFun();
        frames(1);
        EXPECT_NEAR(find("M2LevelScrollBar")->getComponent<Scrollbar>()->value(), c.value, 1e-6) << c.P;
    }
    // At progress 0 the bar stays where it is.
    store().setInt("level1", 0);
    openMenu();
    // An arbitrary position, set before the list opens, so that any write to the bar would show.
    find("M2LevelScrollBar")->getComponent<Scrollbar>()->setValue(0.3f);
    menu().ModeSelectionFun();
    frames(1);
    EXPECT_FLOAT_EQ(find("M2LevelScrollBar")->getComponent<Scrollbar>()->value(), 0.3f);
}

TEST_F(MenusTest, StartingALevelLoadsTheModesSceneFourSecondsLater) {
    for (int mode : {1, 2}) {
        store().setInt("modeselected", mode);
        openMenu();
        menu().ModeSelectionFun();
        levels().LevelSelected(3);
        levels().LevelStartNow();
        EXPECT_TRUE(levels().Loading->activeSelf());
        // 3.95 s and then 4.05 s lie either side of the four-second delay, so a load that comes
        // too early fails as well as one that comes too late.
        run(3.95);
        EXPECT_EQ(engine().activeScene(), "MainMenu");
        run(0.1);
        EXPECT_EQ(engine().activeScene(), mode == 1 ? "VantoraxGameplay" : "Vize Vari");
        // The choice is a static, which is how it outlives the menu scene and reaches the gameplay
        // scene.
        EXPECT_EQ(LevelSelection::LoadLevel, 3);
    }
}

}  // namespace
