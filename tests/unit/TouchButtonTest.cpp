/*
 * Checks that an on-screen button holds its named input for as long as a touch that began on it
 * lasts. The fixture builds a canvas root with one centred button bound to "fire" and steps the
 * engine once before each test. Touches go into the event system, and their effect on the input
 * service is read after a further step.
 */
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/UI.h"
#include "platform/fps/TouchButton.h"

using namespace vx;

namespace {

struct TouchButtonFixture : ::testing::Test {
    Engine engine;
    EventSystem& events = engine.service<EventSystem>();
    Input& input = engine.service<Input>();
    GameObject* root = nullptr;
    TouchButton* fire = nullptr;
    // The screen size belongs to the global app state shared with other tests, so it is saved here
    // and put back in TearDown().
    int savedW = app().screenWidth, savedH = app().screenHeight;

    void SetUp() override {
        log::setEcho(false);
        app().screenWidth = 1280;
        app().screenHeight = 720;
        root = engine.createObject("TouchControlsRoot");
        root->addComponent<UIRect>();
        root->addComponent<Canvas>();
        GameObject* g = engine.createObject("FireButton", root);
        g->addComponent<UIRect>()->place({0.5f, 0.5f}, {0.f, 0.f}, {160.f, 160.f});
        g->addComponent<Image>();
        g->addComponent<Button>();
        fire = g->addComponent<TouchButton>();
        fire->binding = "fire";
        engine.step(1.0 / 60.0);
    }
    void TearDown() override {
        app().screenWidth = savedW;
        app().screenHeight = savedH;
    }
    void frame() { engine.step(1.0 / 60.0); }
};

TEST_F(TouchButtonFixture, HoldsItsBindingWhilePressedWhereItSaysItIs) {
    // The button is anchored at the middle, so on a 1280 by 720 screen its centre is (640, 360).
    const glm::vec2 at = fire->gameObject().getComponent<UIRect>()->screenCenter();
    EXPECT_EQ(at, glm::vec2(640.f, 360.f));
    events.touchBegin(at.x, at.y);
    frame();
    EXPECT_TRUE(input.held("fire"));
    frame();
    EXPECT_TRUE(input.held("fire"));
    EXPECT_FALSE(input.pressedThisFrame("fire"));  // a hold, not a new press each frame
    events.touchEnd();
    frame();
    EXPECT_FALSE(input.held("fire"));
}

TEST_F(TouchButtonFixture, APressElsewhereHoldsNothing) {
    events.touchBegin(20.f, 20.f);
    frame();
    EXPECT_FALSE(input.held("fire"));
    events.touchEnd();
}

TEST_F(TouchButtonFixture, HidingTheControlsMidPressLetsGo) {
    events.touchBegin(640.f, 360.f);
    frame();
    ASSERT_TRUE(input.held("fire"));
    // The touch is never ended here: hiding the parent alone must release the input, or the weapon
    // would go on firing.
    root->setActive(false);
    frame();
    EXPECT_FALSE(input.held("fire"));
    EXPECT_FALSE(fire->held());
}

}  // namespace
