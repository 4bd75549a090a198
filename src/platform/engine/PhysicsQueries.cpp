// Scene queries: ray, sphere and line casts and sphere overlaps. Each query
// brings stale transforms up to date first (see Physics.h), then asks Bullet's
// broadphase tree; no allocation once the caller's vectors are warm.
//
// Rays walk the broadphase tree themselves, nearest child first and pruned by
// the best hit so far (Bullet's own rayTest visits every box the whole ray
// crosses), and test boxes, spheres and capsules exactly; meshes go through
// Bullet's single-object ray test.

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

using detail::finite;
using detail::toBt;
using detail::toGlm;

namespace {

// Decides which broadphase proxies a query may look at. It is shared by the ray walks, the sphere
// sweep and the overlap test, so all of them agree on layers, triggers and destroyed objects. It
// works per collision object; which collider was hit is settled later through colliderOf.
struct Filter {
    const PhysicsWorld::Impl& world;
    std::uint32_t mask;
    bool triggers;

    bool accepts(const btBroadphaseProxy* proxy) const {
        // The proxy's group is tested as a bit set against the query's mask. The cast to unsigned
        // keeps the top bit usable as a layer bit.
        if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
        const Owner* o =
            PhysicsWorld::Impl::ownerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || !o->queryable || (o->trigger && !triggers)) return false;
        // The owner's kind picks the downcast, so it must be tested before either cast. A lone
        // collider is checked through usable, a body only for its game object being destroyed.
        if (o->kind == Owner::Kind::Collider) return world.usable(*static_cast<const ColliderEntry*>(o));
        return !static_cast<const BodyEntry*>(o)->rb->gameObject().isDestroyed();
    }
};

// ---- rays ---------------------------------------------------------------------------

struct RayIn {
    glm::vec3 o, d, inv;  // origin, unit direction, 1 / direction (huge where 0)
    RayIn(const glm::vec3& origin, const glm::vec3& dir) : o(origin), d(dir) {
        // The inverse is kept finite on purpose: with an infinite one, an origin lying exactly on
        // a box face would give 0 * infinity, a NaN, in slab. At 1e30 that product is 0, and
        // copysign keeps the sign of a zero component.
        for (int a = 0; a < 3; ++a)
            inv[a] = 1.f / (std::abs(d[a]) > 1e-30f ? d[a] : std::copysign(1e-30f, d[a]));
    }
};

// Entry distance of the ray into an axis-aligned box, within [0, tMax].
inline bool slab(const btVector3& mn, const btVector3& mx, const RayIn& r, float tMax, float& tIn) {
    // Starting at 0 makes a ray that begins inside the box enter at distance 0, so tree nodes
    // around the origin are visited first.
    float t0 = 0.f, t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        // For an axis the ray runs parallel to, the huge inverse does the work. From o = 0 a box
        // spanning 1 to 2 gives 1e30 and 2e30, beyond tMax, so it is rejected; a box spanning -1
        // to 1 gives -1e30 and 1e30, which leaves the interval as it was.
        float ta = (mn[a] - r.o[a]) * r.inv[a], tb = (mx[a] - r.o[a]) * r.inv[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    tIn = t0;
    return true;
}

// Both libraries are read by column here, so the result maps local to world. For a pure rotation
// its transpose is the inverse, which rayBox relies on.
glm::mat3 basisOf(const btTransform& tr) {
    const btMatrix3x3& b = tr.getBasis();
    return glm::mat3(toGlm(b.getColumn(0)), toGlm(b.getColumn(1)), toGlm(b.getColumn(2)));
}

// The shape tests report entries only: a ray that starts inside a shape does
// not hit it, as with Bullet's convex casts.
bool rayBox(const btTransform& tr, const btVector3& half, const RayIn& r, float tMax, float& t,
            glm::vec3& n) {
    // The ray is moved into the box's own frame, where the box is axis-aligned. Rotation keeps
    // lengths, so the distances found there are also world distances.
    const glm::mat3 rot = basisOf(tr);
    const glm::mat3 toLocal = glm::transpose(rot);
    const glm::vec3 o = toLocal * (r.o - toGlm(tr.getOrigin()));
    const glm::vec3 d = toLocal * r.d;
    // Unlike slab, the entry starts at minus infinity, so an origin inside the box shows up as a
    // negative entry and can be told apart from a real one.
    float t0 = -std::numeric_limits<float>::infinity(), t1 = tMax;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
        // A parallel axis can't be divided by; it either rules the box out or sets no limit at
        // all.
        if (std::abs(d[a]) < 1e-30f) {
            if (o[a] < -half[a] || o[a] > half[a]) return false;
            continue;
        }
        float ta = (-half[a] - o[a]) / d[a], tb = (half[a] - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        // The axis with the latest entry is the face the ray comes in through. With half extents
        // of 1 and a ray from x = -3 along +x, ta is 2 and tb is 4, so t is 2 and the normal
        // points along -x.
        if (ta > t0) t0 = ta, axis = a;
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    // Rejects an origin inside or on the surface, a box behind the ray, and a direction with no
    // usable axis. Written as !(t0 > 0), the test also turns away a NaN.
    if (axis < 0 || !(t0 > 0.f) || t0 > tMax) return false;
    glm::vec3 ln(0.f);
    ln[axis] = d[axis] > 0.f ? -1.f : 1.f;
    t = t0;
    n = rot * ln;
    return true;
}

// Solves the ray and sphere quadratic for its smaller root, which needs r.d to be of unit length.
// With the centre 5 ahead and radius 1, b is -5, cc is 24 and disc is 1, so tt is 4 and the normal
// faces back along the ray.
bool raySphere(const glm::vec3& c, float radius, const RayIn& r, float tMax, float& t, glm::vec3& n) {
    const glm::vec3 oc = r.o - c;
    const float b = glm::dot(oc, r.d);
    const float cc = glm::dot(oc, oc) - radius * radius;
    if (cc <= 0.f || b > 0.f) return false;  // inside, or pointing away
    const float disc = b * b - cc;
    if (disc < 0.f) return false;
    const float tt = -b - std::sqrt(disc);
    if (!(tt > 0.f) || tt > tMax) return false;
    t = tt;
    n = (oc + r.d * tt) / radius;
    return true;
}

// Treats the capsule as a cylinder side plus a sphere at each end and keeps the nearest entry.
// Entering an end sphere through the half buried in the capsule can't win wrongly: the ray has
// crossed the capsule's real surface before that.
bool rayCapsule(const btTransform& tr, const btCapsuleShape& cap, const RayIn& r, float tMax, float& t,
                glm::vec3& n) {
    const glm::vec3 p = toGlm(tr.getOrigin());
    const glm::vec3 ax = toGlm(tr.getBasis().getColumn(cap.getUpAxis()));
    const float hh = cap.getHalfHeight(), rad = cap.getRadius();
    const glm::vec3 oc = r.o - p;
    // Starting inside: distance from the origin to the core segment.
    const float along = std::clamp(glm::dot(oc, ax), -hh, hh);
    // This has to come before the part tests. An origin inside the cylinder but outside an end
    // sphere would otherwise report an entry into that sphere from within the capsule.
    if (glm::length(oc - ax * along) <= rad) return false;
    bool hit = false;
    float best = tMax;
    const float card = glm::dot(ax, r.d), caoc = glm::dot(ax, oc);
    // A is the squared length of the direction's part across the axis. Near 0 the ray runs along
    // the axis, the division below would blow up, and only the end spheres can be hit from
    // outside.
    const float A = 1.f - card * card;
    if (A > 1e-8f) {
        const float B = glm::dot(oc, r.d) - caoc * card;
        const float C = glm::dot(oc, oc) - caoc * caoc - rad * rad;
        const float h = B * B - A * C;
        if (h >= 0.f) {
            // With radius 0.5, a vertical axis and a level ray aimed at the middle from 3 away, A
            // is 1, B is -3 and C is 8.75. That gives h = 0.25 and tt = 3 - 0.5 = 2.5.
            const float tt = (-B - std::sqrt(h)) / A;
            const float y = caoc + tt * card;
            // The quadratic describes an endless cylinder, so y, the hit's height along the axis,
            // must lie on the straight part. Hits beyond it are left to the end spheres.
            if (tt > 0.f && tt <= best && std::abs(y) <= hh) {
                best = tt;
                n = (oc + r.d * tt - ax * y) / rad;
                hit = true;
            }
        }
    }
    for (float end : {-hh, hh}) {
        float tt;
        glm::vec3 nn;
        // Passing best as the limit means an end sphere replaces the side hit only when it is at
        // least as near.
        if (raySphere(p + ax * end, rad, r, best, tt, nn) && tt <= best) {
            best = tt;
            n = nn;
            hit = true;
        }
    }
    if (hit) t = best;
    return hit;
}

// Anything else (meshes): Bullet's test of one object.
struct SingleRay final : btCollisionWorld::RayResultCallback {
    bool hit = false;
    btVector3 normal{0.f, 0.f, 0.f};
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorld) override {
        hit = true;
        // Narrowing the fraction lets Bullet drop farther triangles, so one mesh ends up reporting
        // its nearest hit.
        m_closestHitFraction = rr.m_hitFraction;
        normal = normalInWorld ? rr.m_hitNormalLocal
                               : rr.m_collisionObject->getWorldTransform().getBasis() * rr.m_hitNormalLocal;
        return rr.m_hitFraction;
    }
};

// Tests one shape; compounds report each child hit with its index.
template <class Emit>
void rayShape(const btCollisionObject* obj, const btCollisionShape* shape, const btTransform& tr,
              const RayIn& r, float tMax, int part, Emit&& emit) {
    // Distances handed to emit are in world units along the unit direction, whichever branch found
    // them. tMax is a copy, so it doesn't shrink between the children of a compound; the caller's
    // emit has to compare hits itself.
    float t = 0.f;
    glm::vec3 n(0.f);
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            // Bullet stores box extents with the margin taken off, so the margin has to be added
            // back to test the full box.
            if (rayBox(tr, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), r, tMax, t, n))
                emit(part, t, n);
            return;
        case SPHERE_SHAPE_PROXYTYPE:
            if (raySphere(toGlm(tr.getOrigin()), static_cast<const btSphereShape*>(shape)->getRadius(), r,
                          tMax, t, n))
                emit(part, t, n);
            return;
        case CAPSULE_SHAPE_PROXYTYPE:
            if (rayCapsule(tr, *static_cast<const btCapsuleShape*>(shape), r, tMax, t, n)) emit(part, t, n);
            return;
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCompoundShape*>(shape);
            // The child index goes along as part, so that colliderOf can find the child's own
            // collider. The callers start with -1, meaning no child.
            for (int i = 0; i < c->getNumChildShapes(); ++i)
                rayShape(obj, c->getChildShape(i), tr * c->getChildTransform(i), r, tMax, i, emit);
            return;
        }
        default: {
            SingleRay cb;
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(toBt(r.o));
            to.setOrigin(toBt(r.o + r.d * tMax));
            btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(obj), shape, tr, cb);
            // The segment is exactly tMax long, which turns Bullet's fraction back into a
            // distance: 0.25 of 40 is 10.
            if (cb.hit) emit(part, cb.m_closestHitFraction * tMax, toGlm(cb.normal));
            return;
        }
    }
}

// Walks both broadphase trees. `tMax` shrinks as onLeaf finds closer hits
// (closest-hit casts) or stays put (all-hit casts).
template <class OnLeaf>
void walkTrees(PhysicsWorld::Impl& w, const RayIn& r, float& tMax, OnLeaf&& onLeaf) {
    // The stack belongs to the world and keeps its capacity between queries. onLeaf must therefore
    // not start another walk on the same world.
    auto& stack = w.rayStack;
    for (const btDbvt& tree : w.broadphase.m_sets) {
        if (!tree.m_root) continue;
        stack.clear();
        float tIn;
        if (slab(tree.m_root->volume.Mins(), tree.m_root->volume.Maxs(), r, tMax, tIn))
            stack.push_back({tree.m_root, tIn});
        while (!stack.empty()) {
            // The entry is copied, not bound by reference, because pop_back would leave a
            // reference dangling.
            const auto [node, enter] = stack.back();
            stack.pop_back();
            // tMax may have shrunk since this node was pushed, so its entry distance is checked
            // again. This is where visiting near children first pays off: after a hit at 5, a
            // waiting node entered at 8 is dropped with its whole subtree.
            if (enter > tMax) continue;
            // In Bullet's tree nodes data and childs share storage, so the leaf test must come
            // before either is read.
            if (node->isleaf()) {
                onLeaf(static_cast<btBroadphaseProxy*>(node->data));
                continue;
            }
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            float ta = 0.f, tb = 0.f;
            const bool ha = slab(a->volume.Mins(), a->volume.Maxs(), r, tMax, ta);
            const bool hb = slab(b->volume.Mins(), b->volume.Maxs(), r, tMax, tb);
            // Push the farther child first so the nearer one is popped next.
            if (ha && hb) {
                // When the origin lies inside both boxes both entries are 0, and the first child
                // is visited first.
                if (ta <= tb) {
                    stack.push_back({b, tb});
                    stack.push_back({a, ta});
                } else {
                    stack.push_back({a, ta});
                    stack.push_back({b, tb});
                }
            } else if (ha) {
                stack.push_back({a, ta});
            } else if (hb) {
                stack.push_back({b, tb});
            }
        }
    }
}

// Keeps the nearest accepted hit of a convex sweep. Returning m_closestHitFraction unchanged
// ignores a hit without shortening the sweep, so colliders farther along can still be found.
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
        // The fraction starts at 1, so the check on entry lets a first hit at the very end of the
        // sweep count. After that, equal fractions keep the earlier hit.
        if (r.m_hitFraction >= m_closestHitFraction && entry) return m_closestHitFraction;
        // Bullet passes a compound's child index in m_triangleIndex. Without shape info, -1 stands
        // for no child, as in the ray queries.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = filter.world.colliderOf(r.m_hitCollisionObject, child);
        if (!e) return m_closestHitFraction;
        entry = e;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite the field's name, Bullet gives this point in world space for sweeps, so it needs
        // no transform.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

// Gathers the distinct colliders touching the query object into a vector owned by the caller,
// which must outlive this callback.
struct Overlaps final : btCollisionWorld::ContactResultCallback {
    Overlaps(const Filter& f, const btCollisionObject* self, std::vector<ColliderEntry*>& out)
        : filter(f), me(self), found(out) {}
    Filter filter;
    const btCollisionObject* me;
    std::vector<ColliderEntry*>& found;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports pairs that are merely close; a positive distance is a gap, not an
        // overlap.
        if (cp.getDistance() > 0.f) return 0.f;
        // The query object may come as either side of the pair, so the other side is picked by
        // comparing with me.
        const btCollisionObjectWrapper* w = w0->getCollisionObject() == me ? w1 : w0;
        auto* e = static_cast<ColliderEntry*>(w->getCollisionShape()->getUserPointer());
        if (!e) e = filter.world.colliderOf(w->getCollisionObject(), w->m_index);
        // One collider can yield several contact points, hence the search before adding.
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
    // The negated comparison also rejects a NaN distance. An infinite one passes here and is cut
    // to kMaxQueryDistance below.
    if (!finite(origin) || !finite(direction) || !(maxDistance > 0.f)) return false;
    const float len = glm::length(direction);
    // Turns away directions too short to normalise and those whose length overflows to infinity.
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8), so the direction's length has no effect on
    // the reach.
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
    // A zero normal stays zero instead of becoming NaN through the division.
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

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, std::uint32_t layerMask, QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    // On bad input, as on a miss, hit is left untouched.
    if (!castInput(origin, direction, maxDistance, dir, len)) return false;
    Impl& w = *impl_;
    // Must run before any transform or tree box is read, since it brings them up to date.
    w.prepareQuery();
    const Filter filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)};
    const RayIn ray(origin, dir);
    // One variable serves as both result and limit: walkTrees holds it by reference, so each
    // accepted hit at once prunes the rest of the walk.
    float best = len;
    ColliderEntry* found = nullptr;
    glm::vec3 normal(0.f);
    walkTrees(w, ray, best, [&](btBroadphaseProxy* proxy) {
        if (!filter.accepts(proxy)) return;
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        rayShape(obj, obj->getCollisionShape(), obj->getWorldTransform(), ray, best, -1,
                 [&](int part, float t, const glm::vec3& n) {
                     // Needed because the children of a compound are all tested against the older
                     // limit. A first hit at exactly the full length is taken; later ties are not.
                     if (t > best || (found && t == best)) return;
                     ColliderEntry* e = w.colliderOf(obj, part);
                     // A hit that resolves to no collider must not shorten best, or it would hide
                     // real ones behind it.
                     if (!e) return;
                     best = t;
                     found = e;
                     normal = n;
                 });
    });
    if (!found) return false;
    fillHit(hit, *found, origin + dir * best, toBt(normal), best);
    return true;
}

int PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                             std::vector<RaycastHit>& out, float maxDistance, std::uint32_t layerMask,
                             QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    if (!castInput(origin, direction, maxDistance, dir, len)) {
        out.resize(0);
        return 0;
    }
    Impl& w = *impl_;
    w.prepareQuery();
    const Filter filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)};
    const RayIn ray(origin, dir);
    // Nothing lowers this limit, so the walk reaches every leaf box the ray enters within its
    // length.
    float limit = len;
    auto& raw = w.rawHits;
    raw.clear();
    walkTrees(w, ray, limit, [&](btBroadphaseProxy* proxy) {
        if (!filter.accepts(proxy)) return;
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        rayShape(obj, obj->getCollisionShape(), obj->getWorldTransform(), ray, len, -1,
                 [&](int part, float t, const glm::vec3& n) {
                     // RawHit's fraction holds a distance here, which is why it is later
                     // multiplied by dir alone.
                     if (ColliderEntry* e = w.colliderOf(obj, part)) raw.push_back({e, t, toBt(n)});
                 });
    });
    std::sort(raw.begin(), raw.end(), [](const Impl::RawHit& a, const Impl::RawHit& b) {
        // Equal distances fall back to the colliders' order, so the result doesn't depend on how
        // the tree was walked.
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.entry->order < b.entry->order;
    });
    // One hit per collider, the nearest.
    std::size_t n = 0;
    // Compacts in place: n never passes i, so no unread element is overwritten. As the list is
    // sorted, the first hit of a collider is its nearest; A at 2, B at 3, A at 5 becomes A at 2, B
    // at 3.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < n && !seen; ++j) seen = raw[j].entry == raw[i].entry;
        if (!seen) raw[n++] = raw[i];
    }
    raw.resize(n);
    // resize, not clear: kept elements keep their string buffers.
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        fillHit(out[i], *raw[i].entry, origin + dir * raw[i].fraction, raw[i].normal, raw[i].fraction);
    return static_cast<int>(n);
}

bool PhysicsWorld::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                              QueryTriggers triggers) {
    glm::vec3 dir;
    float len;
    if (!castInput(origin, direction, maxDistance, dir, len) || !(radius > 0.f) || !std::isfinite(radius))
        return false;
    Impl& w = *impl_;
    w.prepareQuery();
    // The sphere shape is shared by the world's queries, so its radius has to be set each time
    // before use.
    w.querySphere.setUnscaledRadius(radius);
    ClosestSweep cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)});
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBt(origin));
    to.setOrigin(toBt(origin + dir * len));
    w.world.convexSweepTest(&w.querySphere, from, to, cb);
    if (!cb.entry) return false;
    // The distance is how far the sphere's centre travelled, while the point is where the surfaces
    // touch, so the two differ by more than rounding.
    fillHit(hit, *cb.entry, toGlm(cb.point), cb.normal, cb.m_closestHitFraction * len);
    return true;
}

bool PhysicsWorld::linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
                            std::uint32_t layerMask, QueryTriggers triggers) {
    if (!finite(from) || !finite(to)) return false;
    const glm::vec3 d = to - from;
    // Equal end points give a length of 0, which raycast rejects, so the result is false.
    return raycast(from, d, hit, glm::length(d), layerMask, triggers);
}

int PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                std::uint32_t layerMask, QueryTriggers triggers) {
    // Cleared before validation, so bad input leaves an empty list and not the results of an
    // earlier call.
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
    Overlaps cb(Filter{w, layerMask, triggersFor(triggers, queriesHitTriggers)}, &w.queryObject,
                w.overlapScratch);
    w.world.contactTest(&w.queryObject, cb);
    // Contacts arrive in whatever order Bullet finds them; sorting by order makes the output
    // repeatable.
    std::sort(w.overlapScratch.begin(), w.overlapScratch.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
    for (ColliderEntry* e : w.overlapScratch) out.push_back(e->collider);
    return static_cast<int>(out.size());
}

}  // namespace vx
