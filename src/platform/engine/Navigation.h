#pragma once
// Navigation on Recast/Detour: one navigation mesh per scene, built from the
// walkable geometry the scene declares, and a crowd that moves the NavAgents on
// it in scaled game time. Main thread only.
//
// Geometry reaches the mesh two ways: NavSurface components (boxes on scene
// objects, collected when the mesh is built) and the add* calls below (used by
// scene assemblers and tests). The mesh is built in sceneAssembled() and dropped,
// with the added geometry, in sceneUnloading(). A mesh is built once per
// distinct geometry: built meshes are kept by a hash of their geometry and
// build settings, in memory and (with a cache folder) on disk between runs, so
// loading a place again takes its mesh from there and any change of its
// content builds a new one. The crowd starts small and grows as agents join.
// Recast and Detour stay inside the Navigation*.cpp files; nothing here
// includes them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Engine.h"

namespace vx {

class NavAgent;

// A walkable (or blocking) box on a scene object: `size` around `center`, both in
// the object's local space, so the object's position, rotation and scale apply.
// Read when the mesh is built; moving it later does not rebuild the mesh.
class NavSurface final : public Component {
    VX_COMPONENT(NavSurface)
public:
    glm::vec3 center{0.f};
    glm::vec3 size{1.f};
    // False: the box only blocks (an obstacle); nothing on it is walkable.
    bool walkable = true;

    // Listed for the mesh builds from its first enabling on (a copy is listed
    // on its own), so a build reads the surfaces without a walk over every component.
    void onEnable() override;

private:
    std::uint64_t listedAs_ = 0;  // the creation index it was listed under
};

class NavigationWorld final : public EngineService {
public:
    // Voxel and agent values of the mesh build (metres, degrees). Changes apply
    // to the next build.
    struct BuildSettings {
        float cellSize = 0.3f;
        float cellHeight = 0.2f;
        float agentHeight = 2.f;
        float agentRadius = 0.4f;
        float agentMaxClimb = 0.9f;
        float agentMaxSlope = 45.f;
        // Large levels get coarser cells so the build stays within the scene's
        // assembly budget: the grid never exceeds this many cells a side.
        int maxGridCells = 320;
        // Agents the crowd has room for at first; it doubles whenever it is full.
        int crowdCapacity = 32;
    };

    NavigationWorld();
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    BuildSettings& settings() { return settings_; }
    // Folder where built meshes are kept between runs (made when first
    // needed); empty keeps them in memory only (the default).
    void setCacheFolder(std::string folder);
    const std::string& cacheFolder() const;

    // ---- geometry (world space; kept until the scene unloads or clearGeometry) ----
    // Triangles given as index triples into `vertices`. Each triangle is walkable
    // when its slope is within the limit, whichever way it is wound.
    void addWalkableTriangles(std::span<const glm::vec3> vertices, std::span<const int> indices);
    // A solid box; its top is walkable where the slope allows.
    void addWalkableBox(const glm::vec3& center, const glm::vec3& size,
                        const glm::quat& rotation = glm::quat(1.f, 0.f, 0.f, 0.f));
    // A solid box that blocks and is never walkable.
    void addObstacleBox(const glm::vec3& center, const glm::vec3& size,
                        const glm::quat& rotation = glm::quat(1.f, 0.f, 0.f, 0.f));
    void clearGeometry();

    // Builds the mesh now from the added geometry and the active NavSurfaces of
    // the current engine, replacing any mesh. Registered agents join it. False
    // (with an error line) when the build fails; false and silent when there is
    // no geometry at all.
    bool buildNow();
    // Drops the mesh; agents leave the crowd but keep their requests.
    void clearMesh();
    bool hasMesh() const;
    int polygonCount() const;
    // Wall-clock duration of the last build (or cache load), milliseconds, and
    // whether its mesh came from the cache (diagnostics).
    double lastBuildMilliseconds() const { return lastBuildMs_; }
    bool lastBuildFromCache() const { return lastBuildCached_; }

    // ---- queries ----
    // The nearest point on the mesh within `maxDistance` (per axis) of `point`.
    bool samplePosition(const glm::vec3& point, float maxDistance, glm::vec3& out) const;
    // Length of the shortest path along the mesh, or a negative value when the
    // two points are not joined (or there is no mesh).
    float pathLength(const glm::vec3& from, const glm::vec3& to) const;

    // ---- EngineService ----
    void afterUpdate() override;
    void sceneUnloading() override;
    void sceneAssembled() override;

    // ---- NavAgent bookkeeping (NavAgent calls these; not for game code) ----
    void attach(NavAgent& agent);
    void detach(NavAgent& agent);
    void parametersChanged(NavAgent& agent);
    void destinationChanged(NavAgent& agent);
    void stoppedChanged(NavAgent& agent);
    bool warp(NavAgent& agent, const glm::vec3& position);
    glm::vec3 agentVelocity(const NavAgent& agent) const;
    float agentRemainingDistance(const NavAgent& agent) const;
    int agentCount() const { return static_cast<int>(agents_.size() - agentHoles_); }
    // True while the crowd steers as a large one (diagnostics; see Navigation.cpp).
    bool largeCrowd() const;

private:
    struct Impl;
    void addBox(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation, bool walkable);
    void gatherInput();
    int crowdCapacityFor(int agents) const;
    bool growCrowd();
    void compactAgents();
    void join(NavAgent& agent);
    void leave(NavAgent& agent);
    void requestTarget(NavAgent& agent);
    void haltInCrowd(NavAgent& agent);
    void setWalking(NavAgent& agent, bool walking);
    void setLargeCrowd(bool large);
    void steer(NavAgent& agent);
    bool followCorners(NavAgent& agent, const float* pos, unsigned int poly);
    bool sightDue(const NavAgent& agent) const;
    bool inSight(unsigned int fromPoly, const float* from, const glm::vec3& to) const;
    void writeBack(NavAgent& agent, float dt);

    BuildSettings settings_;
    std::unique_ptr<Impl> impl_;
    std::vector<Ref<NavAgent>> agents_;  // registered (enabled, active), attach order; null: left
    std::size_t agentHoles_ = 0;
    std::vector<Ref<NavAgent>> crowdOwners_;  // by crowd index
    double lastBuildMs_ = 0.0;
    bool lastBuildCached_ = false;
    bool noMeshToTell_ = false;  // agents joined while there is no mesh: log it once each
};

}  // namespace vx
