// How frame cost grows with the colliders of a scene: trigger volumes resting on
// the ground (with a few walkers crossing them), and colliders that move every
// frame on their paths, as helicopters do. Whole engine frames at 60 Hz with
// the default 50 Hz physics step; the time column is the median frame.
//
// Aims: 1,000 ground triggers add at most 0.1 ms to a frame; moving colliders
// cost about the same per collider from 250 up to 4,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Physics.h"

#include "AllocationCounter.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

// Counts what enters the volume it sits on.
class EntryCounter final : public Component {
    VX_COMPONENT(EntryCounter)
public:
    static inline long long entries = 0;
    void onTriggerEnter(Collider&) override { ++entries; }
};
VX_REFLECT(EntryCounter) {}

int side(int count) {
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

// Runs `warmUp` frames, then `frames` timed ones; sets the median as the
// iteration time and reports it with the heap allocations per frame.
void timeFrames(benchmark::State& state, Engine& engine, int warmUp, int frames, double perItem) {
    for (int i = 0; i < warmUp; ++i) engine.step(kFrame);
    std::vector<double> us(static_cast<std::size_t>(frames));
    const long long before = g_allocations.load();
    for (auto& t : us) {
        const auto t0 = Clock::now();
        engine.step(kFrame);
        t = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    const long long allocs = g_allocations.load() - before;
    std::nth_element(us.begin(), us.begin() + frames / 2, us.end());
    const double median = us[static_cast<std::size_t>(frames / 2)];
    state.SetIterationTime(median * 1e-6);
    state.counters["frame_us"] = median;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
    if (perItem > 0) state.counters["ns_per_collider"] = median * 1e3 / perItem;
}

// N trigger boxes standing on a ground box, 6 m apart, and 16 walkers (moving
// capsules) crossing the field in rows so that some volumes are entered.
void BM_Triggers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        log::setEcho(false);
        Engine engine;
        const int n = side(std::max(count, 16));
        const float extent = static_cast<float>(n) * 6.f;
        engine.beginAssembly();
        GameObject* ground = engine.createObject("Ground");
        ground->transform().setPosition({extent * 0.5f, -0.5f, extent * 0.5f});
        ground->addComponent<BoxCollider>()->size = {extent + 20.f, 1.f, extent + 20.f};
        for (int i = 0; i < count; ++i) {
            GameObject* g = engine.createObject("Zone" + std::to_string(i));
            g->transform().setPosition(
                {(static_cast<float>(i % n) + 0.5f) * 6.f, 1.f, (static_cast<float>(i / n) + 0.5f) * 6.f});
            auto* box = g->addComponent<BoxCollider>();
            box->size = {2.f, 2.f, 2.f};
            box->isTrigger = true;
            g->addComponent<EntryCounter>();
        }
        for (int i = 0; i < 16; ++i) {
            GameObject* w = engine.createObject("Walker" + std::to_string(i));
            const float z = (static_cast<float>(i * n / 16) + 0.5f) * 6.f;
            w->transform().setPosition({0.f, 1.f, z});
            auto* c = w->addComponent<CapsuleCollider>();
            c->radius = 0.3f;
            c->height = 1.8f;
            auto* m = w->addComponent<PathMover>();
            m->points = {{0.f, 1.f, z}, {extent, 1.f, z}};
            m->loop = true;
            m->speed = 1.5f;
        }
        engine.endAssembly();
        EntryCounter::entries = 0;
        timeFrames(state, engine, 60, 600, 0.0);
        state.counters["entries"] = static_cast<double>(EntryCounter::entries);
    }
}
BENCHMARK(BM_Triggers)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// N helicopter-sized boxes, each flying a square 12 m path in its own 20 m cell
// over a ground box; none touch.
void BM_MovingColliders(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        log::setEcho(false);
        Engine engine;
        const int n = side(count);
        const float extent = static_cast<float>(n) * 20.f;
        engine.beginAssembly();
        GameObject* ground = engine.createObject("Ground");
        ground->transform().setPosition({extent * 0.5f, -0.5f, extent * 0.5f});
        ground->addComponent<BoxCollider>()->size = {extent, 1.f, extent};
        for (int i = 0; i < count; ++i) {
            GameObject* g = engine.createObject("Heli" + std::to_string(i));
            const glm::vec3 c{(static_cast<float>(i % n) + 0.5f) * 20.f, 30.f,
                              (static_cast<float>(i / n) + 0.5f) * 20.f};
            g->transform().setPosition(c + glm::vec3(-6.f, 0.f, -6.f));
            g->addComponent<BoxCollider>()->size = {3.f, 2.5f, 9.f};
            auto* m = g->addComponent<PathMover>();
            m->points = {c + glm::vec3(-6.f, 0.f, -6.f), c + glm::vec3(6.f, 0.f, -6.f),
                         c + glm::vec3(6.f, 0.f, 6.f), c + glm::vec3(-6.f, 0.f, 6.f)};
            m->loop = true;
            m->speed = 8.f;
        }
        engine.endAssembly();
        timeFrames(state, engine, 60, count >= 2000 ? 200 : 600, static_cast<double>(count));
    }
}
BENCHMARK(BM_MovingColliders)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
