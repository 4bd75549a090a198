#pragma once
// The touch controls' pause button: when the application goes to the
// background (a call, the home button; on the desktop the window minimised,
// hidden or unfocused), it taps the Button on its object, so the level pauses
// through the button's own bindings, as if the player had tapped it. Nothing
// happens when the button is hidden or not interactable, or while time stands
// still (the level is paused already, a panel or an offer is up). Coming back
// does not tap it: the pause panel stays.

#include "platform/engine/Component.h"

namespace vx {

class PauseControl final : public Component {
    VX_COMPONENT(PauseControl)
public:
    void onApplicationPause(bool paused) override;
    int backgroundTaps = 0;  // taps made on going to the background
};

}  // namespace vx
