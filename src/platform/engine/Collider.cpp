/*
 * Connects collider components to the physics world and builds their Bullet shapes. Enabling a
 * collider adds it to the world; disabling, destroying or deleting it takes it out, and world_ is
 * null-checked before each of these removals. For each shape type, shapeParams writes a key of the
 * settings that define the shape, sameShapeParams compares such a key with the current settings,
 * and buildShape makes a new shape with the scale baked in. Bad input does not stop a build: it is
 * replaced or skipped, and notes about it gather in out.problem, which reportColliderProblem can
 * log.
 */
#include "platform/engine/Collider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PhysicsInternal.h"

namespace vx {

VX_REFLECT(Collider) {
    VX_FIELD(isTrigger);
    VX_FIELD(center);
}

VX_REFLECT(BoxCollider) {
    t.base<Collider>();
    VX_FIELD(size);
}

VX_REFLECT(SphereCollider) {
    t.base<Collider>();
    VX_FIELD(radius);
}

VX_REFLECT(CapsuleCollider) {
    t.base<Collider>();
    VX_FIELD(radius);
    VX_FIELD(height);
    VX_FIELD(direction);
}

VX_REFLECT(MeshCollider) {
    t.base<Collider>();
    VX_FIELD(triangles);
}

namespace detail {

// The caller keeps the logged flag between calls. The first problem is logged and sets it; further
// ones, even with other text, stay silent until an empty problem clears it.
void reportColliderProblem(Collider& c, const std::string& problem, bool& logged) {
    if (problem.empty()) {
        logged = false;
        return;
    }
    if (logged) return;
    logged = true;
    log::error(c.type().name + " on '" + c.gameObject().name() + "': " + problem);
}

}  // namespace detail

namespace {

void addProblem(std::string& problem, const std::string& text) {
    if (!problem.empty()) problem += "; ";
    problem += text;
}

std::string describeValue(float v) {
    return std::isfinite(v) ? std::to_string(v) : std::string("not finite");
}

// An authored size that must be positive; bad values become the minimum, with a note.
float checked(float v, const char* what, std::string& problem) {
    // The finite test is needed besides the comparison, because infinity is also greater than 0.
    if (std::isfinite(v) && v > 0.f) return v;
    addProblem(problem, std::string(what) + " " + describeValue(v) + " clamped to " +
                            std::to_string(detail::kMinExtent));
    return detail::kMinExtent;
}

// The object's scale with zero components made tiny and non-finite ones 1 (signs kept).
glm::vec3 safeScale(const glm::vec3& s, std::string& problem) {
    // For example (0, -2, NaN) becomes (kMinExtent, -2, 1), with a single note however many
    // components were bad.
    glm::vec3 out = s;
    bool bad = false;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(out[i]))
            out[i] = 1.f, bad = true;
        else if (out[i] == 0.f)
            out[i] = detail::kMinExtent, bad = true;
    }
    if (bad) addProblem(problem, "object scale is zero or not finite");
    return out;
}

// Adds the note but leaves the centre alone; the shapes built here do not contain the centre.
void centerProblem(const glm::vec3& c, std::string& problem) {
    if (!detail::finite(c)) addProblem(problem, "center not finite, using 0");
}

// Keeps Bullet's collision margin inside small convex shapes.
void fitMargin(btConvexInternalShape& s, float minHalf) {
    // At most a fifth of the smallest half extent: a half extent of 0.05 allows a margin of 0.01
    // at most.
    s.setMargin(std::min(detail::kDefaultMargin, minHalf * 0.2f));
}

}  // namespace

void Collider::settingChanged() {
    // Outside a world there is nothing to tell, and the new value simply stays in the setting.
    if (world_) world_->colliderSettingChanged(*this);
}

Collider::~Collider() {
    // Covers a collider deleted while still registered, which would leave the world with a pointer
    // to a dead object.
    if (world_) world_->removeCollider(*this);
}

void Collider::onEnable() {
    PhysicsWorld::get().addCollider(*this);
}

void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    if (world_) world_->removeCollider(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    // The walk begins at the collider's own object, so a body there wins over one on an ancestor.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (RigidBody* rb = t->gameObject().getComponent<RigidBody>()) return rb;
    return nullptr;
}

int Collider::shapeParams(float* out) const {
    (void)out;
    return 0;
}

namespace {
// Comparing bits instead of values lets a NaN setting equal itself, so it does not look changed at
// every check. In turn, 0 and -0 count as different.
bool sameBits(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
}  // namespace

// General version for types without their own override, such as MeshCollider. shapeParams may
// write at most kMaxParams floats into the local array, and the count is compared first so that
// key is not read beyond its length.
bool Collider::sameShapeParams(const float* key, int count) const {
    std::array<float, kMaxParams> p{};
    const int n = shapeParams(p.data());
    return n == count && std::memcmp(p.data(), key, sizeof(float) * static_cast<std::size_t>(n)) == 0;
}

void Collider::buildShape(detail::BuiltShape& out, const glm::vec3& scale) const {
    (void)scale;
    out = {};
}

int BoxCollider::shapeParams(float* out) const {
    std::memcpy(out, &size.get(), sizeof(glm::vec3));
    return 3;
}

// Must compare the same values in the same order as shapeParams writes them. The count test comes
// first, so key[0] to key[2] are read only when they exist.
bool BoxCollider::sameShapeParams(const float* key, int count) const {
    const glm::vec3& s = size;
    return count == 3 && sameBits(s.x, key[0]) && sameBits(s.y, key[1]) && sameBits(s.z, key[2]);
}

void BoxCollider::buildShape(detail::BuiltShape& out, const glm::vec3& scale) const {
    out = {};
    centerProblem(center, out.problem);
    // Bullet takes positive half extents, and a mirrored box is the same box, so the sign of the
    // scale is dropped.
    const glm::vec3 s = glm::abs(safeScale(scale, out.problem));
    const char* names[3] = {"size.x", "size.y", "size.z"};
    const glm::vec3& edges = size;
    glm::vec3 half;
    for (int i = 0; i < 3; ++i)
        half[i] = std::max(checked(edges[i], names[i], out.problem) * s[i] * 0.5f, detail::kMinExtent);
    auto box = std::make_unique<btBoxShape>(detail::toBt(half));
    const float minHalf = std::min({half.x, half.y, half.z});
    fitMargin(*box, minHalf);
    out.minExtent = minHalf;
    out.shape = std::move(box);
}

int SphereCollider::shapeParams(float* out) const {
    out[0] = radius;
    return 1;
}

bool SphereCollider::sameShapeParams(const float* key, int count) const {
    return count == 1 && sameBits(radius, key[0]);
}

void SphereCollider::buildShape(detail::BuiltShape& out, const glm::vec3& scale) const {
    out = {};
    centerProblem(center, out.problem);
    const glm::vec3 s = glm::abs(safeScale(scale, out.problem));
    // A sphere cannot be stretched along one axis, so the largest scale counts: radius 0.5 at
    // scale (1, 2, 4) becomes 2.
    const float r = checked(radius, "radius", out.problem) * std::max({s.x, s.y, s.z});
    const float rr = std::max(r, detail::kMinExtent);
    out.shape = std::make_unique<btSphereShape>(rr);
    out.minExtent = rr;
}

int CapsuleCollider::shapeParams(float* out) const {
    out[0] = radius;
    out[1] = height;
    // Stored as a float because the key holds nothing else; sameShapeParams has to convert it the
    // same way.
    out[2] = static_cast<float>(direction.get());
    return 3;
}

bool CapsuleCollider::sameShapeParams(const float* key, int count) const {
    return count == 3 && sameBits(radius, key[0]) && sameBits(height, key[1]) &&
           sameBits(static_cast<float>(direction.get()), key[2]);
}

void CapsuleCollider::buildShape(detail::BuiltShape& out, const glm::vec3& scale) const {
    out = {};
    centerProblem(center, out.problem);
    int axis = direction;
    // The axis indexes the scale below, so it must be brought into 0..2 first.
    if (axis < 0 || axis > 2) {
        addProblem(out.problem, "direction " + std::to_string(axis) + " is not 0, 1 or 2, using 1 (Y)");
        axis = 1;
    }
    const glm::vec3 s = glm::abs(safeScale(scale, out.problem));
    // The two axes other than the height's: for axis 1 these are 2 and 0. The larger scale widens
    // the round cross-section.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(checked(radius, "radius", out.problem) * across, detail::kMinExtent);
    // A height below 2 x radius just makes a sphere; only negative or NaN is bad.
    float h = height;
    if (!std::isfinite(h) || h < 0.f) {
        addProblem(out.problem, "height " + describeValue(h) + " clamped to 0");
        h = 0.f;
    }
    // Bullet wants the length between the cap centres, not the full height. Height 2 and radius
    // 0.5 at scale 1 give 2 - 1 = 1; a height of 0.5 would give -0.5, so it becomes 0 and the
    // capsule is a sphere.
    const float cylinder = std::max(0.f, h * s[axis] - 2.f * r);
    std::unique_ptr<btCapsuleShape> cap;
    if (axis == 0)
        cap = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2)
        cap = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else
        cap = std::make_unique<btCapsuleShape>(r, cylinder);
    out.minExtent = r;
    out.shape = std::move(cap);
}

void MeshCollider::setMesh(std::span<const glm::vec3> vertices, std::span<const int> indices) {
    // The old list goes first, so vertices must not be a view of this collider's own triangles.
    triangles.clear();
    triangles.reserve(indices.size());
    std::size_t skipped = 0;
    // Leftover indices at the end are ignored: 7 indices make two triangles, and the seventh is
    // mentioned in the error below.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const auto n = static_cast<int>(vertices.size());
        // One bad index drops the whole triangle, which keeps the list in groups of three corners.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            ++skipped;
            continue;
        }
        triangles.push_back(vertices[static_cast<std::size_t>(a)]);
        triangles.push_back(vertices[static_cast<std::size_t>(b)]);
        triangles.push_back(vertices[static_cast<std::size_t>(c)]);
    }
    if (skipped || indices.size() % 3 != 0)
        log::error("MeshCollider.setMesh: " + std::to_string(skipped) +
                   " triangle(s) with out-of-range indices skipped" +
                   (indices.size() % 3 ? ", index count not a multiple of 3" : ""));
    // The new list may have as many corners as the old one, and then the version alone shows the
    // change.
    markChanged();
}

int MeshCollider::shapeParams(float* out) const {
    out[0] = static_cast<float>(triangles.size());
    std::uint32_t v = version_;
    // The version's bits are copied, not converted, because a float cannot tell all large integers
    // apart.
    std::memcpy(out + 1, &v, sizeof(v));
    return 2;
}

void MeshCollider::buildShape(detail::BuiltShape& out, const glm::vec3& scale) const {
    out = {};
    centerProblem(center, out.problem);
    // The sign is kept here, unlike in the other shapes, so a negative scale mirrors the mesh.
    const glm::vec3 s = safeScale(scale, out.problem);
    auto mesh = std::make_unique<btTriangleMesh>();
    std::size_t bad = 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const glm::vec3 a = triangles[i] * s, b = triangles[i + 1] * s, c = triangles[i + 2] * s;
        // Tested after scaling, which also catches corners that overflow in the multiplication.
        if (!detail::finite(a) || !detail::finite(b) || !detail::finite(c)) {
            ++bad;
            continue;
        }
        mesh->addTriangle(detail::toBt(a), detail::toBt(b), detail::toBt(c), false);
    }
    if (bad) addProblem(out.problem, std::to_string(bad) + " triangle(s) with non-finite corners skipped");
    if (triangles.size() % 3 != 0)
        addProblem(out.problem,
                   "corner count " + std::to_string(triangles.size()) + " is not a multiple of 3");
    if (mesh->getNumTriangles() == 0) {
        addProblem(out.problem, "no triangles, the collider touches nothing");
        // Leaves out.shape empty, the sign for a collider with nothing to collide.
        return;
    }
    // The Bullet shape refers to the triangle mesh without owning it, so out.mesh must live as
    // long as out.shape. Moving the unique_ptr afterwards does not change the mesh's address.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    out.mesh = std::move(mesh);
}

}  // namespace vx
