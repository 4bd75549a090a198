#include "platform/engine/Object.h"

#include <vector>

namespace vx {
namespace {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// Slot 0 is never handed out: a zero handle is the null handle.
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1);
    return s;
}
std::vector<std::uint32_t>& freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}
std::size_t g_live = 0;
}  // namespace

Object::Object() {
    acquireSlot();
}
Object::Object(const Object&) {
    acquireSlot();
}

void Object::acquireSlot() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(s.size());
        s.push_back({});
    }
    s[slot_].object = this;
    generation_ = s[slot_].generation;
    ++g_live;
}

Object::~Object() {
    auto& s = slots();
    s[slot_].object = nullptr;
    ++s[slot_].generation;
    freeSlots().push_back(slot_);
    --g_live;
}

Object* Object::lookup(std::uint32_t slot, std::uint32_t generation) {
    auto& s = slots();
    if (slot == 0 || slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.generation == generation ? e.object : nullptr;
}

std::size_t Object::liveCount() {
    return g_live;
}

}  // namespace vx
