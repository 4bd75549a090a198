#pragma once
// Bullet-side bookkeeping shared by the physics sources (Physics*.cpp,
// Collider.cpp, RigidBody.cpp). Not for game code: it pulls in Bullet.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/Physics.h"
#include "platform/engine/RigidBody.h"
#include "platform/engine/Transform.h"

namespace vx::detail {

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Smallest size a collider dimension is clamped to.
constexpr float kMinExtent = 1e-4f;
constexpr float kMinMass = 1e-4f;
// Contacts shallower than this do not count as a trigger overlap, so a volume
// resting exactly on a floor does not report the floor.
constexpr float kTriggerSlop = 1e-4f;
// A trigger that moved farther than this in one step was teleported, not swept.
constexpr float kMaxTriggerSweep = 20.f;
// Default surface: friction 0.6, no bounce.
constexpr float kFriction = 0.6f;
// New colliders in one sync from which their broadphase pairs are found together.
constexpr std::size_t kBulkInsert = 256;
inline glm::vec3 safeCenter(const glm::vec3& c) {
    return finite(c) ? c : glm::vec3(0.f);
}
// Bullet's default margin, reduced for small shapes so it never exceeds them.
constexpr float kDefaultMargin = 0.04f;

// What a shape builder produces: the shape and, for meshes, the triangle data
// that the shape points into.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::string problem;    // set when a size was clamped or data was skipped
    float minExtent = 0.f;  // smallest half extent (for CCD and trigger sweeps)
};

// The local poses of a transform and its ancestors, as last seen. Comparing
// them is far cheaper than building world matrices. Kept inside its entry for
// the usual depths (no second block to fetch every step), longer chains go on.
class PoseSnapshot {
public:
    bool matches(const Transform& t) const {
        std::size_t i = 0;
        for (const Transform* p = &t; p; p = p->parent(), ++i) {
            if (i >= count_) return false;
            const Link& l = link(i);
            if (l.t != p || l.p != p->localPosition || l.r != p->localRotation || l.s != p->localScale)
                return false;
        }
        return i == count_;
    }
    void capture(const Transform& t) {
        reset();
        for (const Transform* p = &t; p; p = p->parent()) {
            const Link l{p, p->localPosition, p->localRotation, p->localScale};
            if (count_ < kInline)
                inline_[count_] = l;
            else
                more_.push_back(l);
            ++count_;
        }
    }
    void reset() {
        count_ = 0;
        more_.clear();
    }
    // Room for a chain of `depth` transforms, made when the watch starts so
    // the first capture in a step allocates nothing.
    void reserve(std::size_t depth) {
        if (depth > kInline) more_.reserve(depth - kInline);
    }

private:
    struct Link {
        const Transform* t;
        glm::vec3 p;
        glm::quat r;
        glm::vec3 s;
    };
    static constexpr std::size_t kInline = 5;
    const Link& link(std::size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
    std::array<Link, kInline> inline_{};
    std::vector<Link> more_;
    std::size_t count_ = 0;
};

// Who a Bullet collision object belongs to (its user pointer).
struct Owner {
    enum class Kind : std::uint8_t { Collider, Body };
    explicit Owner(Kind k) : kind(k) {}
    Kind kind;
    bool dynamic = false;   // a non-kinematic rigid body
    bool trigger = false;   // reports overlaps, no contacts
    bool queryable = true;  // seen by casts and overlap queries
    // World version of its last change of pose or shape (the trigger pass
    // re-tests only pairs with a side changed since it last tested them).
    std::uint64_t changed = 0;
};

struct BodyEntry;
struct ColliderEntry;

// The physics world's watch of one transform: the colliders and the body that
// sit on its object. Logged by the transform when its world pose changes.
struct TransformWatch : Transform::MoveWatch {
    ColliderEntry* colliders = nullptr;  // list through ColliderEntry::nextOnWatch
    BodyEntry* body = nullptr;
};

// What one trigger may be touching: another collision object whose box
// overlaps the trigger's in the broadphase, and what the last test found.
struct TriggerHit {
    std::uint64_t order;  // creation index of the collider touched
    Ref<Collider> collider;
    bool trigger;
};
struct TriggerCandidate {
    Owner* other = nullptr;
    std::uint64_t tested = 0;  // world version of the last test; 0: never tested
    std::vector<TriggerHit> hits;
};

struct ColliderEntry : Owner {
    ColliderEntry() : Owner(Kind::Collider) {}
    // What every step compares (settingsHold) first, in the entry's first two cache lines.
    Collider* collider = nullptr;
    std::array<float, Collider::kMaxParams> params{};
    int paramCount = -1;
    glm::vec3 center{0.f};  // the collider's centre when last placed
    int layer = 0;
    bool wantTrigger = false;
    glm::vec3 scale{1.f};
    std::uint64_t order = 0;  // creation index of the component
    std::size_t index = 0;    // position in the world's collider list
    BuiltShape built;
    // Standalone collision object; null while the collider is part of a body
    // or has no shape.
    std::unique_ptr<btCollisionObject> object;
    BodyEntry* body = nullptr;  // compound this collider is part of
    int childIndex = -1;
    PoseSnapshot pose;
    TransformWatch* watch = nullptr;
    ColliderEntry* nextOnWatch = nullptr;
    bool moved = false;           // has moved since it was added: kinematic from then on
    bool boxCurrent = false;      // the broadphase holds the box of the object's present pose
    bool awake = false;           // in the world's awake list
    bool pendingInsert = false;   // built and placed, waiting for a bulk insertion (flushInserts)
    std::uint64_t movedStep = 0;  // step count when it last moved
    bool poseProblemLogged = false;
    bool announced = true;        // its collider announces every change of its settings
    bool settingsListed = false;  // in the world's changedSettings
    // Trigger state: the objects its box overlaps, what it touches (by creation
    // index, sorted), and the pose at its previous pass (for sweeps).
    std::vector<TriggerCandidate> candidates;  // the first candidateCount are live; the rest keep storage
    std::size_t candidateCount = 0;
    std::vector<TriggerHit> hits;
    std::uint64_t passed = 0;  // world version at its last evaluation
    bool candidatesChanged = false;
    bool sweptHits = false;  // `hits` holds what a sweep passed through: evaluate again
    btTransform lastPose;
    bool hasLastPose = false;
};

struct BodyEntry : Owner {
    BodyEntry() : Owner(Kind::Body) {}
    RigidBody* rb = nullptr;
    std::uint64_t order = 0;
    std::size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body without solid colliders
    std::vector<ColliderEntry*> parts;
    bool shapeDirty = true;
    PoseSnapshot pose;
    TransformWatch* watch = nullptr;
    float mass = 1.f;
    bool kinematic = false;
    bool gravity = true;
    int layer = 0;
    bool inWorld = false;
    bool poseProblemLogged = false;
};

// Bullet's dynamics world, but a step does not measure again the box of a
// standalone collider that the broadphase already holds for its present pose
// (moved colliders are placed, box and all, by the sync just before the step,
// and stay awake a step after). Such a box's setAabb would change nothing but
// the proxy's place in its stage list and a counter, and that is what is done
// instead, so the broadphase ends the same to the last link.
// Bullet's island pass walks every collision object twice a step, mostly to
// give the static ones their "no island" tags again; this one walks the bodies
// only (standalone colliders are static or kinematic, and keep those tags) and
// numbers the movable ones in the world's order, as Bullet does.
struct IslandPass final : btSimulationIslandManager {
    PhysicsWorld::Impl* owner = nullptr;
    std::vector<btCollisionObject*> movable;  // this step's non-static bodies, world order
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;
};

struct StepWorld final : btDiscreteDynamicsWorld {
    StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
              btCollisionConfiguration* config);
    void updateAabbs() override;
    void updateBox(btDbvtBroadphase& bp, btCollisionObject* o);
    PhysicsWorld::Impl* owner = nullptr;     // whose awake list and bodies are the active objects
    std::vector<btCollisionObject*> active;  // scratch of updateAabbs
    IslandPass islands;
};

// Broadphase pair filter: layers, ignore pairs, and only pairs that involve a
// dynamic body or a trigger. Trigger pairs are the trigger pass's candidates;
// Bullet's own narrowphase skips them.
struct PairFilter final : btOverlapFilterCallback {
    PhysicsWorld::Impl* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Told by the pair cache when boxes start and stop overlapping: keeps the
// triggers' candidate lists.
struct TriggerPairs final : btOverlappingPairCallback {
    PhysicsWorld::Impl* world = nullptr;
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
};

// What btDbvtBroadphase::setAabb does with the box a proxy already has: the
// proxy moves to the front of the current stage's list and the update is counted.
void restage(btDbvtBroadphase& bp, btDbvtProxy* proxy);

// Logs a collider problem once until the collider is healthy again.
void reportColliderProblem(Collider& c, const std::string& problem, bool& logged);
// Routes Bullet's allocations through free lists that keep freed small blocks
// (PhysicsMemory.cpp). Idempotent; the first world installs it.
void useBulletPool();

}  // namespace vx::detail

namespace vx {

using detail::BodyEntry;
using detail::ColliderEntry;
using detail::Owner;

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();
    PhysicsWorld* self = nullptr;

    // Bullet
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::StepWorld world{&dispatcher, &broadphase, &solver, &config};
    detail::PairFilter filter;
    detail::TriggerPairs triggerPairs;

    // Transforms watched for moves; `moved` is their log (see Transform::MoveWatch).
    std::vector<std::unique_ptr<detail::TransformWatch>> watchPool;
    std::vector<detail::TransformWatch*> freeWatches;
    std::vector<Transform::MoveWatch*> moved;
    // Entries of removed colliders, kept for the next ones: a wave's copies
    // take theirs from here instead of the heap.
    std::vector<std::unique_ptr<ColliderEntry>> spareEntries;
    // Bumped on every change the trigger pass may need to see.
    std::uint64_t version = 1;
    std::uint64_t globalChange = 1;  // version of the last change that affects every pair
    bool pairsDirty = false;         // some trigger's hits changed: rebuild `pairs`
    std::uint64_t poseSyncs = 0;
    std::uint64_t shapeBuilds = 0;
    std::uint64_t pairTests = 0;
    std::uint64_t steps = 0;
    std::size_t addedSinceSync = 0;  // colliders registered since the last sync
    // A sync with many new colliders holds their insertion into Bullet's world
    // back, so their broadphase tree is built once instead of leaf by leaf.
    bool holdInserts = false;
    std::vector<ColliderEntry*> pendingInserts;
    std::vector<btDbvtNode*> leafScratch;
    std::vector<std::pair<btVector3, btDbvtNode*>> centreScratch;
    std::vector<ColliderEntry*> awake;  // moved colliders Bullet keeps active
    // Colliders whose settings were assigned (or that are new) since the last
    // sync, and those that cannot announce their changes (meshes).
    std::vector<ColliderEntry*> changedSettings;
    std::vector<ColliderEntry*> polledSettings;

    // Registered parts, creation order once sorted.
    std::vector<ColliderEntry*> colliders;
    std::vector<BodyEntry*> bodies;
    std::vector<ColliderEntry*> triggers;  // subset of colliders, rebuilt with them
    bool collidersUnsorted = false;
    bool collidersHoles = false;
    bool bodiesUnsorted = false;
    bool bodiesHoles = false;
    bool triggersDirty = true;
    bool stale = true;  // transforms may have moved since the last sync

    std::array<std::uint32_t, kLayerCount> matrix;
    bool matrixDirty = false;

    struct IgnorePair {
        Ref<Collider> a, b;
    };
    std::vector<IgnorePair> ignores;

    // Trigger pairs currently overlapping: (trigger side, other side) by creation index.
    struct TriggerPair {
        std::uint64_t a, b;
        Ref<Collider> ra, rb;
        bool operator<(const TriggerPair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const TriggerPair& o) const { return a == o.a && b == o.b; }
    };
    std::vector<TriggerPair> pairs, nextPairs, entered;
    std::vector<ColliderEntry*> scratchHits, contactScratch;
    std::vector<detail::TriggerHit> hitScratch;

    // Query scratch (reused, no allocation once warm).
    struct RawHit {
        ColliderEntry* entry;
        float fraction;  // distance along the ray for ray casts
        btVector3 normal;
    };
    struct RayNode {
        const btDbvtNode* node;
        float enter;
    };
    std::vector<RayNode> rayStack;
    std::vector<RawHit> rawHits;
    std::vector<ColliderEntry*> overlapScratch;
    btSphereShape querySphere{0.5f};
    btCollisionObject queryObject;

    // ---- registration (Physics.cpp) ----
    void watch(ColliderEntry& e);
    void watch(BodyEntry& b);
    void unwatch(ColliderEntry& e);
    void unwatch(BodyEntry& b);
    detail::TransformWatch* watchOf(Transform& t);
    void releaseWatch(detail::TransformWatch* w);
    void addCandidate(ColliderEntry& trigger, Owner& other);
    void removeCandidate(ColliderEntry& trigger, Owner& other);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    ColliderEntry* newEntry();
    void dropEntry(ColliderEntry* e);
    void settingsChanged(ColliderEntry& e);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void detachAll();

    // ---- shapes and objects (PhysicsSync.cpp) ----
    // Rebuilds an entry's shape from its collider; returns false when it has none.
    bool rebuildShape(ColliderEntry& e, const glm::vec3& scale);
    void insertStandalone(ColliderEntry& e);
    // Puts the held colliders into the world in the order they were held
    // (before any other change to the world, so its object order is as if
    // each had gone in at once).
    void flushInserts();
    void removeStandalone(ColliderEntry& e);
    void placeStandalone(ColliderEntry& e, bool updateAabb);
    void rebuildBody(BodyEntry& b);
    void addBodyToWorld(BodyEntry& b);
    void removeBodyFromWorld(BodyEntry& b);
    void joinBody(ColliderEntry& e, BodyEntry& b);
    void leaveBody(ColliderEntry& e);
    void releaseShape(ColliderEntry& e, BodyEntry& b);
    BodyEntry* bodyFor(const Collider& c) const;
    int groupOf(int layer) const { return static_cast<int>(layerBit(layer)); }
    int maskOf(int layer) const { return static_cast<int>(matrix[static_cast<std::size_t>(layer)]); }
    void compact();
    // Settings (shape values, trigger flag, layer, body values) of every
    // collider and body, then the poses of those whose transforms moved.
    void sync();
    // Only the poses of the colliders and bodies whose transforms moved.
    void syncMoves();
    // Whether a collider's settings are as last synced (syncSettings has nothing
    // to do); its layer is compared only when `layers` is set.
    static bool settingsHold(const ColliderEntry& e, bool layers);
    std::uint64_t layersSeen = ~std::uint64_t{0};  // GameObject::layerChanges() at the last sync
    void syncSettings(ColliderEntry& e);
    void syncPose(ColliderEntry& e);
    void syncSettings(BodyEntry& b);
    void syncPose(BodyEntry& b);
    void makeKinematic(ColliderEntry& e);
    void wake(ColliderEntry& e);
    void sleepResting();
    void applyMatrix();
    void prepareQuery() {
        if (stale || matrixDirty)
            sync();
        else if (!moved.empty())
            syncMoves();
    }
    void changedEverything() { globalChange = ++version; }

    // ---- step (PhysicsStep.cpp) ----
    void step(float dt);
    void writeBack();
    void triggerPass();
    bool evaluateTrigger(ColliderEntry& t);
    void testCandidate(ColliderEntry& t, detail::TriggerCandidate& c);
    void dropHits(ColliderEntry& t);
    void rebuildPairs();
    void dispatchEntered();
    bool pairAllowed(const ColliderEntry& trigger, const Owner& other,
                     const ColliderEntry* otherCollider) const;

    // ---- helpers ----
    bool ignored(const Collider& a, const Collider& b) const;
    bool ownersIgnored(const Owner& a, const Owner& b) const;
    // The collider a Bullet hit refers to (child index for compounds, -1 if unknown).
    ColliderEntry* colliderOf(const btCollisionObject* o, int child) const;
    static Owner* ownerOf(const btCollisionObject* o) {
        return o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
    }
    bool usable(const ColliderEntry& e) const;
};

}  // namespace vx
