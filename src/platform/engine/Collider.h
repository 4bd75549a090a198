#pragma once
// Collider components. A collider takes part in physics while it is enabled and
// its object is active; it follows its object's world position, rotation and
// (lossy) scale. Sizes are in the object's local units, scaled by the object.
// A collider on an object with a RigidBody moves with that body; a collider
// elsewhere is static, or kinematic once its transform has moved.
//
// Sizes that are zero, negative or not finite are clamped to a tiny minimum
// with one error line naming the object (again only after they were fixed and
// went bad once more).

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace vx {

class PhysicsWorld;
class RigidBody;

namespace detail {
struct ColliderEntry;
struct BuiltShape;
}  // namespace detail

class Collider;

// A collider's setting (shape size, centre, trigger flag): reads as the plain
// value; assigning it, in code or through reflection, tells the collider, so
// the physics world looks again at the colliders that changed instead of
// comparing the settings of all of them every step.
template <class V>
class ColliderSetting {
public:
    using Value = V;
    ColliderSetting(Collider& owner, const V& value) : value_(value), owner_(&owner) {}
    ColliderSetting(const ColliderSetting&) = delete;
    ColliderSetting& operator=(const ColliderSetting& other) { return *this = other.value_; }
    ColliderSetting& operator=(const V& value);
    operator const V&() const { return value_; }
    const V& get() const { return value_; }
    friend bool operator==(const ColliderSetting& a, const V& b) { return a.value_ == b; }
    // Reflection wrote the value at the setting's own address.
    static void written(void* setting);

private:
    V value_;  // first: reflection reads and writes the value where the setting is
    Collider* owner_;
};

// Base of every collider; a plain Collider has no shape and touches nothing.
// The console reaches any collider under this name.
class Collider : public Component {
    VX_COMPONENT(Collider)
public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), isTrigger(*this, o.isTrigger), center(*this, o.center) {}
    ~Collider() override;

    ColliderSetting<bool> isTrigger{*this, false};
    ColliderSetting<glm::vec3> center{*this, glm::vec3(0.f)};  // shape centre in the object's local space

    // The body this collider moves with, if any (same object or nearest ancestor).
    RigidBody* attachedRigidbody() const;
    // Registered with the physics world right now.
    bool isInWorld() const { return entry_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- internal (physics world) ----
    // Shape parameters in a fixed-size key; a change rebuilds the shape. The
    // centre is not one: a standalone collider whose centre moves is only moved.
    static constexpr int kMaxParams = 8;
    virtual int shapeParams(float* out) const;
    // Whether shapeParams would write `count` values equal to `key`'s, bit for
    // bit (the physics world asks of every collider every step: no copy).
    virtual bool sameShapeParams(const float* key, int count) const;
    // Builds the Bullet shape with the object's scale baked in. Leaves out.shape
    // empty for a collider with nothing to collide; sets out.problem when a
    // size had to be clamped.
    virtual void buildShape(detail::BuiltShape& out, const glm::vec3& scale) const;
    // Static geometry only: never part of a rigid body's compound shape.
    virtual bool staticOnly() const { return false; }
    // Whether every change of its shape comes through a ColliderSetting (a
    // mesh's corners are edited in place: its settings are compared every step).
    virtual bool announcesChanges() const { return true; }
    // A setting was assigned (ColliderSetting).
    void settingChanged();

private:
    friend class PhysicsWorld;
    friend struct detail::ColliderEntry;
    detail::ColliderEntry* entry_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    int ignoreCount_ = 0;  // pairs in the world's ignore list that name this collider
    bool problemLogged_ = false;
};

class BoxCollider final : public Collider {
    VX_COMPONENT(BoxCollider)
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& o) : Collider(o), size(*this, o.size) {}
    ColliderSetting<glm::vec3> size{*this, glm::vec3(1.f)};  // full edge lengths, local units

    int shapeParams(float* out) const override;
    bool sameShapeParams(const float* key, int count) const override;
    void buildShape(detail::BuiltShape& out, const glm::vec3& scale) const override;
};

class SphereCollider final : public Collider {
    VX_COMPONENT(SphereCollider)
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider& o) : Collider(o), radius(*this, o.radius) {}
    ColliderSetting<float> radius{*this, 0.5f};  // scaled by the largest scale component

    int shapeParams(float* out) const override;
    bool sameShapeParams(const float* key, int count) const override;
    void buildShape(detail::BuiltShape& out, const glm::vec3& scale) const override;
};

class CapsuleCollider final : public Collider {
    VX_COMPONENT(CapsuleCollider)
public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider& o)
        : Collider(o), radius(*this, o.radius), height(*this, o.height), direction(*this, o.direction) {}
    ColliderSetting<float> radius{*this, 0.5f};
    ColliderSetting<float> height{*this, 2.f};  // end to end, caps included
    ColliderSetting<int> direction{*this, 1};   // axis of the height: 0 = X, 1 = Y, 2 = Z

    int shapeParams(float* out) const override;
    bool sameShapeParams(const float* key, int count) const override;
    void buildShape(detail::BuiltShape& out, const glm::vec3& scale) const override;
};

// Static triangle mesh (level geometry). Not allowed in a rigid body: on an
// object with one it stays a separate collider that follows the object.
class MeshCollider final : public Collider {
    VX_COMPONENT(MeshCollider)
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& o) : Collider(o), triangles(o.triangles), version_(o.version_) {}
    // Triangle list, three local-space corners per triangle. After editing
    // corners in place (same count) call markChanged().
    std::vector<glm::vec3> triangles;

    // Replaces the list from indexed geometry; out-of-range indices are skipped
    // with one error line.
    void setMesh(std::span<const glm::vec3> vertices, std::span<const int> indices);
    void markChanged() { ++version_; }

    int shapeParams(float* out) const override;
    void buildShape(detail::BuiltShape& out, const glm::vec3& scale) const override;
    bool staticOnly() const override { return true; }
    bool announcesChanges() const override { return false; }

private:
    std::uint32_t version_ = 0;
};

template <class V>
ColliderSetting<V>& ColliderSetting<V>::operator=(const V& value) {
    // The same bits again (a rig placing its zones every frame) change nothing.
    if (std::memcmp(&value_, &value, sizeof(V)) == 0) return *this;
    value_ = value;
    owner_->settingChanged();
    return *this;
}

template <class V>
void ColliderSetting<V>::written(void* setting) {
    static_cast<ColliderSetting*>(setting)->owner_->settingChanged();
}

}  // namespace vx
