// The player's controls: input NAME down|up|tap, look YAW PITCH, aim PATH
// [DX DY DZ]. `input` writes the engine's named virtual button that the
// player's input bindings read; `look` and `aim` set the angles of the
// player's look control and apply them at once. Also what a player sees:
// find (objects by tag, layer or type) and ray (what a shot would hit).
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "console/Console.h"
#include "console/Queries.h"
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

// Joins the engine's button names for the error text of `input`. The separator goes in front of a
// name once something has been written, so the list has no trailing comma.
std::string buttonList() {
    std::string s;
    for (std::string_view b : fps::InputBindings::kButtons) {
        if (!s.empty()) s += ", ";
        s += b;
    }
    return s;
}

// On failure `out` is null and `error` is set; on success `error` is left alone. A missing player
// and a player without a look control give the same message.
bool playerLook(fps::LookInput*& out, std::string& error) {
    fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get();
    out = p ? p->lookComponent.get() : nullptr;
    if (!out) error = "no player with a look control in the loaded scene";
    return out != nullptr;
}

// An infinity or NaN must not reach the look angles or a ray, so a parsed value is refused unless
// it is finite. Use `v` only when this returns true.
bool finiteNumber(const Token& t, double& v) {
    return parseNumber(t.text, v) && std::isfinite(v);
}

}  // namespace

// Handles three commands in turn: `input` and `look` return from their own blocks, and whatever
// other name comes in is treated as `aim`. The caller must therefore route only these three names
// here.
Reply Console::playerCommand(std::string_view name, Args a) {
    std::string err;
    if (name == "input") {
        if (!checkArgs(a, 2, 2, "input NAME down|up|tap", err)) return errorReply(err);
        const std::string& button = a[0].text;
        const std::string& action = a[1].text;
        // Both words are checked before the engine is touched, so a mistyped command changes no
        // button.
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
        // Both angles are parsed before the player is looked up: a bad second number leaves the
        // view as it was, with no half-applied yaw.
        double yaw, pitch;
        if (!finiteNumber(a[0], yaw))
            return errorReply("look: '" + a[0].text + "' is not a number of degrees");
        if (!finiteNumber(a[1], pitch))
            return errorReply("look: '" + a[1].text + "' is not a number of degrees");
        if (!playerLook(look, err)) return errorReply(err);
        look->setAngles(static_cast<float>(yaw), static_cast<float>(pitch));
        return okReply();
    }
    if (!checkArgs(a, 1, 4, "aim PATH [DX DY DZ]", err)) return errorReply(err);
    // checkArgs lets one to four words through, but an offset is all or nothing. `aim P 1 2` has
    // three words and is refused with "got 2".
    if (a.size() != 1 && a.size() != 4)
        return errorReply("an offset needs three numbers (aim PATH DX DY DZ), got " +
                          std::to_string(a.size() - 1));
    glm::vec3 offset(0.f);
    // Words 1 to 3 fill components 0 to 2. With a path alone the loop does not run and the offset
    // stays zero.
    for (std::size_t i = 1; i < a.size(); ++i) {
        double v = 0;
        if (!finiteNumber(a[i], v)) return errorReply("'" + a[i].text + "' is not a number of metres");
        offset[static_cast<int>(i - 1)] = static_cast<float>(v);
    }
    Object* obj = nullptr;
    if (!paths_.objectAt(a[0].text, obj, err)) return errorReply(err);
    if (!obj) return errorReply("'" + a[0].text + "' is null");
    // A path may end at a component; the object that carries it then gives the position to aim at.
    GameObject* target = dynamic_cast<GameObject*>(obj);
    if (!target) target = &static_cast<Component*>(obj)->gameObject();
    if (!playerLook(look, err)) return errorReply(err);
    // The look angles are local to the view's parent (the player's body).
    Transform& view = look->transform();
    // The offset is added before the rotation below, so it runs along the axes of the positions
    // and not along the player's own.
    glm::vec3 d = target->transform().position() + offset - view.position();
    // Without undoing the parent's rotation, a body that is already turned would add its own turn
    // to the yaw set here.
    if (const Transform* parent = view.parent()) d = glm::inverse(parent->rotation()) * d;
    const float len = glm::length(d);
    // Written as a negated comparison so that a NaN length is refused too. It also keeps the
    // division below away from zero.
    if (!(len > 1e-4f)) return errorReply("aim: '" + a[0].text + "' is where the view is");
    d /= len;
    // Yaw 0 looks along +z and grows towards +x: d = (1, 0, 0) gives 90 degrees.
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    // Looking up is a negative pitch: d.y = 0.5 gives -30 degrees. The clamp stops a rounding
    // error just past 1 from turning asin into NaN.
    const float pitch = -glm::degrees(std::asin(std::clamp(d.y, -1.f, 1.f)));
    look->setAngles(yaw, pitch);
    return okReply();
}

Reply Console::find(Args a) {
    std::string err;
    if (!checkArgs(a, 2, 2, "find tag|layer|type VALUE", err)) return errorReply(err);
    std::vector<std::string> names;
    if (!findObjects(runtime_, a[0].text, a[1].text, names, err)) return errorReply(err);
    std::string line = "find ";
    line.append(a[0].text).append(" ").append(a[1].text).append(" =");
    // Names are joined with a bar, as in `find tag Enemy = A|B`. No match is still a valid reply,
    // which then ends at the equals sign.
    for (std::size_t i = 0; i < names.size(); ++i) line.append(i ? "|" : " ").append(names[i]);
    return valueReply(line);
}

Reply Console::ray(Args a) {
    std::string err;
    // One or two words can only be the view form. Other counts go to checkArgs, so a[0] exists
    // once this is passed.
    if (a.size() == 1 || a.size() == 2) {
        if (a[0].text != "view") return errorReply("write 'ray view [MAX]' or 'ray X Y Z DX DY DZ [MAX]'");
    } else if (!checkArgs(a, 6, 7, "ray view [MAX] | ray X Y Z DX DY DZ [MAX]", err)) {
        return errorReply(err);
    }
    glm::vec3 from, dir;
    const std::size_t numbers = a[0].text == "view" ? 0 : 6;
    // The first three numbers are the origin and the next three the direction: i = 4 sets dir[1].
    // The view form reads none here.
    for (std::size_t i = 0; i < numbers; ++i) {
        double v = 0;
        if (!finiteNumber(a[i], v)) return errorReply("'" + a[i].text + "' is not a number");
        (i < 3 ? from : dir)[static_cast<int>(i % 3)] = static_cast<float>(v);
    }
    double maxDistance = kMaxRayDistance;
    // The optional MAX follows the word `view` (index 1) or the six numbers (index 6).
    const std::size_t maxAt = numbers == 0 ? 1 : 6;
    if (a.size() > maxAt && (!finiteNumber(a[maxAt], maxDistance) || maxDistance <= 0))
        return errorReply("'" + a[maxAt].text + "' is not a distance above 0");
    // The view form gets its origin and direction here, before castRay reads them.
    if (numbers == 0 && !viewRay(from, dir, err)) return errorReply(err);
    RayAnswer answer;
    // A ray that hits nothing is a success and prints `none`; a zero direction is an error that
    // castRay reports.
    if (!castRay(from, dir, static_cast<float>(maxDistance), answer, err)) return errorReply(err);
    return valueReply("ray = " + rayAnswerText(answer));
}

}  // namespace vx::console
