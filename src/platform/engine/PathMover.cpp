/*
 * Moves an object along a list of points at a steady speed. Each update spends one frame's travel
 * distance leg by leg, with index_ naming the point ahead, then writes position and facing once at
 * the end.
 */
#include "platform/engine/PathMover.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace vx {

VX_REFLECT(PathMover) {
    VX_FIELD(speed);
    VX_FIELD(stopped);
    VX_FIELD(loop);
    VX_FIELD(faceDirection);
    VX_FIELD(waypoints);
    VX_FIELD(points);
    VX_PROPERTY("currentWaypoint", currentWaypoint);
    VX_PROPERTY("finished", finished);
    VX_OP(ChangeSpeed);
    VX_OP(Stop);
    VX_OP(Resume);
}

int PathMover::pointCount() const {
    return static_cast<int>(waypoints.empty() ? points.size() : waypoints.size());
}

// Needs i below pointCount(). False means the waypoint's object is gone, and update passes over it
// at no cost in distance.
bool PathMover::pointAt(int i, glm::vec3& out) const {
    if (waypoints.empty()) {
        out = points[static_cast<std::size_t>(i)];
        return true;
    }
    Transform* t = waypoints[static_cast<std::size_t>(i)].get();
    if (!t) return false;
    out = t->position();
    return true;
}

void PathMover::update() {
    if (stopped || finished_ || speed <= 0.f) return;
    const int count = pointCount();
    if (count == 0) return;
    if (index_ >= count) index_ = 0;  // the list shrank
    float step = speed * Time::deltaTime();
    if (step <= 0.f) return;

    Transform& t = transform();
    glm::vec3 pos = t.position();
    glm::vec3 heading(0.f);
    // A fast mover may pass several points in one frame, but never more than one lap.
    for (int guard = count + 1; guard > 0 && step > 0.f; --guard) {
        glm::vec3 target;
        const bool alive = pointAt(index_, target);
        if (alive) {
            const glm::vec3 to = target - pos;
            const float dist = glm::length(to);
            if (dist > 1e-6f) heading = to;
            if (dist > step) {
                pos += to * (step / dist);
                break;
            }
            // The rest of the step goes to the next leg: with step 1 and a point 0.25 away, 0.75
            // is left.
            pos = target;
            step -= dist;
        }
        if (index_ + 1 < count) {
            ++index_;
        } else if (loop) {
            // When looping, coinciding points or dead waypoints use up no distance, so only the
            // guard ends the loop.
            index_ = 0;
        } else {
            finished_ = true;
            break;
        }
    }
    t.setPosition(pos);
    // Yaw only: a straight vertical leg keeps the old rotation. Heading along +X gives 90 degrees,
    // turning local +Z onto it.
    if (faceDirection && heading.x * heading.x + heading.z * heading.z > 1e-12f)
        t.setRotation(glm::angleAxis(std::atan2(heading.x, heading.z), glm::vec3(0.f, 1.f, 0.f)));
}

}  // namespace vx
