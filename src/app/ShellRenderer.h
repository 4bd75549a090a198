#pragma once
// One frame of the shell's picture: the 3D scene, the engine's UI, the phone's
// overlays and the shell's own lines (controls hint, frame statistics), and
// the capture of the drawn frame as PNG. Main thread, GL context current.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "app/SceneRenderer.h"
#include "app/UiPainter.h"
#include "app/UiRenderer.h"
#include "platform/engine/Engine.h"

namespace vx {
class Engine;
}

namespace vx::shell {

class Overlays;
class ShellRenderer;

// Brings the engine's low-memory signal to the renderer that is drawing.
class RendererMemory final : public EngineService {
public:
    ShellRenderer* renderer = nullptr;  // set while one draws, main thread
    void releaseMemory(std::vector<std::string>& dropped) override;
};

struct FrameExtras {
    glm::vec2 hover{-1.f};  // pointer for button hover, negative for none
    float hintAlpha = 0.f;  // the controls line in gameplay
    bool stats = false;
    bool showFps = false;  // the frame counter the player asked for
    double fps = 0.0;
};

class ShellRenderer {
public:
    bool init(std::string& error);
    void shutdown();
    // Draws into the default framebuffer (w x h pixels); `seconds` animates
    // rotors. Follows vx::app().quality (shadows, texture limit, anti-aliasing;
    // low quality caps the 3D resolution at 70 %).
    void draw(Engine& engine, Overlays* overlays, int w, int h, double seconds,
              const FrameExtras& extras = {});
    // Reads the frame just drawn (before the swap) and writes it as an opaque PNG.
    bool capture(const std::string& path, int w, int h, std::string& error);
    // Reads the frame just drawn into `rgba` (top row first).
    void readPixels(int w, int h, std::vector<unsigned char>& rgba);

    const SceneStats& sceneStats() const { return scene_.stats(); }
    const UiStats& uiStats() const { return lastUi_; }
    // Off: the 3D view's static renderers are drawn afresh each frame, not
    // laid from their kept picture (for comparisons). On by default.
    void setKeepStill(bool on) { scene_.setKeepStill(on); }
    // Low memory: drops the glyph and sprite atlases and the shadow map.
    void releaseMemory(std::vector<std::string>& dropped);

    // Resolution of the 3D view as a fraction of the window (0.5 to 1), before
    // the quality level's cap.
    void setRenderScale(float s);
    float renderScale() const { return renderScale_; }
    // Adapts the scale to the time the last frame's drawing took (seconds,
    // measured up to glFinish), aiming at `budget` seconds a frame; the
    // quality's anti-aliasing is dropped before the resolution.
    void adapt(double drawSeconds, double budget);
    // Whether adapt() has dropped the quality's anti-aliasing.
    bool antiAliasingShed() const { return aaShed_; }

private:
    SceneRenderer scene_;
    UiPainter painter_;
    UiRenderer ui_;
    std::vector<unsigned char> pixels_, row_;
    // Store icons drawn from the guns' models (any in the scene, shown or not),
    // by icon name: the look they show. Once a look, before the frame's UI.
    void drawGunIcons(Engine& engine);
    static constexpr int kIconWidth = 256, kIconHeight = 128;
    std::unordered_map<std::string, std::uint64_t> iconLooks_;
    UiStats lastUi_;
    PixelCounter uiOpaquePixels_, uiBlendedPixels_;
    float renderScale_ = 1.f;
    bool aaShed_ = false;  // the quality's anti-aliasing dropped: frames ran long
    double smoothed_ = 0.0;
};

}  // namespace vx::shell
