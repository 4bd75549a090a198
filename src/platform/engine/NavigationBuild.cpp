// The navigation mesh build: Recast voxelises the input (triangles by slope,
// boxes as solid columns), filters and partitions it into polygons, and
// Detour's tile data is made from those. Each step is a function of its own.

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "platform/engine/Fnv.h"
#include "platform/engine/NavigationInternal.h"

namespace vx::detail {

namespace {

// Bumped whenever the build below changes what it makes, so cached meshes of
// an older builder are not reused.
constexpr std::uint64_t kBuilderVersion = 1;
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

glm::vec3 corner(const glm::mat4& toWorld, int c) {
    return glm::vec3(toWorld * glm::vec4(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f, 1.f));
}

glm::vec3 vertexOf(const NavInput& in, int index) {
    const std::size_t v = static_cast<std::size_t>(in.indices[static_cast<std::size_t>(index)]) * 3;
    return {in.verts[v], in.verts[v + 1], in.verts[v + 2]};
}

// Grid and agent values of the build: bounds of everything, heights lined up
// with the largest flat walkable top (normally the ground, so the most
// walked-on surface is exact), and cells coarse enough for large places.
rcConfig gridConfig(const NavInput& in, const NavigationWorld::BuildSettings& s) {
    float bmin[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max()};
    float bmax[3] = {-bmin[0], -bmin[1], -bmin[2]};
    auto grow = [&](const glm::vec3& p) {
        for (int k = 0; k < 3; ++k) {
            bmin[k] = std::min(bmin[k], p[k]);
            bmax[k] = std::max(bmax[k], p[k]);
        }
    };
    for (std::size_t i = 0; i < in.indices.size(); ++i) grow(vertexOf(in, static_cast<int>(i)));
    for (const NavBox& b : in.boxes)
        for (int c = 0; c < 8; ++c) grow(corner(b.toWorld, c));
    float reference = bmin[1], bestArea = -1.f;
    for (const NavBox& b : in.boxes) {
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
    return cfg;
}

// Adds the solid spans of a box: for each cell whose centre column crosses the
// box, one span from where the column enters it to where it leaves. The top is
// walkable when the face the column leaves through is level enough.
bool rasterizeBox(rcContext* ctx, rcHeightfield& hf, const glm::mat4& toWorld, bool walkable, float cosSlope,
                  int mergeClimb) {
    const glm::mat4 inv = glm::inverse(toWorld);
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {-lo[0], -lo[1]};
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 p = corner(toWorld, c);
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

// Triangles (walkable by slope, whichever way they are wound), then boxes.
// Boxes are solid: each cell column inside one gets a single span from its
// bottom to its top (rasterizing the faces would leave a hollow, walkable
// inside). Obstacles go last and never take on the walkable flag of a surface
// they stand on (Recast would merge a kerb-high obstacle into the ground).
const char* rasterize(BuildContext& ctx, const rcConfig& cfg, const NavInput& in, float agentMaxSlope,
                      rcHeightfield& hf) {
    const float cosSlope = std::cos(glm::radians(agentMaxSlope));
    const int ntris = static_cast<int>(in.indices.size() / 3);
    if (ntris > 0) {
        std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
        for (int t = 0; t < ntris; ++t) {
            const glm::vec3 a = vertexOf(in, t * 3), b = vertexOf(in, t * 3 + 1), c = vertexOf(in, t * 3 + 2);
            const glm::vec3 n = glm::cross(b - a, c - a);
            const float len = glm::length(n);
            if (len > 1e-12f && std::abs(n.y) / len >= cosSlope)
                areas[static_cast<std::size_t>(t)] = RC_WALKABLE_AREA;
        }
        if (!rcRasterizeTriangles(&ctx, in.verts.data(), static_cast<int>(in.verts.size() / 3),
                                  in.indices.data(), areas.data(), ntris, hf, cfg.walkableClimb))
            return "rasterizing triangles";
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const NavBox& b : in.boxes)
            if (b.walkable == (pass == 0) &&
                !rasterizeBox(&ctx, hf, b.toWorld, b.walkable, cosSlope, pass == 0 ? cfg.walkableClimb : 0))
                return "rasterizing boxes";
    return nullptr;
}

// Filters the voxels, partitions what is walkable into regions and traces
// those into polygons with their height detail.
const char* buildPolygons(BuildContext& ctx, const rcConfig& cfg, rcHeightfield& hf, rcPolyMesh& pmesh,
                          rcPolyMeshDetail& dmesh) {
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, hf);

    CompactPtr chf;
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf, *chf.p))
        return "compact heightfield";
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return "erosion";
    // Watershed regions give the best polygons but cost most; large grids use the
    // cheaper monotone partition.
    if (cfg.width * cfg.height <= kWatershedCells) {
        if (!rcBuildDistanceField(&ctx, *chf.p)) return "distance field";
        if (!rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return "regions";
    } else if (!rcBuildRegionsMonotone(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return "regions";
    }
    ContoursPtr cset;
    if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
        return "contours";
    if (cset.p->nconts == 0) return "contours (nothing walkable)";
    if (!rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, pmesh)) return "polygons";
    if (!rcBuildPolyMeshDetail(&ctx, pmesh, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh))
        return "detail mesh";
    if (pmesh.npolys == 0) return "polygons (nothing walkable)";
    // Recast lifts detail vertices one cell above the polygon vertices; Detour
    // mixes the two, so put them back on the surface.
    for (int i = 0; i < dmesh.nverts; ++i) dmesh.verts[i * 3 + 1] -= cfg.ch;
    return nullptr;
}

// Detour's tile data for the polygons. The default query filter rejects
// polygons whose flags are zero, so walkable ones get a flag.
const char* detourData(const rcConfig& cfg, const NavigationWorld::BuildSettings& s, rcPolyMesh& pmesh,
                       const rcPolyMeshDetail& dmesh, NavMeshData& out) {
    for (int i = 0; i < pmesh.npolys; ++i) {
        pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (pmesh.areas[i] == RC_WALKABLE_AREA) pmesh.areas[i] = 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return "navigation data (too many vertices?)";
    out.bytes.assign(data, data + size);
    out.polygons = pmesh.npolys;
    dtFree(data);
    return nullptr;
}

}  // namespace

std::uint64_t navMeshKey(const NavInput& in, const NavigationWorld::BuildSettings& s) {
    Fnv1a h;
    h.value(kBuilderVersion);
    h.value(static_cast<std::uint64_t>(DT_NAVMESH_VERSION));
    h.value(static_cast<std::uint64_t>(sizeof(void*)));
    for (float v : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope})
        h.value(v);
    h.value(s.maxGridCells);
    h.value(in.verts.size());
    h.bytes(in.verts.data(), in.verts.size() * sizeof(float));
    h.value(in.indices.size());
    h.bytes(in.indices.data(), in.indices.size() * sizeof(int));
    h.value(in.boxes.size());
    for (const NavBox& b : in.boxes) {
        h.bytes(&b.toWorld, sizeof b.toWorld);
        h.value(static_cast<unsigned char>(b.walkable));
    }
    return h.h;
}

bool buildNavMesh(const NavInput& in, const NavigationWorld::BuildSettings& s, NavMeshData& out,
                  std::string& error) {
    const rcConfig cfg = gridConfig(in, s);
    BuildContext ctx;
    const char* failed = nullptr;
    HeightfieldPtr hf;
    PolyMeshPtr pmesh;
    DetailPtr dmesh;
    if (!hf.p || !rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        failed = "heightfield";
    else if (!pmesh.p || !dmesh.p)
        failed = "polygons";
    if (!failed) failed = rasterize(ctx, cfg, in, s.agentMaxSlope, *hf.p);
    if (!failed) failed = buildPolygons(ctx, cfg, *hf.p, *pmesh.p, *dmesh.p);
    if (!failed) failed = detourData(cfg, s, *pmesh.p, *dmesh.p, out);
    if (!failed) return true;
    error = std::string(failed) + (ctx.firstError.empty() ? std::string() : ": " + ctx.firstError);
    return false;
}

}  // namespace vx::detail
