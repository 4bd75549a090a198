/*
 * Bakes one TrueType font into a single-channel distance-field atlas and answers glyph, kerning
 * and width queries from the tables left behind. load() works in a fixed order: metrics, glyph
 * slots, distance bitmaps, shelf places, atlas pixels, then the ASCII kerning table. Text is
 * walked with nextCodepoint(), and a code point finds its glyph through slotOf(), which numbers
 * slots the way load() filled them. Metrics are held in bake pixels, and measure() scales its sum
 * to the requested size.
 */
#include "app/Font.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

namespace vx::shell {

namespace {

constexpr std::uint32_t kDirect = 384;  // Latin-1 and Latin Extended-A by table
// Symbols the game's texts may use beyond the direct range.
constexpr std::uint32_t kExtra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                    0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2713,
                                    0x25B6, 0x2716, 0x011E, 0x011F, 0x0130, 0x0131, 0x015E, 0x015F};

}  // namespace

// The lead byte gives the number of continuation bytes, and each of those adds six bits: C3 A9
// starts as 3, then 3 * 64 + 41 = 233, which is U+00E9. The caller must keep i below s.size().
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence isn't consumed, so the next call starts decoding at
        // it. The lead byte has been passed by then, so a loop over the text still moves forward.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

int Font::slotOf(std::uint32_t cp) const {
    if (cp < kDirect) return static_cast<int>(cp);
    for (std::size_t k = 0; k < extraCp_.size(); ++k)
        if (extraCp_[k] == cp) return static_cast<int>(kDirect + k);
    return -1;
}

bool Font::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font '" + path + "'";
        return false;
    }
    // stb_truetype keeps a pointer into these bytes instead of copying them, so file_ must stay
    // unchanged as long as info_ is in use; kern() still reads through it after load().
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto* info = new stbtt_fontinfo;
    if (file_.empty() || !stbtt_InitFont(info, file_.data(), stbtt_GetFontOffsetForIndex(file_.data(), 0))) {
        delete info;
        error = "'" + path + "' is not a TrueType font";
        return false;
    }
    info_ = info;
    scale_ = stbtt_ScaleForPixelHeight(info, kBakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
    ascent_ = asc * scale_;
    descent_ = desc * scale_;
    lineGap_ = gap * scale_;

    extraCp_.assign(std::begin(kExtra), std::end(kExtra));
    glyphs_.assign(kDirect + extraCp_.size(), Glyph{});

    // Shelf packing into a fixed-width atlas; the height grows to fit.
    struct Baked {
        unsigned char* pixels;
        int w, h, xoff, yoff, slot;
    };
    std::vector<Baked> baked;
    // One bake pixel is worth 128 / 5 = 25.6 steps, so the value falls from 128 on the outline to
    // 0 at kPadding pixels outside it.
    const float distScale = 128.f / kPadding;
    auto bake = [&](std::uint32_t cp, int slot) {
        if (cp < 32 || (cp >= 127 && cp < 160)) return;
        const int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        // Index 0 is the font's missing glyph. '?' is baked even then, so the slot glyph() falls
        // back on is always filled.
        if (index == 0 && cp != '?') return;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
        Glyph& g = glyphs_[static_cast<std::size_t>(slot)];
        g.advance = adv * scale_;
        g.present = true;
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* px =
            stbtt_GetGlyphSDF(info, scale_, index, kPadding, 128, distScale, &w, &h, &xo, &yo);
        // A space has no outline and yields no bitmap, but its advance is already stored and it
        // counts as present.
        if (px) baked.push_back({px, w, h, xo, yo, slot});
    };
    for (std::uint32_t cp = 0; cp < kDirect; ++cp) bake(cp, static_cast<int>(cp));
    for (std::size_t k = 0; k < extraCp_.size(); ++k) bake(extraCp_[k], static_cast<int>(kDirect + k));

    atlasW_ = 1024;
    int x = 1, y = 1, rowH = 0;
    std::vector<std::pair<int, int>> places(baked.size());
    for (std::size_t k = 0; k < baked.size(); ++k) {
        if (x + baked[k].w + 1 > atlasW_) {
            x = 1;
            y += rowH + 1;
            rowH = 0;
        }
        places[k] = {x, y};
        x += baked[k].w + 1;
        rowH = std::max(rowH, baked[k].h);
    }
    atlasH_ = 1;
    while (atlasH_ < y + rowH + 1) atlasH_ *= 2;
    atlas_.assign(static_cast<std::size_t>(atlasW_) * atlasH_, 0);
    for (std::size_t k = 0; k < baked.size(); ++k) {
        const Baked& b = baked[k];
        const auto [px, py] = places[k];
        for (int r = 0; r < b.h; ++r)
            std::copy_n(b.pixels + r * b.w, b.w,
                        atlas_.data() + static_cast<std::size_t>(py + r) * atlasW_ + px);
        Glyph& g = glyphs_[static_cast<std::size_t>(b.slot)];
        // The quad leaves out the outer part of the spread: the softest edge
        // drawn (small bold text) ends within kDrawnSpread of the outline, and
        // every pixel of the quad is shaded and blended.
        const float t = kPadding - kDrawnSpread;
        // Here t = 5 - 3.5 = 1.5. A 30 by 40 bitmap with offsets -3 and -30 gives x from -1.5 to
        // 25.5 and y from -8.5 to 28.5. UVs and quad must be trimmed alike, or the glyph would be
        // stretched.
        g.u0 = (px + t) / atlasW_;
        g.v0 = (py + t) / atlasH_;
        g.u1 = (px + b.w - t) / atlasW_;
        g.v1 = (py + b.h - t) / atlasH_;
        g.x0 = b.xoff + t;
        g.x1 = b.xoff + b.w - t;
        g.y1 = -b.yoff - t;  // stb's y grows down from the baseline
        g.y0 = -b.yoff - b.h + t;
        stbtt_FreeSDF(b.pixels, nullptr);
    }
    fallbackSlot_ = '?';

    kernCache_.assign(96 * 96, 0.f);
    for (int a = 32; a < 128; ++a)
        for (int b = 32; b < 128; ++b)
            kernCache_[static_cast<std::size_t>((a - 32) * 96 + (b - 32))] =
                stbtt_GetCodepointKernAdvance(info, a, b) * scale_;
    return true;
}

void Font::releaseAtlas() {
    std::vector<unsigned char>().swap(atlas_);
}

// info_ is a void pointer, so it has to be cast back to its real type for delete. Afterwards
// kern() returns 0 for pairs outside the ASCII table, while cached pairs and glyph metrics still
// work.
void Font::release() {
    delete static_cast<const stbtt_fontinfo*>(info_);
    info_ = nullptr;
}

const Font::Glyph& Font::glyph(std::uint32_t cp) const {
    const int slot = slotOf(cp);
    if (slot >= 0 && glyphs_[static_cast<std::size_t>(slot)].present)
        return glyphs_[static_cast<std::size_t>(slot)];
    return glyphs_[static_cast<std::size_t>(fallbackSlot_)];
}

float Font::kern(std::uint32_t a, std::uint32_t b) const {
    // The pair 'A', 'V' sits at 33 * 96 + 54 = 3222.
    if (a >= 32 && a < 128 && b >= 32 && b < 128) return kernCache_[(a - 32) * 96 + (b - 32)];
    if (!info_) return 0.f;
    return stbtt_GetCodepointKernAdvance(static_cast<const stbtt_fontinfo*>(info_), static_cast<int>(a),
                                         static_cast<int>(b)) *
           scale_;
}

float Font::measure(std::string_view s, float px) const {
    const float k = px / kBakeSize;
    float w = 0.f;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::uint32_t cp = nextCodepoint(s, i);
        if (prev) w += kern(prev, cp);
        w += glyph(cp).advance;
        prev = cp;
    }
    return w * k;
}

}  // namespace vx::shell
