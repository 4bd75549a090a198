// The menu screens as the shell draws them, at every screen shape phones and
// tablets have, with and without a camera cut-out's safe area: every label on
// screen and clear of the cut-out, no two labels on top of each other, no two
// buttons fighting for the same taps, nothing under a banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

using namespace vx;

namespace {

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
    return r.x >= s.x - 1.f && r.y >= s.y - 1.f && r.x + r.w <= s.x + s.w + 1.f && r.y + r.h <= s.y + s.h + 1.f;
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
    // `underBanner`: whether the fixed top banner is checked too (the levels'
    // banners come and go: the gameplay states check the live ones).
    // `needsText`: a screen without a text is a fault (the scope shows none).
    void checkScreen(const std::string& where, bool underBanner = true, bool needsText = true) {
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
        // The top banner (320 x 50 at 720 pixels high, top centre) goes over whatever is there.
        const float k = static_cast<float>(app().screenHeight) / 720.f;
        const ScreenRect banner{(app().screenWidth - 320.f * k) * 0.5f, app().screenHeight - 50.f * k, 320.f * k,
                                50.f * k};
        for (const auto* list : {&texts, &buttons})
            for (const UiDrawItem* it : *list) {
                EXPECT_FALSE(underBanner && overlap(it->screen, banner))
                    << where << ": " << it->object->name() << " under the banner";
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
    engine().findAny("SettingsTabABOUT")->getComponent<Button>()->click();
    frames(1);
    checkScreen("settings, about tab");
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
    checkScreen("privacy notice");
    store().setInt("firstopen", 1);
    boot();
    run(1.0);  // the tagline types itself
    checkScreen("splash");
}

// The HUD and the level's panels at every shape: on screen, clear of the
// cut-out, nothing on top of anything else.
TEST_P(LayoutTest, LevelScreensAreReadable) {
    store().setInt("firstopen", 1);
    LevelSelection::LoadLevel = 1;
    load("VantoraxGameplay");
    run(4.0);
    checkScreen("objective", false);
    engine().findAny("ObjectiveStartBtn")->getComponent<Button>()->click();
    run(1.0);
    checkScreen("playing", false);
    Input& in = engine().service<Input>();
    in.setButton("zoom", true);
    frames(1);
    in.setButton("zoom", false);
    run(1.0);
    checkScreen("zoomed", false, false);
    in.setButton("zoom", true);
    frames(1);
    in.setButton("zoom", false);
    run(1.0);
    engine().findAny("PauseButton")->getComponent<Button>()->click();
    frames(2);
    checkScreen("paused", false);
}

// The phones' shapes (16:9 at two sizes, 20:9, 19.5:9) and a 4:3 tablet; the
// cut-out's inset is 80 pixels on a 1080-pixel-high screen, in proportion.
const Shape kShapes[] = {
    {1280, 720, 0},  {1280, 720, 53},   {1920, 1080, 0}, {1920, 1080, 80},  {2400, 1080, 0},
    {2400, 1080, 80}, {2778, 1284, 0}, {2778, 1284, 95}, {2048, 1536, 0}, {2048, 1536, 114},
};
INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes), shapeName);

}  // namespace
