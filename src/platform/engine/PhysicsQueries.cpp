// Scene queries: ray, sphere and line casts and sphere overlaps. Each query
// brings stale transforms up to date first (see Physics.h), then asks Bullet's
// broadphase tree; no allocation once the caller's vectors are warm.

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::finite;
using detail::toBt;
using detail::toGlm;

namespace {

struct Filter {
    const PhysicsWorld::Impl& world;
    std::uint32_t mask;
    bool triggers;

    bool accepts(const btBroadphaseProxy* proxy) const {
        if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Owner* o = PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || !o->queryable || (o->trigger && !triggers)) return false;
        if (o->kind == Owner::Kind::Collider) return world.usable(*static_cast<const ColliderEntry*>(o));
        return !static_cast<const BodyEntry*>(o)->rb->gameObject().isDestroyed();
    }
};

struct ClosestRay final : btCollisionWorld::RayResultCallback {
    explicit ClosestRay(const Filter& f) : filter(f) {}
    Filter filter;
    ColliderEntry* entry = nullptr;
    btVector3 normal{0.f, 0.f, 0.f};

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction >= m_closestHitFraction && entry) return m_closestHitFraction;
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = filter.world.colliderOf(r.m_collisionObject, child);
        if (!e) return m_closestHitFraction;
        entry = e;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct AllRay final : btCollisionWorld::RayResultCallback {
    AllRay(const Filter& f, std::vector<PhysicsWorld::Impl::RawHit>& out) : filter(f), hits(out) {}
    Filter filter;
    std::vector<PhysicsWorld::Impl::RawHit>& hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = filter.world.colliderOf(r.m_collisionObject, child);
        if (!e) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        const btVector3 n =
            normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({e, r.m_hitFraction, n});
        return m_closestHitFraction;  // 1: keep going
    }
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    explicit ClosestSweep(const Filter& f) : filter(f) {}
    Filter filter;
    ColliderEntry* entry = nullptr;
    btVector3 normal{0.f, 0.f, 0.f};
    btVector3 point{0.f, 0.f, 0.f};

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // Colliders the sphere starts in are not hits (they have no entry point).
        if (r.m_hitFraction <= 0.f) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction && entry) return m_closestHitFraction;
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = filter.world.colliderOf(r.m_hitCollisionObject, child);
        if (!e) return m_closestHitFraction;
        entry = e;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
    Overlaps(const Filter& f, const btCollisionObject* self, std::vector<ColliderEntry*>& out)
        : filter(f), me(self), found(out) {}
    Filter filter;
    const btCollisionObject* me;
    std::vector<ColliderEntry*>& found;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0.f) return 0.f;
        const btCollisionObjectWrapper* w = w0->getCollisionObject() == me ? w1 : w0;
        auto* e = static_cast<ColliderEntry*>(w->getCollisionShape()->getUserPointer());
        if (!e) e = filter.world.colliderOf(w->getCollisionObject(), w->m_index);
        if (e && std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0.f;
    }
};

bool triggersFor(QueryTriggers q, bool global) {
    return q == QueryTriggers::UseGlobal ? global : q == QueryTriggers::Collide;
}

// Validates a cast; gives the unit direction and the usable length.
bool castInput(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, glm::vec3& unit,
               float& length) {
    if (!finite(origin) || !finite(direction) || !(maxDistance > 0.f)) return false;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    unit = direction / len;
    length = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

void fillHit(RaycastHit& hit, const ColliderEntry& e, const glm::vec3& point, const btVector3& normal,
             float distance) {
    Collider& c = *e.collider;
    GameObject& g = c.gameObject();
    hit.point = point;
    const glm::vec3 n = toGlm(normal);
    const float nl = glm::length(n);
    hit.normal = nl > 0.f ? n / nl : glm::vec3(0.f);
    hit.distance = distance;
    hit.collider = &c;
    hit.object = &g;
    hit.tag = g.tag;
    hit.layer = g.layer();
    hit.rigidbody = c.attachedRigidbody();
    hit.isTrigger = e.trigger;
}

}  // namespace

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           std::uint32_t layerMask, QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    if (!castInput(origin, direction, maxDistance, dir, len)) return false;
    Impl& w = *impl_;
    w.prepareQuery();
    ClosestRay cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)});
    const glm::vec3 to = origin + dir * len;
    w.world.rayTest(toBt(origin), toBt(to), cb);
    if (!cb.entry) return false;
    const float d = cb.m_closestHitFraction * len;
    fillHit(hit, *cb.entry, origin + dir * d, cb.normal, d);
    return true;
}

int PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& out,
                             float maxDistance, std::uint32_t layerMask, QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    if (!castInput(origin, direction, maxDistance, dir, len)) {
        out.resize(0);
        return 0;
    }
    Impl& w = *impl_;
    w.prepareQuery();
    w.rawHits.clear();
    AllRay cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)}, w.rawHits);
    w.world.rayTest(toBt(origin), toBt(origin + dir * len), cb);
    auto& raw = w.rawHits;
    std::sort(raw.begin(), raw.end(), [](const Impl::RawHit& a, const Impl::RawHit& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.entry->order < b.entry->order;
    });
    // One hit per collider (meshes and compounds can report several), nearest kept.
    std::size_t n = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < n && !seen; ++j) seen = raw[j].entry == raw[i].entry;
        if (!seen) raw[n++] = raw[i];
    }
    raw.resize(n);
    // resize, not clear: kept elements keep their string buffers.
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float d = raw[i].fraction * len;
        fillHit(out[i], *raw[i].entry, origin + dir * d, raw[i].normal, d);
    }
    return static_cast<int>(n);
}

bool PhysicsWorld::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                              float maxDistance, std::uint32_t layerMask, QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    if (!castInput(origin, direction, maxDistance, dir, len) || !(radius > 0.f) || !std::isfinite(radius))
        return false;
    Impl& w = *impl_;
    w.prepareQuery();
    w.querySphere.setUnscaledRadius(radius);
    ClosestSweep cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)});
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBt(origin));
    to.setOrigin(toBt(origin + dir * len));
    w.world.convexSweepTest(&w.querySphere, from, to, cb);
    if (!cb.entry) return false;
    fillHit(hit, *cb.entry, toGlm(cb.point), cb.normal, cb.m_closestHitFraction * len);
    return true;
}

bool PhysicsWorld::linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, std::uint32_t layerMask,
                            QueryTriggers triggers) {
    if (!finite(from) || !finite(to)) return false;
    const glm::vec3 d = to - from;
    return raycast(from, d, hit, glm::length(d), layerMask, triggers);
}

int PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                std::uint32_t layerMask, QueryTriggers triggers) {
    out.clear();
    if (!finite(center) || !(radius > 0.f) || !std::isfinite(radius)) return 0;
    Impl& w = *impl_;
    w.prepareQuery();
    w.querySphere.setUnscaledRadius(std::min(radius, kMaxQueryDistance));
    btTransform tr;
    tr.setIdentity();
    tr.setOrigin(toBt(center));
    w.queryObject.setWorldTransform(tr);
    w.overlapScratch.clear();
    Overlaps cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)}, &w.queryObject, w.overlapScratch);
    w.world.contactTest(&w.queryObject, cb);
    std::sort(w.overlapScratch.begin(), w.overlapScratch.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
    for (ColliderEntry* e : w.overlapScratch) out.push_back(e->collider);
    return static_cast<int>(out.size());
}

}  // namespace vx
