#pragma once
// The player's input bindings: the engine's named virtual buttons as the
// weapons read them ("fire", "zoom", "reload", "melee", "firemode",
// "flashlight", "grenade", "sprint", "pause"; "dpadup" is the gamepad's
// fire-mode alternative). Each reads the button latched for this frame, so
// every component sees the same value all frame. Main thread only.

#include <array>
#include <string_view>

#include "platform/engine/Component.h"

namespace vx::fps {

class InputBindings final : public Component {
    VX_COMPONENT(InputBindings)
public:
    // The names the console's `input` command and the shell may set.
    static constexpr std::array<std::string_view, 9> kButtons{
        "fire", "zoom", "reload", "melee", "firemode", "flashlight", "grenade", "sprint", "pause"};
    static bool isButtonName(std::string_view name);

    bool fireHold() const;
    bool firePress() const;
    bool reloadPress() const;
    bool meleePress() const;
    bool fireModePress() const;
    bool dpadUpPress() const;
    bool grenadeHold() const;
    bool flashlightPress() const;
    bool zoomPress() const;
    bool zoomHold() const;
    bool sprintHold() const;
    // The phone's back key (Esc on the desktop).
    bool pausePress() const;
};

}  // namespace vx::fps
