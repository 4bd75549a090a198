// Guns built from their parts (the gun table's look): receiver, barrel, stock,
// cheek rest, grip, handguard, scope, magazine, bipod, muzzle brake,
// suppressor, in the proportions of the model's style. Metres, muzzle along
// +Z, the grip near the origin. Colours come through palette slots (body,
// stock, metal), so a model's finish is the table's colours; the magazine and
// the bolt (or a pistol's slide) move with bones of their own for reloads and
// shots.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/Meshes.h"

namespace vx::shell {

namespace {

using glm::vec3;

enum Slot : int { kOwn = 0, kBody = 1, kStock = 2, kMetal = 3 };

struct Style {
    float receiver;  // length
    float height;    // of the receiver
    float barrel;    // length past the receiver
    float bore;      // barrel radius at the receiver
    float butt;      // z of the butt plate
    float scope;     // length of the scope tube
    float lens;      // radius of the scope tube
    float magazine;  // height of the magazine under the receiver
    int stock;       // 0 sporter, 1 thumbhole, 2 skeleton, 3 chassis
    bool bolt;       // a bolt handle that cycles after a shot
};

Style styleOf(int variant) {
    switch (variant) {
        case 3:
            return {0.28f, 0.07f, 0.56f, 0.012f, -0.47f, 0.34f, 0.021f, 0.06f, 0, true};
        case 4:
            return {0.4f, 0.09f, 0.62f, 0.017f, -0.5f, 0.38f, 0.025f, 0.09f, 2, true};
        case 5:
            return {0.3f, 0.07f, 0.48f, 0.012f, -0.45f, 0.3f, 0.019f, 0.12f, 1, false};
        case 6:
            return {0.32f, 0.075f, 0.66f, 0.013f, -0.5f, 0.42f, 0.024f, 0.075f, 3, true};
        case 7:
            return {0.3f, 0.072f, 0.6f, 0.0125f, -0.48f, 0.36f, 0.022f, 0.09f, 0, true};
        default:
            return {0.26f, 0.068f, 0.5f, 0.0115f, -0.48f, 0.32f, 0.02f, 0.045f, 0, true};
    }
}

struct Parts {
    MeshData& m;
    int slices;
    void box(int slot, vec3 c, vec3 size, int bone = 0, vec3 own = vec3(1.f)) {
        const std::size_t first = m.vertices.size();
        m.box(c, size, own, slot == kOwn ? 1.f : 0.f);
        m.tag(first, bone, slot);
    }
    void tube(int slot, vec3 a, vec3 b, float r, int bone = 0, vec3 own = vec3(1.f)) {
        const std::size_t first = m.vertices.size();
        m.tube(a, b, r, slices, own, slot == kOwn ? 1.f : 0.f);
        m.tag(first, bone, slot);
    }
    // A box turned about X by `pitch` degrees (grips, magazines leaning forward).
    void tilted(int slot, vec3 c, vec3 size, float pitch, int bone = 0) {
        const std::size_t first = m.vertices.size();
        m.box(vec3(0.f), size, vec3(1.f), 0.f);
        const float a = glm::radians(pitch), ca = std::cos(a), sa = std::sin(a);
        for (std::size_t i = first; i < m.vertices.size(); ++i) {
            MeshVertex& v = m.vertices[i];
            auto turn = [&](vec3 p) { return vec3(p.x, p.y * ca - p.z * sa, p.y * sa + p.z * ca); };
            v.position = turn(v.position) + c;
            v.normal = turn(v.normal);
        }
        m.tag(first, bone, slot);
    }
};

bool has(const std::vector<std::string>& parts, std::string_view p) {
    return std::find(parts.begin(), parts.end(), p) != parts.end();
}

void pistol(Parts& g, const std::vector<std::string>& parts) {
    g.box(kBody, {0.f, -0.005f, 0.03f}, {0.028f, 0.025f, 0.16f});           // frame
    g.box(kMetal, {0.f, 0.022f, 0.035f}, {0.03f, 0.032f, 0.18f}, 2);        // slide
    g.tube(kMetal, {0.f, 0.018f, 0.12f}, {0.f, 0.018f, 0.13f}, 0.006f, 2);  // muzzle
    if (has(parts, "grip")) g.tilted(kBody, {0.f, -0.055f, -0.03f}, {0.027f, 0.1f, 0.038f}, -15.f);
    if (has(parts, "magazine")) g.tilted(kMetal, {0.f, -0.1f, -0.042f}, {0.022f, 0.03f, 0.03f}, -15.f, 1);
    g.box(kBody, {0.f, -0.03f, 0.035f}, {0.008f, 0.006f, 0.05f});  // trigger guard
}

}  // namespace

MeshData gunModelMesh(int variant, std::string_view finish, const std::vector<std::string>& parts) {
    MeshData m;
    Parts g{m, 10};
    if (variant == 1) {
        pistol(g, parts);
        return m;
    }
    const Style s = styleOf(variant);
    const float front = s.receiver * 0.5f, back = -s.receiver * 0.5f, h = s.height;
    const bool wood = finish == "wood" || finish == "gold";

    // Receiver, with an ejection port on the right.
    if (has(parts, "receiver")) {
        g.box(kBody, {0.f, 0.f, 0.f}, {0.056f, h, s.receiver});
        g.box(kOwn, {0.029f, 0.012f, 0.03f}, {0.004f, 0.02f, 0.07f}, 0, vec3(0.03f));
        g.box(kMetal, {0.f, -h * 0.5f - 0.012f, 0.02f}, {0.01f, 0.008f, 0.06f});  // trigger guard
    }
    // Barrel, tapering, out of the receiver's front.
    const float muzzle = front + s.barrel;
    if (has(parts, "barrel")) {
        g.tube(kMetal, {0.f, 0.012f, front - 0.02f}, {0.f, 0.012f, front + s.barrel * 0.4f}, s.bore * 1.25f);
        g.tube(kMetal, {0.f, 0.012f, front + s.barrel * 0.4f}, {0.f, 0.012f, muzzle}, s.bore);
    }
    if (has(parts, "muzzleBrake")) {
        g.box(kMetal, {0.f, 0.012f, muzzle + 0.04f}, {s.bore * 3.6f, s.bore * 2.6f, 0.08f});
        g.box(kOwn, {0.f, 0.012f, muzzle + 0.03f}, {s.bore * 3.7f, s.bore * 1.2f, 0.012f}, 0, vec3(0.02f));
        g.box(kOwn, {0.f, 0.012f, muzzle + 0.055f}, {s.bore * 3.7f, s.bore * 1.2f, 0.012f}, 0, vec3(0.02f));
    }
    if (has(parts, "suppressor"))
        g.tube(kMetal, {0.f, 0.012f, muzzle}, {0.f, 0.012f, muzzle + 0.18f}, 0.021f);
    if (has(parts, "handguard"))
        g.box(wood ? kStock : kBody, {0.f, 0.004f, front + 0.13f}, {0.05f, 0.055f, 0.26f});

    // Stock by style: a one-piece sporter with a fore-end, a thumbhole, a
    // skeleton of bars, or a flat chassis.
    if (has(parts, "stock")) {
        const float wrist = back - 0.02f, butt = s.butt;
        switch (s.stock) {
            case 0:
                g.box(kStock, {0.f, -0.012f, (wrist + butt * 0.55f) * 0.5f},
                      {0.04f, 0.06f, wrist - butt * 0.55f});
                g.tilted(kStock, {0.f, -0.03f, butt * 0.78f}, {0.044f, 0.12f, std::abs(butt) * 0.5f}, 8.f);
                g.box(kStock, {0.f, -0.032f, front + 0.1f},
                      {0.046f, 0.04f, 0.3f + s.receiver * 0.3f});  // fore-end
                g.box(kStock, {0.f, -0.04f, 0.f}, {0.048f, 0.04f, s.receiver});
                break;
            case 1:
                g.box(kStock, {0.f, -0.015f, back - 0.05f}, {0.04f, 0.03f, 0.1f});
                g.tilted(kStock, {0.f, -0.03f, (back - 0.08f + butt) * 0.5f},
                         {0.042f, 0.12f, back - 0.08f - butt}, 4.f);
                g.box(kStock, {0.f, -0.095f, back - 0.07f},
                      {0.036f, 0.02f, 0.12f});  // the thumbhole's lower bar
                break;
            case 2:
                g.box(kStock, {0.f, 0.012f, (back + butt) * 0.5f}, {0.03f, 0.025f, back - butt});
                g.box(kStock, {0.f, -0.06f, (back - 0.05f + butt) * 0.5f},
                      {0.026f, 0.02f, back - 0.05f - butt});
                g.box(kStock, {0.f, -0.024f, butt + 0.015f}, {0.044f, 0.13f, 0.03f});
                g.box(kMetal, {0.f, -0.1f, butt + 0.05f}, {0.014f, 0.06f, 0.014f});  // monopod
                break;
            default:
                g.box(kStock, {0.f, -0.005f, (back + butt) * 0.5f}, {0.036f, 0.05f, back - butt});
                g.box(kStock, {0.f, -0.035f, butt + 0.02f}, {0.045f, 0.13f, 0.035f});
                g.box(kBody, {0.f, -0.02f, front + 0.16f}, {0.05f, 0.05f, 0.32f});  // chassis fore-end
                break;
        }
        g.box(kOwn, {0.f, -0.03f, s.butt - 0.005f}, {0.046f, 0.13f, 0.012f}, 0, vec3(0.05f));  // butt pad
    }
    if (has(parts, "cheekRest")) g.box(kStock, {0.f, 0.035f, s.butt * 0.72f}, {0.036f, 0.03f, 0.16f});
    if (has(parts, "grip"))
        g.tilted(wood ? kStock : kBody, {0.f, -0.075f, back + 0.02f}, {0.032f, 0.1f, 0.042f}, -18.f);

    // The scope on two rings, its lenses dark glass.
    if (has(parts, "scope")) {
        const float y = h * 0.5f + 0.032f + s.lens, a = -s.scope * 0.45f, b = s.scope * 0.55f;
        g.tube(kMetal, {0.f, y, a}, {0.f, y, b}, s.lens);
        g.tube(kMetal, {0.f, y, b}, {0.f, y, b + 0.07f}, s.lens * 1.45f);  // objective bell
        g.tube(kMetal, {0.f, y, a - 0.07f}, {0.f, y, a}, s.lens * 1.25f);  // eyepiece
        g.tube(kMetal, {0.f, y + s.lens, -0.01f}, {0.f, y + s.lens + 0.025f, -0.01f}, 0.012f);  // turrets
        g.tube(kMetal, {s.lens, y, -0.01f}, {s.lens + 0.022f, y, -0.01f}, 0.011f);
        g.tube(kOwn, {0.f, y, b + 0.068f}, {0.f, y, b + 0.071f}, s.lens * 1.3f, 0, vec3(0.12f, 0.18f, 0.28f));
        g.tube(kOwn, {0.f, y, a - 0.071f}, {0.f, y, a - 0.068f}, s.lens * 1.1f, 0, vec3(0.1f, 0.14f, 0.2f));
        for (float z : {a + 0.04f, b - 0.06f})
            g.box(kMetal, {0.f, (y + h * 0.5f) * 0.5f, z}, {0.026f, y - h * 0.5f, 0.02f});
    }
    // The magazine (its own bone: out and back in on a reload).
    if (has(parts, "magazine")) {
        if (variant == 5)
            g.tilted(kMetal, {0.f, -h * 0.5f - s.magazine * 0.45f, 0.045f}, {0.032f, s.magazine, 0.075f},
                     14.f, 1);
        else
            g.box(kMetal, {0.f, -h * 0.5f - s.magazine * 0.45f, 0.035f}, {0.034f, s.magazine, 0.08f}, 1);
    }
    // The bolt handle on the right (its own bone: it cycles after a shot).
    if (s.bolt && has(parts, "receiver")) {
        g.tube(kMetal, {0.02f, 0.02f, back + 0.05f}, {0.07f, 0.0f, back + 0.04f}, 0.006f, 2);
        const std::size_t first = m.vertices.size();
        m.ellipsoid({0.075f, -0.002f, back + 0.04f}, vec3(0.012f), 8, 5);
        m.tag(first, 2, kMetal);
    } else if (has(parts, "receiver")) {
        g.box(kMetal, {0.03f, 0.015f, 0.06f}, {0.02f, 0.012f, 0.02f}, 2);  // charging handle
    }
    // A bipod folded along the fore-end.
    if (has(parts, "bipod"))
        for (int side = -1; side <= 1; side += 2) {
            g.box(kMetal, {0.f, -0.04f, front + 0.26f}, {0.03f, 0.02f, 0.03f});
            g.tube(kMetal, {side * 0.014f, -0.045f, front + 0.27f}, {side * 0.02f, -0.05f, front + 0.5f},
                   0.006f);
        }
    return m;
}

const GpuMesh& MeshLibrary::gunModel(int variant, std::string_view finish,
                                     const std::vector<std::string>& parts) {
    std::uint64_t key = 1469598103934665603ull ^ static_cast<std::uint64_t>(variant);
    auto mix = [&key](std::string_view s) {
        for (unsigned char c : s) key = (key ^ c) * 1099511628211ull;
        key = (key ^ 0xffu) * 1099511628211ull;
    };
    mix(finish);
    for (const std::string& p : parts) mix(p);
    auto it = guns_.find(key);
    if (it == guns_.end()) {
        MeshData d = gunModelMesh(variant, finish, parts);
        orientTriangles(d);
        it = guns_.emplace(key, uploadMesh(d)).first;
    }
    return it->second;
}

}  // namespace vx::shell
