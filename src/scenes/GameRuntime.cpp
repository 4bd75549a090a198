/*
 * Prepares the process-wide state a game runs on, drives the game frame by frame, and puts the
 * app's settings back at the end. The constructor saves the settings before changing them, then
 * opens store, content and engine in that order. boot() goes through loadScene(), which enters the
 * scene and runs one frame; frame() runs the hooks, then the engine step, between the observer's
 * two calls. Reports are named callbacks, looked up by path and run only when read.
 */
#include "scenes/GameRuntime.h"

#include <cstdlib>

#include "ads/RewardDispatch.h"
#include "ads/ShowToast.h"
#include "mission/MissionState.h"
#include "platform/engine/App.h"
#include "platform/engine/InputTap.h"
#include "platform/engine/Log.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/PrefStore.h"
#include "platform/sdk/Simulators.h"
#include "scenes/SceneRegistry.h"
#include "scenes/SceneTypes.h"

namespace vx {

// Filled by position in the constructor, so the order of the fields must match that list. A new
// setting has to be saved there, reset there and restored in the destructor.
struct GameRuntime::Device {
    std::string platform;
    int deviceMemoryMB;
    QualitySettings quality;
    int screenWidth, screenHeight, safeAreaInset;
    int frameRateCap;
    bool showFps;
    bool quitRequested;
    std::vector<std::string> openedUrls, sharedTexts;
    PrefStore* prefs;
};

GameRuntime::GameRuntime(RuntimeOptions options) : options_(std::move(options)) {
    // Comes first so that messages logged by the setup below are kept.
    log::clear();
    App& a = app();
    saved_ = std::make_unique<Device>(Device{a.platform, a.deviceMemoryMB, a.quality, a.screenWidth,
                                             a.screenHeight, a.safeAreaInset, a.frameRateCap, a.showFps,
                                             a.quitRequested, a.openedUrls, a.sharedTexts, a.prefs});
    a.platform = options_.platform;
    a.deviceMemoryMB = 4096;
    a.quality = QualitySettings{};
    a.screenWidth = options_.screenWidth;
    a.screenHeight = options_.screenHeight;
    a.safeAreaInset = options_.safeAreaInset;
    a.frameRateCap = 60;
    a.showFps = false;
    a.quitRequested = false;
    a.openedUrls.clear();
    a.sharedTexts.clear();

    if (options_.memoryStore)
        prefs_ = std::make_unique<PrefStore>();
    else
        prefs_ = std::make_unique<PrefStore>(options_.storePath.empty() ? PrefStore::defaultPath()
                                                                        : options_.storePath);
    a.prefs = prefs_.get();
    // Saving trouble reaches the player as a toast, like the game's own notices.
    prefs_->setNotice([](const std::string& text) { ShowToast::showToastMessage(text); });

    scenes::registerGame();
    std::string error;
    std::unique_ptr<ContentSource> source =
        openContent(options_.contentPath.empty() ? defaultContentPath() : options_.contentPath, error,
                    options_.openStream ? options_.openStream : StreamOpener(openFileStream));
    // Content that cannot be opened does not stop the start: the error is logged and the null
    // source goes on to setContent.
    if (!source) log::error("content: " + error + "; reading the build's content folder instead");
    setContent(std::move(source));

    engine_ = std::make_unique<Engine>();
    engine_->service<NavigationWorld>().setCacheFolder(options_.cacheFolder);
    // Needs the engine made above, since seed() passes the number on to it.
    seed(options_.seed);
    // The simulated SDKs start as on a fresh phone and answer with the frames.
    sdk::resetSimulators();
    ads::forgetClaims();
    addFrameHook(&sdk::tick);
    // Runs after the SDK tick, as hooks keep the order they were added in. Capturing `this` works
    // because the runtime owns its hooks and cannot be copied.
    addFrameHook([this](double now) { prefs_->retrySaving(now); });
    if (options_.buildScenes) {
        scenes::registerAll(*engine_);
        addReport("mission.state", [] { return std::string(mission::levelState()); });
        addReport("mission.failReason", [] { return std::string(mission::failReasonName()); });
    }
}

std::string GameRuntime::userCacheFolder() {
    // A relative XDG_CACHE_HOME is invalid and ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // With XDG_CACHE_HOME=/data/c the result is /data/c/vantorax. An unset, empty or relative
    // value falls through to HOME.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vantorax";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.cache/vantorax";
    // Relative to the working directory, the last resort when HOME is unset or empty too.
    return "./vantorax-cache";
}

GameRuntime::~GameRuntime() {
    // Must come before the store is detached and freed, because scene objects may write
    // preferences while they are torn down.
    engine_.reset();
    setContent(nullptr);
    App& a = app();
    // Restored only while it still points to this run's store; a pointer set by someone else in
    // the meantime is left alone.
    if (a.prefs == prefs_.get()) a.prefs = saved_->prefs;
    // The two callbacks are cleared, not restored, as Device does not save them.
    a.onOpenURL = nullptr;
    a.onShare = nullptr;
    a.platform = saved_->platform;
    a.deviceMemoryMB = saved_->deviceMemoryMB;
    a.quality = saved_->quality;
    a.screenWidth = saved_->screenWidth;
    a.screenHeight = saved_->screenHeight;
    a.safeAreaInset = saved_->safeAreaInset;
    a.frameRateCap = saved_->frameRateCap;
    a.showFps = saved_->showFps;
    a.quitRequested = saved_->quitRequested;
    a.openedUrls = std::move(saved_->openedUrls);
    a.sharedTexts = std::move(saved_->sharedTexts);
}

bool GameRuntime::boot(std::string& error) {
    if (engine_->firstSceneName().empty()) {
        error = "the build has no scenes";
        return false;
    }
    return loadScene(engine_->firstSceneName(), error);
}

bool GameRuntime::loadScene(const std::string& name, std::string& error) {
    // The name is checked here because enterScene() has no check of its own and cannot report a
    // failure.
    if (!engine_->hasScene(name)) {
        error = "no scene named '" + name + "' in the build";
        return false;
    }
    enterScene(name);
    frame();
    return true;
}

void GameRuntime::enterScene(const std::string& name) {
    started_ = true;
    // Named so that it lasts until the function returns and so spans the load; an unnamed
    // temporary would be gone before it.
    const ExternalInput tap(InputEvent::named(InputKind::LoadScene, name));
    engine_->loadSceneNow(name);
}

void GameRuntime::frame(double unscaledDt) {
    if (observer_) observer_->beforeFrame(unscaledDt);
    {
        // What the frame does to inputs is the game's own doing, not an input.
        const InputSilence inFrame;
        // The clock moves only in step(), so the hooks get the time this frame will reach: at 2.0
        // s with a frame of 0.5 s they see 2.5.
        const double now = engine_->clock().unscaledTime + unscaledDt;
        for (std::size_t i = 0; i < hooks_.size(); ++i) hooks_[i](now);
        engine_->step(unscaledDt);
    }
    if (observer_) observer_->afterFrame();
}

void GameRuntime::seed(std::uint32_t s) {
    // The event holds an int, so a seed above 2147483647 appears there as a negative number; the
    // engine gets the unsigned value.
    const ExternalInput tap(InputEvent(InputKind::Seed, static_cast<int>(s)));
    engine_->seed(s);
}

void GameRuntime::addReport(std::string path, Report read) {
    reports_.emplace_back(std::move(path), std::move(read));
}

// With two reports of the same path the one added first is found. The pointer leads into the
// vector, so a later addReport() can invalidate it.
const GameRuntime::Report* GameRuntime::report(std::string_view path) const {
    for (const auto& [name, read] : reports_)
        if (name == path) return &read;
    return nullptr;
}

std::string GameRuntime::reportNames(std::string_view root) const {
    std::string names;
    for (const auto& entry : reports_) {
        const std::string_view path = entry.first;
        // The length test comes first so that path[root.size()] exists. Requiring a dot there
        // keeps root "mission" from matching "missions.count", while "mission.state" passes and
        // gives "state".
        if (path.size() <= root.size() || path.substr(0, root.size()) != root || path[root.size()] != '.')
            continue;
        if (!names.empty()) names += ", ";
        names += path.substr(root.size() + 1);
    }
    return names;
}

std::string GameRuntime::reportRoots() const {
    std::vector<std::string_view> roots;
    for (const auto& entry : reports_) {
        const std::string_view path = entry.first;
        // A path without a dot is its own root: find() then returns npos and substr() takes the
        // whole path.
        const std::string_view root = path.substr(0, path.find('.'));
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    std::string out;
    for (std::string_view r : roots) out.append(out.empty() ? "" : ", ").append(r);
    return out;
}

}  // namespace vx
