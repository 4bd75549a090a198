// Mission play inside a real gameplay scene where a unit is clearer than a
// script: the clock's rounding, the reward dispatch through the simulated ads
// SDK (and a grant whose scene is gone), wave copies frame by frame, and the
// level-12 path stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "RunCommand.h"
#include "ads/GoogleAdMobController.h"
#include "ads/QuorinAds.h"
#include "menus/LevelSelection.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "mission/LevelHandler.h"
#include "mission/LevelTriggers.h"
#include "mission/Wavespawner.h"
#include "platform/engine/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/Collider.h"
#include "platform/engine/ContentFiles.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Time.h"
#include "platform/engine/UIRect.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/HitZone.h"
#include "platform/sdk/Simulators.h"
#include "scenes/GameRuntime.h"

using namespace vx;

namespace {

TEST(MissionClock, MinutesAndSecondsRoundHalvesToEven) {
    struct Case {
        float timer, minutes, seconds;
    };
    const Case cases[] = {{75.f, 1.f, 15.f},  {119.6f, 1.f, 60.f}, {9.4f, 0.f, 9.f}, {0.5f, 0.f, 0.f},
                          {0.6f, 0.f, 1.f},   {2.5f, 0.f, 2.f},    {3.5f, 0.f, 4.f}, {600.f, 10.f, 0.f},
                          {59.5f, 0.f, 60.f}, {60.f, 1.f, 0.f}};
    for (const Case& c : cases) {
        float m = -1.f, s = -1.f;
        LevelHandler::clockFields(c.timer, m, s);
        EXPECT_EQ(m, c.minutes) << c.timer;
        EXPECT_EQ(s, c.seconds) << c.timer;
    }
}

class MissionScene : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        rt_ = std::make_unique<GameRuntime>(o);
    }
    void TearDown() override {
        rt_.reset();
        GameManager::isrevive = GameManager::isHealthRevive = GameManager::isPauseRevive = false;
        GameManagerNew::isrevive = GameManagerNew::isHealthRevive = GameManagerNew::isPauseRevive = false;
        log::setEcho(true);
    }
    void load(const char* scene, int level) {
        LevelSelection::LoadLevel = level;
        std::string error;
        ASSERT_TRUE(rt_->loadScene(scene, error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt_->frame();
    }
    // The boot scene's ad controller, made by hand; it survives loads.
    GoogleAdMobController& startAds(bool expectRewarded = true) {
        GameObject* g = rt_->engine().createObject("Ads");
        auto* ads = g->addComponent<GoogleAdMobController>();
        waitForRewarded(*ads, expectRewarded);
        return *ads;
    }
    void waitForRewarded(GoogleAdMobController& ads, bool expectRewarded = true) {
        for (int i = 0; i < 30 && !(ads.rewardedReady() && ads.interstitialReady()); ++i) frames(1);
        EXPECT_EQ(ads.rewardedReady(), expectRewarded);
    }
    GameObject* object(const char* name) { return rt_->engine().findAny(name); }

    std::unique_ptr<GameRuntime> rt_;
};

TEST_F(MissionScene, TimeReviveGoesThroughTheRewardedAd) {
    load("VantoraxGameplay", 9);
    startAds();
    GameManager& gm = *GameManager::instance;
    gm.StartboolFunc();
    LevelHandler::instance->timer = 0.f;
    frames(1);
    ASSERT_TRUE(gm.TimeReviePanel->activeSelf());
    gm.OnTimeRevive();
    frames(3);
    EXPECT_FALSE(GameManager::isrevive);
    EXPECT_FALSE(gm.TimeReviePanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_NEAR(LevelHandler::instance->timer, 120.f, 0.1f);
    EXPECT_EQ(sdk::toastLog(), std::vector<std::string>{"Extra Time Added"});
    EXPECT_EQ(sdk::analyticsCount("time_revive"), 1);
}

TEST_F(MissionScene, OfferWithoutAdKeepsItsFlagUntilTheNextReward) {
    std::string error;
    ASSERT_TRUE(sdk::setSetting("primary.fill.rewarded", "false", error)) << error;
    load("VantoraxGameplay", 9);
    GoogleAdMobController& ads = startAds(false);
    GameManager& gm = *GameManager::instance;
    gm.ShowRevivePanel();
    gm.OnTimeRevive();
    frames(3);
    EXPECT_TRUE(GameManager::isrevive);
    EXPECT_TRUE(gm.TimeReviePanel->activeSelf());
    EXPECT_TRUE(sdk::toastLog().empty());

    // Ads come back: the health revive's reward grants the time revive too, time first.
    ASSERT_TRUE(sdk::setSetting("primary.fill.rewarded", "true", error)) << error;
    ads.RequestAndLoadRewardedAd();
    waitForRewarded(ads);
    gm.OnHealthReviveRV();
    frames(3);
    EXPECT_FALSE(GameManager::isrevive);
    EXPECT_FALSE(GameManager::isHealthRevive);
    EXPECT_EQ(sdk::toastLog(), (std::vector<std::string>{"Extra Time Added", "Health Revive"}));
}

// A doubled reward whose ad is still on screen when the player goes on: the
// next attempt starts (clearing the flag) and gets an ad of its own. Each
// answer pays its own request, whichever comes first: the old level's in
// cash only, the new attempt's on its own clock.
TEST_F(MissionScene, EachLateAnswerPaysTheRequestItsAdWasFor) {
    std::vector<std::function<void(sdk::ViewerChoice)>> finish;
    sdk::setAdViewer([&](const sdk::AdShowing& a, std::function<void(sdk::ViewerChoice)> f) {
        if (a.format == sdk::AdShowing::Format::Rewarded)
            finish.push_back(std::move(f));
        else
            f(sdk::ViewerChoice::Watched);
    });
    load("VantoraxGameplay", 2);
    GoogleAdMobController& ads = startAds();
    ads.gameObject().addComponent<QuorinAds>();  // the second network lives with it, through every load
    frames(3);
    ASSERT_TRUE(QuorinAds::instance->isrewardedReady);
    prefs().setInt("TotalCurrency", 0);
    LevelHandler::instance->WinScore = 1000;
    GameManager::instance->Onlevelcomplete();
    GameManager::instance->DoubleRewardRV();
    frames(2);
    ASSERT_EQ(finish.size(), 1u);

    load("VantoraxGameplay", 3);  // the next attempt
    frames(1);
    EXPECT_FALSE(GameManager::isdoublereward);
    GameManager& next = *GameManager::instance;
    next.StartboolFunc();
    LevelHandler::instance->timer = 50.f;
    next.OnPuseTimeRevive();  // the primary ad is still out: the second network's shows
    frames(2);
    ASSERT_EQ(finish.size(), 2u);

    finish[1](sdk::ViewerChoice::Watched);
    frames(3);
    EXPECT_NEAR(LevelHandler::instance->timer, 170.f, 0.5f);
    EXPECT_EQ(prefs().getInt("TotalCurrency"), 1000);  // not the old level's answer

    finish[0](sdk::ViewerChoice::Watched);
    frames(3);
    EXPECT_EQ(prefs().getInt("TotalCurrency"), 3000);
    EXPECT_TRUE(next.doubleRbutton->activeSelf());  // the new attempt's panel is not the old one's
    EXPECT_EQ(sdk::analyticsCount("reward_doubled"), 1);
    EXPECT_EQ(sdk::analyticsCount("time_revive"), 1);
    sdk::setAdViewer(nullptr);
}

TEST_F(MissionScene, GrantForAControllerWhoseSceneIsGoneIsClearedAndSkipped) {
    load("VantoraxGameplay", 9);
    GoogleAdMobController& ads = startAds();
    // A death offer whose ad never showed leaves its flag set; then the player leaves.
    GameManager::isHealthRevive = true;
    load("Vize Vari", 9);
    frames(1);
    ASSERT_FALSE(GameManager::instance);
    GameManagerNew& gm2 = *GameManagerNew::instance;
    gm2.DoubleRewardRV();
    frames(3);
    EXPECT_FALSE(GameManager::isHealthRevive);
    EXPECT_FALSE(GameManagerNew::isdoublereward);
    // Only the live controller's grant ran.
    EXPECT_EQ(sdk::toastLog(), std::vector<std::string>{"Reward Doubled"});
    EXPECT_EQ(sdk::analyticsCount("onhealth_revive"), 0);
    EXPECT_EQ(sdk::analyticsCount("reward_doubled_n"), 1);
    EXPECT_TRUE(ads.gameObject().activeInHierarchy());
}

// Level rewards near the int limit: the saved cash holds at the limit instead
// of wrapping negative, in both modes, for the completion and the doubling.
TEST_F(MissionScene, LevelRewardsHoldTheCashAtTheIntLimit) {
    struct Case {
        int cash, winScore, afterComplete, afterDouble;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    const Case cases[] = {
        {1000, 250, 1250, 1750},
        {-500, 1000, 500, 2500},
        {kMax - 3000, 1000, kMax - 2000, kMax},
        {kMax - 1000, 1000, kMax, kMax},
        {kMax - 10, 5, kMax - 5, kMax},
        {kMax, 1, kMax, kMax},
        {0, kMax, kMax, kMax},
        {-500, 2000000000, 1999999500, kMax},
    };
    for (const char* scene : {"VantoraxGameplay", "Vize Vari"}) {
        load(scene, 3);
        frames(1);
        MissionController* gm = GameManager::instance
                                    ? static_cast<MissionController*>(GameManager::instance.get())
                                    : GameManagerNew::instance.get();
        ASSERT_NE(gm, nullptr) << scene;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scene) + ": cash " + std::to_string(c.cash) + " + " +
                         std::to_string(c.winScore));
            prefs().setInt("TotalCurrency", c.cash);
            LevelHandler::instance->WinScore = c.winScore;
            gm->Onlevelcomplete();
            EXPECT_EQ(prefs().getInt("TotalCurrency"), c.afterComplete);
            gm->GiveDoubleReward();
            EXPECT_EQ(prefs().getInt("TotalCurrency"), c.afterDouble);
        }
    }
}

// Copies of the one wave of 3 at rate 2 appear 30 frames apart (0.5 s at 60 fps),
// the first about 5 s after the start; the survivor check begins 30 frames after the last.
// Each copy has a name of its own, in the level's scheme: WaveSoldier10_1, _2, _3.
TEST_F(MissionScene, WaveCopiesAppearOnTheirFrames) {
    load("VantoraxGameplay", 10);
    Wavespawner& spawner = *Wavespawner::instance;
    spawner.waves.resize(1);
    spawner.waves[0].count = 3;
    spawner.waves[0].rate = 2.f;
    std::set<std::string> names;
    auto copies = [&] {
        int n = 0;
        for (GameObject* g : rt_->engine().objects())
            if (g && !g->isTemplate() && !g->isDestroyed() && g->name().rfind("WaveSoldier10_", 0) == 0 &&
                g->getComponent<fps::DamageReceiver>()) {
                ++n;
                names.insert(g->name());
            }
        return n;
    };
    std::vector<long long> appeared;
    long long waitingFrom = -1;
    for (int f = 2; f <= 420 && waitingFrom < 0; ++f) {
        const int before = copies();
        frames(1);
        if (copies() > before) appeared.push_back(f);
        if (spawner.currentState() == Wavespawner::SpawnState::waiting) waitingFrom = f;
    }
    ASSERT_EQ(appeared.size(), 3u);
    EXPECT_EQ(names, (std::set<std::string>{"WaveSoldier10_1", "WaveSoldier10_2", "WaveSoldier10_3"}));
    for (const char* part : {"WaveSoldier10_2_Head", "WaveSoldier10_2_Body", "WaveEnemy10_1_2"})
        EXPECT_TRUE(object(part)) << part;
    EXPECT_GE(appeared[0], 300);
    EXPECT_LE(appeared[0], 302);
    EXPECT_EQ(appeared[1] - appeared[0], 30);
    EXPECT_EQ(appeared[2] - appeared[1], 30);
    EXPECT_EQ(waitingFrom - appeared[2], 30);
}

TEST_F(MissionScene, HitsOnLevel12StopAPathFollowerInModeOneOnly) {
    for (const char* scene : {"VantoraxGameplay", "Vize Vari"}) {
        load(scene, 12);
        GameObject* enemy = object("Enemy12_3");
        ASSERT_TRUE(enemy);
        auto* mover = enemy->addComponent<PathMover>();
        object("Enemy12_3_Body")->getComponent<fps::HitZone>()->ApplyDamage(10.f, {}, {}, nullptr, true);
        EXPECT_EQ(mover->stopped, std::string(scene) == "VantoraxGameplay") << scene;
    }
}

// A broken content file: the error names file, level and field; the scene
// still assembles and the broken level plays with the value's default.
TEST_F(MissionScene, BrokenContentIsReportedAndTheSceneStillAssembles) {
    namespace fs = std::filesystem;
    const fs::path dir = vx::testing::scratchPath("vx-broken-content-");
    fs::create_directories(dir);
    fs::copy(VX_CONTENT_DIR, dir, fs::copy_options::recursive);
    {
        std::ifstream in(dir / "levels" / "mode1.json");
        nlohmann::json levels = nlohmann::json::parse(in);
        levels["levels"][3]["clock"] = "soon";  // level 4
        std::ofstream(dir / "levels" / "mode1.json") << levels.dump(1);
    }
    vx::setContent(std::make_unique<vx::FolderSource>(dir.string()));  // as --content DIR does
    load("VantoraxGameplay", 4);
    vx::setContent(nullptr);
    fs::remove_all(dir);
    const auto& errors = log::errorLines();
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "content/levels/mode1.json: level 4: field 'clock' is not a number"),
              errors.end());
    ASSERT_TRUE(GameManager::instance);
    ASSERT_TRUE(LevelHandler::instance);
    EXPECT_EQ(LevelHandler::instance->gameObject().name(), "Level4");
    EXPECT_FLOAT_EQ(LevelHandler::instance->timer, 120.f);
    EXPECT_GT(LevelHandler::instance->EnemyKill, 0);
}

// The HUD on a 1280 x 720 phone: every widget on screen, and a finger on a
// control's centre reaches that control.
TEST_F(MissionScene, HudWidgetsAreOnScreenAndTheirButtonsTakeTheFinger) {
    load("VantoraxGameplay", 3);
    GameManager& gm = *GameManager::instance;
    gm.ObjectiveCameraoff();
    frames(1);
    auto& events = rt_->engine().service<EventSystem>();
    std::vector<UiDrawItem> items;
    events.collectDrawList(items);
    ASSERT_FALSE(items.empty());
    for (const UiDrawItem& item : items) {
        SCOPED_TRACE(item.object->name());
        EXPECT_GE(item.screen.x, 0.f);
        EXPECT_GE(item.screen.y, 0.f);
        EXPECT_LE(item.screen.x + item.screen.w, 1280.f);
        EXPECT_LE(item.screen.y + item.screen.h, 720.f);
    }
    auto centreOf = [&](const char* name) {
        return object(name)->getComponent<UIRect>()->computeRect().center();
    };
    auto pickedButton = [&](const char* name) {
        const glm::vec2 c = centreOf(name);
        GameObject* g = events.pick(c.x, c.y);
        while (g && !g->getComponent<Button>()) g = g->parent();
        return g ? g->name() : std::string("(nothing)");
    };
    for (const char* name : {"PauseButton", "FireButton", "ZoomButton", "ReloadButton"})
        EXPECT_EQ(pickedButton(name), name);
    gm.Pause();
    frames(1);
    for (const char* name : {"ResumeButton", "ExtraTimeButton", "PauseSkipButton", "PauseRestartButton"})
        EXPECT_EQ(pickedButton(name), name);
}

// Trigger volumes: each reacts to its own tags only, and again on every entry.
TEST_F(MissionScene, TriggerVolumesReactToTheirTags) {
    load("VantoraxGameplay", 2);
    Engine& e = rt_->engine();
    auto volume = [&](const char* name, glm::vec3 at) {
        GameObject* g = e.createObject(name);
        g->transform().setPosition(at);
        auto* box = g->addComponent<BoxCollider>();
        box->size = glm::vec3(4.f);
        box->isTrigger = true;
        return g;
    };
    auto mover = [&](const char* name, const char* tag) {
        GameObject* g = e.createObject(name);
        g->tag = tag;
        g->transform().setPosition({0.f, -100.f, 0.f});
        g->addComponent<BoxCollider>()->size = glm::vec3(1.f);
        return g;
    };
    auto enterAndLeave = [&](GameObject* m, glm::vec3 at) {
        m->transform().setPosition(at);
        frames(3);
        m->transform().setPosition({0.f, -100.f, 0.f});
        frames(3);
    };

    GameObject* wheels = volume("WheelStop", {200.f, 5.f, 0.f});
    auto* off = wheels->addComponent<AnumationOff>();
    std::vector<Animator*> anims;
    for (int i = 0; i < 2; ++i) {
        GameObject* w = e.createObject("Wheel" + std::to_string(i));
        anims.push_back(w->addComponent<Animator>());
        off->wheel.emplace_back(w);
    }
    GameObject* car = mover("Car", "Untagged");
    enterAndLeave(car, {200.f, 5.f, 0.f});
    EXPECT_TRUE(anims[0]->enabled());
    car->tag = "bluepickup";
    enterAndLeave(car, {200.f, 5.f, 0.f});
    EXPECT_FALSE(anims[0]->enabled());
    EXPECT_FALSE(anims[1]->enabled());
    anims[1]->setEnabled(true);
    enterAndLeave(car, {200.f, 5.f, 0.f});
    EXPECT_FALSE(anims[1]->enabled());

    GameObject* edge = volume("Edge", {-200.f, 5.f, 0.f});
    GameObject* ledge = volume("Ledge", {-200.f, 50.f, 0.f});
    ledge->getComponent<BoxCollider>()->setEnabled(false);
    edge->addComponent<EdgeClimbTriggerActivate>()->triggerToActivate = ledge->getComponent<BoxCollider>();
    enterAndLeave(mover("Anything", "Untagged"), {-200.f, 5.f, 0.f});
    EXPECT_TRUE(ledge->getComponent<BoxCollider>()->enabled());

    GameManager& gm = *GameManager::instance;
    volume("FailZone", {0.f, 5.f, 200.f})->addComponent<ObjecTriggerFailed>();
    GameObject* walker = mover("Walker", "Flesh");
    enterAndLeave(walker, {0.f, 5.f, 200.f});
    EXPECT_FALSE(gm.LevelFailed->activeSelf());
    walker->tag = "heli";
    enterAndLeave(walker, {0.f, 5.f, 200.f});
    EXPECT_TRUE(gm.LevelFailed->activeSelf());
    EXPECT_EQ(sdk::analyticsCount("fail_lvlno_2"), 1);
}

}  // namespace
