/*
 * Hands out reusable copies of effect prefabs, so repeated shots cost no new objects once an
 * entry's copies exist. A request first looks for an inactive copy, then makes a new one while the
 * entry is below its size, and only then takes back one that is still in use.
 */
#include "platform/fps/EffectsPool.h"

#include <algorithm>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace vx::fps {

VX_REFLECT_RECORD(EffectsPool::Entry, EffectsPoolEntry, "EffectsPool.Entry") {
    VX_FIELD(prefab);
    VX_FIELD(size);
    VX_FIELD(copies);
    VX_FIELD(next);
}

VX_REFLECT(EffectsPool) {
    VX_FIELD(entries);
}

GameObject* EffectsPool::SpawnPooledObject(int index, const glm::vec3& position, const glm::quat& rotation) {
    if (index < 0 || index >= static_cast<int>(entries.size()) || !entries[index].prefab) {
        log::error("EffectsPool on '" + gameObject().name() + "': no pool entry " + std::to_string(index));
        return nullptr;
    }
    Entry& e = entries[index];
    GameObject* pick = nullptr;
    for (auto& c : e.copies)
        if (GameObject* g = c.get(); g && !g->activeSelf()) {
            pick = g;
            break;
        }
    // A size of 0 or less still allows one copy, so the list is never empty when the modulo below
    // divides by its length.
    if (!pick && static_cast<int>(e.copies.size()) < std::max(1, e.size)) {
        pick = Engine::current().instantiate(*e.prefab, position, rotation);
        e.copies.emplace_back(pick);
    }
    if (!pick) {
        e.next %= static_cast<int>(e.copies.size());
        pick = e.copies[e.next++].get();
        if (!pick) {  // destroyed elsewhere: replace it
            pick = Engine::current().instantiate(*e.prefab, position, rotation);
            e.copies[e.next - 1] = pick;
        }
        // Switched off here and on again below, so a copy taken in mid-effect starts afresh.
        pick->setActive(false);
    }
    pick->transform().setPosition(position);
    pick->transform().setRotation(rotation);
    pick->setActive(true);
    return pick;
}

}  // namespace vx::fps
