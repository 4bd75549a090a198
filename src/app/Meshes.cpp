#include "app/Meshes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vx::shell {

namespace {

constexpr float kPi = 3.14159265f;

std::uint8_t c8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

MeshVertex vert(glm::vec3 p, glm::vec3 n, glm::vec3 c, float fixed) {
    return {p, n, c8(c.r), c8(c.g), c8(c.b), c8(fixed)};
}

// Every triangle faces the way its vertex normals point (cross(b-a, c-a) outward),
// so one culling rule fits all meshes.
void orientTriangles(MeshData& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                         &c = m.vertices[m.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.f)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

// Scales a mesh designed in metres into the unit box (or any other frame).
void scaleMesh(MeshData& m, glm::vec3 s) {
    for (MeshVertex& v : m.vertices) {
        v.position *= s;
        v.normal = glm::normalize(v.normal / s);
    }
}

}  // namespace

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

void MeshData::ellipsoid(glm::vec3 c, glm::vec3 r, int slices, int stacks, glm::vec3 colour, float fixed) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i <= stacks; ++i) {
        const float v = kPi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float u = 2.f * kPi * j / slices;
            const glm::vec3 unit{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            vertices.push_back(vert(c + unit * r, glm::normalize(unit / r), colour, fixed));
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const std::uint32_t a = base + i * (slices + 1) + j, b = a + slices + 1;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

void MeshData::cylinder(glm::vec3 c, float radius, float height, int slices, glm::vec3 colour, float fixed) {
    tube(c - glm::vec3(0, height / 2, 0), c + glm::vec3(0, height / 2, 0), radius, slices, colour, fixed);
}

void MeshData::tube(glm::vec3 a, glm::vec3 b, float radius, int slices, glm::vec3 colour, float fixed) {
    const glm::vec3 axis = glm::normalize(b - a);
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

GpuMesh uploadMesh(const MeshData& d) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)),
                 d.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(std::uint32_t)),
                 d.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(d.indices.size());
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : d.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    if (!d.vertices.empty()) {
        m.center = (lo + hi) * 0.5f;
        m.radius = glm::length(hi - lo) * 0.5f;
    }
    return m;
}

namespace {

const glm::vec3 kSkin{0.86f, 0.67f, 0.53f}, kDark{0.09f, 0.09f, 0.1f}, kShoe{0.07f, 0.06f, 0.06f};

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

MeshData buildingMesh(int variant) {
    MeshData m;
    m.box({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, glm::vec3(1.f), 0.f);
    // A parapet and rooftop plant, placed by the variant.
    const float rim = 0.025f, top = 0.5f;
    const glm::vec3 rimCol(0.8f);
    m.box({0.f, top + 0.01f, 0.5f - rim / 2}, {1.f, 0.02f, rim}, rimCol, 0.f);
    m.box({0.f, top + 0.01f, -0.5f + rim / 2}, {1.f, 0.02f, rim}, rimCol, 0.f);
    m.box({0.5f - rim / 2, top + 0.01f, 0.f}, {rim, 0.02f, 1.f}, rimCol, 0.f);
    m.box({-0.5f + rim / 2, top + 0.01f, 0.f}, {rim, 0.02f, 1.f}, rimCol, 0.f);
    const float ox = (variant % 3 - 1) * 0.22f, oz = ((variant / 3) % 3 - 1) * 0.22f;
    m.box({ox, top + 0.02f, oz}, {0.16f, 0.04f, 0.12f}, {0.55f, 0.56f, 0.58f}, 1.f);
    if (variant % 2) m.cylinder({-ox, top + 0.04f, -oz}, 0.06f, 0.08f, 12, {0.45f, 0.4f, 0.36f}, 1.f);
    return m;
}

// Slots of MeshLibrary::meshes_.
enum Slot { kBox, kSphere, kCapsule, kCylinder, kPlane, kQuad, kTerrain, kBuilding = 7 };
constexpr int kBuildingVariants = 6, kCharacterSlot = kBuilding + kBuildingVariants, kCharacterVariants = 2,
              kHeliSlot = kCharacterSlot + kCharacterVariants, kHeliVariants = 2,
              kGunSlot = kHeliSlot + kHeliVariants, kGunVariants = 8, kSlotCount = kGunSlot + kGunVariants;

}  // namespace

void MeshLibrary::init() {
    meshes_.assign(kSlotCount, GpuMesh{});
    auto put = [&](int slot, MeshData d, MeshPattern pattern = MeshPattern::None) {
        orientTriangles(d);
        meshes_[slot] = uploadMesh(d);
        meshes_[slot].pattern = pattern;
    };
    MeshData d;
    d.box({0, 0, 0}, {1, 1, 1});
    put(kBox, d);
    put(kTerrain, d, MeshPattern::Ground);
    d = {};
    d.ellipsoid({0, 0, 0}, glm::vec3(0.5f), 20, 14);
    put(kSphere, d);
    d = {};
    d.ellipsoid({0, 0.25f, 0}, {0.5f, 0.25f, 0.5f}, 16, 8);
    d.ellipsoid({0, -0.25f, 0}, {0.5f, 0.25f, 0.5f}, 16, 8);
    d.cylinder({0, 0, 0}, 0.5f, 0.5f, 16);
    put(kCapsule, d);
    d = {};
    d.cylinder({0, 0, 0}, 0.5f, 1.f, 20);
    put(kCylinder, d);
    d = {};
    d.box({0, 0, 0}, {1.f, 0.001f, 1.f});
    put(kPlane, d, MeshPattern::Ground);
    d = {};
    d.box({0, 0, 0}, {1.f, 1.f, 0.001f});
    put(kQuad, d);
    for (int v = 0; v < kBuildingVariants; ++v) put(kBuilding + v, buildingMesh(v), MeshPattern::Windows);
    for (int v = 0; v < kCharacterVariants; ++v) put(kCharacterSlot + v, characterMesh(v));
    for (int v = 0; v < kHeliVariants; ++v) put(kHeliSlot + v, helicopterMesh(v));
    for (int v = 0; v < kGunVariants; ++v) put(kGunSlot + v, gunMesh(v));
    MeshData r = rotorMesh();
    orientTriangles(r);
    rotor_ = uploadMesh(r);
}

void MeshLibrary::release() {
    auto drop = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    };
    for (GpuMesh& m : meshes_) drop(m);
    drop(rotor_);
    meshes_.clear();
}

const GpuMesh& MeshLibrary::get(std::string_view name, int variant) const {
    const int v = std::max(0, variant);
    if (name == "box") return meshes_[kBox];
    if (name == "sphere") return meshes_[kSphere];
    if (name == "capsule") return meshes_[kCapsule];
    if (name == "cylinder") return meshes_[kCylinder];
    if (name == "plane") return meshes_[kPlane];
    if (name == "quad") return meshes_[kQuad];
    if (name == "terrain") return meshes_[kTerrain];
    if (name == "building") return meshes_[kBuilding + v % kBuildingVariants];
    if (name == "character") return meshes_[kCharacterSlot + v % kCharacterVariants];
    if (name == "helicopter") return meshes_[kHeliSlot + v % kHeliVariants];
    if (name == "gun") return meshes_[kGunSlot + std::min(v, kGunVariants - 1)];
    return meshes_[kBox];
}

}  // namespace vx::shell
