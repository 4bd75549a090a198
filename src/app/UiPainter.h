#pragma once
// Immediate 2D drawing for the shell: sprites (stretched, nine-sliced, filled,
// rotated), plain rectangles and wrapped text, collected into one vertex batch
// per frame. Screen pixels, origin bottom left, as the engine's UI. Buffers are
// kept between frames, so a steady frame allocates nothing. Main thread;
// flushing needs the GL context.
//
// Software renderers pay for every pixel drawn, so the batch is drawn in two
// passes: the opaque parts of everything (plain panels, the middles of buttons,
// the black around the scope) front to back without blending, each draw at a
// depth of its own in the UI's depth range (nearer for later draws), then the
// rest in the painter's order with blending, tested against that depth. Pixels
// hidden under opaque UI are never shaded twice, and the 3D view can be drawn
// between the passes so it is not shaded under them either (a scope drawn
// first leaves its black sides to the frame's clear, and the 3D view is cut to
// the lens's square). Clear round
// middles of rings and of the scope's lens are not drawn at all, and a menu's
// plain full-screen backdrop is the frame's clear colour instead of a draw.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app/Font.h"
#include "app/Gl.h"
#include "app/Sprites.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"

namespace vx::shell {

struct UiVertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
    float mode;  // 0 sprite, 1 text, 2 bold text, 3 plain colour
    float z;     // depth in the UI's range, nearer for later draws
};

struct UiStats {
    int drawCalls = 0;
    long triangles = 0;
    long opaqueTriangles = 0;
    long shadedPixels = -1;  // a frame late; -1: cannot count (set by the shell's renderer)
};

// What clips a draw: an axis-aligned screen rect (none: w < 0).
struct Clip {
    ScreenRect rect{0.f, 0.f, -1.f, -1.f};
    bool active() const { return rect.w >= 0.f; }
};

struct SpriteDraw {
    ScreenRect rect;
    glm::vec4 color{1.f};
    float rotationDegrees = 0.f;  // about the rect's centre, counter-clockwise
    float scale = 1.f;            // canvas units to pixels, for nine-slice borders
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    Clip clip;
};

struct TextDraw {
    ScreenRect rect;
    float px = 24.f;  // font size in pixels
    glm::vec4 color{1.f};
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    bool shadow = true;  // a soft drop shadow under light text
    bool wrap = true;
    bool shrinkToFit = true;  // shrinks (wrapped text to half size, a long word further) to stay inside
    float rotationDegrees = 0.f;
    Clip clip;
};

class UiPainter {
public:
    // Loads the font and builds the sprites; false with a message.
    bool init(std::string& error);
    void shutdown();
    // Rebuilds the sprite atlas when the texture limit changed.
    void setTextureLimit(int limit);
    // A picture under a sprite name (SpriteAtlas::setPicture); the atlas is
    // rebuilt at the next begin().
    void setPicture(const std::string& name, int w, int h, std::vector<unsigned char> rgba);
    bool hasPicture(const std::string& name) const { return sprites_.hasPicture(name); }
    // Low memory: drops the atlas texture and the glyph and sprite pixels it is
    // made of, naming them in `dropped`; the next begin() builds them again.
    void releaseAtlases(std::vector<std::string>& dropped);

    void begin(int screenW, int screenH);
    // With it on, a plain opaque colour over the whole screen drawn first is
    // left out of the batch for the caller to clear the frame to (backdrop()):
    // a clear costs a software renderer next to nothing, a full-screen draw a
    // shaded pixel each.
    void setBackdropAsClear(bool on) { backdropAsClear_ = on; }
    // The colour the frame must be cleared to, when this frame's batch left its backdrop out.
    bool backdrop(glm::vec4& colour) const {
        if (!backdropLeftOut_) return false;
        colour = glm::vec4(backdrop_, 1.f);
        return true;
    }
    // With it on, a scope over the whole screen drawn first leaves its black
    // sides out: the caller clears the frame to black and cuts the 3D view to
    // the lens's square (lens()), so nothing beside the lens is shaded at all.
    void setLensAsView(bool on) { lensAsView_ = on; }
    // The lens's square in whole pixels (x, y, w, h), when this frame's batch left the sides out.
    bool lens(glm::ivec4& view) const {
        if (!lensLeftOut_) return false;
        view = lens_;
        return true;
    }
    void sprite(const Sprite& s, const SpriteDraw& d);
    void rect(const ScreenRect& r, glm::vec4 color, const Clip& clip = {});
    // Rounded panel / button shortcuts for overlays.
    void panel(const ScreenRect& r, glm::vec4 color, float scale);
    void text(std::string_view utf8, const TextDraw& d);
    // Draws the opaque part of the batch (depth written, no blending), then
    // the blended part with premultiplied alpha. flush() does both. The depth
    // buffer must have been cleared before flushOpaque.
    void flushOpaque();
    void flushBlended();
    void flush();
    const UiStats& stats() const { return stats_; }

    const SpriteAtlas& sprites() const { return sprites_; }
    const Font& font() const { return font_; }
    std::size_t vertexCount() const { return verts_.size() + opaque_.size() + opaqueFlat_.size(); }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }

private:
    struct Line {
        std::size_t begin, end;
        float width;
    };
    void layout(std::string_view s, float px, float maxWidth, bool wrap);
    void quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, float mode,
              const Clip& clip, float rotation, glm::vec2 pivot, bool opaque = false);
    // A plain quad whose colour runs from `bottom` to `top` (opaque: both are).
    void gradient(glm::vec2 p0, glm::vec2 p1, glm::vec4 bottom, glm::vec4 top, const Clip& clip,
                  float rotation, glm::vec2 pivot, bool opaque = false);
    void tri(const glm::vec2* p, const glm::vec2* uv, glm::vec4 color, float mode, bool opaque = false);
    void emit(float x, float y, float u, float v, const std::uint8_t* c, float mode);
    void emitOpaque(float x, float y, float u, float v, const std::uint8_t* c, bool flat);
    void nextDepth();
    // A ring between two radii of a round sprite (rect fitted square), or its
    // filled disc when inner is 0; UVs follow the sprite's rotation.
    void ring(const Sprite& s, const ScreenRect& sq, float inner, float outer, glm::vec4 color,
              float rotation, bool opaque);
    void scope(const Sprite& s, const SpriteDraw& d);
    // The steps of sprite(), on the rect after aspect fitting.
    void radialFill(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, float fill, glm::vec2 pivot);
    static void shortenToFill(ScreenRect& r, const SpriteDraw& d, float fill);
    void barFill(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, float fill, glm::vec2 pivot);
    void nineSlice(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, glm::vec2 pivot);
    void upload();
    void uploadAtlas();
    void ensureAtlas();

    Font font_;
    SpriteAtlas sprites_;
    std::vector<UiVertex> verts_, opaque_, opaqueFlat_;
    std::vector<Line> lines_;
    std::size_t flatFirst_ = 0;  // where the plain opaque triangles start, once uploaded
    float depth_ = 1.f;
    int order_ = 0;
    // The last draw when it was an opaque plain colour over the whole screen: a
    // fading glow drawn straight over it is laid as one opaque gradient of the
    // two mixed, not blended over it.
    int backdropOrder_ = -1;
    glm::vec3 backdrop_{0.f};
    bool backdropAsClear_ = false, backdropLeftOut_ = false;
    bool lensAsView_ = false, lensLeftOut_ = false;
    glm::ivec4 lens_{0};
    bool uploaded_ = false;
    UiStats stats_;
    int screenW_ = 1, screenH_ = 1;
    // Sprites and glyphs share one texture (sprites on top, glyph distances below,
    // in alpha); sprites, text and plain colours each have a shader of their own
    // without branches. Each draw's blended triangles of one kind are a segment;
    // a segment joins the first batch of its kind after the last batch holding
    // a segment it overlaps, so blending sees the painter's order wherever it
    // matters and a screen of buttons and labels takes a few draws, not one
    // per label (each draw costs the driver its setup and heap blocks).
    enum Kind : int { kSprite, kText, kFlat };
    struct Segment {
        std::size_t first, count;
        float x0, y0, x1, y1;  // bounds on screen
        float depth;
        int kind;
        int next;  // the next segment of its batch, -1 at the end
    };
    struct Batch {
        float x0, y0, x1, y1;  // bounds of its segments
        std::size_t count;     // vertices
        int kind, head, tail;
    };
    void batchBlended();
    std::vector<Segment> segments_;
    std::vector<Batch> batches_;
    std::vector<UiVertex> ordered_;  // the opaque vertices, then the blended ones batch by batch
    GLuint program_ = 0, textProgram_ = 0, flatProgram_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
    GLint uTextScreen_ = -1, uFlatScreen_ = -1;
    glm::vec2 spriteScale_{1.f}, fontScale_{1.f};
    float fontOffsetV_ = 0.f;
    std::size_t vboCapacity_ = 0;
    GLint uScreen_ = -1;
};

}  // namespace vx::shell
