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
    Transform() = default;
    // Copies the local pose only; the hierarchy is rebuilt by the object copy.
    Transform(const Transform& o)
        : Component(o), localPosition(o.localPosition), localRotation(o.localRotation),
          localScale(o.localScale) {}
    glm::vec3 localPosition{0.f};
    glm::quat localRotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale{1.f};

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

private:
    friend class GameObject;
    friend class Engine;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace vx
