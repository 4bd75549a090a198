/*
 * Routes velocity, force and torque calls to the Bullet body while it is in the physics world, and
 * to plain members while it is not. live() makes that choice, so callers need not know whether a
 * body exists yet. Vectors that fail finite() are dropped on entry, and a change to a live body
 * also wakes it. Enabling registers with PhysicsWorld; disabling, destruction and the destructor
 * unregister.
 */
#include "platform/engine/RigidBody.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::finite;
using detail::toBt;
using detail::toGlm;

// The names stand in the order of the ForceMode enumerators, Force at 0 to Acceleration at 3; keep
// both in step.
const std::vector<std::string>& vxEnumNames(ForceMode) {
    static const std::vector<std::string> names{"Force", "Impulse", "VelocityChange", "Acceleration"};
    return names;
}

VX_REFLECT(RigidBody) {
    VX_FIELD(mass);
    VX_FIELD(useGravity);
    VX_FIELD(isKinematic);
    VX_FIELD(drag);
    VX_FIELD(angularDrag);
    VX_FIELD(maxAngularVelocity);
    VX_PROPERTY_RW("velocity", velocity, setVelocity);
    VX_PROPERTY_RW("angularVelocity", angularVelocity, setAngularVelocity);
    VX_PROPERTY("isSleeping", isSleeping);
}

namespace {

// A body can exist without being in the world, so both are tested; null tells the caller to use
// the stored members.
btRigidBody* live(detail::BodyEntry* e) {
    return e && e->body && e->inWorld ? e->body.get() : nullptr;
}

// Keeps the mass usable as a divisor: a finite value below kMinMass, such as -5, becomes kMinMass,
// while NaN or infinity becomes 1.
float safeMass(float m) {
    return std::isfinite(m) && m >= detail::kMinMass ? m : (std::isfinite(m) ? detail::kMinMass : 1.f);
}

// Shortens the spin to the limit and keeps its axis: a speed of 14 with a limit of 7 is multiplied
// by 0.5. A negative or non-finite limit counts as 0 and stops the rotation.
void clampSpin(btRigidBody& b, float maxAngular) {
    const float limit = std::isfinite(maxAngular) ? std::max(maxAngular, 0.f) : 0.f;
    const btVector3 w = b.getAngularVelocity();
    const float len = w.length();
    if (len > limit) b.setAngularVelocity(len > 0.f ? w * (limit / len) : btVector3(0.f, 0.f, 0.f));
}

}  // namespace

// The getters supply the velocities, so a copy of a simulated body takes its current motion.
// entry_, world_ and the pending force and torque keep their defaults, leaving the copy
// unregistered.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass(o.mass),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      drag(o.drag),
      angularDrag(o.angularDrag),
      maxAngularVelocity(o.maxAngularVelocity),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()) {}

RigidBody::~RigidBody() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::onEnable() {
    PhysicsWorld::get().addBody(*this);
}

void RigidBody::onDisable() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::onDestroy() {
    if (world_) world_->removeBody(*this);
}

glm::vec3 RigidBody::velocity() const {
    if (btRigidBody* b = live(entry_)) return toGlm(b->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(const glm::vec3& v) {
    if (!finite(v)) return;
    if (btRigidBody* b = live(entry_)) {
        b->setLinearVelocity(toBt(v));
        // Bullet does not wake a sleeping body when its velocity is set, so without this the new
        // value would wait until something else woke it.
        b->activate(true);
    }
    velocity_ = v;
}

glm::vec3 RigidBody::angularVelocity() const {
    if (btRigidBody* b = live(entry_)) return toGlm(b->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
    if (!finite(w)) return;
    if (btRigidBody* b = live(entry_)) {
        b->setAngularVelocity(toBt(w));
        clampSpin(*b, maxAngularVelocity);
        b->activate(true);
        // Read back after the clamp, so the stored copy matches the body; without a live body w is
        // stored unclamped.
        angularVelocity_ = toGlm(b->getAngularVelocity());
        return;
    }
    angularVelocity_ = w;
}

glm::vec3 RigidBody::position() const {
    return transform().position();
}

void RigidBody::addForce(const glm::vec3& force, ForceMode mode) {
    if (!finite(force) || isKinematic) return;
    const float m = safeMass(mass);
    btRigidBody* b = live(entry_);
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            // Both modes end as a force in newtons: an acceleration of 3 on a mass of 2 becomes 6.
            const glm::vec3 f = mode == ForceMode::Force ? force : force * m;
            if (b)
                b->applyCentralForce(toBt(f));
            else
                pendingForce_ += f;
            break;
        }
        case ForceMode::Impulse:
            if (b)
                b->applyCentralImpulse(toBt(force));
            else
                velocity_ += force / m;
            break;
        case ForceMode::VelocityChange:
            if (b)
                b->setLinearVelocity(b->getLinearVelocity() + toBt(force));
            else
                velocity_ += force;
            break;
    }
    if (b) b->activate(true);
}

void RigidBody::addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    if (!finite(force) || !finite(worldPoint) || isKinematic) return;
    btRigidBody* b = live(entry_);
    if (!b) {
        addForce(force, mode);  // no inertia known yet: the linear part only
        return;
    }
    const float m = safeMass(mass);
    // The transform is the pose of record between steps (it may have been moved).
    const btVector3 rel = toBt(worldPoint - transform().position());
    switch (mode) {
        case ForceMode::Force:
            // Bullet adds the torque rel x force: 10 along Z, applied 1 along X from the origin,
            // gives -10 about Y.
            b->applyForce(toBt(force), rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(toBt(force * m), rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(toBt(force), rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(toBt(force * m), rel);
            break;
    }
    // These two modes change the spin at once; forces and torques only accumulate until the step,
    // so there is nothing to clamp yet.
    if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) clampSpin(*b, maxAngularVelocity);
    b->activate(true);
}

void RigidBody::addTorque(const glm::vec3& torque, ForceMode mode) {
    if (!finite(torque) || isKinematic) return;
    btRigidBody* b = live(entry_);
    if (!b) {
        if (mode == ForceMode::Force)
            pendingTorque_ += torque;
        else if (mode == ForceMode::VelocityChange)
            angularVelocity_ += torque;
        return;
    }
    const btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: I * a, I the world inertia.
            const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
            const btScalar det = inv.determinant();
            // A body that cannot turn about some axis has a zero determinant and no inverse, so
            // the torque is skipped. With 2 on the diagonal, an acceleration of 3 needs a torque
            // of 1.5.
            if (std::abs(det) > 1e-20f) b->applyTorque(inv.inverse() * t);
            break;
        }
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t);
            break;
    }
    if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) clampSpin(*b, maxAngularVelocity);
    b->activate(true);
}

void RigidBody::addRelativeTorque(const glm::vec3& torque, ForceMode mode) {
    if (!finite(torque)) return;
    addTorque(transform().rotation() * torque, mode);
}

bool RigidBody::isSleeping() const {
    btRigidBody* b = live(entry_);
    // Kinematic bodies and bodies outside the world report false.
    return b && !b->isKinematicObject() && b->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wakeUp() {
    if (btRigidBody* b = live(entry_)) b->activate(true);
}

}  // namespace vx
