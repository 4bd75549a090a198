/*
 * Builds a scene object around its Transform and keeps its component list, the table of component
 * types and the active flags in step. Components enter through adoptComponent and leave through
 * takeComponent, and both must update types_ along with components_, because the typed search
 * trusts the table.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace vx {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    // Room for a character's components without growing one by one.
    components_.reserve(8);
    auto t = std::make_unique<Transform>();
    // The Transform is installed by hand in place 0, without adoptComponent, so the engine gets no
    // componentAdded call for it.
    t->owner_ = this;
    transform_ = t.get();
    types_[0] = &Transform::staticType();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        log::error("Layer " + std::to_string(layer) + " of '" + name_ + "' is outside 0..31");
        layer = layer < 0 ? 0 : 31;
    }
    // Compared after clamping, so a write that ends on the same layer is not counted.
    if (layer != layer_) ++layerChanges_;
    layer_ = layer;
}

GameObject* GameObject::parent() const {
    Transform* p = transform_->parent();
    return p ? &p->gameObject() : nullptr;
}

void GameObject::setParent(GameObject* p, bool worldPositionStays) {
    transform_->setParent(p ? &p->transform() : nullptr, worldPositionStays);
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    GameObject* p = parent();
    bool parentActive = p ? p->activeInHierarchy() : true;
    if (Engine::hasCurrent() && !template_) {
        // The flags of the whole subtree are brought up to date before the engine is told, so its
        // reaction sees the new state.
        refreshActiveInHierarchy(parentActive);
        Engine::current().objectActiveChanged(this);
    } else {
        refreshActiveInHierarchy(parentActive);
    }
}

void GameObject::refreshActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Transform* c : transform_->children()) c->gameObject().refreshActiveInHierarchy(activeInHierarchy_);
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->destroyed_ && type.isInstance && type.isInstance(c.get())) return c.get();
    return nullptr;
}

std::unique_ptr<Component> GameObject::takeComponent(std::size_t i) {
    std::unique_ptr<Component> owned = std::move(components_[i]);
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
    // Shifts the types down with the list. Once 13 components become 12, slot 11 has no cached
    // successor and asks the component itself. Slots past the end keep old values, which
    // getComponent does not read.
    for (std::size_t j = i; j < kTypeSlots && j < components_.size(); ++j)
        types_[j] = j + 1 < kTypeSlots ? types_[j + 1] : &components_[j]->type();
    return owned;
}

Component* GameObject::adoptComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    if (destroyed_) {
        // Refused: never woken, kept only so the caller's pointer stays good until
        // the object's memory goes at the end of the frame.
        log::error("Component " + raw->type().name + " not added to '" + name_ +
                   "': the object is being destroyed");
        raw->destroyed_ = true;
        if (components_.size() < kTypeSlots) types_[components_.size()] = &raw->type();
        components_.push_back(std::move(c));
        return raw;
    }
    // The size before push_back is the index the new component will get.
    if (components_.size() < kTypeSlots) types_[components_.size()] = &raw->type();
    components_.push_back(std::move(c));
    if (Engine::hasCurrent()) Engine::current().componentAdded(raw);
    return raw;
}

}  // namespace vx
