/*
 * Ties Collider and RigidBody components to Bullet: it registers and removes them, decides which
 * broadphase pairs may exist, and keeps the triggers' candidate lists, the transform watches, the
 * layer matrix and the ignore list. PhysicsWorld checks arguments and hands the work to Impl,
 * which gives a component an entry, lists it in creation order, watches its transform and marks
 * the world stale; a collider's shape waits for the next sync. Bullet's callbacks find their way
 * back through the Owner in a collision object's user pointer. Removal leaves a null in the
 * collider or body list, so walks over those lists test for null.
 */
#include "platform/engine/Physics.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

// ---- pair filter ----------------------------------------------------------------

bool detail::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both directions must agree: one side's group being in the other's mask is not enough if the
    // reverse test fails.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const Owner* a = PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Owner* b = PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    // The tests below read both owners, so an object without one gets no pairs at all.
    if (!a || !b) return false;
    // What a trigger may touch; the trigger pass decides (ignores, bodies) when it tests.
    if (a->trigger || b->trigger) return a->queryable && b->queryable;
    // Static and kinematic colliders never need pairs among themselves; this
    // keeps thousands of level colliders out of the pair cache.
    if (!a->dynamic && !b->dynamic) return false;
    // Left for last because it may walk the ignore list for each pair of parts, while the tests
    // above cost a few flag reads.
    return !world->ownersIgnored(*a, *b);
}

namespace {

Owner* proxyOwner(btBroadphaseProxy* p) {
    return PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The trigger that keeps a pair (the older one when both are triggers), or null.
ColliderEntry* keeperOf(Owner* a, Owner* b, Owner*& other) {
    // The downcast holds only while the trigger flag is set on collider entries alone; a BodyEntry
    // with it set would be read as the wrong type.
    auto* ta = a && a->trigger ? static_cast<ColliderEntry*>(a) : nullptr;
    auto* tb = b && b->trigger ? static_cast<ColliderEntry*>(b) : nullptr;
    // Between two triggers the lower creation index keeps the pair, whichever proxy comes first:
    // with orders 4 and 9, 4 is returned and `other` is 9. The pair is thus stored once.
    if (ta && (!tb || ta->order < tb->order)) {
        other = b;
        return ta;
    }
    // Also reached when neither side is a trigger; the result is then null and `other` means
    // nothing, so callers test the result first.
    other = a;
    return tb;
}

// Bullet's narrowphase for everything but trigger pairs, which the trigger pass tests itself.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const Owner* a = proxyOwner(pair.m_pProxy0);
    const Owner* b = proxyOwner(pair.m_pProxy1);
    // Skipping here leaves the pair in Bullet's cache, so its removal is still announced to
    // TriggerPairs.
    if ((a && a->trigger) || (b && b->trigger)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// Mirrors a pair that Bullet's own cache stores, so there is no pair object to hand back. A pair
// without a trigger falls through, since keeperOf gives null.
btBroadphasePair* detail::TriggerPairs::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
    Owner* other = nullptr;
    if (ColliderEntry* t = keeperOf(proxyOwner(p0), proxyOwner(p1), other); t && other)
        world->addCandidate(*t, *other);
    return nullptr;
}

void* detail::TriggerPairs::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1,
                                                  btDispatcher*) {
    Owner* other = nullptr;
    if (ColliderEntry* t = keeperOf(proxyOwner(p0), proxyOwner(p1), other); t && other)
        world->removeCandidate(*t, *other);
    return nullptr;
}

// Candidates come and go as things move past a trigger: their slots (and the
// storage of their hits) are kept for the next one.
void PhysicsWorld::Impl::addCandidate(ColliderEntry& t, Owner& other) {
    // A pair announced twice keeps its first slot, and with it the result of its last test.
    for (std::size_t i = 0; i < t.candidateCount; ++i)
        if (t.candidates[i].other == &other) return;
    // Grows only when every slot is live: with 4 slots and 4 candidates a fifth is made, and later
    // candidates reuse it once it is free.
    if (t.candidateCount == t.candidates.size()) t.candidates.emplace_back().hits.reserve(2);
    detail::TriggerCandidate& c = t.candidates[t.candidateCount++];
    c.other = &other;
    // A reused slot still holds its former pair's results. World versions start at 1, so 0 is
    // older than any change.
    c.tested = 0;
    c.hits.clear();
    t.candidatesChanged = true;
}

void PhysicsWorld::Impl::removeCandidate(ColliderEntry& t, Owner& other) {
    for (std::size_t i = 0; i < t.candidateCount; ++i)
        if (t.candidates[i].other == &other) {
            // The last live slot fills the gap, so candidates have no lasting order. Removing slot
            // 0 of 3 live ones swaps it with slot 2 and lowers the count to 2; slot 2 keeps its
            // hit storage.
            std::swap(t.candidates[i], t.candidates[--t.candidateCount]);
            t.candidates[t.candidateCount].other = nullptr;
            t.candidatesChanged = true;
            return;
        }
}

// ---- transform watches -------------------------------------------------------------

detail::TransformWatch* PhysicsWorld::Impl::watchOf(Transform& t) {
    // One watch serves all colliders and the body on an object. The cast relies on the physics
    // world being the only one to set a move watch on a transform.
    if (auto* w = static_cast<detail::TransformWatch*>(t.moveWatch())) return w;
    detail::TransformWatch* w;
    if (!freeWatches.empty()) {
        w = freeWatches.back();
        freeWatches.pop_back();
    } else {
        watchPool.push_back(std::make_unique<detail::TransformWatch>());
        w = watchPool.back().get();
    }
    *w = detail::TransformWatch{};
    // The slot was reset just above, so a recycled watch carries no colliders, body or logged flag
    // over from its former transform.
    w->log = &moved;
    w->transform = &t;
    t.setMoveWatch(w);
    return w;
}

void PhysicsWorld::Impl::releaseWatch(detail::TransformWatch* w) {
    // The watch is shared, so it lives until the last collider and the body have both let go;
    // callers clear their own link first.
    if (!w || w->colliders || w->body) return;
    if (w->transform) w->transform->setMoveWatch(nullptr);
    // A null transform marks the watch as detached, which is what ~Impl tests.
    w->transform = nullptr;
    if (!w->logged) freeWatches.push_back(w);  // a logged one goes when the log is read
}

void PhysicsWorld::Impl::watch(ColliderEntry& e) {
    detail::TransformWatch* w = watchOf(e.collider->transform());
    e.watch = w;
    e.nextOnWatch = w->colliders;
    w->colliders = &e;
}

void PhysicsWorld::Impl::unwatch(ColliderEntry& e) {
    detail::TransformWatch* w = e.watch;
    if (!w) return;
    // Walking the links rather than the entries lets the head and a middle entry be unlinked in
    // the same way.
    for (ColliderEntry** p = &w->colliders; *p; p = &(*p)->nextOnWatch)
        if (*p == &e) {
            *p = e.nextOnWatch;
            break;
        }
    // Cleared before the release so that the entry holds no pointer to a watch that may be handed
    // to another transform. A second unwatch then does nothing.
    e.watch = nullptr;
    e.nextOnWatch = nullptr;
    releaseWatch(w);
}

void PhysicsWorld::Impl::watch(BodyEntry& b) {
    detail::TransformWatch* w = watchOf(b.rb->transform());
    w->body = &b;
    b.watch = w;
}

void PhysicsWorld::Impl::unwatch(BodyEntry& b) {
    detail::TransformWatch* w = b.watch;
    if (!w) return;
    w->body = nullptr;
    b.watch = nullptr;
    releaseWatch(w);
}

// ---- Impl -------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    matrix.fill(kAllLayers);
    // The back pointers must be set before anything enters the world, because the callbacks
    // installed below use them without a null test.
    filter.world = this;
    triggerPairs.world = this;
    world.owner = this;
    world.islands.owner = this;
    world.active.reserve(64);
    world.islands.movable.reserve(64);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.getPairCache()->setInternalGhostPairCallback(&triggerPairs);
    dispatcher.setNearCallback(&nearCallback);
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    // Static colliders keep their boxes until they move; we update those ourselves.
    world.setForceUpdateAllAabbs(false);
    // A moving box's leaf is stretched a quarter of its size the way it moves, so
    // it is not re-inserted (and re-collided) in the tree every step: that kept
    // thousands of moving colliders from costing more each as their number grew.
    broadphase.setVelocityPrediction(0.5f);
    queryObject.setCollisionShape(&querySphere);
    // Room made up front, so that ordinary scenes do not grow these vectors in the middle of a
    // step.
    colliders.reserve(1024);
    triggers.reserve(64);
    pairs.reserve(64);
    nextPairs.reserve(64);
    entered.reserve(16);
    awake.reserve(64);
    spareEntries.reserve(256);
    scratchHits.reserve(32);
    hitScratch.reserve(32);
    rawHits.reserve(64);
    rayStack.reserve(128);
    overlapScratch.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
    // Components and transforms may outlive the world, so their pointers into it are cleared
    // before its entries and watch pool are freed.
    detachAll();
    for (auto& w : watchPool)
        if (w->transform) w->transform->setMoveWatch(nullptr);
}

void PhysicsWorld::Impl::detachAll() {
    for (BodyEntry* b : bodies) {
        if (!b) continue;
        removeBodyFromWorld(*b);
        // The child shapes are owned by the collider entries, so they leave the compound before
        // either is freed. Taking the last one each time leaves the other indices unchanged.
        if (b->compound)
            while (b->compound->getNumChildShapes() > 0)
                b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
        unwatch(*b);
        b->rb->entry_ = nullptr;
        b->rb->world_ = nullptr;
        delete b;
    }
    bodies.clear();
    for (ColliderEntry* e : colliders) {
        if (!e) continue;
        removeStandalone(*e);
        unwatch(*e);
        // With both pointers null the component counts as unregistered, and a later removeCollider
        // for it returns at once.
        e->collider->entry_ = nullptr;
        e->collider->world_ = nullptr;
        delete e;
    }
    colliders.clear();
    changedSettings.clear();
    polledSettings.clear();
    triggers.clear();
    pairs.clear();
    nextPairs.clear();
    entered.clear();
}

namespace {
// Transforms from t up to its root, and a little more for a later reparenting.
std::size_t chainRoom(const Transform& t) {
    // A root transform gives 3 and one with two ancestors gives 5, which PoseSnapshot holds
    // inline; with three ancestors the result is 6 and one link is reserved on the heap.
    std::size_t n = 2;
    for (const Transform* p = &t; p; p = p->parent()) ++n;
    return n;
}
}  // namespace

void PhysicsWorld::Impl::addCollider(Collider& c) {
    // Registering twice is harmless: the entry pointer doubles as the "registered" flag.
    if (c.entry_) return;
    ColliderEntry* e = newEntry();
    e->collider = &c;
    e->order = c.creationIndex();
    e->layer = c.gameObject().layer();
    e->wantTrigger = e->trigger = c.isTrigger;
    e->pose.reserve(chainRoom(c.transform()));
    e->index = colliders.size();
    // Components usually arrive in creation order, so comparing with the last entry is enough to
    // notice one that does not: 5 added after 7 asks for a sort.
    if (!colliders.empty() && colliders.back() && colliders.back()->order > e->order)
        collidersUnsorted = true;
    colliders.push_back(e);
    c.entry_ = e;
    c.world_ = self;
    // The shape is built at the next sync, so fields set right after
    // addComponent are seen (and not reported as bad first).
    e->paramCount = -1;
    // A collider that cannot announce its changes is also polled, since nothing would tell the
    // world that its settings were assigned.
    e->announced = c.announcesChanges();
    if (!e->announced) polledSettings.push_back(e);
    // Listing a new collider as changed is what gets its first shape built at the next sync.
    settingsChanged(*e);
    ++addedSinceSync;
    // Room for what a trigger usually overlaps, so passing movers allocate nothing.
    if (e->trigger) {
        // Makes four slots but leaves candidateCount at 0, so none of them is live yet.
        e->candidates.resize(4);
        for (detail::TriggerCandidate& slot : e->candidates) slot.hits.reserve(2);
        e->hits.reserve(4);
    }
    // Triggers and static-only colliders stand alone even on an object with a RigidBody. If the
    // body is not registered yet, bodyFor gives null and addBody picks the collider up later.
    if (!e->trigger && !c.staticOnly())
        if (BodyEntry* b = bodyFor(c)) joinBody(*e, *b);
    watch(*e);
    triggersDirty = true;
    stale = true;
}

void PhysicsWorld::Impl::settingsChanged(ColliderEntry& e) {
    // The flag keeps an entry in the list once, however many settings are assigned between two
    // syncs.
    if (e.settingsListed) return;
    e.settingsListed = true;
    changedSettings.push_back(&e);
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    // Whatever points at the entry must let go before dropEntry frees or recycles it: the
    // compound, Bullet's world, the watch, the settings lists, the collider list and the
    // component.
    if (e->body) leaveBody(*e);
    removeStandalone(*e);
    unwatch(*e);
    // The tracked pairs are built from the triggers' hits, so losing a trigger that was touching
    // something makes them out of date.
    if (!e->hits.empty()) pairsDirty = true;
    if (e->settingsListed) std::erase(changedSettings, e);
    if (!e->announced) std::erase(polledSettings, e);
    // A hole instead of an erase keeps the `index` of the other entries valid and is safe while
    // the list is being walked.
    colliders[e->index] = nullptr;
    collidersHoles = true;
    triggersDirty = true;
    c.entry_ = nullptr;
    c.world_ = nullptr;
    dropEntry(e);
}

namespace {
// Under AddressSanitizer every entry has a block of its own, so a pointer kept
// to a removed one is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseEntries = false;
#else
constexpr bool kReuseEntries = true;
#endif
}  // namespace

ColliderEntry* PhysicsWorld::Impl::newEntry() {
    if (spareEntries.empty()) return new ColliderEntry();
    // The caller owns the raw pointer from here on; it comes back through dropEntry or is deleted
    // by detachAll.
    ColliderEntry* e = spareEntries.back().release();
    spareEntries.pop_back();
    return e;
}

void PhysicsWorld::Impl::dropEntry(ColliderEntry* e) {
    if (!kReuseEntries) {
        delete e;
        return;
    }
    *e = ColliderEntry();  // its shape goes now, as with the entry itself
    // The spare list takes ownership. The entry was reset to its defaults above, so newEntry can
    // hand it out as if freshly made.
    spareEntries.emplace_back(e);
}

void PhysicsWorld::Impl::addBody(RigidBody& rb) {
    if (rb.entry_) return;
    auto* b = new BodyEntry();
    b->rb = &rb;
    b->order = rb.creationIndex();
    b->pose.reserve(chainRoom(rb.transform()));
    b->index = bodies.size();
    if (!bodies.empty() && bodies.back() && bodies.back()->order > b->order) bodiesUnsorted = true;
    bodies.push_back(b);
    rb.entry_ = b;
    rb.world_ = self;
    watch(*b);
    // Raises the version that applies to all pairs, so trigger results found before this count as
    // old.
    changedEverything();  // colliders under it now move with a body
    // Takes over solid colliders that were registered before the body. Those registered later join
    // in addCollider, so the order in which the components arrive does not matter.
    for (const auto& comp : rb.gameObject().components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->entry_ || c->entry_->body || c->entry_->trigger || c->staticOnly()) continue;
        // A part of a body has no collision object of its own; leaving it in the world would make
        // the collider exist twice.
        removeStandalone(*c->entry_);
        joinBody(*c->entry_, *b);
    }
    // Done once after all parts have joined, not once for each part.
    rebuildBody(*b);
    stale = true;
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    removeBodyFromWorld(*b);  // keeps the velocities on the component
    // The shapes live on in the collider entries, so the compound must not refer to them when it
    // is deleted with the body.
    if (b->compound)
        while (b->compound->getNumChildShapes() > 0)
            b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    // Its colliders stay, now on their own.
    for (ColliderEntry* part : b->parts) {
        // The links to the body are cut before the collider is inserted on its own, and before the
        // body they point to is deleted.
        part->body = nullptr;
        part->childIndex = -1;
        insertStandalone(*part);
    }
    bodies[b->index] = nullptr;
    bodiesHoles = true;
    unwatch(*b);
    changedEverything();
    rb.entry_ = nullptr;
    rb.world_ = nullptr;
    delete b;
    stale = true;
}

BodyEntry* PhysicsWorld::Impl::bodyFor(const Collider& c) const {
    // Looks on the collider's own object only, not on its ancestors. A RigidBody that is not
    // registered has a null entry and counts as none.
    RigidBody* rb = c.gameObject().getComponent<RigidBody>();
    return rb ? rb->entry_ : nullptr;
}

bool PhysicsWorld::Impl::ignored(const Collider& a, const Collider& b) const {
    // Each ignore pair raises the count of both its colliders, so a zero on either side rules a
    // match out without walking the list.
    if (a.ignoreCount_ == 0 || b.ignoreCount_ == 0) return false;
    for (const IgnorePair& p : ignores) {
        const Collider* x = p.a.get();
        const Collider* y = p.b.get();
        if ((x == &a && y == &b) || (x == &b && y == &a)) return true;
    }
    return false;
}

// True as soon as one collider of `a` ignores one of `b`. A body stands for all its parts, so
// bodies with 3 and 2 parts need up to 6 lookups; the empty-list test spares that in the common
// case.
bool PhysicsWorld::Impl::ownersIgnored(const Owner& a, const Owner& b) const {
    if (ignores.empty()) return false;
    auto forEach = [](const Owner& o, auto&& fn) {
        if (o.kind == Owner::Kind::Collider) return fn(*static_cast<const ColliderEntry&>(o).collider);
        for (const ColliderEntry* p : static_cast<const BodyEntry&>(o).parts)
            if (fn(*p->collider)) return true;
        return false;
    };
    return forEach(a, [&](const Collider& ca) {
        return forEach(b, [&](const Collider& cb) { return ignored(ca, cb); });
    });
}

ColliderEntry* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int child) const {
    Owner* owner = ownerOf(o);
    if (!owner) return nullptr;
    if (owner->kind == Owner::Kind::Collider) return static_cast<ColliderEntry*>(owner);
    auto* b = static_cast<BodyEntry*>(owner);
    for (ColliderEntry* p : b->parts)
        if (p->childIndex == child) return p;
    // When no part has that child index, the first part that is in the compound answers for the
    // body, so a hit still names a collider.
    for (ColliderEntry* p : b->parts)
        if (p->childIndex >= 0) return p;
    return nullptr;
}

bool PhysicsWorld::Impl::usable(const ColliderEntry& e) const {
    // An object scheduled for destruction keeps its entries until the destroy is applied, so being
    // registered does not make a collider fit to report.
    return !e.collider->gameObject().isDestroyed();
}

// ---- PhysicsWorld -----------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_((detail::useBulletPool(), std::make_unique<Impl>())) {
    // The comma expression above installs the memory pool before Impl creates its first Bullet
    // objects. `self` is what registration stores in each component's world_.
    impl_->self = this;
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::get() {
    return Engine::current().service<PhysicsWorld>();
}

void PhysicsWorld::frameBegin() {
    impl_->stale = true;
}

void PhysicsWorld::frameEnd() {
    impl_->stale = true;
}

void PhysicsWorld::fixedStep(float dt) {
    // Written as a negated comparison so that NaN fails along with zero and negative steps;
    // infinity passes it and is caught by the second test.
    if (!(dt > 0.f) || !std::isfinite(dt)) return;
    impl_->step(dt);
}

void PhysicsWorld::sceneUnloading() {
    // Drops what was found touching, so no entry recorded in the old scene is left to dispatch.
    // Candidate lists stay, as they follow the broadphase boxes.
    impl_->pairs.clear();
    impl_->entered.clear();
    for (ColliderEntry* e : impl_->colliders)
        if (e) e->hits.clear();
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!detail::finite(g)) {
        log::error("PhysicsWorld.setGravity: value not finite, ignored");
        return;
    }
    impl_->world.setGravity(detail::toBt(g));
    // Bullet's own setGravity passes over sleeping bodies, so each body that uses gravity gets the
    // value here and is woken; otherwise one at rest would not react to the change.
    for (BodyEntry* b : impl_->bodies)
        if (b && b->body && b->gravity) {
            b->body->setGravity(detail::toBt(g));
            b->body->activate(true);
        }
}

glm::vec3 PhysicsWorld::gravity() const {
    return detail::toGlm(impl_->world.getGravity());
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        log::error("PhysicsWorld.setLayersCollide: layer out of range (" + std::to_string(a) + ", " +
                   std::to_string(b) + ")");
        return;
    }
    auto& m = impl_->matrix;
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    // The rows are kept symmetric: (2, 5, false) clears bit 5 in row 2 and bit 2 in row 5.
    // Comparing with the old rows means a call that changes nothing does not mark the matrix
    // dirty.
    const std::uint32_t oldA = m[ua], oldB = m[ub];
    if (collide) {
        m[ua] |= layerBit(b);
        m[ub] |= layerBit(a);
    } else {
        m[ua] &= ~layerBit(b);
        m[ub] &= ~layerBit(a);
    }
    if (m[ua] != oldA || m[ub] != oldB) impl_->matrixDirty = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    // A layer out of range gives an empty mask or an empty bit, so the answer is false.
    return (layerCollisionMask(a) & layerBit(b)) != 0;
}

std::uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return 0;
    return impl_->matrix[static_cast<std::size_t>(layer)];
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    Impl& w = *impl_;
    // Drop pairs whose colliders are gone, so pooled projectiles don't pile them up.
    std::erase_if(w.ignores, [](const Impl::IgnorePair& p) {
        Collider* x = p.a.get();
        Collider* y = p.b.get();
        if (x && y) return false;
        // The survivor's count must drop with the pair, or `ignored` would lose its quick exit for
        // that collider.
        if (x) --x->ignoreCount_;
        if (y) --y->ignoreCount_;
        return true;
    });
    if (&a == &b) return;
    const bool already = w.ignored(a, b);
    // Asking for the present state changes nothing, so a pair is listed once and counted once on
    // each side, whichever way round it is named.
    if (ignore == already) return;
    // The object may be null, since a collider has none until its shape is built.
    auto objectOf = [](Collider& c) -> btCollisionObject* {
        if (!c.entry_) return nullptr;
        if (c.entry_->body) return c.entry_->body->body.get();
        return c.entry_->object.get();
    };
    w.changedEverything();
    if (ignore) {
        w.ignores.push_back({Ref<Collider>(&a), Ref<Collider>(&b)});
        ++a.ignoreCount_;
        ++b.ignoreCount_;
        btCollisionObject* oa = objectOf(a);
        btCollisionObject* ob = objectOf(b);
        // The filter is asked only when a pair is about to be added, so one already in the cache
        // has to be taken out by hand. For a trigger this also removes the candidate.
        if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
            w.broadphase.getOverlappingPairCache()->removeOverlappingPair(
                oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), &w.dispatcher);
    } else {
        // Must come before the objects are added again, because the pair filter reads this list.
        std::erase_if(w.ignores, [&](const Impl::IgnorePair& p) {
            const Collider* x = p.a.get();
            const Collider* y = p.b.get();
            return (x == &a && y == &b) || (x == &b && y == &a);
        });
        --a.ignoreCount_;
        --b.ignoreCount_;
        // Re-adding a body or a trigger lets the broadphase find the pair again.
        for (Collider* c : {&a, &b}) {
            ColliderEntry* e = c->entry_;
            // Solid colliders without a body need no re-adding: pairs exist only with a dynamic
            // body or a trigger, and that side is re-added here.
            if (e && e->body && e->body->inWorld) {
                w.removeBodyFromWorld(*e->body);
                w.addBodyToWorld(*e->body);
            } else if (e && e->trigger && e->object) {
                w.removeStandalone(*e);
                w.insertStandalone(*e);
            }
        }
    }
}

bool PhysicsWorld::isIgnoringCollision(const Collider& a, const Collider& b) const {
    return impl_->ignored(a, b);
}

void PhysicsWorld::syncTransforms() {
    impl_->stale = true;
    impl_->sync();
}

std::size_t PhysicsWorld::colliderCount() const {
    // Removed colliders leave nulls until the list is compacted, so its size could be too high.
    return static_cast<std::size_t>(std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                                                  [](auto* e) { return e != nullptr; }));
}

std::size_t PhysicsWorld::bodyCount() const {
    return static_cast<std::size_t>(
        std::count_if(impl_->bodies.begin(), impl_->bodies.end(), [](auto* e) { return e != nullptr; }));
}

std::size_t PhysicsWorld::trackedTriggerPairs() const {
    return impl_->pairs.size();
}

std::uint64_t PhysicsWorld::poseSyncs() const {
    return impl_->poseSyncs;
}

std::uint64_t PhysicsWorld::triggerPairTests() const {
    return impl_->pairTests;
}

std::uint64_t PhysicsWorld::shapeBuilds() const {
    return impl_->shapeBuilds;
}

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addCollider(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeCollider(c);
}
void PhysicsWorld::colliderSettingChanged(Collider& c) {
    // An unregistered collider needs no note, as addCollider lists it as changed anyway.
    if (c.entry_) impl_->settingsChanged(*c.entry_);
}
void PhysicsWorld::addBody(RigidBody& b) {
    impl_->addBody(b);
}
void PhysicsWorld::removeBody(RigidBody& b) {
    impl_->removeBody(b);
}

}  // namespace vx
