#pragma once
// Path resolution of the console: `ROOT.SEGMENT.SEGMENT...`, a segment may
// carry indexes (`name[3]`). Roots are component types (class-wide values, or
// the fields of the type's registered instance / first live component), scene
// objects (`object.NAME`) and the fixed device roots (pref, time, scene, log,
// os, quality, screen, analytics, toasts, sdk). Everything past a root walks
// the engine's reflection; nothing here knows a game class. Main thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
class Component;
class GameObject;
class GameRuntime;
class Object;
struct FieldInfo;
struct TypeDesc;
struct TypeInfo;
}  // namespace vx

namespace vx::console {

// Why a path did not resolve. `transient`: the path is well formed but what it
// names is not there right now (no object of that name, a null reference, no
// live component, an index past the end); `until` keeps waiting on those.
struct PathError {
    std::string reason;
    bool transient = false;
};

// A value in the console's print format; lists keep their elements too.
struct Reading {
    std::string text;
    bool isList = false;
    std::vector<std::string> items;
};

// What a path names. Nodes hold raw pointers: use them at once, before the
// next frame runs.
struct Node {
    enum class Kind {
        Object,     // a scene object
        Component,  // a component (its dynamic type is component->type())
        Value,      // a reflected value at `addr` described by `desc`
        Property,   // a reflected property `field` of the object at `addr`
        Dynamic,    // component->getDynamic(dynamicPath)
        Leaf,       // a built-in value: `get`, and `set` when it can be written
    };
    Kind kind = Kind::Leaf;
    GameObject* object = nullptr;
    Component* component = nullptr;
    const TypeDesc* desc = nullptr;
    void* addr = nullptr;
    // Told after a write (a collider's setting, or the vector an axis belongs to).
    void (*written)(void*) = nullptr;
    void* writtenAt = nullptr;
    const FieldInfo* field = nullptr;
    std::string dynamicPath;
    std::function<void(Reading&)> get;
    std::function<bool(std::string_view, std::string&)> set;  // empty: read-only
};

class Paths {
public:
    explicit Paths(GameRuntime& runtime) : runtime_(runtime) {}

    bool resolve(std::string_view path, Node& out, PathError& error);
    // resolve + read.
    bool read(std::string_view path, Reading& out, PathError& error);
    bool read(const Node& node, Reading& out, PathError& error);
    // Assigns text to what the node names. A reference takes a PATH (or `null`).
    bool write(const Node& node, std::string_view value, std::string& error);
    // The scene object or component a node stands for (references are followed);
    // nullptr when it names neither (`error` says why) or a null reference.
    bool objectOf(const Node& node, Object*& out, std::string& error);
    // A path used as an object argument: `null`, or a path to a scene object or component.
    bool objectAt(std::string_view path, Object*& out, std::string& error);

    GameRuntime& runtime() { return runtime_; }

private:
    struct Segment {
        std::string_view raw;   // as written, with indexes
        std::string_view name;  // without indexes
        std::vector<long long> indexes;
    };
    bool split(std::string_view rest, std::vector<Segment>& out, PathError& error) const;
    bool typeRoot(const TypeInfo& type, std::vector<Segment>& segs, std::size_t& i, Node& out,
                  PathError& error);
    bool objectRoot(std::vector<Segment>& segs, std::size_t& i, Node& out, PathError& error);
    bool walk(Node& cur, const std::vector<Segment>& segs, std::size_t i, PathError& error);
    bool stepComponent(Node& cur, const std::vector<Segment>& segs, std::size_t& i, PathError& error);
    bool stepObject(Node& cur, const Segment& seg, PathError& error);
    bool stepValue(Node& cur, const Segment& seg, PathError& error);
    bool applyIndexes(Node& cur, const Segment& seg, std::size_t first, PathError& error);
    bool fieldNode(const TypeInfo& owner, void* ownerSelf, const FieldInfo& f, Node& out);
    Node asLeaf(const Node& n);
    static Node vectorAxis(const Node& whole, std::size_t axis);

    GameRuntime& runtime_;
};

// Short name of a value type for messages ("int", "vector3", "Text component").
std::string kindName(const TypeDesc& t);
// A leaf node over a getter and an optional setter.
Node leafNode(std::function<void(Reading&)> get,
              std::function<bool(std::string_view, std::string&)> set = {});
Reading textReading(std::string text);
Reading listReading(const std::vector<std::string>& items);

}  // namespace vx::console
