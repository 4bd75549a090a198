#pragma once
// Components attach to scene objects and receive the engine's calls. Order within
// a phase is creation order. See Engine.h for the frame's phase order.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/Object.h"
#include "platform/engine/Reflection.h"

namespace vx {

class GameObject;
class Transform;
class Collider;
class Routine;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);  // copies settings, not ownership or lifecycle state
    Component& operator=(const Component&) = delete;
    ~Component() override;

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }
    // Deep copy support for templates (VX_COMPONENT implements it).
    virtual Component* cloneInto(GameObject& owner) const = 0;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    // Destroyed and waiting to go at the end of the frame (getComponent skips it).
    bool isDestroyed() const { return destroyed_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle (engine calls, main thread). awake: once, when the object is first
    // active; onEnable/onDisable: each time the component becomes (in)active;
    // start: once, before the first update; update: every frame; lateUpdate:
    // after every frame's updates, timers and routines; fixedUpdate: every fixed
    // step; onTriggerEnter: a collider entered a trigger on this object; onDestroy:
    // once, before the component goes away.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The application went to the background (true) or came back (false);
    // see Engine::applicationPause.
    virtual void onApplicationPause(bool paused) { (void)paused; }

    // The frame phases a component type has work in: the engine keeps only such
    // components in each phase's list, so an idle one costs nothing per frame.
    // VX_COMPONENT derives the set from which of the calls the type overrides.
    enum Phase : unsigned { kStartPhase = 1, kFixedPhase = 2, kUpdatePhase = 4, kLatePhase = 8 };
    static constexpr unsigned kAllPhases = kStartPhase | kFixedPhase | kUpdatePhase | kLatePhase;
    virtual unsigned phases() const { return kAllPhases; }
    template <class Start, class Fixed, class Update, class Late>
    static constexpr unsigned phasesOverridden() {
        using Base = void (Component::*)();
        return (std::is_same_v<Start, Base> ? 0u : kStartPhase) |
               (std::is_same_v<Fixed, Base> ? 0u : kFixedPhase) |
               (std::is_same_v<Update, Base> ? 0u : kUpdatePhase) |
               (std::is_same_v<Late, Base> ? 0u : kLatePhase);
    }

    // Named values beyond the reflected fields, for paths such as an animator's
    // "bool.Walk". Return false when the path is not known.
    virtual bool getDynamic(std::string_view path, std::string& out) const {
        (void)path, (void)out;
        return false;
    }
    virtual bool setDynamic(std::string_view path, std::string_view value, std::string& error) {
        (void)path, (void)value, (void)error;
        return false;
    }

    // Engine timer: calls the reflected operation `op` (no arguments) after
    // `seconds` of scaled game time. Never cancelled; dies with the component.
    void invoke(std::string_view op, float seconds);

    // Routines (C++20 coroutines) by name. Starting a name that runs stops it first.
    // The routine runs at once up to its first wait.
    void startRoutine(std::string_view name, Routine&& routine);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    bool isRoutineRunning(std::string_view name) const;

    // Engine bookkeeping (not for game code).
    struct Internal;
    std::uint64_t creationIndex() const { return creationIndex_; }

private:
    friend class GameObject;
    friend class Engine;
    friend struct Internal;
    GameObject* owner_ = nullptr;
    std::uint64_t creationIndex_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroyed_ = false;
    bool held_ = false;        // created inside an assembly scope, lifecycle not run yet
    std::uint8_t listed_ = 0;  // phase lists that hold an entry for it (Phase bits)
    std::uint8_t wanted_ = 0;  // phases it takes part in now (Phase bits)
};

}  // namespace vx
