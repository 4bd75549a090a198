// The framework's people as meshes: every part built in the skeleton's rest
// pose (metres, 1.8 m tall) and tagged with the bone it moves with, coloured
// through palette slots so people who differ only in colour share a mesh.
// Three levels of detail: the renderer picks one by the size on screen.
#include <algorithm>
#include <cmath>

#include "app/Meshes.h"
#include "platform/fps/CharacterRig.h"
#include "platform/fps/Humanoid.h"

namespace vx::shell {

namespace {

using namespace fps::humanoid;
using glm::vec3;

// Palette slots of a person (the renderer fills them from the rig's colours).
enum Slot : int {
    kOwn = 0,
    kSkin = 1,
    kHair = 2,
    kTop = 3,
    kLegs = 4,
    kShoes = 5,
    kAccent = 6,
    kAccentDark = 7
};

struct Builder {
    MeshData& m;
    int rings, segs;  // ellipsoid detail
    int slices;       // tube detail
    void ellipsoid(int bone, int slot, vec3 c, vec3 r, int ringsOverride = 0) {
        const std::size_t first = m.vertices.size();
        const int k = ringsOverride > 0 ? ringsOverride : rings;
        m.ellipsoid(c, r, segs, k);
        m.tag(first, bone, slot);
    }
    void tube(int bone, int slot, vec3 a, vec3 b, float r) {
        const std::size_t first = m.vertices.size();
        m.tube(a, b, r, slices);
        m.tag(first, bone, slot);
    }
    void box(int bone, int slot, vec3 c, vec3 size, vec3 own = vec3(1.f)) {
        const std::size_t first = m.vertices.size();
        m.box(c, size, own, slot == kOwn ? 1.f : 0.f);
        m.tag(first, bone, slot);
    }
    // A limb from joint a to joint b, tapering: two tubes meeting half way.
    void limb(int bone, int slotTop, int slotLow, vec3 a, vec3 b, float ra, float rb, float split = 0.5f) {
        const vec3 mid = a + (b - a) * split;
        tube(bone, slotTop, a, mid, ra);
        tube(bone, slotLow, mid, b, (ra + rb) * 0.5f);
        if (slices >= 8) ellipsoid(bone, slotLow, b, vec3(rb * 1.05f), 4);
    }
};

}  // namespace

MeshData personMesh(const fps::CharacterRig& rig, int lod, float girth) {
    MeshData m;
    Builder b{m,
              lod == 0   ? 8
              : lod == 1 ? 6
                         : 4,
              lod == 0   ? 14
              : lod == 1 ? 9
                         : 6,
              lod == 0   ? 10
              : lod == 1 ? 7
                         : 5};
    const float g = std::clamp(girth, 0.7f, 1.4f);
    const vec3 wide{g, 1.f, g};
    const bool soldier = rig.soldier;
    const int top = rig.topStyle, legs = rig.legStyle;
    const bool dress = top == 3;
    const bool longSleeves = top == 1 || top == 2 || top == 4;
    auto J = [](int bone) { return restJoint(bone); };

    // Head, neck and face.
    b.ellipsoid(Head, kSkin, {0.f, 1.7f, 0.012f}, {0.094f, 0.116f, 0.104f});
    if (lod < 2) {
        b.box(Head, kSkin, {0.f, 1.69f, 0.108f}, {0.028f, 0.045f, 0.03f});  // nose
        b.ellipsoid(Head, kSkin, {-0.094f, 1.69f, 0.f}, {0.018f, 0.03f, 0.02f}, 3);
        b.ellipsoid(Head, kSkin, {0.094f, 1.69f, 0.f}, {0.018f, 0.03f, 0.02f}, 3);
    }
    b.tube(Neck, kSkin, J(Neck) + vec3(0.f, -0.03f, 0.f), J(Head) + vec3(0.f, 0.04f, 0.f), 0.05f);

    // Hair.
    const int hair = rig.hairStyle;
    if (hair != 2 && rig.headgear != 4) {
        const float bulk = hair == 4 ? 1.2f : 1.f;
        b.ellipsoid(Head, kHair, {0.f, 1.755f, -0.012f}, vec3(0.1f, 0.075f, 0.11f) * bulk);
        if (hair == 1) b.box(Head, kHair, {0.f, 1.62f, -0.07f}, {0.2f, 0.26f, 0.07f});  // long, over the back
        if (hair == 3) b.tube(Head, kHair, {0.f, 1.7f, -0.1f}, {0.f, 1.56f, -0.13f}, 0.03f);  // ponytail
    }
    // Headgear.
    switch (rig.headgear) {
        case 1:  // helmet with a rim
            b.ellipsoid(Head, kAccent, {0.f, 1.76f, 0.f}, {0.125f, 0.095f, 0.138f});
            if (lod < 2) b.tube(Head, kAccentDark, {0.f, 1.715f, 0.f}, {0.f, 1.725f, 0.f}, 0.135f);
            break;
        case 2:  // cap with a peak
            b.ellipsoid(Head, kAccent, {0.f, 1.77f, 0.f}, {0.104f, 0.065f, 0.112f});
            b.box(Head, kAccent, {0.f, 1.755f, 0.13f}, {0.15f, 0.015f, 0.1f});
            break;
        case 3:  // beret, over to one side
            b.ellipsoid(Head, kAccent, {0.025f, 1.79f, 0.f}, {0.115f, 0.04f, 0.115f});
            break;
        case 4:  // headscarf down to the shoulders
            b.ellipsoid(Head, kAccent, {0.f, 1.71f, -0.005f}, {0.108f, 0.13f, 0.118f});
            b.box(Head, kAccent, {0.f, 1.56f, -0.05f}, {0.22f, 0.14f, 0.14f});
            break;
        case 5:  // wide brim
            b.tube(Head, kAccent, {0.f, 1.77f, 0.f}, {0.f, 1.785f, 0.f}, 0.19f);
            b.ellipsoid(Head, kAccent, {0.f, 1.82f, 0.f}, {0.1f, 0.07f, 0.1f});
            break;
        default:
            break;
    }

    // Torso: chest, belly, hips.
    b.ellipsoid(Chest, kTop, {0.f, 1.36f, 0.f}, vec3(0.19f, 0.17f, 0.115f) * wide);
    b.ellipsoid(Spine, kTop, {0.f, 1.15f, 0.f}, vec3(0.165f, 0.14f, 0.11f) * wide);
    b.ellipsoid(Pelvis, dress ? kTop : kLegs, {0.f, 0.95f, 0.f}, vec3(0.17f, 0.1f, 0.11f) * wide);
    if (dress || legs == 2) {
        // A skirt flaring to the knees; the legs move inside it.
        const std::size_t first = m.vertices.size();
        const int n = b.slices + 2;
        const float r0 = 0.16f * g, r1 = 0.26f * g, y0 = 0.95f, y1 = dress ? 0.45f : 0.55f;
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int i = 0; i <= n; ++i) {
            const float t = 6.2831853f * i / n, c = std::cos(t), s = std::sin(t);
            const vec3 nrm = glm::normalize(vec3(c, (r1 - r0) / (y0 - y1), s));
            m.vertices.push_back({{c * r0, y0, s * r0 * 0.75f}, nrm, 255, 255, 255, 0});
            m.vertices.push_back({{c * r1, y1, s * r1 * 0.8f}, nrm, 255, 255, 255, 0});
        }
        for (int i = 0; i < n; ++i) {
            const std::uint32_t k = base + static_cast<std::uint32_t>(i) * 2;
            m.indices.insert(m.indices.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
        }
        m.tag(first, Pelvis, dress ? kTop : kLegs);
    }
    if (soldier) {
        // A belt and, with kit, a plate carrier with pouches.
        b.tube(Spine, kAccentDark, {0.f, 1.02f, 0.f}, {0.f, 1.06f, 0.f}, 0.17f * g);
        if (rig.gear >= 1) {
            b.box(Chest, kAccent, {0.f, 1.3f, 0.01f}, vec3(0.4f, 0.34f, 0.27f) * wide);
            if (lod < 2)
                for (int i = -1; i <= 1; ++i)
                    b.box(Chest, kAccentDark, {0.09f * i * g, 1.2f, 0.145f * g}, {0.07f, 0.09f, 0.05f});
        }
        if (rig.gear >= 2) {
            b.box(Chest, kAccentDark, {0.f, 1.3f, -0.2f * g}, {0.32f, 0.42f, 0.16f});
            if (lod < 2) b.box(Chest, kAccentDark, {0.f, 1.53f, -0.2f * g}, {0.26f, 0.06f, 0.14f});
        }
    } else if (rig.gear == 3) {
        // A bag on the left hip, its strap over the right shoulder.
        b.box(Spine, kAccent, {-0.21f * g, 1.02f, 0.f}, {0.07f, 0.22f, 0.26f});
        if (lod < 2) {
            const std::size_t first = m.vertices.size();
            m.tube({0.16f * g, 1.47f, 0.f}, {-0.19f * g, 1.12f, 0.f}, 0.018f, 4);
            m.tag(first, Chest, kAccent);
        }
    }
    if (top == 2 && lod < 2)  // jacket: open front, a darker lapel line
        b.box(Chest, kAccentDark, {0.f, 1.32f, 0.116f * g}, {0.03f, 0.28f, 0.01f});

    // Arms.
    for (int side = 0; side < 2; ++side) {
        const int ua = side ? UpperArmR : UpperArmL, fa = side ? ForearmR : ForearmL,
                  hand = side ? HandR : HandL;
        const float sx = side ? 1.f : -1.f;
        b.ellipsoid(ua, kTop, J(ua) + vec3(-0.01f * sx, 0.f, 0.f), vec3(0.065f * g, 0.06f, 0.065f * g), 5);
        // Sleeves: a t-shirt's stop half way down the upper arm, a dress has none.
        b.limb(ua, dress ? kSkin : kTop, longSleeves ? kTop : kSkin, J(ua), J(fa), 0.054f * g, 0.047f * g);
        b.limb(fa, longSleeves ? kTop : kSkin, longSleeves ? kTop : kSkin, J(fa), J(hand), 0.045f * g,
               0.036f * g);
        b.ellipsoid(hand, soldier ? kAccentDark : kSkin, J(hand) + vec3(0.f, -0.06f, 0.01f),
                    {0.032f, 0.06f, 0.045f}, 5);
    }
    // Legs.
    for (int side = 0; side < 2; ++side) {
        const int th = side ? ThighR : ThighL, sh = side ? ShinR : ShinL, ft = side ? FootR : FootL;
        const bool bare = dress || legs == 2;
        const int thighSlot = bare ? kSkin : kLegs;
        const int shinSlot = bare || legs == 1 ? kSkin : kLegs;
        b.limb(th, thighSlot, legs == 1 && !bare ? kLegs : thighSlot, J(th), J(sh), 0.08f * g, 0.062f * g,
               legs == 1 ? 0.85f : 0.5f);
        b.limb(sh, shinSlot, shinSlot, J(sh), J(ft), 0.058f * g, 0.045f * g);
        b.box(ft, kShoes, J(ft) + vec3(0.f, -0.045f, 0.045f), {0.09f, 0.075f, 0.25f});
    }

    // The weapon, in its own frame: grip at the origin, muzzle along +Z.
    const vec3 metal{0.09f, 0.09f, 0.1f}, furniture = soldier ? vec3(0.16f, 0.15f, 0.13f) : vec3(0.1f);
    if (rig.carry == 1) {
        b.box(Weapon, kOwn, {0.f, 0.035f, 0.06f}, {0.05f, 0.08f, 0.34f}, metal);       // receiver
        b.box(Weapon, kOwn, {0.f, -0.005f, -0.2f}, {0.045f, 0.1f, 0.22f}, furniture);  // stock
        b.box(Weapon, kOwn, {0.f, -0.07f, 0.12f}, {0.035f, 0.12f, 0.06f}, metal);      // magazine
        b.box(Weapon, kOwn, {0.f, -0.05f, 0.f}, {0.03f, 0.09f, 0.04f}, furniture);     // grip
        b.box(Weapon, kOwn, {0.f, 0.035f, 0.33f}, {0.045f, 0.05f, 0.2f}, furniture);   // handguard
        const std::size_t first = m.vertices.size();
        m.tube({0.f, 0.045f, 0.4f}, {0.f, 0.045f, 0.6f}, 0.011f, std::max(4, b.slices - 3), metal, 1.f);
        if (lod < 2) m.box({0.f, 0.09f, 0.08f}, {0.03f, 0.03f, 0.12f}, metal, 1.f);  // sight
        m.tag(first, Weapon, kOwn);
    } else if (rig.carry == 2) {
        b.box(Weapon, kOwn, {0.f, 0.02f, 0.05f}, {0.03f, 0.035f, 0.17f}, metal);
        b.box(Weapon, kOwn, {0.f, -0.04f, 0.0f}, {0.028f, 0.09f, 0.04f}, metal);
    }
    // The phone, in the right hand's rest place.
    b.box(Item, kOwn, J(Item), {0.012f, 0.13f, 0.065f}, {0.06f, 0.06f, 0.07f});
    // A stool for the seated: a round top on four legs, under the hips.
    const vec3 wood{0.42f, 0.3f, 0.2f};
    {
        const std::size_t first = m.vertices.size();
        m.cylinder({0.f, 0.44f, -0.1f}, 0.2f, 0.04f, std::max(6, b.slices), wood, 1.f);
        for (int k = 0; k < 4; ++k)
            m.box({(k & 1 ? 0.12f : -0.12f), 0.21f, -0.1f + (k & 2 ? 0.12f : -0.12f)}, {0.03f, 0.42f, 0.03f},
                  wood * 0.8f, 1.f);
        m.tag(first, Seat, kOwn);
    }
    return m;
}

}  // namespace vx::shell
