// The physics step: forces and drag in, one Bullet step, poses out, then the
// trigger pass and its onTriggerEnter dispatch.

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::toBt;
using detail::toGlm;

namespace {

void clampAngular(btRigidBody& body, float maxAngular) {
    const float limit = std::isfinite(maxAngular) ? std::max(maxAngular, 0.f) : 0.f;
    const btVector3 w = body.getAngularVelocity();
    const float len = w.length();
    if (len > limit) body.setAngularVelocity(len > 0.f ? w * (limit / len) : btVector3(0.f, 0.f, 0.f));
}

void pushUnique(std::vector<ColliderEntry*>& v, ColliderEntry* e) {
    if (std::find(v.begin(), v.end(), e) == v.end()) v.push_back(e);
}

// Whether a trigger takes notice of what a broadphase proxy holds: its layer
// sees the proxy's layer and the pair is not ignored.
bool triggerSees(PhysicsWorld::Impl& world, const ColliderEntry& trigger, btBroadphaseProxy* proxy) {
    if (!(proxy->m_collisionFilterGroup & world.maskOf(trigger.layer))) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Owner* owner = PhysicsWorld::Impl::ownerOf(o);
    if (!owner) return false;
    const ColliderEntry* other =
        owner->kind == Owner::Kind::Collider ? static_cast<const ColliderEntry*>(owner) : nullptr;
    return world.pairAllowed(trigger, *owner, other);
}

// Contacts of one trigger with everything its layer sees.
struct TriggerContacts final : btCollisionWorld::ContactResultCallback {
    TriggerContacts(PhysicsWorld::Impl& w, ColliderEntry& t) : world(w), trigger(t) {}
    PhysicsWorld::Impl& world;
    ColliderEntry& trigger;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return triggerSees(world, trigger, proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > -detail::kTriggerSlop) return 0.f;
        const btCollisionObjectWrapper* w = w0->getCollisionObject() == trigger.object.get() ? w1 : w0;
        auto* e = static_cast<ColliderEntry*>(w->getCollisionShape()->getUserPointer());
        if (!e) e = world.colliderOf(w->getCollisionObject(), w->m_index);
        if (e && e != &trigger && world.pairAllowed(trigger, *e, e)) pushUnique(world.scratchHits, e);
        return 0.f;
    }
};

// Everything a moving trigger passed through since the last pass.
struct TriggerSweep final : btCollisionWorld::ConvexResultCallback {
    TriggerSweep(PhysicsWorld::Impl& w, ColliderEntry& t) : world(w), trigger(t) {}
    PhysicsWorld::Impl& world;
    ColliderEntry& trigger;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return triggerSees(world, trigger, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = world.colliderOf(r.m_hitCollisionObject, child);
        if (e && e != &trigger && world.pairAllowed(trigger, *e, e)) pushUnique(world.scratchHits, e);
        return m_closestHitFraction;  // keep collecting
    }
};

}  // namespace

bool PhysicsWorld::Impl::pairAllowed(const ColliderEntry& trigger, const Owner& other,
                                     const ColliderEntry* otherCollider) const {
    if (&other == &trigger || !other.queryable) return false;
    const GameObject& tg = trigger.collider->gameObject();
    // Colliders that move with the trigger (same object or same body) are part of it.
    const RigidBody* ownBody = trigger.collider->attachedRigidbody();
    if (otherCollider) {
        const GameObject& og = otherCollider->collider->gameObject();
        if (&og == &tg || og.isDestroyed()) return false;
        const RigidBody* otherBody = otherCollider->collider->attachedRigidbody();
        if (ownBody && otherBody == ownBody) return false;
        if (otherCollider->trigger && !ownBody && !otherBody) return false;
        return !ignored(*trigger.collider, *otherCollider->collider);
    }
    const auto& b = static_cast<const BodyEntry&>(other);
    const GameObject& bg = b.rb->gameObject();
    return &bg != &tg && b.rb != ownBody && !bg.isDestroyed();
}

void PhysicsWorld::Impl::step(float dt) {
    sync();
    for (BodyEntry* b : bodies) {
        if (!b || !b->body || !b->inWorld || !b->dynamic) continue;
        RigidBody& rb = *b->rb;
        btRigidBody& body = *b->body;
        if (rb.pendingForce_ != glm::vec3(0.f) || rb.pendingTorque_ != glm::vec3(0.f)) {
            body.applyCentralForce(toBt(rb.pendingForce_));
            body.applyTorque(toBt(rb.pendingTorque_));
            rb.pendingForce_ = rb.pendingTorque_ = glm::vec3(0.f);
            body.activate(true);
        }
        if (!body.isActive()) continue;
        if (rb.drag > 0.f && std::isfinite(rb.drag))
            body.setLinearVelocity(body.getLinearVelocity() * (1.f / (1.f + rb.drag * dt)));
        if (rb.angularDrag > 0.f && std::isfinite(rb.angularDrag))
            body.setAngularVelocity(body.getAngularVelocity() * (1.f / (1.f + rb.angularDrag * dt)));
        clampAngular(body, rb.maxAngularVelocity);
    }
    world.stepSimulation(dt, 0);
    writeBack();
    // Triggers follow their objects, which the write-back may have moved.
    for (std::size_t i = 0; i < triggers.size(); ++i) syncCollider(*triggers[i]);
    compact();
    stale = true;
    triggerPass();
}

void PhysicsWorld::Impl::writeBack() {
    for (BodyEntry* b : bodies) {
        if (!b || !b->body || !b->inWorld || !b->dynamic) continue;
        btRigidBody& body = *b->body;
        clampAngular(body, b->rb->maxAngularVelocity);
        const btTransform& tr = body.getWorldTransform();
        Transform& t = b->rb->transform();
        t.setPosition(toGlm(tr.getOrigin()));
        t.setRotation(toGlm(tr.getRotation()));
        b->pose.capture(t);
        // Bullet refreshes boxes before it moves bodies; queries need them after.
        if (body.isActive()) world.updateSingleAabb(&body);
    }
}

void PhysicsWorld::Impl::triggerPass() {
    nextPairs.clear();
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        ColliderEntry& t = *triggers[i];
        if (!t.trigger || !t.object || !usable(t)) {
            t.hasLastPose = false;
            continue;
        }
        scratchHits.clear();
        btCollisionObject* obj = t.object.get();
        const btTransform cur = obj->getWorldTransform();
        const btCollisionShape* shape = t.built.shape.get();
        if (t.hasLastPose && shape && shape->isConvex()) {
            const float moved = (cur.getOrigin() - t.lastPose.getOrigin()).length();
            if (moved > 0.5f * std::max(t.built.minExtent, detail::kMinExtent) &&
                moved <= detail::kMaxTriggerSweep) {
                TriggerSweep sweep(*this, t);
                world.convexSweepTest(static_cast<const btConvexShape*>(shape), t.lastPose, cur, sweep);
            }
        }
        TriggerContacts contacts(*this, t);
        world.contactTest(obj, contacts);
        t.lastPose = cur;
        t.hasLastPose = true;
        for (ColliderEntry* o : scratchHits) {
            // Two triggers make one pair, named from the older one.
            const bool swap = o->trigger && o->order < t.order;
            const ColliderEntry& a = swap ? *o : t;
            const ColliderEntry& b = swap ? t : *o;
            nextPairs.push_back({a.order, b.order, Ref<Collider>(a.collider), Ref<Collider>(b.collider)});
        }
    }
    std::sort(nextPairs.begin(), nextPairs.end());
    nextPairs.erase(std::unique(nextPairs.begin(), nextPairs.end()), nextPairs.end());
    entered.clear();
    std::set_difference(nextPairs.begin(), nextPairs.end(), pairs.begin(), pairs.end(),
                        std::back_inserter(entered));
    pairs.swap(nextPairs);
    dispatchEntered();
}

namespace {

// Calls onTriggerEnter(other) on the enabled components of self's object.
// Callbacks may destroy or disable anything: every target is re-checked.
void notify(const Ref<Collider>& self, const Ref<Collider>& other) {
    Collider* s = self.get();
    Collider* o = other.get();
    if (!s || !o || s->gameObject().isDestroyed() || o->gameObject().isDestroyed()) return;
    Ref<GameObject> go(&s->gameObject());
    for (std::size_t k = 0;; ++k) {
        GameObject* g = go.get();
        o = other.get();
        if (!g || !o) return;
        const auto& comps = g->components();
        if (k >= comps.size()) return;
        Component* c = comps[k].get();
        if (c && c->isActiveAndEnabled()) c->onTriggerEnter(*o);
    }
}

}  // namespace

void PhysicsWorld::Impl::dispatchEntered() {
    // `entered` is not touched by anything a callback can reach (no step runs
    // inside a step), so indexing it stays valid.
    for (std::size_t i = 0; i < entered.size(); ++i) {
        const TriggerPair p = entered[i];
        Collider* a = p.ra.get();
        Collider* b = p.rb.get();
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        notify(p.ra, p.rb);
        a = p.ra.get();
        b = p.rb.get();
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        notify(p.rb, p.ra);
    }
    entered.clear();
}

}  // namespace vx
