#pragma once
// Pooled effect objects: each entry copies its template on first use and then
// hands out copies that are inactive again (a copy deactivates itself when it
// is done), so steady firing creates nothing. Main thread only.

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"

namespace vx::fps {

class EffectsPool final : public Component {
    VX_COMPONENT(EffectsPool)
public:
    struct Entry {
        VX_RECORD(Entry)
        Ref<GameObject> prefab;  // a template
        int size = 8;            // copies kept at most; beyond it the oldest is reused
        std::vector<Ref<GameObject>> copies;
        int next = 0;
    };
    std::vector<Entry> entries;

    // An inactive (or the oldest) copy of entry `index`, placed and activated;
    // nullptr (with an error line) for an index outside the list or an entry
    // without a template.
    GameObject* SpawnPooledObject(int index, const glm::vec3& position, const glm::quat& rotation);
};

}  // namespace vx::fps
