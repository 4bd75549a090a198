#pragma once
// Procedural UI sprites, drawn once on the CPU into one premultiplied RGBA atlas
// and looked up by the names the scenes give their images ("button", "panel",
// "coin", "lock", "scope", "zoomring", ...). Unknown names draw as plain
// rectangles. The atlas follows the texture limit of the quality settings
// (each step halves every sprite). Main thread.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/Gl.h"

namespace vx::shell {

struct Sprite {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UVs, v0 at the top
    float aspect = 1.f;                    // width / height of the picture
    float borderUV = 0.f;                  // nine-slice border as a fraction of the sprite (0: stretched)
    float borderUnits = 0.f;               // drawn border in canvas units (-1: half the shorter side)
    bool keepAspect = false;               // fitted into its rect, never stretched
    bool scope = false;                    // the scope overlay: a round view, black around it
    // What the painter may skip or draw without blending (found when the atlas is made):
    bool opaque = false;        // every texel opaque
    bool opaqueCentre = false;  // the middle of a nine-slice sprite is
    bool flat = false;          // every texel plain white: the colour alone, no texture
    bool flatCentre = false;    // the middle of a nine-slice sprite is
    bool ramp = false;          // white fading from opaque at the top to clear at the bottom
    float ringInner = 0.f;      // a round sprite clear inside this radius (fraction of half its side)
    float ringOuter = 1.f;      // and clear outside this one
};

class SpriteAtlas {
public:
    // Draws every sprite at 1 / 2^textureLimit of full size (textureLimit 0..3).
    void build(int textureLimit);
    int builtLimit() const { return limit_; }
    // Frees the pixels (low memory); build() draws them again. The sprite table stays.
    void releasePixels() { std::vector<unsigned char>().swap(pixels_); }
    // Premultiplied RGBA, row 0 at the top.
    const std::vector<unsigned char>& pixels() const { return pixels_; }
    int width() const { return atlasW_; }
    int height() const { return atlasH_; }

    // The sprite for an image's sprite name; the plain white sprite for empty or
    // unknown names (plain rectangles). Names match case-insensitively, ignoring
    // spaces, '-' and '_'.
    const Sprite& find(const std::string& name) const;
    const Sprite& white() const { return sprites_[0]; }
    const Sprite& byKey(std::string_view key) const;
    bool isKnown(const std::string& name) const;
    // Every canonical sprite name, for documentation and tests.
    static const std::vector<std::string>& names();

    // A picture made elsewhere (a gun's icon drawn from its model) under a
    // sprite name, which it takes over from a painted sprite of that name:
    // premultiplied RGBA, row 0 at the top, fitted into its rect. It joins the
    // atlas when it is next built (dirty() says one is due) and is kept, at
    // full size, across rebuilds.
    void setPicture(const std::string& name, int w, int h, std::vector<unsigned char> rgba);
    bool hasPicture(const std::string& name) const;
    bool dirty() const { return dirty_; }

private:
    int resolve(const std::string& name) const;
    struct Picture {
        std::string key;  // normalised name
        int w, h;
        std::vector<unsigned char> rgba;
    };
    std::vector<Picture> pictures_;
    bool dirty_ = false;

    std::vector<Sprite> sprites_;
    std::vector<unsigned char> pixels_;
    int atlasW_ = 0, atlasH_ = 0;
    int limit_ = -1;
    mutable std::unordered_map<std::string, int> cache_;
};

}  // namespace vx::shell
