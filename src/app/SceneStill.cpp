// The kept picture of a view's static renderers (a studio's floor and walls):
// drawn once into a target of its own, copied into each frame before the
// opaque UI, and only what moves is drawn over it. A software renderer shades
// every pixel each frame; a copy costs it a fraction of that.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "app/SceneRenderer.h"
#include "platform/engine/Fnv.h"
#include "platform/engine/Log.h"
#include "platform/engine/Render.h"
#include "platform/engine/Transform.h"

namespace vx::shell {

namespace {

// Pixels (x0, y0, x1, y1) that the box covers on screen; the whole screen
// when part of it lies behind the eye.
glm::vec4 screenBox(const glm::mat4& viewProj, glm::vec3 lo, glm::vec3 hi, int w, int h) {
    glm::vec2 a(1e9f), b(-1e9f);
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
        const glm::vec4 q = viewProj * glm::vec4(p, 1.f);
        if (q.w <= 1e-4f) return {0.f, 0.f, static_cast<float>(w), static_cast<float>(h)};
        const glm::vec2 s = (glm::vec2(q) / q.w * 0.5f + 0.5f) * glm::vec2(w, h);
        a = glm::min(a, s);
        b = glm::max(b, s);
    }
    return {a.x, a.y, b.x, b.y};
}

}  // namespace

bool SceneRenderer::stillShown(const Item& it) const {
    // What moves or changes by itself (people, rotors, guns with their poses,
    // the held weapon) and what blends with what lies behind it is drawn each frame.
    return it.renderer->isStatic && !it.viewModel && !it.rig && !it.gun && !it.rotor &&
           it.color.a >= 0.999f && it.tint.a <= 0.f;
}

std::uint64_t SceneRenderer::stillKey(int w, int h, const QualitySettings& quality) const {
    Fnv1a k;
    k.value(w), k.value(h);
    k.value(quality.shadows), k.value(quality.textureLimit), k.value(quality.level);
    k.value(textures_.builtLimit());
    k.value(cameraWorld_);
    k.value(camera_->fieldOfView), k.value(camera_->nearClipPlane), k.value(camera_->farClipPlane);
    if (environment_) {
        const Environment& e = *environment_;
        k.value(e.skyZenith), k.value(e.skyHorizon), k.value(e.groundLight), k.value(e.fogColor);
        k.value(e.fogDensity), k.value(e.ambient);
    } else {
        k.value(-1);
    }
    if (sun_) {
        k.value(sun_->transform().localToWorld());
        k.value(sun_->color), k.value(sun_->intensity), k.value(sun_->shadows);
    }
    k.value(static_cast<int>(pointLights_.size()));
    for (const Light* l : pointLights_) {
        k.value(l->transform().localToWorld());
        k.value(l->color), k.value(l->intensity), k.value(l->range), k.value(l->spotAngle),
            k.value(l->lightType);
    }
    for (const Item& it : items_) {
        if (!it.kept) continue;
        k.value(it.mesh), k.value(it.model), k.value(it.patternScale), k.value(it.color), k.value(it.layers);
        k.value(it.tilingA), k.value(it.tilingB), k.value(it.worldUV), k.value(it.textured);
        k.value(it.renderer->castShadows), k.value(it.renderer->receiveShadows);
    }
    return k.h | 1u;  // never 0, which means nothing kept
}

bool SceneRenderer::ensureStillTarget(int w, int h) {
    if (stillFbo_ && w == stillW_ && h == stillH_) return true;
    // The depth is copied into the frame's own: the same format, or the copy fails.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depthBits = 0, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    GLenum depthFormat = 0;
    if (depthBits == 24)
        depthFormat = stencilBits == 8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    else if (depthBits == 16 && stencilBits == 0)
        depthFormat = GL_DEPTH_COMPONENT16;
    else if (depthBits == 32)
        depthFormat = stencilBits == 8 ? GL_DEPTH32F_STENCIL8 : GL_DEPTH_COMPONENT32F;
    if (!depthFormat) return false;
    releaseStill();
    glGenFramebuffers(1, &stillFbo_);
    glGenRenderbuffers(1, &stillColor_);
    glGenRenderbuffers(1, &stillDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, stillColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, stillDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, stillColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              stencilBits == 8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, stillDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseStill();
        return false;
    }
    stillW_ = w;
    stillH_ = h;
    return true;
}

void SceneRenderer::releaseStill() {
    if (stillFbo_) glDeleteFramebuffers(1, &stillFbo_);
    if (stillColor_) glDeleteRenderbuffers(1, &stillColor_);
    if (stillDepth_) glDeleteRenderbuffers(1, &stillDepth_);
    stillFbo_ = stillColor_ = stillDepth_ = 0;
    stillW_ = stillH_ = 0;
    stillKey_ = 0;
}

bool SceneRenderer::keepStill(Engine& engine, int w, int h, const QualitySettings& quality, double seconds) {
    pass_ = Pass::All;
    gathered_ = false;
    if (!keepStillOn_ || w <= 0 || h <= 0) return false;
    gather(engine);
    gathered_ = true;
    if (!camera_) return false;
    bool any = false;
    for (Item& it : items_) any = (it.kept = stillShown(it)) || any;
    if (!any) return false;
    const std::uint64_t key = stillKey(w, h, quality);
    const bool fresh = !stillFbo_ || w != stillW_ || h != stillH_;
    if (key != stillKey_ || fresh) {
        if (!ensureStillTarget(w, h)) {
            keepStillOn_ = false;
            log::info("renderer: no target for the static renderers' picture; every frame draws them");
            return false;
        }
        pass_ = Pass::Still;
        draw(engine, w, h, quality, seconds, 1.f, false);
        gathered_ = true;  // the frame's own draw uses the same items
        stillKey_ = key;
    }
    if (fresh)
        while (glGetError() != GL_NO_ERROR) {
        }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fresh && glGetError() != GL_NO_ERROR) {
        // The frame is still as cleared: this one draws everything.
        keepStillOn_ = false;
        releaseStill();
        log::info(
            "renderer: the static renderers' picture cannot be copied into the frame; every frame draws "
            "them");
        return false;
    }
    pass_ = Pass::Moving;
    return true;
}

void SceneRenderer::redrawShadedStill(const glm::mat4& viewProj, int w, int h) {
    if (!shadowsOn_) return;
    // The shadow lookup reaches a little past a caster's outline: its offset
    // along the normal, and the texels beside it that filtering reads.
    const float side =
        2.f / std::max(1e-6f, glm::length(glm::vec3(lightVP_[0][0], lightVP_[1][0], lightVP_[2][0])));
    const float margin = 0.1f + 2.f * side / static_cast<float>(std::max(4, shadowSize_ - 2));
    const WorldProgram* current = nullptr;
    bool scissor = false;
    // The world box around an item (a posed person's: around its sphere).
    auto bounds = [](const Item& it, glm::vec3& lo, glm::vec3& hi) {
        if (it.rig) {
            lo = it.centre - it.radius, hi = it.centre + it.radius;
            return;
        }
        const glm::vec3 c = glm::vec3(it.model * glm::vec4(it.mesh->center, 1.f));
        glm::vec3 half(0.f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) half[i] += std::abs(it.model[j][i]) * it.mesh->extent[j];
        lo = c - half, hi = c + half;
    };
    const glm::vec3 away = -sunDir_;  // the light's way; it comes from above (shadowsOn_)
    for (const Item& r : items_) {
        if (!r.kept || !r.receivesShadow) continue;
        glm::vec3 lo, hi;
        bounds(r, lo, hi);
        glm::vec4 box(1e9f, 1e9f, -1e9f, -1e9f);
        for (const Item& c : items_) {
            if (c.kept || !c.renderer->castShadows || c.viewModel || c.color.a < 0.5f || c.tint.a > 0.f ||
                c.skip)
                continue;
            // The caster's box (grown by the lookup's reach) swept along the
            // light, cut to the receiver's height: the corners' paths from
            // where they come down into it to where they leave it below, and
            // the upright edges where they stand in it. Within the receiver's
            // box, that is where the caster's shadow may fall.
            glm::vec3 clo, chi;
            bounds(c, clo, chi);
            clo -= margin, chi += margin;
            glm::vec3 plo(1e9f), phi(-1e9f);
            auto add = [&](glm::vec3 p) { plo = glm::min(plo, p), phi = glm::max(phi, p); };
            for (int k = 0; k < 8; ++k) {
                const glm::vec3 x{k & 1 ? chi.x : clo.x, k & 2 ? chi.y : clo.y, k & 4 ? chi.z : clo.z};
                if (!(k & 2) && chi.y >= lo.y && clo.y <= hi.y) {  // once an edge
                    add({x.x, std::max(clo.y, lo.y), x.z});
                    add({x.x, std::min(chi.y, hi.y), x.z});
                }
                if (x.y < lo.y) continue;
                add(x + away * (std::max(0.f, x.y - hi.y) / -away.y));
                add(x + away * ((x.y - lo.y) / -away.y));
            }
            plo = glm::max(plo, lo), phi = glm::min(phi, hi);
            if (glm::any(glm::greaterThan(plo, phi))) continue;
            const glm::vec4 s = screenBox(viewProj, plo, phi, w, h);
            box = glm::vec4(glm::min(glm::vec2(box), glm::vec2(s)),
                            glm::max(glm::vec2(box.z, box.w), glm::vec2(s.z, s.w)));
        }
        const glm::vec4 own = screenBox(viewProj, lo, hi, w, h);
        const int x0 =
            std::max({0, static_cast<int>(std::floor(box.x)) - 1, static_cast<int>(std::floor(own.x))});
        const int y0 =
            std::max({0, static_cast<int>(std::floor(box.y)) - 1, static_cast<int>(std::floor(own.y))});
        const int x1 =
            std::min({w, static_cast<int>(std::ceil(box.z)) + 1, static_cast<int>(std::ceil(own.z)) + 1});
        const int y1 =
            std::min({h, static_cast<int>(std::ceil(box.w)) + 1, static_cast<int>(std::ceil(own.w)) + 1});
        if (x1 <= x0 || y1 <= y0) continue;
        if (!scissor) {
            // Over its own kept depth, which the copy may have rounded.
            glEnable(GL_SCISSOR_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.f, -4.f);
            scissor = true;
        }
        glScissor(x0, y0, x1 - x0, y1 - y0);
        // The program drawItems() drew it with, so the redrawn pixels match.
        const WorldProgram* p = &worldProgram(r, false, true, pointLights_.empty());
        if (p != current) glUseProgram(p->id), current = p;
        if (p->gloss >= 0) glUniform1f(p->gloss, r.gloss > 0.f ? r.gloss : 0.5f);
        drawItem(*p, r, r.model);
    }
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthFunc(GL_LESS);
    }
}

}  // namespace vx::shell
