#pragma once
// Draws the 3D scene seen by the top camera (highest depth among the enabled
// ones): every renderer of an active object as its procedural mesh with its
// material colours and surface texture, lit by the sun (the first enabled
// directional light) with a shadow map fitted to the view when the quality
// allows it, up to four point or spot lights (muzzle flash, flashlight), the sky
// and haze of the place (the first enabled Environment), glowing "_TintColor"
// materials, particle billboards, and the weapon held under the camera as a
// view model. Lists are kept between frames, so a steady frame allocates
// nothing. Main thread, GL context current.
// Depth ranges: see DepthRanges.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/DepthRanges.h"
#include "app/Gl.h"
#include "app/Meshes.h"
#include "app/PixelCounter.h"
#include "app/Textures.h"
#include "platform/engine/App.h"
#include "platform/fps/Humanoid.h"

namespace vx::fps {
class CharacterRig;
}
class GunModel;

namespace vx {
class Engine;
class GameObject;
class Renderer;
class Transform;
class Light;
class Camera;
class Environment;
class ParticleSystem;
}  // namespace vx

namespace vx::shell {

struct SceneStats {
    int drawn = 0;      // renderers drawn this frame
    int culled = 0;     // outside the view
    int particles = 0;  // billboards drawn
    int drawCalls = 0;  // every pass (shadow, world, sky, particles, view model)
    long triangles = 0;
    long shadedPixels = -1;  // fragments shaded (not the shadow pass), a frame late; -1: cannot count
    int shadowSize = 0;      // texels a side, 0 without shadows
    bool hadCamera = false;
    bool keptStill = false;  // the static renderers came from their kept picture
};

class SceneRenderer {
public:
    bool init(std::string& error);
    void shutdown();
    // Low memory: drops the shadow map (made again when next needed).
    void releaseShadowMap(std::vector<std::string>& dropped);
    // Draws into the default framebuffer of size w x h. Without a camera it only
    // clears to the menus' dark backdrop and returns false. A `renderScale`
    // below 1 draws the 3D view at that fraction of the resolution and scales
    // it up (the UI drawn afterwards stays sharp). With `keepFrame` the default
    // framebuffer was cleared by the caller and may hold opaque UI in the UI
    // depth range: nothing is cleared (a lowered scale ignores it). With
    // `keepFrame`, a `part` rect (x, y, w, h in pixels; w 0: the whole frame)
    // cuts the 3D to that part of the frame, drawn there as the whole would be.
    bool draw(Engine& engine, int w, int h, const QualitySettings& quality, double seconds,
              float renderScale = 1.f, bool keepFrame = false, glm::ivec4 part = glm::ivec4(0));
    const SceneStats& stats() const { return stats_; }
    // Draws a gun side on (muzzle right) into a premultiplied RGBA picture of
    // w x h (row 0 at the top), as the store's icon of it. Leaves the default
    // framebuffer bound.
    bool drawGunIcon(const GunModel& gun, int w, int h, std::vector<unsigned char>& rgba);
    // The frame draws no 3D view (a menu covers it): its counts read zero.
    void skip() { stats_ = {}, stats_.shadedPixels = 0; }
    // For a full frame drawn straight into the default framebuffer (w x h,
    // cleared), before anything else is drawn into it: when the view shows
    // static renderers (Renderer::isStatic), lays their picture as last drawn
    // (colour and depth, drawn again when the view, the lights, the quality or
    // any of them changed) and returns true; the draw() with `keepFrame` that
    // follows in the same frame then adds only the rest, and the static ones
    // again only where a moving shadow may fall on them.
    bool keepStill(Engine& engine, int w, int h, const QualitySettings& quality, double seconds);
    // Off: every frame draws everything (for comparisons). On by default.
    void setKeepStill(bool on) { keepStillOn_ = on, stillKey_ = 0; }

private:
    struct Item {
        Renderer* renderer;
        const GpuMesh* mesh;
        glm::mat4 model;
        glm::vec3 patternScale;
        glm::vec4 layers;            // texture layers of the mesh's codes 0..3
        glm::vec4 tilingA, tilingB;  // metres a repeat of each code's layer
        float worldUV;               // 1: textured in world coordinates (grounds)
        glm::vec4 color;
        glm::vec4 tint;    // "_TintColor" glow
        glm::vec3 centre;  // bounding sphere in the world
        float radius;
        bool viewModel;       // under the camera: drawn over the world
        bool heldAtEye;       // a view model sitting at the eye (a held gun)
        bool rotor;           // a helicopter: its rotor spins on top
        bool textured;        // samples a texture other than plain white
        bool ground;          // a terrain or road: drawn after what stands on it
        bool skip;            // a person neither in view nor casting a shadow into it
        bool receivesShadow;  // reaches into the shadow map
        bool kept;            // static: drawn into the kept picture, not each frame
        Transform* handNode;
        fps::CharacterRig* rig;  // a person: posed parts, colours from the palette
        const GunModel* gun;     // a gun built from its parts (the gun table's look)
        const GpuMesh* shadowMesh;
        int pose;     // index into poses_ and palettes_ (-1: not posed)
        float gloss;  // metal sheen (guns), 0 for none
    };
    using Palette = std::array<glm::vec4, 8>;
    struct WorldProgram {
        GLuint id = 0;
        GLint model, viewProj, shadowVP, normalMat, bones, bones1, palette, color, patternScale, layers,
            tilingA, tilingB, worldUV, sunDir, sunColor, sky, ground, eye, fogDensity, pointCount, pointPos,
            pointColor, spotDir, tex, shadowMap, tint, alpha, fogColor, gloss;
        bool build(const char* name, const char* defines, std::string& error);
    };
    void gather(Engine& engine);
    void resolveLook(Item& it);
    // Terrains lose the cells a ground lying on them covers.
    void holeTerrains();
    void fitShadow(const glm::mat4& view, float aspect, float reach);
    // Inside the shadow volume, and its shadow can reach something in view.
    bool castsIntoView(const Item& it) const;
    void shadowPass();
    void setFrameUniforms(const WorldProgram& p, bool viewModels);
    // Draws the items of one pass, each with the program its look needs.
    void drawItems(const glm::mat4& viewProj, bool viewModels, bool blended);
    // The program an item of the 3D world (not the held gun) is drawn with.
    const WorldProgram& worldProgram(const Item& it, bool blended, bool shadowed, bool flatGround) const;
    void drawItem(const WorldProgram& p, const Item& it, const glm::mat4& model);
    // Picks each person's detail by its size on screen and works out its pose.
    void preparePeople(const glm::mat4& viewProj, float screenH);
    // Guns' parts and colours; the held one moves as its model's animator says
    // (kick and bolt after a shot, magazine out and in on a reload, raised when drawn).
    void prepareGuns();
    glm::mat4 heldMotion(const Item& it, fps::humanoid::PartMatrices& parts) const;
    void setPose(GLint bones, GLint palette, const Item& it);
    void drawSky(const glm::mat4& invViewProj, const glm::vec3& eye);
    // The sine of the shallowest look down at which the ground is sure to fill
    // the view (-2 when it may not).
    float groundCover(const glm::vec3& eye) const;
    void drawParticles(const glm::mat4& viewProj, const glm::mat4& view);
    void ensureShadowMap(int size);
    void ensureTarget(int w, int h, int samples);
    void ensureEdgeTarget(int w, int h);
    void ensureResolve(int w, int h);
    // The kept picture of the static items (SceneStill.cpp).
    enum class Pass { All, Still, Moving };
    bool stillShown(const Item& it) const;
    std::uint64_t stillKey(int w, int h, const QualitySettings& quality) const;
    bool ensureStillTarget(int w, int h);
    void releaseStill();
    // Static receivers again, each cut to where a moving caster's shadow may reach it.
    void redrawShadedStill(const glm::mat4& viewProj, int w, int h);

    MeshLibrary meshes_;
    TextureLibrary textures_;
    // The opaque world by [shadowed][textured] (posed, and rigid: not posed),
    // glossy world items (guns on a stand) by [shadowed], blended items by the
    // same, textured grounds lit whole per face (no point light) by [shadowed],
    // and the held gun (textured or not).
    WorldProgram world_[2][2], rigid_[2][2], gloss_[2], blended_[2][2], glossBlended_[2], ground_[2],
        viewModel_, viewModelPlain_;
    GLuint depth_ = 0, depthRigid_ = 0, sky_ = 0, particle_ = 0;
    GLuint skyVao_ = 0, skyVbo_ = 0, skyIbo_ = 0, particleVao_ = 0, particleVbo_ = 0;
    std::size_t particleCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;  // the scaled (or multisampled) 3D view
    int targetW_ = 0, targetH_ = 0, targetSamples_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;  // a multisampled view resolved before it is scaled
    GLuint edgeFbo_ = 0, edgeColor_ = 0, edgeDepth_ = 0, edge_ = 0;  // the view for the edge filter
    int edgeW_ = 0, edgeH_ = 0;
    bool software_ = false;  // a software renderer: the edge filter stands in for multisampling
    int resolveW_ = 0, resolveH_ = 0;
    GLuint boundTarget_ = 0;
    int shadowSize_ = 0;
    PixelCounter pixels_;
    Pass pass_ = Pass::All;
    bool gathered_ = false;  // keepStill() gathered this frame's items already
    bool keepStillOn_ = true;
    GLuint stillFbo_ = 0, stillColor_ = 0, stillDepth_ = 0;
    int stillW_ = 0, stillH_ = 0;
    std::uint64_t stillKey_ = 0;  // 0: nothing kept

    std::vector<Item> items_;
    std::vector<fps::humanoid::PartMatrices> poses_;
    std::vector<Palette> palettes_;
    std::vector<Light*> pointLights_;
    std::vector<ParticleSystem*> systems_;
    std::vector<float> particleVerts_;
    Light* sun_ = nullptr;
    Camera* camera_ = nullptr;
    std::vector<const GameObject*> cameraObjects_;  // of the enabled cameras, this frame
    Environment* environment_ = nullptr;
    glm::mat4 cameraWorld_{1.f};
    glm::vec3 sunDir_{0.3f, 0.8f, 0.2f};  // towards the sun
    glm::vec3 sunColor_{1.f};
    glm::vec3 sky_c_{0.f}, ground_c_{0.f}, fog_c_{0.f}, zenith_{0.f}, horizon_{0.f};
    float fogDensity_ = 0.f;
    bool shadowsOn_ = false;
    glm::mat4 lightVP_{1.f}, shadowSample_{1.f};
    glm::vec4 lightPlanes_[6];  // the shadow volume, for culling casters
    glm::vec4 viewPlanes_[6];   // the view's frustum this frame
    float shadowReach_ = 0.f;   // metres around a caster that the lookups of its shadow reach
    double seconds_ = 0.0;
    SceneStats stats_;

    GLint depthModel_ = -1, depthVP_ = -1, depthBones_ = -1, depthBones1_ = -1;
    GLint depthRigidModel_ = -1, depthRigidVP_ = -1;
    GLint skyInv_ = -1, skyEye_ = -1, skySun_ = -1, skyZenith_ = -1, skyHorizon_ = -1, skyBelow_ = -1;
    GLint partVP_ = -1;
};

}  // namespace vx::shell
