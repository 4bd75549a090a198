// Navigation cost on a level-sized mesh: the per-frame cost of walking agents
// (the whole engine frame, which here is almost all crowd work) and the mesh build.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"

using namespace vx;

namespace {

// A 120 x 120 m block: ground with a grid of 36 buildings and streets between.
void addLevel(NavigationWorld& nav) {
    nav.addWalkableBox({0.f, -0.5f, 0.f}, {120.f, 1.f, 120.f});
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            nav.addObstacleBox(
                {-50.f + 20.f * static_cast<float>(i), 6.f, -50.f + 20.f * static_cast<float>(j)},
                {12.f, 12.f, 12.f});
}

// Points in the streets (between buildings), where agents start and walk to.
std::vector<glm::vec3> streetPoints(int n, std::mt19937& rng) {
    std::uniform_int_distribution<int> lane(0, 6);
    std::uniform_real_distribution<float> along(-58.f, 58.f);
    std::vector<glm::vec3> out;
    for (int i = 0; i < n; ++i) {
        const float street = -60.f + 20.f * static_cast<float>(lane(rng));
        out.push_back(i % 2 ? glm::vec3(street, 0.f, along(rng)) : glm::vec3(along(rng), 0.f, street));
    }
    return out;
}

void BM_WalkingAgents(benchmark::State& state) {
    log::setEcho(false);
    const int count = static_cast<int>(state.range(0));
    Engine engine;
    auto& nav = engine.service<NavigationWorld>();
    addLevel(nav);
    if (!nav.buildNow()) {
        state.SkipWithError("navigation mesh did not build");
        return;
    }
    std::mt19937 rng(7);
    const std::vector<glm::vec3> starts = streetPoints(count, rng);
    const std::vector<glm::vec3> goals = streetPoints(512, rng);
    std::vector<NavAgent*> agents;
    engine.beginAssembly();
    for (int i = 0; i < count; ++i) {
        GameObject* g = engine.createObject("Pedestrian");
        g->transform().setPosition(starts[static_cast<std::size_t>(i)]);
        auto* a = g->addComponent<NavAgent>();
        a->setSpeed(i % 4 == 0 ? 5.f : 1.5f);
        agents.push_back(a);
    }
    engine.endAssembly();
    std::size_t next = 0;
    for (NavAgent* a : agents) a->setDestination(goals[next++ % goals.size()]);
    for (int i = 0; i < 60; ++i) engine.step(1.0 / 30.0);  // paths found, everyone under way

    for (auto _ : state) {
        engine.step(1.0 / 30.0);
        for (NavAgent* a : agents)
            if (!a->hasPath()) a->setDestination(goals[next++ % goals.size()]);
    }
    state.counters["agents"] = static_cast<double>(nav.agentCount());
}
BENCHMARK(BM_WalkingAgents)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_BuildLevelMesh(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    auto& nav = engine.service<NavigationWorld>();
    addLevel(nav);
    for (auto _ : state) benchmark::DoNotOptimize(nav.buildNow());
    state.counters["polygons"] = nav.polygonCount();
}
BENCHMARK(BM_BuildLevelMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
