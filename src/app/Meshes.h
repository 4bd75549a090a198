#pragma once
// The procedural meshes the scene renderer draws, by the names of MeshRef.
// Each fits the unit box centred on the origin (scaled by the renderer's
// meshSize and its transform), except "character", which stands on the origin
// (feet at y = 0, head at y = 1), and "gun", a 1 m rifle along +Z. Vertex
// colours either tint the material colour (alpha 0) or replace it (alpha 1),
// so composite meshes keep glass, skin and rotor colours of their own.
// Main thread; upload() needs the GL context.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/Gl.h"

namespace vx::fps {
class CharacterRig;
}

namespace vx::shell {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    std::uint8_t r, g, b, fixed;  // colour and how far it replaces the material's (0..255)
    std::uint8_t bone = 0;        // part it moves with (0: the object itself)
    std::uint8_t slot = 0;        // palette entry that colours it (0: its own colour)
    std::uint8_t layer = 0;       // texture: 0 the material's, 1 and 2 its alternates (ground floor, roof)
    std::uint8_t pad = 0;
};

// CPU-side geometry, built by the shape helpers below.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Shape helpers (positions in mesh units). `colour` tints when fixed = 0.
    void box(glm::vec3 center, glm::vec3 size, glm::vec3 colour = glm::vec3(1.f), float fixed = 0.f);
    void ellipsoid(glm::vec3 center, glm::vec3 radii, int slices, int stacks,
                   glm::vec3 colour = glm::vec3(1.f), float fixed = 0.f);
    // Along Y; capped.
    void cylinder(glm::vec3 center, float radius, float height, int slices, glm::vec3 colour = glm::vec3(1.f),
                  float fixed = 0.f);
    // Along an axis from a to b (radius r).
    void tube(glm::vec3 a, glm::vec3 b, float radius, int slices, glm::vec3 colour = glm::vec3(1.f),
              float fixed = 0.f);
    // A flat grid on y = 0 facing up, `n` x `n` cells over the unit square.
    void grid(int n);
    // Marks the vertices from `first` on as moving with `bone` and coloured by `slot`.
    void tag(std::size_t first, int bone, int slot);
};

// What the shader does beyond plain lighting.
enum class MeshPattern : int { None = 0, Windows = 1, Ground = 2 };

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;     // indices
    float radius = 0.87f;  // bounding sphere of the unit mesh around `center`
    glm::vec3 center{0.f};
    glm::vec3 extent{0.5f};  // half the size of its bounding box around `center`
    MeshPattern pattern = MeshPattern::None;
};

class MeshLibrary {
public:
    // Builds every fixed mesh and uploads it.
    void init();
    void release();
    // The mesh for a MeshRef name and style variant; unknown names are boxes.
    // Buildings, houses, vehicles and cranes are made for their size in metres
    // (`size`: the renderer's meshSize times its scale) on first use and kept.
    const GpuMesh& get(std::string_view name, int variant, glm::vec3 size = glm::vec3(1.f));
    // A person of the rig's build, clothes and kit at a level of detail (0 the
    // finest, 2 the coarsest), made on first use and kept. Parts carry the
    // humanoid's bones; colours come from the palette slots (PeopleMeshes.cpp).
    const GpuMesh& person(const fps::CharacterRig& rig, int lod);
    // A gun of a style (the gun table's variant), finish and parts, made on
    // first use and kept (GunMeshes.cpp): palette slots 1 body, 2 stock,
    // 3 metal; bone 1 the magazine, bone 2 the bolt or slide.
    const GpuMesh& gunModel(int variant, std::string_view finish, const std::vector<std::string>& parts);
    // The terrain with the cells of its top grid that lie wholly inside `hole`
    // (a convex quad in its unit frame's x, z, wound either way) left out: a
    // ground on top hides them anyway. Made on first use and kept.
    const GpuMesh& terrainAround(const std::array<glm::vec2, 4>& hole);
    const GpuMesh& rotor() const { return rotor_; }
    const GpuMesh& box() const { return meshes_[0]; }
    std::size_t cachedCount() const { return sized_.size() + people_.size() + guns_.size() + holed_.size(); }

private:
    std::vector<GpuMesh> meshes_;  // fixed slots, see Meshes.cpp
    std::unordered_map<std::uint64_t, GpuMesh> sized_, people_, guns_;
    std::vector<std::pair<std::array<glm::vec2, 4>, GpuMesh>> holed_;
    GpuMesh rotor_;
};

GpuMesh uploadMesh(const MeshData& data);
// Faces every triangle the way its vertex normals point.
void orientTriangles(MeshData& m);
// A person in the humanoid's rest pose (metres); see MeshLibrary::person.
// `girth` overrides the rig's (meshes are shared by builds that round alike).
MeshData personMesh(const fps::CharacterRig& rig, int lod, float girth);
// The unit terrain box (its top a grid of 20 x 20 cells), without the top
// cells that lie wholly inside `hole` (see MeshLibrary::terrainAround).
MeshData terrainMesh(const std::array<glm::vec2, 4>* hole = nullptr);
MeshData gunModelMesh(int variant, std::string_view finish, const std::vector<std::string>& parts);
// The dressed pieces of a place (PlaceMeshes.cpp).
MeshData houseMesh(int variant, glm::vec3 size);
MeshData treeMesh(int variant);
MeshData vehicleMesh(int variant, glm::vec3 size);
MeshData stallMesh();
MeshData craneMesh(int variant, glm::vec3 size);

}  // namespace vx::shell
