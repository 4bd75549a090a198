/*
 * Looks up types, their fields and operations by name, and moves values between raw memory and
 * text, steered by a TypeDesc whose kind says how to read the address. The untyped pointers carry
 * no check of their own, so a caller must pass the descriptor that belongs to the address. Types
 * reach the lookups through registerType, which fills a process-wide list; a second list holds the
 * marked ones. Text arrives through parseArg or fromText, which hand references to assignRef,
 * while toText goes the other way. Setters that fail return false, normally with a message in the
 * error string.
 */
#include "platform/engine/Reflection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"

namespace vx {

namespace {
// Built on first call, so a type can register during static initialisation of another translation
// unit without depending on the order. It holds bare pointers: a registered TypeInfo must stay
// alive as long as lookups run.
std::vector<const TypeInfo*>& registry() {
    static std::vector<const TypeInfo*> r;
    return r;
}

// Strips spaces and tabs only, so a trailing newline stays and makes a number fail to parse. The
// result is a view into the caller's storage.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "(x, y, z)", "x,y,z" or "x y z" into n floats.
bool parseFloats(std::string_view text, float* out, int n) {
    // Each round cuts one number at the next comma or space, then drops at most one comma. With n
    // = 3, "1, 2, 3" leaves " 2, 3" after the first round. In "1,,2" the second part is empty and
    // is refused. On failure out may be partly filled, so callers parse into a local array.
    text = trim(text);
    if (!text.empty() && text.front() == '(') {
        if (text.back() != ')') return false;
        text = text.substr(1, text.size() - 2);
    }
    for (int i = 0; i < n; ++i) {
        text = trim(text);
        std::size_t end = text.find_first_of(", ");
        std::string_view part = text.substr(0, end);
        double v;
        if (!parseNumber(part, v)) return false;
        out[i] = static_cast<float>(v);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text = text.substr(end);
            text = trim(text);
            if (!text.empty() && text.front() == ',') text.remove_prefix(1);
        }
        // Catches too few numbers, such as "1, 2" for n = 3; the final return catches too many.
        if (i + 1 < n && text.empty()) return false;
    }
    return trim(text).empty();
}

// "'text' why", built by appending (GCC 12 misreports the operator+ form).
std::string quoted(std::string_view text, std::string_view why) {
    std::string s;
    s.reserve(text.size() + why.size() + 2);
    s.append("'").append(text).append("'").append(why);
    return s;
}

// Writes the bracketed form that parseFloats reads back, for example "(1, 2.5)".
std::string joinFloats(const float* v, int n) {
    std::string s = "(";
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += formatFloat(v[i]);
    }
    s += ")";
    return s;
}
}  // namespace

// The kind's numeric value is the index, so the rows must keep the order of the Kind enumeration.
// Kinds without a row, such as Enum, Record and List, need further data and must not be passed
// here. The table is static, so the returned reference stays valid.
const TypeDesc& detail::scalarDesc(Kind k) {
    static const TypeDesc descs[] = {
        {Kind::Bool}, {Kind::Int},  {Kind::Float}, {Kind::Double}, {Kind::String},
        {Kind::Vec2}, {Kind::Vec3}, {Kind::Vec4},  {Kind::Quat},   {Kind::ObjectRef},
    };
    return descs[static_cast<int>(k)];
}

// Walks from the most derived type to its bases, so a derived field hides a base field of the same
// name. The pointer leads into the type's own field list.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* TypeInfo::staticField(std::string_view n) const {
    const FieldInfo* f = field(n);
    // The nearest field of that name decides: a non-static one in a derived type gives null even
    // if a base has a static one.
    return f && f->isStatic ? f : nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->ops)
            if (o.name == n) return &o;
    return nullptr;
}

void* TypeInfo::selfForOp(const OpInfo* op, Component* c) const {
    // An operation inherited from a reflected base gets that base's view of the object.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const OpInfo& o : t->ops)
            if (&o == op && t->self) return t->self(c);
    return self ? self(c) : nullptr;
}

// Names are not checked for duplicates on registration; the type registered first wins.
const TypeInfo* TypeInfo::find(std::string_view name) {
    for (auto* t : registry())
        if (t->name == name) return t;
    return nullptr;
}

// This is the live list, so a later registerType can invalidate iterators held over it.
const std::vector<const TypeInfo*>& TypeInfo::all() {
    return registry();
}

void TypeInfo::registerType(TypeInfo* t) {
    registry().push_back(t);
}

namespace {
std::vector<const TypeInfo*>& listed() {
    static std::vector<const TypeInfo*> l;
    return l;
}
}  // namespace

bool TypeInfo::isListed(std::string_view name) {
    for (const TypeInfo* t : listed())
        if (t->name == name) return true;
    return false;
}

void TypeInfo::markListed(const TypeInfo& t) {
    // Duplicates are detected by address here, while isListed compares names. Marking a type does
    // not register it.
    if (std::find(listed().begin(), listed().end(), &t) == listed().end()) listed().push_back(&t);
}

std::string formatFloat(double v, bool isDouble) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back to the same value.
    // Narrowing first matters for floats: 0.1f prints as "0.1", where its widened double would
    // print as 0.10000000149011612.
    std::to_chars_result r = isDouble ? std::to_chars(buf, buf + sizeof buf, v)
                                      : std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    std::string s(buf, r.ptr);
    // Negative zero is shown as plain zero, so its sign is lost in text.
    if (s == "-0") s = "0";
    return s;
}

bool parseNumber(std::string_view text, double& out) {
    text = trim(text);
    if (text.empty()) return false;
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (text.front() == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed. For "12abc" out already holds 12 when false is returned, so
    // use out only on success.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    return true;
}

bool parseInt(std::string_view text, long long& out) {
    text = trim(text);
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string toText(const TypeDesc& t, const void* addr) {
    switch (t.kind) {
        case Kind::Bool:
            return *static_cast<const bool*>(addr) ? "true" : "false";
        case Kind::Int:
            return std::to_string(*static_cast<const int*>(addr));
        case Kind::Float:
            return formatFloat(*static_cast<const float*>(addr));
        case Kind::Double:
            return formatFloat(*static_cast<const double*>(addr), true);
        case Kind::String:
            return *static_cast<const std::string*>(addr);
        case Kind::Vec2:
            return joinFloats(&static_cast<const glm::vec2*>(addr)->x, 2);
        case Kind::Vec3:
            return joinFloats(&static_cast<const glm::vec3*>(addr)->x, 3);
        case Kind::Vec4:
            return joinFloats(&static_cast<const glm::vec4*>(addr)->x, 4);
        case Kind::Quat: {
            const glm::quat& q = *static_cast<const glm::quat*>(addr);
            // The text order is x, y, z, w; fromText relies on the same order.
            const float v[4] = {q.x, q.y, q.z, q.w};
            return joinFloats(v, 4);
        }
        case Kind::Enum: {
            int v = *static_cast<const int*>(addr);
            // A value without a name falls through to its number, which keeps it visible instead
            // of indexing outside the names.
            if (t.enumNames && v >= 0 && v < static_cast<int>(t.enumNames->size())) return (*t.enumNames)[v];
            return std::to_string(v);
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            Object* o = refTarget(t, addr);
            if (!o) return "null";
            if (auto* g = dynamic_cast<GameObject*>(o)) return g->name();
            // A component reference is shown by the name of its owning object, not by its
            // component type.
            if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject().name();
            return "null";
        }
        case Kind::Record: {
            const TypeInfo& ti = t.targetType();
            const FieldInfo* nameField = ti.field("name");
            // A record is labelled by its string field "name" if it has one, otherwise by its type
            // name. The const_cast only satisfies the accessor's signature; the value is just
            // read.
            if (nameField && nameField->type->kind == Kind::String && nameField->address)
                return toText(*nameField->type, nameField->address(const_cast<void*>(addr)));
            return ti.name;
        }
        case Kind::List: {
            std::string s;
            std::size_t n = t.listOps->size(addr);
            for (std::size_t i = 0; i < n; ++i) {
                // Elements are joined without escaping: 1, 2, 3 becomes "1|2|3", and an empty list
                // gives an empty string.
                if (i) s += "|";
                s += toText(*t.element, t.listOps->get(addr, i));
            }
            return s;
        }
    }
    return {};
}

bool toNumber(const TypeDesc& t, const void* addr, double& out) {
    switch (t.kind) {
        case Kind::Bool:
            out = *static_cast<const bool*>(addr) ? 1 : 0;
            return true;
        case Kind::Int:
        case Kind::Enum:
            out = *static_cast<const int*>(addr);
            return true;
        case Kind::Float:
            out = *static_cast<const float*>(addr);
            return true;
        case Kind::Double:
            out = *static_cast<const double*>(addr);
            return true;
        case Kind::String:
            return parseNumber(*static_cast<const std::string*>(addr), out);
        case Kind::List:
            out = static_cast<double>(t.listOps->size(addr));
            return false;
        default:
            return false;
    }
}

// The target is written only after the text has been accepted, so a failed call leaves the old
// value in place.
bool fromText(const TypeDesc& t, void* addr, std::string_view text, std::string& error) {
    switch (t.kind) {
        case Kind::Bool: {
            std::string_view s = trim(text);
            if (s == "true" || s == "1" || s == "True")
                *static_cast<bool*>(addr) = true;
            else if (s == "false" || s == "0" || s == "False")
                *static_cast<bool*>(addr) = false;
            else {
                error = quoted(text, " is not a bool (true or false)");
                return false;
            }
            return true;
        }
        case Kind::Int: {
            long long v;
            // Parsing into a wider type lets 2147483648 be read and then refused, rather than
            // wrapped. The range tests run only if parsing succeeded, as v is unset otherwise.
            if (!parseInt(text, v) || v < INT32_MIN || v > INT32_MAX) {
                error = quoted(text, " is not a 32-bit integer");
                return false;
            }
            *static_cast<int*>(addr) = static_cast<int>(v);
            return true;
        }
        case Kind::Float:
        case Kind::Double: {
            double v;
            if (!parseNumber(text, v)) {
                error = quoted(text, " is not a number");
                return false;
            }
            if (t.kind == Kind::Float)
                *static_cast<float*>(addr) = static_cast<float>(v);
            else
                *static_cast<double*>(addr) = v;
            return true;
        }
        case Kind::String:
            *static_cast<std::string*>(addr) = std::string(text);
            return true;
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4: {
            int n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
            float v[4];
            if (!parseFloats(text, v, n)) {
                error = quoted(text, " is not a vector of " + std::to_string(n) + " numbers");
                return false;
            }
            // Copies just n floats, since a Vec2 or Vec3 has no room for all four. This relies on
            // glm storing the components next to each other.
            std::memcpy(addr, v, sizeof(float) * n);
            return true;
        }
        case Kind::Quat: {
            float v[4];
            if (!parseFloats(text, v, 4)) {
                error = quoted(text, " is not a quaternion (x, y, z, w)");
                return false;
            }
            *static_cast<glm::quat*>(addr) = glm::quat(v[3], v[0], v[1], v[2]);
            return true;
        }
        case Kind::Enum: {
            std::string_view s = trim(text);
            // Names are tried before indices and are case-sensitive. With the names Idle and Run,
            // both "Run" and "1" store 1, while "2" is refused.
            if (t.enumNames)
                for (std::size_t i = 0; i < t.enumNames->size(); ++i)
                    if ((*t.enumNames)[i] == s) {
                        *static_cast<int*>(addr) = static_cast<int>(i);
                        return true;
                    }
            long long v;
            if (parseInt(s, v) && t.enumNames && v >= 0 && v < static_cast<long long>(t.enumNames->size())) {
                *static_cast<int*>(addr) = static_cast<int>(v);
                return true;
            }
            error = quoted(text, " is not one of the enumeration's values");
            return false;
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef:
            // Clearing is the one change to a reference that text alone can make; other targets
            // must come in as an object through assignRef.
            if (trim(text) == "null") return assignRef(t, addr, nullptr, error);
            error = "a reference is set from a path, not from text";
            return false;
        case Kind::Record:
        case Kind::List:
            error = "a record or list cannot be set from text as a whole";
            return false;
    }
    return false;
}

Object* refTarget(const TypeDesc& t, const void* addr) {
    if (t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef)
        return static_cast<const RefBase*>(addr)->object();
    return nullptr;
}

// A null target clears the reference for both kinds. Otherwise the target is adapted: an object
// reference given a component takes its owner, and a component reference given an object looks up
// the wanted component on it.
bool assignRef(const TypeDesc& t, void* addr, Object* target, std::string& error) {
    if (t.kind == Kind::ObjectRef) {
        GameObject* g = dynamic_cast<GameObject*>(target);
        if (!g)
            if (auto* c = dynamic_cast<Component*>(target)) g = &c->gameObject();
        if (target && !g) {
            error = "not a scene object";
            return false;
        }
        static_cast<RefBase*>(addr)->setObject(g);
        return true;
    }
    if (t.kind == Kind::ComponentRef) {
        const TypeInfo& want = t.targetType();
        Component* c = nullptr;
        if (auto* g = dynamic_cast<GameObject*>(target)) {
            c = g->getComponent(want);
            if (!c) {
                error = "object '" + g->name() + "' has no " + want.name;
                return false;
            }
        } else if (auto* cc = dynamic_cast<Component*>(target)) {
            // A type without an instance test refuses the component, because its type could not be
            // confirmed.
            if (!want.isInstance || !want.isInstance(cc)) {
                error = "component is not a " + want.name;
                return false;
            }
            c = cc;
        } else if (target) {
            error = "not a scene object or component";
            return false;
        }
        // Checked above: c is a want, so the typed Ref<T> behind addr stays sound.
        static_cast<RefBase*>(addr)->setObject(c);
        return true;
    }
    error = "not a reference";
    return false;
}

bool detail::parseArg(const TypeDesc& t, const Arg& a, void* out, std::string& error) {
    if (t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef) {
        // A missing object is accepted only with the exact text "null", so a path that resolved to
        // nothing is reported instead of silently clearing the reference.
        if (!a.object && a.text != "null") {
            error = "argument '" + a.text + "' does not name a scene object";
            return false;
        }
        return assignRef(t, out, a.object, error);
    }
    return fromText(t, out, a.text, error);
}

void detail::startRoutineFromOp(Component* owner, std::string_view name, Routine&& r) {
    // Without an owner nothing is started, and r is left unmoved with the caller.
    if (owner) owner->startRoutine(name, std::move(r));
}

}  // namespace vx
