// Bullet's small blocks (broadphase tree nodes, proxies, collision objects,
// shapes) come from free lists that keep what was freed. Bullet frees and
// allocates tree nodes whenever a collider starts or stops moving, so with
// plain malloc a steady frame of a level with walking characters allocated.
// Freed small blocks are kept for reuse, never handed back: their total is
// the peak of what the scenes needed.

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

#include "platform/engine/PhysicsInternal.h"

namespace vx::detail {

namespace {

// Each block carries a header just before what Bullet sees, ending in a mark
// that is not a valid user-space address: a block from Bullet's own allocator
// keeps its real pointer in that slot, so it is never mistaken for ours.
constexpr std::uint64_t kMark = 0xFFFFA11C0C000000ull;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;  // pooled up to 1 KiB (a collision object is some 400 bytes)
constexpr std::uint32_t kUnpooled = 0xFFFFFFFFu;

struct Header {
    std::uint32_t sizeClass;
    std::uint32_t offset;  // from the malloc'd block to the user pointer
    std::uint64_t mark;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock;
    FreeBlock* free[kClasses] = {};
};

Pool& pool() {
    static Pool* p = new Pool;  // outlives every world, also at exit
    return *p;
}

Header* headerOf(void* user) {
    return reinterpret_cast<Header*>(static_cast<char*>(user) - kHeader);
}

void* pooledAlloc(std::size_t size, int alignment) {
    const std::size_t align = alignment > 0 ? static_cast<std::size_t>(alignment) : kGranule;
    if (size == 0) size = 1;
    if (align <= kGranule && size <= kClasses * kGranule) {
        const std::size_t c = (size - 1) / kGranule;
        Pool& p = pool();
        {
            std::lock_guard<std::mutex> g(p.lock);
            if (FreeBlock* b = p.free[c]) {
                p.free[c] = b->next;
                return b;
            }
        }
        // malloc's blocks are 16-aligned, so the user pointer after the header is too.
        char* raw = static_cast<char*>(std::malloc(kHeader + (c + 1) * kGranule));
        if (!raw) return nullptr;
        *reinterpret_cast<Header*>(raw) = {static_cast<std::uint32_t>(c), kHeader, kMark};
        return raw + kHeader;
    }
    char* raw = static_cast<char*>(std::malloc(size + align + kHeader));
    if (!raw) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
    const std::uintptr_t user = (base + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    auto* h = reinterpret_cast<Header*>(user - kHeader);
    *h = {kUnpooled, static_cast<std::uint32_t>(user - reinterpret_cast<std::uintptr_t>(raw)), kMark};
    return reinterpret_cast<void*>(user);
}

void pooledFree(void* user) {
    if (!user) return;
    Header* h = headerOf(user);
    if (h->mark != kMark) {
        // Allocated before the pool was installed, by Bullet's default path.
        std::free(*(static_cast<void**>(user) - 1));
        return;
    }
    if (h->sizeClass == kUnpooled) {
        std::free(static_cast<char*>(user) - h->offset);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    auto* b = static_cast<FreeBlock*>(user);
    b->next = p.free[h->sizeClass];
    p.free[h->sizeClass] = b;
}

}  // namespace

void useBulletPool() {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(&pooledAlloc, &pooledFree);
        return true;
    }();
    (void)installed;
}

}  // namespace vx::detail
