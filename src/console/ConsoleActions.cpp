// call, press, touch: the commands that act on the game as its own bindings,
// taps and touches do.
#include <cmath>
#include <vector>

#include "console/Console.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/UIControls.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

// The operation and the address its invoker expects (an inherited operation
// gets its base's view of the object).
const OpInfo* findOp(const TypeInfo& type, std::string_view name, Component* c, void*& self) {
    // The walk starts at the object's own type and climbs through its bases, so an operation
    // declared again in a derived type is found before the base's one of the same name.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const OpInfo& o : t->ops)
            if (o.name == name) {
                // The address has to match the type that declares the operation, since its invoker
                // was written for that view. A type without a converter of its own falls back to
                // the starting type's.
                self = t->self ? t->self(c) : type.self(c);
                return &o;
            }
    return nullptr;
}

std::string paramList(const OpInfo& op) {
    std::string s;
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        if (i) s += ", ";
        s += kindName(*op.params[i]);
    }
    return s;
}

// Such a parameter is filled with an object found by path; the other kinds are handed over as
// text.
bool isRefKind(const TypeDesc& t) {
    return t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef;
}

}  // namespace

// Resolves the target, finds the operation, converts the tokens and invokes last, so a bad path,
// name, count or argument replies with an error before the operation runs.
Reply Console::call(Args a) {
    std::string err;
    if (a.empty()) return errorReply("expects TARGET.OPERATION [ARG...], got nothing");
    const std::string& callText = a[0].text;
    // The split is at the last dot because the target is itself a dotted path: object.Menu.Open
    // gives the target object.Menu and the operation Open. A missing, leading or trailing dot
    // would leave one side empty and is refused.
    const std::size_t dot = callText.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == callText.size())
        return errorReply("'" + callText + "' is not of the form TARGET.OPERATION");
    const std::string targetPath = callText.substr(0, dot), opName = callText.substr(dot + 1);

    Node target;
    PathError pe;
    if (!paths_.resolve(targetPath, target, pe)) return errorReply(pe.reason);
    Object* obj = nullptr;
    if (!paths_.objectOf(target, obj, err)) return errorReply("'" + targetPath + "': " + err);
    if (!obj) return errorReply("'" + targetPath + "' is null");

    // The else branch relies on an Object that is not a Component being a GameObject.
    Component* c = dynamic_cast<Component*>(obj);
    const OpInfo* op = nullptr;
    void* self = nullptr;
    if (c) {
        op = findOp(c->type(), opName, c, self);
        if (!op) return errorReply(c->type().name + " has no operation '" + opName + "'");
    } else {
        // A scene object: the first of its components with that operation.
        auto* g = static_cast<GameObject*>(obj);
        for (auto& owned : g->components())
            if ((op = findOp(owned->type(), opName, owned.get(), self))) {
                // The owner is kept because the invoker and the messages below work with the
                // component, not the scene object.
                c = owned.get();
                break;
            }
        if (!op)
            return errorReply("no component on scene object '" + g->name() + "' has an operation '" + opName +
                              "'");
    }

    const std::size_t given = a.size() - 1;
    if (given != op->params.size())
        return errorReply(c->type().name + "." + op->name + " takes " + std::to_string(op->params.size()) +
                          " argument(s) (" + paramList(*op) + "), got " + std::to_string(given));
    std::vector<Arg> args(given);
    for (std::size_t i = 0; i < given; ++i) {
        const Token& t = a[i + 1];
        // A reference argument is a path, with or without braces, so {object.Door} and object.Door
        // pass the same object, and null passes a null reference. For other kinds braces mean the
        // value read from that path.
        if (isRefKind(*op->params[i])) {
            std::string path = t.text;
            if (path.size() >= 2 && path.front() == '{' && path.back() == '}')
                path = path.substr(1, path.size() - 2);
            if (!paths_.objectAt(path, args[i].object, err))
                return errorReply("argument " + std::to_string(i + 1) + " (" + kindName(*op->params[i]) +
                                  "): " + err);
            args[i].text = path;
        } else if (!valueOf(t, args[i].text, pe)) {
            return errorReply("argument " + std::to_string(i + 1) + ": " + pe.reason);
        }
    }
    std::string result;
    if (!op->invoke(self, c, op->name, args, result, err))
        return errorReply(c->type().name + "." + op->name + ": " + err);
    if (op->result) return valueReply(callText + " = " + result);
    return okReply();
}

// Takes a path to a scene object or to a component on it. Activity, the button's presence, its
// enabled state and its interactability are tested in that order, so the error names the first
// obstacle, and a click that returns false is an error too.
Reply Console::press(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "press PATH", err)) return errorReply(err);
    Node node;
    PathError pe;
    if (!paths_.resolve(a[0].text, node, pe)) return errorReply(pe.reason);
    Object* obj = nullptr;
    if (!paths_.objectOf(node, obj, err)) return errorReply("'" + a[0].text + "': " + err);
    if (!obj) return errorReply("'" + a[0].text + "' is null");
    GameObject* g = dynamic_cast<GameObject*>(obj);
    if (!g) g = &static_cast<Component*>(obj)->gameObject();
    if (!g->activeInHierarchy())
        return errorReply("scene object '" + g->name() + "' is not active in the hierarchy");
    Button* b = g->getComponent<Button>();
    if (!b) return errorReply("scene object '" + g->name() + "' has no button");
    if (!b->enabled()) return errorReply("the button on '" + g->name() + "' is disabled");
    if (!b->interactable) return errorReply("the button on '" + g->name() + "' is not interactable");
    if (!b->click()) return errorReply("the button on '" + g->name() + "' did not take the press");
    return okReply();
}

// One touch spans several commands: touchDown_ remembers between calls that a begin was sent, and
// move and end are refused without it.
Reply Console::touch(Args a) {
    std::string err;
    if (a.empty()) return errorReply("expects begin X Y, move X Y or end");
    const std::string& phase = a[0].text;
    EventSystem& events = runtime_.engine().service<EventSystem>();
    if (phase == "end") {
        if (!checkArgs(a, 1, 1, "touch end", err)) return errorReply(err);
        if (!touchDown_) return errorReply("end: no touch is down (touch begin X Y first)");
        events.touchEnd();
        touchDown_ = false;
        return okReply();
    }
    // Tested before the argument count, so a misspelt phase is reported as such and not as wrong
    // usage.
    if (phase != "begin" && phase != "move")
        return errorReply("unknown touch phase '" + phase + "' (begin X Y, move X Y, end)");
    if (!checkArgs(a, 3, 3, phase == "begin" ? "touch begin X Y" : "touch move X Y", err))
        return errorReply(err);
    // Both coordinates are parsed before an event goes out, so a bad Y cannot leave a touch half
    // begun. Non-finite numbers are refused as well.
    double xy[2];
    for (int i = 0; i < 2; ++i)
        if (!parseNumber(a[i + 1].text, xy[i]) || !std::isfinite(xy[i]))
            return errorReply(phase + ": '" + a[i + 1].text + "' is not a number of pixels");
    if (phase == "begin") {
        events.touchBegin(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
        touchDown_ = true;
    } else {
        if (!touchDown_) return errorReply("move: no touch is down (touch begin X Y first)");
        events.touchMove(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
    }
    return okReply();
}

}  // namespace vx::console
