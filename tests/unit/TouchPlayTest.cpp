// Two-finger play on a touch screen: SDL finger events, put through SDL's own
// event queue, become engine touches of their own, so one finger looks or
// turns the scope's zoom ring while another holds FIRE. The ring's rule reads
// the first touch (index 0), whichever finger that is.
#include <gtest/gtest.h>

#include <SDL.h>

#include "MenuFixture.h"
#include "app/InputBridge.h"
#include "app/Overlays.h"
#include "menus/LevelSelection.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIRect.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;

namespace {

struct TouchPlayTest : MenuFixture {
    shell::Overlays overlays;
    std::unique_ptr<shell::InputBridge> input;

    void SetUp() override {
        MenuFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        input = std::make_unique<shell::InputBridge>(nullptr, overlays);
        input->setScale(1.f, 1.f, app().screenHeight);
        engine().service<Input>();
        store().setInt("firstopen", 1);
        LevelSelection::LoadLevel = 2;
        load("VantoraxGameplay");
        run(4.1);
        engine().findAny("ObjectiveStartBtn")->getComponent<Button>()->click();
        run(1.0);
    }
    void TearDown() override {
        input.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        MenuFixture::TearDown();
    }

    // One finger event through SDL's queue; positions in screen pixels from the bottom left.
    void finger(Uint32 type, SDL_FingerID id, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / static_cast<float>(app().screenWidth);
        e.tfinger.y = 1.f - at.y / static_cast<float>(app().screenHeight);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        SDL_Event got;
        while (SDL_PollEvent(&got)) input->handle(engine(), got);
    }
    void frame() {
        input->beginFrame(engine(), runtime->frameTime());
        frames(1);
    }
    glm::vec2 centreOf(const char* name) { return find(name)->getComponent<UIRect>()->screenCenter(); }
    // A point where no UI object catches a finger.
    glm::vec2 freeSpot() {
        EventSystem& ev = engine().service<EventSystem>();
        for (float y = 200.f; y < 600.f; y += 20.f)
            for (float x = 300.f; x < 1000.f; x += 20.f)
                if (!ev.pick(x, y)) return {x, y};
        ADD_FAILURE() << "no free spot on the HUD";
        return {0.f, 0.f};
    }
    fps::LookInput& look() { return *fps::PlayerAvatar::instance.get()->lookComponent.get(); }
    bool fireHeld() { return engine().service<Input>().held("fire"); }
};

TEST_F(TouchPlayTest, OneFingerLooksWhileAnotherHoldsFire) {
    const glm::vec2 lookAt = freeSpot(), fireAt = centreOf("FireButton");
    finger(SDL_FINGERDOWN, 11, lookAt);
    finger(SDL_FINGERDOWN, 22, fireAt);
    frame();
    EXPECT_EQ(engine().service<Input>().touchCount(), 2);
    EXPECT_TRUE(fireHeld());
    const float yaw0 = look().yaw, pitch0 = look().pitch;
    for (int i = 1; i <= 10; ++i) {
        finger(SDL_FINGERMOTION, 11, lookAt + glm::vec2(10.f * i, 4.f * i));
        frame();
        EXPECT_TRUE(fireHeld()) << "frame " << i;
    }
    EXPECT_GT(look().yaw, yaw0 + 5.f) << "dragging right turns right";
    EXPECT_LT(look().pitch, pitch0) << "dragging up looks up";
    // FIRE lifted; the looking finger goes on.
    finger(SDL_FINGERUP, 22, fireAt);
    frame();
    frame();
    EXPECT_FALSE(fireHeld());
    const float yaw1 = look().yaw;
    finger(SDL_FINGERMOTION, 11, lookAt + glm::vec2(200.f, 40.f));
    frame();
    EXPECT_GT(look().yaw, yaw1);
    finger(SDL_FINGERUP, 11, lookAt + glm::vec2(200.f, 40.f));
    frame();
    frame();
    EXPECT_EQ(engine().service<Input>().touchCount(), 0);
    // A finger that begins on a control never looks.
    const float yaw2 = look().yaw;
    finger(SDL_FINGERDOWN, 33, fireAt);
    finger(SDL_FINGERMOTION, 33, fireAt + glm::vec2(30.f, 0.f));
    frame();
    EXPECT_EQ(look().yaw, yaw2);
    finger(SDL_FINGERUP, 33, fireAt);
}

TEST_F(TouchPlayTest, TheFirstFingerTurnsTheZoomRingWhileTheSecondHoldsFire) {
    engine().service<Input>().setButton("zoom", true);
    frame();
    engine().service<Input>().setButton("zoom", false);
    run(1.0);
    ASSERT_TRUE(active("ZoomRing"));
    WeaponBehavior& weapon = *WeaponBehavior::instance.get();
    const float fov0 = weapon.zoomFOV;
    const glm::vec2 ring = centreOf("ZoomRing") - glm::vec2(0.f, 60.f), fireAt = centreOf("FireButton");
    finger(SDL_FINGERDOWN, 5, ring);  // first: touch index 0
    frame();
    finger(SDL_FINGERDOWN, 6, fireAt);
    for (int i = 1; i <= 4; ++i) {
        finger(SDL_FINGERMOTION, 5, ring + glm::vec2(0.f, 12.f * i));
        frame();
        EXPECT_TRUE(fireHeld()) << "step " << i;
    }
    // Beyond the drag threshold the first event begins the drag; each later one is a step in.
    EXPECT_NEAR(weapon.zoomFOV, fov0 - 0.9f, 1e-3);
    finger(SDL_FINGERUP, 5, ring + glm::vec2(0.f, 48.f));
    finger(SDL_FINGERUP, 6, fireAt);
    frame();
    frame();

    // FIRE first: touch index 0 is the fire finger, which does not move, so
    // the ring's drag (reading index 0) takes no step.
    const float fov1 = weapon.zoomFOV;
    finger(SDL_FINGERDOWN, 7, fireAt);
    frame();
    finger(SDL_FINGERDOWN, 8, ring);
    for (int i = 1; i <= 4; ++i) {
        finger(SDL_FINGERMOTION, 8, ring + glm::vec2(0.f, 12.f * i));
        frame();
    }
    EXPECT_TRUE(fireHeld());
    EXPECT_EQ(weapon.zoomFOV, fov1);
    finger(SDL_FINGERUP, 8, ring);
    finger(SDL_FINGERUP, 7, fireAt);
}

}  // namespace
