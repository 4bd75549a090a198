// The player's controls: input NAME down|up|tap, look YAW PITCH, aim PATH.
// `input` writes the engine's named virtual button that the player's input
// bindings read; `look` and `aim` set the angles of the player's look control
// and apply them at once.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "console/Console.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

std::string buttonList() {
    std::string s;
    for (std::string_view b : fps::InputBindings::kButtons) {
        if (!s.empty()) s += ", ";
        s += b;
    }
    return s;
}

bool playerLook(fps::LookInput*& out, std::string& error) {
    fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get();
    out = p ? p->lookComponent.get() : nullptr;
    if (!out) error = "no player with a look control in the loaded scene";
    return out != nullptr;
}

bool finiteNumber(const Token& t, double& v) {
    return parseNumber(t.text, v) && std::isfinite(v);
}

}  // namespace

Reply Console::playerCommand(std::string_view name, Args a) {
    std::string err;
    if (name == "input") {
        if (!checkArgs(a, 2, 2, "input NAME down|up|tap", err)) return errorReply(err);
        const std::string& button = a[0].text;
        const std::string& action = a[1].text;
        if (!fps::InputBindings::isButtonName(button))
            return errorReply("unknown input '" + button + "' (" + buttonList() + ")");
        if (action != "down" && action != "up" && action != "tap")
            return errorReply("unknown input action '" + action + "' (down, up or tap)");
        Input& in = runtime_.engine().service<Input>();
        if (action == "tap") {
            // Down and up before the next frame: that frame reads it pressed and held, the one after
            // released.
            in.setButton(button, true);
            in.setButton(button, false);
        } else {
            in.setButton(button, action == "down");
        }
        return okReply();
    }
    fps::LookInput* look = nullptr;
    if (name == "look") {
        if (!checkArgs(a, 2, 2, "look YAW PITCH", err)) return errorReply(err);
        double yaw, pitch;
        if (!finiteNumber(a[0], yaw))
            return errorReply("look: '" + a[0].text + "' is not a number of degrees");
        if (!finiteNumber(a[1], pitch))
            return errorReply("look: '" + a[1].text + "' is not a number of degrees");
        if (!playerLook(look, err)) return errorReply(err);
        look->setAngles(static_cast<float>(yaw), static_cast<float>(pitch));
        return okReply();
    }
    if (!checkArgs(a, 1, 1, "aim PATH", err)) return errorReply(err);
    Object* obj = nullptr;
    if (!paths_.objectAt(a[0].text, obj, err)) return errorReply(err);
    if (!obj) return errorReply("'" + a[0].text + "' is null");
    GameObject* target = dynamic_cast<GameObject*>(obj);
    if (!target) target = &static_cast<Component*>(obj)->gameObject();
    if (!playerLook(look, err)) return errorReply(err);
    // The look angles are local to the view's parent (the player's body).
    Transform& view = look->transform();
    glm::vec3 d = target->transform().position() - view.position();
    if (const Transform* parent = view.parent()) d = glm::inverse(parent->rotation()) * d;
    const float len = glm::length(d);
    if (!(len > 1e-4f)) return errorReply("aim: '" + a[0].text + "' is where the view is");
    d /= len;
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = -glm::degrees(std::asin(std::clamp(d.y, -1.f, 1.f)));
    look->setAngles(yaw, pitch);
    return okReply();
}

}  // namespace vx::console
