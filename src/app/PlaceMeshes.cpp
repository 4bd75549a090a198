// The dressed pieces of a place: houses with pitched roofs, trees, vehicles,
// market stalls and cranes. Each is designed in metres for the piece's size
// (trees and stalls for a typical one) and fitted to the unit box centred on
// the origin, as the other procedural meshes are. Vertex layer codes as for
// buildings: 0 walls, 1 ground floor, 2 roof.
#include <algorithm>
#include <cmath>

#include "app/Meshes.h"

namespace vx::shell {

namespace {

constexpr float kPi = 3.14159265f;

MeshVertex vtx(glm::vec3 p, glm::vec3 n, glm::vec3 c, float fixed, int code) {
    auto c8 = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    MeshVertex v{p, n, c8(c.r), c8(c.g), c8(c.b), c8(fixed)};
    v.layer = static_cast<std::uint8_t>(code);
    return v;
}

// A flat polygon (3 or 4 corners) facing `n`.
void face(MeshData& m, std::initializer_list<glm::vec3> corners, glm::vec3 n, glm::vec3 colour, float fixed,
          int code) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const glm::vec3& p : corners) m.vertices.push_back(vtx(p, n, colour, fixed, code));
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    if (corners.size() == 4) m.indices.insert(m.indices.end(), {base, base + 2, base + 3});
}

void fit(MeshData& m, glm::vec3 size) {
    for (MeshVertex& v : m.vertices) {
        v.position /= size;
        v.normal = glm::normalize(v.normal * size);
    }
}

}  // namespace

// Walls of a ground floor and the floors above, gables and a roof of two slopes
// along the longer side. Variant 1 is a barn (a low, wide roof over tall
// walls), 2 a shed (one shallow slope), else a house with a chimney.
MeshData houseMesh(int variant, glm::vec3 size) {
    MeshData m;
    const bool alongX = size.x >= size.z;
    // Work in a frame where the ridge runs along x, then swap back.
    const float len = alongX ? size.x : size.z, wid = alongX ? size.z : size.x;
    const float roofShare = variant == 2 ? 0.18f : (variant == 1 ? 0.42f : 0.36f);
    const float wallH = size.y * (1.f - roofShare), h = size.y;
    const float y0 = -h * 0.5f, yw = y0 + wallH, yr = h * 0.5f;
    const float eave = 0.5f;  // the roof overhangs the walls to the piece's box
    const float hx = len * 0.5f - eave, hz = wid * 0.5f - eave;
    const float ground = std::min(3.3f, wallH * 0.45f);
    auto P = [&](float x, float y, float z) { return alongX ? glm::vec3(x, y, z) : glm::vec3(z, y, x); };
    auto N = [&](float x, float y, float z) { return alongX ? glm::vec3(x, y, z) : glm::vec3(z, y, x); };
    const glm::vec3 white(1.f);
    // Walls in two bands: the ground floor (code 1) and the rest (code 0).
    for (int band = 0; band < 2; ++band) {
        const float a = band == 0 ? y0 : y0 + ground, b = band == 0 ? y0 + ground : yw;
        const int code = band == 0 ? 1 : 0;
        face(m, {P(-hx, a, hz), P(hx, a, hz), P(hx, b, hz), P(-hx, b, hz)}, N(0, 0, 1), white, 0.f, code);
        face(m, {P(-hx, a, -hz), P(hx, a, -hz), P(hx, b, -hz), P(-hx, b, -hz)}, N(0, 0, -1), white, 0.f,
             code);
        face(m, {P(hx, a, -hz), P(hx, a, hz), P(hx, b, hz), P(hx, b, -hz)}, N(1, 0, 0), white, 0.f, code);
        face(m, {P(-hx, a, -hz), P(-hx, a, hz), P(-hx, b, hz), P(-hx, b, -hz)}, N(-1, 0, 0), white, 0.f,
             code);
    }
    // Roofs keep a colour of their own: clay tiles on houses, dark sheet on barns, grey on sheds.
    static const glm::vec3 kRoof[] = {{0.6f, 0.3f, 0.22f}, {0.36f, 0.36f, 0.38f}, {0.52f, 0.53f, 0.54f}};
    const glm::vec3 roofColour = kRoof[std::clamp(variant, 0, 2)];
    if (variant == 2) {
        // One slope, high at the back: the side walls rise to meet it.
        face(m, {P(hx, yw, -hz), P(hx, yw, hz), P(hx, yr, hz)}, N(1, 0, 0), white, 0.f, 0);
        face(m, {P(-hx, yw, -hz), P(-hx, yw, hz), P(-hx, yr, hz)}, N(-1, 0, 0), white, 0.f, 0);
        face(m, {P(-hx, yw, hz), P(hx, yw, hz), P(hx, yr, hz), P(-hx, yr, hz)}, N(0, 0, 1), white, 0.f, 0);
        const glm::vec3 n = glm::normalize(N(0, wid, -(yr - yw)));
        face(m,
             {P(-hx - eave, yw - 0.2f, -hz - eave), P(hx + eave, yw - 0.2f, -hz - eave), P(hx + eave, yr, hz),
              P(-hx - eave, yr, hz)},
             n, roofColour, 1.f, 2);
    } else {
        // Gables, then the two slopes from the eaves to the ridge.
        face(m, {P(hx, yw, -hz), P(hx, yw, hz), P(hx, yr, 0.f)}, N(1, 0, 0), white, 0.f, 0);
        face(m, {P(-hx, yw, -hz), P(-hx, yw, hz), P(-hx, yr, 0.f)}, N(-1, 0, 0), white, 0.f, 0);
        const float drop = (yr - yw) * eave / hz;
        for (int s = -1; s <= 1; s += 2) {
            const glm::vec3 n = glm::normalize(N(0, hz, s * (yr - yw)));
            face(m,
                 {P(-hx - eave, yw - drop, s * (hz + eave)), P(hx + eave, yw - drop, s * (hz + eave)),
                  P(hx + eave, yr, 0.f), P(-hx - eave, yr, 0.f)},
                 n, roofColour, 1.f, 2);
        }
        if (variant != 1 && len > 6.f) {  // a chimney through one slope
            const glm::vec3 c = P(hx * 0.55f, yr - (yr - yw) * 0.45f, hz * 0.3f);
            m.box(c, glm::vec3(0.8f, (yr - yw) * 0.6f + 0.6f, 0.8f), {0.45f, 0.3f, 0.25f}, 1.f);
        }
    }
    fit(m, size);
    return m;
}

// A tree of about 2.6 x 10 x 2.6 m: 0 a broad-leaved tree, 1 a fruit tree
// (short trunk, round crown), 2 a palm, 3 a fir. The trunk keeps its bark
// colour; the crown takes the material's.
MeshData treeMesh(int variant) {
    MeshData m;
    const glm::vec3 bark{0.36f, 0.27f, 0.2f}, size{2.6f, 10.f, 2.6f};
    const float base = -size.y * 0.5f;
    switch (variant % 4) {
        case 1:
            m.cylinder({0.f, base + 1.1f, 0.f}, 0.16f, 2.2f, 6, bark, 1.f);
            m.ellipsoid({0.f, base + 5.6f, 0.f}, {1.3f, 3.4f, 1.3f}, 8, 6);
            m.ellipsoid({0.35f, base + 7.4f, -0.25f}, {0.85f, 1.4f, 0.85f}, 7, 5);
            break;
        case 2: {
            // A leaning trunk and fronds hanging from the top.
            m.tube({0.f, base, 0.f}, {0.2f, base + 9.2f, 0.f}, 0.14f, 6, bark, 1.f);
            const glm::vec3 top{0.2f, base + 9.2f, 0.f};
            for (int k = 0; k < 7; ++k) {
                const float a = k * 2.f * kPi / 7.f;
                const glm::vec3 out{std::cos(a) * 1.05f, -0.6f, std::sin(a) * 1.05f};
                const glm::vec3 side = glm::normalize(glm::cross(out, glm::vec3(0, 1, 0))) * 0.28f;
                const glm::vec3 mid = top + glm::vec3(out.x * 0.6f, 0.4f, out.z * 0.6f);
                const glm::vec3 n{0.f, 1.f, 0.f};
                face(m, {top, mid + side, mid - side}, n, glm::vec3(1.f), 0.f, 0);
                face(m, {mid + side, top + out, mid - side}, n, glm::vec3(1.f), 0.f, 0);
            }
            break;
        }
        case 3:
            m.cylinder({0.f, base + 1.f, 0.f}, 0.18f, 2.f, 6, bark, 1.f);
            for (int k = 0; k < 3; ++k) {
                // Stacked cones as flattened tubes narrowing upwards.
                const float y = base + 1.6f + k * 2.5f, r = 1.3f - k * 0.35f;
                m.ellipsoid({0.f, y + 1.3f, 0.f}, {r, 1.7f, r}, 8, 5);
            }
            break;
        default:
            m.cylinder({0.f, base + 2.f, 0.f}, 0.22f, 4.f, 6, bark, 1.f);
            m.ellipsoid({0.f, base + 6.2f, 0.f}, {1.3f, 2.6f, 1.3f}, 9, 6);
            m.ellipsoid({-0.5f, base + 5.2f, 0.45f}, {0.95f, 1.5f, 0.95f}, 7, 5);
            m.ellipsoid({0.55f, base + 7.6f, -0.3f}, {0.8f, 1.3f, 0.8f}, 7, 5);
            break;
    }
    fit(m, size);
    return m;
}

// A vehicle of `size` metres along its longer side: 0 a car, 1 a pickup or
// jeep, 2 a lorry (cab and box), 3 a bus, tram or railway wagon (windows along
// its side), 4 a tractor, 5 a tanker (cab and tank), 6 a dump truck. The body
// takes the material's colour; glass, tyres and chrome keep their own.
MeshData vehicleMesh(int variant, glm::vec3 size) {
    MeshData m;
    const bool alongX = size.x > size.z;
    const float len = alongX ? size.x : size.z, wid = alongX ? size.z : size.x, h = size.y;
    const glm::vec3 body(1.f), glass{0.16f, 0.2f, 0.25f}, tyre{0.08f, 0.08f, 0.09f},
        trim{0.25f, 0.25f, 0.27f};
    const float y0 = -h * 0.5f, hl = len * 0.5f, hw = wid * 0.5f;
    // In the frame the vehicle runs along z; swapped at the end.
    auto wheels = [&](float r, std::initializer_list<float> zs, float width) {
        for (float z : zs)
            for (int s = -1; s <= 1; s += 2)
                m.tube({s * (hw - width * 0.5f), y0 + r, z}, {s * (hw + 0.02f), y0 + r, z}, r, 10, tyre, 1.f);
    };
    auto box = [&](glm::vec3 c, glm::vec3 s, glm::vec3 col, float fixed) { m.box(c, s, col, fixed); };
    switch (variant % 7) {
        case 1: {  // pickup / jeep: cab forward, open bed behind
            const float r = std::min(0.42f, h * 0.22f), bodyH = h * 0.42f;
            box({0.f, y0 + r + bodyH * 0.5f, 0.f}, {wid, bodyH, len}, body, 0.f);
            box({0.f, y0 + r + bodyH + h * 0.15f, len * 0.12f}, {wid * 0.92f, h * 0.3f, len * 0.36f}, body,
                0.f);
            box({0.f, y0 + r + bodyH + h * 0.16f, len * 0.12f}, {wid * 0.94f, h * 0.22f, len * 0.3f}, glass,
                1.f);
            box({0.f, y0 + r + bodyH + 0.02f, -len * 0.28f}, {wid * 0.86f, 0.06f, len * 0.4f}, trim, 1.f);
            wheels(r, {-hl * 0.62f, hl * 0.66f}, 0.26f);
            break;
        }
        case 2:
        case 5:
        case 6: {  // lorry, tanker, dump truck: a cab and what it carries
            const float r = std::min(0.55f, h * 0.16f), cabL = std::min(2.4f, len * 0.26f),
                        chassis = y0 + r * 1.6f;
            const float cabH = h * 0.5f - chassis;  // the cab stands to the top of the box
            box({0.f, chassis + cabH * 0.5f, hl - cabL * 0.5f}, {wid, cabH, cabL}, body, 0.f);
            box({0.f, chassis + cabH * 0.72f, hl - 0.05f}, {wid * 0.86f, cabH * 0.34f, 0.12f}, glass, 1.f);
            box({0.f, y0 + r * 1.3f, 0.f}, {wid * 0.8f, r * 0.5f, len * 0.98f}, trim, 1.f);
            const float restL = len - cabL - 0.3f, restZ = -hl + restL * 0.5f;
            if (variant % 7 == 5) {
                const float tank = std::min(wid * 0.48f, cabH * 0.5f);
                m.tube({0.f, chassis + tank, restZ - restL * 0.5f},
                       {0.f, chassis + tank, restZ + restL * 0.5f}, tank, 14, {0.85f, 0.86f, 0.88f}, 0.f);
            } else if (variant % 7 == 6) {
                box({0.f, chassis + cabH * 0.4f, restZ}, {wid, cabH * 0.8f, restL}, body, 0.f);
                box({0.f, chassis + cabH * 0.8f, restZ}, {wid * 0.8f, 0.1f, restL * 0.9f},
                    {0.5f, 0.46f, 0.4f}, 1.f);
            } else {
                box({0.f, chassis + cabH * 0.5f, restZ}, {wid, cabH, restL}, {0.78f, 0.78f, 0.76f}, 0.6f);
            }
            wheels(r, {hl - cabL * 0.5f, restZ - restL * 0.15f, restZ - restL * 0.38f}, 0.4f);
            break;
        }
        case 3: {  // bus, tram, wagon: a long box with a band of windows
            const float r = std::min(0.5f, h * 0.14f);
            box({0.f, y0 + r + (h - r) * 0.5f, 0.f}, {wid, h - r, len}, body, 0.f);
            box({0.f, y0 + r + (h - r) * 0.68f, 0.f}, {wid + 0.04f, (h - r) * 0.3f, len * 0.94f}, glass, 1.f);
            box({0.f, y0 + r + (h - r) * 0.68f, 0.f}, {wid * 0.9f, (h - r) * 0.3f, len + 0.04f}, glass, 1.f);
            wheels(r, {-hl * 0.7f, hl * 0.7f}, 0.3f);
            break;
        }
        case 4: {  // tractor: big wheels behind, a bonnet and a cab on top
            const float big = std::min(0.85f, h * 0.32f), small = big * 0.55f;
            box({0.f, y0 + big, hl * 0.2f}, {wid * 0.42f, big * 0.8f, len * 0.75f}, body, 0.f);
            box({0.f, y0 + big * 1.9f, -hl * 0.35f}, {wid * 0.6f, h - big * 1.9f, len * 0.34f}, glass, 0.7f);
            box({0.f, h * 0.5f - 0.05f, -hl * 0.35f}, {wid * 0.7f, 0.1f, len * 0.4f}, body, 0.f);
            for (int s = -1; s <= 1; s += 2) {
                m.tube({s * (hw - 0.4f), y0 + big, -hl * 0.45f}, {s * hw, y0 + big, -hl * 0.45f}, big, 12,
                       tyre, 1.f);
                m.tube({s * (hw - 0.3f), y0 + small, hl * 0.65f}, {s * (hw - 0.05f), y0 + small, hl * 0.65f},
                       small, 10, tyre, 1.f);
            }
            break;
        }
        default: {  // car: body, a glazed cabin, wheels, lamps
            const float r = std::min(0.34f, h * 0.22f), bodyH = h * 0.38f;
            box({0.f, y0 + r + bodyH * 0.5f, 0.f}, {wid, bodyH, len}, body, 0.f);
            box({0.f, y0 + r + bodyH + h * 0.16f, -len * 0.05f}, {wid * 0.86f, h * 0.32f, len * 0.5f}, body,
                0.f);
            box({0.f, y0 + r + bodyH + h * 0.16f, -len * 0.05f}, {wid * 0.88f, h * 0.24f, len * 0.46f}, glass,
                1.f);
            box({0.f, y0 + r + bodyH * 0.6f, hl}, {wid * 0.8f, bodyH * 0.25f, 0.04f}, {0.9f, 0.9f, 0.8f},
                1.f);
            wheels(r, {-hl * 0.64f, hl * 0.64f}, 0.22f);
            break;
        }
    }
    if (alongX)
        for (MeshVertex& v : m.vertices) {
            v.position = {v.position.z, v.position.y, v.position.x};
            v.normal = {v.normal.z, v.normal.y, v.normal.x};
        }
    fit(m, size);
    return m;
}

// A market stall of about 4 x 2.3 x 2.5 m: four posts, a counter with goods
// and a striped canopy (the material's colour and white).
MeshData stallMesh() {
    MeshData m;
    const glm::vec3 size{4.f, 2.3f, 2.5f}, wood{0.4f, 0.3f, 0.22f};
    const float y0 = -size.y * 0.5f;
    for (int k = 0; k < 4; ++k)
        m.box({(k & 1 ? 1.9f : -1.9f), 0.f, (k & 2 ? 1.15f : -1.15f)}, {0.1f, size.y, 0.1f}, wood, 1.f);
    m.box({0.f, y0 + 0.45f, 0.8f}, {3.8f, 0.9f, 0.7f}, wood, 1.f);
    static const glm::vec3 kGoods[] = {
        {0.8f, 0.25f, 0.15f}, {0.9f, 0.7f, 0.2f}, {0.35f, 0.55f, 0.2f}, {0.85f, 0.5f, 0.2f}};
    for (int k = 0; k < 6; ++k)
        m.box({-1.6f + k * 0.64f, y0 + 1.0f, 0.8f}, {0.5f, 0.2f, 0.5f}, kGoods[k % 4], 1.f);
    for (int k = 0; k < 8; ++k) {
        const float x = -2.f + k * 0.5f + 0.25f;
        const glm::vec3 c = k % 2 ? glm::vec3(0.95f) : glm::vec3(1.f);
        const float fixed = k % 2 ? 1.f : 0.f;
        const glm::vec3 n = glm::normalize(glm::vec3(0.f, 2.5f, 0.5f));
        face(m,
             {{x - 0.25f, 1.15f, 1.25f},
              {x + 0.25f, 1.15f, 1.25f},
              {x + 0.25f, 0.9f, -1.25f},
              {x - 0.25f, 0.9f, -1.25f}},
             n, c, fixed, 0);
    }
    fit(m, size);
    return m;
}

// A crane of `size` metres: 0 a harbour crane (legs, a machine house and a
// boom over the water), 1 a gantry (two frames and a girder). Lattice is drawn
// as solid members.
MeshData craneMesh(int variant, glm::vec3 size) {
    MeshData m;
    const glm::vec3 col(1.f), dark{0.25f, 0.25f, 0.27f};
    const glm::vec3 h = size * 0.5f;
    const float t = std::clamp(std::min(size.x, size.z) * 0.08f, 0.3f, 0.8f);
    if (variant % 2 == 1) {
        const bool alongZ = size.z >= size.x;
        for (int s = -1; s <= 1; s += 2) {
            const glm::vec3 end =
                alongZ ? glm::vec3(0.f, 0.f, s * (h.z - t)) : glm::vec3(s * (h.x - t), 0.f, 0.f);
            const glm::vec3 across = alongZ ? glm::vec3(h.x - t, 0.f, 0.f) : glm::vec3(0.f, 0.f, h.z - t);
            for (int k = -1; k <= 1; k += 2) m.box(end + across * float(k), {t, size.y, t}, col, 0.f);
        }
        m.box({0.f, h.y - t, 0.f}, {size.x, t * 2.f, size.z}, col, 0.f);
        m.box({0.f, h.y - t * 3.f, 0.f}, {std::min(size.x, 3.f), t * 2.f, std::min(size.z, 3.f)}, dark, 1.f);
    } else {
        const float legH = size.y * 0.45f;
        for (int k = 0; k < 4; ++k)
            m.box({(k & 1 ? 1.f : -1.f) * (h.x - t), -h.y + legH * 0.5f, (k & 2 ? 1.f : -1.f) * (h.z - t)},
                  {t, legH, t}, col, 0.f);
        m.box({0.f, -h.y + legH, 0.f}, {size.x, t * 1.5f, size.z}, col, 0.f);
        m.box({0.f, -h.y + legH + 2.f, 0.f}, {size.x * 0.7f, 4.f, size.z * 0.6f}, col, 0.f);
        m.box({0.f, -h.y + legH + 2.5f, h.z * 0.35f}, {size.x * 0.4f, 1.f, 0.1f}, dark, 1.f);
        // The boom: up from the machine house, out over the quay's edge.
        m.tube({0.f, -h.y + legH + 4.f, 0.f}, {0.f, h.y, h.z}, t * 0.8f, 6, col, 0.f);
        m.tube({0.f, -h.y + legH + 4.f, 0.f}, {0.f, h.y - 2.f, -h.z}, t * 0.8f, 6, col, 0.f);
        m.tube({0.f, h.y, h.z}, {0.f, -h.y + legH + 3.f, h.z}, 0.05f, 4, dark, 1.f);  // the hoist rope
    }
    fit(m, size);
    return m;
}

}  // namespace vx::shell
