/*
 * Turns pointer input into calls that scene data names as text, and into anchor changes on UI
 * rects. A press or drag is mapped to a fraction of the widget's own rect, then to a value, and a
 * private setter stores it, moves the visuals and notifies. Bindings run before the engine hooks,
 * and both see the new state because it is stored first. Bindings are resolved by reflection on
 * each run, so a bad name shows up as a logged error when the widget is used. Setters that skip
 * notification share the same clamping and visual update.
 */
#include "platform/engine/UIControls.h"

#include <array>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputTap.h"
#include "platform/engine/Log.h"
#include "platform/engine/UIRect.h"

namespace vx {

VX_REFLECT_RECORD(ButtonBinding, ButtonBinding, "ButtonBinding") {
    VX_FIELD(target);
    VX_FIELD(arg);
    VX_FIELD(hasArg);
    VX_FIELD(targetObject);
}

// ---- bindings ---------------------------------------------------------------

namespace {

// Tries both spellings and skips statics that are properties or hold something other than a
// component reference. hasStatic is set even when the reference is empty, which lets the caller
// tell "no instance registered" from "no such static".
Component* registeredInstance(const TypeInfo& type, bool& hasStatic) {
    for (const char* n : {"instance", "Instance"}) {
        const FieldInfo* f = type.staticField(n);
        if (!f || f->isProperty() || f->type->kind != Kind::ComponentRef) continue;
        hasStatic = true;
        return dynamic_cast<Component*>(refTarget(*f->type, f->address(nullptr)));
    }
    hasStatic = false;
    return nullptr;
}

void fail(std::string_view role, const GameObject& source, const ButtonBinding& b, std::string_view why) {
    std::string line;
    line.append(role).append(" '").append(source.name()).append("': binding '").append(b.target);
    line.append("': ").append(why);
    log::error(line);
}

void runOne(const ButtonBinding& b, const GameObject& source, std::string_view role, const std::string* value,
            GameObject* fallbackTarget) {
    const std::string_view target = b.target;
    const std::size_t dot = target.find('.');
    // Rejects a missing dot, ".Op" and "Type.". The split is at the first dot, so "A.B.C" would
    // look for operation "B.C" on type "A".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == target.size()) {
        fail(role, source, b, "not of the form Type.Operation");
        return;
    }
    const std::string_view typeName = target.substr(0, dot), opName = target.substr(dot + 1);
    const TypeInfo* type = TypeInfo::find(typeName);
    if (!type || !type->isComponent) {
        fail(role, source, b, "no component type '" + std::string(typeName) + "'");
        return;
    }
    const OpInfo* op = type->op(opName);
    if (!op) {
        fail(role, source, b, "no operation '" + std::string(opName) + "' on " + type->name);
        return;
    }

    Component* c = nullptr;
    GameObject* onObject = b.targetObject.get();
    // A handle that was set but no longer resolves is an error. Falling through to the fallback or
    // the type search would run the operation on a different object than the scene named.
    if (!onObject && !b.targetObject.isNullHandle()) {
        fail(role, source, b, "its target object is gone");
        return;
    }
    if (!onObject) onObject = fallbackTarget;
    if (onObject) {
        c = onObject->getComponent(*type);
        if (!c) {
            fail(role, source, b, "object '" + onObject->name() + "' has no " + type->name);
            return;
        }
    } else {
        bool hasStatic = false;
        c = registeredInstance(*type, hasStatic);
        // A type that has the static but no instance stops here; the engine-wide search is only
        // for types without such a static.
        if (!c && hasStatic) {
            fail(role, source, b, type->name + " has no registered instance");
            return;
        }
        if (!c && Engine::hasCurrent()) c = Engine::current().findComponent(*type, true);
        if (!c) {
            fail(role, source, b, "no live " + type->name + " component");
            return;
        }
    }

    std::array<Arg, 1> args;
    std::size_t n = 0;
    // The binding's own argument wins over the widget's value. The value is passed only to
    // operations with exactly one parameter, so a slider can also drive an operation that takes
    // none.
    if (b.hasArg) {
        args[0].text = b.arg;
        n = 1;
    } else if (value && op->params.size() == 1) {
        args[0].text = *value;
        n = 1;
    }
    // Reference parameters need an object as well as text, so the text is looked up in the engine.
    // The word "null" skips the lookup and goes on as text alone.
    if (n == 1 && op->params.size() == 1 && args[0].text != "null") {
        const Kind k = op->params[0]->kind;
        if ((k == Kind::ObjectRef || k == Kind::ComponentRef) && Engine::hasCurrent())
            args[0].object = Engine::current().findAny(args[0].text);
    }
    std::string result, error;
    if (!op->invoke(type->selfForOp(op, c), c, op->name, std::span<const Arg>(args.data(), n), result, error))
        fail(role, source, b, error);
}

}  // namespace

void runBindings(const std::vector<ButtonBinding>& bindings, const GameObject& source, std::string_view role,
                 const std::string* value, GameObject* fallbackTarget) {
    // By index: an operation may edit the list it was called from.
    for (std::size_t i = 0; i < bindings.size(); ++i)
        runOne(bindings[i], source, role, value, fallbackTarget);
}

// ---- Button -----------------------------------------------------------------

VX_REFLECT(Button) {
    VX_FIELD(interactable);
    VX_FIELD(onClick);
    VX_FIELD(targetObject);
    VX_PROPERTY("pressed", isPressed);
    VX_OP(click);
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Built before the bindings and alive until the return, so it spans both the bindings and the
    // hooks. A refused click returns earlier and creates none.
    const ExternalInput tap(InputEvent::on(InputKind::Click, gameObject()));
    runBindings(onClick, gameObject(), "Button", nullptr, targetObject.get());
    clickHooks.call();
    return true;
}

void Button::onPointerDown(const PointerEvent&) {
    // A press on a non-interactable button leaves pressed_ false, so it never shows as held.
    pressed_ = interactable;
}
void Button::onPointerUp(const PointerEvent&) {
    pressed_ = false;
}
void Button::onPointerClick(const PointerEvent&) {
    // The state is checked again inside click(), so a button that stopped being interactable
    // between press and release does nothing.
    click();
}

// ---- value widgets ----------------------------------------------------------

const std::vector<std::string>& vxEnumNames(SlideDirection) {
    // The names follow the order of the enumerators, from LeftToRight at 0 to TopToBottom at 3;
    // keep both lists in step.
    static const std::vector<std::string> n{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
    return n;
}

namespace {
bool horizontal(SlideDirection d) {
    return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft;
}
bool reversed(SlideDirection d) {
    return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom;
}

// Fraction (0..1) of a screen point along a rect, in the widget's direction,
// after taking `margin` pixels off both ends. False for a rect with no length.
bool fractionAlong(const ScreenRect& r, SlideDirection d, glm::vec2 p, float margin, float& t) {
    const float start = horizontal(d) ? r.x : r.y, len = horizontal(d) ? r.w : r.h;
    const float usable = len - 2.f * margin;
    // t is left unwritten on this path, so callers must test the result before reading it.
    if (r.w <= 0.f || r.h <= 0.f || usable <= 0.f) return false;
    // With start 100, length 200 and margin 20, a point at 160 gives (160 - 100 - 20) / 160 =
    // 0.25; a reversed direction turns that into 0.75. Points beyond the ends clamp to 0 or 1.
    t = ((horizontal(d) ? p.x : p.y) - start - margin) / usable;
    t = std::fmin(1.f, std::fmax(0.f, t));
    if (reversed(d)) t = 1.f - t;
    return true;
}

void setAxisAnchors(UIRect& r, SlideDirection d, float lo, float hi) {
    if (reversed(d)) {
        // Mirrors the span and swaps its ends so that lo stays below hi: 0 to 0.25 becomes 0.75 to
        // 1. The temporary is needed because hi is overwritten before lo is set.
        const float l = 1.f - hi;
        hi = 1.f - lo;
        lo = l;
    }
    const int axis = horizontal(d) ? 0 : 1;
    r.anchorMin[axis] = lo;
    r.anchorMax[axis] = hi;
}

// Without a UIRect the result is an empty rect, which fractionAlong rejects, so pointer input then
// changes nothing.
ScreenRect ownRect(const Component& c) {
    const UIRect* r = c.gameObject().getComponent<UIRect>();
    return r ? r->computeRect() : ScreenRect{};
}
}  // namespace

// ---- Slider -----------------------------------------------------------------

VX_REFLECT(Slider) {
    VX_FIELD(interactable);
    VX_FIELD(direction);
    VX_PROPERTY_RW("minValue", minValue, setMinValue);
    VX_PROPERTY_RW("maxValue", maxValue, setMaxValue);
    VX_PROPERTY_RW("wholeNumbers", wholeNumbers, setWholeNumbers);
    VX_PROPERTY_RW("value", value, setValue);
    VX_PROPERTY("normalizedValue", normalizedValue);
    VX_FIELD(onValueChanged);
    VX_FIELD(fillRect);
    VX_FIELD(handleRect);
    VX_OP(setValueWithoutNotify);
}

bool Slider::set(float v, bool notify) {
    if (std::isnan(v)) v = min_;
    // The limits are sorted because minValue may be set above maxValue.
    const float lo = std::fmin(min_, max_), hi = std::fmax(min_, max_);
    v = std::fmin(hi, std::fmax(lo, v));
    if (whole_) v = std::nearbyint(v);  // ties to even
    // Besides saving work, this ends the recursion when a binding writes the same value back to
    // the slider.
    if (v == value_) return false;
    value_ = v;
    updateVisuals();
    if (notify) {
        // Bindings get the value as text for the operation to parse, while hooks get the float
        // itself.
        const std::string text = formatFloat(v);
        runBindings(onValueChanged, gameObject(), "Slider", &text);
        valueHooks.call(v);
    }
    return true;
}

void Slider::setValue(float v) {
    set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

void Slider::setMinValue(float v) {
    // The current value is then fitted to the new range with notification: raising the minimum
    // from 0 to 0.5 while the value is 0.2 moves it to 0.5 and runs the bindings.
    min_ = std::isnan(v) ? 0.f : v;
    set(value_, true);
    updateVisuals();
}

void Slider::setMaxValue(float v) {
    max_ = std::isnan(v) ? 0.f : v;
    set(value_, true);
    // Needed even when set() returns early, as the same value now sits elsewhere: 0.5 is halfway
    // in 0 to 1 but a quarter of the way in 0 to 2.
    updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    set(value_, true);
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero for an empty range. A descending range works too: min 10, max 0 and
    // value 2.5 give 0.75.
    if (max_ == min_) return 0.f;
    return (value_ - min_) / (max_ - min_);
}

void Slider::setValueFromPosition(glm::vec2 screen) {
    float t;
    if (!fractionAlong(ownRect(*this), direction, screen, 0.f, t)) return;
    // For a range of 10 to 20, a fraction of 0.25 gives 12.5, which wholeNumbers then rounds to
    // 12.
    setValue(min_ + (max_ - min_) * t);
}

void Slider::onPointerDown(const PointerEvent& e) {
    if (interactable) setValueFromPosition(e.position);
}
void Slider::onBeginDrag(const PointerEvent& e) {
    onDrag(e);
}
void Slider::onDrag(const PointerEvent& e) {
    if (interactable) setValueFromPosition(e.position);
}

void Slider::updateVisuals() {
    const float t = std::fmin(1.f, std::fmax(0.f, normalizedValue()));
    if (UIRect* f = fillRect.get()) setAxisAnchors(*f, direction, 0.f, t);
    // Both anchors meet at t, so the handle's length along this axis comes from its sizeDelta
    // alone.
    if (UIRect* h = handleRect.get()) setAxisAnchors(*h, direction, t, t);
}

// ---- Scrollbar --------------------------------------------------------------

VX_REFLECT(Scrollbar) {
    VX_FIELD(interactable);
    VX_FIELD(direction);
    VX_PROPERTY_RW("value", value, setValue);
    VX_PROPERTY_RW("size", size, setSize);
    VX_FIELD(onValueChanged);
    VX_FIELD(handleRect);
    VX_FIELD(content);
    VX_OP(setValueWithoutNotify);
}

bool Scrollbar::set(float v, bool notify) {
    v = std::isnan(v) ? 0.f : std::fmin(1.f, std::fmax(0.f, v));
    if (v == value_) return false;
    value_ = v;
    updateVisuals();
    if (notify) {
        const std::string text = formatFloat(v);
        runBindings(onValueChanged, gameObject(), "Scrollbar", &text);
        valueHooks.call(v);
    }
    return true;
}

void Scrollbar::setValue(float v) {
    // Carries v as passed, before clamping, and lives until set() has run the bindings and hooks.
    // Pointer drags come through here as well; setValueWithoutNotify does not.
    const ExternalInput tap(InputEvent::on(InputKind::ScrollbarValue, gameObject(), v));
    set(v, true);
}
void Scrollbar::setValueWithoutNotify(float v) {
    set(v, false);
}

void Scrollbar::setSize(float s) {
    size_ = std::isnan(s) ? 0.f : std::fmin(1.f, std::fmax(0.f, s));
    updateVisuals();
}

void Scrollbar::setValueFromPosition(glm::vec2 screen) {
    const ScreenRect r = ownRect(*this);
    // Half a handle is taken off each end so that the handle's centre follows the pointer. On a
    // 200 pixel bar with size 0.2 the handle is 40 long, so positions 20 to 180 cover 0 to 1. At
    // size 1 no travel is left and the press is ignored.
    const float handle = size_ * (horizontal(direction) ? r.w : r.h);
    float t;
    if (fractionAlong(r, direction, screen, handle * 0.5f, t)) setValue(t);
}

void Scrollbar::onPointerDown(const PointerEvent& e) {
    if (interactable) setValueFromPosition(e.position);
}
void Scrollbar::onBeginDrag(const PointerEvent& e) {
    onDrag(e);
}
void Scrollbar::onDrag(const PointerEvent& e) {
    if (interactable) setValueFromPosition(e.position);
}

void Scrollbar::updateVisuals() {
    if (UIRect* h = handleRect.get()) {
        // The handle travels only over the part it doesn't fill: value 0.5 with size 0.2 spans 0.4
        // to 0.6, and value 1 spans 0.8 to 1.
        const float lo = value_ * (1.f - size_);
        setAxisAnchors(*h, direction, lo, lo + size_);
    }
    UIRect* c = content.get();
    if (!c) return;
    // Value 0 lines the content's start up with the viewport's start, 1 its end.
    GameObject* viewportObj = c->gameObject().parent();
    const UIRect* viewport = viewportObj ? viewportObj->getComponent<UIRect>() : nullptr;
    if (!viewport) return;
    const ScreenRect cr = c->computeRect(), vr = viewport->computeRect();
    const int axis = horizontal(direction) ? 0 : 1;
    const float clen = axis == 0 ? cr.w : cr.h, vlen = axis == 0 ? vr.w : vr.h;
    const float excess = clen - vlen;
    // Content that fits in the viewport has nothing to scroll and keeps its position.
    if (excess <= 0.f) return;
    const float t = reversed(direction) ? 1.f - value_ : value_;
    // With a viewport at 0 of length 400 and content of length 1000, the excess is 600, so value
    // 0.5 puts the content's edge at -300. Reversed, value 0 gives -600, which lines up the far
    // ends.
    const float want = (axis == 0 ? vr.x : vr.y) - t * excess;
    const float have = axis == 0 ? cr.x : cr.y;
    const Canvas* root = c->rootCanvas();
    const float scale = root ? root->scaleFactor() : 1.f;
    // The difference is in pixels but anchoredPosition is in canvas units: at scale 2, a move of
    // -300 pixels adds -150.
    c->anchoredPosition[axis] += (want - have) / scale;
}

// ---- DragHandler ------------------------------------------------------------

VX_REFLECT(DragHandler) {
    VX_FIELD(onBeginDragBindings);
    VX_FIELD(onDragBindings);
    VX_FIELD(onEndDragBindings);
}

void DragHandler::onBeginDrag(const PointerEvent& e) {
    // No value is passed, so bindings run with their own argument or none; only the hooks see the
    // pointer event.
    runBindings(onBeginDragBindings, gameObject(), "DragHandler");
    beginHooks.call(e);
}
void DragHandler::onDrag(const PointerEvent& e) {
    runBindings(onDragBindings, gameObject(), "DragHandler");
    dragHooks.call(e);
}
void DragHandler::onEndDrag(const PointerEvent& e) {
    runBindings(onEndDragBindings, gameObject(), "DragHandler");
    endHooks.call(e);
}

}  // namespace vx
