#pragma once
// Draws the engine's UI: every item of the event system's draw list (images
// with their sprites, colours, fills and rotation, texts), with pressed and
// hover feedback on buttons, dimmed non-interactable buttons, and scrolled
// lists clipped to their viewport (the parent of a scroll bar's content).
// Main thread.

#include <vector>

#include "app/UiPainter.h"
#include "platform/engine/EventSystem.h"

namespace vx {
class Engine;
class Scrollbar;
}  // namespace vx

namespace vx::shell {

class UiRenderer {
public:
    // Collects the frame's UI (screen size w x h) and finds the last opaque
    // full-screen image: nothing under it (3D view included) needs drawing.
    void prepare(Engine& engine, int w, int h);
    bool coversScreen() const { return cover_ > 0; }
    // Draws what prepare() collected. `hover`: the pointer position in screen
    // pixels, or negative for none.
    void draw(Engine& engine, UiPainter& painter, glm::vec2 hover);

private:
    std::vector<UiDrawItem> items_;
    std::size_t cover_ = 0;  // index + 1 of the covering image, 0 for none
    struct Viewport {
        GameObject* object;
        ScreenRect rect;
    };
    std::vector<Viewport> viewports_;
};

}  // namespace vx::shell
