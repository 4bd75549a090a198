#pragma once
// The scene's surface textures, painted procedurally on the CPU once at start-up
// into the layers of one texture array (so a frame binds it once): building
// facades and their shop-front ground floors, grounds, roads, walls, roofs and
// water. Layer 0 is plain white (untextured meshes). A texel's alpha tells how
// far its colour replaces the material's instead of tinting it (glass, frames),
// the same rule as the meshes' vertex colours. Main thread; init() needs the
// GL context.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/Gl.h"

namespace vx::shell {

class TextureLibrary {
public:
    static constexpr int kFacadeStyles = 4;

    // Paints every layer at 256 >> textureLimit texels a side and uploads them.
    void init(int textureLimit);
    void release();
    GLuint array() const { return texture_; }
    int builtLimit() const { return limit_; }

    // The layer of a texture name; 0 (white) for empty or unknown names.
    int layer(std::string_view name) const;
    int facade(int style) const;     // upper floors of a facade style
    int shopFront(int style) const;  // its ground floor
    // Metres one repeat of a layer covers (horizontal, vertical).
    struct Tiling {
        float u = 4.f, v = 4.f;
    };
    Tiling tiling(int layer) const;
    // Every texture name, for documentation and tests.
    static const std::vector<std::string_view>& names();

private:
    GLuint texture_ = 0;
    int limit_ = -1;
};

}  // namespace vx::shell
