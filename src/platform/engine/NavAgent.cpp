/*
 * Holds an agent's settings and walking request, and passes changes to the NavigationWorld, which
 * does the path finding and moving. Setters store their value first and then notify the world,
 * because the world reads it back from the agent. The world in turn writes the agent's path state
 * and crowd index, which the queries here rely on. Enabling attaches the agent to the world;
 * disabling or destroying detaches it.
 */
#include "platform/engine/NavAgent.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Navigation.h"

namespace vx {

VX_REFLECT(NavAgent) {
    VX_PROPERTY_RW("speed", speed, setSpeed);
    VX_PROPERTY_RW("destination", destination, setDestination);
    VX_PROPERTY_RW("isStopped", isStopped, setIsStopped);
    VX_PROPERTY_RW("acceleration", acceleration, setAcceleration);
    VX_PROPERTY_RW("angularSpeed", angularSpeed, setAngularSpeed);
    VX_PROPERTY_RW("stoppingDistance", stoppingDistance, setStoppingDistance);
    VX_PROPERTY_RW("radius", radius, setRadius);
    VX_PROPERTY_RW("height", height, setHeight);
    VX_PROPERTY("remainingDistance", remainingDistance);
    VX_PROPERTY("hasPath", hasPath);
    VX_PROPERTY("velocity", velocity);
    VX_PROPERTY("isOnNavMesh", isOnNavMesh);
    VX_OP(stop);
    VX_OP(resume);
    VX_OP(resetPath);
    VX_OP(warp);
}

namespace {
// The world when one exists; never creates one (teardown, agents without a mesh).
NavigationWorld* world() {
    return Engine::hasCurrent() ? Engine::current().findService<NavigationWorld>() : nullptr;
}
}  // namespace

// Crowd index, slot and attached flag keep their defaults: a copied attached flag would make
// attach() return early, and the copy would never join the crowd.
NavAgent::NavAgent(const NavAgent& o)
    : Component(o),
      speed_(o.speed_),
      acceleration_(o.acceleration_),
      angularSpeed_(o.angularSpeed_),
      stoppingDistance_(o.stoppingDistance_),
      radius_(o.radius_),
      height_(o.height_),
      stopped_(o.stopped_) {}

void NavAgent::setSpeed(float v) {
    speed_ = std::max(0.f, v);
    if (auto* w = world()) w->parametersChanged(*this);
}
void NavAgent::setAcceleration(float v) {
    acceleration_ = std::max(0.f, v);
    if (auto* w = world()) w->parametersChanged(*this);
}
void NavAgent::setAngularSpeed(float v) {
    // No notification needed: the world reads this, like the stopping distance, afresh when it
    // turns or steers the agent.
    angularSpeed_ = std::max(0.f, v);
}
void NavAgent::setStoppingDistance(float v) {
    stoppingDistance_ = std::max(0.f, v);
}
void NavAgent::setRadius(float v) {
    // The crowd caps its own copy at 1 metre, so after setRadius(3) radius() returns 3 while the
    // crowd steers with 1.
    radius_ = std::max(0.01f, v);
    if (auto* w = world()) w->parametersChanged(*this);
}
void NavAgent::setHeight(float v) {
    height_ = std::max(0.01f, v);
    if (auto* w = world()) w->parametersChanged(*this);
}

bool NavAgent::setDestination(const glm::vec3& p) {
    destination_ = p;
    hasDestination_ = true;
    // Must precede the notification: the world halts an agent that isn't Walking, and may change
    // the state to Unreachable before returning, which the result below picks up.
    pathState_ = PathState::Walking;
    if (auto* w = world()) w->destinationChanged(*this);
    return crowdIndex_ >= 0 && pathState_ == PathState::Walking;
}

glm::vec3 NavAgent::destination() const {
    return hasDestination_ ? destination_ : transform().position();
}

void NavAgent::setIsStopped(bool on) {
    // Repeating the same value would otherwise make a walking agent request its path again.
    if (stopped_ == on) return;
    stopped_ = on;
    if (auto* w = world()) w->stoppedChanged(*this);
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    pathState_ = PathState::None;
    if (auto* w = world()) w->destinationChanged(*this);
}

bool NavAgent::warp(const glm::vec3& p) {
    if (auto* w = world()) return w->warp(*this, p);
    transform().setPosition(p);
    return false;
}

float NavAgent::remainingDistance() const {
    if (!hasDestination_) return 0.f;
    if (auto* w = world()) return w->agentRemainingDistance(*this);
    return glm::distance(transform().position(), destination_);
}

bool NavAgent::hasPath() const {
    // Stopping leaves the state at Walking, so a stopped agent still reports its path.
    return crowdIndex_ >= 0 && hasDestination_ && pathState_ == PathState::Walking;
}

glm::vec3 NavAgent::velocity() const {
    if (auto* w = world()) return w->agentVelocity(*this);
    return glm::vec3(0.f);
}

void NavAgent::onEnable() {
    if (!Engine::hasCurrent()) return;
    Engine::current().service<NavigationWorld>().attach(*this);
}

void NavAgent::onDisable() {
    if (auto* w = world()) w->detach(*this);
}

void NavAgent::onDestroy() {
    // Does nothing if onDisable has already detached the agent.
    if (auto* w = world()) w->detach(*this);
}

}  // namespace vx
