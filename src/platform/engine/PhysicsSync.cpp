// Shapes, Bullet objects and the transform sync of the physics world.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::finite;
using detail::toBt;
using detail::toGlm;

namespace {

bool worldPose(const Transform& t, glm::vec3& pos, glm::quat& rot) {
    pos = t.position();
    rot = t.rotation();
    if (!finite(pos) || !finite(rot)) return false;
    const float len = glm::length(rot);
    rot = len > 1e-6f ? rot / len : glm::quat(1.f, 0.f, 0.f, 0.f);
    return true;
}

// Bitwise equality (a NaN that stays the same is no change), inline: every
// collider's centre is compared every step, and memcmp of 12 bytes is a call.
bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    std::uint32_t x[3], y[3];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

void logPoseProblem(const Component& c, bool bad, bool& logged) {
    if (!bad) {
        logged = false;
        return;
    }
    if (logged) return;
    logged = true;
    log::error(c.type().name + " on '" + c.gameObject().name() +
               "': world position or rotation not finite, left where it was");
}

}  // namespace

bool PhysicsWorld::Impl::rebuildShape(ColliderEntry& e, const glm::vec3& scale) {
    Collider& c = *e.collider;
    ++shapeBuilds;
    e.params.fill(0.f);
    e.paramCount = c.shapeParams(e.params.data());
    e.center = c.center;
    e.scale = scale;
    c.buildShape(e.built, scale);
    detail::reportColliderProblem(c, e.built.problem, c.problemLogged_);
    if (e.built.shape) e.built.shape->setUserPointer(&e);
    return e.built.shape != nullptr;
}

namespace {
// What btCollisionWorld::updateSingleAabb and btDbvtBroadphase::setAabb do with
// a box that stays inside its proxy's stretched leaf: the proxy keeps the box,
// goes to the front of the current stage's list and the update is counted;
// nothing else changes. False (nothing done) when Bullet has more to do: the
// box leaves its leaf, the proxy is in the fixed set, or the box is too big.
bool moveInsideLeaf(btDbvtBroadphase& bp, btCollisionObject& o) {
    auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    if (!proxy || !proxy->leaf || proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    if (!((hi - lo).length2() < btScalar(1e12))) return false;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    if (!proxy->leaf->volume.Contain(box)) return false;
    if (NotEqual(box, proxy->leaf->volume)) {
        detail::restage(bp, proxy);
        proxy->m_aabbMin = lo;
        proxy->m_aabbMax = hi;
    }
    return true;
}
}  // namespace

void PhysicsWorld::Impl::placeStandalone(ColliderEntry& e, bool updateAabb) {
    glm::vec3 pos;
    glm::quat rot;
    const bool ok = worldPose(e.collider->transform(), pos, rot);
    logPoseProblem(*e.collider, !ok, e.poseProblemLogged);
    if (!ok) return;
    const glm::vec3 origin = pos + rot * (detail::safeCenter(e.collider->center) * e.scale);
    const btTransform tr(toBt(rot), toBt(origin));
    e.object->setWorldTransform(tr);
    e.object->setInterpolationWorldTransform(tr);
    e.boxCurrent = false;
    if (updateAabb && e.object->getBroadphaseHandle()) {
        // A walker's zone mostly stays inside its leaf: done here without two calls into Bullet.
        if (moveInsideLeaf(broadphase, *e.object)) {
            e.boxCurrent = true;
        } else {
            world.updateSingleAabb(e.object.get());
            // Disabled: the box was too big to keep (Bullet gave up on it).
            e.boxCurrent = e.object->getActivationState() != DISABLE_SIMULATION;
        }
    }
    e.changed = ++version;
    if (e.moved) wake(e);
}

// A moved collider is awake (Bullet refreshes its box and it wakes what it
// touches) until a step passes without it moving; at rest it costs Bullet nothing.
void PhysicsWorld::Impl::wake(ColliderEntry& e) {
    e.movedStep = steps;
    if (e.awake || !e.object) return;
    e.awake = true;
    e.object->forceActivationState(ACTIVE_TAG);
    awake.push_back(&e);
}

void PhysicsWorld::Impl::sleepResting() {
    std::erase_if(awake, [this](ColliderEntry* e) {
        if (e->movedStep + 1 >= steps && e->object) return false;  // moved in this step or the last
        e->awake = false;
        if (e->object) e->object->forceActivationState(ISLAND_SLEEPING);
        return true;
    });
}

void PhysicsWorld::Impl::insertStandalone(ColliderEntry& e) {
    if (e.object || e.body || !e.built.shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(e.built.shape.get());
    obj->setUserPointer(static_cast<Owner*>(&e));
    obj->setFriction(detail::kFriction);
    int flags = e.moved ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->forceActivationState(ISLAND_SLEEPING);
    e.object = std::move(obj);
    e.dynamic = false;
    e.queryable = true;
    placeStandalone(e, false);
    if (e.trigger) {
        triggersDirty = true;
        e.candidatesChanged = true;
    }
    if (holdInserts) {
        e.pendingInsert = true;
        pendingInserts.push_back(&e);
        return;
    }
    flushInserts();
    world.addCollisionObject(e.object.get(), groupOf(e.layer), maskOf(e.layer));
}

namespace {

// The tree over a run of leaves: halved at the median of their centres along
// the axis the centres spread most, down to single leaves (ties in creation
// order, so a run always makes the same tree). Its nodes are allocated as
// Bullet allocates its own, and the tree frees them as its own.
btDbvtNode* buildRange(std::pair<btVector3, btDbvtNode*>* items, std::size_t n) {
    if (n == 1) return items[0].second;
    btVector3 lo = items[0].first, hi = lo;
    for (std::size_t i = 1; i < n; ++i) {
        lo.setMin(items[i].first);
        hi.setMax(items[i].first);
    }
    const int axis = (hi - lo).maxAxis();
    const std::size_t half = n / 2;
    std::nth_element(items, items + half, items + n, [axis](const auto& x, const auto& y) {
        return x.first[axis] != y.first[axis] ? x.first[axis] < y.first[axis] : x.second < y.second;
    });
    auto* joint = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    joint->childs[0] = buildRange(items, half);
    joint->childs[1] = buildRange(items + half, n - half);
    joint->childs[0]->parent = joint->childs[1]->parent = joint;
    Merge(joint->childs[0]->volume, joint->childs[1]->volume, joint->volume);
    return joint;
}

// One tree over the loose leaves and the tree's old root. `centred` is scratch.
void rebuildTree(btDbvt& tree, std::vector<btDbvtNode*>& nodes,
                 std::vector<std::pair<btVector3, btDbvtNode*>>& centred) {
    if (tree.m_root) nodes.push_back(tree.m_root);
    if (nodes.empty()) return;
    centred.clear();
    for (btDbvtNode* n : nodes) centred.emplace_back(n->volume.Center(), n);
    tree.m_root = buildRange(centred.data(), centred.size());
    tree.m_root->parent = nullptr;
}

}  // namespace

void PhysicsWorld::Impl::flushInserts() {
    if (pendingInserts.empty()) return;
    // Inserted one by one in creation order, a field of colliders makes a tree
    // hundreds of levels deep, each insertion walking all of them. Each new
    // leaf goes in as a root of its own instead and the tree is built once.
    // Only while pairs are found at the next step: with the tree put aside a
    // new proxy would find none.
    btDbvt& tree = broadphase.m_sets[btDbvtBroadphase::DYNAMIC_SET];
    const bool together = broadphase.m_deferedcollide && pendingInserts.size() >= detail::kBulkInsert;
    leafScratch.clear();
    for (ColliderEntry* e : pendingInserts) {
        e->pendingInsert = false;
        btDbvtNode* root = tree.m_root;
        if (together) tree.m_root = nullptr;
        world.addCollisionObject(e->object.get(), groupOf(e->layer), maskOf(e->layer));
        if (together) {
            leafScratch.push_back(tree.m_root);
            tree.m_root = root;
        }
    }
    pendingInserts.clear();
    if (together) rebuildTree(tree, leafScratch, centreScratch);
}

void PhysicsWorld::Impl::removeStandalone(ColliderEntry& e) {
    if (!e.object) return;
    if (e.awake) {
        std::erase(awake, &e);
        e.awake = false;
    }
    if (e.pendingInsert) {  // never went into the world
        e.pendingInsert = false;
        std::erase(pendingInserts, &e);
    } else {
        flushInserts();
        world.removeCollisionObject(e.object.get());  // its trigger pairs go with it
    }
    e.object.reset();
    e.boxCurrent = false;
    e.candidateCount = 0;
    e.changed = ++version;
    if (e.trigger) triggersDirty = true;
}

void PhysicsWorld::Impl::makeKinematic(ColliderEntry& e) {
    e.moved = true;
    e.boxCurrent = false;
    if (!e.object) return;
    int flags = e.object->getCollisionFlags();
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    e.object->setCollisionFlags(flags);
}

void PhysicsWorld::Impl::joinBody(ColliderEntry& e, BodyEntry& b) {
    e.body = &b;
    e.childIndex = -1;
    b.parts.push_back(&e);
    b.shapeDirty = true;
    stale = true;
}

void PhysicsWorld::Impl::releaseShape(ColliderEntry& e, BodyEntry& b) {
    // Bullet must not keep a pointer to a shape that may be freed next: out of
    // the compound, and the body out of the world until it is rebuilt.
    if (!e.built.shape) return;
    if (b.compound) b.compound->removeChildShape(e.built.shape.get());
    if (b.body && b.body->getCollisionShape() == e.built.shape.get()) removeBodyFromWorld(b);
}

void PhysicsWorld::Impl::leaveBody(ColliderEntry& e) {
    BodyEntry* b = e.body;
    if (!b) return;
    releaseShape(e, *b);
    std::erase(b->parts, &e);
    e.body = nullptr;
    e.childIndex = -1;
    b->shapeDirty = true;
    stale = true;
}

void PhysicsWorld::Impl::addBodyToWorld(BodyEntry& b) {
    if (b.inWorld || !b.body) return;
    flushInserts();
    // While out of the world the component held the velocities (and may have had them set).
    b.body->setLinearVelocity(toBt(finite(b.rb->velocity_) ? b.rb->velocity_ : glm::vec3(0.f)));
    b.body->setAngularVelocity(
        toBt(finite(b.rb->angularVelocity_) ? b.rb->angularVelocity_ : glm::vec3(0.f)));
    world.addRigidBody(b.body.get(), groupOf(b.layer), b.queryable ? maskOf(b.layer) : 0);
    b.inWorld = true;
    b.changed = ++version;
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyEntry& b) {
    if (!b.inWorld) return;
    flushInserts();
    b.rb->velocity_ = toGlm(b.body->getLinearVelocity());
    b.rb->angularVelocity_ = toGlm(b.body->getAngularVelocity());
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::rebuildBody(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    removeBodyFromWorld(b);
    std::sort(b.parts.begin(), b.parts.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->order < y->order; });
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    float minExtent = std::numeric_limits<float>::infinity();
    for (ColliderEntry* p : b.parts) {
        p->childIndex = -1;
        if (!p->built.shape) continue;
        btTransform local;
        local.setIdentity();
        local.setOrigin(toBt(detail::safeCenter(p->collider->center) * p->scale));
        b.compound->addChildShape(local, p->built.shape.get());
        p->childIndex = b.compound->getNumChildShapes() - 1;
        minExtent = std::min(minExtent, p->built.minExtent);
    }
    const bool solid = b.compound->getNumChildShapes() > 0;
    if (!solid && !b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
    btCollisionShape* shape = solid ? static_cast<btCollisionShape*>(b.compound.get()) : b.placeholder.get();
    // Bullet's continuous collision only handles convex body shapes, so a body
    // made of one centred collider uses that collider's shape itself.
    if (solid && b.compound->getNumChildShapes() == 1) {
        const btTransform& local = b.compound->getChildTransform(0);
        btCollisionShape* only = b.compound->getChildShape(0);
        if (local.getOrigin().isZero() && only->isConvex()) shape = only;
    }
    b.mass = rb.mass;
    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.layer = rb.gameObject().layer();
    float mass = rb.mass;
    std::string problem;
    if (!std::isfinite(mass) || mass < detail::kMinMass) {
        problem = "mass " + (std::isfinite(mass) ? std::to_string(mass) : std::string("not finite")) +
                  " clamped to " +
                  (std::isfinite(mass) ? std::to_string(detail::kMinMass) : std::string("1"));
        mass = std::isfinite(mass) ? detail::kMinMass : 1.f;
    }
    if (problem.empty()) {
        rb.problemLogged_ = false;
    } else if (!rb.problemLogged_) {
        rb.problemLogged_ = true;
        log::error("RigidBody on '" + rb.gameObject().name() + "': " + problem);
    }
    const float bulletMass = b.kinematic ? 0.f : mass;
    btVector3 inertia(0.f, 0.f, 0.f);
    if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);

    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(bulletMass, nullptr, shape, inertia);
        info.m_friction = detail::kFriction;
        info.m_restitution = 0.f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(static_cast<Owner*>(&b));
        glm::vec3 pos;
        glm::quat rot;
        if (worldPose(rb.transform(), pos, rot)) {
            const btTransform tr(toBt(rot), toBt(pos));
            b.body->setWorldTransform(tr);
            b.body->setInterpolationWorldTransform(tr);
        }
        b.pose.capture(rb.transform());
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(bulletMass, inertia);
        b.body->updateInertiaTensor();
    }
    // setMassProps marks zero-mass bodies static; kinematic ones must not be.
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.body->setCollisionFlags(flags);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(b.gravity && !b.kinematic ? world.getGravity() : btVector3(0.f, 0.f, 0.f));
    b.body->setDamping(0.f, 0.f);
    b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->setDeactivationTime(0.f);
    if (!b.kinematic && solid && std::isfinite(minExtent)) {
        // Small fast bodies (projectiles) would tunnel through thin walls otherwise.
        b.body->setCcdMotionThreshold(minExtent);
        b.body->setCcdSweptSphereRadius(minExtent * 0.8f);
    } else {
        b.body->setCcdMotionThreshold(0.f);
        b.body->setCcdSweptSphereRadius(0.f);
    }
    b.dynamic = !b.kinematic;
    b.trigger = false;
    b.queryable = solid;
    b.shapeDirty = false;
    addBodyToWorld(b);
}

void PhysicsWorld::Impl::compact() {
    bool changed = false;
    if (collidersHoles) {
        std::erase(colliders, nullptr);
        collidersHoles = false;
        changed = true;
    }
    if (collidersUnsorted) {
        std::stable_sort(colliders.begin(), colliders.end(),
                         [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
        collidersUnsorted = false;
        changed = true;
    }
    if (changed) {
        for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->index = i;
        triggersDirty = true;
    }
    changed = false;
    if (bodiesHoles) {
        std::erase(bodies, nullptr);
        bodiesHoles = false;
        changed = true;
    }
    if (bodiesUnsorted) {
        std::stable_sort(bodies.begin(), bodies.end(),
                         [](const BodyEntry* a, const BodyEntry* b) { return a->order < b->order; });
        bodiesUnsorted = false;
        changed = true;
    }
    if (changed)
        for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->index = i;
    if (triggersDirty) {
        triggers.clear();
        for (ColliderEntry* e : colliders) {
            if (e->trigger && e->object)
                triggers.push_back(e);
            else if (!e->hits.empty())
                dropHits(*e);
        }
        triggersDirty = false;
    }
}

void PhysicsWorld::Impl::applyMatrix() {
    matrixDirty = false;
    changedEverything();
    for (ColliderEntry* e : colliders)
        if (e && e->object && e->object->getBroadphaseHandle())
            e->object->getBroadphaseHandle()->m_collisionFilterMask = maskOf(e->layer);
    // Triggers find their candidates again under the new masks.
    for (ColliderEntry* e : colliders)
        if (e && e->trigger && e->object) {
            removeStandalone(*e);
            insertStandalone(*e);
        }
    // Pairs always involve a body: re-adding bodies drops and re-finds them.
    for (BodyEntry* b : bodies)
        if (b && b->inWorld) {
            removeBodyFromWorld(*b);
            addBodyToWorld(*b);
        }
}

bool PhysicsWorld::Impl::settingsHold(const ColliderEntry& e, bool layers) {
    const Collider& c = *e.collider;
    return c.isTrigger == e.wantTrigger && (!layers || c.gameObject().layer() == e.layer) &&
           c.sameShapeParams(e.params.data(), e.paramCount) && sameBits(c.center, e.center);
}

void PhysicsWorld::Impl::syncSettings(ColliderEntry& e) {
    Collider& c = *e.collider;
    if (c.isTrigger != e.wantTrigger) {
        e.wantTrigger = c.isTrigger;
        leaveBody(e);
        removeStandalone(e);
        e.trigger = e.wantTrigger;
        e.hasLastPose = false;
        if (!e.trigger && !c.staticOnly())
            if (BodyEntry* b = bodyFor(c)) joinBody(e, *b);
        insertStandalone(e);
        triggersDirty = true;
    }
    const int layer = c.gameObject().layer();
    if (layer != e.layer) {
        e.layer = layer;
        if (e.object) {
            removeStandalone(e);
            insertStandalone(e);
        }
    }
    if (c.sameShapeParams(e.params.data(), e.paramCount)) {
        if (sameBits(c.center, e.center)) return;
        // A standalone collider whose centre moved keeps its shape and moves (a
        // character's body zone follows its pose this way). A bad centre is
        // rebuilt so that it is reported; a part of a body rebuilds the compound.
        if (!e.body && e.object && finite(c.center)) {
            e.center = c.center;
            if (!e.moved) makeKinematic(e);
            // Its transform moved as well (a walker's body zone): the pose sync
            // that follows in this pass places it once, box and all.
            if (e.watch && e.watch->logged && e.watch->transform) {
                e.pose.reset();
                return;
            }
            placeStandalone(e, true);
            return;
        }
    }
    // A new shape, placed at the transform's current pose.
    const Transform& t = c.transform();
    e.pose.capture(t);
    if (BodyEntry* b = e.body) {
        releaseShape(e, *b);
        e.childIndex = -1;
        b->shapeDirty = true;
    }
    removeStandalone(e);
    rebuildShape(e, t.lossyScale());
    insertStandalone(e);
}

void PhysicsWorld::Impl::syncPose(ColliderEntry& e) {
    if (e.paramCount < 0) return;  // not built yet: the next settings pass builds and places it
    const Transform& t = e.collider->transform();
    ++poseSyncs;
    if (e.pose.matches(t)) return;
    e.pose.capture(t);
    const glm::vec3 scale = t.lossyScale();
    if (!sameBits(scale, e.scale)) {
        if (BodyEntry* b = e.body) {
            releaseShape(e, *b);
            e.childIndex = -1;
            b->shapeDirty = true;
        }
        removeStandalone(e);
        rebuildShape(e, scale);
        insertStandalone(e);  // placed at the current pose
        return;
    }
    if (e.body || !e.object) return;
    if (!e.moved) makeKinematic(e);
    placeStandalone(e, true);
}

void PhysicsWorld::Impl::syncSettings(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    if (rb.gameObject().layer() != b.layer || std::memcmp(&rb.mass, &b.mass, sizeof(float)) != 0 ||
        rb.isKinematic != b.kinematic)
        b.shapeDirty = true;
    if (b.shapeDirty) rebuildBody(b);
    if (rb.useGravity != b.gravity) {
        b.gravity = rb.useGravity;
        b.body->setGravity(b.gravity && !b.kinematic ? world.getGravity() : btVector3(0.f, 0.f, 0.f));
        b.body->activate(true);
    }
}

void PhysicsWorld::Impl::syncPose(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    const Transform& t = rb.transform();
    ++poseSyncs;
    if (!b.body || b.pose.matches(t)) return;
    b.pose.capture(t);
    glm::vec3 pos;
    glm::quat rot;
    const bool ok = worldPose(t, pos, rot);
    logPoseProblem(rb, !ok, b.poseProblemLogged);
    if (!ok) return;
    const btTransform tr(toBt(rot), toBt(pos));
    // A kinematic body keeps its previous pose as the interpolation pose, so
    // Bullet derives its velocity from the move.
    b.body->setWorldTransform(tr);
    if (!b.kinematic) {
        b.body->setInterpolationWorldTransform(tr);
        b.body->activate(true);
    }
    if (b.inWorld) world.updateSingleAabb(b.body.get());
    b.changed = ++version;
}

void PhysicsWorld::Impl::syncMoves() {
    // Syncing reads world poses, which never logs a move, so the log holds still.
    for (Transform::MoveWatch* m : moved) {
        auto* w = static_cast<detail::TransformWatch*>(m);
        w->logged = false;
        if (!w->colliders && !w->body) {
            if (w->transform && w->transform->moveWatch() == w) w->transform->setMoveWatch(nullptr);
            w->transform = nullptr;
            freeWatches.push_back(w);
            continue;
        }
        if (!w->transform) continue;
        w->transform->takeMoved();
        for (ColliderEntry* e = w->colliders; e; e = e->nextOnWatch) syncPose(*e);
        if (w->body) syncPose(*w->body);
    }
    moved.clear();
}

void PhysicsWorld::Impl::sync() {
    compact();
    if (matrixDirty) applyMatrix();
    // Many new colliders (a scene just assembled): the broadphase finds their
    // pairs in one pass over its trees at the next step, not one search each.
    const bool bulk = addedSinceSync >= detail::kBulkInsert;
    if (bulk) broadphase.m_deferedcollide = true;
    addedSinceSync = 0;
    // Settings are compared only for the colliders that announced a change
    // (and the meshes, which cannot), in the world's order as a pass over all
    // of them would meet them; poses only for the transforms that logged a
    // move. Layers are not settings of the collider: after some object's
    // changed, every collider is compared.
    const bool layers = GameObject::layerChanges() != layersSeen;
    layersSeen = GameObject::layerChanges();
    holdInserts = bulk;
    if (layers) {
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (ColliderEntry* e = colliders[i]; e && !settingsHold(*e, true)) syncSettings(*e);
    } else {
        for (ColliderEntry* e : polledSettings) settingsChanged(*e);
        if (changedSettings.size() > 1)
            std::sort(changedSettings.begin(), changedSettings.end(),
                      [](const ColliderEntry* a, const ColliderEntry* b) { return a->index < b->index; });
        // Nothing in the pass adds to the list: no callback runs in it.
        for (ColliderEntry* e : changedSettings)
            if (!settingsHold(*e, false)) syncSettings(*e);
    }
    for (ColliderEntry* e : changedSettings) e->settingsListed = false;
    changedSettings.clear();
    holdInserts = false;
    flushInserts();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]) syncSettings(*bodies[i]);
    syncMoves();
    compact();
    stale = false;
}

}  // namespace vx
