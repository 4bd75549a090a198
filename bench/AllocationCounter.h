#pragma once
// Counts a benchmark program's heap allocations at malloc, so the C libraries
// underneath (Bullet's aligned allocator, Recast/Detour's dtAlloc, SQLite) count
// as well as operator new. The program's own malloc family interposes glibc's
// and forwards to it. Include it in exactly one file of each benchmark
// executable (each bench/*.cpp is its own program), then read g_allocations.

#include <execinfo.h>
#include <unistd.h>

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

// With VX_TRACE_ALLOCATIONS set, a benchmark that calls traceAllocations(true)
// around its steady frames gets each allocation's call stack on stderr (raw
// addresses: addr2line -Cfpie BINARY turns them into lines).
std::atomic<bool> g_tracing{false};
thread_local bool t_inTrace = false;

[[maybe_unused]] void traceAllocations(bool on) {
    static const bool wanted = std::getenv("VX_TRACE_ALLOCATIONS") != nullptr;
    if (!wanted) return;
    if (on) {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder before tracing starts
    }
    g_tracing.store(on, std::memory_order_relaxed);
}

void noteAllocation() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (!g_tracing.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kMark[] = "--- allocation\n";
    [[maybe_unused]] const auto w = write(2, kMark, sizeof kMark - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace

extern "C" {
[[gnu::used]] void* malloc(std::size_t n) noexcept {
    noteAllocation();
    return __libc_malloc(n);
}
[[gnu::used]] void* calloc(std::size_t count, std::size_t n) noexcept {
    noteAllocation();
    return __libc_calloc(count, n);
}
[[gnu::used]] void* realloc(void* p, std::size_t n) noexcept {
    noteAllocation();
    return __libc_realloc(p, n);
}
[[gnu::used]] void free(void* p) noexcept {
    __libc_free(p);
}
[[gnu::used]] void* memalign(std::size_t alignment, std::size_t n) noexcept {
    noteAllocation();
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
