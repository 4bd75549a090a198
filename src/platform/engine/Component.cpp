/*
 * Holds the base behaviour of components: type information, the enabled flag, and timers and
 * routines. The component keeps only its own flags; timers and routines are handed to the current
 * engine with the component as their owner, so those calls need an engine to exist.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace vx {

const TypeInfo& Component::staticType() {
    // Built and registered once, on the first call, and never freed, so references to it stay
    // valid until the program ends.
    static TypeInfo* info = [] {
        auto* i = new TypeInfo();
        i->name = "Component";
        i->isComponent = true;
        i->self = [](Component* c) -> void* { return c; };
        i->isInstance = [](const Component*) { return true; };
        TypeInfo::registerType(i);
        return i;
    }();
    return *info;
}

// The copy has no owner yet, so gameObject() and transform() must not be used until it is
// attached.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already changed here, so isActiveAndEnabled() gives the new state while the
    // engine reacts.
    if (owner_ && Engine::hasCurrent()) Engine::current().componentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() && !owner_->isTemplate();
}

void Component::invoke(std::string_view op, float seconds) {
    // type() is virtual, so operations of the derived type are found. An unknown name is logged
    // and starts no timer.
    const OpInfo* info = type().op(op);
    if (!info) {
        log::error("Trying to Invoke method: " + type().name + "." + std::string(op) +
                   " couldn't be called.");
        return;
    }
    Engine::current().addTimer(this, info, seconds);
}

void Component::startRoutine(std::string_view name, Routine&& routine) {
    Engine::current().startRoutine(this, name, std::move(routine));
}

void Component::stopRoutine(std::string_view name) {
    Engine::current().stopRoutine(this, name);
}

void Component::stopAllRoutines() {
    Engine::current().stopRoutines(this);
}

bool Component::isRoutineRunning(std::string_view name) const {
    return Engine::current().isRoutineRunning(this, name);
}

}  // namespace vx
