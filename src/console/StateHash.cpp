/*
 * Folds the running game into one FNV-1a value: clock and scene first, then the live objects with
 * their components, and last the digest of the preferences. The hash depends on the order in which
 * values go in, so the sequence of calls is part of the result. Reordering, adding or dropping one
 * changes the hash of the same state, and hashes kept in recordings would no longer match.
 */
#include "console/StateHash.h"

#include <cstdio>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Fnv.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Reflection.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

// The byte count to hash for a kind stored as a flat value. 0 marks a kind that hashFields leaves
// out; strings also get 0 here, but hashFields handles them before asking.
std::size_t plainSize(Kind k) {
    switch (k) {
        case Kind::Bool:
            return sizeof(bool);
        case Kind::Int:
        case Kind::Enum:
            return sizeof(int);
        case Kind::Float:
            return sizeof(float);
        case Kind::Double:
            return sizeof(double);
        case Kind::Vec2:
            return sizeof(glm::vec2);
        case Kind::Vec3:
            return sizeof(glm::vec3);
        case Kind::Vec4:
            return sizeof(glm::vec4);
        case Kind::Quat:
            return sizeof(glm::quat);
        default:
            return 0;
    }
}

// The component's stored fields, its own type's and then its bases'. A
// reference would hash an address (different in every process) and a
// property may compute or allocate: neither is read.
void hashFields(Fnv1a& f, Component& c) {
    const TypeInfo& type = c.type();
    for (const TypeInfo* t = &type; t; t = t->base) {
        // A base without its own `self` falls back to the most derived type's. With neither there
        // is no address to read from, and that level is skipped.
        void* self = t->self ? t->self(&c) : type.self ? type.self(&c) : nullptr;
        if (!self) continue;
        for (const FieldInfo& field : t->fields) {
            // Tested before address() is called, as a static belongs to no single object and a
            // property has no stored value to point at.
            if (field.isStatic || field.isProperty()) continue;
            const void* at = field.address(self);
            if (field.type->kind == Kind::String) {
                // The characters are hashed, not the string object, whose bytes include a pointer
                // and differ between runs.
                f.text(*static_cast<const std::string*>(at));
            } else if (const std::size_t n = plainSize(field.type->kind)) {
                f.bytes(at, n);
            }
        }
    }
}

}  // namespace

std::uint64_t stateHash(GameRuntime& runtime) {
    Engine& engine = runtime.engine();
    Fnv1a f;
    const Engine::Clock& c = engine.clock();
    f.value(c.time);
    f.value(c.timeScale);
    f.text(engine.activeScene());
    for (GameObject* g : engine.objects()) {
        // Templates and objects already destroyed but still listed are no part of the live scene.
        if (!g || g->isTemplate() || g->isDestroyed()) continue;
        f.text(g->name());
        f.value(g->activeSelf());
        f.value(g->layer());
        const Transform& t = g->transform();
        f.value(t.position());
        f.value(t.rotation());
        f.value(t.getLocalScale());
        for (const auto& component : g->components()) {
            if (!component) continue;
            f.text(component->type().name);
            f.value(component->enabled());
            hashFields(f, *component);
        }
    }
    // The preferences go in as one digest, so their number does not lengthen this pass.
    f.value(runtime.prefs().digest());
    return f.h;
}

std::string hashText(std::uint64_t hash) {
    // Sixteen digits and the terminating zero. Leading zeros are kept: 0x2a prints as
    // 000000000000002a.
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(hash));
    return b;
}

}  // namespace vx::console
