/*
 * Paints the tiling material textures on the CPU and uploads them as the layers of one GL texture
 * array. layers() holds the ordered table of names, repeat sizes and painters; fullPixels() runs
 * the painters once and keeps the result; init() averages that down to the wanted size and uploads
 * it, so a new texture limit repaints nothing. A layer's number is its position in the table, and
 * facade() and shopFront() compute numbers from that order, so entries cannot be moved freely.
 * init() needs a current GL context, while the name, layer and tiling lookups work without one.
 */
#include "app/Textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

namespace vx::shell {

namespace {

using glm::vec3;
using glm::vec4;

// ---- tiling noise -------------------------------------------------------------------

std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    // The casts come before the multiplications so that overflow wraps as unsigned arithmetic; in
    // signed ints it would be undefined.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps the low 24 bits, which a float holds exactly, and divides by 2^24 - 1, so both 0 and 1 can
// come out.
float rnd(int x, int y, std::uint32_t seed) {
    return static_cast<float>(hash2(x, y, seed) & 0xffffffu) / 16777215.f;
}

// Value noise with `period` lattice cells across the unit square, so it tiles.
// (u, v) stay within 0..1 here, which keeps the lattice indices non-negative.
float noise(float u, float v, int period, std::uint32_t seed) {
    const float x = u * period, y = v * period;
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const float fx = x - x0, fy = y - y0;
    // The modulo joins the last cell to the first: with period 4 and u = 0.9, x is 3.6, so x0 = 3
    // and x1 = 0. It also folds back coordinates above 1, which the plank and bark painters pass
    // in.
    const int x1 = (x0 + 1) % period, y1 = (y0 + 1) % period, xa = x0 % period, ya = y0 % period;
    // Smoothstep weights have zero slope at the lattice points, so no creases show along the cell
    // borders.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = rnd(xa, ya, seed), b = rnd(x1, ya, seed), c = rnd(xa, y1, seed), d = rnd(x1, y1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
// Sums octaves of noise, each with twice the cells and half the weight of the one before. Dividing
// by the summed weights (0.875 for three octaves) keeps the result within 0..1. Needs at least one
// octave, or it divides zero by zero.
float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    for (int o = 0; o < octaves; ++o) {
        // Doubling the period keeps it a whole number of cells, so every octave still tiles. The
        // shifted seed keeps the octaves from repeating one another's pattern.
        sum += noise(u, v, period << o, seed + static_cast<std::uint32_t>(o)) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// A texel: `rgb` tints the material (alpha 0) or replaces it (alpha 1).
vec4 tint(float k) {
    return {k, k, k, 0.f};
}
vec4 tint(vec3 k) {
    return {k, 0.f};
}
vec4 own(vec3 c) {
    return {c, 1.f};
}

// Painter: texel centre (u, v) in 0..1, v = 0 at the BOTTOM of the picture
// (the ground side of a wall), and the texel size in the same units.
using Painter = std::function<vec4(float u, float v, float texel)>;

// ---- facades: 8 columns x 8 floors a repeat ----------------------------------------

struct FacadeStyle {
    vec3 wall;         // tint of the wall
    float winX, winY;  // window half extents in the cell (fractions)
    float winBottom;   // lowest point of the window in the cell
    vec3 frame;        // window frame (own colour)
    vec3 glassDark, glassSky;
    float lit;  // share of lit windows
    int kind;   // 0 office glass bands, 1 flats with shutters, 2 brick, 3 stone
};

// Indexed by style, in the same order as the facade and shop names in layers(). winBottom + 2 *
// winY must stay below 1 for the window to fit its floor; the office style reaches 0.22 + 0.66 =
// 0.88.
const FacadeStyle kFacades[TextureLibrary::kFacadeStyles] = {
    {{0.95f, 0.95f, 0.96f},
     0.44f,
     0.33f,
     0.22f,
     {0.18f, 0.2f, 0.22f},
     {0.1f, 0.14f, 0.2f},
     {0.42f, 0.52f, 0.62f},
     0.1f,
     0},
    {{0.97f, 0.94f, 0.9f},
     0.22f,
     0.27f,
     0.3f,
     {0.85f, 0.84f, 0.8f},
     {0.12f, 0.13f, 0.15f},
     {0.35f, 0.4f, 0.46f},
     0.12f,
     1},
    {{0.9f, 0.72f, 0.62f},
     0.2f,
     0.26f,
     0.28f,
     {0.9f, 0.9f, 0.86f},
     {0.1f, 0.11f, 0.13f},
     {0.32f, 0.36f, 0.42f},
     0.14f,
     2},
    {{0.93f, 0.9f, 0.84f},
     0.17f,
     0.32f,
     0.2f,
     {0.3f, 0.24f, 0.18f},
     {0.1f, 0.1f, 0.12f},
     {0.3f, 0.34f, 0.4f},
     0.1f,
     3},
};

// Paints from back to front: wall, slab, shutters, sill, frame, glass. Each step overwrites `out`,
// so their order decides what covers what. The whole part of u * 8 and v * 8 picks the cell, the
// rest is the place inside it: u = 0.3 gives column 2, fx = 0.4.
vec4 facadeTexel(const FacadeStyle& st, float u, float v, float texel, int style) {
    const float cx = u * 8.f, cy = v * 8.f;
    const int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
    const float fx = cx - ix, fy = cy - iy;
    const auto seed = static_cast<std::uint32_t>(style * 31 + 7);
    // Wall: plaster grain, with courses for brick and blocks for stone.
    float wall = 0.9f + 0.1f * fbm(u, v, 16, 3, seed);
    if (st.kind == 2) {
        // The picture holds 96 courses, an even number, so the half-brick shift of the odd rows
        // carries on correctly when the picture repeats upwards.
        const float course = v * 8.f * 12.f;  // 12 courses a floor
        const int row = static_cast<int>(course);
        const float brick = u * 8.f * 4.f + (row % 2) * 0.5f;
        const bool mortar = course - row < 0.18f || brick - std::floor(brick) < 0.08f;
        wall = mortar ? 0.98f : 0.8f + 0.16f * rnd(static_cast<int>(brick), row, seed);
    } else if (st.kind == 3) {
        const float course = v * 8.f * 4.f;
        const int row = static_cast<int>(course);
        const float block = u * 8.f * 1.5f + (row % 2) * 0.5f;
        const bool joint = course - row < 0.06f || block - std::floor(block) < 0.03f;
        wall = joint ? 0.72f : 0.86f + 0.12f * rnd(static_cast<int>(block), row, seed);
    }
    vec4 out = tint(st.wall * wall);
    // Floor slab under each floor.
    if (fy < 0.07f) out = tint(st.wall * (st.kind == 0 ? 0.7f : 0.82f));
    // dx is the distance from the window's middle line and dy the height above its lower edge,
    // both in fractions of a cell.
    const float dx = std::abs(fx - 0.5f), dy = fy - st.winBottom;
    const float winH = st.winY * 2.f;
    // A cell is an eighth of the picture, so texel * 8 is one texel in cell units. The frame area
    // is the glass grown by that much and includes the glass itself, which is why the glass is
    // painted after it.
    const bool inFrame = dx < st.winX + texel * 8.f && dy > -texel * 8.f && dy < winH + texel * 8.f;
    const bool inGlass = dx < st.winX && dy > 0.f && dy < winH;
    if (st.kind == 1 && !inFrame && dx < st.winX * 1.9f && dy > 0.f && dy < winH) {
        // Shutters beside the window, painted a colour of the building's own.
        static const vec3 kShutter[] = {{0.25f, 0.4f, 0.3f}, {0.5f, 0.3f, 0.2f}, {0.3f, 0.35f, 0.5f}};
        // Hashing the cell gives each window its own pick of the three colours, the same one in
        // every repeat of the picture.
        const vec3 c = kShutter[hash2(ix, iy, seed) % 3];
        out = own(c * (0.85f + 0.15f * std::sin(fy * 60.f)));
    }
    // Painted before the frame, which then covers the sill's topmost texel.
    if (st.kind != 0 && dy < 0.f && dy > -0.06f && dx < st.winX + 0.05f) out = tint(st.wall * 0.7f);  // sill
    if (inFrame) out = own(st.frame);
    if (inGlass) {
        // One random value per window decides everything about it: below st.lit it is lit, above
        // 0.8 it has a blind. The lit shares go up to 0.14, so no window gets both.
        const float r = rnd(ix, iy, seed + 5u);
        const float reflect = std::clamp(dy / winH, 0.f, 1.f);
        // The share of sky colour runs from 0.25 at the bottom of the pane to between 0.58 and 0.8
        // at the top, depending on r.
        vec3 glass = glm::mix(st.glassDark, st.glassSky, 0.25f + 0.55f * reflect * (0.6f + 0.4f * r));
        if (r < st.lit) glass = vec3(0.85f, 0.74f, 0.45f) * (0.8f + 0.2f * reflect);
        if (r > 0.8f && dy / winH > 0.55f) glass *= 0.6f;  // a drawn blind
        // A mullion in office bands and a cross in the others.
        const bool bar =
            std::abs(fx - 0.5f) < texel * 6.f || (st.kind != 0 && std::abs(dy - winH * 0.62f) < texel * 6.f);
        // At 256 texels the limit of texel * 6 is 0.023 of a cell. Texel centres lie 0.016 and
        // 0.047 from the middle, so the upright bar comes out two texels wide.
        out = own(bar ? st.frame : glass);
    }
    return out;
}

// Ground floor: shop windows, doors and awnings (the bottom eighth of the picture).
vec4 shopTexel(const FacadeStyle& st, float u, float v, float texel, int style) {
    // Works upwards through bands of fy with early returns. The floor number is not used: doors,
    // awnings and goods depend on the column and fy, so all eight bands show the same front and
    // differ only in the grain of the wall.
    const float cx = u * 8.f, cy = v * 8.f;
    const int ix = static_cast<int>(cx);
    const float fx = cx - ix, fy = cy - std::floor(cy);
    const auto seed = static_cast<std::uint32_t>(style * 17 + 3);
    vec4 out = tint(st.wall * (0.78f + 0.1f * fbm(u, v, 16, 2, seed)));
    if (fy < 0.06f) return tint(0.55f);  // plinth
    // Each column has a one in four chance of a door, so the number of doors varies with the
    // style's seed.
    const bool door = hash2(ix, 0, seed) % 4 == 0;
    static const vec3 kAwning[] = {
        {0.7f, 0.15f, 0.12f}, {0.12f, 0.4f, 0.22f}, {0.15f, 0.25f, 0.55f}, {0.8f, 0.6f, 0.15f}};
    // Halving the column gives two neighbouring cells one awning colour, as if they were one shop.
    const vec3 awning = kAwning[hash2(ix / 2, 1, seed) % 4];
    if (fy > 0.8f && fy < 0.95f) {
        const bool stripe = static_cast<int>(fx * 8.f) % 2 == 0;
        return own(stripe ? awning : glm::mix(awning, vec3(0.92f), 0.7f));
    }
    if (fy > 0.72f && fy <= 0.8f) return own(vec3(0.15f, 0.15f, 0.16f));  // sign board
    const float edge = texel * 8.f;
    if (door) {
        if (std::abs(fx - 0.5f) < 0.2f && fy < 0.68f)
            return own(std::abs(fx - 0.5f) > 0.2f - edge || fy > 0.68f - edge ? vec3(0.2f)
                                                                              : vec3(0.28f, 0.2f, 0.14f));
        return out;
    }
    // Door cells have returned by now, so the pane can take almost the whole width of the cell.
    if (fx > 0.07f && fx < 0.93f && fy > 0.14f && fy < 0.7f) {
        const bool frame = fx < 0.07f + edge || fx > 0.93f - edge || fy < 0.14f + edge || fy > 0.7f - edge;
        if (frame) return own(vec3(0.18f));
        // Goods behind the glass: blocks of colour low down.
        const float r = rnd(static_cast<int>(fx * 6.f) + ix * 7, static_cast<int>(fy * 4.f), seed);
        // The glass goes from fully dark at the sill (fy = 0.14) to 70 % sky colour at the top (fy
        // = 0.7).
        vec3 c = glm::mix(st.glassDark, st.glassSky, (fy - 0.14f) / 0.56f * 0.7f);
        // The blocks are a sixth of a cell wide and a quarter high. Columns within a cell run 0..5
        // and cells are 7 apart in the hash input, so no two cells share a block.
        if (fy < 0.4f && r > 0.45f) c = glm::mix(c, vec3(0.6f * r, 0.45f, 0.3f + 0.3f * r), 0.5f);
        return own(c);
    }
    return out;
}

// ---- country walls: plaster with shutters, barn planks, corrugated sheds -------------
// The same repeat as a facade (8 cells x 8 floors); `ground` paints the ground
// floor band (the bottom eighth), where doors are.

enum class Rural { Plaster, Planks, Shed };

// Paints the bare wall first, then returns as soon as a door, window or shutter covers the texel.
// Results from tint() keep the material's colour, those from own() replace it.
vec4 ruralTexel(Rural kind, float u, float v, float texel, bool ground) {
    const float cx = u * 8.f, cy = v * 8.f;
    const int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
    const float fx = cx - ix, fy = cy - iy;
    // Both the ground and the upper picture of a kind use this seed, so hashes that leave out the
    // floor agree between them.
    const auto seed = static_cast<std::uint32_t>(static_cast<int>(kind) * 13 + 401);
    const float edge = texel * 8.f;
    vec4 out;
    if (kind == Rural::Planks) {
        const float board = u * 8.f * 5.f;
        const int b = static_cast<int>(board);
        // Scaling u up and v down draws the noise out into long upright grain. The offset by board
        // number gives each board a different piece of it.
        const float grain = fbm(u * 4.f + b * 0.37f, v * 0.5f, 4, 2, seed);
        out =
            board - b < 0.07f ? tint(0.5f) : tint((0.74f + 0.2f * grain) * (0.9f + 0.1f * rnd(b, iy, seed)));
    } else if (kind == Rural::Shed) {
        // 14 whole waves a cell, so the corrugation meets itself at the picture's edge.
        const float wave = 0.5f + 0.5f * std::sin(u * 8.f * 14.f * 2.f * 3.14159265f);
        const float rust = fbm(u, v, 8, 3, seed);
        vec3 c(0.8f + 0.18f * wave);
        if (rust > 0.64f) c *= vec3(0.92f, 0.76f, 0.62f);
        out = tint(c);
    } else {
        out = tint(0.86f + 0.12f * fbm(u, v, 16, 3, seed));
        if (fy < 0.05f && !ground) out = tint(0.8f);
    }
    const vec3 wood{0.32f, 0.24f, 0.17f}, glass{0.12f, 0.14f, 0.17f};
    if (ground) {
        if (kind == Rural::Planks) {
            // A wide double door across two cells of every four, braced with an X.
            if ((ix % 4 == 1 || ix % 4 == 2) && fy < 0.9f) {
                // Mirrors the second cell, so dx is 0 at the outer posts and 1 where the two
                // leaves meet. The braces therefore rise from the outer bottom corners to the
                // middle: at fx = 0.5 in the first cell the brace is at fy = 0.45.
                const float dx = ix % 4 == 1 ? fx : 1.f - fx;
                const float diag = std::abs(dx - fy / 0.9f);
                if (dx < 0.06f || fy > 0.84f || diag < 0.05f) return own(vec3(0.85f, 0.82f, 0.74f));
                // Going through vec3 drops the alpha and tint() sets it to 0 again, so the leaf
                // stays the wall's planks, only darker.
                return tint(glm::vec3(out) * 0.8f);
            }
            return out;
        }
        if (kind == Rural::Shed) {
            // Columns 1, 4 and 7 get a roller door, three to a picture.
            if (ix % 3 == 1 && fx > 0.08f && fx < 0.92f && fy < 0.86f) {
                // 24 slats a floor, the lowest 15 % of each darkened as its shadow line.
                const float slat = std::fmod(fy * 24.f, 1.f);
                return own(vec3(0.55f, 0.56f, 0.55f) * (slat < 0.15f ? 0.7f : 1.f));
            }
            return out;
        }
        // Plaster: a door in some cells, small windows in the others.
        if (hash2(ix, 3, seed) % 5 == 0) {
            if (std::abs(fx - 0.5f) < 0.2f && fy < 0.75f)
                return own(std::abs(fx - 0.5f) > 0.2f - edge || fy > 0.75f - edge ? vec3(0.25f) : wood);
            return out;
        }
    }
    // Ground bands of planks and sheds have returned above, so only a plaster cell without a door
    // gets here with `ground` set. Hay doors fall in columns 2 and 6 on floors 1 and 5, counted
    // from 0.
    if (kind == Rural::Planks) {
        // A hay door high in one cell of four, on the top floor of the repeat.
        if (!ground && iy % 4 == 1 && ix % 4 == 2 && std::abs(fx - 0.5f) < 0.25f && fy > 0.2f && fy < 0.85f)
            return own(std::abs(fx - 0.5f) > 0.22f || fy > 0.82f ? vec3(0.85f, 0.82f, 0.74f)
                                                                 : vec3(0.2f, 0.15f, 0.1f));
        return out;
    }
    if (kind == Rural::Shed) {
        if (!ground && ix % 2 == 0 && fy > 0.55f && fy < 0.8f && fx > 0.1f && fx < 0.9f)
            return own(fy < 0.55f + edge || fy > 0.8f - edge ? vec3(0.3f) : vec3(0.25f, 0.3f, 0.34f));
        return out;
    }
    // A shuttered window in most cells.
    if (!ground && hash2(ix, iy, seed) % 4 == 0) return out;
    // `lo` and `hi` bound the window within the floor. Ground floor windows are slightly shorter,
    // 0.42 of a floor against 0.5.
    const float dx = std::abs(fx - 0.5f), lo = ground ? 0.3f : 0.28f, hi = ground ? 0.72f : 0.78f;
    if (fy > lo && fy < hi) {
        if (dx < 0.16f) {
            const bool frame =
                dx > 0.16f - edge || fy < lo + edge || fy > hi - edge || std::abs(fx - 0.5f) < texel * 5.f;
            // The glass brightens with height, up to 1 + 0.8 * 0.5 = 1.4 times its colour at the
            // top of an upper window.
            return own(frame ? vec3(0.9f, 0.88f, 0.84f) : glass * (1.f + 0.8f * (fy - lo)));
        }
        if (dx < 0.3f) {
            static const vec3 kShutter[] = {
                {0.24f, 0.38f, 0.26f}, {0.45f, 0.25f, 0.18f}, {0.28f, 0.34f, 0.48f}};
            // Columns 0-2, 3-5 and 6-7 share a shutter colour. The floor is not hashed, so the
            // ground floor picture matches the one above it.
            const vec3 c = kShutter[hash2(ix / 3, 7, seed) % 3];
            return own(c * (0.85f + 0.15f * std::sin(fy * 70.f)));
        }
    }
    // Reaches to 0.32, just past the shutters' 0.3, so the sill underlines the whole window.
    if (fy > lo - 0.05f && fy <= lo && dx < 0.32f) return tint(0.7f);  // sill
    return out;
}

// ---- the layers -------------------------------------------------------------------

struct LayerDef {
    // A view, not a copy: it must point at text that lasts as long as the table, as the literals
    // in layers() do.
    std::string_view name;
    // Size of surface covered by one repeat of the picture.
    TextureLibrary::Tiling tiling;
    Painter paint;
};

// Built on first use and unchanged afterwards. The index of an entry is its layer in the texture
// array and in fullPixels().
const std::vector<LayerDef>& layers() {
    static const std::vector<LayerDef> defs = [] {
        std::vector<LayerDef> d;
        // Must stay first: layer() returns 0 for empty and unknown names, and a tint of 1 leaves
        // the material's colour as it is.
        d.push_back({"white", {4.f, 4.f}, [](float, float, float) { return tint(1.f); }});
        // Adds each style's facade and then its shop front, giving layers 1 + 2s and 2 + 2s.
        // facade() and shopFront() depend on exactly this pairing.
        for (int s = 0; s < TextureLibrary::kFacadeStyles; ++s) {
            static constexpr std::string_view kFacadeNames[] = {"facade_office", "facade_flats",
                                                                "facade_brick", "facade_stone"};
            static constexpr std::string_view kShopNames[] = {"shop_office", "shop_flats", "shop_brick",
                                                              "shop_stone"};
            // Cells get wider with the style: 2.8 for the first, 3.7 for the last, so a repeat
            // spans 22.4 to 29.6.
            const float cell = 2.8f + 0.3f * s, floorH = 3.3f;
            // `s` is captured by value because the painter is called long after the loop has
            // ended.
            d.push_back({kFacadeNames[s], {cell * 8.f, floorH * 8.f}, [s](float u, float v, float t) {
                             return facadeTexel(kFacades[s], u, v, t, s);
                         }});
            d.push_back({kShopNames[s], {cell * 8.f, floorH * 8.f}, [s](float u, float v, float t) {
                             return shopTexel(kFacades[s], u, v, t, s);
                         }});
        }
        static constexpr std::string_view kRuralNames[] = {"facade_plaster", "door_plaster", "facade_planks",
                                                           "door_planks",    "facade_shed",  "door_shed"};
        for (int k = 0; k < 3; ++k) {
            // The cast relies on the order of Rural matching the name pairs in kRuralNames: 0
            // plaster, 1 planks, 2 shed.
            const auto kind = static_cast<Rural>(k);
            const TextureLibrary::Tiling t{2.6f * 8.f, 3.f * 8.f};
            d.push_back({kRuralNames[k * 2], t,
                         [kind](float u, float v, float x) { return ruralTexel(kind, u, v, x, false); }});
            d.push_back({kRuralNames[k * 2 + 1], t,
                         [kind](float u, float v, float x) { return ruralTexel(kind, u, v, x, true); }});
        }
        d.push_back({"grass", {9.f, 9.f}, [](float u, float v, float) {
                         // At the full size of 256 the factor 256 gives every texel its own random
                         // value, a fine grain over the broad patches of n.
                         const float n = fbm(u, v, 4, 4, 11u), fine = rnd(static_cast<int>(u * 256.f),
                                                                          static_cast<int>(v * 256.f), 12u);
                         return tint(vec3(0.78f + 0.18f * n, 0.82f + 0.16f * n, 0.74f + 0.14f * n) *
                                     (0.92f + 0.08f * fine));
                     }});
        d.push_back({"dirt", {7.f, 7.f}, [](float u, float v, float) {
                         const float n = fbm(u, v, 4, 4, 21u);
                         // 128 steps over 256 texels make pebbles of 2 x 2 texels, and about 7 %
                         // of them pass the 0.93 threshold.
                         const float pebble =
                             rnd(static_cast<int>(u * 128.f), static_cast<int>(v * 128.f), 22u);
                         return tint(vec3(0.8f + 0.18f * n) * (pebble > 0.93f ? 0.8f : 1.f));
                     }});
        d.push_back(
            {"asphalt", {6.f, 6.f}, [](float u, float v, float) {
                 const float n = fbm(u, v, 8, 3, 31u);
                 const float grain = rnd(static_cast<int>(u * 256.f), static_cast<int>(v * 256.f), 32u);
                 // The wide, two-cell noise darkens by at most 8 %, and smoothstep fades the edges
                 // of the patches.
                 const float patch =
                     1.f - 0.08f * glm::smoothstep(0.55f, 0.7f, fbm(u, v, 2, 2, 33u));  // soft repairs
                 return tint((0.84f + 0.1f * n + 0.06f * grain) * patch);
             }});
        d.push_back({"concrete", {4.f, 4.f}, [](float u, float v, float) {
                         const float n = fbm(u, v, 8, 3, 41u);
                         // Two slabs each way per repeat. The limit of 0.01 takes in only the
                         // first texel centre of a slab (0.0039, the next being 0.0117), so joints
                         // are one texel wide.
                         const bool joint =
                             std::fmod(u * 2.f, 1.f) < 0.01f || std::fmod(v * 2.f, 1.f) < 0.01f;
                         return tint(joint ? 0.7f : 0.86f + 0.12f * n);
                     }});
        d.push_back({"plaster", {3.f, 3.f}, [](float u, float v, float) {
                         return tint(0.88f + 0.12f * fbm(u, v, 8, 4, 51u));
                     }});
        d.push_back({"brick", {2.4f, 2.4f}, [](float u, float v, float) {
                         const float course = v * 32.f;
                         const int row = static_cast<int>(course);
                         // 32 courses are an even number, so the stagger of the rows continues
                         // across the repeat.
                         const float b = u * 12.f + (row % 2) * 0.5f;
                         const bool mortar = course - row < 0.16f || b - std::floor(b) < 0.06f;
                         return mortar ? tint(0.95f)
                                       : tint(vec3(0.85f, 0.62f, 0.52f) *
                                              (0.82f + 0.18f * rnd(static_cast<int>(b), row, 52u)));
                     }});
        d.push_back({"planks", {2.f, 2.f}, [](float u, float v, float) {
                         const float board = u * 10.f;
                         const int i = static_cast<int>(board);
                         // The offset makes the grain jump from board to board, and the jump lands
                         // at the dark gap where a new board begins.
                         const float grain = fbm(u * 0.25f + i * 0.13f, v, 2, 3, 61u);
                         const bool gap = board - i < 0.06f;
                         return tint(gap ? 0.45f : (0.72f + 0.25f * grain) * (0.9f + 0.1f * rnd(i, 0, 62u)));
                     }});
        d.push_back({"corrugated", {2.f, 2.f}, [](float u, float v, float) {
                         const float wave = 0.5f + 0.5f * std::sin(u * 3.14159265f * 2.f * 16.f);
                         const float rust = fbm(u, v, 4, 3, 71u);
                         vec3 c = vec3(0.78f + 0.2f * wave);
                         if (rust > 0.62f) c *= vec3(0.95f, 0.78f, 0.62f);
                         return tint(c);
                     }});
        d.push_back({"rooftiles", {2.f, 2.f}, [](float u, float v, float) {
                         const float row = v * 10.f;
                         const int r = static_cast<int>(row);
                         const float tile = u * 8.f + (r % 2) * 0.5f;
                         // Each row brightens from 0.72 at its lower edge to 1 at its upper one
                         // and then drops back, which reads as overlapping tiles.
                         const float shade = 0.72f + 0.28f * (row - r);
                         return tint(shade * (0.85f + 0.15f * rnd(static_cast<int>(tile), r, 81u)));
                     }});
        d.push_back({"gravel", {3.f, 3.f}, [](float u, float v, float) {
                         const float a = rnd(static_cast<int>(u * 200.f), static_cast<int>(v * 200.f), 91u);
                         const float b = fbm(u, v, 8, 2, 92u);
                         return tint(0.72f + 0.2f * a * b + 0.1f * b);
                     }});
        d.push_back({"field", {6.f, 6.f}, [](float u, float v, float) {
                         // Crop rows along v.
                         const float row = 0.5f + 0.5f * std::sin(u * 3.14159265f * 2.f * 12.f);
                         const float n = fbm(u, v, 4, 3, 101u);
                         return tint(vec3(0.7f + 0.25f * row * (0.6f + 0.4f * n), 0.72f + 0.26f * row,
                                          0.7f + 0.12f * n));
                     }});
        d.push_back({"water", {12.f, 12.f}, [](float u, float v, float) {
                         // The noise moves the phase of the sine by up to 0.2 * 60 = 12 radians,
                         // which bends straight crests into ripples.
                         const float n = fbm(u, v, 4, 4, 111u),
                                     ripple = std::sin((u + n * 0.2f) * 60.f) * 0.5f + 0.5f;
                         return tint(
                             vec3(0.78f + 0.14f * ripple * n, 0.86f + 0.1f * ripple, 0.9f + 0.1f * n));
                     }});
        d.push_back({"rock", {5.f, 5.f}, [](float u, float v, float) {
                         const float n = fbm(u, v, 4, 5, 121u);
                         // The layers follow v, and the noise shifts them by up to 6 radians so
                         // that they are not ruled lines.
                         const float strata = 0.5f + 0.5f * std::sin(v * 40.f + n * 6.f);
                         return tint(0.66f + 0.22f * n + 0.1f * strata);
                     }});
        d.push_back({"sand", {6.f, 6.f}, [](float u, float v, float) {
                         const float n = fbm(u, v, 8, 3, 131u);
                         return tint(0.86f + 0.12f * n);
                     }});
        d.push_back({"paving", {4.f, 4.f}, [](float u, float v, float) {
                         // Square slabs with joints, each a shade of its own.
                         const float x = u * 8.f, y = v * 8.f;
                         const int i = static_cast<int>(x), j = static_cast<int>(y);
                         const bool joint = x - i < 0.05f || y - j < 0.05f;
                         const float n = fbm(u, v, 16, 2, 171u);
                         return tint(joint ? 0.66f : (0.84f + 0.1f * rnd(i, j, 172u)) * (0.94f + 0.08f * n));
                     }});
        d.push_back({"cobbles", {2.f, 2.f}, [](float u, float v, float) {
                         // Rounded setts in staggered rows.
                         const float y = v * 12.f;
                         const int j = static_cast<int>(y);
                         const float x = u * 10.f + (j % 2) * 0.5f;
                         const int i = static_cast<int>(x);
                         const float dx = x - i - 0.5f, dy = y - j - 0.5f;
                         // Squared distance from the sett's centre, scaled: above 0.36 means
                         // farther out than about 0.47 of a cell, which is joint. Inside, the same
                         // value darkens the stone towards its rim.
                         const float r = dx * dx * 1.6f + dy * dy * 1.6f;
                         return tint(r > 0.36f ? 0.55f
                                               : (0.92f - r * 0.5f) * (0.82f + 0.18f * rnd(i, j, 181u)));
                     }});
        d.push_back({"metal", {2.f, 2.f}, [](float u, float v, float) {
                         // Squeezing v to a tenth stretches the noise into streaks along v, like
                         // brushed metal.
                         const float n = fbm(u, v * 0.1f, 16, 2, 141u);
                         return tint(0.82f + 0.16f * n);
                     }});
        d.push_back({"bark", {1.5f, 1.5f}, [](float u, float v, float) {
                         const float n = fbm(u * 4.f, v * 0.5f, 4, 3, 151u);
                         return tint(0.7f + 0.3f * n);
                     }});
        d.push_back({"leaves", {3.f, 3.f}, [](float u, float v, float) {
                         const float n = fbm(u, v, 8, 4, 161u);
                         const float dot =
                             rnd(static_cast<int>(u * 128.f), static_cast<int>(v * 128.f), 162u);
                         return tint(vec3(0.7f + 0.3f * n) * (dot > 0.7f ? 0.85f : 1.f));
                     }});
        return d;
    }();
    return defs;
}

}  // namespace

// Names in layer order, so an index here is also a layer number. It builds the table but paints
// nothing.
const std::vector<std::string_view>& TextureLibrary::names() {
    static const std::vector<std::string_view> n = [] {
        std::vector<std::string_view> v;
        for (const LayerDef& d : layers()) v.push_back(d.name);
        return v;
    }();
    return n;
}

namespace {

// A power of two, so that init() can halve it exactly.
constexpr int kFullSize = 256;

// Every layer painted once per run at full size (rows from the bottom, as the
// texture's v runs).
const std::vector<unsigned char>& fullPixels() {
    // Kept until the program ends, 256 KiB a layer, which lets init() run again without calling
    // the painters.
    static const std::vector<unsigned char> px = [] {
        const auto& defs = layers();
        std::vector<unsigned char> out(static_cast<std::size_t>(kFullSize) * kFullSize * 4 * defs.size());
        const float texel = 1.f / static_cast<float>(kFullSize);
        for (std::size_t l = 0; l < defs.size(); ++l)
            for (int y = 0; y < kFullSize; ++y)
                for (int x = 0; x < kFullSize; ++x) {
                    // Sampling at texel centres keeps u and v strictly between 0 and 1. The clamp
                    // is needed because some sums go over: gravel can reach 0.72 + 0.2 + 0.1 =
                    // 1.02, which would not fit a byte.
                    const vec4 c =
                        glm::clamp(defs[l].paint((x + 0.5f) * texel, (y + 0.5f) * texel, texel), 0.f, 1.f);
                    unsigned char* o = &out[((l * kFullSize + y) * kFullSize + x) * 4];
                    // Adding 0.5 rounds to the nearest step instead of cutting off.
                    for (int k = 0; k < 4; ++k) o[k] = static_cast<unsigned char>(c[k] * 255.f + 0.5f);
                }
        return out;
    }();
    return px;
}

}  // namespace

// Can be called again to change the size: the texture name is kept and its storage replaced.
void TextureLibrary::init(int textureLimit) {
    limit_ = std::clamp(textureLimit, 0, 2);
    // Limit 2 gives size = 64 and step = 4, so each texel averages a 4 x 4 block of the full
    // picture.
    const int size = kFullSize >> limit_, step = 1 << limit_;
    const auto& defs = layers();
    const std::vector<unsigned char>& full = fullPixels();
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * size * 4 * defs.size());
    for (std::size_t l = 0; l < defs.size(); ++l)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int k = 0; k < 4; ++k) {
                    // At most 16 * 255 = 4080, far within an int. Alpha is averaged too, so a
                    // texel on a window's edge becomes part tint, part own colour.
                    int sum = 0;
                    for (int j = 0; j < step; ++j)
                        for (int i = 0; i < step; ++i)
                            sum += full[((l * kFullSize + y * step + j) * kFullSize + x * step + i) * 4 + k];
                    px[((l * size + y) * size + x) * 4 + k] = static_cast<unsigned char>(sum / (step * step));
                }
    if (!texture_) glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
    // This is state of the whole context and stays at 1 for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL copies the pixels during the call, so px may be freed on return.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size, size, static_cast<GLsizei>(defs.size()), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, px.data());
    // Must follow the upload of level 0, from which the smaller levels are made. The minifying
    // filter below reads them, and without them the texture would be incomplete.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    // One mip level at a time: cheaper than trilinear on software renderers.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets surfaces use coordinates beyond 1; S and T wrap within a layer and never run
    // into the next one.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

// Resetting the name to 0 makes a second call harmless and lets init() create a new texture. The
// painted pixels stay in memory.
void TextureLibrary::release() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    limit_ = -1;
}

// Compares exactly, including case, by walking the table. The result 0 can mean "white" itself or
// a name that was not found.
int TextureLibrary::layer(std::string_view name) const {
    if (name.empty()) return 0;
    const auto& defs = layers();
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name == name) return static_cast<int>(i);
    return 0;
}

int TextureLibrary::facade(int style) const {
    // The double modulo brings negative styles into range, since % keeps the sign in C++. With
    // four styles, -1 becomes 3 and gives layer 7, and 5 becomes 1 and gives layer 3.
    return 1 + 2 * (((style % kFacadeStyles) + kFacadeStyles) % kFacadeStyles);
}

int TextureLibrary::shopFront(int style) const {
    // Each shop front directly follows its facade in layers(), so the same wrapping of `style`
    // applies.
    return facade(style) + 1;
}

TextureLibrary::Tiling TextureLibrary::tiling(int l) const {
    const auto& defs = layers();
    // Numbers outside the table, negative ones included, get a default Tiling instead of reading
    // past the end.
    return l >= 0 && static_cast<std::size_t>(l) < defs.size() ? defs[static_cast<std::size_t>(l)].tiling
                                                               : Tiling{};
}

}  // namespace vx::shell
