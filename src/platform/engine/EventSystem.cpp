/*
 * Turns finger and mouse input into calls on the receiver interfaces of UI objects, and lists
 * those objects for drawing. Picking and drawing share one walk over the sorted root canvases, so
 * the object drawn last is also the one a press reaches first. A press passes through beginPress,
 * movePress and endPress on one Pointer slot. The touch functions drive these at once, while
 * frameEnd drives them from what the Input service holds. Both routes store the touch's serial in
 * handledSerial, which keeps a touch begun by one from being begun again by the other.
 */
#include "platform/engine/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputTap.h"
#include "platform/engine/UIWidgets.h"

namespace vx {

namespace {

template <class I>
bool hasReceiver(const GameObject& g) {
    // The cast goes from Component across to an interface class, so one component can answer for
    // several receiver interfaces.
    for (const auto& c : g.components())
        if (c && dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

template <class I>
GameObject* findUp(GameObject* g) {
    // The search starts at g itself and accepts null, so the result of pick can be passed in
    // unchecked.
    for (; g; g = g->parent())
        if (hasReceiver<I>(*g)) return g;
    return nullptr;
}

// Every enabled receiver on the object, in component order. Re-checks the
// object each time: a receiver may deactivate or destroy things.
template <class I, class F>
void sendTo(const Ref<GameObject>& target, F&& f) {
    // An index, not an iterator: a receiver may add a component and make the vector reallocate.
    // The size is read again each round, so a component appended meanwhile gets its turn too.
    for (std::size_t i = 0;; ++i) {
        GameObject* g = target.get();
        if (!g || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<I*>(c)) f(*r);
    }
}

bool catchesPointer(const GameObject& g) {
    // An Image settles the question alone: if it is disabled or not a raycast target, the object
    // catches nothing, even with receivers beside it. A Text can only say yes; otherwise the
    // receivers decide.
    if (const Image* im = g.getComponent<Image>()) return im->enabled() && im->raycastTarget;
    if (const Text* t = g.getComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return hasReceiver<IPointerDownReceiver>(g) || hasReceiver<IPointerClickReceiver>(g) ||
           hasReceiver<IDragReceiver>(g) || hasReceiver<IPointerUpReceiver>(g);
}

// Depth-first, parents before children: the drawing order inside a canvas.
template <class F>
void walk(GameObject& g, const UIRect::Box& parent, float scale, bool isRoot, F& visit) {
    if (!g.activeInHierarchy()) return;
    // A disabled nested canvas cuts off its whole subtree. The root is exempt because sortedRoots
    // has already checked it.
    if (!isRoot)
        if (const Canvas* nested = g.getComponent<Canvas>(); nested && !nested->enabled()) return;
    // An object without a UIRect hands its parent's box on unchanged, so plain grouping objects do
    // not disturb the layout below them.
    UIRect::Box box = parent;
    UIRect* ui = g.getComponent<UIRect>();
    // The root canvas fills the screen whatever its own UIRect holds; resolveIn applies only below
    // it.
    if (isRoot)
        box = UIRect::screenBox();
    else if (ui)
        box = ui->resolveIn(parent, scale);
    if (ui) visit(g, *ui, box.rect);
    for (Transform* ch : g.transform().children()) walk(ch->gameObject(), box, scale, false, visit);
}

}  // namespace

// ---- canvases and drawing ---------------------------------------------------

void EventSystem::addCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.emplace_back(c);
}

void EventSystem::removeCanvas(Canvas* c) {
    // Entries whose canvas is gone are dropped in the same pass, so the list does not collect dead
    // references.
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

// Refills roots_ with raw pointers that hold only for the walk that follows. Both users call this
// first and run no receivers while walking.
void EventSystem::sortedRoots() {
    roots_.clear();
    for (auto& r : canvases_)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && c->isRoot()) roots_.push_back(c);
    std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
        // std::sort does not keep equal elements in place, so the creation index breaks ties and
        // gives canvases of equal sortOrder the same order each time.
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->creationIndex() < b->creationIndex();
    });
}

void EventSystem::collectDrawList(std::vector<UiDrawItem>& out) {
    out.clear();
    sortedRoots();
    for (Canvas* c : roots_) {
        const int order = c->sortOrder;
        auto visit = [&](GameObject& g, UIRect& ui, const ScreenRect& r) {
            // An object with a UIRect but no enabled Image or Text is still listed, with both
            // pointers null.
            UiDrawItem item;
            item.object = &g;
            item.rect = &ui;
            item.screen = r;
            if (Image* im = g.getComponent<Image>(); im && im->enabled()) item.image = im;
            if (Text* t = g.getComponent<Text>(); t && t->enabled()) item.text = t;
            item.canvasOrder = order;
            const glm::quat q = g.transform().rotation();
            // Twice the atan2 lies between -360 and 360 degrees, and the two corrections fold it
            // into the range above -180 up to 180. For example z = 0.707, w = -0.707 gives 135,
            // doubled 270, folded to -90.
            float deg = glm::degrees(2.f * std::atan2(q.z, q.w));
            if (deg > 180.f) deg -= 360.f;
            if (deg <= -180.f) deg += 360.f;
            item.rotationDegrees = deg;
            out.push_back(item);
        };
        walk(c->gameObject(), UIRect::screenBox(), c->scaleFactor(), true, visit);
    }
}

GameObject* EventSystem::pick(float x, float y) {
    const glm::vec2 p{x, y};
    // There is no early exit: a child or a higher canvas visited later may cover the present
    // answer, so the walk has to run to its end.
    GameObject* top = nullptr;
    sortedRoots();
    for (Canvas* c : roots_) {
        auto visit = [&](GameObject& g, UIRect&, const ScreenRect& r) {
            if (r.contains(p) && catchesPointer(g)) top = &g;  // later is on top
        };
        walk(c->gameObject(), UIRect::screenBox(), c->scaleFactor(), true, visit);
    }
    return top;
}

// ---- pointer ----------------------------------------------------------------

bool EventSystem::beginPress(Pointer& p, glm::vec2 at, int pointerId) {
    p.down = true;
    p.dragging = false;
    // A growing number per press lets oldestWith compare pointers by age.
    p.order = ++began_;
    p.event = PointerEvent{at, {0.f, 0.f}, at, pointerId};
    GameObject* hit = pick(at.x, at.y);
    // Free means that nothing was hit at all. A press on a plain Image without receivers is not
    // free, although no object gets an event from it.
    p.free = hit == nullptr;
    // The whole chain is searched for a pointer-down receiver before click receivers are
    // considered, so one on a distant ancestor wins over a nearer object that only takes clicks.
    GameObject* pressObj = findUp<IPointerDownReceiver>(hit);
    if (!pressObj) pressObj = findUp<IPointerClickReceiver>(hit);
    p.press = pressObj;
    // The drag candidate is fixed now, from the object under the press; where the pointer is when
    // the threshold is passed plays no part.
    p.drag = findUp<IDragReceiver>(hit);
    p.eligibleForClick = pressObj != nullptr;
    // Receivers get a copy, so the event they hold stays the same even if their code ends or
    // resets this pointer.
    const PointerEvent e = p.event;
    sendTo<IPointerDownReceiver>(p.press, [&](IPointerDownReceiver& r) { r.onPointerDown(e); });
    return hit != nullptr;
}

void EventSystem::movePress(Pointer& p, glm::vec2 at) {
    if (!p.down) return;
    const glm::vec2 delta = at - p.event.position;
    // A pointer at rest sends nothing, so onDrag comes only with a non-zero delta.
    if (delta.x == 0.f && delta.y == 0.f) return;
    p.event.position = at;
    p.event.delta = delta;
    const PointerEvent e = p.event;
    if (!p.dragging && p.drag) {
        // Distance is measured from the press, not from the last position, so slow movement adds
        // up. Squares avoid the root: with a threshold of 10, an offset of (6, 8) gives 100 and
        // begins the drag, while (6, 7) gives 85 and does not.
        const glm::vec2 moved = at - p.event.pressPosition;
        if (moved.x * moved.x + moved.y * moved.y >= dragThreshold * dragThreshold) {
            // Set before the calls below, so a receiver that asks isDragging() already gets true.
            p.dragging = true;
            if (p.press.get() != p.drag.get()) {
                // The drag takes the pointer over: the press ends without a click.
                sendTo<IPointerUpReceiver>(p.press, [&](IPointerUpReceiver& r) { r.onPointerUp(e); });
                p.press.reset();
                p.eligibleForClick = false;
            }
            sendTo<IDragReceiver>(p.drag, [&](IDragReceiver& r) { r.onBeginDrag(e); });
        }
    }
    // The movement that begins a drag also delivers its first onDrag. The flag is read again here,
    // so a reset during onBeginDrag stops the drag.
    if (p.dragging) sendTo<IDragReceiver>(p.drag, [&](IDragReceiver& r) { r.onDrag(e); });
}

void EventSystem::endPress(Pointer& p) {
    if (!p.down) return;
    p.down = false;
    p.free = false;
    p.source = Source::None;
    p.event.delta = {0.f, 0.f};
    const PointerEvent e = p.event;
    // The slot is copied and emptied before any receiver runs. A receiver may then begin a new
    // press on it or end it again without disturbing the calls below. handledSerial is left alone,
    // so frameEnd does not take the same touch for a new one.
    const Ref<GameObject> press = p.press, drag = p.drag;
    const bool wasDragging = p.dragging, eligible = p.eligibleForClick;
    p.press.reset();
    p.drag.reset();
    p.dragging = false;
    p.eligibleForClick = false;

    if (press) {
        sendTo<IPointerUpReceiver>(press, [&](IPointerUpReceiver& r) { r.onPointerUp(e); });
        // Picked after the pointer-up calls, because those may have hidden or moved UI under the
        // pointer.
        GameObject* over = findUp<IPointerClickReceiver>(pick(e.position.x, e.position.y));
        // A drag on the press object itself leaves the press eligible, so such a release can still
        // click, ahead of onEndDrag.
        if (eligible && over && over == press.get())
            sendTo<IPointerClickReceiver>(press, [&](IPointerClickReceiver& r) { r.onPointerClick(e); });
    }
    if (wasDragging) sendTo<IDragReceiver>(drag, [&](IDragReceiver& r) { r.onEndDrag(e); });
}

void EventSystem::reset() {
    for (Pointer& p : pointers_) {
        const unsigned serial = p.handledSerial;
        // Presses are dropped silently: no pointer up, click or drag end is sent.
        p = Pointer{};
        p.handledSerial = serial;  // a touch still down is not pressed again
    }
}

void EventSystem::sceneUnloading() {
    reset();
}

bool EventSystem::isPressed() const {
    for (const Pointer& p : pointers_)
        if (p.down) return true;
    return false;
}

bool EventSystem::isDragging() const {
    for (const Pointer& p : pointers_)
        if (p.down && p.dragging) return true;
    return false;
}

bool EventSystem::touchIsFree(int finger) const {
    if (finger < 0 || finger >= Input::kMaxTouches) return false;
    const Pointer& p = pointers_[static_cast<std::size_t>(finger)];
    return p.down && p.source == Source::Touch && p.free;
}

// The member pointer lets one loop serve both press and drag. Pointers whose object is null are
// passed over, even if older.
const EventSystem::Pointer* EventSystem::oldestWith(Ref<GameObject> Pointer::*what) const {
    const Pointer* best = nullptr;
    for (const Pointer& p : pointers_)
        if (p.down && (p.*what).get() && (!best || p.order < best->order)) best = &p;
    return best;
}

GameObject* EventSystem::pressObject() const {
    const Pointer* p = oldestWith(&Pointer::press);
    return p ? p->press.get() : nullptr;
}

GameObject* EventSystem::dragObject() const {
    const Pointer* p = oldestWith(&Pointer::drag);
    // The drag object is filled in at the press, before the threshold is passed, so the dragging
    // flag decides whether it is reported.
    return p && p->dragging ? p->drag.get() : nullptr;
}

bool EventSystem::touchBegin(int finger, float x, float y) {
    const ExternalInput tap(InputEvent(InputKind::UiTouchBegin, finger, 0, 0, x, y));
    if (finger < 0 || finger >= Input::kMaxTouches) return false;
    Input& in = Engine::current().service<Input>();
    Pointer& p = pointers_[static_cast<std::size_t>(finger)];
    if (p.down) touchEnd(finger);
    const glm::vec2 at{x, y};
    // Input is told first, so a receiver that reads touches during onPointerDown finds this finger
    // there.
    in.touchBegin(finger, at);
    // Read after in.touchBegin, which assigns the new serial, and stored before dispatch. frameEnd
    // then sees the touch as handled.
    if (const Touch* t = in.findTouch(finger)) p.handledSerial = t->serial;
    p.source = Source::Touch;
    return beginPress(p, at, finger);
}

void EventSystem::touchMove(int finger, float x, float y) {
    const ExternalInput tap(InputEvent(InputKind::UiTouchMove, finger, 0, 0, x, y));
    if (finger < 0 || finger >= Input::kMaxTouches) return;
    Pointer& p = pointers_[static_cast<std::size_t>(finger)];
    if (!p.down) return;
    Engine::current().service<Input>().touchMove(finger, {x, y});
    movePress(p, {x, y});
}

void EventSystem::touchEnd(int finger) {
    const ExternalInput tap(InputEvent(InputKind::UiTouchEnd, finger));
    if (finger < 0 || finger >= Input::kMaxTouches) return;
    Pointer& p = pointers_[static_cast<std::size_t>(finger)];
    if (!p.down) return;
    if (p.source == Source::Touch) Engine::current().service<Input>().touchEnd(finger);
    endPress(p);
}

void EventSystem::frameEnd() {
    Input* in = Engine::current().findService<Input>();
    if (!in) return;
    // Presses under way follow their finger (or the mouse).
    for (int slot = 0; slot < Input::kMaxTouches; ++slot) {
        Pointer& p = pointers_[static_cast<std::size_t>(slot)];
        if (!p.down || p.source != Source::Touch) continue;
        const Touch* t = in->findTouch(slot);
        // The press also ends when the serial differs: the finger was lifted and set down again
        // since, and the slot now describes another touch.
        if (!t || !in->isTouchDown(slot) || t->serial != p.handledSerial) {
            // The last position is applied before the end, so the click test uses the point of
            // release. After a serial change the position belongs to the new touch and is ignored.
            if (t && t->serial == p.handledSerial) movePress(p, t->position);
            endPress(p);
        } else {
            movePress(p, t->position);
        }
    }
    Pointer& mouse = pointers_[kMouseSlot];
    if (mouse.down) {
        if (in->mousePosition() != mouse.event.position) movePress(mouse, in->mousePosition());
        if (!in->mouseDownNow(0)) endPress(mouse);
        // A frame that began with the mouse pressed stops here, even if the press has just ended;
        // new touches wait for a later frame.
        return;
    }
    // Touches written to the Input service alone become presses here, oldest first.
    for (int i = 0; i < in->touchCount(); ++i) {
        const Touch& t = in->touch(i);
        Pointer& p = pointers_[static_cast<std::size_t>(t.fingerId)];
        if (t.serial == p.handledSerial) continue;
        const bool down = in->isTouchDown(t.fingerId);
        // A touch already up that did not begin this frame has nothing left to start.
        if (!down && !t.beganThisFrame) continue;
        if (p.down) endPress(p);
        p.handledSerial = t.serial;
        p.source = Source::Touch;
        // Begins where the finger landed and then moves to where it is now, so the distance
        // covered in between counts towards the drag threshold.
        beginPress(p, t.pressPosition, t.fingerId);
        movePress(p, t.position);
        if (!down) endPress(p);  // began and ended between frames: a tap
    }
    // The mouse is considered only with no touch listed and no press under way, so one action does
    // not press twice.
    if (in->touchCount() > 0 || isPressed()) return;
    const bool mouseDown = in->mouseDownNow(0);
    // The latched press catches a click that went down and up between two frames; it is begun and
    // ended at once.
    if (mouseDown || in->mousePressedThisFrame(0)) {
        mouse.source = Source::Mouse;
        beginPress(mouse, in->mousePosition(), -1);
        if (!mouseDown) endPress(mouse);
    }
}

}  // namespace vx
