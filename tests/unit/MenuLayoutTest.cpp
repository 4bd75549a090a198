// The menu and gameplay screens as the shell draws them, at every screen shape
// phones and tablets have, with and without a camera cut-out's safe area: every
// label on screen and clear of the cut-out, no two labels on top of each other,
// no two buttons fighting for the same taps, nothing under a live banner ad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "mission/MissionState.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/sdk/Simulators.h"

using namespace vx;

namespace {

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 1.f && h > 1.f;
}

ScreenRect screen() {
    return {0.f, 0.f, static_cast<float>(app().screenWidth), static_cast<float>(app().screenHeight)};
}

bool onScreen(const ScreenRect& r) {
    return overlap(r, screen());
}

// Inside the safe area: on screen and clear of the cut-out at either end.
bool inside(const ScreenRect& r) {
    const ScreenRect s = UIRect::safeFrame();
    return r.x >= s.x - 1.f && r.y >= s.y - 1.f && r.x + r.w <= s.x + s.w + 1.f &&
           r.y + r.h <= s.y + s.h + 1.f;
}

bool isAncestor(const GameObject* a, const GameObject* b) {
    for (const GameObject* p = b->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

// The level strips scroll: their cards may sit partly beyond the screen's edges.
bool inScrolledStrip(const GameObject* g) {
    for (const GameObject* p = g; p; p = p->parent())
        if (p->name().size() > 5 && p->name().compare(p->name().size() - 5, 5, "Strip") == 0) return true;
    return false;
}

bool contains(const ScreenRect& outer, const ScreenRect& r) {
    return r.x >= outer.x - 1.f && r.y >= outer.y - 1.f && r.x + r.w <= outer.x + outer.w + 1.f &&
           r.y + r.h <= outer.y + outer.h + 1.f;
}

// A phone's (or tablet's) screen, in pixels, and the cut-out's inset at each end.
struct Shape {
    int w, h, safe;
};

std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) +
           (info.param.safe ? "_safe" + std::to_string(info.param.safe) : "");
}

struct LayoutTest : MenuFixture, ::testing::WithParamInterface<Shape> {
    std::vector<UiDrawItem> items;

    void configure(RuntimeOptions& o) override {
        o.screenWidth = GetParam().w;
        o.screenHeight = GetParam().h;
        o.safeAreaInset = GetParam().safe;
    }

    // Whether a near-opaque image drawn later (a dialog's shade) covers item k.
    bool hidden(std::size_t k) const {
        for (std::size_t j = k + 1; j < items.size(); ++j) {
            const Image* cover = items[j].image;
            if (cover && cover->color.a >= 0.85f && !isAncestor(items[j].object, items[k].object) &&
                contains(items[j].screen, items[k].screen))
                return true;
        }
        return false;
    }

    // Checks what is on screen now; `where` names the screen in failures.
    // `banners`: how many banner ads must be live (their rectangles are
    // checked, sdk.primary.bannerRects), so a check cannot pass for want of
    // one. `needsText`: a screen without a text is a fault.
    void checkScreen(const std::string& where, std::size_t banners = 1, bool needsText = true) {
        engine().service<EventSystem>().collectDrawList(items);
        std::vector<const UiDrawItem*> texts, buttons;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const UiDrawItem& it = items[k];
            if (!onScreen(it.screen) || hidden(k)) continue;
            if (it.text) texts.push_back(&it);
            auto* b = it.object->getComponent<Button>();
            if (b && b->isActiveAndEnabled()) buttons.push_back(&it);
        }
        ASSERT_FALSE(needsText && texts.empty()) << where;
        ASSERT_FALSE(items.empty()) << where;
        // A banner ad goes over whatever is there, where the ads SDK puts it.
        const std::vector<sdk::BannerInfo> live = sdk::liveBanners();
        ASSERT_EQ(live.size(), banners) << where << ": live banners";
        std::vector<ScreenRect> bannerRects;
        for (const sdk::BannerInfo& b : live) {
            const sdk::BannerRect at = sdk::bannerRect(b, app().screenWidth, app().screenHeight);
            bannerRects.push_back({at.x, at.y, at.w, at.h});
        }
        for (const auto* list : {&texts, &buttons})
            for (const UiDrawItem* it : *list) {
                for (std::size_t b = 0; b < bannerRects.size(); ++b)
                    EXPECT_FALSE(overlap(it->screen, bannerRects[b]))
                        << where << ": " << it->object->name() << " under the " << live[b].name << " banner";
                if (!inScrolledStrip(it->object)) {
                    EXPECT_TRUE(inside(it->screen))
                        << where << ": " << it->object->name() << " leaves the screen or the safe area";
                }
            }
        // A scrolled strip shows through its viewport: that stays clear of the cut-out.
        for (const UiDrawItem& it : items) {
            const std::string& n = it.object->name();
            if (n.size() > 8 && n.compare(n.size() - 8, 8, "Viewport") == 0) {
                EXPECT_TRUE(inside(it.screen)) << where << ": " << n << " leaves the screen or the safe area";
            }
        }
        for (const UiDrawItem* t : texts)
            EXPECT_GE(t->text->fontSize, 16) << where << ": " << t->object->name() << " is too small to read";
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(overlap(texts[i]->screen, texts[j]->screen))
                    << where << ": " << texts[i]->object->name() << " overlaps " << texts[j]->object->name();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const GameObject* a = buttons[i]->object;
                const GameObject* b = buttons[j]->object;
                if (isAncestor(a, b) || isAncestor(b, a)) continue;  // an overlay on its own card
                EXPECT_FALSE(overlap(buttons[i]->screen, buttons[j]->screen))
                    << where << ": buttons " << a->name() << " and " << b->name() << " overlap";
            }
    }
};

TEST_P(LayoutTest, EveryMenuPanelIsReadable) {
    store().setInt("firstopen", 1);
    store().setInt("level", 3);
    store().setInt("level1", 12);
    boot();  // the ad controller, which puts up the menu's top banner
    load("MainMenu");
    MenuManagerScript& menu = *MenuManagerScript::instance;
    const char* names[] = {"home", "settings", "levels 1", "store", "quit", "mode", "levels 2"};
    for (int panel = 0; panel < 7; ++panel) {
        if (panel == 2 || panel == 6) {
            store().setInt("modeselected", panel == 2 ? 1 : 2);
            menu.ModeSelectionFun();
        } else {
            menu.SetUiPanel(panel);
        }
        frames(2);
        checkScreen(names[panel]);
    }
    menu.SetUiPanel(1);
    for (const char* tab : {"CONTROLS", "GRAPHICS", "ABOUT"}) {
        engine().findAny(std::string("SettingsTab") + tab)->getComponent<Button>()->click();
        frames(1);
        checkScreen(std::string("settings, ") + tab + " tab");
    }
    menu.SetUiPanel(3);
    menu.GunSelect(4);
    menu.GunPurchase();  // not enough cash: the notice covers the store
    frames(1);
    ASSERT_TRUE(menu.NosufficentCoin->activeSelf());
    checkScreen("not enough cash");
    menu.NosufficentCoin->setActive(false);
    LevelSelection::instance->Loading->setActive(true);
    frames(1);
    checkScreen("level loading");
}

TEST_P(LayoutTest, BootScreensAreReadable) {
    boot();
    checkScreen("privacy notice", 0);  // the splash's banner comes after the acceptance
    store().setInt("firstopen", 1);
    boot();
    run(2.0);  // the tagline types itself; the banner comes at 1.5 s
    checkScreen("splash");
}

// Every state of a level, in both gameplay scenes, with the level's top banner up.
struct Level {
    LayoutTest& t;
    const char* scene;
    MissionController* mc = nullptr;
    std::string mode;

    void start(int level) {
        LevelSelection::LoadLevel = level;
        t.load(scene);
        mc = activeMissionController();
        ASSERT_NE(mc, nullptr);
        mode = std::string(scene) + " level " + std::to_string(level);
        t.frames(2);
    }
    void check(const std::string& state, const char* expected, bool needsText = true) {
        t.frames(2);
        EXPECT_EQ(mission::levelState(), expected) << mode << ", " << state;
        t.checkScreen(mode + ", " + state, 1, needsText);
    }
    void press(const char* name) {
        GameObject* g = t.find(name);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->getComponent<Button>()->click()) << mode << ": " << name;
    }
    void playing() {
        t.run(4.1);
        press("ObjectiveStartBtn");
    }
    void zoom(bool on) {
        if (fps::PlayerAvatar::instance->zoomed == on) return;
        t.engine().service<Input>().setButton("zoom", true);
        t.frames(2);
        t.engine().service<Input>().setButton("zoom", false);
        t.frames(2);
        ASSERT_EQ(fps::PlayerAvatar::instance->zoomed, on) << mode;
    }
};

TEST_P(LayoutTest, EveryStateOfALevelIsReadableBesideTheBanner) {
    store().setInt("firstopen", 1);
    boot();
    for (const char* scene : {"VantoraxGameplay", "Vize Vari"}) {
        Level l{*this, scene, nullptr, {}};
        l.start(4);
        l.check("objective", "objective");
        l.playing();
        l.check("playing", "playing");
        l.zoom(true);
        l.check("zoomed", "playing");
        l.mc->HeadShotAnimFunc();
        l.mc->ShowKillAnimFun();
        l.mc->AmmoZeroFun();
        l.check("zoomed, with the headshot, civilian and ammunition notices", "playing");
        l.press("PauseButton");
        l.check("zoomed and paused", "paused");
        l.press("ResumeButton");
        l.zoom(false);
        l.check("playing, with the notices", "playing");
        // The victory takes the civilian notice's place once that is gone.
        l.mc->ShowKillAnimFunOff();
        l.mc->HeadShotAnimFunc();
        l.mc->VictoryEffectFun();
        setActive(l.mc->VictoryEffectCnv, true);
        l.check("the waves' victory, with the headshot and ammunition notices", "playing");
        setActive(l.mc->VictoryEffectCnv, false);
        l.mc->ShowKillAnimFun();
        l.press("PauseButton");
        l.check("paused", "paused");
        l.press("ResumeButton");
        l.mc->ShowRevivePanel();
        l.check("the time-out offer", "offer");
        l.press("TimeGiveUpButton");
        l.check("failed", "failed");

        l.start(4);
        l.playing();
        l.mc->ShowHealthRevivePanel();
        l.check("the death offer", "offer");
        l.start(4);
        l.playing();
        l.mc->RateUsPanelFun();
        l.check("the rate offer", "offer");
        l.mc->Onlevelcomplete();
        l.check("complete", "complete");
    }
}

// The phones' shapes (16:9 at two sizes, 20:9, 19.5:9) and a 4:3 tablet; the
// cut-out's inset is 80 pixels on a 1080-pixel-high screen, in proportion.
const Shape kShapes[] = {
    {1280, 720, 0},   {1280, 720, 53}, {1920, 1080, 0},  {1920, 1080, 80}, {2400, 1080, 0},
    {2400, 1080, 80}, {2778, 1284, 0}, {2778, 1284, 95}, {2048, 1536, 0},  {2048, 1536, 114},
};
INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes), shapeName);

}  // namespace
