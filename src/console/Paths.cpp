/*
 * Turns a dotted path into a Node, a handle on one place in the running game, and reads or writes
 * through it. resolve picks a root by the first name, then walk applies the remaining segments one
 * step at a time, replacing the current node at each step. Nodes hold raw pointers into live
 * objects, so they are meant for use right after resolving, before the game runs on. Errors carry
 * a flag that tells a thing not there yet from a malformed path; until waits on the first sort.
 */
#include "console/Paths.h"

#include <algorithm>
#include <iterator>

#include "console/Compare.h"
#include "console/Queries.h"
#include "console/Roots.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Reflection.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

// The fixed roots, in the order the unknown-root error lists them: dispatch
// and that list both come from here.
constexpr Root kFixedRoots[] = {
    {"pref", &resolvePref, true},       {"time", &resolveTime, true},
    {"scene", &resolveSceneFind, true}, {"scene", &resolveScene, true},
    {"ray", &resolveRay, false},        {"analytics", &resolveAnalytics, false},
    {"toasts", &resolveToasts, false},  {"log", &resolveLog, true},
    {"os", &resolveOs, true},           {"quality", &resolveQuality, true},
    {"screen", &resolveScreen, true},   {"state", &resolveState, true},
    {"sdk", &resolveSdk, false},
};

// "object", the fixed roots and the game's report roots, for the unknown-root error.
std::string rootNames(const GameRuntime& runtime) {
    std::string out = "object";
    std::string_view last;
    for (const Root& r : kFixedRoots) {
        // Two rows are named scene. They stand next to each other, so comparing with the previous
        // name is enough to list it once; rows sharing a name must stay adjacent.
        if (r.name != last) out.append(", ").append(r.name);
        last = r.name;
    }
    const std::string reports = runtime.reportRoots();
    if (!reports.empty()) out.append(", ").append(reports);
    return out;
}
// Shown when a step on a scene object matches nothing; keep it in step with the names tested in
// stepObject.
constexpr const char* kObjectBuiltins =
    "active, activeSelf, name, tag, layer, position, childCount, child[i]";

// The type in the chain of `type` that declares `name`, so a base's accessor
// gets the address it was written for.
const FieldInfo* findField(const TypeInfo& type, std::string_view name, const TypeInfo*& declaring) {
    // The nearest type wins, so a field declared again in a derived type hides the base's. On a
    // miss declaring is left unchanged, so callers use it just when a field came back.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == name) {
                declaring = t;
                return &f;
            }
    return nullptr;
}

const FieldInfo* instanceField(const TypeInfo& type) {
    // Both spellings are tried, lower case first. The field counts if it is static, has an address
    // (a property has none to read from) and refers to a component; otherwise the search goes on
    // and may end in null.
    for (const char* n : {"instance", "Instance"}) {
        const TypeInfo* d = nullptr;
        const FieldInfo* f = findField(type, n, d);
        if (f && f->isStatic && f->address && f->type->kind == Kind::ComponentRef) return f;
    }
    return nullptr;
}

bool isRef(const TypeDesc& t) {
    return t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef;
}

Node objectNode(GameObject* g) {
    Node n;
    n.kind = Node::Kind::Object;
    n.object = g;
    return n;
}

Node componentNode(Component* c) {
    Node n;
    n.kind = Node::Kind::Component;
    n.component = c;
    return n;
}

Node valueNode(const TypeDesc& desc, void* addr) {
    Node n;
    n.kind = Node::Kind::Value;
    n.desc = &desc;
    n.addr = addr;
    // A type may name a function to call after its value was changed. The address it gets is kept
    // apart from addr because a step into one axis moves addr while the function still expects the
    // whole value.
    n.written = desc.written;
    n.writtenAt = addr;
    return n;
}

// Goes through the reflected bool conversion, so enabled and active accept the same spellings as a
// bool field.
bool parseBool(std::string_view text, bool& out, std::string& error) {
    return fromText(describe<bool>(), &out, text, error);
}

// Gives a list its one-line form: three items a, b and c become a|b|c, and no items give empty
// text.
std::string join(const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) s += '|';
        s += items[i];
    }
    return s;
}

// "[1][2]" at `pos`; stops at the first character that is not '['.
bool parseIndexes(std::string_view s, std::size_t& pos, std::vector<long long>& out, std::string_view whole,
                  PathError& error) {
    // For [1][2] the loop collects 1 and 2 and leaves pos at 6, just past the last bracket. The
    // caller decides whether text after that is allowed.
    while (pos < s.size() && s[pos] == '[') {
        std::size_t close = s.find(']', pos);
        long long v = 0;
        // Covers a missing closing bracket, an empty or non-numeric index and a negative one.
        // Later code relies on indexes being at least zero when it casts them to unsigned.
        if (close == std::string_view::npos || !parseInt(s.substr(pos + 1, close - pos - 1), v) || v < 0) {
            error = {"bad index in '" + std::string(whole) + "': write name[N] with a whole number N >= 0",
                     false};
            return false;
        }
        out.push_back(v);
        pos = close + 1;
    }
    return true;
}

// The text form used to write a whole vector back after one axis was changed; it has to stay
// readable by the setters that receive it.
std::string vectorText(const std::vector<double>& v) {
    std::string s = "(";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) s += ", ";
        s += formatFloat(v[i]);
    }
    return s + ")";
}

}  // namespace

// Names a kind for error messages. Lists name their element through recursion, so a list of int
// lists reads "list of list of int".
std::string kindName(const TypeDesc& t) {
    switch (t.kind) {
        case Kind::Bool:
            return "bool";
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::Double:
            return "double";
        case Kind::String:
            return "text";
        case Kind::Vec2:
            return "vector2";
        case Kind::Vec3:
            return "vector3";
        case Kind::Vec4:
            return "vector4";
        case Kind::Quat:
            return "quaternion";
        case Kind::ObjectRef:
            return "scene object";
        case Kind::ComponentRef:
            return t.targetType().name + " component";
        case Kind::Enum:
            return "enumeration";
        case Kind::Record:
            return t.targetType().name;
        case Kind::List:
            return "list of " + kindName(*t.element);
    }
    return "value";
}

// Leaving out set makes the node read-only: write tests for an empty function and reports it. The
// getter has no way to report failure, so it has to leave something sensible in the reading.
Node leafNode(std::function<void(Reading&)> get, std::function<bool(std::string_view, std::string&)> set) {
    Node n;
    n.kind = Node::Kind::Leaf;
    n.get = std::move(get);
    n.set = std::move(set);
    return n;
}

Reading textReading(std::string text) {
    Reading r;
    r.text = std::move(text);
    return r;
}

// Fills both forms: the items serve indexes and count, the joined text serves a plain read or
// comparison.
Reading listReading(const std::vector<std::string>& items) {
    Reading r;
    r.isList = true;
    r.items = items;
    r.text = join(items);
    return r;
}

// Cuts at the first dot or bracket and leaves that character at the front of the tail, so the
// caller can tell an index from a further segment: urls[0] gives urls and [0]. Both results are
// views into rest.
void splitFirst(std::string_view rest, std::string_view& name, std::string_view& tail) {
    std::size_t end = rest.find_first_of(".[");
    name = rest.substr(0, end);
    tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
}

// ---- resolution ---------------------------------------------------------------------

bool Paths::split(std::string_view rest, std::vector<Segment>& out, PathError& error) const {
    // Clearing first lets a caller reuse the vector. An empty rest is a success with no segments,
    // so roots that need more have to check for that themselves.
    out.clear();
    if (rest.empty()) return true;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = rest.find('.', start);
        // The last segment has no dot behind it, so its length is npos and substr takes everything
        // to the end.
        std::string_view raw = rest.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (raw.empty()) {
            error = {"empty segment in path (two dots, or a dot at an end)", false};
            return false;
        }
        Segment seg;
        seg.raw = raw;
        std::size_t bracket = raw.find('[');
        seg.name = raw.substr(0, bracket);
        // The name stops at the first bracket while raw keeps the whole text. slots[2] has the
        // name slots, the index 2 and the raw text slots[2], which is what object names and a
        // component's named values are matched against.
        if (bracket != std::string_view::npos) {
            std::size_t pos = bracket;
            if (!parseIndexes(raw, pos, seg.indexes, raw, error)) return false;
            // Refuses text behind a closing bracket, as in slots[2]x.
            if (pos != raw.size()) {
                error = {"unexpected text after the index in '" + std::string(raw) + "'", false};
                return false;
            }
        }
        out.push_back(std::move(seg));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Tries object, the fixed roots, the game's reports and then component types, so a component type
// whose name equals an earlier root cannot be reached by it. Error and node are reset first, and
// the views in the segments point into path, which must stay alive during the call.
bool Paths::resolve(std::string_view path, Node& out, PathError& error) {
    error = {};
    out = Node{};
    if (path.empty()) {
        error = {"empty path", false};
        return false;
    }
    const std::size_t dot = path.find('.');
    const std::string_view root = path.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    if (dot != std::string_view::npos && rest.empty()) {
        error = {"path '" + std::string(path) + "' ends with a dot", false};
        return false;
    }
    std::vector<Segment> segs;
    if (root == "object") {
        if (!split(rest, segs, error)) return false;
        if (segs.empty()) {
            error = {"'object' needs a name: object.NAME", false};
            return false;
        }
        std::size_t i = 0;
        // objectRoot moves i past the segments that made up the object's name, and walk goes on
        // from there.
        return objectRoot(segs, i, out, error) && walk(out, segs, i, error);
    }
    std::string_view tail;
    auto resolveRoot = [&](const Root* fixed) {
        // Cleared for each row, since a resolver may fill the tail and still pass on the path, and
        // resolvePref does not write it at all. A leftover would be applied to the wrong node.
        tail = {};
        if (!fixed) return resolveReportRoot(runtime_, root, rest, out, tail, error);
        if (fixed->name != root) return RootResult::NotMine;
        // Roots flagged this way have no value of their own, so a bare time is answered here. The
        // others get the empty rest and decide for themselves.
        if (fixed->needsName && rest.empty()) {
            error = {
                std::string("'").append(root).append("' needs a value name: ").append(root).append(".NAME"),
                false};
            return RootResult::Failed;
        }
        return fixed->resolve(runtime_, rest, out, tail, error);
    };
    // The fixed roots in table order, then the game's reports (null).
    constexpr std::size_t kRows = std::size(kFixedRoots);
    // One round more than there are rows: the last passes null, which stands for the report roots.
    for (std::size_t i = 0; i <= kRows; ++i) {
        RootResult r = resolveRoot(i < kRows ? &kFixedRoots[i] : nullptr);
        if (r == RootResult::Failed) return false;
        // Passing on a path is not an error, which is how two rows can share one name: the second
        // gets its turn when the first declines.
        if (r == RootResult::NotMine) continue;
        if (tail.empty()) return true;
        Segment lead;  // indexes right after the root's own name
        std::size_t pos = 0;
        if (!parseIndexes(tail, pos, lead.indexes, path, error)) return false;
        if (!lead.indexes.empty()) {
            // For os.urls[2] the tail is [2], so the lead segment carries the index 2 and the name
            // os.urls. The pointer difference works because the resolvers return a tail that is a
            // view into path.
            lead.raw = tail.substr(0, pos);
            // Errors name the list by its whole path ("os.urls"), not by the bare index.
            lead.name = path.substr(0, static_cast<std::size_t>(tail.data() - path.data()));
            if (!applyIndexes(out, lead, 0, error)) return false;
        }
        tail.remove_prefix(pos);
        if (tail.empty()) return true;
        // After the indexes just a dot may follow; os.urls[0]x ends here.
        if (tail.front() != '.') {
            error = {"unexpected text '" + std::string(tail) + "' in path '" + std::string(path) + "'",
                     false};
            return false;
        }
        if (!split(tail.substr(1), segs, error)) return false;
        return walk(out, segs, 0, error);
    }
    // Types that are not components are left to the unknown-root error, since there is no live
    // instance to look for.
    if (const TypeInfo* type = TypeInfo::find(root); type && type->isComponent) {
        if (!split(rest, segs, error)) return false;
        std::size_t i = 0;
        return typeRoot(*type, segs, i, out, error) && walk(out, segs, i, error);
    }
    error = {"unknown path root '" + std::string(root) + "' in '" + std::string(path) +
                 "': not a component type, nor one of " + rootNames(runtime_),
             false};
    return false;
}

bool Paths::fieldNode(const TypeInfo& owner, void* ownerSelf, const FieldInfo& f, Node& out) {
    (void)owner;
    // A property has no storage to point at. Its node keeps the field and the owner's address, and
    // the accessors are called when it is read or written.
    if (f.isProperty()) {
        out = Node{};
        out.kind = Node::Kind::Property;
        out.field = &f;
        out.desc = f.type;
        out.addr = ownerSelf;
        return true;
    }
    // A static field does not belong to an instance, so its accessor gets null whatever owner was
    // passed.
    out = valueNode(*f.type, f.address(f.isStatic ? nullptr : ownerSelf));
    return true;
}

// Static fields are tried first and need no live component. Otherwise an instance is chosen and i
// stays where it is, so walk applies the same segment to that instance.
bool Paths::typeRoot(const TypeInfo& type, std::vector<Segment>& segs, std::size_t& i, Node& out,
                     PathError& error) {
    if (i < segs.size()) {
        const TypeInfo* d = nullptr;
        const FieldInfo* f = findField(type, segs[i].name, d);
        if (f && f->isStatic) {
            fieldNode(*d, nullptr, *f, out);
            return applyIndexes(out, segs[i++], 0, error);
        }
    }
    Component* inst = nullptr;
    // A type with a static instance field is answered by that field alone: if it is null, the
    // search over loaded scenes is not used as a substitute. The error is transient because the
    // component may register later.
    if (const FieldInfo* f = instanceField(type)) {
        inst = dynamic_cast<Component*>(refTarget(*f->type, f->address(nullptr)));
        if (!inst) {
            error = {type.name + "." + f->name + " is null (no registered " + type.name + ")", true};
            return false;
        }
    } else {
        inst = runtime_.engine().findComponent(type, true);
        if (!inst) {
            error = {"no live " + type.name + " in the loaded scenes", true};
            return false;
        }
    }
    out = componentNode(inst);
    return true;
}

bool Paths::objectRoot(std::vector<Segment>& segs, std::size_t& i, Node& out, PathError& error) {
    // Names may hold dots: the longest run of segments that names an object wins.
    // The segments are views into one path, so a run is one span of it; runs
    // longer than every object's name are never looked up (a path of many
    // segments costs one pass, not one search per segment).
    Engine& engine = runtime_.engine();
    std::size_t longest = 0;
    for (const GameObject* g : engine.objects())
        if (g) longest = std::max(longest, g->name().size());
    const char* begin = segs[0].raw.data();
    // Starts with all segments and drops one from the end each time. With an object named
    // Panel.v2, the path object.Panel.v2.Title first tries Panel.v2.Title, then finds Panel.v2 and
    // leaves i at 2, so Title is the next step.
    for (std::size_t n = segs.size(); n >= 1; --n) {
        const std::string_view last = segs[n - 1].raw;
        const std::string_view name(begin, static_cast<std::size_t>(last.data() + last.size() - begin));
        // No object has a name this long, so the search through the objects is skipped.
        if (name.size() > longest) continue;
        if (GameObject* g = engine.findAny(name)) {
            out = objectNode(g);
            i = n;
            return true;
        }
    }
    // The shortest candidate names the object in the message. The error is transient, as an object
    // may appear with a later scene.
    error = {"no scene object named '" + std::string(segs[0].raw) + "'", true};
    return false;
}

// Applies segments from i on until none is left. A reference at the very end is not followed, so
// the node still stands for the reference itself and can be assigned; with more segments behind
// it, it is.
bool Paths::walk(Node& cur, const std::vector<Segment>& segs, std::size_t i, PathError& error) {
    while (i < segs.size()) {
        switch (cur.kind) {
            case Node::Kind::Value:
                if (isRef(*cur.desc)) {
                    Object* o = refTarget(*cur.desc, cur.addr);
                    if (!o) {
                        std::string what = i > 0 ? std::string(segs[i - 1].raw) : "the reference";
                        error = {"'" + what + "' is null", true};
                        return false;
                    }
                    // The reference is replaced by its target and the loop goes round without
                    // using up the segment, which then applies to the object or component. A
                    // target that is not a GameObject is taken to be a Component.
                    if (auto* g = dynamic_cast<GameObject*>(o))
                        cur = objectNode(g);
                    else
                        cur = componentNode(static_cast<Component*>(o));
                    continue;
                }
                if (!stepValue(cur, segs[i], error)) return false;
                ++i;
                break;
            case Node::Kind::Object:
                if (!stepObject(cur, segs[i], error)) return false;
                ++i;
                break;
            case Node::Kind::Component:
                // stepComponent moves i itself, because a component's named value can take up
                // several segments at once.
                if (!stepComponent(cur, segs, i, error)) return false;
                break;
            case Node::Kind::Property:
                // Turned into a leaf without using up the segment, so the Leaf case below handles
                // count and axes for properties as well.
                cur = asLeaf(cur);
                continue;
            case Node::Kind::Dynamic:
                error = {"nothing follows a component's named value", false};
                return false;
            case Node::Kind::Leaf: {
                Reading r;
                cur.get(r);
                // The number is taken now and frozen into a new leaf without a setter. The raw
                // text is compared, so count[0] does not match.
                if (r.isList && segs[i].raw == "count") {
                    const std::size_t n = r.items.size();
                    cur = leafNode([n](Reading& out) { out = textReading(std::to_string(n)); });
                    ++i;
                    break;
                }
                std::vector<double> vec;
                const std::string_view axes = "xyzw";
                const Segment& s = segs[i];
                // The axis is accepted when the text parses as a vector with enough parts: z has
                // position 2 and needs at least three. An unknown letter gives npos, which fails
                // the same test.
                if (s.name.size() == 1 && s.indexes.empty() && parseVectorText(r.text, vec) &&
                    axes.find(s.name[0]) < vec.size()) {
                    cur = vectorAxis(cur, axes.find(s.name[0]));
                    ++i;
                    break;
                }
                error = {"that value has no field '" + std::string(segs[i].raw) + "'" +
                             (r.isList ? " (a list has count and [i])" : ""),
                         false};
                return false;
            }
        }
    }
    return true;
}

// The node is copied because callers assign the result over the node they passed in. The leaf also
// keeps this, so it must not outlive the Paths that made it.
Node Paths::asLeaf(const Node& n) {
    Node copy = n;
    return leafNode(
        [this, copy](Reading& r) {
            PathError e;
            // A leaf getter cannot fail, so a read that does becomes empty text.
            if (!read(copy, r, e)) r = textReading("");
        },
        [this, copy](std::string_view v, std::string& err) { return write(copy, v, err); });
}

// One axis of a vector that is computed (a property, a built-in): read from the
// whole vector, written back as the whole vector with that axis changed.
Node Paths::vectorAxis(const Node& whole, std::size_t axis) {
    // Stays empty when the whole vector is read-only, which makes the axis read-only too.
    std::function<bool(std::string_view, std::string&)> set;
    if (whole.set)
        set = [whole, axis](std::string_view v, std::string& err) {
            double d = 0;
            if (!parseNumber(v, d)) {
                err = "'" + std::string(v) + "' is not a number";
                return false;
            }
            // The vector is read afresh at the moment of writing, so changes to the other axes
            // since the path was resolved are kept. Setting y to 5 on (1, 2, 3) writes back the
            // parts 1, 5 and 3.
            Reading r;
            whole.get(r);
            std::vector<double> vec;
            if (!parseVectorText(r.text, vec) || axis >= vec.size()) {
                err = "the vector is gone";
                return false;
            }
            vec[axis] = d;
            return whole.set(vectorText(vec), err);
        };
    return leafNode(
        [whole, axis](Reading& out) {
            Reading r;
            whole.get(r);
            std::vector<double> vec;
            out =
                textReading(parseVectorText(r.text, vec) && axis < vec.size() ? formatFloat(vec[axis]) : "");
        },
        std::move(set));
}

// Tries a declared field, the built-ins enabled and object, the component's own named values and
// last another component type on the same object. The order settles clashes: a declared field
// called enabled hides the built-in.
bool Paths::stepComponent(Node& cur, const std::vector<Segment>& segs, std::size_t& i, PathError& error) {
    Component* c = cur.component;
    const TypeInfo& type = c->type();
    const Segment& s = segs[i];
    const TypeInfo* d = nullptr;
    if (const FieldInfo* f = findField(type, s.name, d)) {
        // An inherited field needs the address of the base that declares it, which can differ from
        // that of the full object. Without a converter the component's own type supplies it.
        void* self = d->self ? d->self(c) : type.self(c);
        fieldNode(*d, self, *f, cur);
        return applyIndexes(cur, segs[i++], 0, error);
    }
    if (s.indexes.empty() && s.name == "enabled") {
        cur = leafNode([c](Reading& r) { r = textReading(c->enabled() ? "true" : "false"); },
                       [c](std::string_view v, std::string& err) {
                           bool on = false;
                           if (!parseBool(v, on, err)) return false;
                           c->setEnabled(on);
                           return true;
                       });
        ++i;
        return true;
    }
    if (s.indexes.empty() && s.name == "object") {
        cur = objectNode(&c->gameObject());
        ++i;
        return true;
    }
    // The component's own named values ("bool.Walk"): the rest of the path as written.
    std::string rest(s.raw);
    for (std::size_t k = i + 1; k < segs.size(); ++k) rest.append(".").append(segs[k].raw);
    std::string probe;
    // The probe's text is thrown away; it just tells whether the name exists. The value is fetched
    // when the node is read.
    if (c->getDynamic(rest, probe)) {
        Node n;
        n.kind = Node::Kind::Dynamic;
        n.component = c;
        n.dynamicPath = std::move(rest);
        cur = std::move(n);
        // All remaining segments went into the name, so walk has to stop here.
        i = segs.size();
        return true;
    }
    // Lets a path cross from one component to another on the same scene object. A known type that
    // is missing there is a transient error, unlike an unknown name.
    if (const TypeInfo* other = TypeInfo::find(s.name); other && other->isComponent && s.indexes.empty()) {
        Component* sibling = c->gameObject().getComponent(*other);
        if (!sibling) {
            error = {"scene object '" + c->gameObject().name() + "' has no " + other->name, true};
            return false;
        }
        cur = componentNode(sibling);
        ++i;
        return true;
    }
    error = {type.name + " has no field '" + std::string(s.name) + "'", false};
    return false;
}

// Handles child first, as the one step that requires an index, then the built-ins and finally
// component types. A built-in name therefore hides a component type of the same name.
bool Paths::stepObject(Node& cur, const Segment& s, PathError& error) {
    GameObject* g = cur.object;
    if (s.name == "child") {
        if (s.indexes.size() != 1) {
            error = {"child needs one index: child[i]", false};
            return false;
        }
        const long long n = g->transform().childCount();
        // parseIndexes has refused negative indexes, so the upper end is all that needs a test:
        // with 3 children, child[2] is the last. The error is transient because children can be
        // added.
        if (s.indexes[0] >= n) {
            error = {"scene object '" + g->name() + "' has " + std::to_string(n) + " children, so child[" +
                         std::to_string(s.indexes[0]) + "] does not exist",
                     true};
            return false;
        }
        cur = objectNode(&g->transform().child(static_cast<int>(s.indexes[0]))->gameObject());
        return true;
    }
    // active and activeSelf differ in the getter passed in; both write through setActive on this
    // object.
    auto boolLeaf = [&](bool (GameObject::*get)() const) {
        return leafNode([g, get](Reading& r) { r = textReading((g->*get)() ? "true" : "false"); },
                        [g](std::string_view v, std::string& err) {
                            bool on = false;
                            if (!parseBool(v, on, err)) return false;
                            g->setActive(on);
                            return true;
                        });
    };
    bool builtin = true;
    if (s.name == "active") {
        cur = boolLeaf(&GameObject::activeInHierarchy);
    } else if (s.name == "activeSelf") {
        cur = boolLeaf(&GameObject::activeSelf);
    } else if (s.name == "name") {
        cur = leafNode([g](Reading& r) { r = textReading(g->name()); },
                       [g](std::string_view v, std::string&) {
                           g->setName(std::string(v));
                           return true;
                       });
    } else if (s.name == "tag") {
        cur = leafNode([g](Reading& r) { r = textReading(g->tag); },
                       [g](std::string_view v, std::string&) {
                           g->tag = std::string(v);
                           return true;
                       });
    } else if (s.name == "layer") {
        cur = leafNode([g](Reading& r) { r = textReading(std::to_string(g->layer())); },
                       [g](std::string_view v, std::string& err) {
                           long long n = 0;
                           // Checked on the wide integer before the cast, so an oversized number
                           // is refused and not cut down to something in range.
                           if (!parseInt(v, n) || n < 0 || n > 31) {
                               err = "'" + std::string(v) + "' is not a layer (a whole number 0 to 31)";
                               return false;
                           }
                           g->setLayer(static_cast<int>(n));
                           return true;
                       });
    } else if (s.name == "position") {
        cur = leafNode(
            [g](Reading& r) {
                glm::vec3 p = g->transform().position();
                r = textReading(toText(describe<glm::vec3>(), &p));
            },
            [g](std::string_view v, std::string& err) {
                // Parsed into a local first, so bad text leaves the transform untouched.
                glm::vec3 p{0.f};
                if (!fromText(describe<glm::vec3>(), &p, v, err)) return false;
                g->transform().setPosition(p);
                return true;
            });
    } else if (s.name == "childCount") {
        cur = leafNode([g](Reading& r) { r = textReading(std::to_string(g->transform().childCount())); });
    } else {
        builtin = false;
    }
    // One test for all the built-ins above, so name[0] is refused here and a new branch needs no
    // index check of its own.
    if (builtin) {
        if (!s.indexes.empty()) {
            error = {"'" + std::string(s.name) + "' is not a list and takes no index", false};
            return false;
        }
        return true;
    }
    if (const TypeInfo* type = TypeInfo::find(s.name); type && type->isComponent) {
        Component* c = g->getComponent(*type);
        if (!c) {
            error = {"scene object '" + g->name() + "' has no " + type->name, true};
            return false;
        }
        if (!s.indexes.empty()) {
            error = {"a component takes no index: '" + std::string(s.raw) + "'", false};
            return false;
        }
        cur = componentNode(c);
        return true;
    }
    error = {"'" + std::string(s.name) + "' on scene object '" + g->name() + "' is neither a built-in (" +
                 kObjectBuiltins + ") nor a component type",
             false};
    return false;
}

// Steps into a value held in memory: a record's field, a list's count or one axis of a vector.
// References do not arrive here, since walk follows them first.
bool Paths::stepValue(Node& cur, const Segment& s, PathError& error) {
    const TypeDesc& t = *cur.desc;
    switch (t.kind) {
        case Kind::Record: {
            const TypeInfo& rt = t.targetType();
            const TypeInfo* d = nullptr;
            if (const FieldInfo* f = findField(rt, s.name, d)) {
                // fieldNode overwrites cur, which works because the address is passed by value and
                // t refers to the type description, not to the node.
                fieldNode(*d, cur.addr, *f, cur);
                return applyIndexes(cur, s, 0, error);
            }
            error = {rt.name + " has no field '" + std::string(s.name) + "'", false};
            return false;
        }
        case Kind::List:
            if (s.name == "count" && s.indexes.empty()) {
                // Counted while resolving and then fixed; a caller that wants the current length
                // has to resolve again, as until does on each evaluation.
                const std::size_t n = t.listOps->size(cur.addr);
                cur = leafNode([n](Reading& r) { r = textReading(std::to_string(n)); });
                return true;
            }
            break;
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4: {
            const int dims = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
            const std::string_view names = "xyzw";
            if (s.name.size() == 1 && names.find(s.name[0]) < static_cast<std::size_t>(dims) &&
                s.indexes.empty()) {
                // The axis is addressed inside the vector: z is the third float, at base + 2.
                float* base = static_cast<float*>(cur.addr);
                Node axis = valueNode(describe<float>(), base + names.find(s.name[0]));
                // The new node would otherwise carry the hook of a plain float. Keeping the
                // vector's hook and its address means that setting one axis notifies just as
                // setting the whole vector does.
                axis.written = cur.written;
                axis.writtenAt = cur.writtenAt;
                cur = std::move(axis);
                return true;
            }
            break;
        }
        default:
            break;
    }
    error = {"a " + kindName(t) + " value has no field '" + std::string(s.raw) + "'", false};
    return false;
}

// Each index replaces cur with the element it selects, so grid[1][2] takes element 1 of the outer
// list and element 2 of that one. A segment without indexes passes unchanged.
bool Paths::applyIndexes(Node& cur, const Segment& s, std::size_t first, PathError& error) {
    for (std::size_t k = first; k < s.indexes.size(); ++k) {
        const long long idx = s.indexes[k];
        if (cur.kind == Node::Kind::Value && cur.desc->kind == Kind::List) {
            const std::size_t n = cur.desc->listOps->size(cur.addr);
            // The index is not negative, so the unsigned cast keeps its value and allows the
            // comparison with the size. Out of range is transient: the list may still grow.
            if (static_cast<unsigned long long>(idx) >= n) {
                error = {"index " + std::to_string(idx) + " is out of range: '" + std::string(s.name) +
                             "' has " + std::to_string(n) + " elements",
                         true};
                return false;
            }
            cur =
                valueNode(*cur.desc->element, cur.desc->listOps->at(cur.addr, static_cast<std::size_t>(idx)));
            continue;
        }
        // A property's list has no elements in memory to point at, so it goes through the leaf
        // branch, which works on the items of a reading.
        if (cur.kind == Node::Kind::Property && cur.desc->kind == Kind::List) cur = asLeaf(cur);
        if (cur.kind == Node::Kind::Leaf) {
            Reading r;
            cur.get(r);
            if (r.isList) {
                if (static_cast<unsigned long long>(idx) >= r.items.size()) {
                    error = {"index " + std::to_string(idx) + " is out of range: '" + std::string(s.name) +
                                 "' has " + std::to_string(r.items.size()) + " elements",
                             true};
                    return false;
                }
                std::string item = r.items[static_cast<std::size_t>(idx)];
                // A copy of the item's text with no setter, so an element reached this way is
                // read-only. It is not a list either, so a second index ends in the error below.
                cur = leafNode([item](Reading& out) { out = textReading(item); });
                continue;
            }
        }
        error = {"'" + std::string(s.name) + "' is not a list and takes no index", false};
        return false;
    }
    return true;
}

// ---- reading and writing ------------------------------------------------------------

bool Paths::read(std::string_view path, Reading& out, PathError& error) {
    Node n;
    return resolve(path, n, error) && read(n, out, error);
}

// Starts from an empty reading, so nothing from an earlier use of out remains. Value and property
// lists fill both the text and the items, which count, indexes and comparisons draw on.
bool Paths::read(const Node& node, Reading& out, PathError& error) {
    out = Reading{};
    switch (node.kind) {
        case Node::Kind::Object:
            out.text = node.object->name();
            return true;
        case Node::Kind::Component:
            // A component reads as the name of the object it sits on, the same text as the object
            // itself.
            out.text = node.component->gameObject().name();
            return true;
        case Node::Kind::Value:
            out.text = toText(*node.desc, node.addr);
            if (node.desc->kind == Kind::List) {
                out.isList = true;
                const std::size_t n = node.desc->listOps->size(node.addr);
                for (std::size_t i = 0; i < n; ++i)
                    out.items.push_back(toText(*node.desc->element, node.desc->listOps->get(node.addr, i)));
            }
            return true;
        case Node::Kind::Property:
            out.text = node.field->read(node.addr);
            if (node.desc->kind == Kind::List) {
                out.isList = true;
                std::size_t start = 0;
                // The accessor delivers one text, which is cut at the bars: a|b|c is cut at 1 and
                // 3 and gives three items. The loop condition just skips an empty text, which
                // means no items; the break after the last item ends the loop.
                while (!out.text.empty()) {
                    std::size_t bar = out.text.find('|', start);
                    out.items.push_back(out.text.substr(start, bar - start));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
            }
            return true;
        case Node::Kind::Dynamic:
            // The name existed when the path was resolved, but the component is asked again here
            // and may no longer have it.
            if (!node.component->getDynamic(node.dynamicPath, out.text)) {
                error = {node.component->type().name + " has no value '" + node.dynamicPath + "'", false};
                return false;
            }
            return true;
        case Node::Kind::Leaf:
            node.get(out);
            return true;
    }
    return false;
}

bool Paths::write(const Node& node, std::string_view value, std::string& error) {
    switch (node.kind) {
        case Node::Kind::Object:
            error = "that path names a scene object; set one of its built-ins or fields";
            return false;
        case Node::Kind::Component:
            error = "that path names a component; set one of its fields";
            return false;
        case Node::Kind::Value: {
            const TypeDesc& t = *node.desc;
            bool ok = false;
            // For a reference the text is a path to the new target, or null to clear it, and not a
            // value to parse. assignRef then has its own say on whether the target fits.
            if (isRef(t)) {
                Object* target = nullptr;
                if (!objectAt(value, target, error)) return false;
                ok = assignRef(t, node.addr, target, error);
            } else {
                ok = fromText(t, node.addr, value, error);
            }
            // Runs after a successful change only, with the address kept for it, which for a
            // single axis is that of the whole vector.
            if (ok && node.written) node.written(node.writtenAt);
            return ok;
        }
        case Node::Kind::Property:
            if (!node.field->write) {
                error = "'" + node.field->name + "' is read-only";
                return false;
            }
            return node.field->write(node.addr, value, error);
        case Node::Kind::Dynamic:
            if (node.component->setDynamic(node.dynamicPath, value, error)) return true;
            // Keeps the component's own explanation if it gave one and supplies a general text if
            // it did not.
            if (error.empty()) error = "'" + node.dynamicPath + "' cannot be set";
            return false;
        case Node::Kind::Leaf:
            if (!node.set) {
                error = "that value is read-only";
                return false;
            }
            return node.set(value, error);
    }
    return false;
}

// True with a null out means a reference that is null at present, which is different from a path
// that cannot name an object. Callers have to test both the result and the pointer.
bool Paths::objectOf(const Node& node, Object*& out, std::string& error) {
    out = nullptr;
    switch (node.kind) {
        case Node::Kind::Object:
            out = node.object;
            return true;
        case Node::Kind::Component:
            out = node.component;
            return true;
        case Node::Kind::Value:
            if (isRef(*node.desc)) {
                out = refTarget(*node.desc, node.addr);
                return true;
            }
            error = "it names a " + kindName(*node.desc) + " value, not a scene object or component";
            return false;
        // Properties, a component's named values and leaves end here: they deliver text, with no
        // object to hand out.
        default:
            error = "it names a value, not a scene object or component";
            return false;
    }
}

bool Paths::objectAt(std::string_view path, Object*& out, std::string& error) {
    out = nullptr;
    // The bare word is taken before any lookup and succeeds with a null object, which is how set
    // clears a reference and call passes a null argument.
    if (path == "null") return true;
    Node n;
    PathError pe;
    if (!resolve(path, n, pe)) {
        error = "'" + std::string(path) + "': " + pe.reason;
        return false;
    }
    // Both failures get the path put in front, because the callers may report this next to a
    // different path, that of the target being written.
    if (!objectOf(n, out, error)) {
        error = "'" + std::string(path) + "': " + error;
        return false;
    }
    return true;
}

}  // namespace vx::console
