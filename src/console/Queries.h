#pragma once
// Scene queries of the console (QueryRoots.cpp): objects by tag, layer or
// component type, and what a ray would hit. Used by the `find` and `ray`
// commands and the `scene.find` and `ray` path roots. Main thread.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "console/Roots.h"

namespace vx::console {

inline constexpr float kMaxRayDistance = 2000.f;  // metres

struct RayAnswer {
    bool hit = false;
    std::string object;  // name of the hit collider's object
    glm::vec3 point{0.f};
    float distance = 0.f;
    std::string tag;
    int layer = 0;
};
// "NAME at (x, y, z) distance D tag T layer L", or "none".
std::string rayAnswerText(const RayAnswer& a);

// Names of the active scene objects (templates excluded) whose tag is `value`
// (kind "tag"), whose layer is `value` ("layer") or that carry a component of
// type `value` ("type"), in creation order. False with `error` for a bad kind,
// layer or type.
bool findObjects(GameRuntime& rt, std::string_view kind, std::string_view value,
                 std::vector<std::string>& out, std::string& error);
// Casts a ray on the layers the player's shots use (all but 2, 5 and 8).
bool castRay(const glm::vec3& from, const glm::vec3& direction, float maxDistance, RayAnswer& out,
             std::string& error);
// The player's view: its camera position and forward direction.
bool viewRay(glm::vec3& from, glm::vec3& direction, std::string& error);

// `scene.find.KIND.VALUE` and `ray.view[.FIELD]`.
RootResult resolveQueryRoot(GameRuntime& runtime, std::string_view root, std::string_view rest, Node& out,
                            std::string_view& tail, PathError& error);

}  // namespace vx::console
