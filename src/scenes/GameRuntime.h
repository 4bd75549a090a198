#pragma once
// One running game: the engine, the preference store and the device settings
// of vx::app(), the build's scenes, the seeded random generator and the frame
// loop. The headless console and the desktop shell both drive the game through
// it. One GameRuntime at a time (it owns the one Engine). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ContentFiles.h"
#include "platform/engine/Engine.h"

namespace vx {

class PrefStore;

struct RuntimeOptions {
    std::string storePath;     // empty: PrefStore::defaultPath()
    bool memoryStore = false;  // an in-memory store instead of a file (tests)
    std::uint32_t seed = 1;
    int screenWidth = 1280;
    int screenHeight = 720;
    int safeAreaInset = 0;             // pixels at each end of the long axis (a camera cut-out)
    std::string platform = "android";  // "android" (headless phone) or "desktop"
    bool buildScenes = true;           // register the build's scenes; tests register their own
    // Where the content is read from: a folder or an archive (content.zip);
    // empty: $VANTORAX_CONTENT, else the build's content folder. Archives are
    // opened with `openStream` (plain files unless the shell gives SDL_RWops).
    std::string contentPath;
    StreamOpener openStream;
    // Where built navigation meshes are kept between runs; empty keeps them in
    // memory for this run only (tests, bots). The player's game uses userCacheFolder().
    std::string cacheFolder;
};

class GameRuntime {
public:
    static constexpr double kDefaultFrameTime = 1.0 / 60.0;

    // Resets vx::app() to a fresh device (platform, 4096 MB, default quality,
    // screen size, no URLs / shares / quit request), clears the engine log,
    // opens the store and points vx::app().prefs at it, seeds the random
    // generators and registers the scenes. Nothing is loaded yet.
    explicit GameRuntime(RuntimeOptions options = {});
    // Tears the scene down first (its objects may still write preferences),
    // then detaches the store from vx::app() and puts back the device settings
    // vx::app() had before (tests run many runtimes in one process).
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    // The per-user cache folder: $XDG_CACHE_HOME/vantorax, else ~/.cache/vantorax.
    static std::string userCacheFolder();

    Engine& engine() { return *engine_; }
    PrefStore& prefs() { return *prefs_; }
    const RuntimeOptions& options() const { return options_; }

    // Starts the application as a launch does: loads the first scene of the
    // build and runs one frame. Again later: loads the first scene again and
    // keeps everything that survives loads. False (with `error`) when the build
    // has no scenes.
    bool boot(std::string& error);
    // Loads a scene now (between frames) and runs one frame. False (with
    // `error`) when the build has no scene of that name.
    bool loadScene(const std::string& name, std::string& error);
    // Loads a scene now without running a frame (loadScene's first half; a replay).
    void enterScene(const std::string& name);
    // Whether boot() or loadScene() has run: device settings are fixed from then on.
    bool started() const { return started_; }

    // One frame of `unscaledDt` seconds: the frame hooks, then Engine::step.
    void frame(double unscaledDt);
    void frame() { frame(frameTime_); }
    // The unscaled frame time used by frame() (seconds, > 0).
    double frameTime() const { return frameTime_; }
    void setFrameTime(double seconds) { frameTime_ = seconds; }

    // Reseeds the random generator (vx::random(), through the engine).
    void seed(std::uint32_t seed);

    // Watches every frame of the run (a recorder). Not owned; null: none.
    class FrameObserver {
    public:
        virtual ~FrameObserver() = default;
        // Before the frame's hooks and the step, with the frame's unscaled time.
        virtual void beforeFrame(double unscaledDt) = 0;
        // After the step.
        virtual void afterFrame() = 0;
    };
    void setFrameObserver(FrameObserver* observer) { observer_ = observer; }

    // Per-frame work of subsystems that live outside the engine (SDK
    // simulators). Hooks run in the order added, at the start of each frame(),
    // before the engine steps, with `now` = the unscaled time the frame is
    // about to reach (seconds since start); work they post to the
    // MainThreadQueue runs in that same frame.
    using FrameHook = std::function<void(double now)>;
    void addFrameHook(FrameHook hook) { hooks_.push_back(std::move(hook)); }

    // Set by the desktop shell when a renderer is present: draws the current
    // state of the game and writes the picture to `path` as PNG; false with
    // `error`. Empty in headless runs (the console's screenshot is an ERROR).
    using ScreenshotHook = std::function<bool(const std::string& path, std::string& error)>;
    void setScreenshotHook(ScreenshotHook hook) { screenshotHook_ = std::move(hook); }
    const ScreenshotHook& screenshotHook() const { return screenshotHook_; }

    // Read-only values the game reports under a fixed path ("mission.state"),
    // which the console serves like any other path; read when the path is.
    // The build's scenes come with the game's reports.
    using Report = std::function<std::string()>;
    void addReport(std::string path, Report read);
    // The report under `path`, or null.
    const Report* report(std::string_view path) const;
    // The names of the reports under `root` ("state, failReason" for
    // "mission"), comma-separated; empty when no report has that root.
    std::string reportNames(std::string_view root) const;
    // The reports' roots ("mission"), comma-separated, in the order added.
    std::string reportRoots() const;

private:
    RuntimeOptions options_;
    struct Device;
    std::unique_ptr<Device> saved_;     // vx::app() as it was before this run
    std::unique_ptr<PrefStore> prefs_;  // outlives the engine
    std::unique_ptr<Engine> engine_;
    std::vector<FrameHook> hooks_;
    std::vector<std::pair<std::string, Report>> reports_;
    ScreenshotHook screenshotHook_;
    FrameObserver* observer_ = nullptr;
    double frameTime_ = kDefaultFrameTime;
    bool started_ = false;
};

}  // namespace vx
