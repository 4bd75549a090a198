/*
 * Folds the clock's time and scale, then the name, active flag, position and rotation of each live
 * object, into one 64-bit number, byte by byte in engine order, so the order of the objects counts
 * as well as their state.
 */
#include "console/ReplayHash.h"

#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

std::uint64_t recordedStateHash(GameRuntime& runtime) {
    Engine& engine = runtime.engine();
    Fnv f;
    const Engine::Clock& c = engine.clock();
    f.value(c.time);
    f.value(c.timeScale);
    for (const GameObject* g : engine.objects()) {
        // Empty slots, templates and destroyed objects are left out, so having them around does
        // not change the hash.
        if (!g || g->isTemplate() || g->isDestroyed()) continue;
        f.bytes(g->name().data(), g->name().size());
        f.value(g->activeSelf());
        const glm::vec3 p = g->transform().position();
        const glm::quat q = g->transform().rotation();
        f.value(p);
        f.value(q);
    }
    return f.h;
}

}  // namespace vx::console
