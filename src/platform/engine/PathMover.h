#pragma once
// Waypoint path follower: moves its object through a list of points at `speed`
// metres per second of scaled game time, in its update. The points are the
// `waypoints` transforms when that list has entries, else the world positions in
// `points`. Main thread only.

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace vx {

class PathMover final : public Component {
    VX_COMPONENT(PathMover)
public:
    float speed = 5.f;                      // metres per second (scaled time)
    bool stopped = false;                   // set by Stop(); cleared only by Resume() (or the field)
    bool loop = false;                      // after the last point, go on with the first
    bool faceDirection = true;              // turn (about the vertical) to face the way it moves
    std::vector<Ref<Transform>> waypoints;  // destroyed entries are skipped
    std::vector<glm::vec3> points;

    // New speed, metres per second; does not restart a stopped mover.
    void ChangeSpeed(float value) { speed = value; }
    // Stops where it is; it stays stopped whatever the speed becomes.
    void Stop() { stopped = true; }
    void Resume() { stopped = false; }

    // Index of the point it is heading for.
    int currentWaypoint() const { return index_; }
    // True once a path without `loop` has reached its last point.
    bool finished() const { return finished_; }

    void update() override;

private:
    int pointCount() const;
    bool pointAt(int i, glm::vec3& out) const;
    int index_ = 0;
    bool finished_ = false;
};

}  // namespace vx
