/*
 * Runs the game in a desktop window, under a console script, or as a printed tour without a
 * window. runDesktop picks the path: a script goes to runScript, a player to runInteractive, and a
 * player without a display or window to runHeadlessDemo. Both window paths build a GameRuntime and
 * lend it a local ShellRenderer through RendererMemory, a pointer they take back before shutting
 * the renderer down. Each interactive pass polls events, feeds input and a time step to the
 * runtime, draws and swaps. The result of the chosen path becomes the return value of runDesktop.
 */
#include "app/DesktopShell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include <SDL.h>

#include "app/AudioDevice.h"
#include "app/Gl.h"
#include "app/InputBridge.h"
#include "app/Overlays.h"
#include "app/RwopsStream.h"
#include "app/ShellRenderer.h"
#include "app/ShellWindow.h"
#include "console/Console.h"
#include "console/Recorder.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenes/GameRuntime.h"

namespace vx::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the drawable size in pixels into w and h and passes it on to the app and, when there is
// one, the input bridge.
void syncScreen(ShellWindow& window, InputBridge* input, int& w, int& h) {
    window.drawableSize(w, h);
    int ww = 0, wh = 0;
    window.windowSize(ww, wh);
    App& a = app();
    // The app sees at least 1 by 1, while w and h keep the raw values so that the main loop can
    // still recognise an empty window.
    a.screenWidth = std::max(1, w);
    a.screenHeight = std::max(1, h);
    // Event positions come in window units, which differ from pixels on a high-density screen: a
    // window 800 wide with 1600 pixels gives a scale of 2. A zero window size falls back to 1
    // instead of dividing by it.
    if (input)
        input->setScale(ww > 0 ? static_cast<float>(w) / ww : 1.f, wh > 0 ? static_cast<float>(h) / wh : 1.f,
                        h);
}

// Starts from a copy of the launch options and overrides the size, the platform and the stream
// opener, whatever the launch said about them.
RuntimeOptions runtimeOptions(const console::LaunchOptions& launch, int w, int h) {
    RuntimeOptions o = launch.runtime;
    o.screenWidth = w;
    o.screenHeight = h;
    // The shell stands in for the phone: the game sees the Android platform (toasts and all).
    o.platform = "android";
    o.openStream = openRwopsStream;  // content archives through SDL, as on the phone
    return o;
}

// Returns 1 when the renderer cannot start, 2 when the recording cannot start, and otherwise the
// script's own code.
int runScript(const ShellOptions& shell, const console::LaunchOptions& launch, ShellWindow& window) {
    int w = 0, h = 0;
    syncScreen(window, nullptr, w, h);
    Overlays overlays;
    GameRuntime runtime(runtimeOptions(launch, w, h));
    app().screenWidth = w;
    app().screenHeight = h;
    overlays.install(false);
    ShellRenderer frame;
    std::string error;
    if (!frame.init(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 1;
    }
    runtime.engine().service<RendererMemory>().renderer = &frame;
    // There is no main loop here: the script's commands advance the runtime, so the overlays are
    // updated from its frame hook, by the runtime's own frame time.
    runtime.addFrameHook([&overlays, &runtime](double) { overlays.update(runtime.frameTime()); });
    // The only drawing in a scripted run: a picture is rendered when a screenshot is asked for.
    // The hook refers to locals of this function, which is why it is removed before they are torn
    // down.
    runtime.setScreenshotHook([&](const std::string& path, std::string& err) {
        overlays.refresh();
        FrameExtras x;
        frame.draw(runtime.engine(), &overlays, w, h, runtime.engine().clock().unscaledTime, x);
        // Captured before the swap, because the back buffer's contents are undefined after it.
        const bool ok = frame.capture(path, w, h, err);
        window.swap();
        return ok;
    });
    console::Console console(runtime);
    console::Recorder recorder(runtime);
    if (!launch.record.empty() && !recorder.start(launch.record, {"script " + shell.script}, error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 2;
    }
    int rc = console.runScriptFile(shell.script, std::cout);
    if (recorder.recording() && !recorder.finish(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        // A recording that cannot be finished turns success into 1, but does not hide a failure
        // code from the script.
        if (rc == 0) rc = 1;
    }
    // The runtime outlives the renderer's shutdown below, so the hook and the renderer pointer are
    // both dropped first.
    runtime.setScreenshotHook(nullptr);
    runtime.engine().service<RendererMemory>().renderer = nullptr;
    frame.shutdown();
    overlays.uninstall();
    return rc;
}

// Sets up in a fixed order: the sound device before the recorder, which needs to know whether one
// is attached, and the recorder before boot(), so the recording contains the boot as well. A
// missing sound device is only reported; a renderer, recorder or boot failure ends the run.
int runInteractive(const ShellOptions& shell, const console::LaunchOptions& launch, ShellWindow& window) {
    int w = 0, h = 0;
    // The input bridge does not exist yet; this call only finds the size the runtime is built
    // with, and the second one below gives the bridge its scale.
    syncScreen(window, nullptr, w, h);
    Overlays overlays;
    RuntimeOptions options = runtimeOptions(launch, w, h);
    // The player's places keep their navigation meshes between runs.
    if (options.cacheFolder.empty()) options.cacheFolder = GameRuntime::userCacheFolder();
    GameRuntime runtime(options);
    overlays.install(true);
    InputBridge input(window.get(), overlays);
    syncScreen(window, &input, w, h);
    ShellRenderer frame;
    std::string error;
    if (!frame.init(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 1;
    }
    runtime.engine().service<RendererMemory>().renderer = &frame;
    // The terminal shows the game's errors; its progress lines (ads, the phone
    // bridge) stay in the log unless --verbose.
    log::setEchoInfo(shell.verbose);
    AudioDevice audio;
    if (!audio.open(runtime.engine().service<AudioMixer>(), error, !shell.verbose))
        std::fprintf(stderr, "vantorax: %s; playing without sound\n", error.c_str());
    // The player's game as a recording: everything that reaches the engine from here on.
    console::Recorder recorder(runtime);
    if (!launch.record.empty()) {
        const bool deviceAudio = runtime.engine().service<AudioMixer>().deviceAttached();
        if (!recorder.start(launch.record, {"window", true, deviceAudio}, error)) {
            std::fprintf(stderr, "vantorax: %s\n", error.c_str());
            audio.close();
            return 2;
        }
        overlays.notice("Recording to " + launch.record, 3.0);
    }
    if (!runtime.boot(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        audio.close();
        return 1;
    }

    Engine& engine = runtime.engine();
    auto last = Clock::now();
    const auto start = last;
    double fps = 0.0, liveFor = 0.0;
    bool stats = false, running = true;
    int shots = 0;
    while (running && !app().quitRequested) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (!input.handle(engine, e)) running = false;
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F3 && !e.key.repeat)
                stats = !stats;
        }
        // Done before the size is read again, so a size that has already changed is used in this
        // same pass.
        if (input.wantsFullscreenToggle()) window.toggleFullscreen();
        syncScreen(window, &input, w, h);
        if (w <= 0 || h <= 0 || (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_MINIMIZED)) {
            SDL_Delay(16);  // minimised: nothing to draw, the game waits
            // Restarting the clock keeps the time spent minimised out of the next step.
            last = Clock::now();
            continue;
        }

        const auto now = Clock::now();
        // Wall time, clamped: a stall (window drag, breakpoint) is not a jump in the game.
        double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, 0.1);
        // Whole microseconds: a recording keeps them in a few bytes and reads back the same value.
        dt = std::round(dt * 1e6) / 1e6;
        // Taken before the frame is simulated and drawn, so the cost of this pass counts in the
        // next step.
        last = now;
        // A running average: the first frame sets it, later ones weigh 5 percent. At 60, one frame
        // of 0.1 s gives 57 + 0.5 = 57.5.
        fps = fps <= 0.0 ? 1.0 / dt : fps * 0.95 + 0.05 / dt;

        input.beginFrame(engine, dt);
        runtime.frame(dt);
        overlays.update(dt);
        // A close event does not cut the pass short: the remaining events are drained and the game
        // gets one more frame, then the loop ends here without drawing it.
        if (!running || app().quitRequested) break;

        // Counts how long the pointer has been captured; releasing it starts the hint over.
        liveFor = input.captured() ? liveFor + dt : 0.0;
        FrameExtras x;
        x.hover = input.hoverPosition();
        // Fades in over half a second, holds, and fades out between 7 and 8 seconds: 0.25 s gives
        // 0.5, 3 s gives 1, 7.5 s gives 0.5, and anything past 8 s stays at 0.
        x.hintAlpha = static_cast<float>(std::clamp(std::min(liveFor * 2.0, 8.0 - liveFor), 0.0, 1.0));
        x.stats = stats;
        x.showFps = app().showFps;
        x.fps = fps;
        const auto drawStart = Clock::now();
        frame.draw(engine, &overlays, w, h, std::chrono::duration<double>(now - start).count(), x);
        // The 3D view follows the cost of drawing (software renderers): 60 frames a second first.
        glFinish();
        // The target of 1/72 s is about 13.9 ms, which leaves roughly 2.8 ms of a 16.7 ms frame
        // for everything besides drawing.
        frame.adapt(std::chrono::duration<double>(Clock::now() - drawStart).count(), 1.0 / 72.0);
        if (input.wantsScreenshot()) {
            const std::string path = "vantorax-" + std::to_string(++shots) + ".png";
            std::string err;
            // The notice is raised after this frame was drawn, so it does not appear in the saved
            // picture.
            overlays.notice(frame.capture(path, w, h, err) ? "Screenshot saved: " + path : err, 2.0);
        }
        window.swap();

        // --fps wins over the player's setting.
        if (const int cap = shell.fpsCap > 0 ? shell.fpsCap : app().frameRateCap; cap > 0) {
            // Measured from the start of the pass, so work already done is part of the interval:
            // at a cap of 50 the interval is 20 ms, and a pass that took 12 ms sleeps for 8. A
            // pass that overran does not sleep.
            const auto target =
                now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
            std::this_thread::sleep_until(target);
        }
    }
    int rc = 0;
    if (recorder.recording()) {
        // Read while the recording is still open, for the message printed once it is finished.
        const long long frames = recorder.frames();
        if (recorder.finish(error)) {
            std::printf("vantorax: recorded %lld frames to %s\n", frames, launch.record.c_str());
        } else {
            std::fprintf(stderr, "vantorax: %s\n", error.c_str());
            rc = 1;
        }
    }
    // The store is durable already; the sound thread must stop before the engine goes.
    audio.close();
    runtime.engine().service<RendererMemory>().renderer = nullptr;
    frame.shutdown();
    overlays.uninstall();
    return rc;
}

}  // namespace

// A script never falls back to the demo: it renders offscreen without a display, and fails with 1
// if no window can be created. A player gets the demo in both cases.
int runDesktop(const ShellOptions& shell, const console::LaunchOptions& launch) {
    const bool scripted = !shell.script.empty();
    std::string why;
    if (!displayPresent(why)) {
        if (!scripted) return runHeadlessDemo(launch, why, shell.verbose);
        // A script still renders: without a display, to an offscreen surface.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // A size given to the shell wins; zero or less falls back to the launch options.
    const int w = shell.windowWidth > 0 ? shell.windowWidth : launch.runtime.screenWidth;
    const int h = shell.windowHeight > 0 ? shell.windowHeight : launch.runtime.screenHeight;
    int rc = 0;
    {
        // The inner scope ends the window's life before SDL_Quit runs.
        ShellWindow window;
        std::string error;
        if (!window.create(shell, w, h, true, error)) {
            // Whatever was partly created is released before the demo takes over.
            window.destroy();
            if (!scripted) return runHeadlessDemo(launch, error, shell.verbose);
            std::fprintf(stderr, "vantorax: %s\n", error.c_str());
            return 1;
        }
        rc = scripted ? runScript(shell, launch, window) : runInteractive(shell, launch, window);
    }
    SDL_Quit();
    return rc;
}

// ---- the headless demo ---------------------------------------------------------------

namespace {

// The tour: what it shows, then the console line that does it.
struct DemoStep {
    const char* say;  // printed before the line (empty: nothing)
    const char* line;
};
// The steps run in order on one runtime, and each relies on the state the earlier ones left: a
// button can be pressed only once its screen has been reached.
constexpr DemoStep kDemo[] = {
    {"Booting: the splash screen, then the privacy notice of a fresh install.", "boot"},
    {"", "run 2"},
    {"", "get scene.active"},
    {"", "get object.PrivacyPanel.active"},
    {"Accepting the privacy notice grants the starting cash.", "press object.PrivacyAcceptButton"},
    {"", "get pref.int.TotalCurrency"},
    {"Waiting for the main menu.", "until scene.active == MainMenu 20"},
    {"", "run 1"},
    {"", "get scene.active"},
    {"Play: the gun store, select the Ridgeback, choose the first mode.", "press object.PlayButton"},
    {"", "run 0.5"},
    {"", "press object.SelectButton"},
    {"", "run 0.5"},
    {"", "press object.ModeContinueButton"},
    {"", "run 0.5"},
    {"Starting level 1 from the level list.", "press object.M1LevelStartButton"},
    {"", "until scene.active == VantoraxGameplay 20"},
    {"", "run 6"},
    {"The level's scene, on its objective screen.", "get scene.active"},
    {"", "get mission.state"},
    {"Starting the mission: the level clock runs and the target count is up.",
     "press object.ObjectiveStartBtn"},
    {"", "run 1"},
    {"", "get mission.state"},
    {"", "get LevelHandler.timer"},
    {"", "get GameManager.TotalEnemyTxt.text"},
    {"Through the scope: the zoomed field of view.", "input zoom tap"},
    {"", "run 1"},
    {"", "get PlayerAvatar.zoomed"},
    {"The back key pauses the level, without an ad.", "input pause tap"},
    {"", "frames 1"},
    {"", "get mission.state"},
};

}  // namespace

// Joins the tour's console lines, without the narration, into one script. The text is built on the
// first call and kept in a static, so the returned pointer stays valid after the function returns.
const char* demoScript() {
    static const std::string text = [] {
        std::string t;
        for (const DemoStep& s : kDemo) t += std::string(s.line) + "\n";
        return t;
    }();
    return text.c_str();
}

// Plays the tour through a console on a runtime with no window or renderer, printing the narration
// and the values read. The return value is the console's exit code.
int runHeadlessDemo(const console::LaunchOptions& launch, const std::string& reason, bool verbose) {
    // The game's progress lines stay in its log (log.info), unless asked for.
    log::setEchoInfo(verbose);
    std::printf(
        "vantorax: %s, so here is the headless demo instead (start it where there is a display to play).\n",
        reason.c_str());
    std::fflush(stdout);
    RuntimeOptions o = launch.runtime;
    o.platform = "android";
    // An explicit store path is respected; only a launch without one gets the in-memory store.
    if (o.storePath.empty()) o.memoryStore = true;  // a demo leaves no saved progress behind
    GameRuntime runtime(o);
    console::Console console(runtime);
    int lineNo = 0;
    for (const DemoStep& step : kDemo) {
        if (*step.say) std::printf("-- %s\n", step.say);
        const console::Reply r = console.execute(step.line, ++lineNo);
        // Only lines that answer with a value, such as the get steps, print a result; other
        // successful commands stay silent.
        if (r.kind == console::Reply::Kind::Value) std::printf("   %s\n", r.line.c_str());
        if (r.kind == console::Reply::Kind::Fail || r.kind == console::Reply::Kind::Error) {
            std::printf("%s\n", r.line.c_str());
            // A failed step is printed and the tour goes on, while an error ends it.
            if (r.kind == console::Reply::Kind::Error) break;
        }
        // Flushed after each step so the tour appears as it happens, even when the output is a
        // pipe.
        std::fflush(stdout);
    }
    return console.exitCode();
}

}  // namespace vx::shell
