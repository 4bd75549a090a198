#include "app/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Render.h"
#include "platform/engine/Transform.h"

namespace vx::shell {

namespace {

const char* kLitVert = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel, uViewProj, uLightVP;
uniform mat3 uNormalMat;
uniform vec3 uPatternScale;
out vec3 vWorld, vNormal, vObj, vObjN;
out vec4 vColor, vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vObj = aPos * uPatternScale;
    vObjN = aNormal;
    vColor = aColor;
    vShadow = uLightVP * vec4(w.xyz + normalize(vNormal) * 0.06, 1.0);
    gl_Position = uViewProj * w;
}
)";

const char* kLitFrag = R"(
in vec3 vWorld, vNormal, vObj, vObjN;
in vec4 vColor, vShadow;
uniform vec4 uColor, uTint;
uniform int uPattern, uVariant, uShadows, uPointCount;
uniform vec3 uSunDir, uSunColor, uSky, uGround, uEye, uFogColor, uPatternScale;
uniform float uShadowTexel, uFogDensity;
uniform sampler2DShadow uShadowMap;
uniform vec4 uPointPos[4], uPointColor[4];
uniform vec4 uSpotDir[4];  // direction the light shines and the cosine of its half cone (-2: all round)
out vec4 oColor;

uniform sampler2D uNoise;  // tiling value noise (r, g) and a random value per texel (b)
float hash(vec2 cell) { return texelFetch(uNoise, ivec2(mod(cell, 256.0)), 0).b; }
float noise(vec2 p) { return texture(uNoise, p / 256.0).r; }

float shadowAt(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One tap: the comparison sampler filters 2 x 2 texels by itself.
    return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}

void main() {
    vec3 base = mix(uColor.rgb * vColor.rgb, vColor.rgb, vColor.a);
    vec3 n = normalize(vNormal);
    float gloss = 0.0;
    vec3 glow = vec3(0.0);
    if (uPattern == 1) {
        if (abs(vObjN.y) < 0.5) {
            float h = abs(vObjN.x) > 0.5 ? vObj.z : vObj.x;
            float v = vObj.y + uPatternScale.y * 0.5;
            float cw = 2.6 + float(uVariant % 3) * 0.4, ch = 3.2;
            vec2 cell = vec2(h / cw + 0.5, v / ch);
            vec2 f = fract(cell);
            float inWin = step(0.18, f.x) * step(f.x, 0.82) * step(0.28, f.y) * step(f.y, 0.82);
            inWin *= step(1.0, cell.y) * step(v, uPatternScale.y - 1.2);
            float band = step(0.9, f.y) * step(1.0, cell.y) * 0.12;  // floor slabs
            float lit = step(0.86, hash(floor(cell) + vec2(float(uVariant) * 7.0, 3.0)));
            vec3 glass = mix(vec3(0.16, 0.2, 0.26), uSky * 0.55, 0.35 + 0.3 * hash(floor(cell) + 1.7));
            base = mix(base * (1.0 - band), glass, inWin);
            glow = inWin * lit * vec3(0.35, 0.3, 0.18);
            gloss = inWin;
        } else if (vObjN.y > 0.5) {
            base *= 0.62 + 0.08 * noise(vObj.xz * 4.0);
        }
    } else if (uPattern == 2) {
        float g = noise(vWorld.xz * 0.35) * 0.6 + noise(vWorld.xz * 3.1) * 0.4;
        base *= 0.8 + 0.35 * g;
    }
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = ndl > 0.0 ? shadowAt(n) : 1.0;
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5) * 0.55;
    vec3 light = ambient + uSunColor * ndl * sh;
    vec3 eyeDir = normalize(uEye - vWorld);
    vec3 halfV = normalize(uSunDir + eyeDir);
    vec3 specular = uSunColor * pow(max(dot(n, halfV), 0.0), 48.0) * (0.08 + gloss * 0.5) * sh;
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        float cone = smoothstep(uSpotDir[i].w, uSpotDir[i].w + 0.05, dot(-l, uSpotDir[i].xyz));
        light += uPointColor[i].rgb * att * att * cone * max(dot(n, l), 0.0);
    }
    vec3 col = base * light + specular + glow + uTint.rgb * uTint.a * 2.0;
    float dist = length(uEye - vWorld);
    float fog = 1.0 - exp(-dist * uFogDensity);
    col = mix(col, uFogColor, clamp(fog, 0.0, 0.85));
    oColor = vec4(col * uColor.a, uColor.a);
}
)";

const char* kDepthVert = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel, uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";
const char* kDepthFrag = R"(
void main() {}
)";

const char* kSkyVert = R"(
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);  // divided per pixel: exact on the far plane
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
const char* kSkyFrag = R"(
in vec4 vFar;
uniform vec3 uEye, uSunDir;
out vec4 oColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uEye);
    float up = dir.y;
    vec3 horizon = vec3(0.78, 0.84, 0.9), zenith = vec3(0.24, 0.46, 0.8), below = vec3(0.6, 0.62, 0.62);
    vec3 c = up >= 0.0 ? mix(horizon, zenith, sqrt(up)) : mix(horizon, below, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    c += vec3(1.0, 0.9, 0.7) * (s8 * s4 * 0.22 + step(0.9995, s) * 3.0);
    oColor = vec4(c, 1.0);
}
)";

const char* kParticleVert = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
const char* kParticleFrag = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r = length(vUV * 2.0 - 1.0);
    float a = smoothstep(1.0, 0.15, r) * vColor.a;
    oColor = vec4(vColor.rgb * a, a * 0.85);
}
)";

const glm::vec3 kSky{0.62f, 0.72f, 0.86f}, kGround{0.36f, 0.33f, 0.28f}, kFog{0.76f, 0.82f, 0.88f};

bool underObject(const GameObject* g, const GameObject* ancestor) {
    for (int depth = 0; g && depth < 16; g = g->parent(), ++depth)
        if (g == ancestor) return true;
    return false;
}

}  // namespace

bool SceneRenderer::init(std::string& error) {
    if (!buildProgram("lit", kLitVert, kLitFrag, lit_, error) ||
        !buildProgram("depth", kDepthVert, kDepthFrag, depth_, error) ||
        !buildProgram("sky", kSkyVert, kSkyFrag, sky_, error) ||
        !buildProgram("particles", kParticleVert, kParticleFrag, particle_, error))
        return false;
    auto L = [&](const char* n) { return glGetUniformLocation(lit_, n); };
    noiseUniform_ = L("uNoise");
    u_ = {L("uModel"),       L("uViewProj"), L("uNormalMat"),  L("uLightVP"),   L("uPatternScale"),
          L("uColor"),       L("uTint"),     L("uPattern"),    L("uVariant"),   L("uSunDir"),
          L("uSunColor"),    L("uSky"),      L("uGround"),     L("uShadowMap"), L("uShadows"),
          L("uShadowTexel"), L("uPointPos"), L("uPointColor"), L("uSpotDir"),   L("uPointCount"),
          L("uEye"),         L("uFogColor"), L("uFogDensity")};
    depthModel_ = glGetUniformLocation(depth_, "uModel");
    depthVP_ = glGetUniformLocation(depth_, "uViewProj");
    skyInv_ = glGetUniformLocation(sky_, "uInvViewProj");  // vertex stage
    skyEye_ = glGetUniformLocation(sky_, "uEye");
    skySun_ = glGetUniformLocation(sky_, "uSunDir");
    partVP_ = glGetUniformLocation(particle_, "uViewProj");
    glGenVertexArrays(1, &skyVao_);
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glBindVertexArray(0);
    makeNoise();
    meshes_.init();
    items_.reserve(1024);
    pointLights_.reserve(16);
    systems_.reserve(64);
    particleVerts_.reserve(9 * 6 * 2048);
    return true;
}

void SceneRenderer::makeNoise() {
    // Value noise that tiles over 256 texels: r fine (period 16), g coarse, b white.
    constexpr int N = 256;
    std::vector<unsigned char> px(N * N * 4);
    std::uint32_t seed = 12345u;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f;
    };
    auto lattice = [&](int period) {
        std::vector<float> g(static_cast<std::size_t>(period * period));
        for (float& v : g) v = rnd();
        return g;
    };
    const std::vector<float> fine = lattice(32), coarse = lattice(8);
    auto sample = [](const std::vector<float>& g, int period, float x, float y) {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        auto at = [&](int i, int j) {
            return g[static_cast<std::size_t>(((j % period + period) % period) * period +
                                              ((i % period + period) % period))];
        };
        const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
        return (at(x0, y0) * (1 - ux) + at(x0 + 1, y0) * ux) * (1 - uy) +
               (at(x0, y0 + 1) * (1 - ux) + at(x0 + 1, y0 + 1) * ux) * uy;
    };
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            unsigned char* o = &px[static_cast<std::size_t>(y * N + x) * 4];
            o[0] = static_cast<unsigned char>(255.f * sample(fine, 32, x / 8.f, y / 8.f));
            o[1] = static_cast<unsigned char>(255.f * sample(coarse, 8, x / 32.f, y / 32.f));
            o[2] = static_cast<unsigned char>(255.f * rnd());
            o[3] = 255;
        }
    noiseTex_ = makeTexture(N, N, GL_RGBA8, GL_RGBA, px.data(), true);
    glBindTexture(GL_TEXTURE_2D, noiseTex_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void SceneRenderer::shutdown() {
    if (noiseTex_) glDeleteTextures(1, &noiseTex_);
    noiseTex_ = 0;
    meshes_.release();
    for (GLuint* p : {&lit_, &depth_, &sky_, &particle_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    targetFbo_ = targetColor_ = targetDepth_ = 0;
    targetW_ = targetH_ = 0;
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    skyVao_ = particleVao_ = particleVbo_ = shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
}

void SceneRenderer::releaseShadowMap(std::vector<std::string>& dropped) {
    if (!shadowTex_) return;
    glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    shadowTex_ = shadowFbo_ = 0;
    shadowSize_ = 0;
    dropped.push_back("the shadow map");
}

void SceneRenderer::ensureShadowMap(int size) {
    if (size == shadowSize_) return;
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // ES takes 24-bit depth only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;  // ES has no glDrawBuffer
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = size;
}

void SceneRenderer::gather(Engine& engine) {
    items_.clear();
    pointLights_.clear();
    systems_.clear();
    sun_ = nullptr;
    camera_ = nullptr;
    cameraObjects_.clear();
    const TypeInfo& rType = Renderer::staticType();
    const TypeInfo& lType = Light::staticType();
    const TypeInfo& cType = Camera::staticType();
    const TypeInfo& pType = ParticleSystem::staticType();
    for (Component* c : engine.components()) {
        if (!c) continue;
        const TypeInfo* t = &c->type();
        if (t != &rType && t != &lType && t != &cType && t != &pType) continue;
        if (!c->isActiveAndEnabled() || c->gameObject().isTemplate()) continue;
        if (t == &cType) {
            auto* cam = static_cast<Camera*>(c);
            if (!camera_ || cam->depth >= camera_->depth) camera_ = cam;
            cameraObjects_.push_back(&cam->gameObject());
        } else if (t == &lType) {
            auto* l = static_cast<Light*>(c);
            if (l->lightType == LightType::Directional) {
                if (!sun_) sun_ = l;
            } else if (l->intensity > 0.f) {
                pointLights_.push_back(l);
            }
        } else if (t == &pType) {
            systems_.push_back(static_cast<ParticleSystem*>(c));
        } else {
            auto* r = static_cast<Renderer*>(c);
            Item it{};
            it.renderer = r;
            it.handNode = nullptr;
            it.heldAtEye = false;
            it.mesh = &meshes_.get(r->mesh, r->meshVariant);
            it.model = r->transform().localToWorld() * glm::scale(glm::mat4(1.f), r->meshSize);
            it.patternScale = r->meshSize * r->transform().lossyScale();
            if (const Material* m = r->firstMaterial()) {
                it.color = m->getColor("_Color");
                it.tint = m->hasColor("_TintColor") ? m->getColor("_TintColor") : glm::vec4(0.f);
            } else {
                it.color = glm::vec4(1.f);
                it.tint = glm::vec4(0.f);
            }
            items_.push_back(it);
        }
    }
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
            it.viewModel = underObject(&it.renderer->gameObject(), &camObj);
            if (!it.viewModel) continue;
            it.heldAtEye = glm::length(glm::vec3(it.model[3]) - eye) < 0.15f;
            if (!it.heldAtEye) continue;
            // The weapon's animated model node: a child named "<object>_Mesh".
            const GameObject& g = it.renderer->gameObject();
            const std::string& name = g.name();
            for (Transform* ch : g.transform().children()) {
                const std::string& cn = ch->gameObject().name();
                if (cn.size() == name.size() + 5 && cn.compare(0, name.size(), name) == 0 &&
                    cn.ends_with("_Mesh")) {
                    it.handNode = ch;
                    break;
                }
            }
        }
    }
}

void SceneRenderer::shadowPass(const glm::mat4& lightVP) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(depth_);
    glUniformMatrix4fv(depthVP_, 1, GL_FALSE, glm::value_ptr(lightVP));
    for (const Item& it : items_) {
        if (!it.renderer->castShadows || it.viewModel || it.color.a < 0.5f || it.tint.a > 0.f) continue;
        glUniformMatrix4fv(depthModel_, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_);
}

void SceneRenderer::ensureTarget(int w, int h) {
    if (w == targetW_ && h == targetH_ && targetFbo_) return;
    if (!targetFbo_) {
        glGenFramebuffers(1, &targetFbo_);
        glGenRenderbuffers(1, &targetColor_);
        glGenRenderbuffers(1, &targetDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetW_ = w;
    targetH_ = h;
}

// Drawn after the opaque pass on the far plane, so only pixels left open are shaded.
void SceneRenderer::drawSky(const glm::mat4& invViewProj, const glm::vec3& eye) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_);
    glUniformMatrix4fv(skyInv_, 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(skyEye_, 1, glm::value_ptr(eye));
    glUniform3fv(skySun_, 1, glm::value_ptr(sunDir_));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::drawItems(const glm::mat4& viewProj, const glm::vec3& eye, bool viewModels,
                              bool blended) {
    // Frustum planes (Gribb-Hartmann) for sphere culling of the world pass.
    glm::vec4 planes[6];
    const glm::mat4 m = glm::transpose(viewProj);
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (auto& p : planes) p /= glm::length(glm::vec3(p));

    glUseProgram(lit_);
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(u_.lightVP, 1, GL_FALSE, glm::value_ptr(lightVP_));
    glUniform3fv(u_.eye, 1, glm::value_ptr(eye));
    if (viewModels) {
        // The held weapon gets a key light of its own from above and behind the
        // shoulder, so its shape reads whichever way the player faces the sun.
        const glm::vec3 right = glm::vec3(cameraWorld_[0]), up = glm::vec3(cameraWorld_[1]),
                        fwd = glm::vec3(cameraWorld_[2]);
        const glm::vec3 key = glm::normalize(up * 0.8f - fwd * 0.35f - right * 0.4f);
        const glm::vec3 keyColor(1.1f, 1.05f, 0.98f);
        glUniform3fv(u_.sunDir, 1, glm::value_ptr(key));
        glUniform3fv(u_.sunColor, 1, glm::value_ptr(keyColor));
    } else {
        glUniform3fv(u_.sunDir, 1, glm::value_ptr(sunDir_));
        glUniform3fv(u_.sunColor, 1, glm::value_ptr(sunColor_));
    }
    glUniform3fv(u_.sky, 1, glm::value_ptr(kSky));
    glUniform3fv(u_.ground, 1, glm::value_ptr(kGround));
    glUniform3fv(u_.fogColor, 1, glm::value_ptr(kFog));
    glUniform1f(u_.fogDensity, viewModels ? 0.f : 0.0016f);
    glUniform1i(u_.shadows, shadowsOn_ && !viewModels ? 1 : 0);
    glUniform1f(u_.shadowTexel, shadowSize_ > 0 ? 1.f / shadowSize_ : 0.f);
    glUniform1i(u_.shadowMap, 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glUniform1i(noiseUniform_, 3);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, noiseTex_);
    glActiveTexture(GL_TEXTURE0);

    // The nearest point and spot lights.
    glm::vec4 pos[4], col[4], spot[4];
    int n = 0;
    for (Light* l : pointLights_) {
        if (n == 4) break;
        const glm::vec3 p = l->transform().position();
        pos[n] = glm::vec4(p, std::max(0.1f, l->range));
        col[n] = glm::vec4(glm::vec3(l->color) * l->intensity, 1.f);
        const bool isSpot = l->lightType == LightType::Spot;
        const float cosHalf = std::cos(glm::radians(std::clamp(l->spotAngle, 1.f, 179.f) * 0.5f));
        spot[n] = glm::vec4(glm::normalize(l->transform().forward()), isSpot ? cosHalf : -2.f);
        ++n;
    }
    glUniform1i(u_.pointCount, n);
    if (n) {
        glUniform4fv(u_.pointPos, n, glm::value_ptr(pos[0]));
        glUniform4fv(u_.pointColor, n, glm::value_ptr(col[0]));
        glUniform4fv(u_.spotDir, n, glm::value_ptr(spot[0]));
    }

    const double spin = seconds_ * 2.0 * 3.14159265 * 5.0;  // rotor turns, radians
    for (const Item& it : items_) {
        if (it.viewModel != viewModels) continue;
        const bool isBlended = it.color.a < 0.999f || it.tint.a > 0.f;
        if (isBlended != blended) continue;
        glm::mat4 model = it.model;
        if (viewModels && it.heldAtEye) {
            // A gun held at the eye is drawn in hand: on its animated model node
            // when it has one (recoil, roll), else low and to the right.
            const glm::mat4 hand =
                it.handNode ? it.handNode->localToWorld()
                            : cameraWorld_ * glm::translate(glm::mat4(1.f), {0.14f, -0.14f, 0.25f});
            model = hand * glm::translate(glm::mat4(1.f), {0.04f, -0.03f, 0.22f}) *
                    glm::scale(glm::mat4(1.f), glm::vec3(0.62f)) *
                    glm::scale(glm::mat4(1.f), it.renderer->meshSize);
        } else if (!viewModels) {
            const glm::vec3 c = glm::vec3(model * glm::vec4(it.mesh->center, 1.f));
            const float s = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                      glm::length(glm::vec3(model[2]))});
            const float r = it.mesh->radius * s * (it.renderer->mesh == "helicopter" ? 1.6f : 1.f);
            bool outside = false;
            for (const auto& p : planes)
                if (glm::dot(glm::vec3(p), c) + p.w < -r) {
                    outside = true;
                    break;
                }
            if (outside) {
                ++stats_.culled;
                continue;
            }
        }
        ++stats_.drawn;
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform3fv(u_.patternScale, 1, glm::value_ptr(it.patternScale));
        glUniform4fv(u_.color, 1, glm::value_ptr(it.color));
        glUniform4fv(u_.tint, 1, glm::value_ptr(it.tint));
        glUniform1i(u_.pattern, static_cast<int>(it.mesh->pattern));
        glUniform1i(u_.variant, it.renderer->meshVariant);
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
        if (it.renderer->mesh == "helicopter") {
            const GpuMesh& rotor = meshes_.rotor();
            const glm::mat4 rm =
                model * glm::translate(glm::mat4(1.f), {0.f, 1.32f / 2.5f, 1.f / 9.f}) *
                glm::scale(glm::mat4(1.f), {1.f / 3.f, 1.f / 2.5f, 1.f / 9.f}) *
                glm::rotate(glm::mat4(1.f), static_cast<float>(std::fmod(spin, 6.2831853)), {0.f, 1.f, 0.f}) *
                glm::scale(glm::mat4(1.f), {3.f, 2.5f, 9.f});
            const glm::mat3 rn = glm::transpose(glm::inverse(glm::mat3(rm)));
            glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(rm));
            glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, glm::value_ptr(rn));
            glBindVertexArray(rotor.vao);
            glDrawElements(GL_TRIANGLES, rotor.count, GL_UNSIGNED_INT, nullptr);
        }
    }
}

void SceneRenderer::drawParticles(const glm::mat4& viewProj, const glm::mat4& view) {
    particleVerts_.clear();
    // Camera right and up in world space, from the rows of the view matrix.
    const glm::vec3 right{view[0][0], view[1][0], view[2][0]}, up{view[0][1], view[1][1], view[2][1]};
    for (ParticleSystem* ps : systems_)
        for (const Particle& p : ps->particles()) {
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
    if (bytes > particleCapacity_) {
        particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleVerts_.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts_.size() / 9));
    glDepthMask(GL_TRUE);
}

bool SceneRenderer::draw(Engine& engine, int fullW, int fullH, const QualitySettings& quality, double seconds,
                         float renderScale) {
    stats_ = {};
    seconds_ = seconds;
    gather(engine);
    boundTarget_ = 0;
    int w = fullW, h = fullH;
    if (camera_ && renderScale < 0.999f) {
        w = std::max(16, static_cast<int>(fullW * renderScale));
        h = std::max(16, static_cast<int>(fullH * renderScale));
        ensureTarget(w, h);
        boundTarget_ = targetFbo_;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, boundTarget_);
    glViewport(0, 0, w, h);
    if (!camera_) {
        glClearColor(0.04f, 0.05f, 0.07f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return false;
    }
    stats_.hadCamera = true;
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    const glm::mat4 view = camera_->viewMatrix();
    const glm::mat4 proj = camera_->projectionMatrix(aspect);
    const glm::mat4 viewProj = proj * view;
    const glm::vec3 eye = glm::vec3(cameraWorld_[3]);
    const glm::vec3 forward = glm::normalize(glm::vec3(cameraWorld_[2]));

    if (sun_) {
        sunDir_ = -glm::normalize(sun_->transform().forward());
        sunColor_ = glm::vec3(sun_->color) * sun_->intensity * glm::vec3(1.f, 0.96f, 0.88f);
    } else {
        sunDir_ = glm::normalize(glm::vec3(0.35f, 0.8f, 0.25f));
        sunColor_ = glm::vec3(0.9f);
    }
    shadowsOn_ = quality.shadows && sun_ && sun_->shadows && sunDir_.y > 0.02f;
    if (shadowsOn_) {
        // A lowered 3D resolution (a slow machine) halves the shadow map too.
        const int mapSize = renderScale < 0.9f ? 1024 : 2048;
        ensureShadowMap(std::max(512, mapSize >> std::clamp(quality.textureLimit, 0, 2)));
        // Cover the ground in front of the camera; the narrower the view, the
        // farther the region it looks at.
        const float reach = std::clamp(30.f * 60.f / std::max(5.f, camera_->fieldOfView), 30.f, 160.f);
        const float radius = std::clamp(reach * 1.1f, 45.f, 140.f);
        glm::vec3 centre = eye + forward * reach * 0.8f;
        centre.y = std::max(0.f, centre.y * 0.5f);
        const glm::vec3 upRef = std::abs(sunDir_.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::mat4 lightView = glm::lookAtLH(centre + sunDir_ * 250.f, centre, upRef);
        // Snap to whole shadow texels so edges do not crawl as the camera moves.
        const float texel = 2.f * radius / static_cast<float>(shadowSize_);
        glm::vec4 origin = lightView * glm::vec4(0.f, 0.f, 0.f, 1.f);
        const glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
        lightView = glm::translate(glm::mat4(1.f), glm::vec3(snapped - glm::vec2(origin), 0.f)) * lightView;
        lightVP_ = glm::orthoLH_NO(-radius, radius, -radius, radius, 1.f, 600.f) * lightView;
        shadowPass(lightVP_);
        glViewport(0, 0, w, h);
    }

    glClearColor(kFog.r, kFog.g, kFog.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Front to back, so the depth test rejects hidden pixels before they are shaded.
    std::sort(items_.begin(), items_.end(), [&eye](const Item& a, const Item& b) {
        const glm::vec3 da = glm::vec3(a.model[3]) - eye, db = glm::vec3(b.model[3]) - eye;
        return glm::dot(da, da) < glm::dot(db, db);
    });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the meshes face outward with cross(b - a, c - a); left-handed view
    glDisable(GL_BLEND);
    drawItems(viewProj, eye, false, false);
    drawSky(glm::inverse(viewProj), eye);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawItems(viewProj, eye, false, true);
    glDepthMask(GL_TRUE);
    drawParticles(viewProj, view);

    // The held weapon, unless the scope is up (the view is narrowed).
    if (camera_->fieldOfView >= 45.f) {
        glClear(GL_DEPTH_BUFFER_BIT);
        const glm::mat4 vmProj =
            glm::perspectiveLH_NO(glm::radians(camera_->fieldOfView), aspect, 0.02f, 50.f);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        drawItems(vmProj * view, eye, true, false);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    if (boundTarget_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundTarget_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, fullW, fullH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fullW, fullH);
    }
    return true;
}

}  // namespace vx::shell
