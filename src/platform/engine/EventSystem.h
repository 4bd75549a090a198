#pragma once
// The UI event system: turns the first touch (or, without touches, the left
// mouse button) into pointer events on UI objects, and lists the UI for drawing.
// Reach it with Engine::current().service<EventSystem>(). Main thread only.
//
// Routing:
// - The hit object is the topmost one under the pointer, among the active and
//   enabled root canvases, that catches the pointer: an enabled Image or Text
//   with raycastTarget, or (on an object with no Image) an enabled Button,
//   Slider, Scrollbar or drag / pointer receiver. Rects with no area catch nothing.
// - Press: pointer down goes to the nearest object, from the hit object up,
//   with an enabled pointer-down or click receiver (the press object).
// - Movement of at least dragThreshold pixels from the press begins a drag on the
//   nearest object up from the hit object with an enabled IDragReceiver; each
//   later movement is a drag; release ends it. Beginning a drag elsewhere than
//   on the press object cancels the press (pointer up, no click).
// - Release: pointer up to the press object, then a click when the hit object
//   under the release leads to the same press object, then the drag end.
// Every enabled receiver on the chosen object gets the event, in component order.

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/UIEvents.h"
#include "platform/engine/UIRect.h"

namespace vx {

class Canvas;
class Image;
class Text;
class UIRect;

// One UI object to draw, in drawing order (later items are on top).
struct UiDrawItem {
    GameObject* object = nullptr;
    UIRect* rect = nullptr;
    ScreenRect screen;
    Image* image = nullptr;  // enabled visuals on the object, if any
    Text* text = nullptr;
    int canvasOrder = 0;  // sortOrder of the root canvas
    // Turn of the object's world rotation about the screen axis, degrees
    // counter-clockwise; the shell turns the quad about the rect's centre (the
    // scope's zoom ring turns this way).
    float rotationDegrees = 0.f;
};

class EventSystem final : public EngineService {
public:
    float dragThreshold = 10.f;  // pixels

    // Polls the Input service for the first touch or the mouse (frame end).
    void frameEnd() override;
    void sceneUnloading() override;

    // Direct pointer input (console, tests). touchBegin moves the Input service's
    // touch 0 too, so game code reading touches sees the same finger. Returns
    // whether the press hit a UI object. A begin while pressed ends that press first.
    bool touchBegin(float x, float y);
    void touchMove(float x, float y);
    void touchEnd();
    bool isPressed() const { return down_; }
    bool isDragging() const { return dragging_; }

    // The topmost object catching the pointer at a screen point, or nullptr.
    GameObject* pick(float x, float y);
    GameObject* pressObject() const { return press_.get(); }
    GameObject* dragObject() const { return dragging_ ? drag_.get() : nullptr; }

    // Every UI object of the active root canvases in drawing order. `out` is
    // cleared first; reuse it across frames to avoid allocation.
    void collectDrawList(std::vector<UiDrawItem>& out);

    // Canvas registration (Canvas::onEnable / onDisable).
    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);

private:
    enum class Source { None, Touch, Mouse };
    void sortedRoots();
    bool beginPress(glm::vec2 p, int pointerId);  // not pressed before; true when something was hit
    void movePress(glm::vec2 p);
    void endPress();
    void reset();

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Canvas*> roots_;  // scratch, sorted root canvases
    Source source_ = Source::None;
    int finger_ = 0;
    unsigned handledSerial_ = 0;  // the touch already turned into a press
    bool down_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    PointerEvent event_;
    Ref<GameObject> press_;
    Ref<GameObject> drag_;
};

}  // namespace vx
