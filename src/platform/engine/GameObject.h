#pragma once
// Scene objects: a name, tag, layer, active flag, a Transform and components.
// Created by the engine (Engine::createObject / instantiate) and owned by it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace vx {

class GameObject final : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::string tag = "Untagged";
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; other values are clamped with an error line
    // Counts the layer changes of all objects (the physics world looks at its
    // colliders' layers again only after one).
    static std::uint64_t layerChanges() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    GameObject* parent() const;
    void setParent(GameObject* p, bool worldPositionStays = true);

    // Templates are inert: no lifecycle calls, not found by name or tag searches.
    bool isTemplate() const { return template_; }
    // Kept across scene loads (only meaningful on a root object).
    bool survivesLoad() const { return survivesLoad_; }
    // True once a destroy has been applied (the end of the frame that asked for it,
    // or its delay); until then the object takes part as usual.
    bool isDestroyed() const { return destroyed_; }

    template <class T>
    T* addComponent() {
        auto c = std::make_unique<T>();
        return static_cast<T*>(adoptComponent(std::move(c)));
    }
    Component* addComponent(const TypeInfo& type) { return type.create(*this); }
    template <class T>
    T* getComponent() const {
        // A final type with its own reflection is matched by its type record,
        // without a dynamic_cast.
        if constexpr (std::is_final_v<T> &&
                      std::is_same_v<decltype(&T::cloneInto), Component* (T::*)(GameObject&) const>) {
            const TypeInfo* type = &T::staticType();
            const std::size_t n = components_.size();
            for (std::size_t i = 0; i < n; ++i)
                if (typeAt(i) == type && !components_[i]->destroyed_)
                    return static_cast<T*>(components_[i].get());
        } else {
            for (auto& c : components_)
                if (auto* p = dynamic_cast<T*>(c.get()); p && !c->destroyed_) return p;
        }
        return nullptr;
    }
    Component* getComponent(const TypeInfo& type) const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (T* c = getComponent<T>(); c && (includeInactive || activeInHierarchy_)) return c;
        for (Transform* ch : transform_->children()) {
            GameObject& g = ch->gameObject();
            if (!includeInactive && !g.activeInHierarchy()) continue;
            if (T* c = g.getComponentInChildren<T>(includeInactive)) return c;
        }
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !c->destroyed_) out.push_back(p);
        for (Transform* ch : transform_->children())
            ch->gameObject().getComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Takes ownership of a component made elsewhere (cloning, reflection).
    Component* adoptComponent(std::unique_ptr<Component> c);

private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    void refreshActiveInHierarchy(bool parentActive);
    // Removes the component at `i` from the list and hands it over.
    std::unique_ptr<Component> takeComponent(std::size_t i);
    const TypeInfo* typeAt(std::size_t i) const {
        return i < kTypeSlots ? types_[i] : &components_[i]->type();
    }

    std::string name_;
    int layer_ = 0;
    static inline std::uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool survivesLoad_ = false;
    bool destroyed_ = false;
    bool inAssembly_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    // The types of the first components, beside the list: a search by type
    // reads only the component it finds, not each one it passes (in a scene
    // of thousands of characters every one of those is a cache miss).
    static constexpr std::size_t kTypeSlots = 12;
    std::array<const TypeInfo*, kTypeSlots> types_{};
};

}  // namespace vx
