/*
 * Passes pointer presses on to the Input service as a named button; pointer down, pointer up and
 * disabling all go through hold.
 */
#include "platform/fps/TouchButton.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"

namespace vx {

VX_REFLECT(TouchButton) {
    VX_FIELD(binding);
    VX_PROPERTY("held", held);
}

void TouchButton::hold(bool on) {
    // Only real changes reach Input, so disabling an unpressed control releases nothing.
    if (held_ == on || binding.empty()) return;
    held_ = on;
    Engine::current().service<Input>().setButton(binding, on);
}

void TouchButton::onPointerDown(const PointerEvent&) {
    hold(true);
}
void TouchButton::onPointerUp(const PointerEvent&) {
    hold(false);
}
void TouchButton::onDisable() {
    hold(false);
}

}  // namespace vx
