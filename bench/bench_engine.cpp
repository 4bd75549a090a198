// Frame-loop costs: idle components, pending timers, running routines, and the
// heap allocations of a steady-state frame (counted by replacing operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include "AllocationCounter.h"

using namespace vx;

namespace {

class Idle : public Component {
    VX_COMPONENT(Idle)
public:
    int ticks = 0;
    void update() override { ++ticks; }
    void Tick() { ++ticks; }
    Routine Loop() {
        // One wait spans about 60,000 frames of 1/60 s, so the routine stays suspended on nearly
        // every frame; the endless loop keeps it from finishing.
        for (;;) co_await waitSeconds(1000.0);
    }
};
VX_REFLECT(Idle) {
    VX_OP(Tick);
}

void populate(Engine& e, int objects, int timers, int routines) {
    e.beginAssembly();
    std::vector<Idle*> made;
    for (int i = 0; i < objects; ++i) made.push_back(e.createObject("o")->addComponent<Idle>());
    e.endAssembly();
    // Timers are dealt round-robin, so objects must be above zero when there are any; a million
    // seconds keeps them pending.
    for (int i = 0; i < timers; ++i) made[i % objects]->invoke("Tick", 1e6f);
    for (int i = 0; i < routines; ++i)
        made[i % objects]->startRoutine("Loop" + std::to_string(i), made[i % objects]->Loop());
    for (int i = 0; i < 5; ++i) e.step(1.0 / 60.0);  // start phase and warm-up
}

void runFrames(benchmark::State& state, int objects, int timers, int routines) {
    log::setEcho(false);
    Engine e;
    populate(e, objects, timers, routines);
    // Read after populate, so set-up and warm-up allocations stay out of the per-frame figure.
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        e.step(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    // An inverted rate is elapsed seconds divided by this count: a 20 us frame over 1,000 objects
    // gives 20 us / 2,000 = 10 ns.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(objects * 2) * static_cast<double>(frames),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    (void)frames;
}

void BM_IdleComponents(benchmark::State& s) {
    runFrames(s, static_cast<int>(s.range(0)), 0, 0);
}
// The object count stays at 100, so going from 1,000 to 10,000 timers changes only the timers per
// object, from 10 to 100.
void BM_PendingTimers(benchmark::State& s) {
    runFrames(s, 100, static_cast<int>(s.range(0)), 0);
}
void BM_WaitingRoutines(benchmark::State& s) {
    runFrames(s, 100, 0, static_cast<int>(s.range(0)));
}

BENCHMARK(BM_IdleComponents)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PendingTimers)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WaitingRoutines)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
