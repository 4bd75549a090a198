#pragma once
// 64-bit FNV-1a: a quick hash of raw bytes for equality checks (state hashes,
// digests), never for security. Byte for byte the same on every platform for
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vx {

struct Fnv1a {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    // Length first, so that "ab" + "c" and "a" + "bc" differ.
    void text(std::string_view s) {
        value(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
};

}  // namespace vx
