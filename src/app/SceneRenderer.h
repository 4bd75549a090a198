#pragma once
// Draws the 3D scene seen by the top camera (highest depth among the enabled
// ones): a sky, every renderer of an active object as its procedural mesh in its
// material colours, lit by the sun (the first enabled directional light) with a
// shadow map when the quality allows it, up to four point or spot lights (muzzle
// flash, flashlight), glowing "_TintColor" materials, particle billboards, and
// the weapon held under the camera as a view model. Lists are kept between
// frames, so a steady frame allocates nothing. Main thread, GL context current.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/Gl.h"
#include "app/Meshes.h"
#include "platform/engine/App.h"

namespace vx {
class Engine;
class GameObject;
class Renderer;
class Transform;
class Light;
class Camera;
class ParticleSystem;
}  // namespace vx

namespace vx::shell {

struct SceneStats {
    int drawn = 0;      // renderers drawn this frame
    int culled = 0;     // outside the view
    int particles = 0;  // billboards drawn
    bool hadCamera = false;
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
    // it up (the UI drawn afterwards stays sharp).
    bool draw(Engine& engine, int w, int h, const QualitySettings& quality, double seconds,
              float renderScale = 1.f);
    const SceneStats& stats() const { return stats_; }

private:
    struct Item {
        Renderer* renderer;
        const GpuMesh* mesh;
        glm::mat4 model;
        glm::vec3 patternScale;
        glm::vec4 color;
        glm::vec4 tint;  // "_TintColor" glow
        bool viewModel;  // under the camera: drawn over the world
        bool heldAtEye;  // a view model sitting at the eye (a held gun)
        Transform* handNode;
    };
    void gather(Engine& engine);
    void shadowPass(const glm::mat4& lightVP);
    void drawItems(const glm::mat4& viewProj, const glm::vec3& eye, bool viewModels, bool blended);
    void drawSky(const glm::mat4& invViewProj, const glm::vec3& eye);
    void drawParticles(const glm::mat4& viewProj, const glm::mat4& view);
    void ensureShadowMap(int size);
    void makeNoise();
    void ensureTarget(int w, int h);

    MeshLibrary meshes_;
    GLuint lit_ = 0, depth_ = 0, sky_ = 0, particle_ = 0;
    GLuint skyVao_ = 0, particleVao_ = 0, particleVbo_ = 0;
    std::size_t particleCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0, noiseTex_ = 0;
    GLint noiseUniform_ = -1;
    GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;  // the scaled 3D view
    int targetW_ = 0, targetH_ = 0;
    GLuint boundTarget_ = 0;
    int shadowSize_ = 0;

    std::vector<Item> items_;
    std::vector<Light*> pointLights_;
    std::vector<ParticleSystem*> systems_;
    std::vector<float> particleVerts_;
    Light* sun_ = nullptr;
    Camera* camera_ = nullptr;
    std::vector<const GameObject*> cameraObjects_;  // of the enabled cameras, this frame
    glm::mat4 cameraWorld_{1.f};
    glm::vec3 sunDir_{0.3f, 0.8f, 0.2f};  // towards the sun
    glm::vec3 sunColor_{1.f};
    bool shadowsOn_ = false;
    glm::mat4 lightVP_{1.f};
    double seconds_ = 0.0;
    SceneStats stats_;

    struct LitUniforms {
        GLint model, viewProj, normalMat, lightVP, patternScale, color, tint, pattern, variant, sunDir,
            sunColor, sky, ground, shadowMap, shadows, shadowTexel, pointPos, pointColor, spotDir, pointCount,
            eye, fogColor, fogDensity;
    } u_{};
    GLint depthModel_ = -1, depthVP_ = -1;
    GLint skyInv_ = -1, skyEye_ = -1, skySun_ = -1;
    GLint partVP_ = -1;
};

}  // namespace vx::shell
