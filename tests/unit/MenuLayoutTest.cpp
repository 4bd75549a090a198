// The menu screens as the shell draws them at the 1280 x 720 reference: every
// label on screen, no two labels on top of each other, no two buttons
// fighting for the same taps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

using namespace vx;

namespace {

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 1.f && h > 1.f;
}

bool onScreen(const ScreenRect& r) {
    return overlap(r, {0.f, 0.f, 1280.f, 720.f});
}

bool inside(const ScreenRect& r) {
    return r.x >= -1.f && r.y >= -1.f && r.x + r.w <= 1281.f && r.y + r.h <= 721.f;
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

struct LayoutTest : MenuFixture {
    std::vector<UiDrawItem> items;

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
    void checkScreen(const std::string& where) {
        engine().service<EventSystem>().collectDrawList(items);
        std::vector<const UiDrawItem*> texts, buttons;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const UiDrawItem& it = items[k];
            if (!onScreen(it.screen) || hidden(k)) continue;
            if (it.text) texts.push_back(&it);
            auto* b = it.object->getComponent<Button>();
            if (b && b->isActiveAndEnabled()) buttons.push_back(&it);
        }
        ASSERT_FALSE(texts.empty()) << where;
        // The top banner (320 x 50, top centre) goes over whatever is there.
        const ScreenRect banner{480.f, 670.f, 320.f, 50.f};
        for (const auto* list : {&texts, &buttons})
            for (const UiDrawItem* it : *list)
                EXPECT_FALSE(overlap(it->screen, banner))
                    << where << ": " << it->object->name() << " under the banner";
        for (const UiDrawItem* t : texts) {
            if (!inScrolledStrip(t->object)) {
                EXPECT_TRUE(inside(t->screen)) << where << ": " << t->object->name() << " leaves the screen";
            }
            EXPECT_GE(t->text->fontSize, 16) << where << ": " << t->object->name() << " is too small to read";
        }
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

TEST_F(LayoutTest, EveryMenuPanelIsReadable) {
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

TEST_F(LayoutTest, BootScreensAreReadable) {
    boot();
    checkScreen("privacy notice");
    store().setInt("firstopen", 1);
    boot();
    run(1.0);  // the tagline types itself
    checkScreen("splash");
}

}  // namespace
