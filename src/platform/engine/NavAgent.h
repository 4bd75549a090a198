#pragma once
// A character that walks on the scene's navigation mesh. While enabled on an
// active object and a mesh exists, it is a member of the NavigationWorld's crowd,
// which moves it towards its destination after each frame's updates (scaled game
// time: nothing moves while the time scale is 0) and turns it to face where it
// walks. Without a mesh it keeps its settings and destination and joins the next
// mesh that is built. Main thread only.

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace vx {

class NavAgent final : public Component {
    VX_COMPONENT(NavAgent)
public:
    NavAgent() = default;
    // Copies the settings and the stopped flag; not the path or crowd membership.
    NavAgent(const NavAgent& other);

    // Maximum walking speed, metres per second. Applies at once.
    float speed() const { return speed_; }
    void setSpeed(float metresPerSecond);
    // Metres per second squared.
    float acceleration() const { return acceleration_; }
    void setAcceleration(float v);
    // Turning rate towards the walking direction, degrees per second.
    float angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(float degreesPerSecond);
    // The agent stops once it is this close to its destination (metres).
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float metres);
    // Body size used for steering around other agents (metres).
    float radius() const { return radius_; }
    void setRadius(float metres);
    float height() const { return height_; }
    void setHeight(float metres);

    // Where the agent walks (world space). The agent walks to the nearest point
    // of the mesh. Returns false when the point is off the mesh (or there is no
    // mesh yet); the request is kept and retried when a mesh is built. Until a
    // destination is set this reads the agent's own position.
    bool setDestination(const glm::vec3& worldPosition);
    glm::vec3 destination() const;
    // While stopped the agent stands still but keeps its destination; clearing
    // the flag walks on.
    bool isStopped() const { return stopped_; }
    void setIsStopped(bool stopped);
    void stop() { setIsStopped(true); }
    void resume() { setIsStopped(false); }
    // Forgets the destination; the agent stands.
    void resetPath();
    // Moves the agent to a point (snapped onto the mesh) without walking. False
    // when the point is off the mesh; the transform is moved anyway.
    bool warp(const glm::vec3& worldPosition);

    // Walking distance left to the destination along the path (metres); 0 when
    // there is no destination.
    float remainingDistance() const;
    // True while the agent has a destination it has not reached and a path to it.
    bool hasPath() const;
    // Current velocity on the mesh (metres per second); zero off the crowd.
    glm::vec3 velocity() const;
    // True while the agent is a member of the crowd on a mesh.
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavigationWorld;
    enum class PathState { None, Walking, Arrived, Unreachable };

    float speed_ = 3.5f;
    float acceleration_ = 8.f;
    float angularSpeed_ = 120.f;
    float stoppingDistance_ = 0.f;
    float radius_ = 0.4f;
    float height_ = 2.f;
    bool stopped_ = false;

    glm::vec3 destination_{0.f};
    bool hasDestination_ = false;
    PathState pathState_ = PathState::None;
    int crowdIndex_ = -1;
    bool attached_ = false;
    bool loggedNoMesh_ = false;
    bool loggedOffMesh_ = false;
    glm::vec3 lastWritten_{0.f};  // where the crowd last put the transform
    glm::vec3 meshTarget_{0.f};   // the destination snapped onto the mesh
    bool finalApproach_ = false;  // steering the last stretch by velocity
    // A walker of a large crowd walks its path's next corners by velocity.
    static constexpr int kRouteCorners = 4;
    glm::vec3 route_[kRouteCorners]{};
    glm::vec3 routeFrom_{0.f};  // where it stood when it took the corners
    int routeCount_ = 0;
    int routeAt_ = 0;         // the corner it heads for
    bool routeEnds_ = false;  // the last corner is the goal
    bool cornerWalk_ = false;
    bool crowdWalking_ = false;  // the crowd steers it (it has a target to walk to)
    std::size_t agentSlot_ = 0;  // index in the world's list of registered agents
};

}  // namespace vx
