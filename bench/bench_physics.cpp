// Ray casts against a level-sized scene of 5,000 box colliders: through the
// physics world (Bullet's broadphase tree) and through a brute-force slab test
// over the same oriented boxes, in the same run. Also the per-frame costs the
// world adds: the transform sync of a static level and a fixed step.
//
// Prints both ray rates, the speed-up, and the heap allocations per ray cast
// (0 expected once warm).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Physics.h"
#include "platform/engine/RigidBody.h"

#include "AllocationCounter.h"

namespace {

using namespace vx;

constexpr int kBoxes = 5000;
constexpr int kRays = 4096;
constexpr float kLevel = 500.f;  // the level is kLevel x kLevel metres
constexpr float kRange = 300.f;  // sniper range

struct Box {
    glm::vec3 center;
    glm::quat toLocal;  // inverse rotation
    glm::vec3 half;
};

struct Ray {
    glm::vec3 origin, dir;
};

// One scene for every benchmark: building it once keeps the run short.
struct Scene {
    Engine engine;
    PhysicsWorld* world = nullptr;
    std::vector<Box> boxes;
    std::vector<Ray> rays;

    Scene() {
        log::setEcho(false);
        world = &PhysicsWorld::get();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-kLevel / 2, kLevel / 2), size(0.5f, 6.f), height(0.f, 8.f),
            yaw(0.f, 360.f), unit(-1.f, 1.f);
        engine.beginAssembly();
        for (int i = 0; i < kBoxes; ++i) {
            GameObject* g = engine.createObject("box" + std::to_string(i));
            const glm::vec3 c(pos(rng), height(rng), pos(rng));
            const glm::vec3 s(size(rng), size(rng), size(rng));
            const glm::quat q = glm::angleAxis(glm::radians(yaw(rng)), glm::vec3(0, 1, 0));
            g->transform().setPosition(c);
            g->transform().setRotation(q);
            g->addComponent<BoxCollider>()->size = s;
            boxes.push_back({c, glm::inverse(q), s * 0.5f});
        }
        engine.endAssembly();
        for (int i = 0; i < kRays; ++i) {
            const glm::vec3 o(pos(rng), 1.7f, pos(rng));
            glm::vec3 d(unit(rng), unit(rng) * 0.1f, unit(rng));
            rays.push_back({o, glm::normalize(d)});
        }
        world->syncTransforms();
    }

    // Nearest hit distance by testing every box (slab test in box space). Like
    // the world's casts, a ray does not hit a box it starts inside.
    float bruteForce(const Ray& r) const {
        float best = kRange;
        bool hit = false;
        for (const Box& b : boxes) {
            const glm::vec3 o = b.toLocal * (r.origin - b.center);
            const glm::vec3 d = b.toLocal * r.dir;
            float t0 = -kRange, t1 = best;
            bool miss = false;
            for (int a = 0; a < 3 && !miss; ++a) {
                if (std::abs(d[a]) < 1e-12f) {
                    miss = o[a] < -b.half[a] || o[a] > b.half[a];
                    continue;
                }
                const float inv = 1.f / d[a];
                float ta = (-b.half[a] - o[a]) * inv, tb = (b.half[a] - o[a]) * inv;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                miss = t0 > t1;
            }
            if (!miss && t0 > 0.f && t0 < best) {
                best = t0;
                hit = true;
            }
        }
        return hit ? best : -1.f;
    }
};

Scene& scene() {
    static Scene* s = new Scene();  // lives for the whole run
    return *s;
}

double g_bulletRate = 0, g_bruteRate = 0;

void BM_RaycastBullet(benchmark::State& state) {
    Scene& s = scene();
    RaycastHit hit;
    hit.tag.reserve(32);
    std::size_t i = 0;
    int hits = 0;
    for (int w = 0; w < 64; ++w) s.world->raycast(s.rays[w].origin, s.rays[w].dir, hit, kRange);  // warm
    const long long before = g_allocations.load();
    for (auto _ : state) {
        const Ray& r = s.rays[i++ % s.rays.size()];
        hits += s.world->raycast(r.origin, r.dir, hit, kRange);
        benchmark::DoNotOptimize(hit.distance);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_ray"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_RaycastBruteForce(benchmark::State& state) {
    Scene& s = scene();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.bruteForce(s.rays[i++ % s.rays.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RaycastAll(benchmark::State& state) {
    Scene& s = scene();
    std::vector<RaycastHit> out;
    out.reserve(256);
    std::size_t i = 0;
    for (int w = 0; w < 64; ++w) s.world->raycastAll(s.rays[w].origin, s.rays[w].dir, out, kRange);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        const Ray& r = s.rays[i++ % s.rays.size()];
        benchmark::DoNotOptimize(s.world->raycastAll(r.origin, r.dir, out, kRange));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_ray"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_SphereCast(benchmark::State& state) {
    Scene& s = scene();
    RaycastHit hit;
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ % s.rays.size()];
        benchmark::DoNotOptimize(s.world->sphereCast(r.origin, 0.1f, r.dir, hit, kRange));
    }
    state.SetItemsProcessed(state.iterations());
}

// The once-per-frame check of 5,000 unmoved static colliders.
void BM_SyncStaticLevel(benchmark::State& state) {
    Scene& s = scene();
    s.world->syncTransforms();
    const long long before = g_allocations.load();
    for (auto _ : state) s.world->syncTransforms();
    state.SetItemsProcessed(state.iterations() * kBoxes);
    state.counters["allocs_per_sync"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

// A fixed step with the static level, 50 falling bodies and one trigger.
void BM_FixedStep(benchmark::State& state) {
    Scene& s = scene();
    static bool built = false;
    if (!built) {
        built = true;
        s.engine.createObject("floor")->addComponent<BoxCollider>()->size = {kLevel, 1, kLevel};
        for (int i = 0; i < 50; ++i) {
            GameObject* g = s.engine.createObject("body" + std::to_string(i));
            g->transform().setPosition(
                {static_cast<float>(i % 10) * 3.f, 20.f + static_cast<float>(i / 10), 0});
            g->addComponent<SphereCollider>();
            g->addComponent<RigidBody>();
        }
        GameObject* t = s.engine.createObject("volume");
        auto* c = t->addComponent<BoxCollider>();
        c->size = {40, 5, 40};
        c->isTrigger = true;
    }
    for (int i = 0; i < 20; ++i) s.world->fixedStep(0.02f);  // warm: pairs, pools, trigger lists
    const long long before = g_allocations.load();
    for (auto _ : state) s.world->fixedStep(0.02f);
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_step"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RaycastBullet);
BENCHMARK(BM_RaycastBruteForce);
BENCHMARK(BM_RaycastAll);
BENCHMARK(BM_SphereCast);
BENCHMARK(BM_SyncStaticLevel);
BENCHMARK(BM_FixedStep);

// Keeps the console output and remembers the two ray rates for the summary.
class Reporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            if (r.benchmark_name() == "BM_RaycastBullet") g_bulletRate = it->second;
            if (r.benchmark_name() == "BM_RaycastBruteForce") g_bruteRate = it->second;
        }
    }
};

// Both methods must agree on the nearest hit, or the comparison means nothing.
void checkAgreement() {
    Scene& s = scene();
    int mismatches = 0;
    RaycastHit hit;
    for (int i = 0; i < 512; ++i) {
        const Ray& r = s.rays[static_cast<std::size_t>(i)];
        const float brute = s.bruteForce(r);
        const bool got = s.world->raycast(r.origin, r.dir, hit, kRange);
        if (got != (brute >= 0.f) || (got && std::abs(hit.distance - brute) > 0.01f)) ++mismatches;
    }
    std::printf("agreement: %d of 512 rays differ between Bullet and brute force\n", mismatches);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    checkAgreement();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_bulletRate > 0 && g_bruteRate > 0)
        std::printf("raycasts/s at %d boxes: Bullet %.0f, brute force %.0f, speed-up %.1fx (aim: >= 50x)\n",
                    kBoxes, g_bulletRate, g_bruteRate, g_bulletRate / g_bruteRate);
    benchmark::Shutdown();
    return 0;
}
