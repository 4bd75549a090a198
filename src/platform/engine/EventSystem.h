#pragma once
// The UI event system: turns every touch (or, without touches, the left mouse
// button) into pointer events on UI objects, and lists the UI for drawing.
// Reach it with Engine::current().service<EventSystem>(). Main thread only.
//
// Each finger is a pointer of its own: one finger can hold the FIRE control
// while another drags the zoom ring or looks around. A touch that begins over
// no UI object is free (touchIsFree): the shooter framework looks with it.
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

#include <array>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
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

    // Polls the Input service for touches begun, moved and ended there, or the
    // mouse when no finger is down (frame end).
    void frameEnd() override;
    void sceneUnloading() override;

    // The one way touches come in (the shell's fingers and mouse, the console,
    // tests): each moves the Input service's touch of that finger too, so game
    // code reading touches sees the same finger, and dispatches at once.
    // touchBegin returns whether the press hit a UI object; a begin on a finger
    // that is down ends that press first. Fingers are 0 .. Input::kMaxTouches-1;
    // the forms without one are finger 0 (the mouse on the desktop).
    bool touchBegin(int finger, float x, float y);
    void touchMove(int finger, float x, float y);
    void touchEnd(int finger);
    bool touchBegin(float x, float y) { return touchBegin(0, x, y); }
    void touchMove(float x, float y) { touchMove(0, x, y); }
    void touchEnd() { touchEnd(0); }
    // Whether any pointer is pressed / dragging.
    bool isPressed() const;
    bool isDragging() const;
    // The finger is down and its press began over no UI object.
    bool touchIsFree(int finger) const;

    // The topmost object catching the pointer at a screen point, or nullptr.
    GameObject* pick(float x, float y);
    // The press and drag objects of the oldest pointer that has one.
    GameObject* pressObject() const;
    GameObject* dragObject() const;

    // Every UI object of the active root canvases in drawing order. `out` is
    // cleared first; reuse it across frames to avoid allocation.
    void collectDrawList(std::vector<UiDrawItem>& out);

    // Canvas registration (Canvas::onEnable / onDisable).
    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);

private:
    enum class Source { None, Touch, Mouse };
    // One finger's press (slot = finger id), and the mouse's in the last slot.
    struct Pointer {
        Source source = Source::None;
        unsigned handledSerial = 0;  // the touch already turned into this press
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool free = false;    // began over no UI object
        long long order = 0;  // when it began: the oldest pointer first
        PointerEvent event;
        Ref<GameObject> press;
        Ref<GameObject> drag;
    };
    static constexpr int kMouseSlot = Input::kMaxTouches;
    void sortedRoots();
    bool beginPress(Pointer& p, glm::vec2 at, int pointerId);  // true when something was hit
    void movePress(Pointer& p, glm::vec2 at);
    void endPress(Pointer& p);
    void reset();
    const Pointer* oldestWith(Ref<GameObject> Pointer::*what) const;

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Canvas*> roots_;  // scratch, sorted root canvases
    std::array<Pointer, Input::kMaxTouches + 1> pointers_{};
    long long began_ = 0;
};

}  // namespace vx
