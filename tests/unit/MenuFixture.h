#pragma once
// A running game with the build's scenes on an in-memory store, for the menu
// and sound tests: load a scene, step frames of a fixed time, find objects.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "scenes/GameRuntime.h"

struct MenuFixture : ::testing::Test {
    std::unique_ptr<vx::GameRuntime> runtime;

    void SetUp() override {
        vx::log::setEcho(false);
        vx::RuntimeOptions o;
        o.memoryStore = true;
        configure(o);
        runtime = std::make_unique<vx::GameRuntime>(o);
    }
    // A fixture's own launch options (screen size, safe area).
    virtual void configure(vx::RuntimeOptions& o) { (void)o; }
    void TearDown() override {
        runtime.reset();
        vx::log::setEcho(true);
    }

    vx::PrefStore& store() { return runtime->prefs(); }
    vx::Engine& engine() { return runtime->engine(); }
    void load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(runtime->loadScene(scene, error)) << error;
    }
    void boot() {
        std::string error;
        ASSERT_TRUE(runtime->boot(error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime->frame();
    }
    // Whole frames until `seconds` of unscaled time have passed.
    void run(double seconds) { frames(static_cast<int>(std::ceil(seconds / runtime->frameTime() - 1e-9))); }
    vx::GameObject* find(const std::string& name) const {
        vx::GameObject* g = runtime->engine().findAny(name);
        EXPECT_NE(g, nullptr) << "no object " << name;
        return g;
    }
    bool active(const std::string& name) const {
        vx::GameObject* g = find(name);
        return g && g->activeInHierarchy();
    }
    static bool loggedError(const std::string& part) {
        for (const std::string& line : vx::log::errorLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};
