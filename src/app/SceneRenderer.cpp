/*
 * Draws one frame of an engine scene with OpenGL: active components are gathered into a flat list
 * of items, people and guns are posed, a sun shadow map is drawn, then the held weapon, the opaque
 * world, the sky, blended items and particles. Culling planes, light matrices, poses and the pass
 * mode are members that one step leaves for the next, so the order of calls in draw() matters.
 * Programs and fixed buffers come from init(), which must succeed first; sized targets are made
 * when a frame needs them. The GL context has to be current throughout.
 */
#include "app/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/SceneShaders.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Render.h"
#include "platform/engine/Transform.h"
#include "platform/fps/CharacterRig.h"
#include "scenes/GunModel.h"

namespace vx::shell {

namespace {

// A clear day, for scenes without an Environment.
const Environment& defaultEnvironment() {
    // A function-local static is built on first use and lives to the end of the program, so the
    // reference handed out stays valid.
    static const Environment e;
    return e;
}

// The sky grid: fine columns where the sun's glow is in view, else a quarter
// as many (away from the sun the colour hardly changes along a row).
constexpr int kSkyCols = 32, kSkyRows = 18, kSkyCoarse = 4;

// Opaque world items sent between flushes of the command stream.
constexpr int kFlushEvery = 20;

// Walks up from g itself, so an object counts as being under itself, and a null g gives false. The
// walk ends after 16 objects: an ancestor more than 15 steps up is not found.
bool underObject(const GameObject* g, const GameObject* ancestor) {
    for (int depth = 0; g && depth < 16; g = g->parent(), ++depth)
        if (g == ancestor) return true;
    return false;
}

// A point is in view when x, y and z lie between -w and w in clip space, so a plane is the
// matrix's fourth row plus or minus another row; the transpose turns rows into columns that glm
// can index. The planes point inwards: distances are positive on the visible side. The near plane,
// m[3] + m[2], assumes clip depths of -1..1, as the _NO projections give.
void extractPlanes(const glm::mat4& vp, glm::vec4 (&planes)[6]) {
    // Gribb-Hartmann, normalised so a plane's w is a distance.
    const glm::mat4 m = glm::transpose(vp);
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

bool outside(const glm::vec4 (&planes)[6], const glm::vec3& c, float r) {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return true;
    return false;
}

// Whether a sphere swept from `c` along `d` without end lies wholly outside one
// of the planes: a caster whose shadow can fall on nothing in view.
bool sweptOutside(const glm::vec4 (&planes)[6], const glm::vec3& c, float r, const glm::vec3& d) {
    // A sphere behind a plane stays behind it, however far it travels, when d does not lead
    // towards the inner side. The same plane has to meet both conditions.
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r && glm::dot(glm::vec3(p), d) <= 0.f) return true;
    return false;
}

// The defines go in front so the body's conditionals see them. A defines string has to end in a
// newline, or the body's first line would join the last directive.
std::string withDefines(const char* defines, const char* body) {
    return std::string(defines) + body;
}

}  // namespace

// Compiles one variant of the shared world shader and looks up its uniforms. A uniform that the
// defines compile out gets location -1, which glUniform calls ignore, so the drawing code can set
// the same list on any variant.
bool SceneRenderer::WorldProgram::build(const char* name, const char* defines, std::string& error) {
    const std::string vs = withDefines(defines, shaders::kWorldVert),
                      fs = withDefines(defines, shaders::kWorldFrag);
    if (!buildProgram(name, vs.c_str(), fs.c_str(), id, error)) return false;
    auto L = [&](const char* n) { return glGetUniformLocation(id, n); };
    model = L("uModel");
    viewProj = L("uViewProj");
    shadowVP = L("uShadowVP");
    normalMat = L("uNormalMat");
    bones = L("uBones");
    // Element 1 has a location of its own so that setPose() can upload from the second matrix on
    // and leave bone 0 alone.
    bones1 = L("uBones[1]");
    palette = L("uPalette");
    color = L("uColor");
    patternScale = L("uPatternScale");
    layers = L("uLayers");
    tilingA = L("uTilingA");
    tilingB = L("uTilingB");
    worldUV = L("uWorldUV");
    sunDir = L("uSunDir");
    sunColor = L("uSunColor");
    sky = L("uSky");
    ground = L("uGround");
    eye = L("uEye");
    fogDensity = L("uFogDensity");
    pointCount = L("uPointCount");
    pointPos = L("uPointPos");
    pointColor = L("uPointColor");
    spotDir = L("uSpotDir");
    tex = L("uTex");
    shadowMap = L("uShadowMap");
    tint = L("uTint");
    alpha = L("uAlpha");
    fogColor = L("uFogColor");
    gloss = L("uGloss");
    // glUniform calls write to the program in use, so it is bound here. The sampler units must
    // match draw(), which binds the shadow map to unit 2 and the texture array to unit 3.
    glUseProgram(id);
    if (tex >= 0) glUniform1i(tex, 3);
    if (shadowMap >= 0) glUniform1i(shadowMap, 2);
    // Bone 0 is the object itself, for every mesh that is not skinned.
    const glm::mat4 identity(1.f);
    glUniformMatrix4fv(bones, 1, GL_FALSE, glm::value_ptr(identity));
    return true;
}

// Builds the shader variants, the sky grid and the particle buffer, then starts the mesh and
// texture libraries. A program that fails to build ends the chain at once with false, before any
// buffer is made; shutdown() frees the programs that were built by then.
bool SceneRenderer::init(std::string& error) {
    // The arrays are indexed [shadowed][textured], as worldProgram() reads them: world_[1][0] has
    // SHADOWS and PLAIN, world_[0][1] has neither. gloss_, glossBlended_ and ground_ have the
    // shadow index alone. A swapped entry would still compile and would draw with the wrong
    // variant.
    if (!world_[1][1].build("world", "#define OPAQUE 1\n#define SHADOWS 1\n", error) ||
        !world_[1][0].build("world (plain)", "#define OPAQUE 1\n#define SHADOWS 1\n#define PLAIN 1\n",
                            error) ||
        !world_[0][1].build("world (unshadowed)", "#define OPAQUE 1\n", error) ||
        !world_[0][0].build("world (unshadowed, plain)", "#define OPAQUE 1\n#define PLAIN 1\n", error) ||
        !rigid_[1][1].build("world (rigid)", "#define OPAQUE 1\n#define RIGID 1\n#define SHADOWS 1\n",
                            error) ||
        !rigid_[1][0].build("world (rigid, plain)",
                            "#define OPAQUE 1\n#define RIGID 1\n#define SHADOWS 1\n#define PLAIN 1\n",
                            error) ||
        !rigid_[0][1].build("world (rigid, unshadowed)", "#define OPAQUE 1\n#define RIGID 1\n", error) ||
        !rigid_[0][0].build("world (rigid, unshadowed, plain)",
                            "#define OPAQUE 1\n#define RIGID 1\n#define PLAIN 1\n", error) ||
        !gloss_[1].build("world (gloss)",
                         "#define OPAQUE 1\n#define SHADOWS 1\n#define PLAIN 1\n#define GLOSS 1\n", error) ||
        !gloss_[0].build("world (gloss, unshadowed)", "#define OPAQUE 1\n#define PLAIN 1\n#define GLOSS 1\n",
                         error) ||
        !blended_[1][1].build("world (blended)", "#define SHADOWS 1\n", error) ||
        !blended_[1][0].build("world (blended, plain)", "#define SHADOWS 1\n#define PLAIN 1\n", error) ||
        !blended_[0][1].build("world (blended, unshadowed)", "", error) ||
        !blended_[0][0].build("world (blended, unshadowed, plain)", "#define PLAIN 1\n", error) ||
        !glossBlended_[1].build("world (blended, gloss)",
                                "#define SHADOWS 1\n#define PLAIN 1\n#define GLOSS 1\n", error) ||
        !glossBlended_[0].build("world (blended, gloss, unshadowed)", "#define PLAIN 1\n#define GLOSS 1\n",
                                error) ||
        !ground_[1].build("ground", "#define OPAQUE 1\n#define RIGID 1\n#define FLAT 1\n#define SHADOWS 1\n",
                          error) ||
        !ground_[0].build("ground (unshadowed)", "#define OPAQUE 1\n#define RIGID 1\n#define FLAT 1\n",
                          error) ||
        !viewModel_.build("view model", "#define OPAQUE 1\n#define GLOSS 1\n", error) ||
        !viewModelPlain_.build("view model (plain)", "#define OPAQUE 1\n#define GLOSS 1\n#define PLAIN 1\n",
                               error) ||
        !buildProgram("depth", shaders::kDepthVert, shaders::kDepthFrag, depth_, error) ||
        !buildProgram("depth (rigid)", withDefines("#define RIGID 1\n", shaders::kDepthVert).c_str(),
                      shaders::kDepthFrag, depthRigid_, error) ||
        !buildProgram("sky", shaders::kSkyVert, shaders::kSkyFrag, sky_, error) ||
        !buildProgram("particles", shaders::kParticleVert, shaders::kParticleFrag, particle_, error) ||
        !buildProgram("edges", shaders::kEdgeVert, shaders::kEdgeFrag, edge_, error))
        return false;
    // Unit 4 is where draw() binds the off-screen picture for the edge filter, apart from units 2
    // and 3 of the world shaders.
    glUseProgram(edge_);
    glUniform1i(glGetUniformLocation(edge_, "uScene"), 4);
    // Multisampling costs a software renderer about three times the frame.
    if (const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        // The test above matters because glGetString can return null, from which no string_view
        // may be made. The flag chooses between multisampling and the edge filter in draw(), and
        // turns on the early flushes.
        const std::string_view name(r);
        software_ = name.find("llvmpipe") != std::string_view::npos ||
                    name.find("softpipe") != std::string_view::npos ||
                    name.find("SwiftShader") != std::string_view::npos ||
                    name.find("Software") != std::string_view::npos;
    }
    depthModel_ = glGetUniformLocation(depth_, "uModel");
    depthVP_ = glGetUniformLocation(depth_, "uViewProj");
    depthBones_ = glGetUniformLocation(depth_, "uBones");
    depthBones1_ = glGetUniformLocation(depth_, "uBones[1]");
    depthRigidModel_ = glGetUniformLocation(depthRigid_, "uModel");
    depthRigidVP_ = glGetUniformLocation(depthRigid_, "uViewProj");
    glUseProgram(depth_);
    const glm::mat4 identity(1.f);
    // As in the world programs, bone 0 is set to identity once, because setPose() writes from bone
    // 1 on.
    glUniformMatrix4fv(depthBones_, 1, GL_FALSE, glm::value_ptr(identity));
    skyInv_ = glGetUniformLocation(sky_, "uInvViewProj");
    skyEye_ = glGetUniformLocation(sky_, "uEye");
    skySun_ = glGetUniformLocation(sky_, "uSunDir");
    skyZenith_ = glGetUniformLocation(sky_, "uZenith");
    skyHorizon_ = glGetUniformLocation(sky_, "uHorizon");
    skyBelow_ = glGetUniformLocation(sky_, "uBelow");
    partVP_ = glGetUniformLocation(particle_, "uViewProj");

    // The sky: a grid over the screen, coloured per vertex.
    std::vector<float> grid;
    // The grid has 33 x 19 = 627 points, so 16-bit indices are enough.
    std::vector<std::uint16_t> idx;
    for (int j = 0; j <= kSkyRows; ++j)
        for (int i = 0; i <= kSkyCols; ++i) {
            grid.push_back(-1.f + 2.f * i / kSkyCols);
            grid.push_back(-1.f + 2.f * j / kSkyRows);
        }
    // Band by band from the bottom, so a draw can start at any band; the fine
    // cells first, then the coarse ones.
    for (int step : {1, kSkyCoarse})
        for (int j = 0; j < kSkyRows; ++j)
            for (int i = 0; i < kSkyCols; i += step) {
                // a is the cell's lower left point and b the one above it, one row of kSkyCols + 1
                // points later. For j = 1 and i = 4 they are 37 and 70; a fine cell ends at 38 and
                // 71, a coarse one at 41 and 74. Both kinds share the same points.
                const auto a = static_cast<std::uint16_t>(j * (kSkyCols + 1) + i);
                const auto b = static_cast<std::uint16_t>(a + kSkyCols + 1);
                const auto s = static_cast<std::uint16_t>(step);
                idx.insert(idx.end(),
                           {a, b, static_cast<std::uint16_t>(a + s), static_cast<std::uint16_t>(a + s), b,
                            static_cast<std::uint16_t>(b + s)});
            }
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &skyVbo_);
    glGenBuffers(1, &skyIbo_);
    glBindVertexArray(skyVao_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The element buffer binding is stored in the vertex array, so it has to be made while skyVao_
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint16_t)),
                 idx.data(), GL_STATIC_DRAW);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Nine floats a vertex, 36 bytes: position at byte 0, texture coordinate at 12, colour at 20.
    // drawParticles() must append them in this order.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glBindVertexArray(0);

    pixels_.init();

    meshes_.init();
    // Built for texture limit 0 at first; draw() rebuilds the library when the quality setting
    // asks for another limit.
    textures_.init(0);
    // These are reserved capacities, not limits: a larger scene makes the vectors grow. The
    // particle figure is room for 2048 particles of six vertices with nine floats each.
    items_.reserve(1024);
    poses_.reserve(128);
    palettes_.reserve(128);
    pointLights_.reserve(16);
    systems_.reserve(64);
    particleVerts_.reserve(9 * 6 * 2048);
    return true;
}

// Frees the GL objects and sets their names to 0, so a second call finds nothing left to delete.
// The GL context must still be current.
void SceneRenderer::shutdown() {
    meshes_.release();
    textures_.release();
    // A program variant added to init() has to be added to this list too, or it would leak.
    for (WorldProgram* p :
         {&world_[0][0],     &world_[0][1],   &world_[1][0],   &world_[1][1],   &rigid_[0][0],
          &rigid_[0][1],     &rigid_[1][0],   &rigid_[1][1],   &gloss_[0],      &gloss_[1],
          &blended_[0][0],   &blended_[0][1], &blended_[1][0], &blended_[1][1], &glossBlended_[0],
          &glossBlended_[1], &ground_[0],     &ground_[1],     &viewModel_,     &viewModelPlain_})
        if (p->id) glDeleteProgram(p->id), p->id = 0;
    for (GLuint* p : {&depth_, &depthRigid_, &sky_, &particle_, &edge_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (edgeFbo_) glDeleteFramebuffers(1, &edgeFbo_);
    if (edgeColor_) glDeleteTextures(1, &edgeColor_);
    if (edgeDepth_) glDeleteRenderbuffers(1, &edgeDepth_);
    // With name and size back at 0, the matching ensure function creates the objects anew on its
    // next call.
    edgeFbo_ = edgeColor_ = edgeDepth_ = 0;
    edgeW_ = edgeH_ = 0;
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (skyVbo_) glDeleteBuffers(1, &skyVbo_);
    if (skyIbo_) glDeleteBuffers(1, &skyIbo_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    pixels_.release();
    releaseStill();
    targetFbo_ = targetColor_ = targetDepth_ = 0;
    targetW_ = targetH_ = targetSamples_ = 0;
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    resolveFbo_ = resolveColor_ = 0;
    resolveW_ = resolveH_ = 0;
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    skyVao_ = skyVbo_ = skyIbo_ = particleVao_ = particleVbo_ = shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
}

// Frees the shadow map ahead of shutdown and reports it in dropped; without a map nothing is
// added. Size 0 makes ensureShadowMap() build a new one for the next frame that has shadows.
void SceneRenderer::releaseShadowMap(std::vector<std::string>& dropped) {
    if (!shadowTex_) return;
    glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    shadowTex_ = shadowFbo_ = 0;
    shadowSize_ = 0;
    dropped.push_back("the shadow map");
}

// Creates the depth texture and its framebuffer, or gives the texture new storage when the size
// changes; an unchanged size returns at once. It leaves the default framebuffer bound and the
// texture bound to whichever unit is active, so draw() makes its own bindings afterwards.
void SceneRenderer::ensureShadowMap(int size) {
    if (size == shadowSize_) return;
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // ES takes 24-bit depth only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamped: the map's outer ring is never drawn into, so everything beyond it reads as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In this mode a lookup returns the outcome of a depth comparison instead of the stored depth.
    // LEQUAL passes a surface at or in front of the stored depth, which is then lit. With linear
    // filtering, hardware commonly blends neighbouring outcomes, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has a depth attachment and no colour, so colour drawing and reading are
    // turned off.
    const GLenum none = GL_NONE;  // ES has no glDrawBuffer
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = size;
}

// Works out an item's colour, tint and texture layers; it.mesh must be set before the call. The
// mesh pattern picks defaults, the first material's texture replaces them, and further materials
// then replace single parts, so later steps win. Layer 0 counts as no texture.
void SceneRenderer::resolveLook(Item& it) {
    const Renderer& r = *it.renderer;
    const Material* m = r.firstMaterial();
    it.color = m ? m->getColor("_Color") : glm::vec4(1.f);
    // A tint alpha above 0 sends the item to the blended pass, so a material without this property
    // gets alpha 0.
    it.tint = m && m->hasColor("_TintColor") ? m->getColor("_TintColor") : glm::vec4(0.f);
    const int style = std::max(0, r.meshVariant);
    int layer = 0;
    bool worldUV = false;
    it.worldUV = 0.f;
    if (it.mesh->pattern == MeshPattern::Windows) {
        // Layers x, y and z belong to texture codes 0, 1 and 2: here facade, shop front and roof.
        // Their repeats are tilingA.xy, tilingA.zw and tilingB.xy.
        const int f = textures_.facade(style), roof = textures_.layer("concrete");
        it.layers = {static_cast<float>(f), static_cast<float>(textures_.shopFront(style)),
                     static_cast<float>(roof), 0.f};
        // Inside this block r is the roof's tiling and hides the renderer of the same name.
        const TextureLibrary::Tiling t = textures_.tiling(f), r = textures_.tiling(roof);
        it.tilingA = {t.u, t.v, t.u, t.v};
        it.tilingB = {r.u, r.v, 4.f, 4.f};
        // -1 keeps the general case below from overwriting the three layers just set, and still
        // counts as textured. A first material with a texture of its own replaces the -1, and with
        // it all three layers.
        layer = -1;
    } else if (it.mesh->pattern == MeshPattern::Ground) {
        static const int grass = textures_.layer("grass"), asphalt = textures_.layer("asphalt");
        layer = r.mesh == MeshRef::kPlane ? asphalt : grass;
        worldUV = true;
    }
    if (m && !m->texture.empty()) layer = textures_.layer(m->texture);
    it.textured = layer != 0;
    if (layer >= 0) {
        const TextureLibrary::Tiling t = textures_.tiling(layer);
        // A positive tiling on the material overrides the texture's own repeat in both directions;
        // 0 or less keeps the texture's.
        const float u = m && m->tiling > 0.f ? m->tiling : t.u, v = m && m->tiling > 0.f ? m->tiling : t.v;
        it.layers = {static_cast<float>(layer), static_cast<float>(layer), static_cast<float>(layer), 0.f};
        it.tilingA = {u, v, u, v};
        it.tilingB = {u, v, 4.f, 4.f};
        it.worldUV = worldUV ? 1.f : 0.f;
    }
    // A further material with a texture dresses the texture code of its index
    // (a building's ground floor, its roof), each at that texture's own repeat.
    for (std::size_t code = 1; code < 3 && code < r.materials.size(); ++code) {
        const Material& extra = r.materials[code];
        const int l = textures_.layer(extra.texture);
        // A material that resolves to layer 0 leaves this part with the look it already has.
        if (l == 0) continue;
        const TextureLibrary::Tiling t = textures_.tiling(l);
        const float u = extra.tiling > 0.f ? extra.tiling : t.u, v = extra.tiling > 0.f ? extra.tiling : t.v;
        it.layers[static_cast<int>(code)] = static_cast<float>(l);
        if (code == 1)
            it.tilingA.z = u, it.tilingA.w = v;
        else
            it.tilingB.x = u, it.tilingB.y = v;
        it.textured = true;
    }
}

// Rebuilds the frame's lists in one pass over the components, then filters and marks the items by
// camera. The lists hold raw pointers, so a component must not be destroyed between this call and
// the end of the draw. Where several candidates exist for camera, sun or environment, the order of
// the components can decide.
void SceneRenderer::gather(Engine& engine) {
    items_.clear();
    poses_.clear();
    palettes_.clear();
    pointLights_.clear();
    systems_.clear();
    sun_ = nullptr;
    camera_ = nullptr;
    cameraObjects_.clear();
    environment_ = nullptr;
    const TypeInfo& rType = Renderer::staticType();
    const TypeInfo& lType = Light::staticType();
    const TypeInfo& cType = Camera::staticType();
    const TypeInfo& pType = ParticleSystem::staticType();
    const TypeInfo& eType = Environment::staticType();
    for (Component* c : engine.components()) {
        if (!c) continue;
        const TypeInfo* t = &c->type();
        // Type objects are compared by address, so these five exact types alone get through, which
        // is what makes the static_casts below valid.
        if (t != &rType && t != &lType && t != &cType && t != &pType && t != &eType) continue;
        if (!c->isActiveAndEnabled() || c->gameObject().isTemplate()) continue;
        if (t == &cType) {
            auto* cam = static_cast<Camera*>(c);
            // The highest depth wins, and at equal depth the later component does. The losing
            // cameras are still remembered in cameraObjects_, so that what they carry can be
            // dropped.
            if (!camera_ || cam->depth >= camera_->depth) camera_ = cam;
            cameraObjects_.push_back(&cam->gameObject());
        } else if (t == &lType) {
            auto* l = static_cast<Light*>(c);
            if (l->lightType == LightType::Directional) {
                // The first directional light becomes the sun and further ones are ignored.
                if (!sun_) sun_ = l;
            } else if (l->intensity > 0.f) {
                pointLights_.push_back(l);
            }
        } else if (t == &pType) {
            systems_.push_back(static_cast<ParticleSystem*>(c));
        } else if (t == &eType) {
            if (!environment_) environment_ = static_cast<Environment*>(c);
        } else {
            auto* r = static_cast<Renderer*>(c);
            Item it{};
            it.renderer = r;
            // -1 means not posed: the item uses the rigid programs, without a bone upload, unless
            // preparePeople() or prepareGuns() gives it an index.
            it.pose = -1;
            const glm::mat4 world = r->transform().localToWorld();
            if (r->mesh == MeshRef::kCharacter)
                if (auto* rig = r->gameObject().getComponent<fps::CharacterRig>()) {
                    // Posed later, once the view is known; stands on its origin.
                    it.rig = rig;
                    it.model = world;
                    it.patternScale = glm::vec3(1.f);
                    // Detail 2, the coarsest level used here, holds until preparePeople() picks
                    // one by size on screen. The shadow keeps it.
                    it.mesh = &meshes_.person(*rig, 2);
                    it.shadowMesh = it.mesh;
                    resolveLook(it);
                    const float h = std::max(0.5f, rig->height);
                    // The bounds come from the rig's height, as the pose is not known yet. At 1.8
                    // m the sphere is centred 0.81 m above the origin with a radius of 1.44 m.
                    it.centre = glm::vec3(world * glm::vec4(0.f, h * 0.45f, 0.f, 1.f));
                    it.radius = h * 0.8f;
                    items_.push_back(it);
                    continue;
                }
            it.patternScale = r->meshSize * r->transform().lossyScale();
            it.mesh = &meshes_.get(r->mesh, r->meshVariant, it.patternScale);
            if (r->mesh == MeshRef::kGun)
                if (const auto* gun = r->gameObject().getComponent<GunModel>()) {
                    it.gun = gun;
                    it.mesh = &meshes_.gunModel(r->meshVariant, gun->finish, gun->parts);
                }
            // The mesh size is applied before the object's own transform, so it stretches the mesh
            // and leaves the object's children unaffected.
            it.model = world * glm::scale(glm::mat4(1.f), r->meshSize);
            it.rotor = r->mesh == MeshRef::kHelicopter;
            it.ground = it.mesh->pattern == MeshPattern::Ground;
            resolveLook(it);
            it.centre = glm::vec3(it.model * glm::vec4(it.mesh->center, 1.f));
            // The longest axis scales the radius, so the sphere still encloses the mesh under
            // uneven scaling: axes of length 1, 2 and 3 give three times the mesh radius. The
            // rotor is drawn as part of the item and gets the extra factor of 1.6.
            const float s =
                std::max({glm::length(glm::vec3(it.model[0])), glm::length(glm::vec3(it.model[1])),
                          glm::length(glm::vec3(it.model[2]))});
            it.radius = it.mesh->radius * s * (it.rotor ? 1.6f : 1.f);
            items_.push_back(it);
        }
    }
    holeTerrains();
    if (camera_) {
        const GameObject& camObj = camera_->gameObject();
        cameraWorld_ = camera_->transform().localToWorld();
        const glm::vec3 eye = glm::vec3(cameraWorld_[3]);
        // What another camera carries (the player's gun and muzzle flash while
        // the bullet camera shows) is that camera's view model: not drawn here.
        std::erase_if(items_, [&](const Item& it) {
            for (const GameObject* other : cameraObjects_)
                if (other != &camObj && underObject(&it.renderer->gameObject(), other)) return true;
            return false;
        });
        for (Item& it : items_) {
            // Items under the active camera go through the view-model programs with a projection
            // of their own. They are not culled, cast no shadow and receive none.
            it.viewModel = underObject(&it.renderer->gameObject(), &camObj);
            if (!it.viewModel) continue;
            // An object whose origin lies within 15 cm of the eye gets its place in the hand from
            // drawItems() instead of its own transform.
            it.heldAtEye = glm::length(glm::vec3(it.model[3]) - eye) < 0.15f;
            if (!it.heldAtEye) continue;
            // The weapon's animated model node: a child named "<object>_Mesh".
            const GameObject& g = it.renderer->gameObject();
            const std::string& name = g.name();
            for (Transform* ch : g.transform().children()) {
                const std::string& cn = ch->gameObject().name();
                // The length is compared first, 5 being that of the suffix: an object "Rifle"
                // finds "Rifle_Mesh" but not the longer "Rifle_Old_Mesh".
                if (cn.size() == name.size() + 5 && cn.compare(0, name.size(), name) == 0 &&
                    cn.ends_with("_Mesh")) {
                    it.handNode = ch;
                    break;
                }
            }
        }
    }
}

// Gives a terrain a mesh with a hole where another terrain covers it, which saves drawing cells
// nobody can see. Of several covers the one with the largest area is used, and without a cover the
// mesh stays. Colour and tint must be resolved already, since they decide whether a cover is
// opaque.
void SceneRenderer::holeTerrains() {
    // A level terrain box under another, opaque and level, whose top lies a
    // little above its own: the cells under that one's top are never seen.
    const auto level = [](const glm::mat4& m) {
        // The box's x and z axes have no vertical part and its y axis points up, so the top is a
        // plane at a single height.
        return std::abs(m[0].y) < 1e-4f && std::abs(m[2].y) < 1e-4f && m[1].y > 0.f;
    };
    for (Item& t : items_) {
        if (!t.ground || t.renderer->mesh != MeshRef::kTerrain || !level(t.model)) continue;
        const float top = (t.model * glm::vec4(0.f, 0.5f, 0.f, 1.f)).y;
        const Item* cover = nullptr;
        float coverArea = 0.f;
        for (const Item& g : items_) {
            if (&g == &t || !g.ground || g.renderer->mesh != MeshRef::kTerrain || !level(g.model) ||
                g.color.a < 0.999f || g.tint.a > 0.f)
                continue;
            const float gTop = (g.model * glm::vec4(0.f, 0.5f, 0.f, 1.f)).y;
            const float gBottom = (g.model * glm::vec4(0.f, -0.5f, 0.f, 1.f)).y;
            // The cover has to straddle this terrain's top. With the top at 0, a box from -1 to
            // 0.2 counts; one from 0.1 to 0.5 floats above it and leaves the ground visible from
            // the side.
            if (gTop < top || gBottom > top) continue;
            const float area = glm::length(glm::vec3(g.model[0])) * glm::length(glm::vec3(g.model[2]));
            if (area > coverArea) cover = &g, coverArea = area;
        }
        if (!cover) continue;
        // Brings the cover's top corners into this terrain's local space, so the hole follows any
        // turn or scale between the two. As both are level, the corners stay in one plane and x
        // and z describe them.
        const glm::mat4 toTerrain = glm::inverse(t.model) * cover->model;
        std::array<glm::vec2, 4> hole;
        static constexpr float kCorner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (int k = 0; k < 4; ++k) {
            const glm::vec4 p = toTerrain * glm::vec4(kCorner[k][0], 0.5f, kCorner[k][1], 1.f);
            // Rounded, so the same place always finds the same mesh.
            hole[static_cast<std::size_t>(k)] = glm::round(glm::vec2(p.x, p.z) * 65536.f) / 65536.f;
        }
        t.mesh = &meshes_.terrainAround(hole);
    }
}

// Sets lightVP_, lightPlanes_, shadowSample_ and shadowReach_ for the frame. It reads sunDir_,
// camera_ and shadowSize_, so it runs after ensureShadowMap() and before castsIntoView() is asked.
void SceneRenderer::fitShadow(const glm::mat4& view, float aspect, float reach) {
    // The part of the view frustum out to `reach`, seen from the sun: its
    // bounding box in the light's frame, grown in steps so its size holds still
    // while the view turns, and moved in whole texels so edges do not crawl.
    const float tanY = std::tan(glm::radians(camera_->fieldOfView) * 0.5f), tanX = tanY * aspect;
    const glm::mat4 camToWorld = glm::inverse(view);
    // A look-at matrix needs an up vector that is not parallel to its direction, so a sun close to
    // the vertical switches from y to z.
    const glm::vec3 upRef = std::abs(sunDir_.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightRot = glm::lookAtLH(glm::vec3(0.f), -sunDir_, upRef);
    glm::vec3 lo(1e9f), hi(-1e9f);
    const float near = std::max(0.05f, camera_->nearClipPlane);
    for (float d : {near, reach})
        for (int k = 0; k < 4; ++k) {
            // Bits 0 and 1 of k choose the side, giving four corners at each distance. With a 60
            // degree field of view and d = 110, the vertical half extent is 0.577 * 110 = 63.5.
            const glm::vec4 pc{(k & 1 ? 1.f : -1.f) * tanX * d, (k & 2 ? 1.f : -1.f) * tanY * d, d, 1.f};
            const glm::vec3 p = glm::vec3(lightRot * (camToWorld * pc));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    float side = std::max(hi.x - lo.x, hi.y - lo.y);
    // A side of 50 has log2 5.64; times 4 that is 22.6, rounded up to 23, and 2^(23/4) gives 53.8.
    // Rounding adds at most about 19 percent. The minimum of 8 keeps a very small region from
    // shrinking the map further.
    side = std::exp2(std::ceil(std::log2(std::max(side, 8.f)) * 4.f) / 4.f);  // steps of 2^(1/4)
    // The margin shadowReach_ follows from this. A side of 53.8 on a 1024 map makes a texel about
    // 0.053 and the margin about 0.26, which castsIntoView() adds to a caster's radius.
    const float texel = side / static_cast<float>(shadowSize_ - 2);
    // A lookup is offset along the normal and filters its neighbouring texels.
    shadowReach_ = 0.1f + 3.f * texel;
    glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
    centre = glm::floor(centre / texel) * texel;
    const float half = side * 0.5f;
    // Casters up to 300 m towards the sun from the region still throw shadows into it.
    const glm::mat4 proj = glm::orthoLH_NO(centre.x - half, centre.x + half, centre.y - half, centre.y + half,
                                           lo.z - 300.f, hi.z + 5.f);
    // Depth in the light's frame grows away from the sun, so it is the near side of the projection
    // that was pulled back by 300. The 5 behind the far corners is slack.
    lightVP_ = proj * lightRot;
    extractPlanes(lightVP_, lightPlanes_);
    // Sampling wants 0..1 where the pass drew -1..1.
    const glm::mat4 bias =
        glm::translate(glm::mat4(1.f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.f), glm::vec3(0.5f));
    shadowSample_ = bias * lightVP_;
}

// A caster matters when it touches the light's box and its shadow, swept away from the sun, can
// meet the view. Both plane sets must belong to the current frame. In doubtful cases the test
// keeps the caster.
bool SceneRenderer::castsIntoView(const Item& it) const {
    return !outside(lightPlanes_, it.centre, it.radius) &&
           !sweptOutside(viewPlanes_, it.centre, it.radius + shadowReach_, -sunDir_);
}

// Draws the casters' depth as seen from the sun. People have to be posed before this, or their
// shadows would not match them. It ends with boundTarget_ bound again but leaves the viewport at
// the map's size, which draw() then resets.
void SceneRenderer::shadowPass() {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthRangef(0.f, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The clear has covered the whole map; the scissor now keeps casters off the outermost ring of
    // texels. With the scissor on before the clear, the ring would keep old depths and clamped
    // lookups beyond the map could read as shadow.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, shadowSize_ - 2, shadowSize_ - 2);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Pushes the stored depths slightly away from the sun, more so on slopes, so that a surface
    // does not shade itself through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(depthRigid_);
    glUniformMatrix4fv(depthRigidVP_, 1, GL_FALSE, glm::value_ptr(lightVP_));
    glUseProgram(depth_);
    glUniformMatrix4fv(depthVP_, 1, GL_FALSE, glm::value_ptr(lightVP_));
    // depth_ was bound last, so tracking starts with it. If the two blocks above changed places,
    // this line would have to change too, or the first posed item would use the wrong program.
    GLuint current = depth_;
    for (const Item& it : items_) {
        // Items with an alpha from 0.5 up still cast a full shadow; fainter or tinted ones cast
        // none. A skipped person has no pose in this frame and has to stay out here as well.
        if (!it.renderer->castShadows || it.viewModel || it.color.a < 0.5f || it.tint.a > 0.f || it.skip ||
            (pass_ == Pass::Still && !it.kept))
            continue;
        if (!castsIntoView(it)) continue;
        const GpuMesh* mesh = it.mesh;
        // What is not posed skips the bone lookup.
        const GLuint program = it.pose >= 0 ? depth_ : depthRigid_;
        if (program != current) glUseProgram(program), current = program;
        if (it.pose >= 0) {
            // The -1 leaves the palette out, as depth needs no colours.
            setPose(depthBones1_, -1, it);
            if (it.shadowMesh) mesh = it.shadowMesh;
        }
        glUniformMatrix4fv(it.pose >= 0 ? depthModel_ : depthRigidModel_, 1, GL_FALSE,
                           glm::value_ptr(it.model));
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += mesh->count / 3;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_);
}

// Prepares off-screen colour and depth buffers for a scaled or multisampled frame. Storage is
// remade when the size or sample count changes, and 0 samples means plain storage. It ends with
// the default framebuffer bound, so the caller binds its target afterwards.
void SceneRenderer::ensureTarget(int w, int h, int samples) {
    if (w == targetW_ && h == targetH_ && samples == targetSamples_ && targetFbo_) return;
    if (!targetFbo_) {
        glGenFramebuffers(1, &targetFbo_);
        glGenRenderbuffers(1, &targetColor_);
        glGenRenderbuffers(1, &targetDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetW_ = w;
    targetH_ = h;
    targetSamples_ = samples;
}

// Differs from ensureTarget() in that the colour goes to a texture, because the edge filter reads
// the picture in a shader. Nearest filtering hands it unblended pixels.
void SceneRenderer::ensureEdgeTarget(int w, int h) {
    if (w == edgeW_ && h == edgeH_ && edgeFbo_) return;
    if (!edgeFbo_) {
        glGenFramebuffers(1, &edgeFbo_);
        glGenTextures(1, &edgeColor_);
        glGenRenderbuffers(1, &edgeDepth_);
    }
    glBindTexture(GL_TEXTURE_2D, edgeColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, edgeDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, edgeFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, edgeColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, edgeDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    edgeW_ = w;
    edgeH_ = h;
}

// Holds colour alone: a multisampled picture is resolved into it at its own size and is copied to
// the window from there.
void SceneRenderer::ensureResolve(int w, int h) {
    if (w == resolveW_ && h == resolveH_ && resolveFbo_) return;
    if (!resolveFbo_) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    resolveW_ = w;
    resolveH_ = h;
}

// Returns the highest y of a unit view direction that is sure to end on opaque ground, so
// drawSky() can leave out what lies below. -2 means that no ground helps, since a unit vector's y
// cannot be that low. Of several grounds, the one that hides most counts.
float SceneRenderer::groundCover(const glm::vec3& eye) const {
    // A ray from the eye that goes down more steeply than the ground's nearest
    // edge (seen from its lowest surface) ends on the ground before that edge,
    // and before the far plane.
    float best = -2.f;
    for (const Item& it : items_) {
        if (!it.ground || it.viewModel || it.color.a < 0.999f || it.tint.a > 0.f) continue;
        if (pass_ == Pass::Still && !it.kept) continue;  // the kept sky must not count on what moves
        // Terrains are boxes with a flat top; planes lie at their middle.
        const float top = it.renderer->mesh == MeshRef::kTerrain ? 0.5f : 0.f;
        const glm::vec3 c = glm::vec3(it.model * glm::vec4(0.f, top, 0.f, 1.f));
        const glm::vec2 ax = glm::vec2(it.model[0].x, it.model[0].z) * 0.5f,
                        az = glm::vec2(it.model[2].x, it.model[2].z) * 0.5f;
        const float h = eye.y - c.y;
        // An eye at or below the surface, or a tilted ground, gives no such limit, so the ground
        // is passed over.
        if (h <= 0.f || std::abs(it.model[0].y) > 1e-4f || std::abs(it.model[2].y) > 1e-4f) continue;
        float edge = 1e9f;
        for (const glm::vec2& a : {ax, az}) {
            const float len = glm::length(a);
            if (len < 1e-4f) {
                edge = -1.f;
                break;
            }
            // How far the eye is from the centre along this axis; taken off the half length, it
            // leaves the distance to the nearer side. On a 200 x 100 ground, with the eye 30 and
            // 10 off the centre, the sides are 70 and 40 away and edge becomes 40. An eye beyond
            // the ground gives 0 or less.
            const float along = glm::dot(glm::vec2(eye.x - c.x, eye.z - c.z), a / len);
            edge = std::min(edge, len - std::abs(along));
        }
        if (edge <= 0.f) continue;
        const float far = std::max(1.f, camera_->farClipPlane);
        // The steeper of two angles counts. With the eye 2 m up, the edge 100 m away and the far
        // plane at 1000 m they are 0.02 and 0.002, so the limit is about -0.022. The last 0.002 is
        // a margin at the border.
        const float down = std::max(std::atan2(h, edge), std::asin(std::min(1.f, h / far)));
        best = std::max(best, -std::sin(down) - 0.002f);
    }
    return best;
}

// Drawn after the opaque pass on the far plane, so only pixels left open are shaded.
void SceneRenderer::drawSky(const glm::mat4& invViewProj, const glm::vec3& eye) {
    glEnable(GL_DEPTH_TEST);
    // The sky lies at the far plane, where the cleared depth is the same value, so LESS would
    // reject it. The depth function and mask are put back at the end.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_);
    glUniformMatrix4fv(skyInv_, 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(skyEye_, 1, glm::value_ptr(eye));
    glUniform3fv(skySun_, 1, glm::value_ptr(sunDir_));
    glUniform3fv(skyZenith_, 1, glm::value_ptr(zenith_));
    glUniform3fv(skyHorizon_, 1, glm::value_ptr(horizon_));
    const glm::vec3 below = glm::mix(horizon_, ground_c_ * 1.6f, 0.5f);
    glUniform3fv(skyBelow_, 1, glm::value_ptr(below));
    // Bands of the grid that the ground is sure to hide are left out rather
    // than depth-tested pixel by pixel (the directions below a limit form a
    // convex cone: what lies between a band's corners is hidden too). Fine
    // columns only where the sun's glow may show.
    const float covered = groundCover(eye);
    int first = -1;
    bool glow = false;
    // Walks the rows from the bottom until both the first visible row and the glow are known. Grid
    // points are unprojected onto the far plane and turned into directions from the eye; a row is
    // hidden when its directions all lie at or below the limit.
    for (int j = 0; j <= kSkyRows && (first < 0 || !glow); ++j) {
        bool hidden = true;
        for (int i = 0; i <= kSkyCols; ++i) {
            const glm::vec4 far =
                invViewProj * glm::vec4(-1.f + 2.f * i / kSkyCols, -1.f + 2.f * j / kSkyRows, 1.f, 1.f);
            const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - eye);
            // A dot product above 0.6 means within about 53 degrees of the sun.
            glow = glow || glm::dot(dir, sunDir_) > 0.6f;
            hidden = hidden && dir.y <= covered;
        }
        // Band j - 1 lies between rows j - 1 and j.
        if (first < 0 && !hidden) first = std::max(0, j - 1);
    }
    // With every row hidden, count below becomes 0 and nothing is drawn.
    if (first < 0) first = kSkyRows;
    const int cols = glow ? kSkyCols : kSkyCols / kSkyCoarse;
    const GLsizei fineCount = kSkyRows * kSkyCols * 6;
    const GLsizei count = (kSkyRows - first) * cols * 6;
    // The coarse cells follow the 18 * 32 * 6 = 3456 fine indices. Without glow and with first =
    // 9, a band has 8 * 6 = 48 indices, so the draw starts at 3456 + 432 = 3888 and takes 432,
    // which are the upper nine bands.
    const GLsizei start = (glow ? 0 : fineCount) + first * cols * 6;
    glBindVertexArray(skyVao_);
    if (count > 0) {
        glDrawElements(
            GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * sizeof(std::uint16_t)));
        ++stats_.drawCalls;
        stats_.triangles += count / 3;
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// Sets what stays the same for a whole pass in one program, and leaves that program in use.
// Programs do not share these uniforms, so drawItems() calls this for each variant it may pick; a
// variant left out would draw with values from an earlier frame.
void SceneRenderer::setFrameUniforms(const WorldProgram& p, bool viewModels) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.shadowVP, 1, GL_FALSE, glm::value_ptr(shadowSample_));
    glUniform3fv(p.eye, 1, glm::value_ptr(glm::vec3(cameraWorld_[3])));
    if (viewModels) {
        // The held weapon gets a key light of its own from above and behind the
        // shoulder, so its shape reads whichever way the player faces the sun.
        const glm::vec3 right = glm::vec3(cameraWorld_[0]), up = glm::vec3(cameraWorld_[1]),
                        fwd = glm::vec3(cameraWorld_[2]);
        const glm::vec3 key = glm::normalize(up * 0.8f - fwd * 0.35f - right * 0.4f);
        const glm::vec3 keyColor(1.1f, 1.05f, 0.98f);
        glUniform3fv(p.sunDir, 1, glm::value_ptr(key));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(keyColor));
        glUniform1f(p.fogDensity, 0.f);
        glUniform1f(p.gloss, 0.5f);
    } else {
        glUniform3fv(p.sunDir, 1, glm::value_ptr(sunDir_));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(sunColor_));
        glUniform1f(p.fogDensity, fogDensity_);
    }
    glUniform3fv(p.sky, 1, glm::value_ptr(sky_c_));
    glUniform3fv(p.ground, 1, glm::value_ptr(ground_c_));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(fog_c_));

    // The nearest point and spot lights.
    glm::vec4 pos[shaders::kMaxPointLights], col[shaders::kMaxPointLights], spot[shaders::kMaxPointLights];
    int n = 0;
    for (Light* l : pointLights_) {
        if (n == shaders::kMaxPointLights) break;
        const glm::vec3 lp = l->transform().position();
        pos[n] = glm::vec4(lp, std::max(0.1f, l->range));
        col[n] = glm::vec4(glm::vec3(l->color) * l->intensity, 1.f);
        const bool isSpot = l->lightType == LightType::Spot;
        // spotAngle is the full cone, so half of it is used: 60 degrees give cos 30 = 0.866. The
        // clamp keeps the half angle between 0.5 and 89.5 degrees. A light without a cone gets -2
        // in the same place, which is below any cosine.
        const float cosHalf = std::cos(glm::radians(std::clamp(l->spotAngle, 1.f, 179.f) * 0.5f));
        spot[n] = glm::vec4(glm::normalize(l->transform().forward()), isSpot ? cosHalf : -2.f);
        ++n;
    }
    glUniform1i(p.pointCount, n);
    // Without lights the arrays hold no values to send; the count of 0 above is enough.
    if (n) {
        glUniform4fv(p.pointPos, n, glm::value_ptr(pos[0]));
        glUniform4fv(p.pointColor, n, glm::value_ptr(col[0]));
        glUniform4fv(p.spotDir, n, glm::value_ptr(spot[0]));
    }
}

// Uploads an item's bones from the second on, as bone 0 keeps the identity set when the program
// was built. The program must be in use and it.pose must be a real index. One index serves both
// lists because preparePeople() and prepareGuns() add to poses_ and palettes_ in pairs.
void SceneRenderer::setPose(GLint bones, GLint palette, const Item& it) {
    const fps::humanoid::PartMatrices& parts = poses_[static_cast<std::size_t>(it.pose)];
    glUniformMatrix4fv(bones, fps::humanoid::kBoneCount - 1, GL_FALSE, glm::value_ptr(parts[1]));
    if (palette >= 0)
        glUniform4fv(palette, 8, glm::value_ptr(palettes_[static_cast<std::size_t>(it.pose)][0]));
}

// Poses the people who are in view or whose shadow may be, and marks the others to be skipped by
// the shadow and colour passes. For a person in the shadow map's range but behind the camera, the
// pose is still needed. The light's planes must be up to date when shadows are on.
void SceneRenderer::preparePeople(const glm::mat4& viewProj, float screenH) {
    glm::vec4 planes[6];
    extractPlanes(viewProj, planes);
    const glm::vec3 eye = glm::vec3(cameraWorld_[3]);
    const float pxPerRadian = screenH * 0.5f / std::tan(glm::radians(camera_->fieldOfView) * 0.5f);
    for (Item& it : items_) {
        if (!it.rig) continue;
        const bool inView = !outside(planes, it.centre, it.radius);
        const bool inShadow = shadowsOn_ && castsIntoView(it);
        it.skip = !inView && !inShadow;
        if (it.skip) continue;
        const fps::CharacterRig& r = *it.rig;
        // Detail by height on screen: the finest only close up or in the scope.
        const float dist = std::max(0.5f, glm::length(it.centre - eye));
        // On a view 1080 pixels high at 60 degrees, pxPerRadian is 540 / 0.577 = 935. A 1.8 m
        // person is then 187 pixels high at 9 m and gets mesh 0, 84 pixels at 20 m and mesh 1, 42
        // pixels at 40 m and mesh 2.
        const float px = r.height / dist * pxPerRadian;
        it.mesh = &meshes_.person(r, px > 170.f ? 0 : px > 45.f ? 1 : 2);
        // Stored as an index, since a pointer would go stale when poses_ grows.
        it.pose = static_cast<int>(poses_.size());
        poses_.emplace_back();
        fps::humanoid::evaluate(r.poseInput(), poses_.back());
        const glm::vec4 dark = glm::vec4(glm::vec3(r.accent) * 0.6f, 1.f);
        palettes_.push_back({glm::vec4(1.f), r.skin, r.hair, r.top, r.legs, r.shoes, r.accent, dark});
    }
}

namespace {

float smooth01(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return x * x * (3.f - 2.f * x);
}
// 0 before a, rising to 1 at b, held, falling back to 0 from c to d.
float bump(float t, float a, float b, float c, float d) {
    // A rise multiplied by a mirrored fall. The minimum of 1e-4 avoids dividing by zero when two
    // times coincide. bump(0.04, 0, 0.03, 0.05, 0.11) is 1: the rise is over and the fall has not
    // begun.
    return smooth01((t - a) / std::max(1e-4f, b - a)) * (1.f - smooth01((t - c) / std::max(1e-4f, d - c)));
}

// A gun's metal sheen by its finish.
float glossOf(std::string_view finish) {
    if (finish == "gold") return 1.2f;
    if (finish == "blued" || finish == "black") return 0.6f;
    // A finish not named above gets this lowest value, which is still over 0 and so selects the
    // gloss programs.
    return 0.35f;
}

// Slots 1 to 3 take the material's body, stock and metal colours, or a dark grey when the material
// or the property is absent. The length of eight matches the upload in setPose().
std::array<glm::vec4, 8> gunPalette(const Renderer& r) {
    const Material* m = r.firstMaterial();
    auto col = [&](const char* name, glm::vec4 fallback) {
        return m && m->hasColor(name) ? m->getColor(name) : fallback;
    };
    return {glm::vec4(1.f),
            col("_BodyColor", glm::vec4(0.2f, 0.2f, 0.22f, 1.f)),
            col("_StockColor", glm::vec4(0.2f, 0.2f, 0.22f, 1.f)),
            col("_MetalColor", glm::vec4(0.07f, 0.07f, 0.08f, 1.f)),
            glm::vec4(1.f),
            glm::vec4(1.f),
            glm::vec4(1.f),
            glm::vec4(1.f)};
}

}  // namespace

// Returns how the held gun moves as a whole, and writes its moving parts into parts: 1 is the
// magazine, 2 the bolt or slide. parts is the item's entry in poses_, which drawItem() uploads
// right afterwards. Without an animator, or in a state not named here, the gun rests, because
// prepareGuns() has filled the entry with identities.
glm::mat4 SceneRenderer::heldMotion(const Item& it, fps::humanoid::PartMatrices& parts) const {
    glm::mat4 motion(1.f);
    const Animator* a = it.handNode ? it.handNode->gameObject().getComponent<Animator>() : nullptr;
    if (!a) return motion;
    const AnimatorStateInfo st = a->currentState(0);
    const float t = std::clamp(st.normalizedTime, 0.f, 1.f), sec = st.seconds;
    const bool pistol = it.renderer->meshVariant == 1;
    if (st.isName("Fire")) {
        // The kick: back and up at once, settling over a few tenths of a second.
        const float k = sec < 0.04f ? sec / 0.04f : std::exp(-(sec - 0.04f) * 11.f);
        // k reaches 1 at 0.04 s and then decays; 0.2 s later it is exp(-2.2) = 0.11. At the peak
        // the gun is 5.5 cm back, 1.2 cm up and turned by 6 degrees.
        motion = glm::translate(glm::mat4(1.f), {0.f, 0.012f * k, -0.055f * k}) *
                 glm::rotate(glm::mat4(1.f), glm::radians(-6.f * k), {1.f, 0.f, 0.f}) *
                 glm::rotate(glm::mat4(1.f), glm::radians(1.5f * k), {0.f, 0.f, 1.f});
        // The bolt worked back and home (a pistol's slide at once).
        const float b = pistol ? bump(sec, 0.f, 0.03f, 0.05f, 0.11f) : bump(t, 0.35f, 0.55f, 0.65f, 0.85f);
        // A pistol's slide runs on seconds and is home after 0.11 s. Other guns work the bolt
        // between 35 and 85 percent of the clip, so a longer clip gives a slower bolt.
        parts[2] = glm::translate(glm::mat4(1.f), {0.f, 0.f, (pistol ? -0.03f : -0.08f) * b});
    } else if (st.isName("Reload")) {
        // Tipped and lowered, the magazine out and a fresh one in, raised again.
        const float u = bump(t, 0.f, 0.15f, 0.85f, 1.f), out = bump(t, 0.15f, 0.32f, 0.55f, 0.72f);
        // The magazine's movement lies inside the tilt: it is fully out from 32 to 55 percent of
        // the clip and home at 72, and the gun starts to rise again at 85.
        motion = glm::translate(glm::mat4(1.f), {0.f, -0.07f * u, -0.03f * u}) *
                 glm::rotate(glm::mat4(1.f), glm::radians(12.f * u), {1.f, 0.f, 0.f}) *
                 glm::rotate(glm::mat4(1.f), glm::radians(-28.f * u), {0.f, 0.f, 1.f});
        parts[1] = glm::translate(glm::mat4(1.f), {0.f, -0.3f * out, 0.02f * out});
    } else if (st.isName("Ready")) {
        // r runs from 1 to 0, so the gun starts 20 cm low and turned by 30 degrees, and eases into
        // its rest position.
        const float r = 1.f - smooth01(t);
        motion = glm::translate(glm::mat4(1.f), {0.f, -0.2f * r, 0.f}) *
                 glm::rotate(glm::mat4(1.f), glm::radians(30.f * r), {1.f, 0.f, 0.f});
    }
    return motion;
}

// Renders one gun into a w x h RGBA picture with a transparent background. Without a Renderer, or
// with a size that is not positive, it returns false and leaves rgba untouched. It uses
// framebuffers of its own and ends with the default one bound, but the viewport stays at the
// doubled size, so the caller has to set it again.
bool SceneRenderer::drawGunIcon(const GunModel& gun, int w, int h, std::vector<unsigned char>& rgba) {
    const Renderer* r = gun.gameObject().getComponent<Renderer>();
    if (!r || w <= 0 || h <= 0) return false;
    const GpuMesh& mesh = meshes_.gunModel(r->meshVariant, gun.finish, gun.parts);
    // Drawn at twice the size and boxed down, for smooth edges.
    const int W = w * 2, H = h * 2;
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDepthRangef(0.f, 1.f);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Side on from the right, the muzzle to the right, the whole gun fitted in.
    const glm::vec3 c = mesh.center;
    const float half = std::max(mesh.radius, 0.05f);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // Looking along -x puts +z on the right of the picture. The view reaches 1.02 times the
    // bounding radius to either side, and its height follows the aspect: a picture twice as wide
    // as high shows about half the radius above and below the centre.
    const glm::mat4 view = glm::lookAtLH(c + glm::vec3(1.f, 0.f, 0.f), c, glm::vec3(0.f, 1.f, 0.f));
    const float sx = half * 1.02f, sy = sx / aspect;
    const glm::mat4 proj = glm::orthoLH_NO(-sx, sx, -sy, sy, 0.01f, 4.f);
    const WorldProgram& p = viewModel_;
    glUseProgram(p.id);
    // Fixed lighting without fog or point lights, so the icon does not depend on the scene. The
    // values stay in viewModel_ until setFrameUniforms() writes the frame's own.
    const glm::vec3 key = glm::normalize(glm::vec3(0.8f, 0.9f, -0.25f)), keyColor(1.05f);
    const glm::vec3 sky(0.55f, 0.58f, 0.62f), ground(0.25f, 0.24f, 0.22f), eye = c + glm::vec3(5.f, 0.f, 0.f);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(proj * view));
    glUniform3fv(p.sunDir, 1, glm::value_ptr(key));
    glUniform3fv(p.sunColor, 1, glm::value_ptr(keyColor));
    glUniform3fv(p.sky, 1, glm::value_ptr(sky));
    glUniform3fv(p.ground, 1, glm::value_ptr(ground));
    glUniform3fv(p.eye, 1, glm::value_ptr(eye));
    glUniform1f(p.fogDensity, 0.f);
    glUniform1i(p.pointCount, 0);
    glUniform1f(p.gloss, glossOf(gun.finish));
    const glm::mat4 identity(1.f);
    const auto palette = gunPalette(*r);
    // Puts the magazine and the bolt at rest, since the program may still hold a reload or recoil
    // from the last frame.
    glUniformMatrix4fv(p.bones1, 2, GL_FALSE,
                       glm::value_ptr(std::array<glm::mat4, 2>{identity, identity}[0]));
    glUniform4fv(p.palette, 8, glm::value_ptr(palette[0]));
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(glm::mat3(1.f)));
    const glm::vec3 one(1.f);
    const glm::vec4 noLayers(0.f), tiling(4.f);
    const glm::vec4 white(1.f), noTint(0.f);
    glUniform3fv(p.patternScale, 1, glm::value_ptr(one));
    glUniform4fv(p.layers, 1, glm::value_ptr(noLayers));
    glUniform4fv(p.tilingA, 1, glm::value_ptr(tiling));
    glUniform4fv(p.tilingB, 1, glm::value_ptr(tiling));
    glUniform1f(p.worldUV, 0.f);
    glUniform4fv(p.color, 1, glm::value_ptr(white));
    glUniform4fv(p.tint, 1, glm::value_ptr(noTint));
    glUniform1f(p.alpha, 1.f);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_.array());
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    std::vector<unsigned char> big(static_cast<std::size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, big.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // Two by two into one, rows flipped (GL's start at the bottom). The shader
    // wrote colour times alpha, so the picture is premultiplied already.
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) {
                // With h = 2 and H = 4, picture row 0 averages GL rows 3 and 2, and row 1 averages
                // 1 and 0. Plain averaging suits premultiplied colours, as transparent pixels
                // bring in no colour of their own.
                int sum = 0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        sum += big[((static_cast<std::size_t>(H - 1 - (y * 2 + j))) * W + x * 2 + i) * 4 + k];
                rgba[(static_cast<std::size_t>(y) * w + x) * 4 + k] = static_cast<unsigned char>(sum / 4);
            }
    return true;
}

// Gives a gun a pose of identities, its palette and its sheen. From here on it counts as a posed
// item. Starting from identity matters because heldMotion() writes just the parts that move in the
// current state.
void SceneRenderer::prepareGuns() {
    for (Item& it : items_) {
        if (!it.gun) continue;
        it.pose = static_cast<int>(poses_.size());
        poses_.emplace_back();
        poses_.back().fill(glm::mat4(1.f));
        palettes_.push_back(gunPalette(*it.renderer));
        it.gloss = glossOf(it.gun->finish);
    }
}

// Sends an item's uniforms and draws its mesh; p must be in use and already have the frame's
// uniforms. model is a parameter because a held gun is drawn elsewhere than it.model says. A
// program keeps its uniforms from one draw to the next, so a value not sent here would be that of
// the previous item.
void SceneRenderer::drawItem(const WorldProgram& p, const Item& it, const glm::mat4& model) {
    if (it.pose >= 0) setPose(p.bones1, p.palette, it);
    // The inverse transpose keeps normals at right angles to their surfaces under uneven scaling,
    // where the model matrix itself would tilt them.
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform3fv(p.patternScale, 1, glm::value_ptr(it.patternScale));
    glUniform4fv(p.layers, 1, glm::value_ptr(it.layers));
    glUniform4fv(p.tilingA, 1, glm::value_ptr(it.tilingA));
    glUniform4fv(p.tilingB, 1, glm::value_ptr(it.tilingB));
    glUniform1f(p.worldUV, it.worldUV);
    glUniform4fv(p.color, 1, glm::value_ptr(it.color));
    glUniform4fv(p.tint, 1, glm::value_ptr(it.tint));
    glUniform1f(p.alpha, it.color.a);
    glBindVertexArray(it.mesh->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += it.mesh->count / 3;
    if (it.rotor) {
        // Five turns a second. The angle is brought under one turn while still a double, because a
        // float would lose precision as seconds_ grows.
        const double spin = seconds_ * 2.0 * 3.14159265 * 5.0;  // rotor turns, radians
        const GpuMesh& rotor = meshes_.rotor();
        // Read from the right: the rotor is stretched by 3 x 2.5 x 9, turned, shrunk back and
        // moved. Turned without the stretch, the blades would shear under the model's uneven
        // scale. With a model scaled by the same 3 x 2.5 x 9, the offset comes to 1.32 up and 1
        // forward.
        const glm::mat4 rm =
            model * glm::translate(glm::mat4(1.f), {0.f, 1.32f / 2.5f, 1.f / 9.f}) *
            glm::scale(glm::mat4(1.f), {1.f / 3.f, 1.f / 2.5f, 1.f / 9.f}) *
            glm::rotate(glm::mat4(1.f), static_cast<float>(std::fmod(spin, 6.2831853)), {0.f, 1.f, 0.f}) *
            glm::scale(glm::mat4(1.f), {3.f, 2.5f, 9.f});
        const glm::mat3 rn = glm::transpose(glm::inverse(glm::mat3(rm)));
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(rm));
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(rn));
        glBindVertexArray(rotor.vao);
        glDrawElements(GL_TRIANGLES, rotor.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += rotor.count / 3;
    }
}

// The order of the tests is the rule. Sheen comes first, so a gun gets its gloss variant whatever
// its pose; then blending, then untilted ground shading, and last the pose tells rigid from
// skinned. A posed item in a rigid program would lose its bones. The bools serve as indices, false
// as 0 and true as 1.
const SceneRenderer::WorldProgram& SceneRenderer::worldProgram(const Item& it, bool blended, bool shadowed,
                                                               bool flatGround) const {
    return it.gloss > 0.f ? (blended ? glossBlended_[shadowed] : gloss_[shadowed])
           : blended      ? blended_[shadowed][it.textured ? 1 : 0]
           : flatGround && it.ground && it.textured && it.pose < 0 ? ground_[shadowed]
           : it.pose < 0                                           ? rigid_[shadowed][it.textured ? 1 : 0]
                                                                   : world_[shadowed][it.textured ? 1 : 0];
}

// Draws the items of one kind: view model or world, opaque or blended. The caller sets depth
// range, culling and blending. Poses, skip marks and receivesShadow have to be settled before the
// call.
void SceneRenderer::drawItems(const glm::mat4& viewProj, bool viewModels, bool blended) {
    glm::vec4 planes[6];
    extractPlanes(viewProj, planes);
    // Every program this pass may use gets the frame's uniforms.
    if (viewModels) {
        for (const WorldProgram* p : {&viewModel_, &viewModelPlain_}) {
            setFrameUniforms(*p, true);
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        }
    } else {
        // s is the shadow index. Shadowed variants are prepared when shadows are on, which is
        // enough because receivesShadow is false otherwise. The null entries are variants that
        // worldProgram() does not return for blended items.
        for (int s = 0; s <= (shadowsOn_ ? 1 : 0); ++s)
            for (const WorldProgram* p :
                 {blended ? &blended_[s][0] : &world_[s][0], blended ? &blended_[s][1] : &world_[s][1],
                  blended ? &glossBlended_[s] : &gloss_[s], blended ? nullptr : &rigid_[s][0],
                  blended ? nullptr : &rigid_[s][1], blended ? nullptr : &ground_[s]}) {
                if (!p) continue;
                setFrameUniforms(*p, false);
                glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            }
    }
    // Without point lights a flat face's corners share their colour and light.
    const bool flatGround = !blended && pointLights_.empty();
    const WorldProgram* current = nullptr;
    int sinceFlush = 0;
    for (const Item& it : items_) {
        if (it.viewModel != viewModels) continue;
        // The still pass draws the kept items, the moving pass the others, and the full pass both.
        if (pass_ == Pass::Still ? !it.kept : pass_ == Pass::Moving && it.kept) continue;
        const bool isBlended = it.color.a < 0.999f || it.tint.a > 0.f;
        if (isBlended != blended) continue;
        glm::mat4 model = it.model;
        if (viewModels && it.heldAtEye) {
            // A gun held at the eye is drawn in hand: on its animated model node
            // when it has one (recoil, roll), else low and to the right.
            const glm::mat4 hand =
                it.handNode ? it.handNode->localToWorld()
                            : cameraWorld_ * glm::translate(glm::mat4(1.f), {0.14f, -0.14f, 0.25f});
            glm::mat4 motion(1.f);
            if (it.pose >= 0) motion = heldMotion(it, poses_[static_cast<std::size_t>(it.pose)]);
            // Read from the right: the mesh size, a reduction to 62 percent, the offset within the
            // hand, the recoil or reload, and the hand in the world. As motion stands left of the
            // scales, its distances are not reduced.
            model = hand * motion * glm::translate(glm::mat4(1.f), {0.04f, -0.03f, 0.22f}) *
                    glm::scale(glm::mat4(1.f), glm::vec3(0.62f)) *
                    glm::scale(glm::mat4(1.f), it.renderer->meshSize);
        } else if (!viewModels && (it.skip || outside(planes, it.centre, it.radius))) {
            // View models do not come here: they are drawn in another place than it.centre, so
            // testing that sphere would mean nothing.
            ++stats_.culled;
            continue;
        }
        ++stats_.drawn;
        // What lies wholly outside the shadow map can have no shadow from it:
        // it skips the lookup.
        const bool shadowed = it.receivesShadow;
        const WorldProgram* p = viewModels ? (it.textured ? &viewModel_ : &viewModelPlain_)
                                           : &worldProgram(it, blended, shadowed, flatGround);
        // Neighbouring items with the same program share one switch. current starts as null, so
        // the first item always binds its program.
        if (p != current) glUseProgram(p->id), current = p;
        // Variants without the uniform have location -1. An item with no sheen of its own gets
        // 0.5, which also replaces the value left by the item before it.
        if (p->gloss >= 0) glUniform1f(p->gloss, it.gloss > 0.f ? it.gloss : 0.5f);
        drawItem(*p, it, model);
        // A software renderer's raster threads start on what is sent while the
        // rest is still being set up (a tiling GPU would store and reload its tiles).
        if (software_ && !viewModels && !blended && ++sinceFlush == kFlushEvery) glFlush(), sinceFlush = 0;
    }
}

// Builds two camera-facing triangles for each visible particle on the CPU and draws all systems
// with one call. Particles are tested against the scene's depth but do not write it, so they
// cannot cut holes in one another. They are not sorted.
void SceneRenderer::drawParticles(const glm::mat4& viewProj, const glm::mat4& view) {
    particleVerts_.clear();
    // Camera right and up in world space, from the rows of the view matrix.
    const glm::vec3 right{view[0][0], view[1][0], view[2][0]}, up{view[0][1], view[1][1], view[2][1]};
    for (ParticleSystem* ps : systems_)
        for (const Particle& p : ps->particles()) {
            // A lifetime of 0 or less counts as spent, so the alpha becomes 0 and the particle is
            // dropped below. Halfway through its life a particle has 0.9 of its size and half of
            // its alpha.
            const float life = p.lifetime > 0.f ? std::clamp(p.age / p.lifetime, 0.f, 1.f) : 1.f;
            const float size = p.size * (0.6f + 0.6f * life);
            glm::vec4 c = p.color;
            c.a *= 1.f - life;
            if (c.a <= 0.01f) continue;
            const glm::vec3 r = right * size * 0.5f, u = up * size * 0.5f;
            const glm::vec3 q[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                    p.position - r + u};
            static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
            for (int i : kIdx)
                particleVerts_.insert(particleVerts_.end(),
                                      {q[i].x, q[i].y, q[i].z, kUV[i][0], kUV[i][1], c.r, c.g, c.b, c.a});
            ++stats_.particles;
        }
    if (particleVerts_.empty()) return;
    glUseProgram(particle_);
    glUniformMatrix4fv(partVP_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const std::size_t bytes = particleVerts_.size() * sizeof(float);
    // The capacity at least doubles when it is too small, so a slowly growing effect does not
    // reallocate in each frame. The null pointer reserves storage that the next call fills.
    if (bytes > particleCapacity_) {
        particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleVerts_.data());
    glEnable(GL_BLEND);
    // The source colour is added in full, so the shader must have multiplied it by alpha already.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts_.size() / 9));
    ++stats_.drawCalls;
    // One triangle is 27 floats: three vertices of nine.
    stats_.triangles += static_cast<long>(particleVerts_.size() / 27);
    glDepthMask(GL_TRUE);
}

// Draws one frame, directly to the window or by way of an off-screen target, and returns false
// when the scene has no active camera. keepFrame draws over the present picture without clearing;
// an off-screen target does not hold that picture, so the flag is dropped there. pass_ returns to
// All at the end, so another mode must be set before each call.
bool SceneRenderer::draw(Engine& engine, int fullW, int fullH, const QualitySettings& quality, double seconds,
                         float renderScale, bool keepFrame, glm::ivec4 part) {
    stats_ = {};
    stats_.shadedPixels = pixels_.last();
    seconds_ = seconds;
    // The limit is compared in its clamped form, so 5 counts as 2. A rebuild comes before
    // gather(), which looks up layers in the library.
    if (textures_.builtLimit() != std::clamp(quality.textureLimit, 0, 2))
        textures_.init(quality.textureLimit);
    if (!gathered_) gather(engine);
    gathered_ = false;
    boundTarget_ = 0;
    int w = fullW, h = fullH;
    // Anti-aliasing: four samples a pixel, as many as the driver allows; on a
    // software renderer the edge filter instead, at full resolution.
    int samples = 0;
    const bool edges = quality.antiAliasing && software_ && renderScale >= 0.999f && camera_;
    if (quality.antiAliasing && !software_) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // A driver that allows 8 samples gives 4; one that allows fewer than 2 gives no
        // multisampling.
        samples = std::min(4, static_cast<int>(most));
        if (samples < 2) samples = 0;
    }
    if (edges) {
        ensureEdgeTarget(w, h);
        boundTarget_ = edgeFbo_;
        keepFrame = false;
    } else if (camera_ && (renderScale < 0.999f || samples > 0)) {
        if (renderScale < 0.999f) {
            // The product is truncated and held to at least 16: 1920 x 1080 at 0.75 becomes 1440 x
            // 810.
            w = std::max(16, static_cast<int>(fullW * renderScale));
            h = std::max(16, static_cast<int>(fullH * renderScale));
        }
        ensureTarget(w, h, samples);
        boundTarget_ = targetFbo_;
        keepFrame = false;
    }
    if (pass_ == Pass::Still) boundTarget_ = stillFbo_, keepFrame = false;
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_);
    glViewport(0, 0, w, h);
    // A part of the frame only (the scope's lens): the projection is cut to it,
    // so what falls outside is culled and never rasterised.
    const glm::ivec4 whole(0, 0, w, h);
    part = glm::clamp(part, glm::ivec4(0), glm::ivec4(w, h, w, h));
    // Cutting applies when drawing over a kept picture straight into the window; in other cases
    // part becomes the whole frame.
    const bool cut = keepFrame && !boundTarget_ && part.z > 0 && part.w > 0 && part != whole;
    glm::mat4 crop(1.f);
    if (cut) {
        // The rectangle in clip coordinates. For the right half of the frame, x runs from 0 to 1:
        // the crop moves its middle, 0.5, to 0 and scales by 2, so the two sides land on -1 and 1.
        // As crop is part of viewProj, the culling planes narrow with it.
        const glm::vec2 lo = glm::vec2(part.x, part.y) / glm::vec2(w, h) * 2.f - 1.f;
        const glm::vec2 hi = glm::vec2(part.x + part.z, part.y + part.w) / glm::vec2(w, h) * 2.f - 1.f;
        crop = glm::scale(glm::mat4(1.f), glm::vec3(2.f / (hi - lo), 1.f)) *
               glm::translate(glm::mat4(1.f), glm::vec3(-(lo + hi) * 0.5f, 0.f));
    } else {
        part = whole;
    }
    if (!camera_) {
        if (!keepFrame) {
            glClearColor(0.04f, 0.05f, 0.07f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // The mode is reset on this early return as well, or the next frame would run in it.
        pass_ = Pass::All;
        return false;
    }
    stats_.hadCamera = true;
    stats_.keptStill = pass_ == Pass::Moving;
    const Environment& env = environment_ ? *environment_ : defaultEnvironment();
    zenith_ = glm::vec3(env.skyZenith);
    horizon_ = glm::vec3(env.skyHorizon);
    fog_c_ = glm::vec3(env.fogColor);
    fogDensity_ = std::max(0.f, env.fogDensity);
    sky_c_ = glm::mix(horizon_, zenith_, 0.35f) * 0.62f * env.ambient;
    ground_c_ = glm::vec3(env.groundLight) * 0.55f * env.ambient;

    // The aspect is that of the whole frame even when it is cut, so the part lines up with the
    // picture around it. The maximum avoids dividing by zero.
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    const glm::mat4 view = camera_->viewMatrix();
    const glm::mat4 proj = crop * camera_->projectionMatrix(aspect);
    const glm::mat4 viewProj = proj * view;
    const glm::vec3 eye = glm::vec3(cameraWorld_[3]);

    if (sun_) {
        // sunDir_ points towards the sun, against the way the light shines. Without a sun a fixed
        // direction and a grey light are used, and shadows stay off.
        sunDir_ = -glm::normalize(sun_->transform().forward());
        sunColor_ = glm::vec3(sun_->color) * sun_->intensity * glm::vec3(1.f, 0.96f, 0.88f);
    } else {
        sunDir_ = glm::normalize(glm::vec3(0.35f, 0.8f, 0.25f));
        sunColor_ = glm::vec3(0.9f);
    }
    // A y of 0.02 is about 1.1 degrees above the horizon. Under a lower sun, shadows would stretch
    // almost without end.
    shadowsOn_ = quality.shadows && sun_ && sun_->shadows && sunDir_.y > 0.02f;
    // Shadows reach 110 at a field of view of 60 degrees or more, 220 at 30 degrees and at most
    // 320, so a scope still shows them far away.
    const float reach = std::clamp(110.f * 60.f / std::max(5.f, camera_->fieldOfView), 110.f, 320.f);
    if (shadowsOn_) {
        const int mapSize = quality.textureLimit <= 0 ? 2048 : quality.textureLimit == 1 ? 1024 : 512;
        // The size must be final before fitShadow() divides by it. At limit 1 and a scale of 0.75
        // the 1024 map becomes 512; at limit 2 it is 512 already and stays so.
        ensureShadowMap(renderScale < 0.9f ? std::max(512, mapSize / 2) : mapSize);
        fitShadow(view, aspect, reach);
    }
    // Comes before preparePeople() and shadowPass(), which reach viewPlanes_ through
    // castsIntoView().
    extractPlanes(viewProj, viewPlanes_);
    preparePeople(viewProj, static_cast<float>(h));
    prepareGuns();
    if (shadowsOn_) {
        // Medium quality and below halve the map, and a lowered 3D resolution
        // does too; the narrower the view, the farther the region it covers.
        stats_.shadowSize = shadowSize_;
        shadowPass();
    }
    glViewport(part.x, part.y, part.z, part.w);
    if (cut) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(part.x, part.y, part.z, part.w);
    }
    // Bound after the ensure functions, which bind textures to the active unit themselves. The
    // active unit goes back to 0, so later binds do not disturb these two.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_.array());
    glActiveTexture(GL_TEXTURE0);

    if (pass_ != Pass::Still) pixels_.begin();  // the kept picture is not this frame's shading
    if (!keepFrame) {
        glClearColor(fog_c_.r, fog_c_.g, fog_c_.b, 1.f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Front to back, so the depth test rejects hidden pixels before they are
    // shaded. Grounds go last: what stands on them hides much of them; of
    // grounds the smaller first, as roads and fields lie on larger ones.
    std::sort(items_.begin(), items_.end(), [&eye](const Item& a, const Item& b) {
        if (a.ground != b.ground) return b.ground;
        if (a.ground) return a.radius < b.radius;
        const glm::vec3 da = a.centre - eye, db = b.centre - eye;
        // Squared distances sort like distances and save the square root. Poses are not disturbed
        // by the sorting, since items refer to them by index.
        return glm::dot(da, da) < glm::dot(db, db);
    });

    // Decided once for the frame, from the planes fitShadow() set, so that the opaque and the
    // blended pass choose the same kind of program.
    for (Item& it : items_)
        it.receivesShadow = shadowsOn_ && it.renderer->receiveShadows && !it.viewModel &&
                            !outside(lightPlanes_, it.centre, it.radius);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the meshes face outward with cross(b - a, c - a); left-handed view
    glDisable(GL_BLEND);
    // The held weapon first, unless the scope is up (the view is narrowed): in a
    // depth range of its own in front of the world, so the world behind it is
    // never shaded.
    if (camera_->fieldOfView >= 45.f) {
        // A projection of its own with the near plane at 0.02, so that a weapon close to the eye
        // does not depend on the camera's clip planes.
        const glm::mat4 vmProj =
            crop * glm::perspectiveLH_NO(glm::radians(camera_->fieldOfView), aspect, 0.02f, 50.f);
        // The weapon fills the depths from kUiDepth to kWorldDepth and the world those from
        // kWorldDepth to 1. A weapon pixel therefore wins whatever the real distances are, as long
        // as both ranges share this border.
        glDepthRangef(kUiDepth, kWorldDepth);
        drawItems(vmProj * view, true, false);
    }
    glDepthRangef(kWorldDepth, 1.f);
    drawItems(viewProj, false, false);
    if (pass_ == Pass::Moving)
        redrawShadedStill(viewProj, w, h);
    else  // the kept picture holds the sky
        drawSky(glm::inverse(viewProj), eye);
    if (software_) glFlush();  // the opaque world rasterises while the blended pass is set up
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended items are tested against depth but do not write it, so one cannot hide another
    // behind it. The sky has to be there already, as blending mixes with what the buffer holds.
    glDepthMask(GL_FALSE);
    drawItems(viewProj, false, true);
    glDepthMask(GL_TRUE);
    if (pass_ != Pass::Still) drawParticles(viewProj, view);

    pixels_.end();
    if (cut) {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
    }
    // Hands the context on with the full depth range, no culling, no depth test and no vertex
    // array bound.
    glDepthRangef(0.f, 1.f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    // The finished picture goes to the window through the edge filter, drawn as a single triangle.
    // The filter reads it from unit 4.
    if (edges) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fullW, fullH);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(edge_);
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, edgeColor_);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        ++stats_.drawCalls;
        ++stats_.triangles;
    } else if (boundTarget_ && pass_ != Pass::Still) {  // keepStill() copies the kept picture itself
        // (Made before the read binding: making it binds the framebuffer.)
        if (targetSamples_ > 0) ensureResolve(w, h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundTarget_);
        if (targetSamples_ > 0) {
            // Samples resolve at the same size into a plain target, which is then scaled.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // At equal sizes nearest filtering copies the pixels exactly; a scaled picture is smoothed
        // with linear filtering.
        glBlitFramebuffer(0, 0, w, h, 0, 0, fullW, fullH, GL_COLOR_BUFFER_BIT,
                          w == fullW && h == fullH ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fullW, fullH);
    }
    pass_ = Pass::All;
    return true;
}

}  // namespace vx::shell
