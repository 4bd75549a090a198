#include "platform/engine/Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace vx {

VX_REFLECT(NavSurface) {
    VX_FIELD(center);
    VX_FIELD(size);
    VX_FIELD(walkable);
}

namespace {

constexpr unsigned short kWalkFlag = 1;  // any non-zero flag passes the default filter
constexpr float kMaxAgentRadius = 1.f;
constexpr float kArriveDistance = 0.05f;
// Search box (half extents, metres) for snapping agents and destinations onto the mesh.
constexpr float kAgentSnap[3] = {2.f, 4.f, 2.f};
constexpr float kTargetSnap[3] = {4.f, 6.f, 4.f};
constexpr float kMovedTolerance2 = 1e-6f;  // squared metres: the game moved the transform itself
constexpr float kFaceMinSpeed = 0.1f;
constexpr int kWatershedCells = 160 * 160;

// Recast reports through a context; keep the first error for our log line.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty())
            firstError.assign(msg, static_cast<std::size_t>(len));
    }
};

// Owning wrappers for Recast's build products.
struct HeightfieldPtr {
    rcHeightfield* p = rcAllocHeightfield();
    ~HeightfieldPtr() { rcFreeHeightField(p); }
};
struct CompactPtr {
    rcCompactHeightfield* p = rcAllocCompactHeightfield();
    ~CompactPtr() { rcFreeCompactHeightfield(p); }
};
struct ContoursPtr {
    rcContourSet* p = rcAllocContourSet();
    ~ContoursPtr() { rcFreeContourSet(p); }
};
struct PolyMeshPtr {
    rcPolyMesh* p = rcAllocPolyMesh();
    ~PolyMeshPtr() { rcFreePolyMesh(p); }
};
struct DetailPtr {
    rcPolyMeshDetail* p = rcAllocPolyMeshDetail();
    ~DetailPtr() { rcFreePolyMeshDetail(p); }
};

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

// Adds the solid spans of a box (the unit cube [-1, 1]^3 mapped by `toWorld`):
// for each cell whose centre column crosses the box, one span from where the
// column enters it to where it leaves. The top is walkable when the face the
// column leaves through is level enough.
bool rasterizeBox(rcContext* ctx, rcHeightfield& hf, const glm::mat4& toWorld, bool walkable, float cosSlope,
                  int mergeClimb) {
    const glm::mat4 inv = glm::inverse(toWorld);
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {-lo[0], -lo[1]};
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 p(toWorld *
                          glm::vec4(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f, 1.f));
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
    }
    const float ics = 1.f / hf.cs, ich = 1.f / hf.ch;
    const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - hf.bmin[0]) * ics)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((hi[0] - hf.bmin[0]) * ics)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo[1] - hf.bmin[2]) * ics)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((hi[1] - hf.bmin[2]) * ics)));
    if (x0 > x1 || z0 > z1) return true;

    // The column x = px, z = pz, y = t in box space is o + t * d; o moves linearly
    // with the cell.
    const glm::vec3 d(inv[1]);
    const glm::vec3 stepX = glm::vec3(inv[0]) * hf.cs, stepZ = glm::vec3(inv[2]) * hf.cs;
    const glm::vec3 origin(inv * glm::vec4(hf.bmin[0] + (static_cast<float>(x0) + 0.5f) * hf.cs, 0.f,
                                           hf.bmin[2] + (static_cast<float>(z0) + 0.5f) * hf.cs, 1.f));
    unsigned char topArea[3];
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 row(inv[0][k], inv[1][k], inv[2][k]);  // face normal direction of axis k
        const float ny = std::abs(row.y) / std::max(glm::length(row), 1e-12f);
        topArea[k] = walkable && ny >= cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA;
    }
    auto cell = [&](float v) { return static_cast<int>(std::floor((v - hf.bmin[1]) * ich + 0.5f)); };
    for (int z = z0; z <= z1; ++z) {
        glm::vec3 o = origin + stepZ * static_cast<float>(z - z0);
        for (int x = x0; x <= x1; ++x, o += stepX) {
            float tmin = -std::numeric_limits<float>::max(), tmax = std::numeric_limits<float>::max();
            int exitAxis = -1;
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                if (std::abs(d[k]) < 1e-9f) {
                    inside = std::abs(o[k]) <= 1.f;
                    continue;
                }
                float t1 = (-1.f - o[k]) / d[k], t2 = (1.f - o[k]) / d[k];
                if (t1 > t2) std::swap(t1, t2);
                tmin = std::max(tmin, t1);
                if (t2 < tmax) tmax = t2, exitAxis = k;
            }
            if (!inside || exitAxis < 0 || tmin >= tmax) continue;
            const int smin = std::clamp(cell(tmin), 0, RC_SPAN_MAX_HEIGHT - 1);
            const int smax = std::clamp(cell(tmax), smin + 1, RC_SPAN_MAX_HEIGHT);
            if (!rcAddSpan(ctx, hf, x, z, static_cast<unsigned short>(smin),
                           static_cast<unsigned short>(smax), topArea[exitAxis], mergeClimb))
                return false;
        }
    }
    return true;
}

}  // namespace

struct NavigationWorld::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    int crowdHigh = 0;  // one past the highest crowd index in use

    ~Impl() { reset(); }
    void reset() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
        polygons = 0;
        crowdHigh = 0;
    }
    dtPolyRef nearest(const glm::vec3& p, const float* ext, float* out) const {
        dtPolyRef ref = 0;
        const float pt[3] = {p.x, p.y, p.z};
        if (!query || dtStatusFailed(query->findNearestPoly(pt, ext, &filter, &ref, out))) return 0;
        return ref;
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

// ---- geometry ---------------------------------------------------------------

void NavigationWorld::addWalkableTriangles(std::span<const glm::vec3> vertices,
                                           std::span<const int> indices) {
    const int base = static_cast<int>(triVerts_.size() / 3);
    const int count = static_cast<int>(vertices.size());
    int dropped = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < 0 || indices[i] >= count || indices[i + 1] < 0 || indices[i + 1] >= count ||
            indices[i + 2] < 0 || indices[i + 2] >= count) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k) triIndices_.push_back(base + indices[i + k]);
    }
    for (const glm::vec3& v : vertices) {
        triVerts_.push_back(v.x);
        triVerts_.push_back(v.y);
        triVerts_.push_back(v.z);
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
    boxes_.push_back({m, walkable});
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
    triVerts_.clear();
    triIndices_.clear();
    triAreas_.clear();
    boxes_.clear();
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
            a->loggedNoMesh_ = false;
            a->loggedOffMesh_ = false;
        }
    crowdOwners_.clear();
    impl_->reset();
}

bool NavigationWorld::buildNow() {
    const auto started = std::chrono::steady_clock::now();
    const BuildSettings& s = settings_;

    // Surfaces of the current scene, plus the boxes added by hand.
    scratchBoxes_.assign(boxes_.begin(), boxes_.end());
    if (Engine::hasCurrent())
        for (Component* c : Engine::current().components()) {
            auto* surf = dynamic_cast<NavSurface*>(c);
            if (!surf || !surf->isActiveAndEnabled()) continue;
            const glm::vec3 half = glm::max(glm::abs(surf->size), glm::vec3(0.01f)) * 0.5f;
            glm::mat4 m = surf->transform().localToWorld() * glm::translate(glm::mat4(1.f), surf->center) *
                          glm::scale(glm::mat4(1.f), half);
            if (std::abs(glm::determinant(glm::mat3(m))) < 1e-9f) {
                log::error("navigation: NavSurface on '" + surf->gameObject().name() +
                           "' has a zero scale and is ignored");
                continue;
            }
            scratchBoxes_.push_back({m, surf->walkable});
        }

    clearMesh();
    lastBuildMs_ = 0.0;
    const int nverts = static_cast<int>(triVerts_.size() / 3);
    const int ntris = static_cast<int>(triIndices_.size() / 3);
    if (ntris == 0 && scratchBoxes_.empty()) return false;

    // Bounds of everything.
    float bmin[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max()};
    float bmax[3] = {-bmin[0], -bmin[1], -bmin[2]};
    auto grow = [&](const glm::vec3& p) {
        for (int k = 0; k < 3; ++k) {
            bmin[k] = std::min(bmin[k], p[k]);
            bmax[k] = std::max(bmax[k], p[k]);
        }
    };
    for (int i = 0; i < ntris * 3; ++i) grow(toVec(&triVerts_[static_cast<std::size_t>(triIndices_[i]) * 3]));
    for (const Box& b : scratchBoxes_)
        for (int c = 0; c < 8; ++c)
            grow(glm::vec3(b.toWorld *
                           glm::vec4(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f, 1.f)));
    // Heights snap to whole cells. Line the cells up with the largest flat walkable
    // top (normally the ground), so the most walked-on surface is exact.
    float reference = bmin[1], bestArea = -1.f;
    for (const Box& b : scratchBoxes_) {
        const glm::vec3 up(glm::inverse(b.toWorld)[1]);
        if (!b.walkable || std::abs(up.x) > 1e-6f || std::abs(up.z) > 1e-6f) continue;  // top not level
        const float area = std::abs(b.toWorld[0][0] * b.toWorld[2][2] - b.toWorld[2][0] * b.toWorld[0][2]);
        if (area > bestArea) {
            bestArea = area;
            reference = b.toWorld[3][1] + std::abs(b.toWorld[1][1]);
        }
    }
    bmin[1] = reference - s.cellHeight * (std::floor((reference - bmin[1]) / s.cellHeight) + 2.f) +
              s.cellHeight * 1e-3f;
    bmax[1] += s.agentHeight;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    const float extent = std::max(bmax[0] - bmin[0], bmax[2] - bmin[2]);
    if (extent / cfg.cs > static_cast<float>(s.maxGridCells))
        cfg.cs = extent / static_cast<float>(s.maxGridCells);
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.f;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    BuildContext ctx;
    auto fail = [&](const char* step) {
        log::error(std::string("navigation: mesh build failed at ") + step +
                   (ctx.firstError.empty() ? std::string() : ": " + ctx.firstError));
        impl_->reset();
        lastBuildMs_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return false;
    };

    HeightfieldPtr hf;
    if (!hf.p || !rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield");

    // Triangles: walkability by slope, whichever way they are wound.
    const float cosSlope = std::cos(glm::radians(s.agentMaxSlope));
    if (ntris > 0) {
        triAreas_.assign(static_cast<std::size_t>(ntris), RC_NULL_AREA);
        for (int t = 0; t < ntris; ++t) {
            const glm::vec3 a = toVec(&triVerts_[static_cast<std::size_t>(triIndices_[t * 3]) * 3]);
            const glm::vec3 b = toVec(&triVerts_[static_cast<std::size_t>(triIndices_[t * 3 + 1]) * 3]);
            const glm::vec3 c = toVec(&triVerts_[static_cast<std::size_t>(triIndices_[t * 3 + 2]) * 3]);
            const glm::vec3 n = glm::cross(b - a, c - a);
            const float len = glm::length(n);
            if (len > 1e-12f && std::abs(n.y) / len >= cosSlope)
                triAreas_[static_cast<std::size_t>(t)] = RC_WALKABLE_AREA;
        }
        if (!rcRasterizeTriangles(&ctx, triVerts_.data(), nverts, triIndices_.data(), triAreas_.data(), ntris,
                                  *hf.p, cfg.walkableClimb))
            return fail("rasterizing triangles");
    }

    // Boxes are solid: each cell column inside one gets a single span from the
    // box's bottom to its top (rasterizing the faces would leave a hollow, walkable
    // inside). Tops are rounded to the nearest cell. Obstacles go last and never
    // take on the walkable flag of a surface they stand on (Recast would merge a
    // kerb-high obstacle into the ground as walkable).
    for (int pass = 0; pass < 2; ++pass)
        for (const Box& b : scratchBoxes_)
            if (b.walkable == (pass == 0) && !rasterizeBox(&ctx, *hf.p, b.toWorld, b.walkable, cosSlope,
                                                           pass == 0 ? cfg.walkableClimb : 0))
                return fail("rasterizing boxes");

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);

    CompactPtr chf;
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p))
        return fail("compact heightfield");
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return fail("erosion");
    // Watershed regions give the best polygons but cost most; large grids use the
    // cheaper monotone partition to stay within the scene's assembly budget.
    if (cfg.width * cfg.height <= kWatershedCells) {
        if (!rcBuildDistanceField(&ctx, *chf.p)) return fail("distance field");
        if (!rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    } else if (!rcBuildRegionsMonotone(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return fail("regions");
    }

    ContoursPtr cset;
    if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
        return fail("contours");
    if (cset.p->nconts == 0) return fail("contours (nothing walkable)");
    PolyMeshPtr pmesh;
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p)) return fail("polygons");
    DetailPtr dmesh;
    if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *dmesh.p))
        return fail("detail mesh");
    if (pmesh.p->npolys == 0) return fail("polygons (nothing walkable)");
    // Recast lifts detail vertices one cell above the polygon vertices; Detour
    // mixes the two, so put them back on the surface.
    for (int i = 0; i < dmesh.p->nverts; ++i) dmesh.p->verts[i * 3 + 1] -= cfg.ch;

    // The default query filter rejects polygons whose flags are zero.
    for (int i = 0; i < pmesh.p->npolys; ++i) {
        pmesh.p->flags[i] = pmesh.p->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (pmesh.p->areas[i] == RC_WALKABLE_AREA) pmesh.p->areas[i] = 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh.p->verts;
    params.vertCount = pmesh.p->nverts;
    params.polys = pmesh.p->polys;
    params.polyAreas = pmesh.p->areas;
    params.polyFlags = pmesh.p->flags;
    params.polyCount = pmesh.p->npolys;
    params.nvp = pmesh.p->nvp;
    params.detailMeshes = dmesh.p->meshes;
    params.detailVerts = dmesh.p->verts;
    params.detailVertsCount = dmesh.p->nverts;
    params.detailTris = dmesh.p->tris;
    params.detailTriCount = dmesh.p->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.p->bmin);
    rcVcopy(params.bmax, pmesh.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("navigation data (too many vertices?)");
    impl_->mesh = dtAllocNavMesh();
    if (!impl_->mesh || dtStatusFailed(impl_->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("navigation mesh");
    }
    impl_->query = dtAllocNavMeshQuery();
    if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->mesh, 2048))) return fail("mesh query");
    impl_->crowd = dtAllocCrowd();
    if (!impl_->crowd || !impl_->crowd->init(s.maxAgents, kMaxAgentRadius, impl_->mesh)) return fail("crowd");

    // One cheap avoidance set-up (six velocity samples, one of them the desired
    // velocity): pedestrians, not a dense crowd.
    dtObstacleAvoidanceParams oa = *impl_->crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 1;
    oa.adaptiveDepth = 1;
    impl_->crowd->setObstacleAvoidanceParams(0, &oa);

    impl_->polygons = pmesh.p->npolys;
    crowdOwners_.assign(static_cast<std::size_t>(s.maxAgents), Ref<NavAgent>());
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) join(*a);
    lastBuildMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

// ---- scene hooks ------------------------------------------------------------

void NavigationWorld::sceneUnloading() {
    clearMesh();
    clearGeometry();
}

void NavigationWorld::sceneAssembled() {
    bool anySurface = !triIndices_.empty() || !boxes_.empty();
    if (!anySurface && Engine::hasCurrent())
        for (Component* c : Engine::current().components())
            if (auto* surf = dynamic_cast<NavSurface*>(c); surf && surf->isActiveAndEnabled()) {
                anySurface = true;
                break;
            }
    if (anySurface) buildNow();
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

dtCrowdAgentParams agentParams(const NavAgent& a, bool walking) {
    dtCrowdAgentParams p{};
    p.radius = std::min(a.radius(), kMaxAgentRadius);
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    p.maxSpeed = a.speed();
    p.collisionQueryRange = p.radius * 12.f;
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 2.f;
    // No per-frame visibility raycast: the funnel already pulls paths taut and the
    // periodic topology pass shortens corridors; it was a sixth of the crowd's cost.
    p.updateFlags = walking ? kWalkingFlags : 0;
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
    agents_.push_back(Ref<NavAgent>(&agent));
    join(agent);
}

void NavigationWorld::detach(NavAgent& agent) {
    if (!agent.attached_) return;
    leave(agent);
    agent.attached_ = false;
    for (auto it = agents_.begin(); it != agents_.end(); ++it)
        if (it->get() == &agent) {
            agents_.erase(it);
            break;
        }
}

void NavigationWorld::join(NavAgent& agent) {
    dtCrowd* crowd = impl_->crowd;
    if (!crowd || agent.crowdIndex_ >= 0) return;
    const glm::vec3 pos = agent.transform().position();
    float snapped[3];
    if (!impl_->nearest(pos, kAgentSnap, snapped)) {
        if (!agent.loggedOffMesh_)
            log::error("NavAgent on '" + objectName(agent) +
                       "': not on the navigation mesh; it will not move");
        agent.loggedOffMesh_ = true;
        return;
    }
    agent.crowdWalking_ = false;
    const dtCrowdAgentParams p = agentParams(agent, false);
    const int idx = crowd->addAgent(snapped, &p);
    if (idx < 0) {
        log::error("NavAgent on '" + objectName(agent) + "': the crowd is full (" +
                   std::to_string(settings_.maxAgents) + " agents); it will not move");
        agent.loggedOffMesh_ = true;
        return;
    }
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
}

void NavigationWorld::leave(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    if (impl_->crowd) impl_->crowd->removeAgent(agent.crowdIndex_);
    if (static_cast<std::size_t>(agent.crowdIndex_) < crowdOwners_.size())
        crowdOwners_[static_cast<std::size_t>(agent.crowdIndex_)].reset();
    agent.crowdIndex_ = -1;
}

void NavigationWorld::haltInCrowd(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    agent.finalApproach_ = false;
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
    setWalking(agent, true);
    impl_->crowd->requestMoveTarget(agent.crowdIndex_, ref, target);
}

void NavigationWorld::setWalking(NavAgent& agent, bool walking) {
    if (agent.crowdWalking_ == walking) return;
    agent.crowdWalking_ = walking;
    const dtCrowdAgentParams p = agentParams(agent, walking);
    impl_->crowd->updateAgentParameters(agent.crowdIndex_, &p);
}

void NavigationWorld::parametersChanged(NavAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    const dtCrowdAgentParams p = agentParams(agent, agent.crowdWalking_);
    impl_->crowd->updateAgentParameters(agent.crowdIndex_, &p);
}

void NavigationWorld::steer(NavAgent& agent) {
    // Detour eases into the goal over two radii, slowing without end, and a fast
    // agent overshoots. On the last straight stretch steer by velocity instead,
    // braking with the agent's own acceleration to stop on the point.
    if (agent.pathState_ != NavAgent::PathState::Walking || agent.stopped_) return;
    dtCrowd* crowd = impl_->crowd;
    const dtCrowdAgent* ag = crowd->getAgent(agent.crowdIndex_);
    if (!agent.finalApproach_) {
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners != 1 ||
            !(ag->cornerFlags[0] & DT_STRAIGHTPATH_END))
            return;
        const float brake = agent.speed_ * agent.speed_ / (2.f * std::max(agent.acceleration_, 0.1f));
        const float reach = agent.stoppingDistance_ + std::max(2.f * agent.radius_, brake + 0.1f);
        if (distance2D(ag->npos, ag->cornerVerts) > reach) return;
        agent.finalApproach_ = true;
        agent.meshTarget_ = toVec(ag->cornerVerts);  // the end of a partial path, too
    }
    const float dx = agent.meshTarget_.x - ag->npos[0], dz = agent.meshTarget_.z - ag->npos[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    const float left = std::max(0.f, d - agent.stoppingDistance_);
    const float v = std::min(agent.speed_, std::sqrt(2.f * agent.acceleration_ * left));
    const float k = d > 1e-6f ? v / d : 0.f;
    const float vel[3] = {dx * k, 0.f, dz * k};
    crowd->requestMoveVelocity(agent.crowdIndex_, vel);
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
    const dtCrowdAgent* ag = crowd->getAgent(idx);
    if (!ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID) return;

    Transform& t = agent.transform();
    const glm::vec3 pos = toVec(ag->npos);
    t.setPosition(pos);
    agent.lastWritten_ = pos;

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
    dropDeadAgents();
    dtCrowd* crowd = impl_->crowd;
    if (!crowd) {
        for (auto& r : agents_)
            if (NavAgent* a = r.get(); a && !a->loggedNoMesh_) {
                a->loggedNoMesh_ = true;
                log::error("NavAgent on '" + objectName(*a) +
                           "': no navigation mesh in this scene; it will not move");
            }
        return;
    }

    for (int i = 0; i < impl_->crowdHigh; ++i) {
        NavAgent* a = crowdOwners_[static_cast<std::size_t>(i)].get();
        if (!a) {
            if (crowd->getAgent(i)->active) crowd->removeAgent(i);  // owner died without detaching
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

void NavigationWorld::dropDeadAgents() {
    agents_.erase(std::remove_if(agents_.begin(), agents_.end(), [](const Ref<NavAgent>& r) { return !r; }),
                  agents_.end());
}

}  // namespace vx
