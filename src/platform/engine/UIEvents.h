#pragma once
// Pointer events of the UI event system and the receiver interfaces that
// components implement to get them. A component that derives from one of these
// (besides Component) receives the event when it is enabled on an active object
// and the event reaches its object (see EventSystem.h for the routing).
// All calls come on the main thread, from the event system's dispatch.

#include <glm/vec2.hpp>

namespace vx {

class GameObject;

struct PointerEvent {
    glm::vec2 position{0.f};       // screen pixels, origin bottom left
    glm::vec2 delta{0.f};          // movement since the previous event of this press
    glm::vec2 pressPosition{0.f};  // where the press began
    int pointerId = 0;             // touch index, or -1 for the mouse
};

class IPointerDownReceiver {
public:
    virtual ~IPointerDownReceiver() = default;
    virtual void onPointerDown(const PointerEvent& e) = 0;
};

class IPointerUpReceiver {
public:
    virtual ~IPointerUpReceiver() = default;
    virtual void onPointerUp(const PointerEvent& e) = 0;
};

// Release over the object that got the press.
class IPointerClickReceiver {
public:
    virtual ~IPointerClickReceiver() = default;
    virtual void onPointerClick(const PointerEvent& e) = 0;
};

// Begin once the pointer has moved beyond the drag threshold, then one drag per
// movement, end on release.
class IDragReceiver {
public:
    virtual ~IDragReceiver() = default;
    virtual void onBeginDrag(const PointerEvent& e) = 0;
    virtual void onDrag(const PointerEvent& e) = 0;
    virtual void onEndDrag(const PointerEvent& e) = 0;
};

}  // namespace vx
