#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Conventions: Y up, left-handed, +Z forward, +X right; Euler angles in degrees
// applied Z, then X, then Y (see MathUtil.h).

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"

namespace vx {

class Transform final : public Component {
    VX_COMPONENT(Transform)
public:
    // One value of the local pose. Reads as the plain value; assigning it tells
    // the transform, so world matrices are cached and recomputed only after a
    // change (of this transform or an ancestor).
    template <class V>
    class Local {
    public:
        Local(const Local&) = delete;
        Local& operator=(const Local& other) { return *this = other.value_; }
        Local& operator=(const V& value) {
            value_ = value;
            owner_.poseChanged();
            return *this;
        }
        operator const V&() const { return value_; }
        const V& get() const { return value_; }
        friend bool operator==(const Local& a, const V& b) { return a.value_ == b; }
        friend V operator*(const Local& a, const V& b) { return a.value_ * b; }

    private:
        friend class Transform;
        Local(Transform& owner, const V& value) : owner_(owner), value_(value) {}
        Transform& owner_;
        V value_;
    };

    // Watch of a transform's moves (the physics world's): the transform puts it
    // in `log` the first time its world pose changes after the watcher last
    // took it out (Transform::takeMoved). Owned by the watcher.
    struct MoveWatch {
        std::vector<MoveWatch*>* log = nullptr;
        Transform* transform = nullptr;  // null once the transform is gone
        bool logged = false;
    };

    Transform() = default;
    // Copies the local pose only; the hierarchy is rebuilt by the object copy.
    Transform(const Transform& o)
        : Component(o),
          localPosition(*this, o.localPosition),
          localRotation(*this, o.localRotation),
          localScale(*this, o.localScale) {}
    ~Transform() override;
    Local<glm::vec3> localPosition{*this, glm::vec3(0.f)};
    Local<glm::quat> localRotation{*this, glm::quat(1.f, 0.f, 0.f, 0.f)};
    Local<glm::vec3> localScale{*this, glm::vec3(1.f)};
    void setLocalPosition(const glm::vec3& p) { localPosition = p; }
    void setLocalRotation(const glm::quat& r) { localRotation = r; }
    void setLocalScale(const glm::vec3& s) { localScale = s; }
    const glm::vec3& getLocalPosition() const { return localPosition; }
    const glm::quat& getLocalRotation() const { return localRotation; }
    const glm::vec3& getLocalScale() const { return localScale; }

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;  // degrees, world
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 transformDirection(const glm::vec3& local) const;

    void lookAt(const glm::vec3& worldTarget, const glm::vec3& up = {0.f, 1.f, 0.f});
    void rotate(const glm::vec3& eulerDegrees);  // in local space

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays is true (default).
    void setParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform* find(std::string_view childName) const;  // direct children, by name
    Transform* root() const;
    bool isChildOf(const Transform* t) const;  // true for t itself too
    int siblingIndex() const;

    // ---- internal: move watches (one watcher per transform) ----
    void setMoveWatch(MoveWatch* watch);
    MoveWatch* moveWatch() const { return watch_; }
    // Called by the watcher as it takes the watch out of its log: brings the
    // cached world rotation up to date, so the next change logs it again.
    void takeMoved() const;

private:
    friend class GameObject;
    friend class Engine;
    // The local pose changed: this transform and its subtree have new world poses.
    void poseChanged();
    void markMoved();
    // Recomputes the cached world values of this transform (and its ancestors) if stale.
    void refresh() const;
    // The world rotation alone (no matrix): rotations need only their chain.
    void refreshRotation() const;
    const glm::mat4& inverseWorld() const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    MoveWatch* watch_ = nullptr;
    // Cached world values. A stale transform has stale descendants: a change marks
    // the subtree down to the first stale transform, and a refresh starts at the
    // root. The world rotation may be brought up to date on its own.
    mutable glm::mat4 world_{1.f};
    mutable glm::mat4 inverseWorld_{1.f};
    mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable glm::vec3 worldScale_{1.f};
    mutable bool stale_ = true;
    mutable bool rotationStale_ = true;  // stale_ and not even the world rotation is known
    mutable bool inverseStale_ = true;
};

}  // namespace vx
