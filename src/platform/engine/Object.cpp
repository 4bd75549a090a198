#include "platform/engine/Object.h"

#include <vector>

namespace vx {
namespace {
using Slot = Object::Slot;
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

// Blocks of objects by size, in 16-byte steps up to 1 KiB: a freed block goes
// on its size's free list and the next object of that size takes it; new ones
// are cut from 64 KiB slabs. Slabs are kept (their total is the peak of what
// the scenes needed). Under AddressSanitizer every object has a block of its
// own, so use after free and leaks are still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;
constexpr std::size_t kSlab = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};
struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr;  // uncut part of the current slab
    char* end = nullptr;
};
SizeClass g_classes[kClasses];

bool pooled(std::size_t size) {
    return kPooled && size > 0 && size <= kClasses * kGranule;
}
}  // namespace

void* Object::operator new(std::size_t size) {
    if (!pooled(size)) return ::operator new(size);
    const std::size_t c = (size - 1) / kGranule;
    SizeClass& sc = g_classes[c];
    if (FreeBlock* b = sc.free) {
        sc.free = b->next;
        return b;
    }
    const std::size_t bytes = (c + 1) * kGranule;
    if (static_cast<std::size_t>(sc.end - sc.next) < bytes) {
        sc.next = static_cast<char*>(::operator new(kSlab));  // 16-aligned, as every block then is
        sc.end = sc.next + kSlab;
    }
    void* p = sc.next;
    sc.next += bytes;
    return p;
}

void* Object::operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!pooled(size)) {
        ::operator delete(p);
        return;
    }
    SizeClass& sc = g_classes[(size - 1) / kGranule];
    auto* b = static_cast<FreeBlock*>(p);
    b->next = sc.free;
    sc.free = b;
}

void Object::operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(p, align);
}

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
        table_ = s.data();
        tableSize_ = static_cast<std::uint32_t>(s.size());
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

std::size_t Object::liveCount() {
    return g_live;
}

}  // namespace vx
