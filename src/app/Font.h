#pragma once
// The UI font: DejaVu Sans baked once into a signed-distance-field atlas with
// stb_truetype, so one bake draws crisp text at every size (and a bolder face by
// moving the edge threshold). Main thread; upload() needs the GL context.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Gl.h"

namespace vx::shell {

class Font {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr float kBakeSize = 40.f;     // pixel height of the bake
    static constexpr int kPadding = 5;           // SDF spread in bake pixels
    static constexpr float kDrawnSpread = 3.5f;  // of it, what a glyph's quad keeps

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UVs (v0 at the glyph's top)
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen, bake px, y up
        float advance = 0;                     // bake px
        bool present = false;
    };

    // Reads the font file and bakes the glyphs (Latin-1 and Latin Extended-A,
    // plus a few symbols). False with a message when the file cannot be used.
    bool load(const std::string& path, std::string& error);
    // The baked atlas: one distance byte a texel (0.5 = the glyph's edge).
    const std::vector<unsigned char>& atlas() const { return atlas_; }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    // Frees the baked atlas's pixels once they are on the GPU (low memory);
    // load() bakes them again. Glyph metrics stay.
    void releaseAtlas();
    void release();

    // The glyph of a code point, or of '?' when the font has none.
    const Glyph& glyph(std::uint32_t codepoint) const;
    // Kerning between two code points, bake px.
    float kern(std::uint32_t a, std::uint32_t b) const;
    float ascent() const { return ascent_; }    // bake px above the baseline
    float descent() const { return descent_; }  // bake px below (negative)
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    // Width of a single line in pixels at `px` font size.
    float measure(std::string_view utf8, float px) const;

private:
    int slotOf(std::uint32_t cp) const;

    std::vector<unsigned char> file_;
    std::vector<unsigned char> atlas_;
    int atlasW_ = 0, atlasH_ = 0;
    std::vector<Glyph> glyphs_;           // by slot
    std::vector<std::uint32_t> extraCp_;  // code points beyond the direct range, slot = kDirect + index
    std::vector<float> kernCache_;        // ASCII pairs
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, scale_ = 1;
    const void* info_ = nullptr;  // stbtt_fontinfo, owned
    int fallbackSlot_ = 0;
};

// Decodes one UTF-8 code point at s[i] and advances i (bad bytes read as U+FFFD).
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i);

}  // namespace vx::shell
