#pragma once
// Rigid body: makes its object's colliders (the non-trigger ones on the same
// object) move under gravity, forces and contacts. The pose is written back to
// the object's transform after each physics step; moving the transform from
// code teleports the body (keeping its velocity). A kinematic body follows its
// transform and pushes dynamic bodies without being pushed.
// Units: metres, kilograms, seconds; angles in radians for angular velocity.
// Fast small bodies use continuous collision against solid colliders.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace vx {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

enum class ForceMode : int {
    Force,           // newtons, applied over the next step
    Impulse,         // newton-seconds, applied at once
    VelocityChange,  // metres per second, at once, mass ignored
    Acceleration,    // metres per second squared, over the next step, mass ignored
};
const std::vector<std::string>& vxEnumNames(ForceMode);

class RigidBody final : public Component {
    VX_COMPONENT(RigidBody)
public:
    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    float mass = 1.f;  // kg; values <= 0 or not finite are clamped with an error line
    bool useGravity = true;
    bool isKinematic = false;
    float drag = 0.f;  // linear: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    float maxAngularVelocity = 7.f;  // rad/s, applied after each step and each torque

    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& w);
    // World position of the body: its object's (the pose of record between steps).
    glm::vec3 position() const;

    // World-space force through the centre of mass (the object's origin).
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // World-space force at a world point: adds the matching torque.
    void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Torque in the object's local axes.
    void addRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    friend struct detail::BodyEntry;
    // Held while the body is not in the world, and carried across re-enables.
    glm::vec3 velocity_{0.f};
    glm::vec3 angularVelocity_{0.f};
    glm::vec3 pendingForce_{0.f};   // world, applied at the next step
    glm::vec3 pendingTorque_{0.f};  // world
    detail::BodyEntry* entry_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    bool problemLogged_ = false;
};

}  // namespace vx
