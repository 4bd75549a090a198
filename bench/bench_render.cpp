// Frame time of the desktop shell at 1280 x 720 offscreen (llvmpipe where there
// is no GPU) at full 3D resolution: drawing only (3D, UI, overlays, finished
// with glFinish) and the whole frame (engine step plus drawing), for the main
// menu, a level's overview, the player's view with the HUD and the scope, with
// the allocations a steady frame makes. `--gles` runs them all on an OpenGL ES
// 3.0 context (a phone's) instead of desktop OpenGL 3.3 core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <SDL.h>

#include "AllocationCounter.h"
#include "app/Overlays.h"
#include "app/ShellOptions.h"
#include "app/ShellRenderer.h"
#include "app/ShellWindow.h"
#include "console/Console.h"
#include "platform/engine/App.h"
#include "scenes/GameRuntime.h"

namespace {

constexpr int kW = 1280, kH = 720;
bool g_gles = false;

struct Stage {
    vx::shell::ShellWindow window;
    vx::shell::ShellRenderer renderer;
    vx::shell::Overlays overlays;
    std::unique_ptr<vx::GameRuntime> runtime;
    bool ok = false;

    // Runs `setup` (console lines) in a fresh game, then is ready to draw.
    explicit Stage(const char* setup) {
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string error;
        vx::shell::ShellOptions o;
        o.vsync = false;
        o.gles = g_gles;
        if (!window.create(o, kW, kH, false, error) || !renderer.init(error)) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return;
        }
        vx::RuntimeOptions ro;
        ro.memoryStore = true;
        ro.platform = "android";
        runtime = std::make_unique<vx::GameRuntime>(ro);
        overlays.install(false);
        vx::console::Console console(*runtime);
        int line = 0;
        for (const char* p = setup; *p;) {
            const char* e = p;
            while (*e && *e != '\n') ++e;
            const auto r = console.execute(std::string_view(p, static_cast<std::size_t>(e - p)), ++line);
            if (r.kind == vx::console::Reply::Kind::Error || r.kind == vx::console::Reply::Kind::Fail) {
                std::fprintf(stderr, "bench_render: %s\n", r.line.c_str());
                return;
            }
            p = *e ? e + 1 : e;
        }
        ok = true;
    }
    ~Stage() {
        overlays.uninstall();
        runtime.reset();
        renderer.shutdown();
        window.destroy();
        SDL_Quit();
    }
    void draw() {
        renderer.draw(runtime->engine(), &overlays, kW, kH, runtime->engine().clock().unscaledTime);
        glFinish();
        window.swap();
    }
};

const char* kMenu =
    "boot\nrun 4\npress object.PrivacyAcceptButton\nuntil scene.active == MainMenu 20\nrun 2\n";
// The level's overview camera during the objective panel: the whole city in view.
const char* kOverview = "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 2\n";
// Playing: the player's view with the HUD, and through the scope.
const char* kGameplay =
    "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n";
const char* kScope =
    "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n"
    "input zoom down\nrun 1.5\n";

void drawOnly(benchmark::State& state, const char* setup, float renderScale = 1.f) {
    Stage s(setup);
    s.renderer.setRenderScale(renderScale);
    if (!s.ok) {
        state.SkipWithError("the stage could not be set up");
        return;
    }
    for (int i = 0; i < 5; ++i) s.draw();  // warm the caches and the driver
    const long long before = g_allocations.load();
    for (auto _ : state) s.draw();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(std::max<long long>(1, state.iterations()));
}

void wholeFrame(benchmark::State& state, const char* setup) {
    Stage s(setup);
    if (!s.ok) {
        state.SkipWithError("the stage could not be set up");
        return;
    }
    for (int i = 0; i < 5; ++i) s.draw();
    const long long before = g_allocations.load();
    for (auto _ : state) {
        s.runtime->frame();
        s.overlays.update(s.runtime->frameTime());
        s.draw();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(std::max<long long>(1, state.iterations()));
}

// The floor: clearing and presenting an empty frame.
void BM_EmptyFrame(benchmark::State& state) {
    Stage s("");
    for (auto _ : state) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        s.window.swap();
    }
}

void BM_MenuDraw(benchmark::State& state) {
    drawOnly(state, kMenu);
}
void BM_MenuFrame(benchmark::State& state) {
    wholeFrame(state, kMenu);
}
void BM_OverviewDraw(benchmark::State& state) {
    drawOnly(state, kOverview);
}
void BM_GameplayDraw(benchmark::State& state) {
    drawOnly(state, kGameplay);
}
void BM_ScopeDraw(benchmark::State& state) {
    drawOnly(state, kScope);
}
// Where the shell's adaptive 3D resolution settles on slow machines.
void BM_GameplayDrawAt60Percent(benchmark::State& state) {
    drawOnly(state, kGameplay, 0.6f);
}
void BM_GameplayFrame(benchmark::State& state) {
    wholeFrame(state, kGameplay);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameplayDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScopeDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameplayDrawAt60Percent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--gles")
            g_gles = true;
        else
            argv[kept++] = argv[i];
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("context", g_gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
