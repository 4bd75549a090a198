#pragma once
// UI layout: every UI object carries a UIRect that places it inside its parent's
// rectangle; a Canvas at the root of a UI hierarchy stands for the whole screen.
// All positions are screen pixels with the origin at the bottom left.
//
// Layouts are authored at the canvas's reference resolution (1280 x 720); with
// "scale with screen size" the canvas scales sizes and offsets by
//   s = 2 ^ lerp(log2(W / refW), log2(H / refH), match)
// so a layout keeps its proportions on other screens. Anchors are fractions of the
// parent rectangle and need no scaling.
//
// Safe area (vx::app().safeAreaInset, a camera cut-out at the ends of the long
// axis): every rect has the rect it is drawn in, a frame its children are laid
// out in, and the room a background may fill. The root canvas is drawn over
// the whole screen, frames the safe area and lets backgrounds fill the screen.
// A rect that stretches over its parent along an axis (anchors 0 to 1, no size
// or offset there) passes its parent's frame and room on along that axis; it is
// drawn over the room when it is a background (it has an Image), else over the
// frame (a container, a scroll view's viewport). Any other rect is placed in
// its parent's frame and is its own frame and room. So backgrounds fill the
// screen, and everything placed or scrolled is clear of the cut-out.

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"

namespace vx {

struct ScreenRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    // Inclusive of the left/bottom edges, exclusive of the right/top; a rect with
    // no area contains nothing.
    bool contains(glm::vec2 p) const {
        return w > 0.f && h > 0.f && p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
    }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Canvas;

class UIRect final : public Component {
    VX_COMPONENT(UIRect)
public:
    glm::vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rect
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};           // fraction of this rect
    glm::vec2 anchoredPosition{0.f, 0.f};  // pivot offset from the anchor point, canvas units
    glm::vec2 sizeDelta{100.f, 100.f};     // size beyond the anchor box, canvas units

    // Screen rect in pixels, resolved through the parents up to the root canvas.
    // The root canvas's own rect is the whole screen. Without a canvas above,
    // the screen is the parent and the scale is 1.
    ScreenRect computeRect() const;
    // Where the object is on screen, in pixels from the bottom left (so drivers
    // such as the console know where to touch it).
    glm::vec2 screenCenter() const { return computeRect().center(); }
    glm::vec4 screenBounds() const {
        const ScreenRect r = computeRect();
        return {r.x, r.y, r.w, r.h};
    }
    // This rect inside a parent rect already in pixels, with a canvas scale.
    ScreenRect resolve(const ScreenRect& parent, float scale) const;
    // A rect with its frame and room (see the top).
    struct Box {
        ScreenRect rect, frame, room;
    };
    Box resolveIn(const Box& parent, float scale) const;
    // The root canvas's box: the screen, framing the safe area.
    static Box screenBox();
    // The frame of the screen's safe area (the whole screen without a cut-out).
    static ScreenRect safeFrame();

    // Anchors to the parent's corners, no offsets.
    void stretchToParent();
    // Fixed-size box: anchors and pivot at `anchor`, offset and size in canvas units.
    void place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);

    // The nearest canvas at or above this object, and the root canvas (none: nullptr).
    Canvas* canvas() const;
    Canvas* rootCanvas() const;

private:
    Box computeBox() const;
};

enum class CanvasScaleMode : int { ConstantPixelSize, ScaleWithScreenSize };
const std::vector<std::string>& vxEnumNames(CanvasScaleMode);
// How "scale with screen size" meets a screen of another shape: blend the width
// and height ratios (matchWidthOrHeight), or Expand: the smaller ratio of the
// safe area to the reference, so the whole reference layout always fits (wider
// phones get more room at the sides, 4:3 tablets above and below).
enum class CanvasScreenMatch : int { MatchWidthOrHeight, Expand };
const std::vector<std::string>& vxEnumNames(CanvasScreenMatch);

class Canvas final : public Component {
    VX_COMPONENT(Canvas)
public:
    // Root canvases draw in ascending sortOrder (ties: creation order); inside a
    // canvas, in hierarchy order (parents before children, siblings in order).
    int sortOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1280.f, 720.f};
    float matchWidthOrHeight = 0.5f;  // 0 = width only, 1 = height only
    CanvasScreenMatch screenMatch = CanvasScreenMatch::MatchWidthOrHeight;
    float constantScale = 1.f;  // ConstantPixelSize

    // Canvas units to pixels on the current screen (vx::app() size). Only the
    // root canvas's factor applies; nested canvases follow their root.
    float scaleFactor() const;
    bool isRoot() const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace vx
