/*
 * Computes where UI objects lie on screen, in pixels, from their anchors, offsets and the scale of
 * the outermost canvas above them. A query climbs to the nearest ancestor with a rect, recurses up
 * to the root canvas or the bare screen, and applies each rect's placement on the way back down.
 * Nothing is cached, so a change to an anchor, a parent or the screen size shows in the next
 * query. Canvases also join and leave the event system's list as they are enabled and disabled.
 */
#include "platform/engine/UIRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/UIWidgets.h"

namespace vx {

VX_REFLECT(UIRect) {
    VX_FIELD(anchorMin);
    VX_FIELD(anchorMax);
    VX_FIELD(pivot);
    VX_FIELD(anchoredPosition);
    VX_FIELD(sizeDelta);
    VX_PROPERTY("screenCenter", screenCenter);
    VX_PROPERTY("screenRect", screenBounds);
}

const std::vector<std::string>& vxEnumNames(CanvasScaleMode) {
    static const std::vector<std::string> n{"ConstantPixelSize", "ScaleWithScreenSize"};
    return n;
}

const std::vector<std::string>& vxEnumNames(CanvasScreenMatch) {
    static const std::vector<std::string> n{"MatchWidthOrHeight", "Expand"};
    return n;
}

VX_REFLECT(Canvas) {
    VX_FIELD(sortOrder);
    VX_FIELD(scaleMode);
    VX_FIELD(referenceResolution);
    VX_FIELD(matchWidthOrHeight);
    VX_FIELD(screenMatch);
    VX_FIELD(constantScale);
}

namespace {
ScreenRect screenRect() {
    return {0.f, 0.f, static_cast<float>(app().screenWidth), static_cast<float>(app().screenHeight)};
}
}  // namespace

ScreenRect UIRect::resolve(const ScreenRect& p, float scale) const {
    const float ax0 = p.x + anchorMin.x * p.w, ax1 = p.x + anchorMax.x * p.w;
    const float ay0 = p.y + anchorMin.y * p.h, ay1 = p.y + anchorMax.y * p.h;
    // Anchors scale with the parent, while sizes and offsets scale with the canvas. In a parent
    // 1000 wide at scale 2, centred anchors and pivot, sizeDelta 100 and offset 10 give a width of
    // 200, a pivot at 520 and a left edge at 420.
    const float w = (ax1 - ax0) + sizeDelta.x * scale;
    const float h = (ay1 - ay0) + sizeDelta.y * scale;
    // The pivot sits at its own fraction of the anchor box, then the offset.
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x * scale;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y * scale;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

ScreenRect UIRect::safeFrame() {
    ScreenRect r = screenRect();
    // Negative insets count as 0, and the cap of a quarter of the width per side leaves at least
    // half the screen: on 1000 pixels, an inset of 400 becomes 250.
    const float inset = std::fmin(static_cast<float>(std::max(0, app().safeAreaInset)), r.w * 0.25f);
    r.x += inset;
    r.w -= 2.f * inset;
    return r;
}

UIRect::Box UIRect::screenBox() {
    return {screenRect(), safeFrame(), screenRect()};
}

UIRect::Box UIRect::resolveIn(const Box& parent, float scale) const {
    const ScreenRect placed = resolve(parent.frame, scale);
    Box box{placed, placed, placed};
    const bool background = gameObject().getComponent<Image>() != nullptr;
    // Each axis is tested by itself and exactly, so any offset or size makes the rect an ordinary
    // placed one on that axis. With a 1000 pixel screen and an inset of 50, a stretched child of
    // the root canvas is drawn over 0 to 1000 if it has an Image, else over 50 to 950; its
    // children are framed by 50 to 950 either way.
    if (anchorMin.x == 0.f && anchorMax.x == 1.f && sizeDelta.x == 0.f && anchoredPosition.x == 0.f) {
        const ScreenRect& drawn = background ? parent.room : parent.frame;
        box.rect.x = drawn.x, box.rect.w = drawn.w;
        box.frame.x = parent.frame.x, box.frame.w = parent.frame.w;
        box.room.x = parent.room.x, box.room.w = parent.room.w;
    }
    if (anchorMin.y == 0.f && anchorMax.y == 1.f && sizeDelta.y == 0.f && anchoredPosition.y == 0.f) {
        const ScreenRect& drawn = background ? parent.room : parent.frame;
        box.rect.y = drawn.y, box.rect.h = drawn.h;
        box.frame.y = parent.frame.y, box.frame.h = parent.frame.h;
        box.room.y = parent.room.y, box.room.h = parent.room.h;
    }
    return box;
}

UIRect::Box UIRect::computeBox() const {
    const GameObject& g = gameObject();
    // A root canvas ignores its own anchors and offsets and takes the screen's box.
    if (Canvas* c = g.getComponent<Canvas>(); c && c->isRoot()) return screenBox();
    const Canvas* root = rootCanvas();
    const float scale = root ? root->scaleFactor() : 1.f;
    // Used when no ancestor has a rect. Without a canvas the safe area is not applied.
    Box parent = root ? screenBox() : Box{screenRect(), screenRect(), screenRect()};
    // Ancestors without a UIRect are skipped. The first one found resolves its own parents, so the
    // loop stops there.
    for (GameObject* p = g.parent(); p; p = p->parent()) {
        if (UIRect* r = p->getComponent<UIRect>()) {
            parent = r->computeBox();
            break;
        }
    }
    return resolveIn(parent, scale);
}

ScreenRect UIRect::computeRect() const {
    return computeBox().rect;
}

void UIRect::stretchToParent() {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    anchoredPosition = {0.f, 0.f};
    sizeDelta = {0.f, 0.f};
}

void UIRect::place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    // The pivot follows the anchor, so the box hugs that point: anchor (1, 1) with position (-10,
    // -10) sets its top right corner 10 units in from the parent's.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

Canvas* UIRect::canvas() const {
    for (GameObject* g = &gameObject(); g; g = g->parent())
        if (Canvas* c = g->getComponent<Canvas>()) return c;
    return nullptr;
}

Canvas* UIRect::rootCanvas() const {
    Canvas* found = nullptr;
    // Doesn't stop at the first match, so the last one found is the outermost canvas.
    for (GameObject* g = &gameObject(); g; g = g->parent())
        if (Canvas* c = g->getComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::isRoot() const {
    for (GameObject* g = gameObject().parent(); g; g = g->parent())
        if (g->getComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    // A nested canvas takes the factor of its root; its own scale settings have no effect.
    if (!isRoot()) {
        for (GameObject* g = gameObject().parent(); g; g = g->parent())
            if (Canvas* c = g->getComponent<Canvas>(); c && c->isRoot()) return c->scaleFactor();
    }
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScale > 0.f ? constantScale : 1.f;
    const float w = static_cast<float>(app().screenWidth), h = static_cast<float>(app().screenHeight);
    // Guards the divisions and logarithms below against zero or negative sizes.
    if (w <= 0.f || h <= 0.f || referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
    if (screenMatch == CanvasScreenMatch::Expand) {
        const ScreenRect safe = UIRect::safeFrame();
        // On a 2400 x 1080 screen with an inset of 100 and a 1280 x 720 reference, the ratios are
        // 2200 / 1280 = 1.72 and 1.5, so the scale is 1.5.
        return std::fmin(safe.w / referenceResolution.x, safe.h / referenceResolution.y);
    }
    const float m = std::fmin(1.f, std::fmax(0.f, matchWidthOrHeight));
    // Blending logarithms treats doubling and halving evenly. At 2560 x 720 against 1280 x 720
    // they are 1 and 0, so a match of 0.5 gives 2 ^ 0.5, about 1.41.
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::onEnable() {
    if (Engine::hasCurrent()) Engine::current().service<EventSystem>().addCanvas(this);
}

void Canvas::onDisable() {
    // A canvas may be disabled when there is no current engine or event system; there is then no
    // list to leave.
    if (!Engine::hasCurrent()) return;
    if (EventSystem* es = Engine::current().findService<EventSystem>()) es->removeCanvas(this);
}

}  // namespace vx
