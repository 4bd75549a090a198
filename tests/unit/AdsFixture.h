/*
 * Builds a fresh game runtime for each test and drives it frame by frame against simulated ad and
 * analytics SDKs. SetUp only prepares the runtime and registers the scenes, so a test can change
 * simulator settings before it calls boot. After that, frames, seconds and load move the game on,
 * while set, get and count reach the simulators by path. Flags, the main-thread queue and the SDK
 * objects are process-wide, so they are reset around each test.
 */
#pragma once
// A small build for the ads tests: the boot scene holds the ad objects, the
// other scenes hold only the screen that owns the reward flags (bare
// components, no layout). Frames are fixed at 1/60 s; the simulated SDKs
// answer with the frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "ads/AdsSetup.h"
#include "ads/GoogleAdMobController.h"
#include "ads/QuorinAds.h"
#include "ads/RewardDispatch.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Reflection.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/Simulators.h"
#include "scenes/GameRuntime.h"

namespace adstest {

// Every reward flag of the table back to false (they are class-wide and outlive a runtime).
inline void clearRewardFlags() {
    // Rows whose type or flag is not found, or whose flag is not a bool, are skipped. A static
    // field has no owner, hence the null object passed for its address.
    for (const vx::ads::RewardRow& row : vx::ads::kRewardRows)
        if (const vx::TypeInfo* t = vx::TypeInfo::find(row.type))
            if (const vx::FieldInfo* f = t->staticField(row.flag); f && f->type->kind == vx::Kind::Bool)
                *static_cast<bool*>(f->address(nullptr)) = false;
}

// Live reference to the flag of table row `row`. An index past the table throws; the row must name
// a registered type and a static bool, as neither lookup is checked.
inline bool& rewardFlag(std::size_t row) {
    const vx::ads::RewardRow& r = vx::ads::kRewardRows.at(row);
    const vx::TypeInfo* t = vx::TypeInfo::find(r.type);
    return *static_cast<bool*>(t->staticField(r.flag)->address(nullptr));
}

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vx::log::setEcho(false);
        // Empties what an earlier test may have left queued, so that it can't run inside this one.
        vx::MainThreadQueue::instance().drain();
        clearRewardFlags();
        // Static, so a level chosen by an earlier test would otherwise carry over.
        LevelSelection::LoadLevel = 1;
        vx::RuntimeOptions options;
        options.memoryStore = true;
        options.buildScenes = false;
        // Virtual, so a derived fixture can choose another platform before the runtime is created.
        options.platform = platform();
        rt_ = std::make_unique<vx::GameRuntime>(options);
        vx::Engine& e = rt_->engine();
        e.registerScene("boot", [](vx::Engine& en) { vx::ads::addAdObjects(en); });
        e.registerScene("MainMenu", [](vx::Engine& en) {
            vx::GameObject* g = en.createObject("Menu");
            g->addComponent<MenuManagerScript>();
            g->addComponent<LevelSelection>();
        });
        e.registerScene("VantoraxGameplay",
                        [](vx::Engine& en) { en.createObject("GameManager")->addComponent<GameManager>(); });
        e.registerScene("Vize Vari", [](vx::Engine& en) {
            en.createObject("GameManagerNew")->addComponent<GameManagerNew>();
        });
    }
    void TearDown() override {
        // The runtime goes first, while the SDK objects its components use are still installed.
        // The queue is emptied next, before the simulators are reset and detached.
        rt_.reset();
        vx::MainThreadQueue::instance().drain();
        vx::sdk::resetSimulators();
        vx::sdk::setAds(nullptr);
        vx::sdk::setAnalytics(nullptr);
        clearRewardFlags();
    }
    virtual std::string platform() const { return "android"; }

    void boot() {
        std::string error;
        // A fatal assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(rt_->boot(error)) << error;
    }
    // Boots and lets the SDKs start and the first ads load.
    void bootAndSettle() {
        boot();
        frames(4);
    }
    void load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(rt_->loadScene(scene, error)) << error;
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt_->frame();
    }
    // Adding 0.5 rounds to the nearest whole frame, so 1.1 s gives 66 frames even if the product
    // falls just short of 66.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    void set(std::string_view path, std::string_view value) {
        std::string error;
        ASSERT_TRUE(vx::sdk::setSetting(path, value, error)) << error;
    }
    std::string get(std::string_view path) {
        std::string out;
        // Not fatal, because fatal assertions can't be used in a function that returns a value.
        EXPECT_TRUE(vx::sdk::getSetting(path, out)) << path;
        return out;
    }
    // For numeric settings only: std::stoi throws when the text doesn't start with a number.
    int count(std::string_view path) { return std::stoi(get(path)); }

    GoogleAdMobController& ads() {
        GoogleAdMobController* c = GoogleAdMobController::Instance.get();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Calls a parameterless operation as a scene binding would: "Type.Op" on the
    // type's registered instance.
    void call(std::string_view target) {
        // "MenuManagerScript.GetcashRV" splits at index 17 into the type name and the operation
        // name.
        const std::size_t dot = target.find('.');
        const vx::TypeInfo* t = vx::TypeInfo::find(target.substr(0, dot));
        ASSERT_NE(t, nullptr) << target;
        const vx::FieldInfo* inst = t->staticField("instance");
        // Both spellings occur among the singletons: QuorinAds has `instance`,
        // GoogleAdMobController has `Instance`.
        if (!inst) inst = t->staticField("Instance");
        ASSERT_NE(inst, nullptr) << target;
        // An empty reference gives null here, which the next assertion reports as no live
        // instance.
        auto* c = dynamic_cast<vx::Component*>(vx::refTarget(*inst->type, inst->address(nullptr)));
        ASSERT_NE(c, nullptr) << "no live instance for " << target;
        const vx::OpInfo* op = t->op(target.substr(dot + 1));
        ASSERT_NE(op, nullptr) << target;
        std::string result, error;
        ASSERT_TRUE(op->invoke(t->self(c), c, op->name, {}, result, error)) << error;
    }
    static bool hasLine(const std::vector<std::string>& lines, std::string_view line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    static int linesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
        int n = 0;
        for (const std::string& l : lines) n += l.starts_with(prefix) ? 1 : 0;
        return n;
    }

    // Owned here and replaced in each SetUp; null once TearDown has run.
    std::unique_ptr<vx::GameRuntime> rt_;
};

}  // namespace adstest
