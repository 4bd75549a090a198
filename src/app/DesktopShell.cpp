#include "app/DesktopShell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include <SDL.h>
#include <stb_image_write.h>

#include "app/AudioDevice.h"
#include "app/Gl.h"
#include "app/InputBridge.h"
#include "app/Overlays.h"
#include "app/SceneRenderer.h"
#include "app/UiRenderer.h"
#include "console/Console.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "scenes/GameRuntime.h"

namespace vx::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Everything drawn each frame, and the picture taken from it.
class Frame {
public:
    bool init(std::string& error) {
        if (!scene_.init(error) || !painter_.init(error)) return false;
        pixels_.reserve(1280 * 720 * 4);
        return true;
    }
    void shutdown() {
        scene_.shutdown();
        painter_.shutdown();
    }

    struct Extras {
        glm::vec2 hover{-1.f};
        float hintAlpha = 0.f;  // the controls line in gameplay
        bool stats = false;
        double fps = 0.0;
    };

    void draw(Engine& engine, Overlays& overlays, int w, int h, double seconds, const Extras& x) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        painter_.setTextureLimit(app().quality.textureLimit);
        scene_.draw(engine, w, h, app().quality, seconds);
        painter_.begin(w, h);
        ui_.draw(engine, painter_, x.hover);
        overlays.draw(painter_, w, h);
        const float s = std::min(w / 1280.f, h / 720.f);
        if (x.hintAlpha > 0.f) {
            TextDraw t;
            t.rect = {0.f, 8.f * s, static_cast<float>(w), 30.f * s};
            t.px = 17.f * s;
            t.color = {1.f, 1.f, 1.f, x.hintAlpha * 0.9f};
            painter_.rect({w * 0.5f - 470.f * s, 6.f * s, 940.f * s, 32.f * s}, {0.f, 0.f, 0.f, 0.45f * x.hintAlpha});
            painter_.text("Mouse: look \xC2\xB7 Left: fire \xC2\xB7 Right: zoom \xC2\xB7 Wheel: zoom ring \xC2\xB7 "
                          "R: reload \xC2\xB7 Esc: pause \xC2\xB7 Tab: free the cursor",
                          t);
        }
        if (x.stats) {
            char buf[160];
            const SceneStats& st = scene_.stats();
            std::snprintf(buf, sizeof buf, "%.0f fps  %d drawn  %d culled  %d particles  %zu ui verts", x.fps, st.drawn,
                          st.culled, st.particles, painter_.vertexCount());
            TextDraw t;
            t.rect = {10.f, h - 30.f, 700.f, 26.f};
            t.px = 16.f;
            t.alignment = TextAlignment::MiddleLeft;
            t.color = {0.6f, 1.f, 0.6f, 1.f};
            painter_.text(buf, t);
        }
        painter_.flush();
    }

    bool capture(const std::string& path, int w, int h, std::string& error) {
        pixels_.resize(static_cast<std::size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        // GL's rows start at the bottom; PNG's at the top. The picture is opaque.
        const std::size_t stride = static_cast<std::size_t>(w) * 4;
        row_.resize(stride);
        for (int y = 0; y < h / 2; ++y) {
            unsigned char* a = pixels_.data() + y * stride;
            unsigned char* b = pixels_.data() + (h - 1 - y) * stride;
            std::copy_n(a, stride, row_.data());
            std::copy_n(b, stride, a);
            std::copy_n(row_.data(), stride, b);
        }
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
        if (!stbi_write_png(path.c_str(), w, h, 4, pixels_.data(), static_cast<int>(stride))) {
            error = "cannot write the picture to '" + path + "'";
            return false;
        }
        return true;
    }

private:
    SceneRenderer scene_;
    UiPainter painter_;
    UiRenderer ui_;
    std::vector<unsigned char> pixels_, row_;
};

class Window {
public:
    ~Window() { destroy(); }

    bool create(const ShellOptions& o, int w, int h, bool visible, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("SDL could not start its video: ") + SDL_GetError();
            return false;
        }
        videoUp_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (!visible) flags |= SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow("Vantorax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            error = std::string("no window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!o.vsync) SDL_GL_SetSwapInterval(0);
        SDL_SetWindowMinimumSize(window_, 320, 180);
        return true;
    }
    void destroy() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoUp_ = false;
    }
    void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
    void windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
    void swap() { SDL_GL_SwapWindow(window_); }
    SDL_Window* get() const { return window_; }
    void toggleFullscreen() {
        const bool on = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoUp_ = false;
};

bool displayPresent(std::string& why) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;  // chosen explicitly (offscreen, x11, wayland...)
#if defined(__linux__)
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wl && *wl)) return true;
    why = "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
#else
    (void)why;
    return true;
#endif
}

void syncScreen(Window& window, InputBridge* input, int& w, int& h) {
    window.drawableSize(w, h);
    int ww = 0, wh = 0;
    window.windowSize(ww, wh);
    App& a = app();
    a.screenWidth = std::max(1, w);
    a.screenHeight = std::max(1, h);
    if (input)
        input->setScale(ww > 0 ? static_cast<float>(w) / ww : 1.f, wh > 0 ? static_cast<float>(h) / wh : 1.f, h);
}

RuntimeOptions runtimeOptions(const console::LaunchOptions& launch, int w, int h) {
    RuntimeOptions o = launch.runtime;
    o.screenWidth = w;
    o.screenHeight = h;
    // The shell stands in for the phone: the game sees the Android platform (toasts and all).
    o.platform = "android";
    return o;
}

int runScript(const ShellOptions& shell, const console::LaunchOptions& launch, Window& window) {
    int w = 0, h = 0;
    syncScreen(window, nullptr, w, h);
    Overlays overlays;
    GameRuntime runtime(runtimeOptions(launch, w, h));
    app().screenWidth = w;
    app().screenHeight = h;
    overlays.install(false);
    Frame frame;
    std::string error;
    if (!frame.init(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 1;
    }
    runtime.addFrameHook([&overlays, &runtime](double) { overlays.update(runtime.frameTime()); });
    runtime.setScreenshotHook([&](const std::string& path, std::string& err) {
        overlays.refresh();
        Frame::Extras x;
        frame.draw(runtime.engine(), overlays, w, h, runtime.engine().clock().unscaledTime, x);
        const bool ok = frame.capture(path, w, h, err);
        window.swap();
        return ok;
    });
    console::Console console(runtime);
    const int rc = console.runScriptFile(shell.script, std::cout);
    runtime.setScreenshotHook(nullptr);
    frame.shutdown();
    overlays.uninstall();
    return rc;
}

int runInteractive(const ShellOptions& shell, const console::LaunchOptions& launch, Window& window) {
    int w = 0, h = 0;
    syncScreen(window, nullptr, w, h);
    Overlays overlays;
    GameRuntime runtime(runtimeOptions(launch, w, h));
    overlays.install(true);
    InputBridge input(window.get(), overlays);
    syncScreen(window, &input, w, h);
    Frame frame;
    std::string error;
    if (!frame.init(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 1;
    }
    AudioDevice audio;
    if (!audio.open(runtime.engine().service<AudioMixer>(), error))
        std::fprintf(stderr, "vantorax: %s; playing without sound\n", error.c_str());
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
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F3 && !e.key.repeat) stats = !stats;
        }
        if (input.wantsFullscreenToggle()) window.toggleFullscreen();
        syncScreen(window, &input, w, h);

        const auto now = Clock::now();
        // Wall time, clamped: a stall (window drag, breakpoint) is not a jump in the game.
        const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, 0.1);
        last = now;
        fps = fps <= 0.0 ? 1.0 / dt : fps * 0.95 + 0.05 / dt;

        input.beginFrame(engine, dt);
        runtime.frame(dt);
        overlays.update(dt);
        if (!running || app().quitRequested) break;

        liveFor = input.captured() ? liveFor + dt : 0.0;
        Frame::Extras x;
        x.hover = input.hoverPosition();
        x.hintAlpha = static_cast<float>(std::clamp(std::min(liveFor * 2.0, 8.0 - liveFor), 0.0, 1.0));
        x.stats = stats;
        x.fps = fps;
        frame.draw(engine, overlays, w, h, std::chrono::duration<double>(now - start).count(), x);
        if (input.wantsScreenshot()) {
            const std::string path = "vantorax-" + std::to_string(++shots) + ".png";
            std::string err;
            overlays.notice(frame.capture(path, w, h, err) ? "Screenshot saved: " + path : err, 2.0);
        }
        window.swap();

        if (shell.fpsCap > 0) {
            const auto target = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / shell.fpsCap));
            std::this_thread::sleep_until(target);
        }
    }
    // The store is durable already; the sound thread must stop before the engine goes.
    audio.close();
    frame.shutdown();
    overlays.uninstall();
    return 0;
}

}  // namespace

int runDesktop(const ShellOptions& shell, const console::LaunchOptions& launch) {
    const bool scripted = !shell.script.empty();
    std::string why;
    if (!displayPresent(why)) {
        if (!scripted) return runHeadlessDemo(launch, why);
        // A script still renders: without a display, to an offscreen surface.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    const int w = shell.windowWidth > 0 ? shell.windowWidth : launch.runtime.screenWidth;
    const int h = shell.windowHeight > 0 ? shell.windowHeight : launch.runtime.screenHeight;
    int rc = 0;
    {
        Window window;
        std::string error;
        if (!window.create(shell, w, h, true, error)) {
            window.destroy();
            if (!scripted) return runHeadlessDemo(launch, error);
            std::fprintf(stderr, "vantorax: %s\n", error.c_str());
            return 1;
        }
        rc = scripted ? runScript(shell, launch, window) : runInteractive(shell, launch, window);
    }
    SDL_Quit();
    return rc;
}

// ---- the headless demo ---------------------------------------------------------------

const char* demoScript() {
    return "# boot: the splash, then the privacy notice of a fresh install\n"
           "boot\n"
           "run 2\n"
           "get scene.active\n"
           "get object.PrivacyPanel.active\n"
           "press object.PrivacyAcceptButton\n"
           "get pref.int.TotalCurrency\n"
           "until scene.active == MainMenu 20\n"
           "get scene.active\n"
           "run 1\n"
           "set LevelSelection.LoadLevel 1\n"
           "load VantoraxGameplay\n"
           "run 6\n"
           "get scene.active\n"
           "get LevelHandler.timer\n"
           "get GameManager.TotalEnemyTxt.text\n"
           "quit\n";
}

int runHeadlessDemo(const console::LaunchOptions& launch, const std::string& reason) {
    std::printf("vantorax: %s, so here is the headless demo instead (start it where there is a display to play).\n",
                reason.c_str());
    std::fflush(stdout);
    RuntimeOptions o = launch.runtime;
    o.platform = "android";
    if (o.storePath.empty()) o.memoryStore = true;  // a demo leaves no saved progress behind
    GameRuntime runtime(o);
    console::Console console(runtime);
    std::istringstream in(demoScript());
    return console.runScript(in, std::cout);
}

}  // namespace vx::shell
