// Questions a player (or QA) asks of the scene: which objects carry a tag, a
// layer or a component type (`scene.find...`), and what a shot along the
// player's view would hit (`ray.view...`). The ray uses the layers shots use:
// every layer but 2 (ignore raycast), 5 (UI) and 8 (the player's own).
#include <cmath>

#include <glm/geometric.hpp>

#include "console/Queries.h"
#include "console/Roots.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Reflection.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

std::string vecText(const glm::vec3& v) {
    std::string s = "(";
    s.append(formatFloat(v.x)).append(", ").append(formatFloat(v.y)).append(", ").append(formatFloat(v.z));
    return s.append(")");
}

// Splits ".A.B..." into A and the remainder starting at the next '.' or '['.
bool nextName(std::string_view& tail, std::string_view& name) {
    // `.tag.Enemy[0]` gives `tag`, then `Enemy`, and leaves `[0]`. An empty name fails with its
    // dot already taken off: `..x` leaves `.x`. The name is a view into the caller's text, not a
    // copy.
    if (tail.empty() || tail.front() != '.') return false;
    tail.remove_prefix(1);
    std::size_t end = 0;
    while (end < tail.size() && tail[end] != '.' && tail[end] != '[') ++end;
    name = tail.substr(0, end);
    tail.remove_prefix(end);
    return !name.empty();
}

}  // namespace

// The tag and layer are printed from the answer as castRay stored them; the hit object is not
// looked up again.
std::string rayAnswerText(const RayAnswer& a) {
    if (!a.hit) return "none";
    std::string s = a.object;
    s.append(" at ").append(vecText(a.point)).append(" distance ").append(formatFloat(a.distance));
    return s.append(" tag ").append(a.tag).append(" layer ").append(std::to_string(a.layer));
}

// Checks the kind and value first, then walks the engine's objects once. `out` is cleared before
// the checks, so a failed call leaves no names from an earlier one.
bool findObjects(GameRuntime& rt, std::string_view kind, std::string_view value,
                 std::vector<std::string>& out, std::string& error) {
    out.clear();
    const TypeInfo* type = nullptr;
    // -1 means the search is not by layer. Zero could not serve as the mark, because layer 0 is a
    // valid layer to ask for.
    long long layer = -1;
    if (kind == "type") {
        type = TypeInfo::find(value);
        if (!type || !type->isComponent) {
            error = std::string("'").append(value).append("' is not a component type");
            return false;
        }
    } else if (kind == "layer") {
        if (!parseInt(value, layer) || layer < 0 || layer > 31) {
            error = std::string("'").append(value).append("' is not a layer (0 to 31)");
            return false;
        }
    } else if (kind != "tag") {
        error = std::string("cannot find by '").append(kind).append("' (tag, layer or type)");
        return false;
    }
    for (GameObject* g : rt.engine().objects()) {
        // An object switched off by an ancestor is skipped as well, since activity is asked for
        // the whole hierarchy.
        if (!g || g->isTemplate() || g->isDestroyed() || !g->activeInHierarchy()) continue;
        // What the checks above filled in picks the test: a type first, then a layer, and
        // otherwise the tag. An unknown tag is therefore no error; it just matches nothing.
        const bool match = type         ? g->getComponent(*type) != nullptr
                           : layer >= 0 ? g->layer() == static_cast<int>(layer)
                                        : g->tag == value;
        if (match) out.push_back(g->name());
    }
    return true;
}

// True means that the ray could be cast, not that it hit: look at `out.hit` for that.
bool castRay(const glm::vec3& from, const glm::vec3& direction, float maxDistance, RayAnswer& out,
             std::string& error) {
    out = {};
    // The negated comparison also refuses a direction whose length is NaN.
    if (!(glm::length(direction) > 1e-6f) || !std::isfinite(maxDistance) || maxDistance <= 0.f) {
        error = "the ray needs a direction and a distance above 0";
        return false;
    }
    const std::uint32_t mask = kAllLayers & ~layerBit(2) & ~layerBit(5) & ~layerBit(8);
    RaycastHit hit;
    // On a miss `out` stays as reset above, with `hit` false.
    if (!PhysicsWorld::get().raycast(from, direction, hit, maxDistance, mask)) return true;
    GameObject* g = hit.object.get();
    out.hit = true;
    // The hit keeps a handle to its object, which can read as null; the name is then the text
    // "null" while the point and distance still stand.
    out.object = g ? g->name() : std::string("null");
    out.point = hit.point;
    out.distance = hit.distance;
    out.tag = hit.tag;
    out.layer = hit.layer;
    return true;
}

// `from` and `direction` are written only on success, so a caller that starts with unset vectors
// must check the result.
bool viewRay(glm::vec3& from, glm::vec3& direction, std::string& error) {
    fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get();
    fps::LookInput* look = p ? p->lookComponent.get() : nullptr;
    if (!look) {
        error = "no player with a look control in the loaded scene";
        return false;
    }
    from = look->transform().position();
    direction = look->transform().forward();
    return true;
}

// NotMine hands names other than `find` back to the caller, while a malformed `scene.find` path is
// a failure with a message. Text after the value, such as `[0]`, stays in `tail`.
RootResult resolveSceneFind(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                            PathError& error) {
    std::string_view name;
    splitFirst(rest, name, tail);
    if (name != "find") return RootResult::NotMine;
    std::string_view kind, value;
    if (!nextName(tail, kind) || !nextName(tail, value)) {
        error = {
            "scene.find needs what to find: scene.find.tag.TAG, scene.find.layer.N or "
            "scene.find.type.TYPE",
            false};
        return RootResult::Failed;
    }
    // The search is run once now just for its checks. The leaf below drops errors, so a bad kind,
    // layer or type has to be reported here.
    std::vector<std::string> probe;
    std::string err;
    if (!findObjects(rt, kind, value, probe, err)) {
        error = {err, false};
        return RootResult::Failed;
    }
    GameRuntime* prt = &rt;
    // The kind and value are views into the path text, so the leaf takes copies that outlive it.
    // The runtime is held by pointer and must outlive the node.
    const std::string k(kind), v(value);
    out = leafNode([prt, k, v](Reading& r) {
        std::vector<std::string> names;
        std::string ignored;
        // The search is repeated at each reading, so the list follows objects that appear, vanish
        // or change tag.
        findObjects(*prt, k, v, names, ignored);
        r = listReading(names);
    });
    return RootResult::Resolved;
}

// A first name other than `view` is an error here, unlike in resolveSceneFind, which passes on
// names it does not know.
RootResult resolveRay(GameRuntime&, std::string_view rest, Node& out, std::string_view& tail,
                      PathError& error) {
    std::string_view name;
    splitFirst(rest, name, tail);
    if (name != "view") {
        error = {std::string("unknown ray '").append(name).append("' (view)"), false};
        return RootResult::Failed;
    }
    // An empty field stands for the whole answer, printed as the `ray` command prints it.
    std::string_view field;
    std::string f;
    if (!tail.empty()) {
        if (!nextName(tail, field)) {
            error = {"bad ray path: write ray.view or ray.view.FIELD", false};
            return RootResult::Failed;
        }
        f = std::string(field);
        // Names are checked here so that the last branch of the leaf can take what remains to be
        // `layer`. A new field needs both a name here and a branch there.
        if (f != "object" && f != "point" && f != "distance" && f != "tag" && f != "layer" && f != "hit") {
            error = {std::string("unknown ray value '")
                         .append(f)
                         .append("' (hit, object, point, distance, tag, layer)"),
                     false};
            return RootResult::Failed;
        }
    }
    // The leaf keeps only the field name and casts afresh from the player's current view at each
    // reading.
    out = leafNode([f](Reading& r) {
        glm::vec3 from, dir;
        std::string err;
        RayAnswer a;
        if (!viewRay(from, dir, err) || !castRay(from, dir, kMaxRayDistance, a, err)) {
            // With no player in the scene the path still resolves, and its reading is the reason
            // in brackets.
            r = textReading(std::string("(").append(err).append(")"));
            return;
        }
        // `hit` is tested before the miss case because it has an answer either way. On a miss
        // `object` reads "null" and the other fields read as empty text.
        if (f.empty())
            r = textReading(rayAnswerText(a));
        else if (f == "hit")
            r = textReading(a.hit ? "true" : "false");
        else if (!a.hit)
            r = textReading(f == "object" ? "null" : "");
        else if (f == "object")
            r = textReading(a.object);
        else if (f == "point")
            r = textReading(vecText(a.point));
        else if (f == "distance")
            r = textReading(formatFloat(a.distance));
        else if (f == "tag")
            r = textReading(a.tag);
        else
            r = textReading(std::to_string(a.layer));
    });
    return RootResult::Resolved;
}

}  // namespace vx::console
