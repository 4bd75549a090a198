// Gameplay costs: assembling each gameplay scene from its content; a headless
// frame on every level of both modes, played for a stretch of game time (per
// frame median and the worst level's median, heap allocations counted at
// malloc); a field of N characters, half of them walking (frame and assembly);
// and the resident memory of a headless gameplay run.
//
// Aims: the worst level's frame <= 10 us with no allocation; assembly <= 5 ms
// per gameplay scene; 1,000 characters <= 1 ms a frame and <= 10 ms to
// assemble, 8,000 assembled in <= 50 ms; memory < 100 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "menus/LevelSelection.h"
#include "mission/ActiveController.h"
#include "mission/LevelController.h"
#include "mission/MissionController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"
#include "scenes/GameRuntime.h"
#include "scenes/SceneBuilder.h"

#include "AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The game is torn down before main returns, as the real binary does: at static
// destruction the engine's services and tables may already be gone.
std::unique_ptr<vx::GameRuntime>& runtimeSlot() {
    static std::unique_ptr<vx::GameRuntime> rt;
    return rt;
}

vx::GameRuntime& runtime() {
    std::unique_ptr<vx::GameRuntime>& rt = runtimeSlot();
    if (!rt) {
        vx::log::setEcho(false);
        vx::RuntimeOptions o;
        o.memoryStore = true;
        rt = std::make_unique<vx::GameRuntime>(o);
        // The game synthesises its sounds once at start-up, not per scene load.
        vx::audio::SoundBank::shared();
    }
    return *rt;
}

void load(std::string_view scene, int level) {
    LevelSelection::LoadLevel = level;
    std::string error;
    if (!runtime().loadScene(std::string(scene), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Loading a gameplay scene, level after level: content read and checked,
// every object built, the navigation mesh taken from the cache (each place's
// is built once, on its first load: first_navmesh_ms is the median of those
// builds), one frame run.
void BM_AssembleGameplay(benchmark::State& state, const char* scene) {
    vx::NavigationWorld& nav = runtime().engine().service<vx::NavigationWorld>();
    load(scene, 1);
    const int count = static_cast<int>(activeMissionController()->LevelToActive.size());
    // Kept across the calls the library makes to size its runs: only the first builds.
    static std::map<std::string, std::vector<double>> firstBuilds;
    std::vector<double>& builds = firstBuilds[scene];
    for (int n = 1; n <= count; ++n) {
        load(scene, n);
        if (!nav.lastBuildFromCache()) builds.push_back(nav.lastBuildMilliseconds());
    }
    int level = 1;
    for (auto _ : state) {
        load(scene, level);
        level = level % count + 1;
    }
    state.SetLabel(scene);
    std::vector<double> sorted = builds;
    state.counters["first_navmesh_ms"] = median(sorted);
    state.counters["places"] = static_cast<double>(builds.size());
    state.counters["objects"] = static_cast<double>(runtime().engine().objects().size());
}
BENCHMARK_CAPTURE(BM_AssembleGameplay, mode1, "VantoraxGameplay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssembleGameplay, mode2, "Vize Vari")->Unit(benchmark::kMillisecond);

// Every level of both modes, started as the objective panel's start button
// does and played for a stretch of game time with nobody at the controls:
// characters walk, helicopters fly, waves come, clocks run. The time column is
// the median frame over all levels; worst_us is the median frame of the most
// expensive level (so one slow level is not averaged away). VX_BENCH_LEVEL=M:N
// plays only level N of mode M (for a profiler's run of one level);
// VX_BENCH_PER_LEVEL=1 prints each level's median frame.
constexpr double kWarmUpSeconds = 2.0;
constexpr double kPlaySeconds = 20.0;

// The one level VX_BENCH_LEVEL names ("2:26"), or {0, 0} for all of them.
std::pair<int, int> onlyLevel() {
    const char* v = std::getenv("VX_BENCH_LEVEL");
    int mode = 0, level = 0;
    if (v && std::sscanf(v, "%d:%d", &mode, &level) != 2) {
        std::fprintf(stderr, "VX_BENCH_LEVEL: '%s' is not MODE:LEVEL (such as 2:26)\n", v);
        std::exit(2);
    }
    return {mode, level};
}

void BM_GameplayFrameAllLevels(benchmark::State& state) {
    const auto [onlyMode, onlyNumber] = onlyLevel();
    const bool perLevel = std::getenv("VX_BENCH_PER_LEVEL") != nullptr;
    const double dt = vx::GameRuntime::kDefaultFrameTime;
    const int warmUp = static_cast<int>(kWarmUpSeconds / dt);
    const int frames = static_cast<int>(kPlaySeconds / dt);
    std::vector<double> all, level;
    double worst = 0.0, worstFrame = 0.0;
    std::string worstName;
    long long allocs = 0, allocFrames = 0, measured = 0, levels = 0;
    for (auto _ : state) {
        all.clear();
        worst = worstFrame = 0.0;
        allocs = allocFrames = measured = levels = 0;
        for (const MissionMode& mode : kModes) {
            if (onlyMode != 0 && mode.number != onlyMode) continue;
            const std::string_view scene = mode.scene;
            load(scene, onlyNumber > 0 ? onlyNumber : 1);
            const int count = static_cast<int>(activeMissionController()->LevelToActive.size());
            for (int n = 1; n <= count; ++n) {
                if (onlyNumber > 0 && n != onlyNumber) continue;
                if (n > 1 && onlyNumber == 0) load(scene, n);
                MissionController* gm = activeMissionController();
                gm->ObjectiveCameraoff();
                gm->StartboolFunc();
                for (int i = 0; i < warmUp; ++i) runtime().frame();
                level.assign(static_cast<std::size_t>(frames), 0.0);
                all.reserve(all.size() + level.size());
                const long long before = g_allocations.load();
                traceAllocations(true);
                for (int i = 0; i < frames; ++i) {
                    const long long had = g_allocations.load(std::memory_order_relaxed);
                    const auto t0 = Clock::now();
                    runtime().frame();
                    level[static_cast<std::size_t>(i)] = microseconds(Clock::now() - t0);
                    allocFrames += g_allocations.load(std::memory_order_relaxed) != had ? 1 : 0;
                }
                traceAllocations(false);
                allocs += g_allocations.load() - before;
                measured += frames;
                ++levels;
                worstFrame = std::max(worstFrame, *std::max_element(level.begin(), level.end()));
                all.insert(all.end(), level.begin(), level.end());
                const double m = median(level);
                if (perLevel)
                    std::fprintf(stderr, "%s level %d: %.2f us\n", std::string(scene).c_str(), n, m);
                if (m > worst) {
                    worst = m;
                    worstName = std::string(scene) + " level " + std::to_string(n);
                }
            }
        }
        state.SetIterationTime(median(all) * 1e-6);
    }
    state.counters["median_us"] = median(all);
    state.counters["worst_us"] = worst;
    state.counters["slowest_frame_us"] = worstFrame;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max(1LL, measured));
    // Frames that allocated at all: the few where something happens (a wave
    // spawns its people, a level ends and its panel fills in).
    state.counters["frames_allocating"] = static_cast<double>(allocFrames);
    state.counters["frames"] = static_cast<double>(measured);
    state.counters["levels"] = static_cast<double>(levels);
    state.SetLabel("worst: " + worstName);
}
BENCHMARK(BM_GameplayFrameAllLevels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A flat field of N characters of the game (renderer, navigation agent,
// animator, damage receiver, brain, level controller, hit-zone colliders) at a
// fixed density; every other one walks across the field, the rest stand.
// assembly_ms is a load of the field (from an empty scene, with its first
// frame) once its navigation mesh is cached (the first load's build is
// first_navmesh_ms); frame_us the median frame after the walkers have set off.
constexpr float kSpacing = 4.f;
constexpr float kWalk = 60.f;  // metres each walker heads off to

void assembleField(vx::Engine& engine, int count) {
    using namespace vx;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float extent = static_cast<float>(side) * kSpacing;
    engine.beginAssembly();
    GameObject* world = engine.createObject("World");
    scenes::makeGround(world, "Ground", {extent * 0.5f, -0.5f, extent * 0.5f},
                       {extent + 2.f * kWalk, 1.f, extent + 2.f * kWalk}, {0.3f, 0.5f, 0.3f, 1.f});
    GameObject* people = engine.createObject("People");
    for (int i = 0; i < count; ++i) {
        const float x = (static_cast<float>(i % side) + 0.5f) * kSpacing;
        const float z = (static_cast<float>(i / side) + 0.5f) * kSpacing;
        scenes::CharacterDesc desc;
        desc.name = "Person" + std::to_string(i);
        desc.role = i % 3 == 0 ? scenes::CharacterRole::Enemy : scenes::CharacterRole::Civilian;
        desc.position = {x, 0.f, z};
        desc.notWalking = i % 2 == 1;
        desc.animationFlags = {desc.notWalking ? "IsTalking" : "IsWalking"};
        GameObject* g = scenes::makeCharacter(people, desc);
        if (!desc.notWalking) {
            const float dir = (i / side) % 2 == 0 ? 1.f : -1.f;
            GameObject* target =
                scenes::makeMarker(people, "Target" + std::to_string(i), {x + dir * kWalk, 0.f, z});
            scenes::levelControllerOf(g)->walkingtarget = &target->transform();
        }
    }
    engine.endAssembly();
}

void BM_Characters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vx::Engine& engine = runtime().engine();
    const std::string scene = "CharacterField" + std::to_string(count);
    engine.registerScene(scene, [count](vx::Engine& e) { assembleField(e, count); });
    engine.registerScene("Empty", [](vx::Engine&) {});
    const int frames = count >= 4000 ? 60 : 240;
    std::vector<double> assembly, frame;
    int walking = 0, crowd = 0;
    // The place's navigation mesh is built once, on its first load, and cached.
    load(scene, 1);
    double meshMs = 0.0;
    if (auto* nav = engine.findService<vx::NavigationWorld>()) meshMs = nav->lastBuildMilliseconds();
    // VX_BENCH_LOADS=N: N loads of the field and no frames (for a profiler).
    const char* loadsOnly = std::getenv("VX_BENCH_LOADS");
    for (auto _ : state) {
        for (int i = loadsOnly ? std::atoi(loadsOnly) : 0; i > 1; --i) {
            load("Empty", 1);
            load(scene, 1);
        }
        load("Empty", 1);  // the field's teardown is not part of its assembly
        const auto t0 = Clock::now();
        load(scene, 1);
        assembly.push_back(microseconds(Clock::now() - t0) * 1e-3);
        if (loadsOnly) {
            state.SetIterationTime(assembly.back() * 1e-3);
            continue;
        }
        // Walkers set off a second after they start; let them get going.
        for (int i = 0; i < 90; ++i) runtime().frame();
        frame.assign(static_cast<std::size_t>(frames), 0.0);
        for (int i = 0; i < frames; ++i) {
            const auto t1 = Clock::now();
            runtime().frame();
            frame[static_cast<std::size_t>(i)] = microseconds(Clock::now() - t1);
        }
        const double frameMedian = median(frame);
        state.SetIterationTime(frameMedian * 1e-6);
        walking = crowd = 0;
        for (vx::Component* c : engine.components())
            if (auto* a = dynamic_cast<vx::NavAgent*>(c); a && a->isActiveAndEnabled()) {
                crowd += a->isOnNavMesh() ? 1 : 0;
                walking += a->velocity() != glm::vec3(0.f) ? 1 : 0;
            }
        state.counters["frame_us"] = frameMedian;
    }
    state.counters["frame_us"] = median(frame);
    state.counters["assembly_ms"] = median(assembly);
    state.counters["first_navmesh_ms"] = meshMs;
    state.counters["walking"] = walking;
    state.counters["in_crowd"] = crowd;
}
BENCHMARK(BM_Characters)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(8000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Resident memory after a minute of headless play in each scene.
void BM_HeadlessRunMemory(benchmark::State& state) {
    for (auto _ : state) {
        for (const MissionMode& mode : kModes) {
            load(mode.scene, 20);
            for (int i = 0; i < 3600; ++i) runtime().frame();
        }
    }
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_HeadlessRunMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    runtimeSlot().reset();
    benchmark::Shutdown();
    return 0;
}
