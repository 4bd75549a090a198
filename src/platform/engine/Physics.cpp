#include "platform/engine/Physics.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

// ---- pair filter ----------------------------------------------------------------

bool detail::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const Owner* a = PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Owner* b = PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || a->trigger || b->trigger) return false;
    // Static and kinematic colliders never need pairs among themselves; this
    // keeps thousands of level colliders out of the pair cache.
    if (!a->dynamic && !b->dynamic) return false;
    return !world->ownersIgnored(*a, *b);
}

// ---- Impl -------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    matrix.fill(kAllLayers);
    filter.world = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    // Static colliders keep their boxes until they move; we update those ourselves.
    world.setForceUpdateAllAabbs(false);
    queryObject.setCollisionShape(&querySphere);
    colliders.reserve(1024);
    triggers.reserve(64);
    pairs.reserve(64);
    nextPairs.reserve(64);
    entered.reserve(16);
    scratchHits.reserve(32);
    rawHits.reserve(64);
    rayStack.reserve(128);
    overlapScratch.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
    detachAll();
}

void PhysicsWorld::Impl::detachAll() {
    for (BodyEntry* b : bodies) {
        if (!b) continue;
        removeBodyFromWorld(*b);
        if (b->compound)
            while (b->compound->getNumChildShapes() > 0)
                b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
        b->rb->entry_ = nullptr;
        b->rb->world_ = nullptr;
        delete b;
    }
    bodies.clear();
    for (ColliderEntry* e : colliders) {
        if (!e) continue;
        removeStandalone(*e);
        e->collider->entry_ = nullptr;
        e->collider->world_ = nullptr;
        delete e;
    }
    colliders.clear();
    triggers.clear();
    pairs.clear();
    nextPairs.clear();
    entered.clear();
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
    if (c.entry_) return;
    auto* e = new ColliderEntry();
    e->collider = &c;
    e->order = c.creationIndex();
    e->layer = c.gameObject().layer();
    e->wantTrigger = e->trigger = c.isTrigger;
    e->index = colliders.size();
    if (!colliders.empty() && colliders.back() && colliders.back()->order > e->order)
        collidersUnsorted = true;
    colliders.push_back(e);
    c.entry_ = e;
    c.world_ = self;
    // The shape is built at the next sync, so fields set right after
    // addComponent are seen (and not reported as bad first).
    e->paramCount = -1;
    if (!e->trigger && !c.staticOnly())
        if (BodyEntry* b = bodyFor(c)) joinBody(*e, *b);
    triggersDirty = true;
    stale = true;
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    if (e->body) leaveBody(*e);
    removeStandalone(*e);
    colliders[e->index] = nullptr;
    collidersHoles = true;
    triggersDirty = true;
    c.entry_ = nullptr;
    c.world_ = nullptr;
    delete e;
}

void PhysicsWorld::Impl::addBody(RigidBody& rb) {
    if (rb.entry_) return;
    auto* b = new BodyEntry();
    b->rb = &rb;
    b->order = rb.creationIndex();
    b->index = bodies.size();
    if (!bodies.empty() && bodies.back() && bodies.back()->order > b->order) bodiesUnsorted = true;
    bodies.push_back(b);
    rb.entry_ = b;
    rb.world_ = self;
    for (const auto& comp : rb.gameObject().components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->entry_ || c->entry_->body || c->entry_->trigger || c->staticOnly()) continue;
        removeStandalone(*c->entry_);
        joinBody(*c->entry_, *b);
    }
    rebuildBody(*b);
    stale = true;
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    removeBodyFromWorld(*b);  // keeps the velocities on the component
    if (b->compound)
        while (b->compound->getNumChildShapes() > 0)
            b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    // Its colliders stay, now on their own.
    for (ColliderEntry* part : b->parts) {
        part->body = nullptr;
        part->childIndex = -1;
        insertStandalone(*part);
    }
    bodies[b->index] = nullptr;
    bodiesHoles = true;
    rb.entry_ = nullptr;
    rb.world_ = nullptr;
    delete b;
    stale = true;
}

BodyEntry* PhysicsWorld::Impl::bodyFor(const Collider& c) const {
    RigidBody* rb = c.gameObject().getComponent<RigidBody>();
    return rb ? rb->entry_ : nullptr;
}

bool PhysicsWorld::Impl::ignored(const Collider& a, const Collider& b) const {
    if (a.ignoreCount_ == 0 || b.ignoreCount_ == 0) return false;
    for (const IgnorePair& p : ignores) {
        const Collider* x = p.a.get();
        const Collider* y = p.b.get();
        if ((x == &a && y == &b) || (x == &b && y == &a)) return true;
    }
    return false;
}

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
    for (ColliderEntry* p : b->parts)
        if (p->childIndex >= 0) return p;
    return nullptr;
}

bool PhysicsWorld::Impl::usable(const ColliderEntry& e) const {
    return !e.collider->gameObject().isDestroyed();
}

// ---- PhysicsWorld -----------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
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
    if (!(dt > 0.f) || !std::isfinite(dt)) return;
    impl_->step(dt);
}

void PhysicsWorld::sceneUnloading() {
    impl_->pairs.clear();
    impl_->entered.clear();
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!detail::finite(g)) {
        log::error("PhysicsWorld.setGravity: value not finite, ignored");
        return;
    }
    impl_->world.setGravity(detail::toBt(g));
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
        if (x) --x->ignoreCount_;
        if (y) --y->ignoreCount_;
        return true;
    });
    if (&a == &b) return;
    const bool already = w.ignored(a, b);
    if (ignore == already) return;
    auto objectOf = [](Collider& c) -> btCollisionObject* {
        if (!c.entry_) return nullptr;
        if (c.entry_->body) return c.entry_->body->body.get();
        return c.entry_->object.get();
    };
    if (ignore) {
        w.ignores.push_back({Ref<Collider>(&a), Ref<Collider>(&b)});
        ++a.ignoreCount_;
        ++b.ignoreCount_;
        btCollisionObject* oa = objectOf(a);
        btCollisionObject* ob = objectOf(b);
        if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
            w.broadphase.getOverlappingPairCache()->removeOverlappingPair(
                oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), &w.dispatcher);
    } else {
        std::erase_if(w.ignores, [&](const Impl::IgnorePair& p) {
            const Collider* x = p.a.get();
            const Collider* y = p.b.get();
            return (x == &a && y == &b) || (x == &b && y == &a);
        });
        --a.ignoreCount_;
        --b.ignoreCount_;
        // Re-adding a body lets the broadphase find the pair again.
        for (Collider* c : {&a, &b})
            if (c->entry_ && c->entry_->body && c->entry_->body->inWorld) {
                w.removeBodyFromWorld(*c->entry_->body);
                w.addBodyToWorld(*c->entry_->body);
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

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addCollider(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeCollider(c);
}
void PhysicsWorld::addBody(RigidBody& b) {
    impl_->addBody(b);
}
void PhysicsWorld::removeBody(RigidBody& b) {
    impl_->removeBody(b);
}

}  // namespace vx
