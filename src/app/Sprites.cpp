/*
 * Paints a fixed set of interface sprites from signed distance functions, packs them with supplied
 * pictures into one RGBA atlas, and finds them again by loosely spelled names. build() runs each
 * entry of defs() on its own Paint, shrinks the pictures, places everything on shelves and writes
 * pixels_ and sprites_. An index into sprites_ means the same everywhere: first the entries of
 * defs() in order, then the pictures in the order of pictures_. Index 0 is "white", which is also
 * the answer for names nobody knows. setPicture() only stores a picture and marks the atlas dirty,
 * so build() has to run before the picture can be found, and before the first find() or byKey().
 */
#include "app/Sprites.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

namespace vx::shell {

namespace {

using glm::vec2;
using glm::vec4;

// ---- signed distances in design pixels (negative inside) ---------------------------

float sdCircle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}
// half is the full half-size with the rounding included, so r must not exceed its smaller side.
// With half 31 and r 22, a point 31 to the right of the centre gives q = (22, -9), and 22 + 0 - 22
// = 0, exactly on the edge; the centre itself gives -9 - 22 = -31.
float sdRoundBox(vec2 p, vec2 c, vec2 half, float r) {
    const vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
}
// A line with round ends: h is the place of the nearest point along a to b, held between 0 and 1.
// The two ends must differ, since the squared length is a divisor.
float sdSegment(vec2 p, vec2 a, vec2 b, float halfWidth) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
    return glm::length(pa - ba * h) - halfWidth;
}
// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips
// each time an edge crosses the horizontal line through p on one side, so an odd number of
// crossings means inside and the points may run either way round. It needs at least one point, and
// neighbouring points must differ because the squared edge length is a divisor.
float sdPolygon(vec2 p, const std::vector<vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// One sprite being drawn: premultiplied float pixels, row 0 at the top. Shapes are
// given in design pixels (the full-size sprite) and sampled at the actual size.
struct Paint {
    // Actual pixels, after the texture limit has been applied.
    int w, h;
    float k;  // design pixels per actual pixel
    std::vector<vec4> px;
    Paint(int dw, int dh, int limit) {
        // Each step of the limit halves the size, with a floor of 4 pixels. A 128 pixel sprite at
        // limit 1 becomes 64 wide with k = 2, so pixel 10 samples design position 21.
        const int div = 1 << limit;
        w = std::max(4, dw / div);
        h = std::max(4, dh / div);
        k = static_cast<float>(dw) / w;
        px.assign(static_cast<std::size_t>(w) * h, vec4(0.f));
    }
    // Composites colour `c` (straight alpha) over the pixels inside the shape.
    template <class Sdf>
    void fill(Sdf&& sdf, vec4 c) {
        // sdf is anything that maps a design position to a distance. Callers combine distances:
        // min joins shapes, max keeps their overlap, max with a negated one cuts it away, abs(d) -
        // n draws a band 2n wide along the outline, and d - n grows the shape by n with rounded
        // corners.
        fillWith(sdf, [c](vec2) { return c; });
    }
    template <class Sdf, class Col>
    void fillWith(Sdf&& sdf, Col&& col) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Sampled at the pixel's centre, hence the half.
                const vec2 p{(x + 0.5f) * k, (y + 0.5f) * k};
                // Turns distance into edge smoothing one actual pixel wide: half a pixel inside
                // gives 1, the edge 0.5, half a pixel outside 0. Dividing by k keeps that width at
                // every size. Lines thinner than a pixel fade instead of vanishing: half-width 1.2
                // at k = 8 reaches at most 0.5 + 0.15 = 0.65.
                const float cov = std::clamp(0.5f - sdf(p) / k, 0.f, 1.f);
                if (cov <= 0.f) continue;
                const vec4 c = col(p);
                const float a = c.a * cov;
                vec4& d = px[static_cast<std::size_t>(y) * w + x];
                // The usual "over" step for premultiplied colour, so the order of fills matters:
                // later shapes cover earlier ones. Black at alpha 0.25 over opaque white gives
                // 0.75 grey and keeps alpha at 0.25 + 0.75 = 1, so shading drawn inside a shape
                // does not make it see-through.
                d = vec4(vec3(c) * a, a) + d * (1.f - a);
            }
    }
    // Cuts the shape out (makes it transparent).
    template <class Sdf>
    void erase(Sdf&& sdf) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const vec2 p{(x + 0.5f) * k, (y + 0.5f) * k};
                const float cov = std::clamp(0.5f - sdf(p) / k, 0.f, 1.f);
                // All four channels shrink together, because premultiplied colour must never be
                // larger than its alpha. A fill made afterwards would cover the hole again.
                px[static_cast<std::size_t>(y) * w + x] *= 1.f - cov;
            }
    }
    using vec3 = glm::vec3;
};

using glm::vec3;

const vec4 kWhite{1.f};

// Corners alternate between outer and inner radius, so 5 points give 10 corners, 36 degrees apart.
// The start at minus a quarter turn puts the first tip at the top, as y grows downwards.
std::vector<vec2> starPoints(vec2 c, float outer, float inner, int points) {
    std::vector<vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = 3.14159265f * i / points - 3.14159265f / 2.f;
        const float r = (i & 1) ? inner : outer;
        v.push_back(c + vec2(std::cos(a), std::sin(a)) * r);
    }
    return v;
}

// One entry of the sprite list: how large it is in design pixels, how it may be stretched, and the
// function that paints it. The key must be in the form normalise() yields, lower-case letters and
// digits, or resolve() cannot match it.
struct Def {
    const char* key;
    int w, h;
    float border;       // nine-slice border, design px
    float borderUnits;  // drawn border, canvas units
    bool keepAspect;
    bool scope;
    std::function<void(Paint&)> draw;
};

void roundedPanel(Paint& p, float r, bool rim) {
    // w * k brings the actual size back to design pixels, so c is the design centre at every
    // texture limit. The outline stays one design pixel inside the sprite, which leaves room for
    // the smoothed edge.
    const vec2 c{p.w * p.k / 2, p.h * p.k / 2}, half = c - vec2(1.f);
    p.fill([&](vec2 q) { return sdRoundBox(q, c, half, r); }, kWhite);
    if (rim)  // a faint light edge, so dark panels read as raised
        p.fill([&](vec2 q) { return std::abs(sdRoundBox(q, c, half - vec2(1.5f), r - 1.5f)) - 1.2f; },
               vec4(1.f, 1.f, 1.f, 0.35f));
}

// Draws from back to front, each part overlapping the one before so that no seams show. The
// variant changes the barrel length, scope length, magazine and bipod as well as the colours.
void gunSilhouette(Paint& p, int variant) {
    // Design space 256 x 128, muzzle to the right.
    const float barrel = 60.f + variant * 6.f, scopeLen = 70.f + (variant % 3) * 12.f;
    // The colours of the gun table's looks (store guns 0..5), so the icon matches the model.
    static const vec4 kBody[] = {{0.24f, 0.24f, 0.26f, 1.f}, {0.3f, 0.4f, 0.24f, 1.f},
                                 {0.6f, 0.53f, 0.38f, 1.f},  {0.22f, 0.22f, 0.24f, 1.f},
                                 {0.13f, 0.13f, 0.14f, 1.f}, {0.9f, 0.7f, 0.24f, 1.f}};
    static const vec4 kStock[] = {{0.45f, 0.3f, 0.18f, 1.f},  {0.3f, 0.4f, 0.24f, 1.f},
                                  {0.15f, 0.15f, 0.15f, 1.f}, {0.52f, 0.34f, 0.18f, 1.f},
                                  {0.13f, 0.13f, 0.14f, 1.f}, {0.82f, 0.62f, 0.2f, 1.f}};
    // Only the colour lookup is clamped; the shapes below use the variant as given. defs() passes
    // 0 to 5, where both agree.
    const int v = std::clamp(variant, 0, 5);
    const vec4 body = kBody[v], stockCol = kStock[v];
    const vec4 dark = v == 5 ? vec4(0.6f, 0.46f, 0.14f, 1.f) : vec4(0.1f, 0.11f, 0.12f, 1.f);
    // stock
    p.fill(
        [&](vec2 q) {
            return sdPolygon(
                q, {{8.f, 62.f}, {70.f, 60.f}, {80.f, 76.f}, {70.f, 84.f}, {14.f, 96.f}, {8.f, 92.f}});
        },
        stockCol);
    // receiver and fore-end
    p.fill([&](vec2 q) { return sdRoundBox(q, {120.f, 66.f}, {52.f, 9.f}, 3.f); }, body);
    p.fill([&](vec2 q) { return sdRoundBox(q, {165.f, 70.f}, {22.f, 6.f}, 3.f); }, stockCol);
    // barrel and muzzle brake
    p.fill(
        [&](vec2 q) {
            // The left end is fixed at 162 and the right end falls at 178 + barrel, which is the
            // point the muzzle brake below is placed from.
            return sdRoundBox(q, {170.f + barrel / 2, 64.f}, {barrel / 2 + 8.f, 2.6f}, 1.f);
        },
        dark);
    p.fill([&](vec2 q) { return sdRoundBox(q, {178.f + barrel + 4.f, 64.f}, {7.f, 4.5f}, 1.5f); }, dark);
    // grip, trigger guard, magazine
    p.fill(
        [&](vec2 q) {
            return sdPolygon(q, {{86.f, 72.f}, {100.f, 72.f}, {94.f, 98.f}, {82.f, 96.f}});
        },
        stockCol);
    p.fill([&](vec2 q) { return std::abs(sdCircle(q, {108.f, 78.f}, 7.f)) - 1.5f; }, dark);
    // Variant 2 has no magazine. Odd variants get a half-height of 14 instead of 10, and since the
    // centre stays at 82 the box grows both up and down; the upper part lies over the receiver.
    if (variant != 2)
        p.fill(
            [&](vec2 q) {
                return sdRoundBox(q, {128.f, 82.f}, {8.f, 10.f + variant % 2 * 4.f}, 2.f);
            },
            dark);
    // scope with mounts and lenses
    p.fill([&](vec2 q) { return sdRoundBox(q, {120.f, 48.f}, {scopeLen / 2, 6.f}, 5.f); }, dark);
    p.fill([&](vec2 q) { return sdRoundBox(q, {120.f - scopeLen / 2, 48.f}, {7.f, 9.f}, 3.f); }, dark);
    p.fill([&](vec2 q) { return sdRoundBox(q, {120.f + scopeLen / 2, 48.f}, {8.f, 10.f}, 3.f); }, dark);
    p.fill(
        [&](vec2 q) {
            // The glass lies flush with the front of the wide scope end: for scopeLen 70 that end
            // covers 147 to 163 and the glass 159 to 163.
            return sdRoundBox(q, {120.f + scopeLen / 2 + 6.f, 48.f}, {2.f, 7.f}, 1.f);
        },
        vec4(0.3f, 0.55f, 0.8f, 1.f));
    p.fill(
        [&](vec2 q) {
            // Two mounts joined by min. They cover y from 53 to 59 and so bridge the scope tube,
            // which ends at 54, and the receiver, which begins at 57.
            return std::min(sdRoundBox(q, {104.f, 56.f}, {4.f, 3.f}, 1.f),
                            sdRoundBox(q, {136.f, 56.f}, {4.f, 3.f}, 1.f));
        },
        body);
    // bipod on the heavier variants
    if (variant >= 3) {
        p.fill([&](vec2 q) { return sdSegment(q, {178.f, 70.f}, {170.f, 110.f}, 1.8f); }, dark);
        p.fill([&](vec2 q) { return sdSegment(q, {182.f, 70.f}, {192.f, 110.f}, 1.8f); }, dark);
    }
    // highlight along the top
    p.fill(
        [&](vec2 q) {
            return sdRoundBox(q, {120.f, 59.f}, {50.f, 1.f}, 1.f);
        },
        vec4(1.f, 1.f, 1.f, 0.18f));
}

// Built once, on the first call, and unchanged after that. Positions in this list are the sprite
// indices used by build(), resolve() and byKey(), and "white" has to stay first because index 0 is
// the fallback.
const std::vector<Def>& defs() {
    static const std::vector<Def> d = [] {
        std::vector<Def> v;
        // A constant distance of -1 covers the whole sprite. The 4 pixel floor keeps k at 2 or
        // less here, so coverage is at least 0.5 + 1/2 = 1 and the sprite stays fully opaque at
        // every limit.
        v.push_back(
            {"white", 8, 8, 0, 0, false, false, [](Paint& p) { p.fill([](vec2) { return -1.f; }, kWhite); }});
        v.push_back(
            {"rounded", 64, 64, 24, 12, false, false, [](Paint& p) { roundedPanel(p, 22.f, false); }});
        v.push_back({"soft", 64, 64, 24, 7, false, false, [](Paint& p) { roundedPanel(p, 22.f, false); }});
        v.push_back({"panel", 64, 64, 24, 14, false, false, [](Paint& p) { roundedPanel(p, 22.f, true); }});
        v.push_back({"button", 64, 64, 26, 16, false, false, [](Paint& p) {
                         const vec2 c{32.f, 32.f};
                         // darker lip at the bottom, lighter face with a soft gradient on top
                         p.fill(
                             [&](vec2 q) {
                                 // The base covers y from 1 to 63 and the face drawn next covers 1
                                 // to 58, so the bottom 5 pixels of the grey remain visible as the
                                 // lip.
                                 return sdRoundBox(q, c, {31.f, 31.f}, 22.f);
                             },
                             vec4(0.62f, 0.62f, 0.62f, 1.f));
                         p.fillWith(
                             [&](vec2 q) {
                                 return sdRoundBox(q, c - vec2(0.f, 2.5f), {31.f, 28.5f}, 21.f);
                             },
                             [](vec2 q) {
                                 // Brightness falls from nearly 1 at the top to about 0.86 at the
                                 // foot of the face: at y = 58, t is 0.906 and 1 - 0.16 * 0.906 =
                                 // 0.855.
                                 const float t = q.y / 64.f;
                                 return vec4(vec3(1.f - 0.16f * t), 1.f);
                             });
                         p.fill(
                             [&](vec2 q) {
                                 return sdRoundBox(q, c - vec2(0.f, 12.f), {27.f, 10.f}, 10.f);
                             },
                             vec4(1.f, 1.f, 1.f, 0.18f));
                     }});
        v.push_back(
            {"pill", 64, 64, 31, -1, false, false, [](Paint& p) {
                 // A radius equal to the half-size makes this a full circle. The border of 31 on
                 // each side leaves 2 of the 64 design pixels as the middle part of the
                 // nine-slice.
                 p.fill([](vec2 q) { return sdRoundBox(q, {32.f, 32.f}, {31.f, 31.f}, 31.f); }, kWhite);
             }});
        v.push_back({"circle", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill([](vec2 q) { return sdCircle(q, {64.f, 64.f}, 62.f); }, kWhite);
                     }});
        v.push_back(
            {"ring", 128, 128, 0, 0, true, false, [](Paint& p) {
                 // A band of 6 to either side of radius 56, so the ring covers 50 to 62.
                 p.fill([](vec2 q) { return std::abs(sdCircle(q, {64.f, 64.f}, 56.f)) - 6.f; }, kWhite);
             }});
        v.push_back({"coin", 128, 128, 0, 0, true, false, [](Paint& p) {
                         const vec2 c{64.f, 64.f};
                         // The dark disc is the coin's edge. The face over it is smaller and 3
                         // pixels higher, which leaves 3 pixels of edge at the top and 9 at the
                         // bottom, so the coin looks thick.
                         p.fill([&](vec2 q) { return sdCircle(q, c, 61.f); }, vec4(0.72f, 0.47f, 0.06f, 1.f));
                         p.fillWith([&](vec2 q) { return sdCircle(q, c - vec2(0.f, 3.f), 55.f); },
                                    [](vec2 q) {
                                        const float t = q.y / 128.f;
                                        return glm::mix(vec4(1.f, 0.9f, 0.38f, 1.f),
                                                        vec4(0.95f, 0.66f, 0.12f, 1.f), t);
                                    });
                         p.fill(
                             [&](vec2 q) { return std::abs(sdCircle(q, c - vec2(0.f, 3.f), 42.f)) - 2.5f; },
                             vec4(0.8f, 0.52f, 0.08f, 1.f));
                         const auto star = starPoints(c - vec2(0.f, 3.f), 30.f, 13.f, 5);
                         p.fill([&](vec2 q) { return sdPolygon(q, star); }, vec4(0.82f, 0.54f, 0.08f, 1.f));
                         p.fill(
                             [&](vec2 q) {
                                 // max with the negated circle subtracts it. The circle taken away
                                 // sits lower and to the right, so what is left is a crescent of
                                 // light at the upper left.
                                 return std::max(sdCircle(q, c - vec2(0.f, 3.f), 52.f),
                                                 -sdCircle(q, c + vec2(8.f, 8.f), 52.f));
                             },
                             vec4(1.f, 1.f, 0.85f, 0.35f));
                     }});
        v.push_back({"star", 128, 128, 0, 0, true, false, [](Paint& p) {
                         // The centre lies below the middle because the lower tips of a
                         // five-pointed star reach less far than the top one. With the 2 pixels of
                         // growth the star spans about 4 to 120.
                         const auto pts = starPoints({64.f, 68.f}, 62.f, 26.f, 5);
                         p.fill([&](vec2 q) { return sdPolygon(q, pts) - 2.f; }, kWhite);
                     }});
        v.push_back(
            {"lock", 128, 128, 0, 0, true, false, [](Paint& p) {
                 p.fill(
                     [](vec2 q) {
                         const float arc = std::abs(sdCircle(q, {64.f, 50.f}, 26.f)) - 8.f;
                         // Only the part of the ring above y = 56 is used as the bow; below that
                         // line the distance switches to the left leg.
                         return q.y > 56.f ? sdSegment(q, {38.f, 56.f}, {38.f, 70.f}, 8.f) : arc;
                     },
                     kWhite);
                 p.fill(
                     [](vec2 q) {
                         // The legs stand at x = 38 and 90, which is 64 plus and minus the bow's
                         // radius of 26, and have the same half-width of 8, so they continue the
                         // bow without a step.
                         return std::min(sdSegment(q, {38.f, 50.f}, {38.f, 72.f}, 8.f),
                                         sdSegment(q, {90.f, 50.f}, {90.f, 72.f}, 8.f));
                     },
                     kWhite);
                 p.fill([](vec2 q) { return sdRoundBox(q, {64.f, 88.f}, {44.f, 34.f}, 9.f); }, kWhite);
                 // The keyhole must be cut after the body is filled. A round hole and a slot are
                 // joined by min and removed in one pass.
                 p.erase([](vec2 q) {
                     return std::min(sdCircle(q, {64.f, 82.f}, 9.f),
                                     sdRoundBox(q, {64.f, 96.f}, {4.f, 12.f}, 2.f));
                 });
             }});
        v.push_back({"badge", 128, 128, 0, 0, true, false, [](Paint& p) {
                         const std::vector<vec2> shield{
                             {14.f, 10.f}, {114.f, 10.f}, {114.f, 62.f}, {64.f, 122.f}, {14.f, 62.f}};
                         p.fill([&](vec2 q) { return sdPolygon(q, shield) - 2.f; }, kWhite);
                         // Adding 9 moves the outline inwards, so the band runs from 6.5 to 11.5
                         // pixels inside the shield's edge.
                         p.fill([&](vec2 q) { return std::abs(sdPolygon(q, shield) + 9.f) - 2.5f; },
                                vec4(0.f, 0.f, 0.f, 0.25f));
                         const auto star = starPoints({64.f, 54.f}, 26.f, 11.f, 5);
                         p.fill([&](vec2 q) { return sdPolygon(q, star); }, vec4(0.f, 0.f, 0.f, 0.3f));
                     }});
        v.push_back(
            {"heart", 128, 128, 0, 0, true, false, [](Paint& p) {
                 p.fill(
                     [](vec2 q) {
                         // Two round lobes and a triangle. The circles cross at x = 64 at y = 26
                         // and y = 62: the upper crossing is the notch, and the triangle's top at
                         // 56 lies above the lower one, so there is no gap between the parts.
                         const float a = sdCircle(q, {40.f, 44.f}, 30.f), b = sdCircle(q, {88.f, 44.f}, 30.f);
                         const float t = sdPolygon(q, {{13.f, 56.f}, {115.f, 56.f}, {64.f, 116.f}});
                         return std::min(std::min(a, b), t);
                     },
                     kWhite);
             }});
        v.push_back({"check", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 // Both strokes share the point (52, 96), and their round ends
                                 // make the bend smooth.
                                 return std::min(sdSegment(q, {22.f, 66.f}, {52.f, 96.f}, 11.f),
                                                 sdSegment(q, {52.f, 96.f}, {108.f, 32.f}, 11.f));
                             },
                             kWhite);
                     }});
        v.push_back({"close", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 return std::min(sdSegment(q, {30.f, 30.f}, {98.f, 98.f}, 10.f),
                                                 sdSegment(q, {98.f, 30.f}, {30.f, 98.f}, 10.f));
                             },
                             kWhite);
                     }});
        v.push_back({"play", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 return sdPolygon(q, {{34.f, 18.f}, {110.f, 64.f}, {34.f, 110.f}}) - 4.f;
                             },
                             kWhite);
                     }});
        v.push_back({"arrow", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 return std::min(sdSegment(q, {44.f, 22.f}, {88.f, 64.f}, 10.f),
                                                 sdSegment(q, {88.f, 64.f}, {44.f, 106.f}, 10.f));
                             },
                             kWhite);
                     }});
        v.push_back({"back", 128, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 // The strokes of "arrow" mirrored about x = 64: 44 becomes 84 and
                                 // 88 becomes 40.
                                 return std::min(sdSegment(q, {84.f, 22.f}, {40.f, 64.f}, 10.f),
                                                 sdSegment(q, {40.f, 64.f}, {84.f, 106.f}, 10.f));
                             },
                             kWhite);
                     }});
        v.push_back({"crosshair", 128, 128, 0, 0, true, false, [](Paint& p) {
                         const vec4 shadow{0.f, 0.f, 0.f, 0.5f};
                         // grow widens each part alike, so the same shape serves twice: 2.5 pixels
                         // larger as a dark outline, then at its true size in white on top. The
                         // outline keeps the mark visible on bright backgrounds.
                         auto cross = [](vec2 q, float grow) {
                             float d = sdCircle(q, {64.f, 64.f}, 3.f + grow);
                             // The arms stop short of the middle: this one ends at 46 + 3 = 49
                             // with its round end, and the centre dot starts at 61.
                             d = std::min(d, sdSegment(q, {64.f, 10.f}, {64.f, 46.f}, 3.f + grow));
                             d = std::min(d, sdSegment(q, {64.f, 82.f}, {64.f, 118.f}, 3.f + grow));
                             d = std::min(d, sdSegment(q, {10.f, 64.f}, {46.f, 64.f}, 3.f + grow));
                             return std::min(d, sdSegment(q, {82.f, 64.f}, {118.f, 64.f}, 3.f + grow));
                         };
                         p.fill([&](vec2 q) { return cross(q, 2.5f); }, shadow);
                         p.fill([&](vec2 q) { return cross(q, 0.f); }, kWhite);
                     }});
        v.push_back({"hitmarker", 128, 128, 0, 0, true, false, [](Paint& p) {
                         // four short strokes on the diagonals, clear of the crosshair's centre
                         auto strokes = [](vec2 q, float grow) {
                             // Larger than any distance in the sprite, so the first stroke always
                             // replaces it.
                             float d = 1e9f;
                             for (const vec2 dir :
                                  {vec2(1.f, 1.f), vec2(-1.f, 1.f), vec2(1.f, -1.f), vec2(-1.f, -1.f)})
                                 d = std::min(d, sdSegment(q, vec2(64.f) + dir * 18.f,
                                                           vec2(64.f) + dir * 50.f, 4.f + grow));
                             return d;
                         };
                         p.fill([&](vec2 q) { return strokes(q, 2.5f); }, vec4(0.f, 0.f, 0.f, 0.5f));
                         p.fill([&](vec2 q) { return strokes(q, 0.f); }, kWhite);
                     }});
        v.push_back({"reticle", 512, 512, 0, 0, true, false, [](Paint& p) {
                         const vec4 ink{0.02f, 0.02f, 0.02f, 1.f};
                         const vec2 c{256.f, 256.f};
                         p.fill(
                             [&](vec2 q) {
                                 // thick outer posts, thin inner cross with a gap at the centre
                                 float d = std::min(sdSegment(q, {0.f, 256.f}, {150.f, 256.f}, 5.f),
                                                    sdSegment(q, {362.f, 256.f}, {512.f, 256.f}, 5.f));
                                 d = std::min(d, sdSegment(q, {256.f, 362.f}, {256.f, 512.f}, 5.f));
                                 d = std::min(d, sdSegment(q, {150.f, 256.f}, {244.f, 256.f}, 1.2f));
                                 d = std::min(d, sdSegment(q, {268.f, 256.f}, {362.f, 256.f}, 1.2f));
                                 // The upper arm is thin all the way to the edge; thick posts come
                                 // from the left, the right and below only.
                                 d = std::min(d, sdSegment(q, {256.f, 150.f}, {256.f, 244.f}, 1.2f));
                                 d = std::min(d, sdSegment(q, {256.f, 268.f}, {256.f, 362.f}, 1.2f));
                                 d = std::min(d, sdSegment(q, {256.f, 0.f}, {256.f, 150.f}, 1.2f));
                                 for (int i = 1; i <= 4; ++i) {  // mil-dots
                                     // Dots at 22, 44, 66 and 88 from the centre, all on the thin
                                     // lines, which reach out to 106.
                                     const float o = 22.f * i;
                                     d = std::min(d, sdCircle(q, c + vec2(o, 0.f), 2.6f));
                                     d = std::min(d, sdCircle(q, c - vec2(o, 0.f), 2.6f));
                                     d = std::min(d, sdCircle(q, c + vec2(0.f, o), 2.6f));
                                     d = std::min(d, sdCircle(q, c - vec2(0.f, o), 2.6f));
                                 }
                                 return d;
                             },
                             ink);
                         p.fill([&](vec2 q) { return sdCircle(q, c, 2.2f); }, vec4(0.95f, 0.1f, 0.08f, 1.f));
                     }});
        v.push_back({"scope", 512, 512, 0, 0, true, true, [](Paint& p) {
                         const vec2 c{256.f, 256.f};
                         // black outside the lens, a dark rim, soft darkening inside the edge
                         p.fillWith([&](vec2 q) { return -sdCircle(q, c, 236.f); },
                                    [](vec2) { return vec4(0, 0, 0, 1); });
                         p.fillWith([&](vec2 q) { return sdCircle(q, c, 238.f); },
                                    [&](vec2 q) {
                                        const float r = glm::length(q - c) / 238.f;
                                        // Darkening begins at 0.72 of the radius, about 171 pixels
                                        // out. Squaring makes the start gentle: at 0.86 a is 0.5
                                        // and the alpha 0.25 * 0.85 = 0.21, while at the edge it
                                        // is 0.85.
                                        const float a = std::clamp((r - 0.72f) / 0.28f, 0.f, 1.f);
                                        return vec4(0.f, 0.f, 0.f, a * a * 0.85f);
                                    });
                         p.fill([&](vec2 q) { return std::abs(sdCircle(q, c, 238.f)) - 3.f; },
                                vec4(0.05f, 0.05f, 0.05f, 1.f));
                         // The reticle: thick posts from the rim, a fine cross and mil-dots.
                         p.fill(
                             [&](vec2 q) {
                                 // The posts start at 18, which is 256 - 238, so they grow out of
                                 // the rim painted just before.
                                 float d = std::min(sdSegment(q, {18.f, 256.f}, {176.f, 256.f}, 3.2f),
                                                    sdSegment(q, {336.f, 256.f}, {494.f, 256.f}, 3.2f));
                                 d = std::min(d, sdSegment(q, {256.f, 336.f}, {256.f, 494.f}, 3.2f));
                                 d = std::min(d, sdSegment(q, {176.f, 256.f}, {250.f, 256.f}, 0.7f));
                                 d = std::min(d, sdSegment(q, {262.f, 256.f}, {336.f, 256.f}, 0.7f));
                                 d = std::min(d, sdSegment(q, {256.f, 176.f}, {256.f, 250.f}, 0.7f));
                                 d = std::min(d, sdSegment(q, {256.f, 262.f}, {256.f, 336.f}, 0.7f));
                                 d = std::min(d, sdSegment(q, {256.f, 18.f}, {256.f, 176.f}, 0.7f));
                                 for (int i = 1; i <= 3; ++i) {
                                     const float o = 20.f * i;
                                     d = std::min({d, sdCircle(q, c + vec2(o, 0.f), 1.6f),
                                                   sdCircle(q, c - vec2(o, 0.f), 1.6f),
                                                   sdCircle(q, c + vec2(0.f, o), 1.6f),
                                                   sdCircle(q, c - vec2(0.f, o), 1.6f)});
                                 }
                                 return d;
                             },
                             vec4(0.02f, 0.02f, 0.02f, 0.95f));
                         p.fill([&](vec2 q) { return sdCircle(q, c, 1.6f); }, vec4(0.9f, 0.1f, 0.08f, 1.f));
                     }});
        v.push_back({"vignette", 256, 256, 0, 0, false, false, [](Paint& p) {
                         p.fillWith([](vec2) { return -1.f; },
                                    [](vec2 q) {
                                        // r is 1 at the middle of each side and about 1.41 in the
                                        // corners. The alpha at full size is therefore 0.5 * 0.9 =
                                        // 0.45 at the sides and about 0.86 in the corners, with
                                        // nothing drawn inside r = 0.55.
                                        const float r = glm::length((q - vec2(128.f)) / 128.f);
                                        const float a = std::clamp((r - 0.55f) / 0.9f, 0.f, 1.f);
                                        return vec4(0.f, 0.f, 0.f, a * 0.9f);
                                    });
                     }});
        v.push_back({"zoomring", 512, 512, 0, 0, true, false, [](Paint& p) {
                         const vec2 c{256.f, 256.f};
                         // The dial covers radii 222 to 250, and the ticks below, which run from
                         // 224 or 230 to 246, stay within it.
                         p.fill([&](vec2 q) { return std::abs(sdCircle(q, c, 236.f)) - 14.f; },
                                vec4(0.1f, 0.1f, 0.11f, 0.88f));
                         p.fill(
                             [&](vec2 q) {
                                 // ticks around the ring, a longer one every fifth
                                 const vec2 d = q - c;
                                 const float ang = std::atan2(d.y, d.x);
                                 const float step = 3.14159265f * 2.f / 72.f;
                                 // The angle is rounded to the nearest of 72 ticks, 5 degrees
                                 // apart, so one distance is worked out per pixel instead of 72. A
                                 // pixel at 0.2 radians gives 0.2 / 0.0873 = 2.29, so it is
                                 // measured against tick 2.
                                 const float k = std::round(ang / step);
                                 const float a = k * step;
                                 // Every sixth tick is long, which puts one at each 30 degrees.
                                 // abs is needed because atan2 gives negative angles for the upper
                                 // half.
                                 const bool major = static_cast<int>(std::abs(k)) % 6 == 0;
                                 const vec2 dir{std::cos(a), std::sin(a)};
                                 return sdSegment(q, c + dir * (major ? 224.f : 230.f), c + dir * 246.f,
                                                  major ? 2.4f : 1.3f);
                             },
                             vec4(0.9f, 0.9f, 0.88f, 1.f));
                         p.fill(
                             [&](vec2 q) {
                                 return sdRoundBox(q, {256.f, 14.f}, {9.f, 14.f}, 4.f);
                             },
                             vec4(0.98f, 0.72f, 0.12f, 1.f));
                     }});
        v.push_back({"bullet", 64, 128, 0, 0, true, false, [](Paint& p) {
                         p.fill(
                             [](vec2 q) {
                                 return sdRoundBox(q, {32.f, 84.f}, {14.f, 38.f}, 3.f);
                             },
                             vec4(0.85f, 0.62f, 0.2f, 1.f));
                         p.fill(
                             [](vec2 q) {
                                 return std::max(
                                     sdCircle(q, {32.f, 52.f}, 14.f),
                                     sdPolygon(q, {{18.f, 52.f}, {32.f, 6.f}, {46.f, 52.f}}) - 2.f);
                             },
                             vec4(0.72f, 0.45f, 0.25f, 1.f));
                         p.fill(
                             [](vec2 q) {
                                 // The base is 2 pixels wider than the body on each side and is
                                 // painted over its foot, from y = 114 to 122.
                                 return sdRoundBox(q, {32.f, 118.f}, {16.f, 4.f}, 1.f);
                             },
                             vec4(0.7f, 0.5f, 0.15f, 1.f));
                         p.fill(
                             [](vec2 q) {
                                 return sdRoundBox(q, {26.f, 84.f}, {3.f, 34.f}, 2.f);
                             },
                             vec4(1.f, 1.f, 1.f, 0.3f));
                     }});
        v.push_back({"gradient", 8, 64, 0, 0, false, false, [](Paint& p) {
                         p.fillWith([](vec2) { return -1.f; },
                                    [](vec2 q) { return vec4(1.f, 1.f, 1.f, 1.f - q.y / 64.f); });
                     }});
        for (int g = 0; g < 6; ++g) {
            static const char* keys[] = {"gun0", "gun1", "gun2", "gun3", "gun4", "gun5"};
            // g is captured by value because the painter is called long after this loop has ended.
            v.push_back({keys[g], 256, 128, 0, 0, true, false, [g](Paint& p) { gunSilhouette(p, g); }});
        }
        return v;
    }();
    return d;
}

// Other spellings the scenes may use for the same sprites.
const std::vector<std::pair<const char*, const char*>>& aliases() {
    static const std::vector<std::pair<const char*, const char*>> a{
        {"rect", "white"},          {"box", "panel"},         {"roundedpanel", "panel"},
        {"roundrect", "rounded"},   {"frame", "panel"},       {"window", "panel"},
        {"dialog", "panel"},        {"card", "panel"},        {"btn", "button"},
        {"buttonround", "button"},  {"bar", "pill"},          {"fill", "pill"},
        {"track", "pill"},          {"slider", "pill"},       {"sliderfill", "pill"},
        {"sliderhandle", "circle"}, {"handle", "circle"},     {"knob", "circle"},
        {"dot", "circle"},          {"joystick", "circle"},   {"stick", "circle"},
        {"outline", "ring"},        {"cash", "coin"},         {"money", "coin"},
        {"currency", "coin"},       {"locked", "lock"},       {"padlock", "lock"},
        {"medal", "badge"},         {"shield", "badge"},      {"health", "heart"},
        {"tick", "check"},          {"ok", "check"},          {"x", "close"},
        {"cross", "close"},         {"next", "arrow"},        {"right", "arrow"},
        {"left", "back"},           {"aim", "crosshair"},     {"scopereticle", "reticle"},
        {"scopeoverlay", "scope"},  {"sniperscope", "scope"}, {"scopecircle", "scope"},
        {"lens", "scope"},          {"zoom", "zoomring"},     {"zoomrotate", "zoomring"},
        {"ringzoom", "zoomring"},   {"dial", "zoomring"},     {"ammo", "bullet"},
        {"shade", "gradient"},      {"gun", "gun0"},          {"rifle", "gun0"},
        {"sniper", "gun0"},
    };
    return a;
}

// Keeps letters and digits only, in lower case: "Level_Lock 2" becomes "levellock2". The casts to
// unsigned char are required, since the character functions are undefined for negative values. A
// name made of punctuation alone comes out empty.
std::string normalise(std::string_view s) {
    std::string out;
    for (char ch : s)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Which parts of a painted sprite are fully opaque or fully clear.
void analyse(const Paint& p, const Def& d, Sprite& s) {
    auto alpha = [&](int x, int y) { return p.px[static_cast<std::size_t>(y) * p.w + x].a; };
    auto opaqueIn = [&](int x0, int y0, int x1, int y1) {
        // The limit of 0.999 rather than 1 allows for float rounding in the compositing.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (alpha(x, y) < 0.999f) return false;
        return true;
    };
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (glm::any(glm::lessThan(p.px[static_cast<std::size_t>(y) * p.w + x], vec4(0.999f))))
                    return false;
        return true;
    };
    s.opaque = opaqueIn(0, 0, p.w, p.h);
    s.flat = whiteIn(0, 0, p.w, p.h);
    s.ramp = std::string_view(d.key) == "gradient";
    if (d.border > 0.f) {
        // The border in actual pixels, rounded up, plus one pixel to keep clear of the smoothed
        // edge. A 64 pixel panel with border 24 gives b = 25 and tests pixels 25 to 38.
        const int b = static_cast<int>(std::ceil(d.border / p.k)) + 1;
        // If the borders meet there is no centre to test and both flags are false: "pill" gives b
        // = 32, and 64 is not less than 64.
        s.opaqueCentre = b * 2 < p.w && b * 2 < p.h && opaqueIn(b, b, p.w - b, p.h - b);
        s.flatCentre = b * 2 < p.w && b * 2 < p.h && whiteIn(b, b, p.w - b, p.h - b);
    }
    // The radii below are measured from the centre of a square, and an opaque sprite has no clear
    // area to leave out. Scope sprites keep their default radii.
    if (d.scope || p.w != p.h || s.opaque) return;
    // Round sprites (rings, dials): the clear middle and corners need no drawing.
    const float c = p.w * 0.5f;
    // Starts with the bounds crossed over, so a sprite without visible pixels is recognised
    // further down and keeps its defaults.
    float inner = c, outer = 0.f;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (alpha(x, y) <= 0.002f) continue;
            const float r = std::hypot(x + 0.5f - c, y + 0.5f - c);
            // One pixel is added on both sides so that smoothed edges are not cut off.
            inner = std::min(inner, r - 1.f);
            outer = std::max(outer, r + 1.f);
        }
    if (outer <= inner) return;
    // Radii are fractions of the half-width, so they hold at every texture limit. The full-size
    // "ring" gives about 0.76 and 0.99. A filled circle gives a negative inner value, raised to 0;
    // the cap of 1.5 still takes in the corners, at 1.41.
    s.ringInner = std::max(0.f, inner / c);
    s.ringOuter = std::min(1.5f, outer / c);
}

}  // namespace

// The painted sprites only, in index order; pictures are not listed.
const std::vector<std::string>& SpriteAtlas::names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (const Def& d : defs()) v.push_back(d.key);
        return v;
    }();
    return n;
}

// Adds a picture or replaces the one whose normalised name is the same, which keeps its place and
// so its index. rgba must hold w * h * 4 bytes, because build() reads it by those sizes without a
// check of its own.
void SpriteAtlas::setPicture(const std::string& name, int w, int h, std::vector<unsigned char> rgba) {
    const std::string key = normalise(name);
    auto it =
        std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.key == key; });
    if (it == pictures_.end()) it = pictures_.insert(pictures_.end(), Picture{key, 0, 0, {}});
    it->w = w;
    it->h = h;
    it->rgba = std::move(rgba);
    dirty_ = true;
}

bool SpriteAtlas::hasPicture(const std::string& name) const {
    const std::string key = normalise(name);
    return std::any_of(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.key == key; });
}

void SpriteAtlas::build(int textureLimit) {
    textureLimit = std::clamp(textureLimit, 0, 3);
    limit_ = textureLimit;
    dirty_ = false;
    // Remembered answers are dropped, since a name that led to a painted sprite may now belong to
    // a picture.
    cache_.clear();
    std::vector<Paint> paints;
    paints.reserve(defs().size() + pictures_.size());
    for (const Def& d : defs()) {
        // Painted in the order of defs(), so that paints, at and sprites_ can all be read with the
        // same index.
        paints.emplace_back(d.w, d.h, textureLimit);
        d.draw(paints.back());
    }
    // Pictures after the painted sprites, boxed down to the texture limit.
    for (const Picture& pic : pictures_) {
        Paint& p = paints.emplace_back(pic.w, pic.h, textureLimit);
        // How many source pixels go into one atlas pixel along each axis. A 256 pixel wide picture
        // at limit 1 becomes 128, so step is 2 and four pixels are averaged.
        const int step = std::max(1, pic.w / p.w);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                vec4 sum(0.f);
                for (int j = 0; j < step; ++j)
                    for (int i = 0; i < step; ++i) {
                        // Clamping repeats the last column or row where a block would pass the
                        // end. A 3 x 3 picture is raised to 4 x 4 with step 1, and its fourth
                        // column reads source column 2 again.
                        const int sx = std::min(pic.w - 1, x * step + i),
                                  sy = std::min(pic.h - 1, y * step + j);
                        const unsigned char* c = &pic.rgba[(static_cast<std::size_t>(sy) * pic.w + sx) * 4];
                        sum += vec4(c[0], c[1], c[2], c[3]) / 255.f;
                    }
                p.px[static_cast<std::size_t>(y) * p.w + x] = sum / static_cast<float>(step * step);
            }
    }
    // Shelf packing, tallest first; 2 px gutters keep filtering inside each sprite.
    std::vector<std::size_t> order(paints.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices, not the paints, so the numbering survives. Within a shelf the first sprite is
    // then the tallest, and the stable sort gives equal heights the same layout on every build.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return paints[a].h > paints[b].h; });
    // The width halves along with the sprites: 1024, 512, 256 or 128.
    atlasW_ = std::max(64, 1024 >> textureLimit);
    int x = 2, y = 2, rowH = 0;
    std::vector<std::pair<int, int>> at(paints.size());
    for (std::size_t i : order) {
        // Opens a new shelf when the sprite and its gutter no longer fit. At full size a 512 pixel
        // sprite moves x from 2 to 516, and a second one would need 516 + 512 + 2 = 1030, more
        // than 1024, so it starts the next shelf.
        if (x + paints[i].w + 2 > atlasW_) {
            x = 2;
            y += rowH + 2;
            rowH = 0;
        }
        at[i] = {x, y};
        x += paints[i].w + 2;
        rowH = std::max(rowH, paints[i].h);
    }
    // Doubling from 4 keeps the height a power of two; rowH adds the last shelf, which y does not
    // include yet.
    atlasH_ = 4;
    while (atlasH_ < y + rowH + 2) atlasH_ *= 2;
    // Zero filling leaves the gutters fully transparent.
    pixels_.assign(static_cast<std::size_t>(atlasW_) * atlasH_ * 4, 0);
    sprites_.clear();
    for (std::size_t i = 0; i < paints.size(); ++i) {
        const Paint& p = paints[i];
        const auto [px, py] = at[i];
        for (int r = 0; r < p.h; ++r)
            for (int c = 0; c < p.w; ++c) {
                const vec4 v = glm::clamp(p.px[static_cast<std::size_t>(r) * p.w + c], 0.f, 1.f);
                unsigned char* o = &pixels_[(static_cast<std::size_t>(py + r) * atlasW_ + px + c) * 4];
                // Rounds to the nearest step instead of cutting off, so 0.5 becomes 128.
                for (int k = 0; k < 4; ++k) o[k] = static_cast<unsigned char>(std::lround(v[k] * 255.f));
            }
        // Indices past the painted sprites are pictures. They skip analyse() and have no border,
        // so their other fields keep the defaults of Sprite.
        if (i >= defs().size()) {
            const Picture& pic = pictures_[i - defs().size()];
            Sprite s;
            s.u0 = (px + 0.5f) / atlasW_;
            s.v0 = (py + 0.5f) / atlasH_;
            s.u1 = (px + p.w - 0.5f) / atlasW_;
            s.v1 = (py + p.h - 0.5f) / atlasH_;
            s.aspect = static_cast<float>(pic.w) / static_cast<float>(pic.h);
            s.keepAspect = true;
            sprites_.push_back(s);
            continue;
        }
        const Def& d = defs()[i];
        Sprite s;
        // Half a texel in, so filtering never reaches the gutter; plain
        // rectangles sample the middle texel only, so their edges never blur.
        const float inset = d.w <= 8 ? 0.5f * p.w - 0.5f : 0.5f;
        // For "white" at full size the inset is 3.5, so the span runs from 3.5 to 4.5, a single
        // texel wide.
        s.u0 = (px + inset) / atlasW_;
        s.v0 = (py + inset) / atlasH_;
        s.u1 = (px + p.w - inset) / atlasW_;
        s.v1 = (py + p.h - inset) / atlasH_;
        // Taken from the design size, since the 4 pixel floor can change the proportions of the
        // reduced image.
        s.aspect = static_cast<float>(d.w) / d.h;
        // A fraction of the sprite's width, so it does not depend on the texture limit: 24 of 64
        // is 0.375.
        s.borderUV = d.border > 0 ? d.border / d.w : 0.f;
        s.borderUnits = d.borderUnits;
        s.keepAspect = d.keepAspect;
        s.scope = d.scope;
        analyse(p, d, s);
        sprites_.push_back(s);
    }
}

// Turns a name into an index, trying the loosest rules last: picture, exact key, alias, numbered
// gun, then a known word inside the name. It fills cache_ although it is const, so two threads
// must not call it at the same time.
int SpriteAtlas::resolve(const std::string& name) const {
    if (name.empty()) return 0;
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    const std::string n = normalise(name);
    int found = -1;
    // A picture under this name (built into the atlas) wins over a painted sprite.
    for (std::size_t k = 0; k < pictures_.size(); ++k)
        if (pictures_[k].key == n && defs().size() + k < sprites_.size()) {
            found = static_cast<int>(defs().size() + k);
            cache_.emplace(name, found);
            return found;
        }
    auto byName = [&](std::string_view key) {
        for (std::size_t i = 0; i < defs().size(); ++i)
            if (key == defs()[i].key) return static_cast<int>(i);
        return -1;
    };
    found = byName(n);
    if (found < 0)
        for (const auto& [alias, key] : aliases())
            if (n == alias) found = byName(key);
    // Gun numbers beyond the six painted ones wrap around by their last digit: "gun8" becomes
    // "gun2", and "gun12" does too.
    if (found < 0 && n.size() > 3 && n.compare(0, 3, "gun") == 0 &&
        std::isdigit(static_cast<unsigned char>(n.back())))
        found = byName(std::string("gun") + static_cast<char>('0' + (n.back() - '0') % 6));
    // Longer names that contain a known one ("levellock", "coinicon").
    if (found < 0)
        for (const char* key :
             {"zoomring", "scope", "reticle", "hitmarker", "crosshair", "vignette", "lock", "coin", "star",
              "badge", "heart", "button", "panel", "circle", "ring", "bullet", "gun", "arrow"})
            if (n.find(key) != std::string::npos) {
                // The first word of the list found in the name wins, so longer words stand before
                // those they contain: "zoomring" before "ring". "gun" is no key of its own, hence
                // the change to "gun0".
                found = byName(std::string(key) == "gun" ? "gun0" : key);
                break;
            }
    // Unknown names are remembered as well, so the full search runs once for each spelling between
    // builds.
    if (found < 0) found = 0;
    cache_.emplace(name, found);
    return found;
}

// The reference points into sprites_, which build() empties and refills, so it must not be kept
// across a build().
const Sprite& SpriteAtlas::find(const std::string& name) const {
    return sprites_[static_cast<std::size_t>(resolve(name))];
}

// Compares the key exactly, with no normalising, aliases or pictures, and falls back to "white".
const Sprite& SpriteAtlas::byKey(std::string_view key) const {
    for (std::size_t i = 0; i < defs().size(); ++i)
        if (key == defs()[i].key) return sprites_[i];
    return sprites_[0];
}

// Tells a real match from the fallback by its index, so "white" and its alias "rect" also give
// false unless a picture has that name.
bool SpriteAtlas::isKnown(const std::string& name) const {
    return !name.empty() && resolve(name) != 0;
}

}  // namespace vx::shell
