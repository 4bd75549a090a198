/*
 * Turns the interface's 2D draws, given in pixels with y pointing up, into triangles and sends
 * them to OpenGL in a few draw calls. Sprites and glyphs share one atlas texture. Between begin()
 * and the flush, each visible sprite or text takes the next depth step and appends vertices to the
 * opaque lists or to the blended list, whose runs are kept as segments. The first flush of a frame
 * uploads everything in one buffer: opaque triangles reversed, then blended ones regrouped by
 * shader where no overlap forbids it. Opaque triangles must be flushed first, since their depth
 * hides blended pixels beneath them and the blended flush empties the lists.
 */
#include "app/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "app/DepthRanges.h"
#include "platform/engine/Log.h"

namespace vx::shell {

namespace {

// Maps pixels to clip space: on a 1920 wide screen x = 480 becomes 480 / 1920 * 2 - 1 = -0.5. aZ
// is passed through with w = 1, so the depth from nextDepth() has to lie within -1..1 already. The
// attribute locations must agree with the pointers set in init().
const char* kVert = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
layout(location = 4) in float aZ;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
flat out float vMode;
void main() {
    vUV = aUV;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, aZ, 1.0);
}
)";

// Sprites: the premultiplied texel times the colour, nothing else.
const char* kSpriteFrag = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
    oColor = texture(uAtlas, vUV) * vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// Plain colours: no texture at all.
const char* kFlatFrag = R"(
in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// Text: the alpha holds the distance to the glyph's edge (0.5); bold moves the edge out.
const char* kTextFrag = R"(
in vec2 vUV;
in vec4 vColor;
flat in float vMode;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
    float d = texture(uAtlas, vUV).a;
    float w = clamp(fwidth(d) * 0.7, 0.004, 0.25);
    float edge = vMode > 1.5 ? 0.43 : 0.49;
    float a = smoothstep(edge - w, edge + w, d) * vColor.a;
    oColor = vec4(vColor.rgb * a, a);
}
)";

// Rounds to the nearest step, so 0.5 gives 128 and an alpha of 0.999 gives 255. tri() and quad()
// compare that byte with 255 to choose the opaque list, so nearly full alpha counts as opaque.
std::uint8_t u8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// Takes the cosine and sine ready made, so a shape's corners share one evaluation. With y pointing
// up, a positive angle turns counter-clockwise.
glm::vec2 rotateAbout(glm::vec2 p, glm::vec2 pivot, float c, float s) {
    const glm::vec2 d = p - pivot;
    return pivot + glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);
}

}  // namespace

// Needs a current GL context. The font and the sprites come first because uploadAtlas() reads the
// pixels and sizes of both. On failure it returns at once and leaves what was already created in
// the members, where shutdown() finds it by its nonzero name.
bool UiPainter::init(std::string& error) {
    if (!font_.load(Font::kDefaultPath, error)) return false;
    sprites_.build(0);
    uploadAtlas();
    if (!buildProgram("ui sprites", kVert, kSpriteFrag, program_, error) ||
        !buildProgram("ui text", kVert, kTextFrag, textProgram_, error) ||
        !buildProgram("ui colours", kVert, kFlatFrag, flatProgram_, error))
        return false;
    // The flushes bind the atlas to texture unit 0, so the sampler can be set once here. The flat
    // program is absent because it has no sampler.
    for (GLuint p : {program_, textProgram_}) {
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "uAtlas"), 0);
    }
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uTextScreen_ = glGetUniformLocation(textProgram_, "uScreen");
    uFlatScreen_ = glGetUniformLocation(flatProgram_, "uScreen");
    segments_.reserve(4096);
    batches_.reserve(256);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The byte offsets below mirror UiVertex: position at 0, UV at 8, four colour bytes at 16,
    // mode at 20 and depth at 24. Changing that struct means changing these too. The colour is
    // normalised, so a byte of 255 reaches the shader as 1.0.
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glBindVertexArray(0);
    verts_.reserve(64 * 1024);
    ordered_.reserve(64 * 1024);
    opaque_.reserve(16 * 1024);
    opaqueFlat_.reserve(16 * 1024);
    lines_.reserve(64);
    return true;
}

// Stacks the glyph atlas under the sprite atlas in one image, so sprites and text draw without a
// texture change. Sprites of 1024x1024 and glyphs of 512x512 give a 1024x1536 image, with
// spriteScale_ = (1, 2/3), fontScale_ = (1/2, 1/3) and fontOffsetV_ = 2/3. The emit functions use
// these to turn a UV of one atlas into a UV of the whole.
void UiPainter::uploadAtlas() {
    const int w = std::max(sprites_.width(), font_.atlasWidth());
    const int sh = sprites_.height(), fh = font_.atlasHeight();
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * (sh + fh) * 4, 0);
    // Copied row by row because the sprite atlas may be narrower than the combined image; the rest
    // of each row stays transparent.
    for (int y = 0; y < sh; ++y)
        std::copy_n(sprites_.pixels().data() + static_cast<std::size_t>(y) * sprites_.width() * 4,
                    sprites_.width() * 4, px.data() + static_cast<std::size_t>(y) * w * 4);
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < font_.atlasWidth(); ++x) {
            // The font atlas has one byte per texel. It goes into alpha, where kTextFrag reads the
            // distance.
            unsigned char* o = px.data() + (static_cast<std::size_t>(sh + y) * w + x) * 4;
            o[0] = o[1] = o[2] = 255;
            o[3] = font_.atlas()[static_cast<std::size_t>(y) * font_.atlasWidth() + x];
        }
    const float total = static_cast<float>(sh + fh);
    spriteScale_ = {static_cast<float>(sprites_.width()) / w, sh / total};
    fontScale_ = {static_cast<float>(font_.atlasWidth()) / w, fh / total};
    fontOffsetV_ = sh / total;
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = makeTexture(w, sh + fh, GL_RGBA8, GL_RGBA, px.data(), true);
    // One mip level at a time: cheaper than trilinear on software renderers.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

// Needs the GL context. Names are zeroed once deleted, so a second call deletes nothing again.
void UiPainter::shutdown() {
    font_.release();
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (GLuint* p : {&program_, &textProgram_, &flatProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    vbo_ = vao_ = 0;
}

// Does nothing when the sprites already have this limit. Otherwise the old texture has to go
// before ensureAtlas(), which returns early while one exists.
void UiPainter::setTextureLimit(int limit) {
    limit = std::clamp(limit, 0, 3);
    if (limit == sprites_.builtLimit()) return;
    sprites_.build(limit);
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    ensureAtlas();
}

// Frees the texture and the pixel copies in memory, and adds a name for each atlas to the caller's
// list; without a texture it adds none. ensureAtlas() restores them at the next begin().
void UiPainter::releaseAtlases(std::vector<std::string>& dropped) {
    if (!texture_) return;
    glDeleteTextures(1, &texture_);
    texture_ = 0;
    font_.releaseAtlas();
    sprites_.releasePixels();
    dropped.push_back("the glyph atlas");
    dropped.push_back("the sprite atlas");
}

// Rebuilds just what is empty: after releaseAtlases() that can be both sources, after
// setTextureLimit() often the texture alone. The max() covers a builtLimit() below 0.
void UiPainter::ensureAtlas() {
    if (texture_) return;
    if (font_.atlas().empty()) {
        std::string error;
        font_.release();
        if (!font_.load(Font::kDefaultPath, error)) log::error(error);
    }
    if (sprites_.pixels().empty()) sprites_.build(std::max(0, sprites_.builtLimit()));
    uploadAtlas();
}

// Takes over the pixels and touches no texture here. If the sprites then report themselves dirty,
// begin() rebuilds the atlas.
void UiPainter::setPicture(const std::string& name, int w, int h, std::vector<unsigned char> rgba) {
    sprites_.setPicture(name, w, h, std::move(rgba));
}

// Starts a frame and must come before its draws. The atlas is renewed first because emitted
// vertices have the current atlas scales multiplied into their UVs, so a rebuild in mid-frame
// would leave them pointing at the wrong texels.
void UiPainter::begin(int w, int h) {
    if (sprites_.dirty()) {
        sprites_.build(std::max(0, sprites_.builtLimit()));
        if (texture_) glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    ensureAtlas();
    // At least 1, as the vertex shader divides by the screen size.
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
    verts_.clear();
    opaque_.clear();
    opaqueFlat_.clear();
    segments_.clear();
    order_ = 0;
    // -1 matches no draw: sprite() compares this with order_ - 1, which is 0 or more once
    // nextDepth() has run.
    backdropOrder_ = -1;
    backdropLeftOut_ = false;
    lensLeftOut_ = false;
    depth_ = 1.f;
    uploaded_ = false;
    stats_ = {};
}

void UiPainter::nextDepth() {
    // One step of a 24-bit depth buffer across the UI's range per draw.
    constexpr int kSteps = 60000;
    // Later draws get smaller, nearer depths: step 1 gives 0.99997, step 30000 gives 0 and step
    // 60000 gives -1, the near plane. The count stops there because anything beyond would be
    // clipped, so further draws share that last depth.
    order_ = std::min(order_ + 1, kSteps);
    depth_ = 1.f - 2.f * static_cast<float>(order_) / static_cast<float>(kSteps);
}

// Appends one vertex to the blended list. Mode 0 is a sprite, 1 regular text, 2 bold text and 3 a
// plain colour; the comparisons sit halfway between these values. Plain colours keep their UV as
// it is, since their shader samples nothing.
void UiPainter::emit(float x, float y, float u, float v, const std::uint8_t* c, float mode) {
    if (mode < 0.5f) {
        u *= spriteScale_.x;
        v *= spriteScale_.y;
    } else if (mode < 2.5f) {
        u *= fontScale_.x;
        v = fontOffsetV_ + v * fontScale_.y;
    }
    const int kind = mode < 0.5f ? kSprite : mode < 2.5f ? kText : kFlat;
    // A segment is a run of vertices with one kind and one depth, the unit batchBlended() moves
    // around. A single draw can make several, such as a nine-slice whose centre is flat. Comparing
    // floats exactly works because depth_ is copied unchanged.
    if (segments_.empty() || segments_.back().kind != kind || segments_.back().depth != depth_)
        segments_.push_back({verts_.size(), 0, x, y, x, y, depth_, kind, -1});
    Segment& g = segments_.back();
    ++g.count;
    // The bounding box grows with each vertex; the overlap tests in batchBlended() depend on it.
    g.x0 = std::min(g.x0, x), g.y0 = std::min(g.y0, y);
    g.x1 = std::max(g.x1, x), g.y1 = std::max(g.y1, y);
    verts_.push_back(UiVertex{x, y, u, v, c[0], c[1], c[2], c[3], mode, depth_});
}

// Opaque vertices need no segments, since the depth test settles what covers what. UVs are scaled
// for the sprite part of the atlas, so text must not come this way; quad() keeps it out.
void UiPainter::emitOpaque(float x, float y, float u, float v, const std::uint8_t* c, bool flat) {
    (flat ? opaqueFlat_ : opaque_)
        .push_back(UiVertex{x, y, u * spriteScale_.x, v * spriteScale_.y, c[0], c[1], c[2], c[3],
                            flat ? 3.f : 0.f, depth_});
}

// Applies no clip, so callers with a clipped shape have to deal with that themselves. One colour
// serves all three corners, so a triangle goes whole into one list.
void UiPainter::tri(const glm::vec2* p, const glm::vec2* uv, glm::vec4 color, float mode, bool opaque) {
    const std::uint8_t c[4] = {u8(color.r), u8(color.g), u8(color.b), u8(color.a)};
    for (int i = 0; i < 3; ++i)
        if (opaque && c[3] == 255)
            emitOpaque(p[i].x, p[i].y, uv[i].x, uv[i].y, c, mode > 2.5f);
        else
            emit(p[i].x, p[i].y, uv[i].x, uv[i].y, c, mode);
}

// A quad from p0 (bottom left) to p1 (top right); uv0 belongs to the bottom left.
void UiPainter::quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color, float mode,
                     const Clip& clip, float rotation, glm::vec2 pivot, bool opaque) {
    // Also drops the empty pieces that nineSlice() makes when its borders use up the whole side.
    if (p1.x <= p0.x || p1.y <= p0.y || color.a <= 0.f) return;
    // Clips by cutting the rectangle and its UVs, which needs no scissor state and so lets draws
    // with different clips share a batch. For x from 0 to 100, u from 0 to 0.4 and a clip starting
    // at 25, n0.x is 0.25 and the new left u is 0.1. A rotated quad skips this and is drawn whole.
    if (clip.active() && rotation == 0.f) {
        const ScreenRect& c = clip.rect;
        const float cx0 = std::max(p0.x, c.x), cy0 = std::max(p0.y, c.y);
        const float cx1 = std::min(p1.x, c.x + c.w), cy1 = std::min(p1.y, c.y + c.h);
        if (cx1 <= cx0 || cy1 <= cy0) return;
        const glm::vec2 size = p1 - p0, duv = uv1 - uv0;
        const glm::vec2 n0{(cx0 - p0.x) / size.x, (cy0 - p0.y) / size.y};
        const glm::vec2 n1{(cx1 - p0.x) / size.x, (cy1 - p0.y) / size.y};
        const glm::vec2 uvA = uv0 + duv * n0, uvB = uv0 + duv * n1;
        p0 = {cx0, cy0};
        p1 = {cx1, cy1};
        uv0 = uvA;
        uv1 = uvB;
    }
    // Corners run counter-clockwise from the bottom left, and kIdx splits them along the diagonal
    // from corner 0 to corner 2. The UVs stay with their corners, so the picture turns with the
    // quad.
    glm::vec2 q[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
    const glm::vec2 t[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    if (rotation != 0.f) {
        const float a = glm::radians(rotation), c = std::cos(a), s = std::sin(a);
        for (auto& v : q) v = rotateAbout(v, pivot, c, s);
    }
    const std::uint8_t col[4] = {u8(color.r), u8(color.g), u8(color.b), u8(color.a)};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    // Modes 1 and 2 are left out because the soft edges of glyphs have to be blended, even at full
    // alpha.
    if (opaque && col[3] == 255 && (mode < 0.5f || mode > 2.5f))
        for (int i : kIdx) emitOpaque(q[i].x, q[i].y, t[i].x, t[i].y, col, mode > 2.5f);
    else
        for (int i : kIdx) emit(q[i].x, q[i].y, t[i].x, t[i].y, col, mode);
}

void UiPainter::gradient(glm::vec2 p0, glm::vec2 p1, glm::vec4 bottom, glm::vec4 top, const Clip& clip,
                         float rotation, glm::vec2 pivot, bool opaque) {
    if (p1.x <= p0.x || p1.y <= p0.y || (bottom.a <= 0.f && top.a <= 0.f)) return;
    if (clip.active() && rotation == 0.f) {
        const ScreenRect& c = clip.rect;
        const float y0 = std::max(p0.y, c.y), y1 = std::min(p1.y, c.y + c.h);
        const float x0 = std::max(p0.x, c.x), x1 = std::min(p1.x, c.x + c.w);
        if (x1 <= x0 || y1 <= y0) return;
        // The cut edges take the colour the full gradient has at their height. With alpha 0 at y =
        // 0 and 1 at y = 100, a clip starting at 25 gives a bottom alpha of 0.25. Cutting in x
        // changes no colour, as the gradient runs vertically.
        const glm::vec4 b = glm::mix(bottom, top, (y0 - p0.y) / (p1.y - p0.y));
        const glm::vec4 t = glm::mix(bottom, top, (y1 - p0.y) / (p1.y - p0.y));
        p0 = {x0, y0};
        p1 = {x1, y1};
        bottom = b;
        top = t;
    }
    glm::vec2 q[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
    if (rotation != 0.f) {
        const float a = glm::radians(rotation), c = std::cos(a), s = std::sin(a);
        for (auto& v : q) v = rotateAbout(v, pivot, c, s);
    }
    const std::uint8_t cb[4] = {u8(bottom.r), u8(bottom.g), u8(bottom.b), u8(bottom.a)};
    const std::uint8_t ct[4] = {u8(top.r), u8(top.g), u8(top.b), u8(top.a)};
    const std::uint8_t* corner[4] = {cb, cb, ct, ct};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    // Unlike quad(), this doesn't look at alpha: a caller passing opaque must give both colours
    // full alpha, because that list is drawn without blending.
    for (int i : kIdx)
        if (opaque)
            emitOpaque(q[i].x, q[i].y, 0.f, 0.f, corner[i], true);
        else
            emit(q[i].x, q[i].y, 0.f, 0.f, corner[i], 3.f);
}

// Goes through sprite() and so takes a depth step of its own like other draws.
void UiPainter::rect(const ScreenRect& r, glm::vec4 color, const Clip& clip) {
    SpriteDraw d;
    d.rect = r;
    d.color = color;
    d.clip = clip;
    sprite(sprites_.white(), d);
}

// The scale multiplies the panel's border size in nineSlice(), not the rectangle.
void UiPainter::panel(const ScreenRect& r, glm::vec4 color, float scale) {
    SpriteDraw d;
    d.rect = r;
    d.color = color;
    d.scale = scale;
    sprite(sprites_.byKey("panel"), d);
}

// Picks the cheapest shape that shows the sprite. The order of the tests matters: scopes first,
// then the fit to the aspect, rings, partial fills, ramps, plain quads and last the nine slices.
void UiPainter::sprite(const Sprite& s, const SpriteDraw& d) {
    ScreenRect r = d.rect;
    // Invisible draws leave before nextDepth(), so they don't come between a backdrop and the
    // gradient that wants to lie directly on it.
    if (r.w <= 0.f || r.h <= 0.f || d.color.a <= 0.f) return;
    // Taken from the full rectangle before it is fitted or shortened, so a rotated bar keeps its
    // turning point while its fill changes.
    const glm::vec2 pivot = r.center();
    const float rot = d.rotationDegrees;

    nextDepth();
    if (s.scope) {
        scope(s, d);
        return;
    }
    if (s.keepAspect || d.preserveAspect) {
        // Fitted inside the rect, centred.
        float w = r.w, h = r.h;
        // A 200x100 rectangle with an aspect of 1 is too wide, so w becomes 100 and 50 pixels stay
        // free on each side.
        if (w / h > s.aspect)
            w = h * s.aspect;
        else
            h = w / s.aspect;
        r = {pivot.x - w / 2, pivot.y - h / 2, w, h};
    }

    const float fill = std::clamp(d.fillAmount, 0.f, 1.f);
    // (A ring with marks out to its rect's edge, the zoom ring's, measures a
    // hair over 1 with the margin: its outline strays a pixel into the clear gutter.)
    if (d.fill == FillMethod::None && s.ringInner > 0.3f && s.ringOuter <= 1.02f && !d.clip.active() &&
        std::abs(r.w - r.h) < 1.f) {
        // Draws just the band between the two radii, which spares blending the clear middle. It
        // needs a nearly square rectangle, because ring() takes its radius from the width, and no
        // clip, because tri() has none.
        ring(s, r, s.ringInner, s.ringOuter, d.color, rot, false);
        return;
    }
    if (d.fill == FillMethod::Radial360) {
        if (fill > 0.f) radialFill(s, r, d, fill, pivot);
        return;
    }
    if (d.fill == FillMethod::Horizontal || d.fill == FillMethod::Vertical) {
        if (fill <= 0.f) return;
        if (s.borderUV > 0.f) {
            // A sliced bar shortens, keeping its rounded ends.
            shortenToFill(r, d, fill);
        } else {
            barFill(s, r, d, fill, pivot);
            return;
        }
    }

    // UVs with v0 at the picture's top: the bottom-left corner samples (u0, v1).
    const glm::vec2 uvBL{s.u0, s.v1}, uvTR{s.u1, s.v0};
    if (s.ramp && d.fill == FillMethod::None) {
        // True when the draw just before was a full-screen plain colour and this ramp lies
        // unclipped and unrotated on the screen. What is underneath is then known, so the blend
        // can be worked out here and the ramp drawn as opaque. A channel of 1.0 at alpha 0.25 over
        // a backdrop of 0.2 gives 0.25 + 0.15 = 0.4 at the top.
        const bool onBackdrop = backdropOrder_ == order_ - 1 && rot == 0.f && !d.clip.active() &&
                                r.x >= 0.f && r.y >= 0.f && r.x + r.w <= screenW_ && r.y + r.h <= screenH_;
        if (onBackdrop) {
            // Clear at the bottom, its colour at its alpha at the top: over one
            // plain colour that mixes linearly, as the quad's colours do.
            const glm::vec3 top = glm::vec3(d.color) * d.color.a + backdrop_ * (1.f - d.color.a);
            gradient({r.x, r.y}, {r.x + r.w, r.y + r.h}, glm::vec4(backdrop_, 1.f), glm::vec4(top, 1.f),
                     d.clip, rot, pivot, true);
            return;
        }
        // The clear end keeps the same rgb instead of black. The shader multiplies by alpha after
        // interpolation, so a black end would darken the middle of the ramp.
        gradient({r.x, r.y}, {r.x + r.w, r.y + r.h}, glm::vec4(glm::vec3(d.color), 0.f), d.color, d.clip, rot,
                 pivot);
        return;
    }
    if (s.borderUV <= 0.f) {
        if (s.flat && s.opaque && d.color.a >= 1.f && rot == 0.f && !d.clip.active() && r.x <= 0.f &&
            r.y <= 0.f && r.x + r.w >= screenW_ && r.y + r.h >= screenH_) {
            // Remembered for a ramp drawn next, even when the quad itself is left out below.
            backdropOrder_ = order_;
            backdrop_ = glm::vec3(d.color);
            // As the first draw of the frame it has nothing under it, so clearing to backdrop_ can
            // take its place; backdropLeftOut_ records that no quad was made.
            if (backdropAsClear_ && order_ == 1) {
                backdropLeftOut_ = true;
                return;
            }
        }
        quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, uvBL, uvTR, d.color, s.flat ? 3.f : 0.f, d.clip, rot, pivot,
             s.opaque);
        return;
    }
    nineSlice(s, r, d, pivot);
}

// Fan from the centre over the swept part of the rect's outline; corners
// inside the sweep are vertices of their own, so every piece is exact.
void UiPainter::radialFill(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, float fill,
                           glm::vec2 pivot) {
    const glm::vec2 uvBL{s.u0, s.v1}, uvTR{s.u1, s.v0};
    const float rot = d.rotationDegrees;
    static constexpr float kStart[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
    const float a0 = kStart[std::clamp(d.fillOrigin, 0, 3)];
    const float sweep = fill * 360.f * (d.fillClockwise ? -1.f : 1.f);
    const glm::vec2 c = r.center(), half{r.w / 2, r.h / 2};
    // Holds offsets in degrees from the start along the sweep, so both directions sort upwards. A
    // square filled to 0.25 clockwise from the top has a0 = 90 and meets the corner at 45 degrees,
    // giving 0, 45, 90 and thus two triangles.
    float angles[8];
    int n = 0;
    angles[n++] = 0.f;
    const float cornerDeg = glm::degrees(std::atan2(half.y, half.x));
    const float corners[4] = {cornerDeg, 180.f - cornerDeg, 180.f + cornerDeg, 360.f - cornerDeg};
    for (float cd : corners) {
        // Offset of this corner from the start along the sweep direction, 0..360.
        float off = d.fillClockwise ? a0 - cd : cd - a0;
        // The double fmod also brings negative offsets into range: clockwise from -90 to a corner
        // at 45 is -135, which becomes 225.
        off = std::fmod(std::fmod(off, 360.f) + 360.f, 360.f);
        if (off > 0.f && off < std::abs(sweep)) angles[n++] = off;
    }
    angles[n++] = std::abs(sweep);
    // At most six entries; a hand insertion sort keeps GCC's bounds checker quiet.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && angles[j - 1] > angles[j]; --j) std::swap(angles[j - 1], angles[j]);
    // Follows a ray from the centre to the nearer of the two sides it would meet. With half sizes
    // 50 and 20 at 45 degrees, tx is 70.7 and ty 28.3, so the point lies 20 right and 20 up. The
    // 1e9 stands in for a side that a ray parallel to it doesn't reach.
    auto edgePoint = [&](float off) {
        const float a = glm::radians(a0 + (d.fillClockwise ? -off : off));
        const glm::vec2 dir{std::cos(a), std::sin(a)};
        const float tx = std::abs(dir.x) > 1e-6f ? half.x / std::abs(dir.x) : 1e9f;
        const float ty = std::abs(dir.y) > 1e-6f ? half.y / std::abs(dir.y) : 1e9f;
        return c + dir * std::min(tx, ty);
    };
    auto uvOf = [&](glm::vec2 p) {
        const glm::vec2 n{(p.x - r.x) / r.w, (p.y - r.y) / r.h};
        return glm::vec2(uvBL.x + (uvTR.x - uvBL.x) * n.x, uvBL.y + (uvTR.y - uvBL.y) * n.y);
    };
    const float ca = std::cos(glm::radians(rot)), sa = std::sin(glm::radians(rot));
    for (int i = 0; i + 1 < n; ++i) {
        // Skips slivers, as when the sweep ends almost exactly on a corner.
        if (angles[i + 1] - angles[i] <= 1e-4f) continue;
        glm::vec2 p[3] = {c, edgePoint(angles[i]), edgePoint(angles[i + 1])};
        // UVs are taken before the points are rotated, so the picture turns with the shape.
        const glm::vec2 uv[3] = {uvOf(p[0]), uvOf(p[1]), uvOf(p[2])};
        if (rot != 0.f)
            for (auto& v : p) v = rotateAbout(v, pivot, ca, sa);
        tri(p, uv, d.color, 0.f);
    }
}

// The filled part of a bar's rect, from its start (left / bottom) or its end.
void UiPainter::shortenToFill(ScreenRect& r, const SpriteDraw& d, float fill) {
    // Changes the caller's rectangle, which sprite() then passes to nineSlice(). With x = 10, w =
    // 200 and a fill of 0.25 from the right, w becomes 50 and x 160.
    const bool fromEnd = d.fillOrigin == 1;  // right / top
    if (d.fill == FillMethod::Horizontal) {
        const float w = r.w * fill;
        r = {fromEnd ? r.x + r.w - w : r.x, r.y, w, r.h};
    } else {
        const float h = r.h * fill;
        r = {r.x, fromEnd ? r.y + r.h - h : r.y, r.w, h};
    }
}

// An unsliced bar: the filled part of the rect with the matching part of the picture.
void UiPainter::barFill(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, float fill,
                        glm::vec2 pivot) {
    const bool fromEnd = d.fillOrigin == 1;  // right / top
    glm::vec2 p0{r.x, r.y}, p1{r.x + r.w, r.y + r.h};
    glm::vec2 t0{s.u0, s.v1}, t1{s.u1, s.v0};
    // The picture is cut with the bar instead of squeezed: u from 0.2 to 0.6, filled to 0.25 from
    // the right, starts at 0.5. The vertical case works the same although v falls from bottom to
    // top, since the difference is then negative.
    if (d.fill == FillMethod::Horizontal) {
        if (fromEnd) {
            p0.x = p1.x - r.w * fill;
            t0.x = t1.x - (t1.x - t0.x) * fill;
        } else {
            p1.x = p0.x + r.w * fill;
            t1.x = t0.x + (t1.x - t0.x) * fill;
        }
    } else {
        if (fromEnd) {
            p0.y = p1.y - r.h * fill;
            t0.y = t1.y - (t1.y - t0.y) * fill;
        } else {
            p1.y = p0.y + r.h * fill;
            t1.y = t0.y + (t1.y - t0.y) * fill;
        }
    }
    quad(p0, p1, t0, t1, d.color, s.flat ? 3.f : 0.f, d.clip, d.rotationDegrees, pivot, s.opaque);
}

// Nine slices: corners keep their size, edges and middle stretch.
void UiPainter::nineSlice(const Sprite& s, const ScreenRect& r, const SpriteDraw& d, glm::vec2 pivot) {
    // A negative borderUnits asks for borders of half the shorter side, which gives fully rounded
    // ends. The limit below stops opposite borders from crossing: 16 units on a 100x20 bar shrink
    // to 10, and the middle row is then empty.
    float b = s.borderUnits < 0.f ? std::min(r.w, r.h) * 0.5f : s.borderUnits * d.scale;
    b = std::min({b, r.w * 0.5f, r.h * 0.5f});
    const float bu = s.borderUV * (s.u1 - s.u0), bv = s.borderUV * (s.v1 - s.v0);
    const float xs[4] = {r.x, r.x + b, r.x + r.w - b, r.x + r.w};
    const float ys[4] = {r.y, r.y + b, r.y + r.h - b, r.y + r.h};
    const float us[4] = {s.u0, s.u0 + bu, s.u1 - bu, s.u1};
    const float vs[4] = {s.v1, s.v1 - bv, s.v0 + bv, s.v0};  // bottom to top
    // A flat centre is drawn as a plain colour without texture reads. If just the centre is
    // opaque, it alone goes to the opaque list while the edges are blended at the same depth.
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            quad({xs[ix], ys[iy]}, {xs[ix + 1], ys[iy + 1]}, {us[ix], vs[iy]}, {us[ix + 1], vs[iy + 1]},
                 d.color, s.flatCentre && ix == 1 && iy == 1 ? 3.f : 0.f, d.clip, d.rotationDegrees, pivot,
                 s.opaque || (s.opaqueCentre && ix == 1 && iy == 1));
}

void UiPainter::ring(const Sprite& s, const ScreenRect& sq, float inner, float outer, glm::vec4 color,
                     float rotation, bool opaque) {
    const glm::vec2 c = sq.center();
    // The segment count below follows from the outer radius: 100 pixels give 31 segments, while
    // small rings get no fewer than 24 and huge ones no more than 160.
    const float half = sq.w * 0.5f, r0 = inner * half, r1 = outer * half;
    // Segments short enough that the chord strays less than half a pixel.
    const int n = std::clamp(
        static_cast<int>(3.14159265f / std::acos(std::max(0.f, 1.f - 0.5f / std::max(r1, 1.f)))), 24, 160);
    // The vertices stay put and the UVs turn the opposite way, as the outline of a ring looks the
    // same at any angle.
    const float ca = std::cos(glm::radians(-rotation)), sa = std::sin(glm::radians(-rotation));
    auto uvOf = [&](glm::vec2 p) {
        // The texture turns with the sprite: sample where the point was before turning.
        const glm::vec2 q = rotateAbout(p, c, ca, sa);
        const glm::vec2 k{(q.x - sq.x) / sq.w, (q.y - sq.y) / sq.h};
        return glm::vec2(s.u0 + (s.u1 - s.u0) * k.x, s.v1 - (s.v1 - s.v0) * k.y);
    };
    for (int i = 0; i < n; ++i) {
        const float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
        const glm::vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const glm::vec2 p[4] = {c + d0 * r0, c + d0 * r1, c + d1 * r1, c + d1 * r0};
        const glm::vec2 t[4] = {uvOf(p[0]), uvOf(p[1]), uvOf(p[2]), uvOf(p[3])};
        const glm::vec2 pa[3] = {p[0], p[1], p[2]}, ta[3] = {t[0], t[1], t[2]};
        tri(pa, ta, color, 0.f, opaque);
        // With no hole the two inner points both fall on the centre and this second triangle would
        // have no area.
        if (r0 > 0.f) {
            const glm::vec2 pb[3] = {p[0], p[2], p[3]}, tb[3] = {t[0], t[2], t[3]};
            tri(pb, tb, color, 0.f, opaque);
        }
    }
}

void UiPainter::scope(const Sprite& s, const SpriteDraw& d) {
    // A round lens the height of the rect with black around it. Of the lens
    // picture only the darkening rim and the reticle's lines are drawn; the
    // view through the middle is left alone, and the black outside is opaque.
    const ScreenRect& r = d.rect;
    const glm::vec2 c = r.center();
    const float side = std::min(r.w, r.h), half = side * 0.5f;
    // The lens is the largest centred square. All parts of the scope share the single depth step
    // taken in sprite().
    const ScreenRect sq{c.x - half, c.y - half, side, side};
    const Sprite& w = sprites_.white();
    const glm::vec2 wuv0{w.u0, w.v1}, wuv1{w.u1, w.v0};
    const glm::vec4 black{0.f, 0.f, 0.f, d.color.a};
    const bool whole = r.x <= 0.f && r.y <= 0.f && r.x + r.w >= screenW_ && r.y + r.h >= screenH_;
    if (lensAsView_ && order_ == 1 && d.color.a >= 0.999f && !d.clip.active() && whole) {
        // Nothing lies under the sides: the frame's clear is their black. The
        // pixels whose centres lie in the square; its edges are black anyway.
        const int x0 = std::max(0, static_cast<int>(std::ceil(sq.x - 0.5f)));
        const int y0 = std::max(0, static_cast<int>(std::ceil(sq.y - 0.5f)));
        const int x1 = std::min(screenW_, static_cast<int>(std::floor(sq.x + side - 0.5f)) + 1);
        const int y1 = std::min(screenH_, static_cast<int>(std::floor(sq.y + side - 0.5f)) + 1);
        // This is the lens in whole pixels. On a 1920x1080 screen side is 1080 and sq.x 420, so x0
        // = ceil(419.5) = 420 and x1 = floor(1499.5) + 1 = 1500, a width of 1080.
        lens_ = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        lensLeftOut_ = true;
    } else {
        // The four black bars reach half a pixel into the square, so that rounding opens no gap
        // between them and the lens.
        quad({r.x, r.y}, {sq.x + 0.5f, r.y + r.h}, wuv0, wuv1, black, 3.f, d.clip, 0.f, c, true);
        quad({sq.x + side - 0.5f, r.y}, {r.x + r.w, r.y + r.h}, wuv0, wuv1, black, 3.f, d.clip, 0.f, c, true);
        quad({sq.x, r.y}, {sq.x + side, sq.y + 0.5f}, wuv0, wuv1, black, 3.f, d.clip, 0.f, c, true);
        quad({sq.x, sq.y + side - 0.5f}, {sq.x + side, r.y + r.h}, wuv0, wuv1, black, 3.f, d.clip, 0.f, c,
             true);
    }
    // Radii of the lens picture (its design is 512 across): black beyond 236,
    // the darkening from 0.72 of 238 outwards, lines 8 wide at most.
    constexpr float kBlack = 236.f / 256.f, kRim = 0.72f * 238.f / 256.f, kBand = 8.f / 256.f;
    // Black corners of the square: from each corner a fan over its quarter of the lens edge.
    const int n = 24;
    for (int q = 0; q < 4; ++q) {
        const float a0 = 1.5707963f * q;
        // The corners go round as top right, top left, bottom left and bottom right, matching the
        // quarter that starts at a0.
        const glm::vec2 corner = c + glm::vec2(q == 0 || q == 3 ? half : -half, q < 2 ? half : -half);
        glm::vec2 prev = c + glm::vec2(std::cos(a0), std::sin(a0)) * half;  // edge middle
        // The outline runs from one edge middle to the arc's start, along 24 arc steps and out to
        // the next edge middle. That makes 26 triangles per corner, all sharing the corner point.
        for (int i = 0; i <= n + 1; ++i) {
            glm::vec2 next;
            if (i <= n) {
                const float a = a0 + 1.5707963f * i / n;
                next = c + glm::vec2(std::cos(a), std::sin(a)) * (kBlack * half);
            } else {
                const float a = a0 + 1.5707963f;
                next = c + glm::vec2(std::cos(a), std::sin(a)) * half;
            }
            const glm::vec2 p[3] = {corner, prev, next}, t[3] = {wuv0, wuv0, wuv0};
            tri(p, t, black, 3.f, d.color.a >= 0.999f);
            prev = next;
        }
    }
    // Reaches slightly past the black edge, 2 pixels on a lens 1000 across, because its segments
    // and the fans' differ and could leave gaps. Where the fans are opaque, the overlap has equal
    // depth and fails GL_LESS, so it isn't darkened twice.
    ring(s, sq, kRim, kBlack + 0.004f, d.color, 0.f, false);
    auto band = [&](glm::vec2 p0, glm::vec2 p1) {
        auto uv = [&](glm::vec2 p) {
            return glm::vec2(s.u0 + (s.u1 - s.u0) * (p.x - sq.x) / side,
                             s.v1 - (s.v1 - s.v0) * (p.y - sq.y) / side);
        };
        quad(p0, p1, uv(p0), uv(p1), d.color, 0.f, d.clip, 0.f, c);
    };
    const float ri = kRim * half, b = kBand * half;
    // The vertical line is drawn in two pieces around the horizontal one, so the crossing isn't
    // blended twice. The bands end at kRim, where the ring begins: with half = 540 that is about
    // 361 pixels from the centre.
    band({c.x - ri, c.y - b}, {c.x + ri, c.y + b});
    band({c.x - b, c.y + b}, {c.x + b, c.y + ri});
    band({c.x - b, c.y - ri}, {c.x + b, c.y - b});
}

// ---- text -------------------------------------------------------------------------

void UiPainter::layout(std::string_view s, float px, float maxWidth, bool wrap) {
    // Fills lines_ with byte ranges into s and their widths in pixels, replacing the previous
    // result. Lines break at newlines and, when wrapping, at spaces. A single word wider than
    // maxWidth stays whole and sticks out, which text() can answer by shrinking.
    lines_.clear();
    const float k = px / Font::kBakeSize;
    std::size_t lineStart = 0, lastBreak = std::string_view::npos;
    float width = 0.f, widthAtBreak = 0.f;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const std::uint32_t cp = nextCodepoint(s, i);
        if (cp == '\n') {
            lines_.push_back({lineStart, at, width});
            lineStart = i;
            width = 0.f;
            lastBreak = std::string_view::npos;
            prev = 0;
            continue;
        }
        float adv = font_.glyph(cp).advance * k;
        if (prev) adv += font_.kern(prev, cp) * k;
        if (cp == ' ') {
            lastBreak = at;
            widthAtBreak = width;
        }
        // With glyphs 10 wide, "aa bb" and a limit of 45, the second b would reach 50. The line
        // "aa" is stored with the width 20 from before the space, and the new line starts at the
        // first b with a width of 10. A space itself doesn't trigger a break.
        if (wrap && width + adv > maxWidth && lastBreak != std::string_view::npos && cp != ' ') {
            lines_.push_back({lineStart, lastBreak, widthAtBreak});
            // Carry the start of the word over to the new line.
            lineStart = lastBreak + 1;
            width = font_.measure(s.substr(lineStart, at - lineStart), px);
            lastBreak = std::string_view::npos;
            adv = font_.glyph(cp).advance * k;
        }
        width += adv;
        prev = cp;
    }
    // Adds the last line even if it is empty, so lines_ holds at least one entry.
    lines_.push_back({lineStart, s.size(), width});
    // Trailing spaces do not count for alignment.
    for (Line& l : lines_)
        while (l.end > l.begin && s[l.end - 1] == ' ') {
            --l.end;
            l.width -= font_.glyph(' ').advance * k;
        }
}

void UiPainter::text(std::string_view s, const TextDraw& d) {
    if (s.empty() || d.color.a <= 0.f || d.px <= 0.5f) return;
    nextDepth();
    const ScreenRect& r = d.rect;
    float px = d.px;
    const float lineFactor = font_.lineHeight() / Font::kBakeSize;
    layout(s, px, r.w, d.wrap);
    if (d.shrinkToFit && r.w > 0.f) {
        // Changing the size also changes where lines wrap, so each pass lays the text out again.
        // Text too wide by a quarter is scaled straight to 0.8; text that is too tall goes down by
        // 0.88 a pass, as its line count may drop on the way. The 0.95 makes each pass shrink
        // noticeably, and six passes bound the work.
        for (int pass = 0; pass < 6; ++pass) {
            float widest = 0.f;
            for (const Line& l : lines_) widest = std::max(widest, l.width);
            const float height = lines_.size() * px * lineFactor;
            const bool tooWide = widest > r.w + 0.5f, tooTall = lines_.size() > 1 && height > r.h * 1.1f;
            // A word wider than the rect may shrink further than wrapped text.
            const float floor = d.px * (tooWide ? 0.25f : 0.5f);
            if ((!tooWide && !tooTall) || px <= floor) break;
            float f = 0.88f;
            if (tooWide && !tooTall) f = std::min(0.95f, r.w / widest);
            px = std::max(floor, px * f);
            layout(s, px, r.w, d.wrap);
        }
    }
    const float k = px / Font::kBakeSize;
    const float lineH = px * lineFactor;
    const float cap = px * 0.72f;  // cap height of DejaVu Sans, for optical centring
    const int n = static_cast<int>(lines_.size());
    // Alignments count in rows of three from the top left, so 4 is column 1, row 1: centred both
    // ways.
    const int col = static_cast<int>(d.alignment) % 3, row = static_cast<int>(d.alignment) / 3;
    float baseline;  // of the first line
    if (row == 0)
        baseline = r.y + r.h - px * 0.93f;
    else if (row == 1)
        baseline = r.y + r.h * 0.5f + (n - 1) * lineH * 0.5f - cap * 0.5f;
    else
        baseline = r.y + (n - 1) * lineH - font_.descent() * k;

    const float mode = d.bold ? 2.f : 1.f;
    const glm::vec2 pivot = r.center();
    // Shadows go under light text of at least 12 pixels; dark or tiny text is drawn without one.
    const float luma = 0.3f * d.color.r + 0.59f * d.color.g + 0.11f * d.color.b;
    const bool shadow = d.shadow && luma > 0.55f && px >= 12.f;
    const float shadowOff = std::max(1.f, px * 0.06f);
    // All shadows come before all glyphs, so no shadow falls on a neighbouring letter. Both passes
    // share one depth, which works because blended triangles don't write depth.
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const glm::vec4 color = pass == 0 ? glm::vec4(0.f, 0.f, 0.f, d.color.a * 0.45f) : d.color;
        const glm::vec2 off = pass == 0 ? glm::vec2(shadowOff * 0.6f, -shadowOff) : glm::vec2(0.f);
        float y = baseline;
        for (const Line& l : lines_) {
            float x = r.x;
            if (col == 1) x = r.x + (r.w - l.width) * 0.5f;
            if (col == 2) x = r.x + r.w - l.width;
            // Lines start on whole pixels, as do the baselines below, which keeps the text steady
            // and even; within a line the advances keep their fractions.
            x = std::round(x);
            std::uint32_t prev = 0;
            for (std::size_t i = l.begin; i < l.end;) {
                const std::uint32_t cp = nextCodepoint(s, i);
                const Font::Glyph& g = font_.glyph(cp);
                // Kerning moves the pen even when the glyph has no picture, so this must match the
                // widths summed in layout() for alignment to hold.
                if (prev) x += font_.kern(prev, cp) * k;
                if (cp != ' ' && g.u1 > g.u0)
                    quad({x + g.x0 * k + off.x, std::round(y) + g.y0 * k + off.y},
                         {x + g.x1 * k + off.x, std::round(y) + g.y1 * k + off.y}, {g.u0, g.v1}, {g.u1, g.v0},
                         color, mode, d.clip, d.rotationDegrees, pivot);
                x += g.advance * k;
                prev = cp;
            }
            y -= lineH;
        }
    }
}

// Runs once per frame, on whichever flush comes first. uploaded_ stays set until begin(), so
// anything drawn after that first flush isn't sent.
void UiPainter::upload() {
    if (uploaded_) return;
    uploaded_ = true;
    // Opaque triangles front to back (the last drawn on top first), textured
    // and plain, then the rest.
    std::reverse(opaque_.begin(), opaque_.end());
    // Reversing single vertices keeps each triangle's three together but flips its winding, which
    // is why the flushes turn face culling off.
    std::reverse(opaqueFlat_.begin(), opaqueFlat_.end());
    opaque_.insert(opaque_.end(), opaqueFlat_.begin(), opaqueFlat_.end());
    // Where the plain triangles begin: 300 textured and 90 plain vertices give 390 in all and a
    // start of 300.
    flatFirst_ = opaque_.size() - opaqueFlat_.size();
    const std::size_t total = opaque_.size() + verts_.size();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = total * sizeof(UiVertex);
    // The buffer grows at least twofold, so a slowly growing interface doesn't reallocate each
    // frame. A capacity of 1000 bytes becomes 2000 when 1200 are needed, and 3000 when 3000 are.
    if (bytes > vboCapacity_) {
        vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    // One upload: each is a transfer the driver allocates for.
    ordered_.assign(opaque_.begin(), opaque_.end());
    batchBlended();
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ordered_.size() * sizeof(UiVertex)),
                    ordered_.data());
    glUseProgram(textProgram_);
    glUniform2f(uTextScreen_, static_cast<float>(screenW_), static_cast<float>(screenH_));
    glUseProgram(flatProgram_);
    glUniform2f(uFlatScreen_, static_cast<float>(screenW_), static_cast<float>(screenH_));
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(screenW_), static_cast<float>(screenH_));
    stats_.opaqueTriangles = static_cast<long>(opaque_.size() / 3);
}

// Gathers segments of one kind into batches to save draw calls while keeping the paint order
// wherever boxes overlap. Two separate panels, each with its label, arrive as sprite, text,
// sprite, text: the second panel touches no earlier text and joins batch 0, its label joins batch
// 1, and four draws become two.
void UiPainter::batchBlended() {
    batches_.clear();
    auto overlaps = [](const auto& a, const auto& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        Segment& s = segments_[static_cast<std::size_t>(i)];
        // The last batch that must stay under this segment.
        int after = -1;
        // Searches from the newest batch down and stops at the first hit. The batch's overall box
        // rejects cheaply; as it may span empty space, the segments inside are then tested one by
        // one.
        for (int b = static_cast<int>(batches_.size()) - 1; b >= 0 && after < 0; --b) {
            if (!overlaps(batches_[static_cast<std::size_t>(b)], s)) continue;
            for (int j = batches_[static_cast<std::size_t>(b)].head; j >= 0;
                 j = segments_[static_cast<std::size_t>(j)].next)
                if (overlaps(segments_[static_cast<std::size_t>(j)], s)) {
                    after = b;
                    break;
                }
        }
        int into = -1;
        // The search may start at the overlapped batch itself: if the kind matches, this segment
        // is appended behind the one it covers and still paints over it.
        for (int b = std::max(after, 0); b < static_cast<int>(batches_.size()); ++b)
            if (batches_[static_cast<std::size_t>(b)].kind == s.kind) {
                into = b;
                break;
            }
        if (into < 0) {
            into = static_cast<int>(batches_.size());
            batches_.push_back({s.x0, s.y0, s.x1, s.y1, 0, s.kind, i, i});
        } else {
            Batch& b = batches_[static_cast<std::size_t>(into)];
            // Batches are linked lists of segment indices, so joining one copies no vertices.
            segments_[static_cast<std::size_t>(b.tail)].next = i;
            b.tail = i;
            b.x0 = std::min(b.x0, s.x0), b.y0 = std::min(b.y0, s.y0);
            b.x1 = std::max(b.x1, s.x1), b.y1 = std::max(b.y1, s.y1);
        }
        batches_[static_cast<std::size_t>(into)].count += s.count;
    }
    // Copies the vertices in batch order behind the opaque ones. flushBlended() steps through them
    // by the batch counts, so both loops must keep the same order.
    for (const Batch& b : batches_)
        for (int j = b.head; j >= 0; j = segments_[static_cast<std::size_t>(j)].next) {
            const Segment& s = segments_[static_cast<std::size_t>(j)];
            const auto from = verts_.begin() + static_cast<std::ptrdiff_t>(s.first);
            ordered_.insert(ordered_.end(), from, from + static_cast<std::ptrdiff_t>(s.count));
        }
}

// Must run before flushBlended(), which empties the lists. The upload includes the blended
// vertices, so it happens even when there is nothing opaque.
void UiPainter::flushOpaque() {
    if (opaque_.empty() && opaqueFlat_.empty() && verts_.empty()) return;
    upload();
    if (opaque_.empty()) return;
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    // Squeezes the interface's depths into the front part of the buffer, up to kUiDepth; the full
    // range is restored afterwards for other drawing.
    glDepthRangef(0.f, kUiDepth);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (flatFirst_ > 0) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flatFirst_));
        ++stats_.drawCalls;
    }
    if (opaque_.size() > flatFirst_) {
        glUseProgram(flatProgram_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(flatFirst_),
                     static_cast<GLsizei>(opaque_.size() - flatFirst_));
        ++stats_.drawCalls;
    }
    stats_.triangles += static_cast<long>(opaque_.size() / 3);
    glDepthRangef(0.f, 1.f);
    glBindVertexArray(0);
}

void UiPainter::flushBlended() {
    if (opaque_.empty() && opaqueFlat_.empty() && verts_.empty()) return;
    upload();
    if (!verts_.empty()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindVertexArray(vao_);
        glDepthRangef(0.f, kUiDepth);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Blended triangles are tested against opaque ones but leave no depth, so overlapping
        // pieces of the same depth all show. Writing is switched on again below, since a depth
        // clear obeys this mask as well.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // The shaders output colour already multiplied by alpha, so the source factor is one:
        // white at alpha 0.5 over black gives 0.5.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The blended vertices follow the opaque ones in the buffer, so opaque_ must still be
        // filled here.
        auto first = static_cast<GLint>(opaque_.size());
        int bound = -1;
        for (const Batch& b : batches_) {
            if (b.kind != bound) {
                bound = b.kind;
                glUseProgram(bound == kText ? textProgram_ : bound == kFlat ? flatProgram_ : program_);
            }
            glDrawArrays(GL_TRIANGLES, first, static_cast<GLsizei>(b.count));
            first += static_cast<GLint>(b.count);
            ++stats_.drawCalls;
        }
        stats_.triangles += static_cast<long>(verts_.size() / 3);
        glDepthMask(GL_TRUE);
        glDepthRangef(0.f, 1.f);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(0);
    }
    // Empties the lists even when nothing was blended, so another flush in the same frame returns
    // at once.
    verts_.clear();
    opaque_.clear();
    opaqueFlat_.clear();
    segments_.clear();
    batches_.clear();
}

// Does both passes back to back, for callers with nothing to draw between them.
void UiPainter::flush() {
    flushOpaque();
    flushBlended();
}

}  // namespace vx::shell
