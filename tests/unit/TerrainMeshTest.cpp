// The terrain under a play field leaves out the cells the field covers, and
// still covers everything outside it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/Meshes.h"

using namespace vx::shell;

namespace {

using Quad = std::array<glm::vec2, 4>;

// The z part of the 3D cross product: positive when b lies counterclockwise of a, negative when
// clockwise, zero when they are parallel.
float cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Accepts either winding, since the three signs only have to agree. A point on an edge counts as
// inside, so a sample on the line between two triangles is not mistaken for a gap.
bool inTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    const float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    return (d1 >= 0.f && d2 >= 0.f && d3 >= 0.f) || (d1 <= 0.f && d2 <= 0.f && d3 <= 0.f);
}

// How far p lies inside the convex quad (negative: outside).
float depthInside(const Quad& q, glm::vec2 p) {
    // The sign of the first corner turn. Multiplying by it makes inside positive whichever way the
    // corners are listed.
    const float winding = cross(q[1] - q[0], q[2] - q[0]) < 0.f ? -1.f : 1.f;
    float d = 1e9f;
    for (int e = 0; e < 4; ++e) {
        const glm::vec2 edge = q[(e + 1) % 4] - q[e];
        // The cross product over the edge's length is the distance from p to that edge's line. The
        // smallest of the four is the depth: the centre of a square with half size 0.2 gives 0.2.
        // One negative distance is enough to put p outside.
        d = std::min(d, winding * cross(edge, p - q[e]) / glm::length(edge));
    }
    return d;
}

// Whether a top triangle (y = 0.5) of the mesh covers p.
bool topCovers(const MeshData& m, glm::vec2 p) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        // A side triangle has a corner at the bottom, so this test leaves only the top face. The
        // 0.01 below 0.5 allows for rounding.
        if (a.y < 0.49f || b.y < 0.49f || c.y < 0.49f) continue;
        // Drops the height: the quads here are 2D points whose second coordinate is the mesh's z.
        if (inTriangle(p, {a.x, a.z}, {b.x, b.z}, {c.x, c.z})) return true;
    }
    return false;
}

Quad rotated(glm::vec2 centre, glm::vec2 half, float degrees, bool clockwise) {
    const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    const glm::vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    Quad q;
    for (int k = 0; k < 4; ++k) {
        // Listing the corners from 3 down to 0 gives the same quad with the opposite winding,
        // which must not change the hole.
        const glm::vec2 p = corners[clockwise ? 3 - k : k];
        q[static_cast<std::size_t>(k)] = centre + glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    }
    return q;
}

}  // namespace

TEST(TerrainMesh, AHoleDropsTheCellsItCoversAndKeepsEverythingOutside) {
    constexpr float kCell = 1.f / 20.f;
    struct Case {
        const char* name;
        Quad hole;
        int droppedCells;  // -1: at least one
    };
    // In the first two cases 0.4 / 0.05 = 8 cells fit each way, so 8 * 8 = 64 go. The last hole
    // covers the whole 20 by 20 grid, which is 400.
    const Case cases[] = {
        // Edges off the grid lines: x -0.2..0.2 and z -0.1..0.3 are whole cells.
        {"axis-aligned", rotated({0.f, 0.1f}, {0.21f, 0.21f}, 0.f, false), 64},
        {"axis-aligned, wound the other way", rotated({0.f, 0.1f}, {0.21f, 0.21f}, 0.f, true), 64},
        {"turned like a play field", rotated({0.05f, -0.08f}, {0.082f, 0.116f}, 37.f, false), -1},
        {"turned, wound the other way", rotated({-0.1f, 0.12f}, {0.15f, 0.09f}, -61.f, true), -1},
        {"off the terrain", rotated({2.f, 2.f}, {0.2f, 0.2f}, 10.f, false), 0},
        {"larger than the terrain", rotated({0.f, 0.f}, {0.9f, 0.9f}, 0.f, false), 400},
    };
    const MeshData whole = terrainMesh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData m = terrainMesh(&c.hole);
        // A cell is two triangles, so six indices. The hole is made by leaving out indices; the
        // vertex array keeps its size, as checked below.
        const int dropped = static_cast<int>(whole.indices.size() - m.indices.size()) / 6;
        if (c.droppedCells >= 0)
            EXPECT_EQ(dropped, c.droppedCells);
        else
            EXPECT_GT(dropped, 0);
        EXPECT_EQ(m.vertices.size(), whole.vertices.size());
        for (int j = 0; j <= 50; ++j)
            for (int i = 0; i <= 50; ++i) {
                // 51 samples each way, kept just inside the terrain's edges at 0.5. They are about
                // 0.02 apart, so every 0.05 cell is sampled.
                const glm::vec2 p{-0.4995f + 0.999f * i / 50.f, -0.4995f + 0.999f * j / 50.f};
                const float depth = depthInside(c.hole, p);
                // Points from 0 to 0.075 deep are not checked: their cell may straddle the hole's
                // edge and so be kept. A cell's diagonal is about 0.071.
                if (depth < 0.f) {
                    EXPECT_TRUE(topCovers(m, p))
                        << "a point outside the hole is open: " << p.x << ", " << p.y;
                } else if (depth > kCell * 1.5f) {
                    // Deeper than a cell's diagonal: its cell lies wholly inside.
                    EXPECT_FALSE(topCovers(m, p))
                        << "a point well inside the hole is drawn: " << p.x << ", " << p.y;
                }
            }
    }
}

TEST(TerrainMesh, TheSidesAndBottomStayWhateverTheHole) {
    const Quad all = rotated({0.f, 0.f}, {0.9f, 0.9f}, 0.f, false);
    const MeshData m = terrainMesh(&all);
    // Five faces of two triangles each, none of them on top.
    ASSERT_EQ(m.indices.size(), 5u * 6u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    // Goes through the indices, not the vertex array, because the top's unused vertices are still
    // stored there and would hide a missing side.
    for (std::uint32_t i : m.indices) {
        lo = glm::min(lo, m.vertices[i].position);
        hi = glm::max(hi, m.vertices[i].position);
    }
    EXPECT_FLOAT_EQ(lo.y, -0.5f);
    EXPECT_FLOAT_EQ(hi.y, 0.5f);
    EXPECT_FLOAT_EQ(lo.x, -0.5f);
    EXPECT_FLOAT_EQ(hi.z, 0.5f);
}
