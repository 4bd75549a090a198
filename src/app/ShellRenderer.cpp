#include "app/ShellRenderer.h"

#include <algorithm>
#include <cstdio>

#include <stb_image_write.h>

#include "app/Overlays.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Render.h"
#include "scenes/GunModel.h"

namespace vx::shell {

bool ShellRenderer::init(std::string& error) {
    if (!scene_.init(error) || !painter_.init(error)) return false;
    painter_.setBackdropAsClear(true);
    uiOpaquePixels_.init();
    uiBlendedPixels_.init();
    pixels_.reserve(1280 * 720 * 4);
    return true;
}

void ShellRenderer::shutdown() {
    scene_.shutdown();
    painter_.shutdown();
    uiOpaquePixels_.release();
    uiBlendedPixels_.release();
}

void ShellRenderer::draw(Engine& engine, Overlays* overlays, int w, int h, double seconds,
                         const FrameExtras& x) {
    painter_.setTextureLimit(app().quality.textureLimit);
    drawGunIcons(engine);
    // The whole UI is batched first, so its opaque parts can be laid before the
    // 3D view and spare it the pixels they hide.
    ui_.prepare(engine, w, h);
    // Low quality caps the 3D resolution; an anti-aliased view is drawn
    // elsewhere too (unless the frames were too slow for it).
    QualitySettings quality = app().quality;
    quality.antiAliasing = quality.antiAliasing && !aaShed_;
    const float scale = std::min(renderScale_, quality.level <= 0 ? 0.7f : 1.f);
    const bool over3D = !ui_.coversScreen() && (scale < 0.999f || quality.antiAliasing);
    // Only a 3D view drawn straight into the frame can be cut to the scope's lens.
    painter_.setLensAsView(!over3D && !ui_.coversScreen());
    painter_.begin(w, h);
    ui_.draw(engine, painter_, x.hover);
    if (overlays) overlays->draw(painter_, w, h);
    if (const int inset = app().safeAreaInset; inset > 0) {
        // The phone's camera cut-out that the safe area keeps the UI clear of.
        const float cw = static_cast<float>(inset) * 0.7f, ch = static_cast<float>(h) * 0.22f;
        painter_.panel({0.f, (h - ch) * 0.5f, cw, ch}, {0.f, 0.f, 0.f, 1.f}, h / 720.f);
    }
    const float s = std::min(w / 1280.f, h / 720.f);
    if (x.hintAlpha > 0.f) {
        TextDraw t;
        t.rect = {0.f, 8.f * s, static_cast<float>(w), 30.f * s};
        t.px = 17.f * s;
        t.color = {1.f, 1.f, 1.f, x.hintAlpha * 0.9f};
        painter_.rect({w * 0.5f - 470.f * s, 6.f * s, 940.f * s, 32.f * s},
                      {0.f, 0.f, 0.f, 0.45f * x.hintAlpha});
        painter_.text(
            "Mouse: look \xC2\xB7 Left: fire \xC2\xB7 Right: zoom \xC2\xB7 Wheel: zoom ring \xC2\xB7 "
            "R: reload \xC2\xB7 Esc: pause \xC2\xB7 Tab: free the cursor",
            t);
    }
    if (x.showFps && !x.stats) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%.0f FPS", x.fps);
        TextDraw t;
        t.rect = {8.f * s, 4.f * s, 140.f * s, 22.f * s};
        t.px = 16.f * s;
        t.alignment = TextAlignment::MiddleLeft;
        t.color = {0.6f, 1.f, 0.6f, 1.f};
        painter_.text(buf, t);
    }
    if (x.stats) {
        // The counts of the frame before: this one is still being drawn.
        const SceneStats& st = scene_.stats();
        const UiStats& ui = lastUi_;
        auto mpx = [](long n, char* out, std::size_t size) {
            if (n >= 0)
                std::snprintf(out, size, "%.2f Mpx", static_cast<double>(n) / 1e6);
            else
                std::snprintf(out, size, "- px");
        };
        char buf[220], px3[24], pxUi[24];
        mpx(st.shadedPixels, px3, sizeof px3);
        mpx(ui.shadedPixels, pxUi, sizeof pxUi);
        std::snprintf(buf, sizeof buf,
                      "%.0f fps   3D: %d draws, %ldk tris, %s   UI: %d draws, %ldk tris, %s   (%d culled, %d "
                      "particles)",
                      x.fps, st.drawCalls, (st.triangles + 500) / 1000, px3, ui.drawCalls,
                      (ui.triangles + 500) / 1000, pxUi, st.culled, st.particles);
        TextDraw t;
        t.rect = {10.f, h - 30.f, static_cast<float>(w) - 20.f, 26.f};
        t.px = 16.f;
        t.alignment = TextAlignment::MiddleLeft;
        t.color = {0.6f, 1.f, 0.6f, 1.f};
        painter_.text(buf, t);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glm::vec4 clear{0.04f, 0.05f, 0.07f, 1.f};  // the menus' dark backdrop, unless the UI has one
    painter_.backdrop(clear);
    glm::ivec4 lens(0);
    const bool toLens = painter_.lens(lens);
    if (toLens) clear = {0.f, 0.f, 0.f, 1.f};  // the scope's sides
    // The kept picture of what stands still fills the whole frame, colour and
    // depth, in place of the clear; the opaque UI is laid over it.
    if (ui_.coversScreen() || over3D || toLens || !scene_.keepStill(engine, w, h, quality, seconds)) {
        glClearColor(clear.r, clear.g, clear.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (ui_.coversScreen()) scene_.skip();
    if (over3D)  // the lowered 3D view is drawn elsewhere and copied over the whole frame
        scene_.draw(engine, w, h, quality, seconds, scale);
    uiOpaquePixels_.begin();
    painter_.flushOpaque();
    uiOpaquePixels_.end();
    if (!ui_.coversScreen() && !over3D) scene_.draw(engine, w, h, quality, seconds, scale, true, lens);
    uiBlendedPixels_.begin();
    painter_.flushBlended();
    uiBlendedPixels_.end();

    lastUi_ = painter_.stats();
    const long a = uiOpaquePixels_.last(), b = uiBlendedPixels_.last();
    lastUi_.shadedPixels = a >= 0 && b >= 0 ? a + b : -1;
}

void ShellRenderer::releaseMemory(std::vector<std::string>& dropped) {
    painter_.releaseAtlases(dropped);
    scene_.releaseShadowMap(dropped);
}

void RendererMemory::releaseMemory(std::vector<std::string>& dropped) {
    if (renderer) renderer->releaseMemory(dropped);
}

void ShellRenderer::drawGunIcons(Engine& engine) {
    // The store's icons are drawn from the guns' own models, once a look.
    const TypeInfo& gunType = GunModel::staticType();
    for (const Component* c : engine.components()) {
        if (!c || &c->type() != &gunType || c->gameObject().isTemplate()) continue;
        const auto* gun = static_cast<const GunModel*>(c);
        if (gun->icon.empty()) continue;
        const Renderer* r = gun->gameObject().getComponent<Renderer>();
        if (!r) continue;
        std::uint64_t look = 1469598103934665603ull ^ static_cast<std::uint64_t>(r->meshVariant);
        auto mix = [&look](std::string_view s) {
            for (unsigned char c : s) look = (look ^ c) * 1099511628211ull;
            look = (look ^ 0xffu) * 1099511628211ull;
        };
        mix(gun->finish);
        for (const std::string& p : gun->parts) mix(p);
        if (const Material* m = r->firstMaterial())
            for (const MaterialColor& c : m->colors)
                for (int k = 0; k < 4; ++k)
                    look = (look ^ static_cast<std::uint64_t>(c.value[k] * 255.f)) * 1099511628211ull;
        auto it = iconLooks_.find(gun->icon);
        if (it != iconLooks_.end() && it->second == look) continue;
        std::vector<unsigned char> px;
        if (!scene_.drawGunIcon(*gun, kIconWidth, kIconHeight, px)) continue;
        painter_.setPicture(gun->icon, kIconWidth, kIconHeight, std::move(px));
        iconLooks_[gun->icon] = look;
    }
}

void ShellRenderer::setRenderScale(float s) {
    renderScale_ = std::clamp(s, 0.5f, 1.f);
}

void ShellRenderer::adapt(double drawSeconds, double budget) {
    smoothed_ = smoothed_ <= 0.0 ? drawSeconds : smoothed_ * 0.9 + drawSeconds * 0.1;
    const bool aaOn = app().quality.antiAliasing && !aaShed_;
    // Anti-aliasing goes first, then the resolution, in steps of 5 %, with a
    // dead band so the picture does not pump; anti-aliasing comes back only
    // at full resolution with time to spare.
    if (smoothed_ > budget * 1.05) {
        if (aaOn)
            aaShed_ = true;
        else
            setRenderScale(renderScale_ - 0.05f);
    } else if (smoothed_ < budget * 0.7 && renderScale_ < 1.f) {
        setRenderScale(renderScale_ + 0.05f);
    } else if (smoothed_ < budget * 0.35 && aaShed_ && app().quality.antiAliasing) {
        aaShed_ = false;
    } else {
        return;
    }
    smoothed_ = budget * 0.85;  // give the new scale a few frames to show its cost
}

void ShellRenderer::readPixels(int w, int h, std::vector<unsigned char>& out) {
    out.resize(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // GL's rows start at the bottom; pictures' at the top. The picture is opaque.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    row_.resize(stride);
    for (int y = 0; y < h / 2; ++y) {
        unsigned char* a = out.data() + y * stride;
        unsigned char* b = out.data() + (h - 1 - y) * stride;
        std::copy_n(a, stride, row_.data());
        std::copy_n(b, stride, a);
        std::copy_n(row_.data(), stride, b);
    }
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
}

bool ShellRenderer::capture(const std::string& path, int w, int h, std::string& error) {
    readPixels(w, h, pixels_);
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels_.data(), w * 4)) {
        error = "cannot write the picture to '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace vx::shell
