// Built navigation meshes kept by the hash of what they were built from: the
// last few in memory, and one file each in the cache folder between runs.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/engine/NavigationInternal.h"

namespace vx::detail {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'V', 'X', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFileVersion = 1;
constexpr std::uint32_t kMaxBytes = 64u << 20;  // no navigation mesh of ours comes near

struct FileHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;  // bytes of mesh data after the header
    std::uint64_t key;
    std::uint64_t checksum;  // of the mesh data
    std::int32_t polygons;
    std::uint32_t reserved;
};

std::uint64_t checksum(const std::vector<unsigned char>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

std::string NavMeshCache::fileFor(std::uint64_t key) const {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return (fs::path(folder_) / name).string();
}

const NavMeshData* NavMeshCache::find(std::uint64_t key, bool& fromDisk) {
    fromDisk = false;
    for (Entry& e : entries_)
        if (e.key == key) {
            e.used = ++useClock_;
            return &e.data;
        }
    NavMeshData data;
    if (folder_.empty() || !read(key, data)) return nullptr;
    fromDisk = true;
    return &keep(key, std::move(data));
}

const NavMeshData& NavMeshCache::store(std::uint64_t key, NavMeshData data) {
    if (!folder_.empty()) write(key, data);
    return keep(key, std::move(data));
}

NavMeshData& NavMeshCache::keep(std::uint64_t key, NavMeshData data) {
    Entry* slot = nullptr;
    if (entries_.size() < kInMemory) {
        slot = &entries_.emplace_back();
    } else {
        slot = &entries_.front();  // the least recently used goes
        for (Entry& e : entries_)
            if (e.used < slot->used) slot = &e;
    }
    slot->key = key;
    slot->data = std::move(data);
    slot->used = ++useClock_;
    return slot->data;
}

bool NavMeshCache::read(std::uint64_t key, NavMeshData& out) const {
    const std::string path = fileFor(key);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // not built yet
    FileHeader h{};
    in.read(reinterpret_cast<char*>(&h), sizeof h);
    bool ok = in.gcount() == static_cast<std::streamsize>(sizeof h) &&
              std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.version == kFileVersion && h.key == key &&
              h.size > 0 && h.size <= kMaxBytes && h.polygons > 0;
    if (ok) {
        out.bytes.resize(h.size);
        in.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(h.size));
        ok = in.gcount() == static_cast<std::streamsize>(h.size) && in.peek() == EOF &&
             checksum(out.bytes) == h.checksum;
    }
    if (!ok) {
        log::error("navigation: cached mesh " + path + " is damaged; building it again");
        out = NavMeshData{};
        return false;
    }
    out.polygons = h.polygons;
    return true;
}

void NavMeshCache::write(std::uint64_t key, const NavMeshData& data) {
    const std::string path = fileFor(key);
    // Written whole under a name of its own, then renamed over: a reader (or a
    // second copy of the game) never sees half a file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::error_code ec;
    fs::create_directories(folder_, ec);
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kFileVersion;
    h.size = static_cast<std::uint32_t>(data.bytes.size());
    h.key = key;
    h.checksum = checksum(data.bytes);
    h.polygons = data.polygons;
    bool ok = false;
    {
        std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
        outFile.write(reinterpret_cast<const char*>(&h), sizeof h);
        outFile.write(reinterpret_cast<const char*>(data.bytes.data()), static_cast<std::streamsize>(h.size));
        outFile.close();
        ok = static_cast<bool>(outFile);
    }
    if (ok) fs::rename(temp, path, ec);
    if (ok && !ec) return;
    fs::remove(temp, ec);
    if (!loggedWriteProblem_)
        log::error("navigation: could not keep the mesh in " + folder_ + "; it is built again next run");
    loggedWriteProblem_ = true;
}

}  // namespace vx::detail
