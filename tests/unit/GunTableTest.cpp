// The gun table: the shipped file, its checks, and the weapons of a gameplay
// scene tuned from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "menus/LevelSelection.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Render.h"
#include "platform/fps/WeaponRack.h"
#include "scenes/GameRuntime.h"
#include "scenes/GunContent.h"
#include "scenes/GunModel.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;
using namespace vx::scenes;

namespace {

// Takes its argument by value, so the caller's text stays as it was. The cast to unsigned char
// matters: std::tolower is undefined for a negative value other than EOF, which a plain char above
// 127 can be.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Matches by substring, so a test can give just the telling part of a message and other errors in
// the list do no harm. An empty list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(GunTable, ShippedTableIsCleanAndOurOwn) {
    std::vector<std::string> errors;
    const GunTable t = loadGunTable(errors);
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // An ASSERT, since the next line indexes the store and must not run on an empty one.
    ASSERT_EQ(t.store.size(), 6u);
    EXPECT_EQ(t.store[0].price, 0) << "the starting rifle is free";
    // Makers' and real rifles' names stay out of the game.
    const char* real[] = {"m24",   "awp",     "awm",   "barrett",   "m82",       "dragunov",
                          "svd",   "cheytac", "m200",  "remington", "sako",      "accuracy",
                          "mosin", "kar98",   "tikka", "steyr",     "winchester"};
    // Counted across the whole store: the check after the loop wants exactly one gold gun, so
    // neither a second one nor none gets through.
    int gold = 0;
    for (const GunContent& g : t.store) {
        SCOPED_TRACE(g.id);
        for (const char* r : real) {
            // Both sides are in lower case and the match is by substring, so a listed name is also
            // found inside a longer word.
            EXPECT_EQ(lower(g.name).find(r), std::string::npos) << r;
            EXPECT_EQ(lower(g.id).find(r), std::string::npos) << r;
            EXPECT_EQ(lower(g.description).find(r), std::string::npos) << r;
        }
        EXPECT_FALSE(g.icon.empty());
        EXPECT_FALSE(g.look.parts.empty());
        // A description that says gold belongs to the gun whose model is gold.
        const bool saysGold = lower(g.description).find("gold") != std::string::npos;
        // Equality works both ways: the word without the finish fails, and so does the finish
        // without the word.
        EXPECT_EQ(saysGold, g.look.finish == "gold");
        if (g.look.finish == "gold") {
            ++gold;
            // Red must beat blue by more than 0.3, so a body of red 0.8 and blue 0.3 passes while
            // a grey one fails.
            EXPECT_GT(g.look.body.r, g.look.body.b + 0.3f) << "gold reads as gold";
        }
    }
    EXPECT_EQ(gold, 1);
}

TEST(GunTable, UnknownKeysAndBadValuesNameTheFileTheGunAndTheKey) {
    // One valid gun left without its closing brace, so that file() can append further keys before
    // closing the object.
    const std::string good =
        R"({"id": "A", "name": "A", "description": "d", "price": 1, "damage": 10, "range": 100, "fireRate": 1,
            "magazine": 5, "reserve": 5, "zoomFOV": 20, "look": {"variant": 2, "finish": "wood",
            "parts": ["barrel"], "body": [0,0,0], "stock": [0,0,0], "metal": [0,0,0]}, "icon": "gun_0")";
    // Builds a whole table of six guns with `extra` appended to the third alone. Its index is 2,
    // which is why the expected messages say "gun 2".
    auto file = [&](const std::string& extra) {
        std::string guns;
        for (int i = 0; i < 6; ++i) {
            std::string g = good + (i == 2 ? extra : "") + "}";
            // Only the first "A" is replaced, quotes included, and that is the id. The ids become
            // G0 to G5 while every name stays "A".
            g.replace(g.find("\"A\""), 3, "\"G" + std::to_string(i) + "\"");
            guns += (i ? "," : "") + g;
        }
        // The sidearm reuses the good gun's opening up to the price, so it has id, name and
        // description but no price or icon. Its own numbers and look follow.
        return R"({"store": [)" + guns + R"(], "sidearm": )" + good.substr(0, good.find(", \"price\"")) +
               R"(, "damage": 10, "range": 50, "fireRate": 1, "magazine": 5, "reserve": 5, "zoomFOV": 40,
               "look": {"variant": 1, "finish": "black", "parts": [], "body": [0,0,0], "stock": [0,0,0],
               "metal": [0,0,0]}}})";
    };
    {
        // The unchanged table must parse without errors first; otherwise an error in the cases
        // below could come from the builder and not from the extra key.
        std::vector<std::string> errors;
        parseGunTable(file(""), "guns.json", errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    struct Case {
        std::string extra, message;
    };
    // Each extra breaks one rule at a different depth: errors in the gun itself read "gun 2:",
    // those in its nested look read "gun 2, look:". The messages are fragments, so text after "not
    // one of" is free to change.
    const Case cases[] = {
        {R"(, "damge": 12)", "guns.json: gun 2: unknown key 'damge'"},
        {R"(, "price": -5)", "guns.json: gun 2: field 'price' is -5, outside 0..1e+08"},
        {R"(, "look": {"variant": 2, "finish": "chrome", "parts": [], "body": [0,0,0], "stock": [0,0,0],
             "metal": [0,0,0]})",
         "guns.json: gun 2, look: field 'finish' is 'chrome', not one of"},
        {R"(, "look": {"variant": 2, "finish": "wood", "parts": ["laser"], "body": [0,0,0], "stock": [0,0,0],
             "metal": [0,0,0]})",
         "guns.json: gun 2, look: field 'parts' names 'laser', not a gun part"},
        {R"(, "look": {"variant": 2, "finish": "wood", "parts": [], "body": [2,0,0], "stock": [0,0,0],
             "metal": [0,0,0], "shine": 1})",
         "guns.json: gun 2, look: unknown key 'shine'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        // A repeated key keeps the last value in the parser, so the extra replaces the good one.
        const GunTable t = parseGunTable(file(c.extra), "guns.json", errors);
        EXPECT_TRUE(anyContains(errors, c.message))
            << c.extra << "\nfirst error: " << (errors.empty() ? "(none)" : errors.front());
        // A bad value is reported but its gun is not dropped: the store keeps its six entries, so
        // indexes into it still hold.
        EXPECT_EQ(t.store.size(), 6u);
    }
    std::vector<std::string> errors;
    // Both faults must come out of a single parse, so the parser may not stop at the first error
    // it meets.
    parseGunTable(R"({"store": []})", "guns.json", errors);
    EXPECT_TRUE(anyContains(errors, "guns.json: field 'store' holds 0 guns, not 6"));
    EXPECT_TRUE(anyContains(errors, "guns.json: field 'sidearm' is missing"));
}

// The rack's weapons carry the table's numbers and look: what the store shows
// is what the player fires.
TEST(GunTable, GameplayWeaponsAreTunedFromTheTable) {
    std::vector<std::string> errors;
    const GunTable t = loadGunTable(errors);
    log::setEcho(false);
    RuntimeOptions o;
    o.memoryStore = true;
    auto rt = std::make_unique<GameRuntime>(o);
    // A static that outlives this test. It is set before the scene is loaded and put back to 0 at
    // the end, so that later tests in the same process do not inherit level 1.
    LevelSelection::LoadLevel = 1;
    std::string error;
    ASSERT_TRUE(rt->loadScene("VantoraxGameplay", error)) << error;
    GameObject* rackObj = rt->engine().findAny("WeaponRack");
    ASSERT_TRUE(rackObj);
    auto* rack = rackObj->getComponent<fps::WeaponRack>();
    // Two slots come before the six store guns, so table gun i sits at slot i + 2: gun 0 at slot
    // 2, gun 5 at slot 7. The size is asserted first because the loop indexes up to 7.
    ASSERT_EQ(rack->weaponOrder.size(), 8u);
    for (int i = 0; i < 6; ++i) {
        const GunContent& g = t.store[static_cast<std::size_t>(i)];
        GameObject* gun = rack->weaponOrder[static_cast<std::size_t>(i + 2)].get();
        ASSERT_TRUE(gun);
        SCOPED_TRACE(g.id);
        EXPECT_EQ(gun->name(), g.id);
        const WeaponBehavior* w = gun->getComponent<WeaponBehavior>();
        // Names differ between the two sides: the table's magazine is the weapon's bulletsPerClip,
        // and its reserve is the weapon's ammo.
        EXPECT_EQ(w->damage, g.damage);
        EXPECT_FLOAT_EQ(w->range, g.range);
        EXPECT_FLOAT_EQ(w->fireRate, g.fireRate);
        EXPECT_EQ(w->bulletsPerClip, g.magazine);
        EXPECT_EQ(w->ammo, g.reserve);
        EXPECT_FLOAT_EQ(w->zoomFOV, g.zoomFOV);
        EXPECT_EQ(gun->getComponent<Renderer>()->meshVariant, g.look.variant);
        EXPECT_EQ(gun->getComponent<GunModel>()->finish, g.look.finish);
    }
    // The runtime is destroyed before the level and the log echo are restored, so its teardown
    // still runs under the test's settings.
    rt.reset();
    LevelSelection::LoadLevel = 0;
    log::setEcho(true);
}

}  // namespace
