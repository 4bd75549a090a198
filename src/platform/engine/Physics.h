#pragma once
// The physics world (Bullet underneath): colliders on 32 layers, rigid bodies,
// trigger volumes and scene queries. One per Engine, made on first use:
//     PhysicsWorld& w = PhysicsWorld::get();
//
// Timing: the engine calls fixedStep(dt) once per fixed step with the current
// fixed delta; the world then copies moved transforms in, steps Bullet once by
// dt, writes rigid-body poses back to their transforms and dispatches trigger
// entries. Main thread only.
//
// Transform sync: colliders follow their object's world pose. A transform tells
// the world when its pose (or an ancestor's) changes, so only moved colliders
// and bodies are re-synced: before each step and before every query. Shape
// values (sizes, centre, trigger flag, layer) are plain fields and are compared
// before each step and before the first query after a frame boundary or a step
// (a few float compares per collider); a shape changed between two queries of
// the same phase is seen after syncTransforms().
//
// Triggers: a collider with isTrigger reports overlaps instead of colliding. On
// the step where a collider starts overlapping a trigger, every enabled
// component of the trigger's object gets onTriggerEnter(other), then every
// enabled component of the other object gets onTriggerEnter(trigger). Two
// triggers report each other only when one of them has a RigidBody. A pair
// fires again after it has stopped overlapping for a step. Entries are
// dispatched after the step in creation order of (trigger, other). Overlaps
// are tested only between a trigger and what its box overlaps, and only when
// one of the two moved or changed since they were last tested, so volumes at
// rest on static ground cost nothing per step. A moving
// trigger also sweeps its shape from its last pose, so a fast projectile that
// passes through a thin collider within one step still reports it (a move of
// more than 20 units in one step is taken as a teleport and not swept).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace vx {

class Collider;
class RigidBody;
class GameObject;

constexpr std::uint32_t kAllLayers = 0xffffffffu;
constexpr int kLayerCount = 32;
// Longest query distance; larger (or infinite) distances are cut to this.
constexpr float kMaxQueryDistance = 100000.f;

// Mask with the bit of one layer (0..31); 0 for layers out of range.
constexpr std::uint32_t layerBit(int layer) {
    return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u;
}

// Whether a query reports trigger colliders. UseGlobal follows
// PhysicsWorld::queriesHitTriggers.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

// One hit of a cast. The references are weak: they read null once the hit's
// collider, object or body is gone.
struct RaycastHit {
    glm::vec3 point{0.f};   // world position of the hit
    glm::vec3 normal{0.f};  // unit surface normal at the hit, world space
    float distance = 0.f;   // along the cast from its origin, world units
    Ref<Collider> collider;
    Ref<GameObject> object;    // the collider's object ("node")
    std::string tag;           // the object's tag at the time of the hit
    int layer = 0;             // the object's layer at the time of the hit
    Ref<RigidBody> rigidbody;  // on the collider's object or its nearest ancestor
    bool isTrigger = false;
};

class PhysicsWorld final : public EngineService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current Engine's world (created on first use).
    static PhysicsWorld& get();

    // ---- engine service ----
    void frameBegin() override;
    void fixedStep(float dt) override;
    void frameEnd() override;
    void sceneUnloading() override;

    // ---- settings ----
    void setGravity(const glm::vec3& g);  // world units / s^2, default (0, -9.81, 0)
    glm::vec3 gravity() const;
    // Layer collision matrix, symmetric, all pairs collide by default. Applies
    // to contacts, triggers and the layers a trigger sees; queries use their own mask.
    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    std::uint32_t layerCollisionMask(int layer) const;
    // Default for queries with QueryTriggers::UseGlobal.
    bool queriesHitTriggers = true;

    // Stops (or restores) contacts and trigger reports between two colliders.
    // Kept until undone or until either collider is destroyed.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool isIgnoringCollision(const Collider& a, const Collider& b) const;

    // ---- queries ----
    // Degenerate input (non-finite origin or direction, zero direction,
    // maxDistance <= 0 or NaN, radius <= 0 for sphere casts) hits nothing.
    // Colliders of objects scheduled for destruction are not reported.

    // Nearest hit along a ray; `direction` need not be unit length.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 float maxDistance = kMaxQueryDistance, std::uint32_t layerMask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every hit along a ray (one per collider), nearest first, written into `out`
    // (cleared first; reuse the vector to avoid allocation). Returns the count.
    int raycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& out,
                   float maxDistance = kMaxQueryDistance, std::uint32_t layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Nearest hit of a sphere of `radius` swept along the ray. Colliders that
    // already overlap the sphere at the origin are not reported.
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                    float maxDistance = kMaxQueryDistance, std::uint32_t layerMask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Nearest hit on the segment from `from` to `to`.
    bool linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
                  std::uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Colliders touching or inside a sphere, in creation order, into `out`
    // (cleared first). The pointers are valid until the next destroy is applied.
    int overlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                      std::uint32_t layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::UseGlobal);

    // Re-syncs every collider with its transform now.
    void syncTransforms();

    // ---- diagnostics ----
    std::size_t colliderCount() const;  // registered colliders
    std::size_t bodyCount() const;      // registered rigid bodies
    std::size_t trackedTriggerPairs() const;
    // Cumulative counts of the world's work: collider and body poses looked at
    // because their transforms moved, trigger pair tests, and collider shapes built.
    std::uint64_t poseSyncs() const;
    std::uint64_t triggerPairTests() const;
    std::uint64_t shapeBuilds() const;

    // ---- internal: called by Collider and RigidBody ----
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    // One of the collider's settings was assigned: compared at the next sync.
    void colliderSettingChanged(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx
