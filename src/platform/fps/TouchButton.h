#pragma once
// An on-screen control of the touch-controls package: holds one of the
// player's named input bindings ("fire", "zoom", "reload", ...) down while a
// finger (or the mouse) presses it, as a hardware button would.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/UIEvents.h"

namespace vx {

class TouchButton final : public Component, public IPointerDownReceiver, public IPointerUpReceiver {
    VX_COMPONENT(TouchButton)
public:
    std::string binding;  // the Input button name it holds

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    // A control hidden mid-press (the touch-controls root switched off) lets go.
    void onDisable() override;

    bool held() const { return held_; }

private:
    void hold(bool on);
    bool held_ = false;
};

}  // namespace vx
