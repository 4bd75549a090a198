#include "scenes/SceneRegistry.h"

#include <algorithm>
#include <vector>

namespace vx::scenes {
namespace {
struct Entry {
    const char* name;
    int index;
    AssembleFn assemble;
};
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
}  // namespace

SceneRegistration::SceneRegistration(const char* name, int buildIndex, AssembleFn assemble) {
    entries().push_back({name, buildIndex, assemble});
}

void registerAll(Engine& engine) {
    std::vector<Entry> sorted = entries();
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.index < b.index; });
    for (auto& e : sorted) engine.registerScene(e.name, [fn = e.assemble](Engine& en) { fn(en); });
}

}  // namespace vx::scenes
