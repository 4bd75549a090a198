#include "platform/engine/Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/NavigationInternal.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace vx {

VX_REFLECT(NavSurface) {
    VX_FIELD(center);
    VX_FIELD(size);
    VX_FIELD(walkable);
}

namespace {

// The NavSurfaces ever enabled that may still live (one Engine at a time: every
// live one is the current engine's). Dead ones are dropped at the next build.
std::vector<Ref<NavSurface>>& surfaceList() {
    static std::vector<Ref<NavSurface>> list;
    return list;
}

constexpr float kMaxAgentRadius = 1.f;
constexpr float kArriveDistance = 0.05f;
// Search box (half extents, metres) for snapping agents and destinations onto the mesh.
constexpr float kAgentSnap[3] = {2.f, 4.f, 2.f};
constexpr float kTargetSnap[3] = {4.f, 6.f, 4.f};
// A new agent this far inside one polygon, and this far from every other, has
// that polygon as the nearest beyond doubt (see placeInSlotZero).
constexpr float kPlacementMargin = 1e-3f;
// A flag no built polygon has: for a moment it marks the one polygon a search may take.
constexpr unsigned short kSoleFlag = 0x8000;
static_assert((kSoleFlag & detail::kWalkFlag) == 0);
constexpr float kMovedTolerance2 = 1e-6f;  // squared metres: the game moved the transform itself
constexpr float kFaceMinSpeed = 0.1f;
// The crowd grows by doubling up to this many agents.
constexpr int kMaxCrowd = 1 << 16;
// A crowd this big (a level has some tens of agents at most) steers its walkers
// more cheaply: no velocity sampling around others, a shorter neighbour range,
// and walkers follow their path's corners by velocity, without a corridor the
// crowd pulls taut every frame.
constexpr int kLargeCrowd = 64;
// Frames between a straight walker's checks that nothing has come between it
// and its goal (it was pushed round a corner, say).
constexpr long long kSightCheckFrames = 30;

glm::vec3 toVec(const float* v) {
    return {v[0], v[1], v[2]};
}

float distance2D(const float* a, const float* b) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

std::string objectName(const NavAgent& a) {
    return a.gameObject().name();
}

double millisecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

struct NavigationWorld::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    int capacity = 0;    // agents the crowd has room for
    int inCrowd = 0;     // agents in it now
    int crowdHigh = 0;   // one past the highest crowd index in use
    bool large = false;  // steering as a large crowd (kLargeCrowd)
    long long updates = 0;
    // Free crowd slots, lowest first (a min-heap). Slot 0 is never given out:
    // Detour adds an agent to its lowest free slot, found by walking the slots,
    // so it always lands in 0 at once and is moved to the slot chosen here.
    std::vector<int> freeSlots;

    detail::NavInput added;  // geometry from the add* calls
    detail::NavInput input;  // the last build's: added geometry plus the surfaces
    detail::NavMeshCache cache;

    ~Impl() { reset(); }
    void reset() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
        polygons = 0;
        capacity = inCrowd = crowdHigh = 0;
        large = false;
        freeSlots.clear();
    }
    dtPolyRef nearest(const glm::vec3& p, const float* ext, float* out) const {
        dtPolyRef ref = 0;
        const float pt[3] = {p.x, p.y, p.z};
        if (!query || dtStatusFailed(query->findNearestPoly(pt, ext, &filter, &ref, out))) return 0;
        return ref;
    }
    // Detour writes its links into the tile, so the mesh gets a copy of its own.
    const char* makeMesh(const detail::NavMeshData& data) {
        auto* bytes =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.bytes.size()), DT_ALLOC_PERM));
        if (!bytes) return "navigation mesh (out of memory)";
        std::memcpy(bytes, data.bytes.data(), data.bytes.size());
        mesh = dtAllocNavMesh();
        if (!mesh ||
            dtStatusFailed(mesh->init(bytes, static_cast<int>(data.bytes.size()), DT_TILE_FREE_DATA))) {
            dtFree(bytes);  // not taken on failure
            return "navigation mesh";
        }
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(mesh, 2048))) return "mesh query";
        polygons = data.polygons;
        return nullptr;
    }
    bool makeCrowd(int agents) {
        dtFreeCrowd(crowd);
        crowd = dtAllocCrowd();
        capacity = agents;
        inCrowd = crowdHigh = 0;
        large = false;
        freeSlots.clear();
        for (int i = 1; i <= agents; ++i) freeSlots.push_back(i);  // ascending: already a min-heap
        if (!crowd || !crowd->init(agents + 1, kMaxAgentRadius, mesh)) return false;
        // One cheap avoidance set-up (six velocity samples, one of them the desired
        // velocity): pedestrians, not a dense crowd.
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 1;
        oa.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &oa);
        return true;
    }
    // Among the polygons Detour's placement search would look at, the one
    // whose outline holds pos (x, z) by a margin while pos lies outside every
    // other one's by as much; 0 when there is not exactly one. Recast's
    // polygons are convex: inside by the margin of every edge's line, or
    // outside one edge's line by it.
    dtPolyRef soleHolder(const float* pos, const dtQueryFilter& f) const {
        constexpr int kMaxPolys = 64;
        constexpr float kMargin2 = kPlacementMargin * kPlacementMargin;
        dtPolyRef refs[kMaxPolys];
        int n = 0;
        if (dtStatusFailed(
                query->queryPolygons(pos, crowd->getQueryHalfExtents(), &f, refs, &n, kMaxPolys)) ||
            n >= kMaxPolys)
            return 0;
        dtPolyRef holder = 0;
        for (int i = 0; i < n; ++i) {
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            mesh->getTileAndPolyByRefUnsafe(refs[i], &tile, &poly);
            if (poly->getType() != DT_POLYTYPE_GROUND) return 0;
            const int nv = poly->vertCount;
            float area = 0.f;
            for (int k = 0, j = nv - 1; k < nv; j = k++) {
                const float* a = &tile->verts[poly->verts[j] * 3];
                const float* b = &tile->verts[poly->verts[k] * 3];
                area += a[0] * b[2] - b[0] * a[2];
            }
            if (area == 0.f) return 0;
            const float sign = area > 0.f ? 1.f : -1.f;
            bool inside = true, outside = false;
            for (int k = 0, j = nv - 1; k < nv && !outside; j = k++) {
                const float* a = &tile->verts[poly->verts[j] * 3];
                const float* b = &tile->verts[poly->verts[k] * 3];
                const float ex = b[0] - a[0], ez = b[2] - a[2];
                const float side = sign * (ex * (pos[2] - a[2]) - ez * (pos[0] - a[0]));
                const bool clear = side * side >= kMargin2 * (ex * ex + ez * ez);
                inside = inside && side > 0.f && clear;
                outside = side < 0.f && clear;
            }
            if (outside) continue;
            if (!inside || holder) return 0;  // on an edge, or layers above one another: Detour weighs them
            holder = refs[i];
        }
        return holder;
    }
    // Detour places a new agent on the nearest polygon in a box around it. On
    // a large open field that box overlaps the bounds of a dozen long polygons
    // and each is measured, so an agent standing well inside one polygon is
    // placed by a search that may take only that one: it lies right over it,
    // at no distance, and every other lies farther, so a full search finds it
    // too (kept only when it does lie over it, within climbing height).
    int placeInSlotZero(const float* pos, const dtCrowdAgentParams& p) {
        dtQueryFilter& f = *crowd->getEditableFilter(p.queryFilterType);
        if (const dtPolyRef sole = soleHolder(pos, f)) {
            unsigned short flags = 0;
            mesh->getPolyFlags(sole, &flags);
            const unsigned short include = f.getIncludeFlags(), exclude = f.getExcludeFlags();
            mesh->setPolyFlags(sole, kSoleFlag);
            f.setIncludeFlags(kSoleFlag);
            f.setExcludeFlags(0);
            const int landed = crowd->addAgent(pos, &p);
            mesh->setPolyFlags(sole, flags);
            f.setIncludeFlags(include);
            f.setExcludeFlags(exclude);
            if (landed < 0) return landed;
            const dtCrowdAgent* ag = crowd->getAgent(landed);
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            mesh->getTileAndPolyByRefUnsafe(sole, &tile, &poly);
            const bool over = ag->state != DT_CROWDAGENT_STATE_INVALID &&
                              ag->corridor.getFirstPoly() == sole && ag->npos[0] == pos[0] &&
                              ag->npos[2] == pos[2];
            if (over && !(std::abs(pos[1] - ag->npos[1]) - tile->header->walkableClimb > 0.f)) return landed;
            crowd->removeAgent(landed);
        }
        return crowd->addAgent(pos, &p);
    }
    // Adds an agent in constant time (see freeSlots); its slot, or -1.
    int addAgent(const float* pos, const dtCrowdAgentParams& p) {
        if (freeSlots.empty()) return -1;
        const int landed = placeInSlotZero(pos, p);
        if (landed != 0) {  // slot 0 was taken after all: keep what Detour chose
            if (landed > 0)
                std::erase(freeSlots, landed),
                    std::make_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
            return landed;
        }
        std::pop_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
        const int slot = freeSlots.back();
        freeSlots.pop_back();
        // Agents own their buffers through pointers only, so swapping the raw
        // bytes moves the new agent to its slot and leaves slot 0 free.
        unsigned char* a = reinterpret_cast<unsigned char*>(crowd->getEditableAgent(0));
        unsigned char* b = reinterpret_cast<unsigned char*>(crowd->getEditableAgent(slot));
        std::swap_ranges(a, a + sizeof(dtCrowdAgent), b);
        return slot;
    }
    void removeAgent(int slot) {
        crowd->removeAgent(slot);
        freeSlots.push_back(slot);
        std::push_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
    }
};

NavigationWorld::NavigationWorld() : impl_(std::make_unique<Impl>()) {}

NavigationWorld::~NavigationWorld() {
    // Agents outlive nothing here, but their handles may still point at them.
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) {
            a->crowdIndex_ = -1;
            a->attached_ = false;
        }
}

void NavigationWorld::setCacheFolder(std::string folder) {
    impl_->cache.setFolder(std::move(folder));
}

const std::string& NavigationWorld::cacheFolder() const {
    return impl_->cache.folder();
}

// ---- geometry ---------------------------------------------------------------

void NavigationWorld::addWalkableTriangles(std::span<const glm::vec3> vertices,
                                           std::span<const int> indices) {
    detail::NavInput& in = impl_->added;
    const int base = static_cast<int>(in.verts.size() / 3);
    const int count = static_cast<int>(vertices.size());
    int dropped = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < 0 || indices[i] >= count || indices[i + 1] < 0 || indices[i + 1] >= count ||
            indices[i + 2] < 0 || indices[i + 2] >= count) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k) in.indices.push_back(base + indices[i + k]);
    }
    for (const glm::vec3& v : vertices) {
        in.verts.push_back(v.x);
        in.verts.push_back(v.y);
        in.verts.push_back(v.z);
    }
    if (dropped || indices.size() % 3)
        log::error("navigation: " + std::to_string(dropped + (indices.size() % 3 ? 1 : 0)) +
                   " walkable triangle(s) with bad vertex indices ignored");
}

void NavigationWorld::addBox(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation,
                             bool walkable) {
    const glm::vec3 half = glm::max(glm::abs(size), glm::vec3(0.01f)) * 0.5f;
    glm::mat4 m =
        glm::translate(glm::mat4(1.f), center) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.f), half);
    impl_->added.boxes.push_back({m, walkable});
}

void NavigationWorld::addWalkableBox(const glm::vec3& center, const glm::vec3& size,
                                     const glm::quat& rotation) {
    addBox(center, size, rotation, true);
}

void NavigationWorld::addObstacleBox(const glm::vec3& center, const glm::vec3& size,
                                     const glm::quat& rotation) {
    addBox(center, size, rotation, false);
}

void NavigationWorld::clearGeometry() {
    impl_->added.clear();
}

// ---- build ------------------------------------------------------------------

bool NavigationWorld::hasMesh() const {
    return impl_->crowd != nullptr;
}
int NavigationWorld::polygonCount() const {
    return impl_->polygons;
}

void NavigationWorld::clearMesh() {
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) {
            a->crowdIndex_ = -1;
            a->crowdWalking_ = false;
            a->loggedNoMesh_ = false;
            a->loggedOffMesh_ = false;
        }
    crowdOwners_.clear();
    impl_->reset();
    noMeshToTell_ = agents_.size() > agentHoles_;
}

void NavSurface::onEnable() {
    if (listedAs_ == creationIndex()) return;
    listedAs_ = creationIndex();
    surfaceList().emplace_back(this);
}

// The added geometry and the boxes of the active NavSurfaces, in creation order.
void NavigationWorld::gatherInput() {
    detail::NavInput& in = impl_->input;
    in = impl_->added;
    if (!Engine::hasCurrent()) return;
    std::vector<Ref<NavSurface>>& list = surfaceList();
    std::erase_if(list, [](const Ref<NavSurface>& r) { return !r; });
    std::vector<const NavSurface*> active;
    for (const Ref<NavSurface>& r : list)
        if (const NavSurface* surf = r.get(); surf->isActiveAndEnabled()) active.push_back(surf);
    std::sort(active.begin(), active.end(), [](const NavSurface* a, const NavSurface* b) {
        return a->creationIndex() < b->creationIndex();
    });
    for (const NavSurface* surf : active) {
        const glm::vec3 half = glm::max(glm::abs(surf->size), glm::vec3(0.01f)) * 0.5f;
        glm::mat4 m = surf->transform().localToWorld() * glm::translate(glm::mat4(1.f), surf->center) *
                      glm::scale(glm::mat4(1.f), half);
        if (std::abs(glm::determinant(glm::mat3(m))) < 1e-9f) {
            log::error("navigation: NavSurface on '" + surf->gameObject().name() +
                       "' has a zero scale and is ignored");
            continue;
        }
        in.boxes.push_back({m, surf->walkable});
    }
}

bool NavigationWorld::buildNow() {
    const auto started = std::chrono::steady_clock::now();
    gatherInput();
    clearMesh();
    lastBuildMs_ = 0.0;
    lastBuildCached_ = false;
    const detail::NavInput& in = impl_->input;
    if (in.empty()) return false;

    // A place already built (this run or an earlier one) is not built again.
    const std::uint64_t key = detail::navMeshKey(in, settings_);
    bool fromDisk = false;
    const detail::NavMeshData* data = impl_->cache.find(key, fromDisk);
    lastBuildCached_ = data != nullptr;
    detail::NavMeshData built;
    std::string error;
    if (!data && detail::buildNavMesh(in, settings_, built, error))
        data = &impl_->cache.store(key, std::move(built));
    const char* failed = data ? impl_->makeMesh(*data) : nullptr;
    if (!failed && data) {
        const int needed = static_cast<int>(agents_.size() - agentHoles_);
        if (!impl_->makeCrowd(crowdCapacityFor(needed))) failed = "crowd";
    }
    if (!data || failed) {
        log::error("navigation: mesh build failed at " + (failed ? std::string(failed) : error));
        impl_->reset();
        lastBuildMs_ = millisecondsSince(started);
        return false;
    }
    crowdOwners_.assign(static_cast<std::size_t>(impl_->capacity) + 1, Ref<NavAgent>());
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) join(*a);
    lastBuildMs_ = millisecondsSince(started);
    return true;
}

int NavigationWorld::crowdCapacityFor(int agents) const {
    int capacity = std::max(1, settings_.crowdCapacity);
    while (capacity < agents && capacity < kMaxCrowd) capacity *= 2;
    return capacity;
}

// A full crowd is made again, twice the size, with every agent rejoining in
// attach order; walkers ask for their paths again.
bool NavigationWorld::growCrowd() {
    if (impl_->capacity >= kMaxCrowd) return false;
    for (auto& r : crowdOwners_)
        if (NavAgent* a = r.get()) {
            a->crowdIndex_ = -1;
            a->crowdWalking_ = false;
        }
    if (!impl_->makeCrowd(std::min(impl_->capacity * 2, kMaxCrowd))) {
        log::error("navigation: the crowd could not grow to " + std::to_string(impl_->capacity) + " agents");
        impl_->reset();
        crowdOwners_.clear();
        return false;
    }
    crowdOwners_.assign(static_cast<std::size_t>(impl_->capacity) + 1, Ref<NavAgent>());
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) join(*a);
    return true;
}

// ---- scene hooks ------------------------------------------------------------

void NavigationWorld::sceneUnloading() {
    clearMesh();
    clearGeometry();
}

void NavigationWorld::sceneAssembled() {
    buildNow();  // silent without geometry
}

// ---- queries ----------------------------------------------------------------

bool NavigationWorld::samplePosition(const glm::vec3& point, float maxDistance, glm::vec3& out) const {
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    float p[3];
    if (!impl_->nearest(point, ext, p)) return false;
    out = toVec(p);
    return true;
}

float NavigationWorld::pathLength(const glm::vec3& from, const glm::vec3& to) const {
    constexpr int kMaxPolys = 256;
    float a[3], b[3];
    const dtPolyRef ra = impl_->nearest(from, kAgentSnap, a);
    const dtPolyRef rb = impl_->nearest(to, kAgentSnap, b);
    if (!ra || !rb) return -1.f;
    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    if (dtStatusFailed(impl_->query->findPath(ra, rb, a, b, &impl_->filter, polys, &npolys, kMaxPolys)) ||
        npolys == 0 || polys[npolys - 1] != rb)
        return -1.f;
    float corners[kMaxPolys * 3];
    int ncorners = 0;
    if (dtStatusFailed(impl_->query->findStraightPath(a, b, polys, npolys, corners, nullptr, nullptr,
                                                      &ncorners, kMaxPolys)))
        return -1.f;
    float len = 0.f;
    for (int i = 1; i < ncorners; ++i) len += dtVdist(&corners[(i - 1) * 3], &corners[i * 3]);
    return len;
}

// ---- agents -----------------------------------------------------------------

namespace {
// A standing agent needs none of the steering passes (avoidance samples,
// separation, corner anticipation, corridor optimisation): it is still pushed
// aside by the others, and walkers still steer around it.
constexpr unsigned char kWalkingFlags =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_TOPO;
// In a large crowd walkers are kept apart by separation and the crowd's
// collision pass alone, and corridors are not re-planned along the way.
constexpr unsigned char kLargeCrowdFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;

dtCrowdAgentParams agentParams(const NavAgent& a, bool walking, bool large) {
    dtCrowdAgentParams p{};
    p.radius = std::min(a.radius(), kMaxAgentRadius);
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    p.maxSpeed = a.speed();
    p.collisionQueryRange = p.radius * (large ? 5.f : 12.f);
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 2.f;
    // No per-frame visibility raycast: the funnel already pulls paths taut and the
    // periodic topology pass shortens corridors; it was a sixth of the crowd's cost.
    p.updateFlags = walking ? (large ? kLargeCrowdFlags : kWalkingFlags) : 0;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}
}  // namespace

void NavigationWorld::attach(NavAgent& agent) {
    if (agent.attached_) return;
    agent.attached_ = true;
    agent.loggedNoMesh_ = false;
    agent.loggedOffMesh_ = false;
    agent.agentSlot_ = agents_.size();
    agents_.emplace_back(&agent);
    if (!impl_->crowd) noMeshToTell_ = true;
    join(agent);
}

void NavigationWorld::detach(NavAgent& agent) {
    if (!agent.attached_) return;
    leave(agent);
    agent.attached_ = false;
    // A hole, not an erase: thousands of agents leave a level together.
    if (agent.agentSlot_ < agents_.size() && agents_[agent.agentSlot_].get() == &agent) {
        agents_[agent.agentSlot_].reset();
        ++agentHoles_;
    }
    if (agentHoles_ > 16 && agentHoles_ * 2 > agents_.size()) compactAgents();
}

void NavigationWorld::compactAgents() {
    std::size_t n = 0;
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) {
            a->agentSlot_ = n;
            agents_[n++] = r;
        }
    agents_.resize(n);
    agentHoles_ = 0;
}

void NavigationWorld::join(NavAgent& agent) {
    dtCrowd* crowd = impl_->crowd;
    if (!crowd || agent.crowdIndex_ >= 0) return;
    if (impl_->inCrowd >= impl_->capacity) {
        growCrowd();  // everyone rejoins, this agent too
        return;
    }
    const glm::vec3 pos = agent.transform().position();
    agent.crowdWalking_ = false;
    const dtCrowdAgentParams p = agentParams(agent, false, impl_->large);
    // Detour places the agent on the nearest polygon within its own (shorter)
    // search box; only an agent it cannot place is snapped from farther.
    const float at[3] = {pos.x, pos.y, pos.z};
    int idx = impl_->addAgent(at, p);
    if (idx >= 0 && crowd->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID) {
        impl_->removeAgent(idx);
        float snapped[3];
        idx = impl_->nearest(pos, kAgentSnap, snapped) ? impl_->addAgent(snapped, p) : -2;
    }
    if (idx == -2 || (idx >= 0 && crowd->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID)) {
        if (idx >= 0) impl_->removeAgent(idx);
        if (!agent.loggedOffMesh_)
            log::error("NavAgent on '" + objectName(agent) +
                       "': not on the navigation mesh; it will not move");
        agent.loggedOffMesh_ = true;
        return;
    }
    if (idx < 0) {
        log::error("NavAgent on '" + objectName(agent) + "': the crowd refused it; it will not move");
        agent.loggedOffMesh_ = true;
        return;
    }
    ++impl_->inCrowd;
    agent.crowdIndex_ = idx;
    agent.lastWritten_ = pos;
    crowdOwners_[static_cast<std::size_t>(idx)] = Ref<NavAgent>(&agent);
    impl_->crowdHigh = std::max(impl_->crowdHigh, idx + 1);
    // Arrived agents stay put; walking or unreachable ones try again on this mesh.
    if (agent.hasDestination_ && (agent.pathState_ == NavAgent::PathState::Walking ||
                                  agent.pathState_ == NavAgent::PathState::Unreachable)) {
        agent.pathState_ = NavAgent::PathState::Walking;
        requestTarget(agent);
    }
    if (agent.crowdWalking_) return;
    // Standing: placed where the crowd put it, and an obstacle only from now on.
    dtCrowdAgent* ag = crowd->getEditableAgent(idx);
    ag->state = DT_CROWDAGENT_STATE_INVALID;
    const glm::vec3 placed = toVec(ag->npos);
    if (placed != pos) {
        agent.transform().setPosition(placed);
        agent.lastWritten_ = placed;
    }
}

void NavigationWorld::leave(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    if (impl_->crowd) {
        impl_->removeAgent(agent.crowdIndex_);
        --impl_->inCrowd;
    }
    agent.crowdWalking_ = false;
    if (static_cast<std::size_t>(agent.crowdIndex_) < crowdOwners_.size())
        crowdOwners_[static_cast<std::size_t>(agent.crowdIndex_)].reset();
    agent.crowdIndex_ = -1;
}

void NavigationWorld::haltInCrowd(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    agent.finalApproach_ = false;
    agent.cornerWalk_ = false;
    setWalking(agent, false);
    impl_->crowd->resetMoveTarget(agent.crowdIndex_);
    dtCrowdAgent* ag = impl_->crowd->getEditableAgent(agent.crowdIndex_);
    dtVset(ag->vel, 0.f, 0.f, 0.f);
    dtVset(ag->nvel, 0.f, 0.f, 0.f);
    dtVset(ag->dvel, 0.f, 0.f, 0.f);
}

void NavigationWorld::requestTarget(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    if (agent.stopped_ || !agent.hasDestination_ || agent.pathState_ != NavAgent::PathState::Walking) {
        haltInCrowd(agent);
        return;
    }
    float target[3];
    const dtPolyRef ref = impl_->nearest(agent.destination_, kTargetSnap, target);
    if (!ref) {
        agent.pathState_ = NavAgent::PathState::Unreachable;
        haltInCrowd(agent);
        return;
    }
    agent.meshTarget_ = toVec(target);
    agent.finalApproach_ = false;
    agent.cornerWalk_ = false;
    setWalking(agent, true);
    impl_->crowd->requestMoveTarget(agent.crowdIndex_, ref, target);
}

// A standing agent is left out of the crowd's steering and moving (Detour
// skips agents not in the walking state) once the crowd has placed it; it stays
// in the crowd's grid, so walkers still keep clear of it.
void NavigationWorld::setWalking(NavAgent& agent, bool walking) {
    if (agent.crowdWalking_ == walking) return;
    agent.crowdWalking_ = walking;
    const dtCrowdAgentParams p = agentParams(agent, walking, impl_->large);
    impl_->crowd->updateAgentParameters(agent.crowdIndex_, &p);
    if (walking) impl_->crowd->getEditableAgent(agent.crowdIndex_)->state = DT_CROWDAGENT_STATE_WALKING;
}

void NavigationWorld::parametersChanged(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    const dtCrowdAgentParams p = agentParams(agent, agent.crowdWalking_, impl_->large);
    impl_->crowd->updateAgentParameters(agent.crowdIndex_, &p);
}

bool NavigationWorld::largeCrowd() const {
    return impl_->large;
}

void NavigationWorld::setLargeCrowd(bool large) {
    if (impl_->large == large) return;
    impl_->large = large;
    for (int i = 0; i < impl_->crowdHigh; ++i)
        if (NavAgent* a = crowdOwners_[static_cast<std::size_t>(i)].get(); a && a->crowdIndex_ >= 0)
            parametersChanged(*a);
}

void NavigationWorld::steer(NavAgent& agent) {
    // Detour eases into the goal over two radii, slowing without end, and a fast
    // agent overshoots. On the last straight stretch steer by velocity instead,
    // braking with the agent's own acceleration to stop on the point.
    if (agent.pathState_ != NavAgent::PathState::Walking || agent.stopped_) return;
    dtCrowd* crowd = impl_->crowd;
    const dtCrowdAgent* ag = crowd->getAgent(agent.crowdIndex_);
    if (agent.cornerWalk_ && !followCorners(agent, ag->npos, ag->corridor.getFirstPoly())) return;
    if (!agent.finalApproach_ && !agent.cornerWalk_) {
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners < 1) return;
        // In a large crowd a walker with the whole path to its goal walks the
        // path's corners by velocity, so the crowd keeps no corridor for it.
        const bool whole = impl_->large && ag->corridor.getLastPoly() == ag->targetRef;
        if (ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) {
            const float brake = agent.speed_ * agent.speed_ / (2.f * std::max(agent.acceleration_, 0.1f));
            const float reach = agent.stoppingDistance_ + std::max(2.f * agent.radius_, brake + 0.1f);
            if (!whole && distance2D(ag->npos, ag->cornerVerts) > reach) return;
            agent.finalApproach_ = true;
            agent.meshTarget_ = toVec(ag->cornerVerts);  // the end of a partial path, too
        } else {
            if (!whole) return;
            agent.cornerWalk_ = true;
            agent.routeCount_ = ag->ncorners;
            agent.routeAt_ = 0;
            agent.routeEnds_ = (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
            agent.routeFrom_ = toVec(ag->npos);
            static_assert(NavAgent::kRouteCorners >= DT_CROWDAGENT_MAX_CORNERS);
            for (int i = 0; i < ag->ncorners; ++i) agent.route_[i] = toVec(&ag->cornerVerts[i * 3]);
            if (!followCorners(agent, ag->npos, ag->corridor.getFirstPoly())) return;
        }
    } else if (agent.finalApproach_ && impl_->large && sightDue(agent) &&
               !inSight(ag->corridor.getFirstPoly(), ag->npos, agent.meshTarget_)) {
        requestTarget(agent);  // pushed out of sight of the goal: back to a path
        return;
    }
    if (agent.cornerWalk_) {
        const glm::vec3& w = agent.route_[agent.routeAt_];
        const float dx = w.x - ag->npos[0], dz = w.z - ag->npos[2];
        const float d = std::sqrt(dx * dx + dz * dz);
        const float k = d > 1e-6f ? agent.speed_ / d : 0.f;
        const float vel[3] = {dx * k, 0.f, dz * k};
        crowd->requestMoveVelocity(agent.crowdIndex_, vel);
        return;
    }
    const float dx = agent.meshTarget_.x - ag->npos[0], dz = agent.meshTarget_.z - ag->npos[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    const float left = std::max(0.f, d - agent.stoppingDistance_);
    const float v = std::min(agent.speed_, std::sqrt(2.f * agent.acceleration_ * left));
    const float k = d > 1e-6f ? v / d : 0.f;
    const float vel[3] = {dx * k, 0.f, dz * k};
    crowd->requestMoveVelocity(agent.crowdIndex_, vel);
}

bool NavigationWorld::sightDue(const NavAgent& agent) const {
    return (impl_->updates + agent.crowdIndex_) % kSightCheckFrames == 0;
}

bool NavigationWorld::inSight(unsigned int fromPoly, const float* from, const glm::vec3& to) const {
    dtRaycastHit hit{};
    const float end[3] = {to.x, to.y, to.z};
    return !dtStatusSucceed(impl_->query->raycast(fromPoly, from, end, &impl_->filter, 0, &hit)) ||
           hit.t > 1.f;
}

// Moves a corner walker on to its next corner once it has reached or passed
// the one it heads for; on the last corner before the goal it turns to the
// final approach. False when it went back to the crowd for a path (it walked
// all the corners it knew, or one went out of sight).
bool NavigationWorld::followCorners(NavAgent& agent, const float* pos, unsigned int poly) {
    constexpr float kCornerReach2 = 0.3f * 0.3f;
    for (;;) {
        const glm::vec3& w = agent.route_[agent.routeAt_];
        if (agent.routeEnds_ && agent.routeAt_ + 1 == agent.routeCount_) {
            agent.cornerWalk_ = false;
            agent.finalApproach_ = true;
            agent.meshTarget_ = w;
            return true;
        }
        const glm::vec3 from = agent.routeAt_ > 0 ? agent.route_[agent.routeAt_ - 1] : agent.routeFrom_;
        const float tx = w.x - pos[0], tz = w.z - pos[2];
        const bool passed = (w.x - from.x) * tx + (w.z - from.z) * tz <= 0.f;
        if (tx * tx + tz * tz > kCornerReach2 && !passed) break;
        if (agent.routeAt_ + 1 < agent.routeCount_) {
            ++agent.routeAt_;
            continue;
        }
        requestTarget(agent);  // the goal lies beyond the corners it knew
        return false;
    }
    if (sightDue(agent) && !inSight(poly, pos, agent.route_[agent.routeAt_])) {
        requestTarget(agent);
        return false;
    }
    return true;
}

void NavigationWorld::destinationChanged(NavAgent& agent) {
    requestTarget(agent);
}
void NavigationWorld::stoppedChanged(NavAgent& agent) {
    requestTarget(agent);
}

bool NavigationWorld::warp(NavAgent& agent, const glm::vec3& position) {
    agent.transform().setPosition(position);
    agent.lastWritten_ = position;
    if (!agent.attached_ || !impl_->crowd) return false;
    leave(agent);
    agent.loggedOffMesh_ = false;
    join(agent);
    if (agent.crowdIndex_ < 0) return false;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(agent.crowdIndex_);
    agent.transform().setPosition(toVec(ag->npos));
    agent.lastWritten_ = agent.transform().position();
    return true;
}

glm::vec3 NavigationWorld::agentVelocity(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !impl_->crowd) return glm::vec3(0.f);
    return toVec(impl_->crowd->getAgent(agent.crowdIndex_)->vel);
}

float NavigationWorld::agentRemainingDistance(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !impl_->crowd)
        return glm::distance(agent.transform().position(), agent.destination_);
    const dtCrowdAgent* ag = impl_->crowd->getAgent(agent.crowdIndex_);
    if (agent.pathState_ == NavAgent::PathState::Walking && agent.cornerWalk_) {
        float len = glm::distance(toVec(ag->npos), agent.route_[agent.routeAt_]);
        for (int i = agent.routeAt_ + 1; i < agent.routeCount_; ++i)
            len += glm::distance(agent.route_[i - 1], agent.route_[i]);
        if (!agent.routeEnds_) len += glm::distance(agent.route_[agent.routeCount_ - 1], agent.meshTarget_);
        return len;
    }
    if (agent.pathState_ == NavAgent::PathState::Walking && !agent.finalApproach_ &&
        ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0) {
        float len = dtVdist(ag->npos, &ag->cornerVerts[0]);
        for (int i = 1; i < ag->ncorners; ++i)
            len += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
        if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            len += dtVdist(&ag->cornerVerts[(ag->ncorners - 1) * 3], ag->targetPos);
        return len;
    }
    const bool snapped =
        agent.pathState_ == NavAgent::PathState::Walking || agent.pathState_ == NavAgent::PathState::Arrived;
    return glm::distance(toVec(ag->npos), snapped ? agent.meshTarget_ : agent.destination_);
}

void NavigationWorld::writeBack(NavAgent& agent, float dt) {
    dtCrowd* crowd = impl_->crowd;
    const int idx = agent.crowdIndex_;
    dtCrowdAgent* ag = crowd->getEditableAgent(idx);
    if (!ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID) return;
    // Placed on the mesh and standing: from now on an obstacle only.
    if (!agent.crowdWalking_ && ag->state == DT_CROWDAGENT_STATE_WALKING)
        ag->state = DT_CROWDAGENT_STATE_INVALID;

    // A standing agent's transform is left alone: nothing under it is told of a move.
    Transform& t = agent.transform();
    const glm::vec3 pos = toVec(ag->npos);
    if (pos != agent.lastWritten_) {
        t.setPosition(pos);
        agent.lastWritten_ = pos;
    }

    if (agent.pathState_ == NavAgent::PathState::Walking && !agent.stopped_) {
        const float stopAt = agent.stoppingDistance_ + kArriveDistance;
        bool there = false;
        if (agent.finalApproach_) {
            const float p[3] = {agent.meshTarget_.x, agent.meshTarget_.y, agent.meshTarget_.z};
            there = distance2D(ag->npos, p) <= stopAt;
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners == 1 &&
                   (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) {
            there = distance2D(ag->npos, ag->cornerVerts) <= stopAt;
        }
        if (there) {
            agent.pathState_ = NavAgent::PathState::Arrived;
            haltInCrowd(agent);
            return;
        }
    }

    // Face the walking direction, turning at most angularSpeed.
    const float vx = ag->vel[0], vz = ag->vel[2];
    if (dt <= 0.f || vx * vx + vz * vz < kFaceMinSpeed * kFaceMinSpeed || agent.angularSpeed_ <= 0.f) return;
    const float want = std::atan2(vx, vz);
    const glm::vec3 f = t.forward();
    const float have = (f.x * f.x + f.z * f.z) > 1e-8f ? std::atan2(f.x, f.z) : want;
    float delta = std::remainder(want - have, 2.f * glm::pi<float>());
    const float maxStep = glm::radians(agent.angularSpeed_) * dt;
    delta = std::clamp(delta, -maxStep, maxStep);
    t.setRotation(glm::angleAxis(have + delta, glm::vec3(0.f, 1.f, 0.f)));
}

void NavigationWorld::afterUpdate() {
    dtCrowd* crowd = impl_->crowd;
    if (!crowd) {
        if (!noMeshToTell_) return;
        noMeshToTell_ = false;
        for (auto& r : agents_)
            if (NavAgent* a = r.get(); a && !a->loggedNoMesh_) {
                a->loggedNoMesh_ = true;
                log::error("NavAgent on '" + objectName(*a) +
                           "': no navigation mesh in this scene; it will not move");
            }
        return;
    }

    setLargeCrowd(impl_->inCrowd >= kLargeCrowd);
    ++impl_->updates;
    for (int i = 0; i < impl_->crowdHigh; ++i) {
        NavAgent* a = crowdOwners_[static_cast<std::size_t>(i)].get();
        if (!a) {
            if (crowd->getAgent(i)->active) {  // owner died without detaching
                impl_->removeAgent(i);
                --impl_->inCrowd;
            }
            continue;
        }
        // Agents whose transform the game moved itself continue from there.
        const glm::vec3 d = a->transform().position() - a->lastWritten_;
        if (glm::dot(d, d) > kMovedTolerance2) warp(*a, a->transform().position());
        if (a->crowdIndex_ >= 0) steer(*a);
    }

    const float dt = Time::deltaTime();
    if (dt > 0.f) crowd->update(dt, nullptr);

    for (int i = 0; i < impl_->crowdHigh; ++i)
        if (NavAgent* a = crowdOwners_[static_cast<std::size_t>(i)].get()) writeBack(*a, dt);
}

}  // namespace vx
