// The application's life on a phone: going to the background flushes the
// saved values to their file, silences the mixer and tells the components
// (the pause control taps the pause button); coming back resumes the sound
// only. The low-memory signal drops what services can rebuild, in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/UI.h"
#include "platform/fps/PauseControl.h"

using namespace vx;

namespace {

// Keeps each value it is told, in order, so a test can compare the whole sequence and notice a
// repeated or a lost call, not just the final state.
class PauseListener : public Component {
    VX_COMPONENT(PauseListener)
public:
    std::vector<bool> heard;
    void onApplicationPause(bool paused) override { heard.push_back(paused); }
};

VX_REFLECT(PauseListener) {}

// A service with something to give back, and one with nothing.
struct Cache final : EngineService {
    bool held = true;
    // Gives something back once: the first call names the cache and clears `held`, and later calls
    // return before touching the list. One service thus yields both outcomes of a low-memory
    // signal, something dropped and nothing to drop.
    void releaseMemory(std::vector<std::string>& dropped) override {
        if (!held) return;
        held = false;
        dropped.push_back("the test cache");
    }
};

// Puts a store on a scratch file behind the global `app().prefs`. That pointer owns nothing:
// `store` owns the object, and `before` keeps what was there so it can be put back.
struct AppLifecycleTest : vx::testing::ScratchDir {
    std::unique_ptr<PrefStore> store;
    std::unique_ptr<Engine> engine;
    PrefStore* before = nullptr;

    void SetUp() override {
        ScratchDir::SetUp();
        log::setEcho(false);
        store = std::make_unique<PrefStore>((dir / "prefs.db").string());
        before = app().prefs;
        app().prefs = store.get();
        engine = std::make_unique<Engine>();
    }
    void TearDown() override {
        // The reverse of SetUp. The engine goes while its store still exists, and the global
        // pointer is restored before the store is freed, so it does not dangle in between.
        engine.reset();
        app().prefs = before;
        store.reset();
        ScratchDir::TearDown();
    }
    // Size of the write-ahead log beside the database. A missing file sets `ec` and counts as 0,
    // so 0 means that nothing waits in the log, whether it was emptied or removed.
    std::uintmax_t walSize() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(dir / "prefs.db-wal", ec);
        return ec ? 0 : n;
    }
    // Builds a canvas with one button and its pause control, then runs a frame. The hook holds
    // `taps` by reference, so the caller's counter must outlive any click on the button.
    Button* pauseButton(int& taps) {
        engine->beginAssembly();
        GameObject* canvas = engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* g = engine->createObject("PauseButton", canvas);
        g->addComponent<UIRect>();
        auto* b = g->addComponent<Button>();
        b->clickHooks.add([&taps] { ++taps; });
        g->addComponent<PauseControl>();
        engine->endAssembly();
        engine->step(1.0 / 60.0);
        return b;
    }
};

TEST_F(AppLifecycleTest, BackgroundFlushesTheStoreAndSilencesTheMixerUntilBack) {
    AudioMixer& mixer = engine->service<AudioMixer>();
    store->setInt("TotalCurrency", 1500);
    // Without this the check for an empty log below could pass on a store that had not logged
    // anything in the first place.
    ASSERT_GT(walSize(), 0u) << "the write went to the log first";
    engine->applicationPause(true);
    EXPECT_TRUE(engine->applicationPaused());
    EXPECT_EQ(walSize(), 0u) << "the log was not written into the file";
    EXPECT_TRUE(mixer.paused());
    // A fresh reader of the file alone (the log is empty) sees the value.
    EXPECT_EQ(PrefStore((dir / "prefs.db").string()).getInt("TotalCurrency"), 1500);
    engine->applicationPause(false);
    EXPECT_FALSE(mixer.paused());
    EXPECT_EQ(store->getInt("TotalCurrency"), 1500);
}

TEST_F(AppLifecycleTest, ComponentsHearEachChangeOnceAndOnlyWhileActive) {
    engine->beginAssembly();
    auto* on = engine->createObject("On")->addComponent<PauseListener>();
    GameObject* offObj = engine->createObject("Off");
    auto* off = offObj->addComponent<PauseListener>();
    // Switched off inside the assembly, so this object is already inactive when the first frame
    // runs.
    offObj->setActive(false);
    engine->endAssembly();
    engine->step(1.0 / 60.0);
    engine->applicationPause(true);
    engine->applicationPause(true);  // a repeat (focus lost, then minimised)
    engine->applicationPause(false);
    // Three calls but two changes: the second `true` matches the state already held and is not
    // passed on.
    EXPECT_EQ(on->heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(off->heard.empty());
}

TEST_F(AppLifecycleTest, PauseControlTapsItsButtonOnlyWhileTheGameRuns) {
    int taps = 0;
    Button* b = pauseButton(taps);
    // Each row after the first changes one condition of the running case, so a missing tap can be
    // tied to that condition alone.
    struct Case {
        const char* what;
        bool active, interactable;
        float timeScale;
        int taps;
    } cases[] = {
        {"running", true, true, 1.f, 1},
        {"already paused (time stands)", true, true, 0.f, 0},
        {"button hidden", false, true, 1.f, 0},
        {"button not interactable", true, false, 1.f, 0},
    };
    for (const Case& c : cases) {
        // One button and one engine serve all the rows, so the counter and the three settings are
        // written afresh each time.
        taps = 0;
        b->gameObject().setActive(c.active);
        b->interactable = c.interactable;
        engine->clock().timeScale = c.timeScale;
        engine->applicationPause(true);
        // Coming back makes the next row's pause a real change again. It also lies inside the
        // counted span, so a tap on resume would show as one too many.
        engine->applicationPause(false);
        EXPECT_EQ(taps, c.taps) << c.what;
    }
}

TEST_F(AppLifecycleTest, LowMemoryDropsWhatServicesCanRebuildInOneLogLine) {
    engine->service<Cache>();
    // Earlier steps may have logged lines of their own, so the new ones are found by their offset
    // from this count.
    const std::size_t lines = log::infoLines().size();
    EXPECT_EQ(engine->lowMemory(), (std::vector<std::string>{"the test cache"}));
    EXPECT_EQ(engine->lowMemory(), std::vector<std::string>{});
    ASSERT_EQ(log::infoLines().size(), lines + 2);
    EXPECT_EQ(log::infoLines()[lines], "Low memory: dropped the test cache (rebuilt when next needed)");
    EXPECT_EQ(log::infoLines()[lines + 1], "Low memory: nothing to drop");
    EXPECT_EQ(engine->lowMemorySignals(), 2);
}

}  // namespace
