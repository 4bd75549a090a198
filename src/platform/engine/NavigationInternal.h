#pragma once
// Navigation-side bookkeeping shared by the navigation sources: what a mesh is
// built from, its cache key, the builder and the cache of built meshes. Not for
// game code; Recast and Detour stay inside the .cpp files.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Navigation.h"

namespace vx::detail {

// Polygon flag of walkable polygons (the default query filter rejects flag 0).
inline constexpr unsigned short kWalkFlag = 1;

// A box to rasterize: the unit cube [-1, 1]^3 mapped by `toWorld`.
struct NavBox {
    glm::mat4 toWorld;
    bool walkable;
};

// Everything a mesh is built from, world space.
struct NavInput {
    std::vector<float> verts;  // walkable triangles' corners, x y z each
    std::vector<int> indices;  // three per triangle
    std::vector<NavBox> boxes;
    bool empty() const { return indices.empty() && boxes.empty(); }
    void clear() {
        verts.clear();
        indices.clear();
        boxes.clear();
    }
};

// A built mesh: Detour's tile data and its polygon count.
struct NavMeshData {
    std::vector<unsigned char> bytes;
    int polygons = 0;
};

// The cache key of a mesh: a hash of its input, the build settings that shape
// it and the builder's own version, so any change of content builds anew.
std::uint64_t navMeshKey(const NavInput& in, const NavigationWorld::BuildSettings& s);

// Builds a mesh from its input; false with `error` naming the step that failed.
bool buildNavMesh(const NavInput& in, const NavigationWorld::BuildSettings& s, NavMeshData& out,
                  std::string& error);

// Built meshes by key: the last few in memory and, when a folder is set, one
// file each in it, kept between runs. Files are written whole (to a temporary
// name, then renamed) and checked when read; a bad one is built again.
class NavMeshCache {
public:
    static constexpr std::size_t kInMemory = 32;  // a place's mesh is some tens of kilobytes

    // Empty: memory only. The folder is made when the first mesh is written.
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& folder() const { return folder_; }
    // The mesh stored under `key`, or nullptr; `fromDisk` is set when it was read from a file.
    const NavMeshData* find(std::uint64_t key, bool& fromDisk);
    // Keeps a built mesh (in memory, and as a file when a folder is set).
    const NavMeshData& store(std::uint64_t key, NavMeshData data);
    std::string fileFor(std::uint64_t key) const;

private:
    struct Entry {
        std::uint64_t key = 0;
        NavMeshData data;
        std::uint64_t used = 0;
    };
    NavMeshData& keep(std::uint64_t key, NavMeshData data);
    bool read(std::uint64_t key, NavMeshData& out) const;
    void write(std::uint64_t key, const NavMeshData& data);

    std::vector<Entry> entries_;
    std::uint64_t useClock_ = 0;
    std::string folder_;
    bool loggedWriteProblem_ = false;
};

}  // namespace vx::detail
