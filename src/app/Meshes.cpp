/*
 * Builds 3D models in code, uploads them to OpenGL and hands them out by name or by figure. The
 * MeshData methods append simple solids to one vertex and index list; the model functions combine
 * these in metres and mostly scale the result to a unit frame, so that a piece can be drawn at its
 * size by scaling. Each mesh passes through orientTriangles before uploadMesh. MeshLibrary::init
 * has to run first, as it fills the fixed slots, while sized pieces, people and terrain with a
 * hole are built when first asked for and kept until release.
 */
#include "app/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/fps/CharacterRig.h"

namespace vx::shell {

namespace {

constexpr float kPi = 3.14159265f;

std::uint8_t c8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

MeshVertex vert(glm::vec3 p, glm::vec3 n, glm::vec3 c, float fixed) {
    return {p, n, c8(c.r), c8(c.g), c8(c.b), c8(fixed)};
}

}  // namespace

// Every triangle faces the way its vertex normals point (cross(b-a, c-a) outward),
// so one culling rule fits all meshes.
void orientTriangles(MeshData& m) {
    // Compares each triangle's face direction with the sum of its vertex normals and swaps two
    // corners if they disagree. The normals must therefore be right before this runs. A triangle
    // without area gives 0 and stays as it is.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                         &c = m.vertices[m.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.f)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

namespace {

// Scales a mesh designed in metres into the unit box (or any other frame).
void scaleMesh(MeshData& m, glm::vec3 s) {
    for (MeshVertex& v : m.vertices) {
        v.position *= s;
        // Dividing by the scale keeps normals at right angles to a stretched surface, where
        // multiplying would tilt them. No component of s may be 0.
        v.normal = glm::normalize(v.normal / s);
    }
}

}  // namespace

// Gives each face four vertices of its own, 24 in all, so that its flat normal isn't shared across
// an edge. A corner is the face normal plus or minus the two axes, times half the size. The faces
// come in the order of kN, which terrainMesh relies on to find the top as number 2.
void MeshData::box(glm::vec3 c, glm::vec3 size, glm::vec3 colour, float fixed) {
    const glm::vec3 h = size * 0.5f;
    static const glm::vec3 kN[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : kN) {
        // Two axes spanning the face.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 w = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (int k = 0; k < 4; ++k) {
            const float su = (k == 1 || k == 2) ? 1.f : -1.f, sw = (k >= 2) ? 1.f : -1.f;
            vertices.push_back(vert(c + (n + u * su + w * sw) * h, n, colour, fixed));
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// Lays a flat square from -0.5 to 0.5 in x and z, with n + 1 vertices along each side: n = 16
// gives 289 vertices and 1536 indices. Each cell adds six indices in a row, which terrainMesh
// needs to drop whole cells.
void MeshData::grid(int n) {
    n = std::max(1, n);
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.push_back(vert({i / static_cast<float>(n) - 0.5f, 0.f, j / static_cast<float>(n) - 0.5f},
                                    {0.f, 1.f, 0.f}, glm::vec3(1.f), 0.f));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(j * (n + 1) + i), b = a + n + 1;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// Marks the vertices from first to the end, so take vertices.size() before adding a part and call
// this right after it. Values are cut to a byte.
void MeshData::tag(std::size_t first, int bone, int slot) {
    for (std::size_t i = first; i < vertices.size(); ++i) {
        vertices[i].bone = static_cast<std::uint8_t>(bone);
        vertices[i].slot = static_cast<std::uint8_t>(slot);
    }
}

void MeshData::ellipsoid(glm::vec3 c, glm::vec3 r, int slices, int stacks, glm::vec3 colour, float fixed) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i <= stacks; ++i) {
        const float v = kPi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float u = 2.f * kPi * j / slices;
            const glm::vec3 unit{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            // On an ellipsoid the normal is the unit direction divided by the radii, not the
            // direction itself: radii (1, 0.5, 1) turn (0.6, 0.8, 0) into (0.6, 1.6, 0) before
            // normalising.
            vertices.push_back(vert(c + unit * r, glm::normalize(unit / r), colour, fixed));
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const std::uint32_t a = base + i * (slices + 1) + j, b = a + slices + 1;
            // These triangles come out facing inward; orientTriangles turns them round by the
            // normals.
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

void MeshData::cylinder(glm::vec3 c, float radius, float height, int slices, glm::vec3 colour, float fixed) {
    tube(c - glm::vec3(0, height / 2, 0), c + glm::vec3(0, height / 2, 0), radius, slices, colour, fixed);
}

// Builds a closed tube between two points, which must differ, as the axis is normalised. u and w
// span the cross section, and each ring point is their mix by cosine and sine.
void MeshData::tube(glm::vec3 a, glm::vec3 b, float radius, int slices, glm::vec3 colour, float fixed) {
    const glm::vec3 axis = glm::normalize(b - a);
    // The helper direction must not run along the axis, or the cross product would vanish; a
    // nearly upright tube therefore uses x.
    const glm::vec3 ref = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(axis, ref)), w = glm::cross(axis, u);
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int j = 0; j <= slices; ++j) {
        const float t = 2.f * kPi * j / slices;
        const glm::vec3 n = u * std::cos(t) + w * std::sin(t);
        vertices.push_back(vert(a + n * radius, n, colour, fixed));
        vertices.push_back(vert(b + n * radius, n, colour, fixed));
    }
    for (int j = 0; j < slices; ++j) {
        const std::uint32_t k = base + j * 2;
        indices.insert(indices.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
    }
    // The caps get their own vertices, because their normals run along the axis while the wall's
    // point outward. Both are wound alike, so the cap at a faces inward until orientTriangles
    // swaps its corners.
    for (int end = 0; end < 2; ++end) {
        const glm::vec3 p = end ? b : a, n = end ? axis : -axis;
        const auto centre = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(vert(p, n, colour, fixed));
        for (int j = 0; j <= slices; ++j) {
            const float t = 2.f * kPi * j / slices;
            vertices.push_back(vert(p + (u * std::cos(t) + w * std::sin(t)) * radius, n, colour, fixed));
        }
        for (int j = 0; j < slices; ++j)
            indices.insert(indices.end(), {centre, centre + 1 + j, centre + 2 + j});
    }
}

// Needs a current GL context. The returned GpuMesh holds bare GL names, which MeshLibrary::release
// deletes.
GpuMesh uploadMesh(const MeshData& d) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    // The vertex array is bound first because it records the index buffer binding and the
    // attribute setup; it is unbound while the index buffer is still attached.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)),
                 d.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(std::uint32_t)),
                 d.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    // Offsets follow MeshVertex: position at 0, normal at 12, four colour bytes at 24, small whole
    // numbers at 28. Colours are normalised, so 255 arrives as 1.0; the last bytes aren't, so 2
    // arrives as 2.0. A change to the struct must be matched here.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(28));
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(d.indices.size());
    // Finds the box round all vertices: half its size becomes the extent and half its diagonal the
    // radius, which for the unit cube is 0.866. An empty mesh skips this, since lo and hi would
    // still hold their start values.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : d.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    if (!d.vertices.empty()) {
        m.center = (lo + hi) * 0.5f;
        m.extent = (hi - lo) * 0.5f;
        m.radius = glm::length(hi - lo) * 0.5f;
    }
    return m;
}

namespace {

const glm::vec3 kSkin{0.86f, 0.67f, 0.53f}, kDark{0.09f, 0.09f, 0.1f}, kShoe{0.07f, 0.06f, 0.06f};

}  // namespace

// A box whose top is a fine grid: lighting and fog are worked out per vertex,
// which stays smooth over a ground hundreds of metres across.
MeshData terrainMesh(const std::array<glm::vec2, 4>* hole) {
    MeshData m;
    m.grid(20);
    if (hole) {
        const std::array<glm::vec2, 4>& q = *hole;
        const auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
        // The sign of the first corners' cross product tells which way round the quad is listed,
        // so either order works. The quad must be convex and given in the mesh's own x and z, from
        // -0.5 to 0.5.
        const float winding = cross(q[1] - q[0], q[2] - q[0]) < 0.f ? -1.f : 1.f;
        const auto inside = [&](const MeshVertex& v) {
            const glm::vec2 p(v.position.x, v.position.z);
            // A margin inside every edge, so no cell the quad only nearly covers goes.
            for (int e = 0; e < 4; ++e) {
                const glm::vec2 edge = q[(e + 1) % 4] - q[e];
                // Cross product over edge length is the distance from the edge, so a point counts
                // as inside from 0.001 units on.
                if (winding * cross(edge, p - q[e]) < 1e-3f * glm::length(edge)) return false;
            }
            return true;
        };
        // A cell is a quad of two triangles; inside when all its corners are.
        std::vector<std::uint32_t> kept;
        kept.reserve(m.indices.size());
        // With 20 cells a side, a cell is 0.05 units wide. Only index entries go; the grid's
        // vertices stay, even those no triangle uses.
        for (std::size_t c = 0; c < m.indices.size(); c += 6) {
            bool all = true;
            for (std::size_t k = c; k < c + 6 && all; ++k) all = inside(m.vertices[m.indices[k]]);
            if (!all)
                kept.insert(kept.end(), m.indices.begin() + static_cast<std::ptrdiff_t>(c),
                            m.indices.begin() + static_cast<std::ptrdiff_t>(c + 6));
        }
        m.indices = std::move(kept);
    }
    for (MeshVertex& v : m.vertices) v.position.y = 0.5f;
    MeshData sides;
    sides.box({0, 0, 0}, {1, 1, 1});
    // Keep every face of the box but the top.
    for (std::size_t f = 0; f < 6; ++f) {
        if (f == 2) continue;  // +Y, see MeshData::box
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) m.vertices.push_back(sides.vertices[f * 4 + k]);
        // Box indices of face f start at f * 4. Taking that off and adding base points them at the
        // four vertices just copied: face 3 has 12 to 15, which become base to base + 3.
        for (int k = 0; k < 6; ++k) m.indices.push_back(base + sides.indices[f * 6 + k] - f * 4);
    }
    return m;
}

namespace {

MeshData characterMesh(int variant) {
    // Designed in metres for a 0.6 x 1.8 x 0.4 figure, then fitted to the unit frame.
    MeshData m;
    const bool soldier = variant % 2 == 1;
    const glm::vec3 pants = soldier ? glm::vec3(0.27f, 0.29f, 0.2f) : glm::vec3(0.17f, 0.2f, 0.3f);
    for (int s = -1; s <= 1; s += 2) {
        m.box({s * 0.095f, 0.45f, 0.f}, {0.15f, 0.82f, 0.19f}, pants, 1.f);
        m.box({s * 0.095f, 0.04f, 0.03f}, {0.16f, 0.08f, 0.26f}, kShoe, 1.f);
        m.box({s * 0.285f, 1.16f, 0.f}, {0.11f, 0.56f, 0.13f}, glm::vec3(0.86f), 0.f);
        m.box({s * 0.285f, 0.84f, 0.f}, {0.09f, 0.1f, 0.1f}, kSkin, 1.f);
    }
    m.box({0.f, 1.17f, 0.f}, {0.44f, 0.62f, 0.24f}, glm::vec3(1.f), 0.f);
    m.box({0.f, 0.9f, 0.f}, {0.45f, 0.07f, 0.25f}, kDark, 1.f);  // belt
    m.box({0.f, 1.5f, 0.f}, {0.1f, 0.08f, 0.1f}, kSkin, 1.f);    // neck
    m.ellipsoid({0.f, 1.64f, 0.f}, {0.11f, 0.13f, 0.12f}, 12, 8, kSkin, 1.f);
    if (soldier) {
        m.ellipsoid({0.f, 1.7f, 0.f}, {0.125f, 0.09f, 0.135f}, 12, 6, {0.22f, 0.25f, 0.17f}, 1.f);  // helmet
        m.box({0.f, 1.62f, 0.115f}, {0.16f, 0.04f, 0.02f}, kDark, 1.f);                             // goggles
        m.box({0.16f, 1.1f, 0.2f}, {0.05f, 0.08f, 0.75f}, kDark, 1.f);                              // rifle
    } else {
        m.ellipsoid({0.f, 1.7f, -0.01f}, {0.115f, 0.08f, 0.125f}, 12, 6, {0.2f, 0.13f, 0.08f}, 1.f);  // hair
    }
    // Feet stand at y = 0, so the fitted figure runs from 0 to about 1 and is not centred. The
    // rifle reaches z = 0.575 m, which becomes 1.44, well outside the frame, and widens the bounds
    // uploadMesh finds.
    scaleMesh(m, {1.f / 0.6f, 1.f / 1.8f, 1.f / 0.4f});
    return m;
}

MeshData helicopterMesh(int variant) {
    // Metres for a 3 x 2.5 x 9 machine, nose towards +Z, fitted to the unit box.
    MeshData m;
    const glm::vec3 glass{0.12f, 0.2f, 0.28f};
    m.ellipsoid({0.f, -0.15f, 1.2f}, {1.25f, 1.0f, 2.5f}, 18, 12, glm::vec3(1.f), 0.f);
    m.ellipsoid({0.f, 0.05f, 2.55f}, {0.95f, 0.72f, 1.15f}, 16, 10, glass, 1.f);
    m.tube({0.f, 0.15f, -0.6f}, {0.f, 0.35f, -4.3f}, 0.26f, 10, glm::vec3(0.9f), 0.f);
    m.box({0.f, 0.85f, -4.2f}, {0.12f, 1.3f, 0.7f}, glm::vec3(0.85f), 0.f);
    m.box({0.f, 0.35f, -4.0f}, {1.4f, 0.08f, 0.45f}, glm::vec3(0.85f), 0.f);
    m.cylinder({0.f, 1.05f, 1.0f}, 0.16f, 0.5f, 10, kDark, 1.f);
    for (int s = -1; s <= 1; s += 2) {
        m.tube({s * 0.95f, -1.17f, -1.4f}, {s * 0.95f, -1.17f, 2.6f}, 0.07f, 8, kDark, 1.f);
        m.tube({s * 0.55f, -0.8f, 0.3f}, {s * 0.95f, -1.17f, 0.3f}, 0.05f, 6, kDark, 1.f);
        m.tube({s * 0.55f, -0.8f, 1.9f}, {s * 0.95f, -1.17f, 1.9f}, 0.05f, 6, kDark, 1.f);
    }
    if (variant % 2)  // a gunship's stub wings
        m.box({0.f, -0.3f, 0.8f}, {3.0f, 0.1f, 0.6f}, glm::vec3(0.8f), 0.f);
    scaleMesh(m, {1.f / 3.f, 1.f / 2.5f, 1.f / 9.f});
    return m;
}

MeshData rotorMesh() {
    // Same frame as the helicopter; spun about the mast (x = 0, z = 1 m) by the renderer.
    MeshData m;
    // The blades are 9.2 m long in both directions, but dividing by the machine's frame gives 3.07
    // along x and 1.02 along z. Drawing with the helicopter's size evens them out again.
    m.box({0.f, 0.f, 0.f}, {9.2f, 0.05f, 0.32f}, {0.12f, 0.12f, 0.12f}, 1.f);
    m.box({0.f, 0.f, 0.f}, {0.32f, 0.05f, 9.2f}, {0.12f, 0.12f, 0.12f}, 1.f);
    m.cylinder({0.f, 0.f, 0.f}, 0.25f, 0.14f, 10, kDark, 1.f);
    scaleMesh(m, {1.f / 3.f, 1.f / 2.5f, 1.f / 9.f});
    return m;
}

MeshData gunMesh(int variant) {
    // A 1 m rifle along +Z (metres); slot 1 is a pistol.
    MeshData m;
    struct Style {
        glm::vec3 body, stock, metal;
    };
    static const Style kStyles[] = {
        {{0.2f, 0.2f, 0.22f}, {0.2f, 0.2f, 0.22f}, {0.08f, 0.08f, 0.09f}},      // spare
        {{0.16f, 0.16f, 0.17f}, {0.1f, 0.1f, 0.1f}, {0.06f, 0.06f, 0.06f}},     // sidearm
        {{0.2f, 0.2f, 0.21f}, {0.42f, 0.27f, 0.15f}, {0.07f, 0.07f, 0.08f}},    // wood stock
        {{0.25f, 0.33f, 0.2f}, {0.25f, 0.33f, 0.2f}, {0.07f, 0.07f, 0.08f}},    // green
        {{0.55f, 0.48f, 0.34f}, {0.12f, 0.12f, 0.12f}, {0.08f, 0.08f, 0.08f}},  // tan
        {{0.18f, 0.18f, 0.19f}, {0.5f, 0.32f, 0.16f}, {0.07f, 0.07f, 0.08f}},   // wood furniture
        {{0.1f, 0.1f, 0.11f}, {0.1f, 0.1f, 0.11f}, {0.05f, 0.05f, 0.05f}},      // black
        {{0.85f, 0.66f, 0.22f}, {0.78f, 0.58f, 0.18f}, {0.55f, 0.42f, 0.12f}},  // gold
    };
    const Style& st = kStyles[std::clamp(variant, 0, 7)];
    if (variant == 1) {
        m.box({0.f, 0.f, 0.05f}, {0.035f, 0.035f, 0.2f}, st.body, 1.f);
        m.box({0.f, -0.07f, -0.03f}, {0.032f, 0.12f, 0.05f}, st.stock, 1.f);
        return m;
    }
    // Guns skip scaleMesh, as they are laid out about a metre long already: the rifle runs from
    // -0.5 at the stock to 0.55 at the muzzle.
    m.box({0.f, -0.02f, -0.36f}, {0.045f, 0.1f, 0.28f}, st.stock, 1.f);              // stock
    m.box({0.f, -0.08f, -0.2f}, {0.04f, 0.06f, 0.08f}, st.stock, 1.f);               // cheek / grip
    m.box({0.f, 0.f, -0.02f}, {0.055f, 0.075f, 0.38f}, st.body, 1.f);                // receiver
    m.box({0.f, -0.07f, 0.02f}, {0.035f, 0.08f, 0.07f}, st.metal, 1.f);              // magazine
    m.tube({0.f, 0.01f, 0.16f}, {0.f, 0.01f, 0.52f}, 0.011f, 8, st.metal, 1.f);      // barrel
    m.tube({0.f, 0.01f, 0.5f}, {0.f, 0.01f, 0.55f}, 0.018f, 8, st.metal, 1.f);       // muzzle brake
    m.tube({0.f, 0.075f, -0.12f}, {0.f, 0.075f, 0.16f}, 0.022f, 10, st.metal, 1.f);  // scope
    m.tube({0.f, 0.075f, 0.14f}, {0.f, 0.075f, 0.2f}, 0.03f, 10, st.metal, 1.f);
    m.tube({0.f, 0.075f, -0.16f}, {0.f, 0.075f, -0.1f}, 0.027f, 10, st.metal, 1.f);
    m.box({0.f, 0.045f, -0.02f}, {0.02f, 0.03f, 0.03f}, st.metal, 1.f);
    m.box({0.f, 0.045f, 0.09f}, {0.02f, 0.03f, 0.03f}, st.metal, 1.f);
    return m;
}

// A building of `size` metres (footprint centred, base at -size.y / 2), fitted to
// the unit box afterwards: a shop-front ground floor, facade floors above, a flat
// roof with a parapet and rooftop plant placed by the variant. Vertex layer
// codes: 0 facade, 1 ground floor, 2 roof (the renderer picks the textures).
MeshData buildingMesh(int variant, glm::vec3 size) {
    MeshData m;
    const glm::vec3 h = size * 0.5f;
    const float ground = std::min(3.3f, size.y * 0.4f);
    // Adds the four outer walls between two heights counted from the base, without top or bottom.
    // For 20 m, wall(0, 3.3) is centred at y = -8.35 and wall(3.3, 20) at 1.65.
    auto wall = [&](float y0, float y1, int code) {
        const std::size_t first = m.vertices.size();
        const float cy = -h.y + (y0 + y1) * 0.5f, sy = y1 - y0;
        static const glm::vec3 kN[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const glm::vec3& n : kN) {
            const glm::vec3 u = glm::vec3(0, 1, 0), w = glm::cross(n, u);
            const glm::vec3 c = glm::vec3(n.x * h.x, cy, n.z * h.z);
            const float halfW = std::abs(n.x) > 0.5f ? h.z : h.x;
            const auto base = static_cast<std::uint32_t>(m.vertices.size());
            for (int k = 0; k < 4; ++k) {
                const float su = (k == 1 || k == 2) ? 1.f : -1.f, sw = (k >= 2) ? 1.f : -1.f;
                m.vertices.push_back(vert(c + u * su * sy * 0.5f + w * sw * halfW, n, glm::vec3(1.f), 0.f));
            }
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        for (std::size_t i = first; i < m.vertices.size(); ++i)
            m.vertices[i].layer = static_cast<std::uint8_t>(code);
    };
    wall(0.f, ground, 1);
    wall(ground, size.y, 0);
    std::size_t roofFirst = m.vertices.size();
    m.box({0.f, h.y - 0.01f, 0.f}, {size.x, 0.02f, size.z}, glm::vec3(0.82f), 0.f);  // roof slab
    const float rim = 0.35f, rimH = 0.7f;
    m.box({0.f, h.y + rimH / 2, h.z - rim / 2}, {size.x, rimH, rim}, glm::vec3(0.9f), 0.f);
    m.box({0.f, h.y + rimH / 2, -h.z + rim / 2}, {size.x, rimH, rim}, glm::vec3(0.9f), 0.f);
    m.box({h.x - rim / 2, h.y + rimH / 2, 0.f}, {rim, rimH, size.z - 2 * rim}, glm::vec3(0.9f), 0.f);
    m.box({-h.x + rim / 2, h.y + rimH / 2, 0.f}, {rim, rimH, size.z - 2 * rim}, glm::vec3(0.9f), 0.f);
    // Rooftop plant: a stair hut, air-conditioning units and on some a water tank.
    const float ox = (variant % 3 - 1) * 0.22f * size.x, oz = ((variant / 3) % 3 - 1) * 0.22f * size.z;
    m.box({ox, h.y + 1.2f, oz}, {2.6f, 2.4f, 2.2f}, {0.62f, 0.62f, 0.6f}, 1.f);
    m.box({ox, h.y + 2.45f, oz}, {2.8f, 0.12f, 2.4f}, {0.35f, 0.35f, 0.36f}, 1.f);
    for (int k = 0; k < 2 + variant % 3; ++k)
        m.box({-ox + (k - 1) * 1.6f, h.y + 0.45f, -oz * 0.5f + 1.5f}, {1.1f, 0.9f, 0.8f},
              {0.72f, 0.74f, 0.76f}, 1.f);
    if (variant % 2) {
        m.cylinder({-ox, h.y + 2.2f, -oz}, 1.1f, 1.8f, 14, {0.45f, 0.38f, 0.3f}, 1.f);
        for (int k = 0; k < 4; ++k)
            m.box({-ox + ((k & 1) ? 0.7f : -0.7f), h.y + 0.65f, -oz + ((k & 2) ? 0.7f : -0.7f)},
                  {0.12f, 1.3f, 0.12f}, {0.2f, 0.2f, 0.2f}, 1.f);
    }
    for (std::size_t i = roofFirst; i < m.vertices.size(); ++i) m.vertices[i].layer = 2;
    // The scale uses the given size alone: walls fill the unit box, while parapet and plant stand
    // above 0.5. Drawn at that size, the plant has its true measures in metres again.
    scaleMesh(m, 1.f / size);
    return m;
}

// Slots of MeshLibrary::meshes_.
enum Slot { kBox, kSphere, kCapsule, kCylinder, kPlane, kQuad, kTerrain, kBuilding = 7 };
// Each range starts where the one before ends: characters at 13, helicopters at 15, guns at 17,
// trees at 25, the stall at 29, and 30 slots in all. Raising a count moves the later ranges along
// by itself.
constexpr int kBuildingVariants = 6, kCharacterSlot = kBuilding + kBuildingVariants, kCharacterVariants = 2,
              kHeliSlot = kCharacterSlot + kCharacterVariants, kHeliVariants = 2,
              kGunSlot = kHeliSlot + kHeliVariants, kGunVariants = 8, kTreeSlot = kGunSlot + kGunVariants,
              kTreeVariants = 4, kStallSlot = kTreeSlot + kTreeVariants, kSlotCount = kStallSlot + 1;

}  // namespace

void MeshLibrary::init() {
    // Fills the slots with empty meshes. After an earlier init, release must come first, or the GL
    // names kept here would be lost.
    meshes_.assign(kSlotCount, GpuMesh{});
    // put takes its mesh by value, so turning the triangles leaves the caller's d alone. The
    // builders append, hence the d = {} between shapes.
    auto put = [&](int slot, MeshData d, MeshPattern pattern = MeshPattern::None) {
        orientTriangles(d);
        meshes_[slot] = uploadMesh(d);
        meshes_[slot].pattern = pattern;
    };
    MeshData d;
    d.box({0, 0, 0}, {1, 1, 1});
    put(kBox, d);
    put(kTerrain, terrainMesh(), MeshPattern::Ground);
    d = {};
    d.ellipsoid({0, 0, 0}, glm::vec3(0.5f), 20, 14);
    put(kSphere, d);
    d = {};
    // Two flattened ellipsoids and a cylinder reach from -0.5 to 0.5. Drawn twice as high as wide,
    // the 0.25 radius becomes 0.5 and the ends are round.
    d.ellipsoid({0, 0.25f, 0}, {0.5f, 0.25f, 0.5f}, 16, 8);
    d.ellipsoid({0, -0.25f, 0}, {0.5f, 0.25f, 0.5f}, 16, 8);
    d.cylinder({0, 0, 0}, 0.5f, 0.5f, 16);
    put(kCapsule, d);
    d = {};
    d.cylinder({0, 0, 0}, 0.5f, 1.f, 20);
    put(kCylinder, d);
    d = {};
    d.grid(16);
    put(kPlane, d, MeshPattern::Ground);
    d = {};
    d.box({0, 0, 0}, {1.f, 1.f, 0.001f});
    put(kQuad, d);
    for (int v = 0; v < kBuildingVariants; ++v)
        put(kBuilding + v, buildingMesh(v, {16.f, 20.f, 16.f}), MeshPattern::Windows);
    for (int v = 0; v < kCharacterVariants; ++v) put(kCharacterSlot + v, characterMesh(v));
    for (int v = 0; v < kHeliVariants; ++v) put(kHeliSlot + v, helicopterMesh(v));
    for (int v = 0; v < kGunVariants; ++v) put(kGunSlot + v, gunMesh(v));
    for (int v = 0; v < kTreeVariants; ++v) put(kTreeSlot + v, treeMesh(v));
    put(kStallSlot, stallMesh());
    MeshData r = rotorMesh();
    orientTriangles(r);
    rotor_ = uploadMesh(r);
    holed_.reserve(32);  // one a place, with room to spare
}

const GpuMesh& MeshLibrary::person(const fps::CharacterRig& r, int lod) {
    // Clamps a value to n bits so it can't spill into its neighbour in the key. An option with
    // more values needs a wider field, and the shifts after it must move up.
    auto bits = [](int v, int n) { return static_cast<std::uint64_t>(std::clamp(v, 0, (1 << n) - 1)); };
    // Girth is kept in steps of 0.05 from 0.7, giving 0 to 14: 1.03 becomes step 7, and the mesh
    // is built for 1.05. Figures that round to the same step can share a mesh.
    const int girth = static_cast<int>(std::lround((std::clamp(r.girth, 0.7f, 1.4f) - 0.7f) * 20.f));
    const std::uint64_t key = bits(lod, 2) | bits(r.soldier, 1) << 2 | bits(r.carry, 2) << 3 |
                              bits(r.headgear, 3) << 5 | bits(r.hairStyle, 3) << 8 |
                              bits(r.topStyle, 3) << 11 | bits(r.legStyle, 2) << 14 | bits(r.gear, 2) << 16 |
                              bits(girth, 4) << 18;
    auto it = people_.find(key);
    if (it == people_.end()) {
        MeshData d = personMesh(r, lod, 0.7f + static_cast<float>(girth) / 20.f);
        orientTriangles(d);
        it = people_.emplace(key, uploadMesh(d)).first;
    }
    return it->second;
}

const GpuMesh& MeshLibrary::terrainAround(const std::array<glm::vec2, 4>& hole) {
    for (const auto& [h, mesh] : holed_)
        if (h == hole) return mesh;
    // Kept in place (items hold pointers to them); past the reserve, whole.
    if (holed_.size() == holed_.capacity()) return meshes_[kTerrain];
    MeshData d = terrainMesh(&hole);
    orientTriangles(d);
    GpuMesh g = uploadMesh(d);
    g.pattern = MeshPattern::Ground;
    holed_.emplace_back(hole, g);
    return holed_.back().second;
}

// The GL names live in the containers, so they are deleted before clearing. The context must still
// be current, and references from get, person or terrainAround are invalid afterwards.
void MeshLibrary::release() {
    auto drop = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    };
    for (GpuMesh& m : meshes_) drop(m);
    for (auto& [key, m] : sized_) drop(m);
    for (auto& [key, m] : people_) drop(m);
    for (auto& [key, m] : guns_) drop(m);
    for (auto& [key, m] : holed_) drop(m);
    holed_.clear();
    sized_.clear();
    people_.clear();
    guns_.clear();
    drop(rotor_);
    meshes_.clear();
}

const GpuMesh& MeshLibrary::get(std::string_view name, int variant, glm::vec3 size) {
    const int v = std::max(0, variant);
    const int sizedKind = name == "building"  ? 0
                          : name == "house"   ? 1
                          : name == "vehicle" ? 2
                          : name == "crane"   ? 3
                                              : -1;
    if (sizedKind >= 0) {
        static constexpr int kVariants[] = {kBuildingVariants, 3, 7, 2};
        const int style = v % kVariants[sizedKind];
        // Decimetres: pieces that differ by less share a mesh.
        const glm::ivec3 dm = glm::clamp(glm::ivec3(glm::round(glm::abs(size) * 10.f)), 1, 65535);
        // Packs the kind into the top byte, the style into the next and the three sides below. A
        // building of style 2 that measures 16 by 20 by 16 m has the parts 0, 2, 160, 200 and 160.
        const std::uint64_t key = static_cast<std::uint64_t>(sizedKind) << 56 |
                                  static_cast<std::uint64_t>(style) << 48 |
                                  static_cast<std::uint64_t>(dm.x) << 32 |
                                  static_cast<std::uint64_t>(dm.y) << 16 | static_cast<std::uint64_t>(dm.z);
        auto it = sized_.find(key);
        if (it == sized_.end()) {
            const glm::vec3 metres = glm::vec3(dm) / 10.f;
            MeshData d = sizedKind == 0   ? buildingMesh(style, metres)
                         : sizedKind == 1 ? houseMesh(style, metres)
                         : sizedKind == 2 ? vehicleMesh(style, metres)
                                          : craneMesh(style, metres);
            orientTriangles(d);
            GpuMesh g = uploadMesh(d);
            g.pattern = sizedKind <= 1 ? MeshPattern::Windows : MeshPattern::None;
            it = sized_.emplace(key, g).first;
        }
        return it->second;
    }
    if (name == "box") return meshes_[kBox];
    if (name == "sphere") return meshes_[kSphere];
    if (name == "capsule") return meshes_[kCapsule];
    if (name == "cylinder") return meshes_[kCylinder];
    if (name == "plane") return meshes_[kPlane];
    if (name == "quad") return meshes_[kQuad];
    if (name == "terrain") return meshes_[kTerrain];
    if (name == "character") return meshes_[kCharacterSlot + v % kCharacterVariants];
    if (name == "helicopter") return meshes_[kHeliSlot + v % kHeliVariants];
    // A gun variant past the end gets the last style, while characters, helicopters and trees wrap
    // round.
    if (name == "gun") return meshes_[kGunSlot + std::min(v, kGunVariants - 1)];
    if (name == "tree") return meshes_[kTreeSlot + v % kTreeVariants];
    if (name == "stall") return meshes_[kStallSlot];
    return meshes_[kBox];
}

}  // namespace vx::shell
