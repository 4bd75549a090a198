// The physics step: forces and drag in, one Bullet step, poses out, then the
// trigger pass and its onTriggerEnter dispatch.

#include <algorithm>
#include <cassert>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::toBt;
using detail::toGlm;

namespace {

// A limit that is not finite or is below zero counts as 0, so the body stops turning. Otherwise
// the axis is kept and the speed cut: a spin of length 10 under a limit of 7 is multiplied by 0.7.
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
    // One-sided on purpose of the cast: the trigger's mask is tested against the proxy's group,
    // and the proxy's own mask is not consulted.
    if (!(proxy->m_collisionFilterGroup & world.maskOf(trigger.layer))) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Owner* owner = PhysicsWorld::Impl::ownerOf(o);
    if (!owner) return false;
    // For a body this stays null and pairAllowed judges the body as a whole. Which of its parts
    // was hit, and whether that part is ignored, is settled later in the result callbacks.
    const ColliderEntry* other =
        owner->kind == Owner::Kind::Collider ? static_cast<const ColliderEntry*>(owner) : nullptr;
    return world.pairAllowed(trigger, *owner, other);
}

// Contacts of one trigger with one collision object (a collider or a body's compound).
struct TriggerContacts final : btCollisionWorld::ContactResultCallback {
    TriggerContacts(PhysicsWorld::Impl& w, ColliderEntry& t, std::vector<ColliderEntry*>& o)
        : world(w), trigger(t), out(o) {}
    PhysicsWorld::Impl& world;
    ColliderEntry& trigger;
    std::vector<ColliderEntry*>& out;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet gives overlap as a negative distance, so a contact counts from a depth of
        // kTriggerSlop on; shapes that merely graze or sit within the contact margin do not.
        if (cp.getDistance() > -detail::kTriggerSlop) return 0.f;
        // Bullet may pass the two objects in either order, so the side that is not the trigger has
        // to be picked out.
        const btCollisionObjectWrapper* w = w0->getCollisionObject() == trigger.object.get() ? w1 : w0;
        // rebuildShape stores the entry in the shape's user pointer, so a child of a compound
        // names its own collider directly. The lookup by object and child index serves shapes that
        // carry no pointer.
        auto* e = static_cast<ColliderEntry*>(w->getCollisionShape()->getUserPointer());
        if (!e) e = world.colliderOf(w->getCollisionObject(), w->m_index);
        if (e && e != &trigger && world.pairAllowed(trigger, *e, e)) pushUnique(out, e);
        return 0.f;
    }
};

// Null when a collider currently has no Bullet object; testCandidate relies on that to skip it.
btCollisionObject* objectOf(Owner& o) {
    if (o.kind == Owner::Kind::Collider) return static_cast<ColliderEntry&>(o).object.get();
    return static_cast<BodyEntry&>(o).body.get();
}

bool byOrder(const detail::TriggerHit& a, const detail::TriggerHit& b) {
    return a.order < b.order;
}

// Everything a moving trigger passed through since the last pass.
struct TriggerSweep final : btCollisionWorld::ConvexResultCallback {
    TriggerSweep(PhysicsWorld::Impl& w, ColliderEntry& t) : world(w), trigger(t) {}
    PhysicsWorld::Impl& world;
    ColliderEntry& trigger;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return triggerSees(world, trigger, proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // For a compound, Bullet passes the index of the child in m_triangleIndex; -1 stands for a
        // hit without local shape info.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = world.colliderOf(r.m_hitCollisionObject, child);
        // Hits go to world.scratchHits, which evaluateTrigger empties just before the sweep.
        if (e && e != &trigger && world.pairAllowed(trigger, *e, e)) pushUnique(world.scratchHits, e);
        return m_closestHitFraction;  // keep collecting
    }
};

}  // namespace

// The rule shared by the broadphase filter, the sweep and the contact test. When otherCollider is
// null, other must be a BodyEntry, because the last part casts it to one without checking.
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
        // ownBody is tested first because two colliders without a body both yield null, and that
        // must not read as sharing one.
        if (ownBody && otherBody == ownBody) return false;
        // Two triggers pair up only if at least one of them is attached to a body.
        if (otherCollider->trigger && !ownBody && !otherBody) return false;
        return !ignored(*trigger.collider, *otherCollider->collider);
    }
    const auto& b = static_cast<const BodyEntry&>(other);
    const GameObject& bg = b.rb->gameObject();
    return &bg != &tg && b.rb != ownBody && !bg.isDestroyed();
}

namespace detail {

// Unlinks the proxy from its stage list and puts it at the front of the current one, links[0]
// being the previous proxy and links[1] the next. With A, B, C in the current stage, restaging C
// gives C, A, B. The proxy must not be in the fixed set, which the callers check first.
void restage(btDbvtBroadphase& bp, btDbvtProxy* proxy) {
    ++bp.m_updates_call;
    // Has to be looked up before proxy->stage is overwritten, or the head of the wrong list would
    // be changed.
    btDbvtProxy*& from = bp.m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->stage = bp.m_stageCurrent;
    btDbvtProxy*& to = bp.m_stageRoots[bp.m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
}

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // The base class has already built its own island manager in aligned memory, so it is
    // destroyed and freed by hand before the member takes its place. Clearing the ownership flag
    // keeps the base destructor from freeing that member.
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    m_islandManager = &islands;
    m_ownsIslandManager = false;
}

namespace {
bool worldOrder(const btCollisionObject* a, const btCollisionObject* b) {
    return a->getWorldArrayIndex() < b->getWorldArrayIndex();
}

// Whether the object is the one at its place in the world's list.
bool inWorld(btCollisionWorld& world, const btCollisionObject* o) {
    // Bullet gives an object outside a world the index -1, and null is treated the same way, so
    // callers may pass either.
    const int i = o ? o->getWorldArrayIndex() : -1;
    return i >= 0 && i < world.getNumCollisionObjects() && world.getCollisionObjectArray()[i] == o;
}
}  // namespace

// Numbers the movable bodies and unites those that touch, walking the body list instead of the
// whole world. Without an owner Bullet's own version runs.
void IslandPass::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    if (!owner) {
        btSimulationIslandManager::updateActivationState(world, dispatcher);
        return;
    }
    movable.clear();
    for (BodyEntry* b : owner->bodies) {
        btRigidBody* o = b && b->inWorld ? b->body.get() : nullptr;
        if (!inWorld(*world, o)) continue;
        if (o->isStaticOrKinematicObject()) {
            o->setCompanionId(-1);
            o->setHitFraction(1.f);
        } else {
            movable.push_back(o);
        }
    }
    // Tags are handed out in world order, so the islands do not depend on the order of
    // owner->bodies.
    std::sort(movable.begin(), movable.end(), worldOrder);
#ifndef NDEBUG
    std::size_t seen = 0;
    for (int i = 0; i < world->getNumCollisionObjects(); ++i)
        seen += world->getCollisionObjectArray()[i]->isStaticOrKinematicObject() ? 0 : 1;
    assert(seen == movable.size() && "a movable collision object that is not a body");
#endif
    int index = 0;
    for (btCollisionObject* o : movable) {
        // Tags double as union-find indices, so they must run from 0 without gaps. With a static
        // collider, body A, another static and body B in the world, A gets 0, B gets 1 and the
        // union-find is sized for 2.
        o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1.f);
    }
    initUnionFind(index);
    findUnions(dispatcher, world);
}

// Uses the movable list as updateActivationState left it earlier in the same step: position i in
// it must still be element i of the union-find.
void IslandPass::storeIslandActivationState(btCollisionWorld* world) {
    if (!owner) {
        btSimulationIslandManager::storeIslandActivationState(world);
        return;
    }
    int index = 0;
    for (btCollisionObject* o : movable) {
        // The tag becomes the root of the element's set, so bodies that touch, directly or through
        // others, end up with the same tag.
        o->setIslandTag(getUnionFind().find(index));
        // Bullet keeps the object's place in the world's list here.
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
    }
    for (BodyEntry* b : owner->bodies) {
        btRigidBody* o = b && b->inWorld ? b->body.get() : nullptr;
        if (!inWorld(*world, o) || !o->isStaticOrKinematicObject()) continue;
        // Marks static and kinematic bodies as belonging to no island.
        o->setIslandTag(-1);
        o->setCompanionId(-2);
    }
}

// Refreshes one object's broadphase box. A standalone collider whose box was already computed when
// it was placed just has its proxy restaged; a body has no such flag and is recomputed on each
// call.
void StepWorld::updateBox(btDbvtBroadphase& bp, btCollisionObject* o) {
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    ColliderEntry* e =
        owner && owner->kind == Owner::Kind::Collider ? static_cast<ColliderEntry*>(owner) : nullptr;
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    // A proxy in the fixed set would move to the dynamic one: a real update.
    if (e && e->boxCurrent && proxy && proxy->stage != btDbvtBroadphase::STAGECOUNT) {
        restage(bp, proxy);
        return;
    }
    updateSingleAabb(o);
    // Bullet disables an object whose box is too large to keep, and such a box must not be taken
    // as current.
    if (e) e->boxCurrent = o->getActivationState() != DISABLE_SIMULATION;
}

void StepWorld::updateAabbs() {
    auto& bp = static_cast<btDbvtBroadphase&>(*getBroadphase());
    if (m_forceUpdateAllAabbs || !owner) {
        for (int i = 0; i < m_collisionObjects.size(); ++i)
            if (m_forceUpdateAllAabbs || m_collisionObjects[i]->isActive())
                updateBox(bp, m_collisionObjects[i]);
        return;
    }
    // Static colliders are kept asleep, so only the awake ones and the bodies
    // can be active: those are visited, in the world's order as Bullet would.
    active.clear();
    auto take = [this](btCollisionObject* o) {
        // The test also drops null objects and colliders that have an object but are not in the
        // world.
        if (inWorld(*this, o) && o->isActive()) active.push_back(o);
    };
    for (ColliderEntry* e : owner->awake) take(e->object.get());
    for (BodyEntry* b : owner->bodies)
        if (b && b->inWorld) take(b->body.get());
    // The order shows in the result: each update can move a proxy to the front of its stage list,
    // so another visiting order would leave another list.
    std::sort(active.begin(), active.end(), worldOrder);
#ifndef NDEBUG
    std::size_t seen = 0;
    for (int i = 0; i < m_collisionObjects.size(); ++i) seen += m_collisionObjects[i]->isActive() ? 1 : 0;
    assert(seen == active.size() && "an active collision object outside the awake list and the bodies");
#endif
    for (btCollisionObject* o : active) updateBox(bp, o);
}

}  // namespace detail

// Order matters throughout: component changes reach Bullet first, then forces and drag, the step,
// the write-back, and last the triggers, which need the final poses.
void PhysicsWorld::Impl::step(float dt) {
    sync();
    for (BodyEntry* b : bodies) {
        if (!b || !b->body || !b->inWorld || !b->dynamic) continue;
        RigidBody& rb = *b->rb;
        btRigidBody& body = *b->body;
        // Forces gathered since the last step are applied once and cleared. Waking the body here,
        // before the activity check, lets a sleeping body that was pushed take drag and the clamp
        // in this same step.
        if (rb.pendingForce_ != glm::vec3(0.f) || rb.pendingTorque_ != glm::vec3(0.f)) {
            body.applyCentralForce(toBt(rb.pendingForce_));
            body.applyTorque(toBt(rb.pendingTorque_));
            rb.pendingForce_ = rb.pendingTorque_ = glm::vec3(0.f);
            body.activate(true);
        }
        if (!body.isActive()) continue;
        // Dividing by 1 + drag * dt slows without ever reversing. With dt 0.02, a drag of 0.5
        // keeps about 99% of the speed and a drag of 100 keeps a third, where multiplying by 1 -
        // drag * dt would give -1.
        if (rb.drag > 0.f && std::isfinite(rb.drag))
            body.setLinearVelocity(body.getLinearVelocity() * (1.f / (1.f + rb.drag * dt)));
        if (rb.angularDrag > 0.f && std::isfinite(rb.angularDrag))
            body.setAngularVelocity(body.getAngularVelocity() * (1.f / (1.f + rb.angularDrag * dt)));
        clampAngular(body, rb.maxAngularVelocity);
    }
    // Zero substeps makes Bullet advance by dt itself in one go, without splitting it into fixed
    // steps or interpolating.
    world.stepSimulation(dt, 0);
    // sync turns deferred pair finding on after a bulk insert; the step has found those pairs by
    // now.
    broadphase.m_deferedcollide = false;
    // Counted before sleepResting, which compares against it. A collider moved in sync while steps
    // was 5 is kept at 6 (5 + 1 >= 6) and put to sleep at 7 if it has not moved again.
    ++steps;
    sleepResting();
    writeBack();
    // Colliders (triggers among them) follow the objects the write-back moved.
    syncMoves();
    // The sync above may have removed and rebuilt colliders, so the trigger list is brought up to
    // date before the pass walks it.
    compact();
    stale = true;
    triggerPass();
}

void PhysicsWorld::Impl::writeBack() {
    for (BodyEntry* b : bodies) {
        if (!b || !b->body || !b->inWorld || !b->dynamic) continue;
        btRigidBody& body = *b->body;
        // Contacts solved during the step can add spin, so the limit is applied again.
        clampAngular(body, b->rb->maxAngularVelocity);
        const btTransform& tr = body.getWorldTransform();
        Transform& t = b->rb->transform();
        t.setPosition(toGlm(tr.getOrigin()));
        t.setRotation(toGlm(tr.getRotation()));
        // Captured after both setters, so the pose sync that follows finds the transform unchanged
        // and does not feed the body its own pose back.
        b->pose.capture(t);
        // Bullet refreshes boxes before it moves bodies; queries need them after.
        if (body.isActive()) {
            world.updateSingleAabb(&body);
            // The new version number is what makes triggers test this body again; a sleeping body
            // keeps its old one and costs them nothing.
            b->changed = ++version;
        }
    }
}

// Each trigger keeps what it touches. A pass looks again only at triggers with
// something new: the trigger moved, a box began or stopped overlapping it, or
// something it overlaps moved or changed. Those re-test just the candidates
// that changed, so triggers resting on static ground cost next to nothing.
void PhysicsWorld::Impl::triggerPass() {
    entered.clear();
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        ColliderEntry& t = *triggers[i];
        if (!t.trigger || !t.object || !usable(t)) {
            // Forgetting the pose stops a trigger that comes back later from sweeping across
            // everything between its old place and the new one.
            t.hasLastPose = false;
            if (!t.hits.empty()) dropHits(t);
            continue;
        }
        if (evaluateTrigger(t)) pairsDirty = true;
    }
    // The flag may also have been set outside this loop, for instance by dropHits called from
    // compact.
    if (pairsDirty) rebuildPairs();
    dispatchEntered();
}

// Brings t.hits up to date and returns whether the set changed. Staleness is judged by version
// numbers: a candidate tested at 40 whose changed is now 41 is tested again, while one still at 40
// keeps its stored hits.
bool PhysicsWorld::Impl::evaluateTrigger(ColliderEntry& t) {
    const bool movedOrNew = t.changed > t.passed || globalChange > t.passed;
    // Swept hits describe a passage, not a resting contact, so the next pass must look again to
    // drop those no longer touched.
    bool look = movedOrNew || t.candidatesChanged || t.sweptHits;
    for (std::size_t k = 0; !look && k < t.candidateCount; ++k)
        look = t.candidates[k].other->changed > t.candidates[k].tested;
    if (!look) return false;
    t.candidatesChanged = false;
    t.passed = version;

    scratchHits.clear();
    const btTransform cur = t.object->getWorldTransform();
    const btCollisionShape* shape = t.built.shape.get();
    bool swept = false;
    if (t.hasLastPose && shape && shape->isConvex()) {
        const float moved = (cur.getOrigin() - t.lastPose.getOrigin()).length();
        // Sweeps only when the move could have skipped something: with a smallest extent of 0.4,
        // above kMinExtent, that is a move of more than 0.2. A move beyond kMaxTriggerSweep is not
        // swept, so just its end pose is tested.
        if (moved > 0.5f * std::max(t.built.minExtent, detail::kMinExtent) &&
            moved <= detail::kMaxTriggerSweep) {
            TriggerSweep sweep(*this, t);
            world.convexSweepTest(static_cast<const btConvexShape*>(shape), t.lastPose, cur, sweep);
            swept = !scratchHits.empty();
        }
    }
    t.lastPose = cur;
    t.hasLastPose = true;

    // What the trigger touches now: the sweep's hits and every candidate's.
    std::vector<detail::TriggerHit>& now = hitScratch;
    now.clear();
    for (ColliderEntry* e : scratchHits) now.push_back({e->order, Ref<Collider>(e->collider), e->trigger});
    for (std::size_t k = 0; k < t.candidateCount; ++k) {
        detail::TriggerCandidate& c = t.candidates[k];
        // A tested value of 0 forces a test. Candidates that are skipped still add the hits stored
        // from their last test.
        if (movedOrNew || c.tested == 0 || c.other->changed > c.tested) testCandidate(t, c);
        now.insert(now.end(), c.hits.begin(), c.hits.end());
    }
    t.sweptHits = swept;
    // A collider can be found by both the sweep and the contact test, and unique drops only
    // neighbours, so sorting comes first: orders 7, 3, 7 become 3, 7. The comparison with t.hits
    // below relies on the same order.
    std::sort(now.begin(), now.end(), byOrder);
    now.erase(std::unique(now.begin(), now.end(),
                          [](const detail::TriggerHit& a, const detail::TriggerHit& b) {
                              return a.order == b.order;
                          }),
              now.end());
    const bool same = now.size() == t.hits.size() &&
                      std::equal(now.begin(), now.end(), t.hits.begin(),
                                 [](const detail::TriggerHit& a, const detail::TriggerHit& b) {
                                     return a.order == b.order;
                                 });
    if (same) return false;
    t.hits.assign(now.begin(), now.end());
    return true;
}

void PhysicsWorld::Impl::testCandidate(ColliderEntry& t, detail::TriggerCandidate& c) {
    // Set before the early return, so a candidate that is refused is not tried again until it or
    // the trigger changes. Its old hits are cleared too, so it adds nothing.
    c.tested = version;
    c.hits.clear();
    btCollisionObject* other = objectOf(*c.other);
    if (!other || !other->getBroadphaseHandle() || !triggerSees(*this, t, other->getBroadphaseHandle()))
        return;
    ++pairTests;
    contactScratch.clear();
    TriggerContacts contacts(*this, t, contactScratch);
    // contactPairTest does not apply collision filters itself, which is why triggerSees is asked
    // first.
    world.contactPairTest(t.object.get(), other, contacts);
    for (ColliderEntry* e : contactScratch)
        c.hits.push_back({e->order, Ref<Collider>(e->collider), e->trigger});
}

// Marks the pairs as dirty so that the next pass forgets them; touching the same colliders later
// then counts as a new entry.
void PhysicsWorld::Impl::dropHits(ColliderEntry& t) {
    t.hits.clear();
    t.sweptHits = false;
    pairsDirty = true;
}

void PhysicsWorld::Impl::rebuildPairs() {
    pairsDirty = false;
    nextPairs.clear();
    for (ColliderEntry* t : triggers)
        for (const detail::TriggerHit& h : t->hits) {
            // Two triggers make one pair, named from the older one.
            if (h.trigger && h.order < t->order)
                nextPairs.push_back({h.order, t->order, h.collider, Ref<Collider>(t->collider)});
            else
                nextPairs.push_back({t->order, h.order, Ref<Collider>(t->collider), h.collider});
        }
    // Two triggers that touch may each list the other. With orders 3 and 9 both lists yield (3,
    // 9), and the sort brings the copies together for removal.
    std::sort(nextPairs.begin(), nextPairs.end());
    nextPairs.erase(std::unique(nextPairs.begin(), nextPairs.end()), nextPairs.end());
    // Both lists must be sorted; pairs is, having been nextPairs in an earlier rebuild. With
    // (1,4), (2,5) before and (2,5), (3,9) now, only (3,9) is entered, and (1,4) disappears
    // without a callback.
    std::set_difference(nextPairs.begin(), nextPairs.end(), pairs.begin(), pairs.end(),
                        std::back_inserter(entered));
    pairs.swap(nextPairs);
}

namespace {

// Calls onTriggerEnter(other) on the enabled components of self's object.
// Callbacks may destroy or disable anything: every target is re-checked.
void notify(const Ref<Collider>& self, const Ref<Collider>& other) {
    Collider* s = self.get();
    Collider* o = other.get();
    if (!s || !o || s->gameObject().isDestroyed() || o->gameObject().isDestroyed()) return;
    Ref<GameObject> go(&s->gameObject());
    // Walks by index and fetches the object, the other collider and the list size anew each round,
    // because a callback may destroy either one or change the component list.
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
        // Copied, so both references stay at hand across the callbacks.
        const TriggerPair p = entered[i];
        Collider* a = p.ra.get();
        Collider* b = p.rb.get();
        // A pair skipped here is still recorded in pairs, so its entry is not sent later merely
        // because a collider is enabled again while the contact stays recorded.
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        notify(p.ra, p.rb);
        // The first side's callbacks may have destroyed or disabled either collider, so the
        // pointers fetched above can no longer be used.
        a = p.ra.get();
        b = p.rb.get();
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        notify(p.rb, p.ra);
    }
    entered.clear();
}

}  // namespace vx
