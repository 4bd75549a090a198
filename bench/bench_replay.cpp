// Recording and replaying: a steady headless gameplay frame with and without
// the recorder attached (time, heap allocations counted at malloc), the state
// hash the recorder takes after every frame, and a kept recording replayed
// with every frame checked (frames a second).
//
// Aims: recording adds no allocation to a steady frame and costs less than a
// tenth of it; a replay with --check runs well faster than real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "console/Recorder.h"
#include "console/Replayer.h"
#include "console/StateHash.h"
#include "menus/LevelSelection.h"
#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/ContentFiles.h"
#include "platform/engine/Log.h"
#include "scenes/GameRuntime.h"

#include "AllocationCounter.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<vx::GameRuntime>& runtimeSlot() {
    static std::unique_ptr<vx::GameRuntime> rt;
    return rt;
}

// Level 1 of mode 1, started, its characters on their way.
vx::GameRuntime& levelRunning() {
    std::unique_ptr<vx::GameRuntime>& rt = runtimeSlot();
    if (!rt) {
        vx::log::setEcho(false);
        vx::RuntimeOptions o;
        o.memoryStore = true;
        rt = std::make_unique<vx::GameRuntime>(o);
        LevelSelection::LoadLevel = 1;
        std::string error;
        if (!rt->loadScene("VantoraxGameplay", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        MissionController* gm = activeMissionController();
        gm->ObjectiveCameraoff();
        gm->StartboolFunc();
        for (int i = 0; i < 120; ++i) rt->frame();
    }
    return *rt;
}

fs::path scratchFile(const char* name) {
    return fs::temp_directory_path() / ("vx-bench-replay-" + std::to_string(::getpid()) + "-" + name);
}

void BM_GameplayFrame(benchmark::State& state, bool recorded) {
    vx::GameRuntime& rt = levelRunning();
    vx::console::Recorder recorder(rt);
    const fs::path file = scratchFile("frames.vxr");
    std::string error;
    if (recorded && !recorder.start(file.string(), {"bench"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) rt.frame();  // buffers grown
    const long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        rt.frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(std::max(1LL, frames));
    if (recorded) {
        recorder.finish(error);
        state.counters["bytes_per_frame"] =
            static_cast<double>(fs::file_size(file)) / static_cast<double>(recorder.frames());
        fs::remove(file);
    }
}
BENCHMARK_CAPTURE(BM_GameplayFrame, plain, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, recorded, true)->Unit(benchmark::kMicrosecond);

void BM_StateHash(benchmark::State& state) {
    vx::GameRuntime& rt = levelRunning();
    std::uint64_t h = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(h ^= vx::console::stateHash(rt));
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
    state.counters["objects"] = static_cast<double>(rt.engine().objects().size());
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

// A kept recording: boot, menus, level 1 won, back to the menu.
void BM_ReplayChecked(benchmark::State& state) {
    runtimeSlot().reset();  // one game at a time
    vx::log::setEcho(false);
    vx::console::ReplayOptions o;
    o.path =
        (fs::path(vx::defaultContentPath()) / ".." / "tests" / "recordings" / "mode1_headshot.vxr").string();
    o.check = true;
    long long frames = 0;
    for (auto _ : state) {
        std::ostringstream out;
        const vx::console::ReplayResult r = vx::console::replay(o, out);
        if (r.outcome != vx::console::ReplayResult::Outcome::Ok) {
            state.SkipWithError(out.str().c_str());
            return;
        }
        frames += r.frames;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayChecked)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runtimeSlot().reset();
    return 0;
}
