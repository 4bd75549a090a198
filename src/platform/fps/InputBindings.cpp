/*
 * Answers every query by asking the Input service for a button by its name and keeps no state of
 * its own. The Hold queries use held, true for as long as the button is down, while the Press
 * queries use pressedThisFrame, so a press is seen in one frame only.
 */
#include "platform/fps/InputBindings.h"
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

namespace vx::fps {

// Lists every query except dpadUpPress.
VX_REFLECT(InputBindings) {
    VX_PROPERTY("fireHold", fireHold);
    VX_PROPERTY("firePress", firePress);
    VX_PROPERTY("reloadPress", reloadPress);
    VX_PROPERTY("meleePress", meleePress);
    VX_PROPERTY("fireModePress", fireModePress);
    VX_PROPERTY("grenadeHold", grenadeHold);
    VX_PROPERTY("flashlightPress", flashlightPress);
    VX_PROPERTY("zoomPress", zoomPress);
    VX_PROPERTY("zoomHold", zoomHold);
    VX_PROPERTY("sprintHold", sprintHold);
    VX_PROPERTY("pausePress", pausePress);
}

namespace {
// Fetched anew on each call, so no reference outlives the engine it came from; an engine must be
// current whenever a query is made.
const Input& in() {
    return Engine::current().service<Input>();
}
}  // namespace

// Exact, case-sensitive search of kButtons: "fire" passes and "Fire" does not. "dpadup" is refused
// too, although dpadUpPress reads it.
bool InputBindings::isButtonName(std::string_view name) {
    return std::find(kButtons.begin(), kButtons.end(), name) != kButtons.end();
}

bool InputBindings::fireHold() const {
    return in().held("fire");
}
bool InputBindings::firePress() const {
    return in().pressedThisFrame("fire");
}
bool InputBindings::reloadPress() const {
    return in().pressedThisFrame("reload");
}
bool InputBindings::meleePress() const {
    return in().pressedThisFrame("melee");
}
bool InputBindings::fireModePress() const {
    return in().pressedThisFrame("firemode");
}
bool InputBindings::dpadUpPress() const {
    return in().pressedThisFrame("dpadup");
}
bool InputBindings::grenadeHold() const {
    return in().held("grenade");
}
bool InputBindings::flashlightPress() const {
    return in().pressedThisFrame("flashlight");
}
bool InputBindings::pausePress() const {
    return in().pressedThisFrame("pause");
}
bool InputBindings::zoomPress() const {
    return in().pressedThisFrame("zoom");
}
bool InputBindings::zoomHold() const {
    return in().held("zoom");
}
bool InputBindings::sprintHold() const {
    return in().held("sprint");
}

}  // namespace vx::fps
