// The small menu components in scenes of their own: the background menu
// load, the fake loading image, the tab switcher and the gun turntable.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menus/DummyLoading.h"
#include "menus/GunTurntable.h"
#include "menus/Loading.h"
#include "menus/TabularView.h"
#include "platform/engine/Time.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

using namespace vx;

namespace {

// Builds three tiny scenes in code and steps them at a fixed frame time to watch four menu
// components at work. This set-up replaces the base one, so the runtime starts without the build's
// own scenes and the names registered here take their place. "Level" holds the fake loading image,
// the tabs and the turntable, while "Back" holds the background loader, whose target is the bare
// "MainMenu". A test loads a scene, lets frames pass through MenuFixture and then reads object
// state, sprites or the error log.
struct ComponentsTest : MenuFixture {
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        runtime = std::make_unique<GameRuntime>(o);
        // At 0.02 s a frame the waits below are exact: run(0.46) is 23 frames and run(0.06) three
        // more, so the two checks fall at 0.46 s and 0.52 s, either side of half a second.
        runtime->setFrameTime(0.02);
        engine().registerScene("Level", [](Engine& e) {
            GameObject* objective = e.createObject("Objective");
            // Starts hidden, so finding it active later proves that DummyLoading switched it on.
            objective->setActive(false);
            GameObject* image = e.createObject("FakeLoading");
            auto* d = e.createObject("Dummy")->addComponent<DummyLoading>();
            d->Objectivepanel = objective;
            d->Dummyloading = image;

            auto* tabs = e.createObject("Tabs")->addComponent<TabularView>();
            for (int k = 0; k < 3; ++k) {
                GameObject* b = e.createObject("Tab" + std::to_string(k));
                // A placeholder that matches neither list, so a "normal" or "selected" name seen
                // later must have been written by TabularView.
                b->addComponent<Image>()->sprite = "unset";
                // The four lists run in parallel: entry k of each belongs to tab k.
                tabs->OfferButtons.emplace_back(b->addComponent<Button>());
                tabs->NormalSprite.push_back("normal" + std::to_string(k));
                tabs->SelectedSprite.push_back("selected" + std::to_string(k));
                tabs->Panels.emplace_back(e.createObject("Page" + std::to_string(k)));
            }
            e.createObject("Stand")->addComponent<GunTurntable>()->degreesPerSecond = 30.f;
        });
        engine().registerScene("Back",
                               [](Engine& e) { e.createObject("BackToMenu")->addComponent<Loading>(); });
        engine().registerScene("MainMenu", [](Engine& e) { e.createObject("Menu"); });
    }
    std::string sprite(int k) { return find("Tab" + std::to_string(k))->getComponent<Image>()->sprite; }
};

TEST_F(ComponentsTest, FakeLoadingGivesWayToTheObjectiveAfterHalfASecond) {
    load("Level");
    run(0.46);
    EXPECT_TRUE(active("FakeLoading"));
    EXPECT_FALSE(active("Objective"));
    run(0.06);
    EXPECT_FALSE(active("FakeLoading"));
    EXPECT_TRUE(active("Objective"));
}

TEST_F(ComponentsTest, LoadingScreenLoadsTheMenuInTheBackground) {
    load("Back");
    EXPECT_TRUE(engine().isLoading());
    EXPECT_EQ(engine().activeScene(), "Back");
    // Stops as soon as the scene changes, with ten frames as the limit, so the test does not
    // depend on how many frames the load takes.
    for (int i = 0; i < 10 && engine().activeScene() == "Back"; ++i) frames(1);
    EXPECT_EQ(engine().activeScene(), "MainMenu");
    EXPECT_FALSE(engine().isLoading());
}

TEST_F(ComponentsTest, TabsShowOnePageAndMarkItsButton) {
    load("Level");
    EXPECT_TRUE(active("Page0"));
    EXPECT_FALSE(active("Page1"));
    EXPECT_EQ(sprite(0), "selected0");
    EXPECT_EQ(sprite(1), "normal1");

    auto* tabs = engine().findObjectOfType<TabularView>();
    tabs->ChangeTab(2);
    EXPECT_FALSE(active("Page0"));
    EXPECT_TRUE(active("Page2"));
    EXPECT_EQ(sprite(0), "normal0");
    EXPECT_EQ(sprite(2), "selected2");

    // The tab on show: nothing changes, not even the button images.
    find("Tab2")->getComponent<Image>()->sprite = "touched";
    tabs->ChangeTab(2);
    EXPECT_EQ(sprite(2), "touched");
    // Only tabs 0 to 2 exist; a bad index is logged and the page on show stays.
    tabs->ChangeTab(5);
    EXPECT_TRUE(active("Page2"));
    EXPECT_TRUE(loggedError("tab 5 does not exist"));
}

TEST_F(ComponentsTest, TurntableTurnsWithScaledTime) {
    load("Level");
    Transform& stand = find("Stand")->transform();
    const float before = stand.eulerAngles().y;
    run(1.0);
    // 50 frames of 0.6 degrees make 30; the tolerance of 1 degree leaves room for one frame more
    // or less.
    EXPECT_NEAR(stand.eulerAngles().y - before, 30.f, 1.f);
    // run() counts unscaled time, so 50 frames still pass while the scaled time stands still.
    Time::setTimeScale(0.f);
    const float paused = stand.eulerAngles().y;
    run(1.0);
    EXPECT_NEAR(stand.eulerAngles().y, paused, 1e-4);
}

}  // namespace
