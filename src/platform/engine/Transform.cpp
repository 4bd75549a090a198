/*
 * Keeps a local pose per object and derives world values from the parent chain only when they are
 * read. A change to the pose or parent marks the subtree stale and logs watched transforms; a
 * later read refreshes ancestors first, then caches the result. All of this rests on one rule:
 * below a stale transform everything is stale, so marking can stop early. World setters convert to
 * local values through the parent and assign those, which triggers the marking.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vx {

namespace {

// glm's products, lane by lane in glm's own order of operations, so the
// results are the same to the bit; with SSE four lanes at a time, as every
// moved object's world matrix is rebuilt from three of them.
glm::mat4 mul(const glm::mat4& a, const glm::mat4& b) {
#if defined(__SSE__)
    // Unaligned loads, since a glm::mat4 is not guaranteed to start on a 16-byte boundary.
    const __m128 a0 = _mm_loadu_ps(&a[0][0]), a1 = _mm_loadu_ps(&a[1][0]);
    const __m128 a2 = _mm_loadu_ps(&a[2][0]), a3 = _mm_loadu_ps(&a[3][0]);
    glm::mat4 r;
    for (int c = 0; c < 4; ++c) {
        // ((a0 * b.x + a1 * b.y) + a2 * b.z) + a3 * b.w, as glm sums a column.
        __m128 sum = _mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(b[c][0])), _mm_mul_ps(a1, _mm_set1_ps(b[c][1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(b[c][2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(b[c][3])));
        _mm_storeu_ps(&r[c][0], sum);
    }
    return r;
#else
    return a * b;
#endif
}

// Transforms a point with w = 1, so the translation column counts. The resulting w is dropped
// without a division, which suits the affine matrices built here.
glm::vec3 mulPoint(const glm::mat4& m, const glm::vec3& p) {
#if defined(__SSE__)
    // (m0 * x + m1 * y) + (m2 * z + m3 * 1), as glm sums a matrix times a vector.
    const __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&m[0][0]), _mm_set1_ps(p.x)),
                                 _mm_mul_ps(_mm_loadu_ps(&m[1][0]), _mm_set1_ps(p.y)));
    const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&m[2][0]), _mm_set1_ps(p.z)),
                                 _mm_mul_ps(_mm_loadu_ps(&m[3][0]), _mm_set1_ps(1.f)));
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_add_ps(lo, hi));
    return {out[0], out[1], out[2]};
#else
    return glm::vec3(m * glm::vec4(p, 1.f));
#endif
}

}  // namespace

// The local values are registered through their setters, so a reflected write also marks the
// caches stale.
VX_REFLECT(Transform) {
    VX_PROPERTY_RW("localPosition", getLocalPosition, setLocalPosition);
    VX_PROPERTY_RW("localRotation", getLocalRotation, setLocalRotation);
    VX_PROPERTY_RW("localScale", getLocalScale, setLocalScale);
    VX_PROPERTY_RW("position", position, setPosition);
    VX_PROPERTY_RW("rotation", rotation, setRotation);
    VX_PROPERTY_RW("eulerAngles", eulerAngles, setEulerAngles);
    VX_PROPERTY_RW("localEulerAngles", localEulerAngles, setLocalEulerAngles);
    VX_PROPERTY("childCount", childCount);
    VX_PROPERTY("forward", forward);
}

// The watch belongs to the watcher and may still sit in its log, so it is told that the transform
// is gone.
Transform::~Transform() {
    if (watch_) watch_->transform = nullptr;
}

// With both flags set, nothing has been read since the last change: the subtree is already marked
// and there is nothing new to log. One fresh flag is enough to require marking again.
void Transform::poseChanged() {
    if (!stale_ || !rotationStale_) markMoved();
}

void Transform::markMoved() {
    stale_ = rotationStale_ = true;
    if (watch_ && watch_->log && !watch_->logged) {
        watch_->logged = true;
        watch_->log->push_back(watch_);
    }
    // A child with both flags set has a fully stale subtree, so the walk stops there.
    for (Transform* c : children_)
        if (!c->stale_ || !c->rotationStale_) c->markMoved();
}

void Transform::refreshRotation() const {
    if (!rotationStale_) return;
    if (parent_) {
        parent_->refreshRotation();
        worldRotation_ = parent_->worldRotation_ * localRotation.get();
    } else {
        worldRotation_ = localRotation;
    }
    // stale_ stays set, as the matrix and scale have not been rebuilt.
    rotationStale_ = false;
}

void Transform::refresh() const {
    if (!stale_) return;
    // Scale acts first, then rotation, then translation: with scale 2, no rotation and position 5
    // on X, a local X of 1 lands at 7.
    const glm::mat4 m =
        mul(mul(glm::translate(glm::mat4(1.f), localPosition.get()), glm::mat4_cast(localRotation.get())),
            glm::scale(glm::mat4(1.f), localScale.get()));
    if (parent_) {
        parent_->refresh();
        world_ = mul(parent_->world_, m);
        worldRotation_ = parent_->worldRotation_ * localRotation.get();
        worldScale_ = parent_->worldScale_ * localScale.get();
    } else {
        world_ = m;
        worldRotation_ = localRotation;
        worldScale_ = localScale;
    }
    stale_ = rotationStale_ = false;
    // The inverse is only marked here; inverseWorld() refreshes first, so it sees this flag before
    // using its cache.
    inverseStale_ = true;
}

const glm::mat4& Transform::inverseWorld() const {
    refresh();
    if (inverseStale_) {
        inverseWorld_ = glm::inverse(world_);
        inverseStale_ = false;
    }
    return inverseWorld_;
}

void Transform::setMoveWatch(MoveWatch* watch) {
    watch_ = watch;
    // Stale already: nothing would log it, so the watcher starts with it logged.
    if (watch_ && watch_->log && !watch_->logged && stale_) {
        watch_->logged = true;
        watch_->log->push_back(watch_);
    }
}

// Call this once the watch is out of the log, because clearing logged allows it to be added again.
// Ancestor rotations are refreshed as well, so a change to an ancestor also passes the early exits
// and reaches this transform.
void Transform::takeMoved() const {
    if (watch_) watch_->logged = false;
    // A fresh world rotation is enough for the next change to log again (see
    // poseChanged); the matrix is built when something reads it.
    refreshRotation();
}

glm::mat4 Transform::localToWorld() const {
    refresh();
    return world_;
}

glm::mat4 Transform::worldToLocal() const {
    return inverseWorld();
}

// Only the parent's matrix is needed, so this transform's own caches stay as they are.
glm::vec3 Transform::position() const {
    if (!parent_) return localPosition;
    parent_->refresh();
    return mulPoint(parent_->world_, localPosition.get());
}

// Under a parent at X = 10 with scale 2, a world X of 14 becomes a local X of 2.
void Transform::setPosition(const glm::vec3& world) {
    localPosition = parent_ ? mulPoint(parent_->inverseWorld(), world) : world;
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation;
    refreshRotation();
    return worldRotation_;
}

// Removes the parent's rotation from the left: a world turn of 120 degrees under a parent turned
// 90 about the same axis leaves 30. Normalizing stops rounding errors from building up.
void Transform::setRotation(const glm::quat& world) {
    localRotation = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const {
    return math::quatToEuler(rotation());
}
void Transform::setEulerAngles(const glm::vec3& degrees) {
    setRotation(math::eulerToQuat(degrees));
}
glm::vec3 Transform::localEulerAngles() const {
    return math::quatToEuler(localRotation);
}
void Transform::setLocalEulerAngles(const glm::vec3& degrees) {
    localRotation = math::eulerToQuat(degrees);
}

glm::vec3 Transform::lossyScale() const {
    if (!parent_) return localScale;
    if (!stale_) return worldScale_;
    // What refresh() would store, without building this transform's matrix.
    parent_->refresh();
    return parent_->worldScale_ * localScale.get();
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0.f, 0.f, 1.f);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1.f, 0.f, 0.f);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0.f, 1.f, 0.f);
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
    refresh();
    return mulPoint(world_, local);
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
    return mulPoint(inverseWorld(), world);
}
// Uses the rotation alone, so position and scale have no effect on a direction.
glm::vec3 Transform::transformDirection(const glm::vec3& local) const {
    return rotation() * local;
}

void Transform::lookAt(const glm::vec3& worldTarget, const glm::vec3& up) {
    glm::vec3 dir = worldTarget - position();
    // The squared distance is compared, so a target closer than about 1e-6 keeps the present
    // rotation; normalizing such a vector could divide by zero.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(math::lookRotation(glm::normalize(dir), up));
}

void Transform::rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    localRotation = glm::normalize(localRotation.get() * math::eulerToQuat(eulerDegrees));
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // isChildOf() is true for the transform itself, so this also rejects parenting to itself.
    if (newParent && newParent->isChildOf(this)) return;  // would make a cycle
    // The world pose must be read before the links change, since it depends on the old parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    // The caches came from the old parent and the new one may be stale, so the marking is
    // unconditional here.
    markMoved();
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes 3.
        // Where the parent's component is 0, the old world value is used instead of dividing.
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
        localScale = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    GameObject& g = gameObject();
    bool parentActive = parent_ ? parent_->gameObject().activeInHierarchy() : true;
    // Taken before the refresh, so the engine hears of the move only if it changed whether the
    // object is effectively active.
    bool was = g.activeInHierarchy();
    g.refreshActiveInHierarchy(parentActive);
    if (was != g.activeInHierarchy() && Engine::hasCurrent()) Engine::current().objectActiveChanged(&g);
}

Transform* Transform::child(int i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<std::size_t>(i)] : nullptr;
}

// The first match in sibling order wins when names repeat; no match gives null.
Transform* Transform::find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// Walks up from this transform to the root; a null t gives false, as the loop ends before
// comparing null.
bool Transform::isChildOf(const Transform* t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == t) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace vx
