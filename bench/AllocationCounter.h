#pragma once
// Counts a benchmark program's heap allocations at malloc, so the C libraries
// underneath (Bullet's aligned allocator, Recast/Detour's dtAlloc, SQLite) count
// as well as operator new. The program's own malloc family interposes glibc's
// and forwards to it. Include it in exactly one file of each benchmark
// executable (each bench/*.cpp is its own program), then read g_allocations.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* __libc_memalign(std::size_t, std::size_t) noexcept;
void __libc_free(void*) noexcept;
}

namespace {
std::atomic<long long> g_allocations{0};
}

extern "C" {
[[gnu::used]] void* malloc(std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
[[gnu::used]] void* calloc(std::size_t count, std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}
[[gnu::used]] void* realloc(void* p, std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
[[gnu::used]] void free(void* p) noexcept {
    __libc_free(p);
}
[[gnu::used]] void* memalign(std::size_t alignment, std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
[[gnu::used]] void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    return memalign(alignment, n);
}
[[gnu::used]] int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
