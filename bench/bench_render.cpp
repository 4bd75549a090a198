// Frame time of the desktop shell at 1280 x 720 offscreen (llvmpipe where there
// is no GPU) at full 3D resolution and medium quality (half-size textures,
// shadows on: what a 3 GB phone gets). Drawing only (3D, UI, overlays, finished
// with glFinish) for the main menu, the gun store, both gameplay scenes with the
// HUD, the scope, the bullet camera and a level's overview; the whole frame
// (engine step plus drawing) for the menu and a gameplay scene. Each reports
// per frame the draw calls, triangles and shaded pixels (3D and UI together)
// and the allocations a steady frame makes. Medians of five repetitions.
// `--gles` runs them all on an OpenGL ES 3.0 context (a phone's) instead of
// desktop OpenGL 3.3 core.
// The two-core budget: LP_NUM_THREADS=2 ./build/release/bench_render
// `cpu_ms` is the processor time of every thread (the driver's too) per frame:
// steadier than the clock when other work shares the machine; `min_ms` the
// fastest single frame of the drawing stages; `main_ms` the processor time of
// the calling thread alone (our side and the driver's vertex work, set-up and
// binning), which bounds the frame however many raster threads there are.
// Under a profiler, VX_PROFILE_FRAMES=N draws N frames of each stage once
// instead of timing them (instruction counts are steadier than clocks on a
// shared machine); with VX_TRACE_ALLOCATIONS set as well, the last of them
// prints each allocation's call stack on stderr. See profiledFrames() for
// counting those frames alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <time.h>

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
        // Medium quality at full resolution, whatever the setup's device and
        // settings reported: half-size textures, shadows, no anti-aliasing.
        vx::app().quality.textureLimit = 1;
        vx::app().quality.shadows = true;
        vx::app().quality.level = 1;
        vx::app().quality.antiAliasing = false;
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
const char* kStore =
    "boot\nrun 4\npress object.PrivacyAcceptButton\nuntil scene.active == MainMenu 20\nrun 1\n"
    "press object.PlayButton\nrun 1\n";
// The level's overview camera during the objective panel: the whole place in view.
const char* kOverview = "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 2\n";
// Playing: the player's view with the HUD in each mode's scene, through the
// scope, and riding the final shot's bullet.
const char* kMode1 =
    "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n";
const char* kMode2 =
    "set LevelSelection.LoadLevel 1\nload \"Vize Vari\"\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n";
const char* kScope =
    "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n"
    "input zoom down\nrun 1.5\n";
const char* kBulletCamera =
    "set LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\npress object.ObjectiveStartBtn\nrun 2\n"
    "aim object.Enemy1_1_Head\ninput fire tap\nuntil WeaponBehavior.movefast == true 5\nrun 0.3\n";

// Per-frame figures of the drawing, from the renderer's own counts.
struct Counts {
    double draws = 0, triangles = 0, pixels = 0;
    int frames = 0;
    bool pixelsKnown = true;
    void add(const vx::shell::ShellRenderer& r) {
        const auto& s = r.sceneStats();
        const auto& u = r.uiStats();
        draws += s.drawCalls + u.drawCalls;
        triangles += static_cast<double>(s.triangles + u.triangles);
        if (s.shadedPixels < 0 || u.shadedPixels < 0)
            pixelsKnown = false;
        else
            pixels += static_cast<double>(s.shadedPixels + u.shadedPixels);
        ++frames;
    }
    void report(benchmark::State& state) const {
        const double n = std::max(1, frames);
        state.counters["draws"] = draws / n;
        state.counters["triangles"] = triangles / n;
        if (pixelsKnown) state.counters["Mpixels"] = pixels / n / 1e6;
    }
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void finish(benchmark::State& state, long long before, double cpuBefore, const Counts& counts) {
    state.counters["cpu_ms"] =
        (processSeconds() - cpuBefore) * 1e3 /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(std::max<long long>(1, state.iterations()));
    counts.report(state);
}

// Apart, so a profiler can count these frames alone:
// `valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*profiledFrames*'`.
[[gnu::noinline]] void profiledFrames(Stage& s, int frames) {
    for (int i = frames; i > 0; --i) {
        traceAllocations(i == 1);  // the last frame's, with VX_TRACE_ALLOCATIONS
        s.draw();
    }
    traceAllocations(false);
}

void drawOnly(benchmark::State& state, const char* setup, bool high = false) {
    const char* profileFrames = std::getenv("VX_PROFILE_FRAMES");
    static bool profiled = false;
    if (profileFrames && profiled) {  // once, whatever the repetitions ask
        for (auto _ : state) {
        }
        return;
    }
    Stage s(setup);
    if (high) {  // high quality: full-size textures and four samples a pixel
        vx::app().quality.textureLimit = 0;
        vx::app().quality.level = 2;
        vx::app().quality.antiAliasing = true;
    }
    if (!s.ok) {
        state.SkipWithError("the stage could not be set up");
        return;
    }
    for (int i = 0; i < 5; ++i) s.draw();  // warm the caches, the driver and the frame-late counts
    if (profileFrames) {
        profiledFrames(s, std::atoi(profileFrames));
        profiled = true;
        for (auto _ : state) {
        }
        return;
    }
    Counts counts;
    const long long before = g_allocations.load();
    const double cpuBefore = processSeconds();
    double fastest = 1e30;
    const double mainBefore = threadSeconds();
    for (auto _ : state) {
        const double t0 = wallSeconds();
        s.draw();
        fastest = std::min(fastest, wallSeconds() - t0);
        counts.add(s.renderer);
    }
    const double mainSeconds = threadSeconds() - mainBefore;
    finish(state, before, cpuBefore, counts);
    state.counters["main_ms"] =
        mainSeconds * 1e3 / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // The least a frame took: what it costs when nothing else gets in its way.
    state.counters["min_ms"] = fastest * 1e3;
}

void wholeFrame(benchmark::State& state, const char* setup) {
    Stage s(setup);
    if (!s.ok) {
        state.SkipWithError("the stage could not be set up");
        return;
    }
    for (int i = 0; i < 5; ++i) s.draw();
    Counts counts;
    const long long before = g_allocations.load();
    const double cpuBefore = processSeconds();
    for (auto _ : state) {
        s.runtime->frame();
        s.overlays.update(s.runtime->frameTime());
        s.draw();
        counts.add(s.renderer);
    }
    finish(state, before, cpuBefore, counts);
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
void BM_StoreDraw(benchmark::State& state) {
    drawOnly(state, kStore);
}
void BM_OverviewDraw(benchmark::State& state) {
    drawOnly(state, kOverview);
}
void BM_Mode1Draw(benchmark::State& state) {
    drawOnly(state, kMode1);
}
void BM_Mode2Draw(benchmark::State& state) {
    drawOnly(state, kMode2);
}
void BM_ScopeDraw(benchmark::State& state) {
    drawOnly(state, kScope);
}
void BM_BulletCameraDraw(benchmark::State& state) {
    drawOnly(state, kBulletCamera);
}
void BM_Mode1DrawHighQuality(benchmark::State& state) {
    drawOnly(state, kMode1, true);
}
void BM_MenuFrame(benchmark::State& state) {
    wholeFrame(state, kMenu);
}
void BM_Mode1Frame(benchmark::State& state) {
    wholeFrame(state, kMode1);
}

// Long enough runs, repeated, for medians that hold on a busy machine.
void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuDraw)->Apply(configure);
BENCHMARK(BM_StoreDraw)->Apply(configure);
BENCHMARK(BM_OverviewDraw)->Apply(configure);
BENCHMARK(BM_Mode1Draw)->Apply(configure);
BENCHMARK(BM_Mode2Draw)->Apply(configure);
BENCHMARK(BM_ScopeDraw)->Apply(configure);
BENCHMARK(BM_BulletCameraDraw)->Apply(configure);
BENCHMARK(BM_Mode1DrawHighQuality)->Apply(configure);
BENCHMARK(BM_MenuFrame)->Apply(configure);
BENCHMARK(BM_Mode1Frame)->Apply(configure);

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
