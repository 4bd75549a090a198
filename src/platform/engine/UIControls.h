#pragma once
// Interactive UI widgets: buttons, sliders, scroll bars and drag handlers, and
// the scene bindings they call ("GameManager.NextMission"). The event system
// (EventSystem.h) routes pointer input to them; the console presses buttons and
// sets values through the same operations. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/UIEvents.h"

namespace vx {

class UIRect;

// A scene binding: calls the operation `target` ("Type.Operation") through
// reflection. The component is the one of that type on `targetObject` when set;
// else the type's registered instance (class-wide `instance` / `Instance`) when
// the type has such a static; else the first live component of the type.
struct ButtonBinding {
    VX_RECORD(ButtonBinding)
    std::string target;
    std::string arg;  // parsed by the operation's parameter type
    bool hasArg = false;
    Ref<GameObject> targetObject;
};

// Runs bindings in order. A binding that cannot run (unknown type or operation,
// no component, bad argument) logs an error naming the binding and `source`,
// and the rest still run. `value` is passed to bindings without their own
// argument whose operation takes one parameter (sliders, scroll bars).
// `fallbackTarget` stands in for bindings without a target object.
void runBindings(const std::vector<ButtonBinding>& bindings, const GameObject& source, std::string_view role,
                 const std::string* value = nullptr, GameObject* fallbackTarget = nullptr);

// Engine-side listeners attached at run time. Not copied with their component:
// a copy made from a template starts without listeners.
template <class F>
class LocalHooks {
public:
    LocalHooks() = default;
    LocalHooks(const LocalHooks&) {}
    LocalHooks& operator=(const LocalHooks&) { return *this; }
    void add(std::function<F> f) { list_.push_back(std::move(f)); }
    void clear() { list_.clear(); }
    bool empty() const { return list_.empty(); }
    // Listeners added during the call run from the next call on.
    template <class... A>
    void call(A&&... args) {
        const std::size_t n = list_.size();
        for (std::size_t i = 0; i < n && i < list_.size(); ++i)
            if (list_[i]) list_[i](args...);
    }

private:
    std::vector<std::function<F>> list_;
};

class Button final : public Component,
                     public IPointerDownReceiver,
                     public IPointerUpReceiver,
                     public IPointerClickReceiver {
    VX_COMPONENT(Button)
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;
    Ref<GameObject> targetObject;  // default target object of bindings without one
    LocalHooks<void()> clickHooks;

    // Runs the bindings in order, then the hooks; the path of a tap and of the
    // console's press. Does nothing (returns false) unless the button is
    // interactable and enabled on an active object.
    bool click();
    bool isPressed() const { return pressed_; }  // pointer held on it (shell visual)

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerClick(const PointerEvent& e) override;
    void onDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

// Which way a value grows along the widget's rect.
enum class SlideDirection : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
const std::vector<std::string>& vxEnumNames(SlideDirection);

class Slider final : public Component, public IPointerDownReceiver, public IDragReceiver {
    VX_COMPONENT(Slider)
public:
    bool interactable = true;
    SlideDirection direction = SlideDirection::LeftToRight;
    std::vector<ButtonBinding> onValueChanged;  // called with the new value
    LocalHooks<void(float)> valueHooks;
    // Optional parts the slider moves: the fill's anchors run from the start to
    // the value, the handle's anchors sit at the value.
    Ref<UIRect> fillRect;
    Ref<UIRect> handleRect;

    float value() const { return value_; }
    // Clamped to the range (NaN: minValue), rounded with wholeNumbers; the
    // bindings and hooks run when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);
    float normalizedValue() const;
    // Value at a screen point along the slider's rect (press and drag).
    void setValueFromPosition(glm::vec2 screen);

    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override { (void)e; }
    void onEnable() override { updateVisuals(); }

private:
    bool set(float v, bool notify);
    void updateVisuals();
    float min_ = 0.f, max_ = 1.f, value_ = 0.f;
    bool whole_ = false;
};

class Scrollbar final : public Component, public IPointerDownReceiver, public IDragReceiver {
    VX_COMPONENT(Scrollbar)
public:
    bool interactable = true;
    SlideDirection direction = SlideDirection::LeftToRight;
    std::vector<ButtonBinding> onValueChanged;
    LocalHooks<void(float)> valueHooks;
    Ref<UIRect> handleRect;
    // Optional scrolled list: moved along the bar's axis so that value 0 shows its
    // start and 1 its end, within its parent (the viewport).
    Ref<UIRect> content;

    float value() const { return value_; }
    // Clamped to 0..1 (NaN: 0) on every write; bindings run when it changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float size() const { return size_; }  // handle length as a fraction of the bar, 0..1
    void setSize(float s);
    void setValueFromPosition(glm::vec2 screen);

    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override { (void)e; }
    void onEnable() override { updateVisuals(); }

private:
    bool set(float v, bool notify);
    void updateVisuals();
    float value_ = 0.f, size_ = 0.2f;
};

// Forwards drags on its object to scene bindings and engine hooks. Game
// components that want the pointer event itself implement IDragReceiver on the
// same object instead; every receiver there gets the event.
class DragHandler final : public Component, public IDragReceiver {
    VX_COMPONENT(DragHandler)
public:
    std::vector<ButtonBinding> onBeginDragBindings;
    std::vector<ButtonBinding> onDragBindings;
    std::vector<ButtonBinding> onEndDragBindings;
    LocalHooks<void(const PointerEvent&)> beginHooks, dragHooks, endHooks;

    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
};

}  // namespace vx
