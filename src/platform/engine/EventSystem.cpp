#include "platform/engine/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/Input.h"
#include "platform/engine/UIWidgets.h"

namespace vx {

namespace {

template <class I>
bool hasReceiver(const GameObject& g) {
    for (const auto& c : g.components())
        if (c && dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

template <class I>
GameObject* findUp(GameObject* g) {
    for (; g; g = g->parent())
        if (hasReceiver<I>(*g)) return g;
    return nullptr;
}

// Every enabled receiver on the object, in component order. Re-checks the
// object each time: a receiver may deactivate or destroy things.
template <class I, class F>
void sendTo(const Ref<GameObject>& target, F&& f) {
    for (std::size_t i = 0;; ++i) {
        GameObject* g = target.get();
        if (!g || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<I*>(c)) f(*r);
    }
}

bool catchesPointer(const GameObject& g) {
    if (const Image* im = g.getComponent<Image>()) return im->enabled() && im->raycastTarget;
    if (const Text* t = g.getComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return hasReceiver<IPointerDownReceiver>(g) || hasReceiver<IPointerClickReceiver>(g) ||
           hasReceiver<IDragReceiver>(g) || hasReceiver<IPointerUpReceiver>(g);
}

ScreenRect wholeScreen() {
    return {0.f, 0.f, static_cast<float>(app().screenWidth), static_cast<float>(app().screenHeight)};
}

// Depth-first, parents before children: the drawing order inside a canvas.
template <class F>
void walk(GameObject& g, const ScreenRect& parent, float scale, bool isRoot, F& visit) {
    if (!g.activeInHierarchy()) return;
    if (!isRoot)
        if (const Canvas* nested = g.getComponent<Canvas>(); nested && !nested->enabled()) return;
    ScreenRect r = parent;
    UIRect* ui = g.getComponent<UIRect>();
    if (isRoot)
        r = wholeScreen();
    else if (ui)
        r = ui->resolve(parent, scale);
    if (ui) visit(g, *ui, r);
    for (Transform* ch : g.transform().children()) walk(ch->gameObject(), r, scale, false, visit);
}

}  // namespace

// ---- canvases and drawing ---------------------------------------------------

void EventSystem::addCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.emplace_back(c);
}

void EventSystem::removeCanvas(Canvas* c) {
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

void EventSystem::sortedRoots() {
    roots_.clear();
    for (auto& r : canvases_)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && c->isRoot()) roots_.push_back(c);
    std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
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
            UiDrawItem item;
            item.object = &g;
            item.rect = &ui;
            item.screen = r;
            if (Image* im = g.getComponent<Image>(); im && im->enabled()) item.image = im;
            if (Text* t = g.getComponent<Text>(); t && t->enabled()) item.text = t;
            item.canvasOrder = order;
            const glm::quat q = g.transform().rotation();
            float deg = glm::degrees(2.f * std::atan2(q.z, q.w));
            if (deg > 180.f) deg -= 360.f;
            if (deg <= -180.f) deg += 360.f;
            item.rotationDegrees = deg;
            out.push_back(item);
        };
        walk(c->gameObject(), wholeScreen(), c->scaleFactor(), true, visit);
    }
}

GameObject* EventSystem::pick(float x, float y) {
    const glm::vec2 p{x, y};
    GameObject* top = nullptr;
    sortedRoots();
    for (Canvas* c : roots_) {
        auto visit = [&](GameObject& g, UIRect&, const ScreenRect& r) {
            if (r.contains(p) && catchesPointer(g)) top = &g;  // later is on top
        };
        walk(c->gameObject(), wholeScreen(), c->scaleFactor(), true, visit);
    }
    return top;
}

// ---- pointer ----------------------------------------------------------------

bool EventSystem::beginPress(glm::vec2 p, int pointerId) {
    down_ = true;
    dragging_ = false;
    event_ = PointerEvent{p, {0.f, 0.f}, p, pointerId};
    GameObject* hit = pick(p.x, p.y);
    GameObject* pressObj = findUp<IPointerDownReceiver>(hit);
    if (!pressObj) pressObj = findUp<IPointerClickReceiver>(hit);
    press_ = pressObj;
    drag_ = findUp<IDragReceiver>(hit);
    eligibleForClick_ = pressObj != nullptr;
    const PointerEvent e = event_;
    sendTo<IPointerDownReceiver>(press_, [&](IPointerDownReceiver& r) { r.onPointerDown(e); });
    return hit != nullptr;
}

void EventSystem::movePress(glm::vec2 p) {
    if (!down_) return;
    const glm::vec2 delta = p - event_.position;
    if (delta.x == 0.f && delta.y == 0.f) return;
    event_.position = p;
    event_.delta = delta;
    const PointerEvent e = event_;
    if (!dragging_ && drag_) {
        const glm::vec2 moved = p - event_.pressPosition;
        if (moved.x * moved.x + moved.y * moved.y >= dragThreshold * dragThreshold) {
            dragging_ = true;
            if (press_.get() != drag_.get()) {
                // The drag takes the pointer over: the press ends without a click.
                sendTo<IPointerUpReceiver>(press_, [&](IPointerUpReceiver& r) { r.onPointerUp(e); });
                press_.reset();
                eligibleForClick_ = false;
            }
            sendTo<IDragReceiver>(drag_, [&](IDragReceiver& r) { r.onBeginDrag(e); });
        }
    }
    if (dragging_) sendTo<IDragReceiver>(drag_, [&](IDragReceiver& r) { r.onDrag(e); });
}

void EventSystem::endPress() {
    if (!down_) return;
    down_ = false;
    source_ = Source::None;
    event_.delta = {0.f, 0.f};
    const PointerEvent e = event_;
    const Ref<GameObject> press = press_, drag = drag_;
    const bool wasDragging = dragging_, eligible = eligibleForClick_;
    press_.reset();
    drag_.reset();
    dragging_ = false;
    eligibleForClick_ = false;

    if (press) {
        sendTo<IPointerUpReceiver>(press, [&](IPointerUpReceiver& r) { r.onPointerUp(e); });
        GameObject* over = findUp<IPointerClickReceiver>(pick(e.position.x, e.position.y));
        if (eligible && over && over == press.get())
            sendTo<IPointerClickReceiver>(press, [&](IPointerClickReceiver& r) { r.onPointerClick(e); });
    }
    if (wasDragging) sendTo<IDragReceiver>(drag, [&](IDragReceiver& r) { r.onEndDrag(e); });
}

void EventSystem::reset() {
    source_ = Source::None;
    down_ = dragging_ = eligibleForClick_ = false;
    press_.reset();
    drag_.reset();
}

void EventSystem::sceneUnloading() {
    reset();
}

bool EventSystem::touchBegin(float x, float y) {
    Input& in = Engine::current().service<Input>();
    if (down_) touchEnd();
    const glm::vec2 p{x, y};
    in.touchBegin(0, p);
    if (const Touch* t = in.findTouch(0)) handledSerial_ = t->serial;
    source_ = Source::Touch;
    finger_ = 0;
    return beginPress(p, 0);
}

void EventSystem::touchMove(float x, float y) {
    Input& in = Engine::current().service<Input>();
    if (!down_) return;
    in.touchMove(finger_, {x, y});
    movePress({x, y});
}

void EventSystem::touchEnd() {
    Input& in = Engine::current().service<Input>();
    if (!down_) return;
    if (source_ == Source::Touch) in.touchEnd(finger_);
    endPress();
}

void EventSystem::frameEnd() {
    Input* in = Engine::current().findService<Input>();
    if (!in) return;
    switch (source_) {
        case Source::Touch: {
            const Touch* t = in->findTouch(finger_);
            if (!t || !in->isTouchDown(finger_) || t->serial != handledSerial_) {
                if (t && t->serial == handledSerial_) movePress(t->position);
                endPress();
            } else {
                movePress(t->position);
            }
            return;
        }
        case Source::Mouse:
            if (in->mousePosition() != event_.position) movePress(in->mousePosition());
            if (!in->mouseDownNow(0)) endPress();
            return;
        case Source::None:
            break;
    }
    if (in->touchCount() > 0) {
        const Touch& t = in->touch(0);
        if (t.serial == handledSerial_) return;
        const bool down = in->isTouchDown(t.fingerId);
        if (!down && !t.beganThisFrame) return;
        handledSerial_ = t.serial;
        source_ = Source::Touch;
        finger_ = t.fingerId;
        beginPress(t.pressPosition, t.fingerId);
        movePress(t.position);
        if (!down) endPress();  // began and ended between frames: a tap
        return;
    }
    const bool mouseDown = in->mouseDownNow(0);
    if (mouseDown || in->mousePressedThisFrame(0)) {
        source_ = Source::Mouse;
        beginPress(in->mousePosition(), -1);
        if (!mouseDown) endPress();
    }
}

}  // namespace vx
