// Gameplay scene costs: assembling each gameplay scene from its content, a
// steady-state gameplay frame (time and heap allocations), and the resident
// memory of a headless gameplay run. Aims: assembly <= 50 ms, memory < 100 MB,
// no allocation in a steady frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "audio/SoundBank.h"
#include "menus/LevelSelection.h"
#include "mission/GameManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Navigation.h"
#include "scenes/GameRuntime.h"

#include "AllocationCounter.h"

namespace {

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

void load(const char* scene, int level) {
    LevelSelection::LoadLevel = level;
    std::string error;
    if (!runtime().loadScene(scene, error)) std::abort();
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

// Loading a gameplay scene: content read and checked, every object built, the
// navigation mesh built, one frame run.
void BM_AssembleGameplay(benchmark::State& state, const char* scene) {
    int level = 1;
    for (auto _ : state) {
        load(scene, level);
        level = level % 30 + 1;
    }
    state.SetLabel(scene);
    if (auto* nav = runtime().engine().findService<vx::NavigationWorld>())
        state.counters["navmesh_ms"] = nav->lastBuildMilliseconds();
    state.counters["objects"] = static_cast<double>(runtime().engine().objects().size());
}
BENCHMARK_CAPTURE(BM_AssembleGameplay, mode1, "VantoraxGameplay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssembleGameplay, mode2, "Vize Vari")->Unit(benchmark::kMillisecond);

// A frame of play: HUD, clock, characters walking, animators, physics.
void BM_GameplayFrame(benchmark::State& state) {
    load("VantoraxGameplay", 12);
    GameManager::instance->StartboolFunc();
    GameManager::instance->ObjectiveCameraoff();
    for (int i = 0; i < 120; ++i) runtime().frame();
    long long frames = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        runtime().frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

// Resident memory after a minute of headless play in each scene.
void BM_HeadlessRunMemory(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* scene : {"VantoraxGameplay", "Vize Vari"}) {
            load(scene, 20);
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
