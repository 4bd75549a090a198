/*
 * Exercises the physics world through a real Engine: ray, sphere and overlap queries, trigger
 * entry reports, rigid body motion, collision filters, templates, scene changes and the counters
 * of incremental work. Tests build objects with small fixture helpers, advance time by whole
 * engine frames or by bare fixed physics steps, then query the world or read poses back. PhysProbe
 * components append every trigger entry to the shared g_entries list, so tests can compare which
 * callbacks ran and in what order. That list and the log outlive a single test, which is why SetUp
 * clears both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Physics.h"
#include "platform/engine/RigidBody.h"

using namespace vx;

namespace {

// Records onTriggerEnter calls as "<own object> <- <other object>".
std::vector<std::string> g_entries;

// A listener that can also destroy its visitor from inside the callback. Both flags are off by
// default, so a plain probe only records.
class PhysProbe : public Component {
    VX_COMPONENT(PhysProbe)
public:
    // destroy() is deferred, so the visitor can still be reported to later listeners of the same
    // step; destroyImmediate() takes it away before the next listener runs.
    bool destroyOther = false;
    bool destroyOtherNow = false;
    void onTriggerEnter(Collider& other) override {
        // Recorded before either destroy, because the other object's name must still be readable.
        g_entries.push_back(gameObject().name() + " <- " + other.gameObject().name());
        if (destroyOther) Engine::current().destroy(&other.gameObject());
        if (destroyOtherNow) Engine::current().destroyImmediate(&other.gameObject());
    }
};
VX_REFLECT(PhysProbe) {}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Owns one Engine per test and works on the world from PhysicsWorld::get(). The engine member must
// stay declared before world, since members are initialised in that order and the world is fetched
// with an Engine already in place.
struct PhysicsFixture : ::testing::Test {
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::get();
    static constexpr double kDt = 1.0 / 60.0;

    void SetUp() override {
        log::setEcho(false);
        log::clear();
        g_entries.clear();
        engine.seed(1);
    }
    // Whole engine frames of 1/60 s. A frame is not a physics step: two frames are about 0.033 s
    // and hold one fixed step of 0.02 s. Use fixedSteps() when a test has to count steps.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    GameObject* object(const std::string& name, glm::vec3 pos, GameObject* parent = nullptr) {
        GameObject* g = engine.createObject(name, parent);
        g->transform().setPosition(pos);
        return g;
    }
    // Makes a static box, as no RigidBody is added. Tag and layer are set before the collider, so
    // the collider starts out on an object that already has its final layer. The object is reached
    // through the returned collider's gameObject().
    BoxCollider* box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.f),
                     const std::string& tag = "Untagged", int layer = 0) {
        GameObject* g = object(name, pos);
        g->tag = tag;
        g->setLayer(layer);
        auto* b = g->addComponent<BoxCollider>();
        b->size = size;
        return b;
    }
    // Makes a dynamic sphere that falls unless the caller turns useGravity off or makes it
    // kinematic. The collider goes on before the body.
    RigidBody* ball(const std::string& name, glm::vec3 pos, float radius = 0.25f) {
        GameObject* g = object(name, pos);
        g->addComponent<SphereCollider>()->radius = radius;
        return g->addComponent<RigidBody>();
    }
    // Steps fixed steps only (no frame phases), for exact physics counts.
    void fixedSteps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) world.fixedStep(dt);
    }
    // Fixes the range at 100 units. The result is copied to out on a miss as well, so a caller
    // should read it only when true is returned.
    bool hits(glm::vec3 origin, glm::vec3 dir, RaycastHit* out = nullptr, std::uint32_t mask = kAllLayers) {
        RaycastHit h;
        const bool r = world.raycast(origin, dir, h, 100.f, mask);
        if (out) *out = h;
        return r;
    }
};

// ---- ray casts --------------------------------------------------------------------

struct RayCase {
    const char* name;
    int shape;  // 0 box, 1 sphere, 2 capsule, 3 mesh
    glm::vec3 position;
    glm::vec3 eulerDegrees;
    glm::vec3 scale;
    glm::vec3 size;  // box size; x = radius, y = height for sphere/capsule
    glm::vec3 center;
    // The direction need not have unit length, while the expected distance is still in world
    // units. For "box from above" the direction is (0, -3, 0) and the ray runs from y = 10 to the
    // top at y = 1, so the distance is 9.
    glm::vec3 origin, direction;
    glm::vec3 point, normal;
};

// Each row builds one object, casts one ray and destroys the object at once, so that a row's ray
// cannot meet the shape of the row before. The point, normal, distance and collider are all
// compared with the table.
TEST_F(PhysicsFixture, RaycastGeometryOfEachShape) {
    // clang-format off
    const RayCase cases[] = {
        {"box", 0, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 4.5f}, {0, 0, -1}},
        {"scaled box", 0, {0, 0, 5}, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, {0, 0, -1}},
        {"box centre offset", 0, {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 3.5f}, {0, 0, -1}},
        // Long box turned 90 degrees about Y: its 3-unit length now runs along X.
        {"rotated box", 0, {0, 0, 5}, {0, 90, 0}, {1, 1, 1}, {1, 1, 3}, {0, 0, 0}, {-5, 0, 5}, {1, 0, 0}, {-1.5f, 0, 5}, {-1, 0, 0}},
        {"box from above", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {4, 2, 4}, {0, 0, 0}, {1, 10, 1}, {0, -3, 0}, {1, 1, 1}, {0, 1, 0}},
        {"sphere", 1, {0, 0, 8}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 7.5f}, {0, 0, -1}},
        {"sphere scaled", 1, {0, 0, 8}, {0, 0, 0}, {1, 3, 1}, {0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 6.5f}, {0, 0, -1}},
        {"capsule side", 2, {0, 0, 6}, {0, 0, 0}, {1, 1, 1}, {0.5f, 2, 0}, {0, 0, 0}, {0, 0.4f, 0}, {0, 0, 1}, {0, 0.4f, 5.5f}, {0, 0, -1}},
        {"capsule cap", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.5f, 2, 0}, {0, 0, 0}, {0, 5, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0}},
        {"mesh floor", 3, {0, -2, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0.3f, 5, 0.2f}, {0, -1, 0}, {0.3f, -2, 0.2f}, {0, 1, 0}},
    };
    // clang-format on
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = object(c.name, c.position);
        g->transform().setEulerAngles(c.eulerDegrees);
        g->transform().localScale = c.scale;
        Collider* col = nullptr;
        if (c.shape == 0) {
            auto* b = g->addComponent<BoxCollider>();
            b->size = c.size;
            col = b;
        } else if (c.shape == 1) {
            auto* s = g->addComponent<SphereCollider>();
            // A sphere takes its scale from the largest axis: in the row scaled by (1, 3, 1) the
            // radius 0.5 becomes 1.5, so the ray meets it at z = 8 - 1.5 = 6.5.
            s->radius = c.size.x;
            col = s;
        } else if (c.shape == 2) {
            auto* s = g->addComponent<CapsuleCollider>();
            s->radius = c.size.x;
            // The height includes both round caps. With height 2 and radius 0.5 the top is at y =
            // 1, and the straight part reaches from -0.5 to 0.5, so the side ray at y = 0.4 meets
            // a flat flank at z = 6 - 0.5 = 5.5.
            s->height = c.size.y;
            col = s;
        } else {
            auto* m = g->addComponent<MeshCollider>();
            const glm::vec3 v[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
            // Two triangles form the quad. The index order makes the cross product of each
            // triangle's edges point to +Y, the same side as the expected normal; swapping two
            // indices would turn a triangle over.
            const int idx[] = {0, 2, 1, 0, 3, 2};
            m->setMesh(v, idx);
            col = m;
        }
        // The centre is an offset in the object's own space: -1 on Z moves the box from z = 5 to
        // 4, so its near face is at 3.5.
        col->center = c.center;
        RaycastHit hit;
        ASSERT_TRUE(world.raycast(c.origin, c.direction, hit));
        EXPECT_NEAR(hit.point.x, c.point.x, 2e-3f);
        EXPECT_NEAR(hit.point.y, c.point.y, 2e-3f);
        EXPECT_NEAR(hit.point.z, c.point.z, 2e-3f);
        // The dot product of two unit vectors is 1 only when they point the same way, so one
        // comparison covers all three components.
        EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.f, 1e-3f);
        EXPECT_NEAR(hit.distance, glm::length(c.point - c.origin), 2e-3f);
        EXPECT_EQ(hit.collider.get(), col);
        engine.destroyImmediate(g);
    }
    EXPECT_TRUE(log::errorLines().empty());
}

TEST_F(PhysicsFixture, RaycastReportsNearestWithItsTagAndLayer) {
    // The boxes are made in a different order than they stand along the ray. Near faces lie at
    // 4.5, 9.5 and 14.5, so the order checked below has to come from distance and not from
    // creation.
    box("far", {0, 0, 15}, glm::vec3(1.f), "heli", 0);
    BoxCollider* nearBox = box("near", {0, 0.2f, 5}, glm::vec3(1.f), "AttackHead", 13);
    box("middle", {0, 0, 10}, glm::vec3(1.f), "Flesh", 13);
    RaycastHit hit;
    ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 2}, &hit));  // direction need not be unit length
    EXPECT_EQ(hit.collider.get(), nearBox);
    EXPECT_EQ(hit.object.get(), &nearBox->gameObject());
    EXPECT_EQ(hit.tag, "AttackHead");
    EXPECT_EQ(hit.layer, 13);
    // The direction has length 2, yet the distance is 4.5 units and not 2.25 multiples of the
    // direction.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody.get(), nullptr);
    EXPECT_FALSE(hit.isTrigger);

    std::vector<RaycastHit> all;
    ASSERT_EQ(world.raycastAll({0, 0, 0}, {0, 0, 1}, all), 3);
    EXPECT_EQ(all[0].tag, "AttackHead");
    EXPECT_EQ(all[1].tag, "Flesh");
    EXPECT_EQ(all[2].tag, "heli");
    EXPECT_LT(all[0].distance, all[1].distance);
    EXPECT_LT(all[1].distance, all[2].distance);
    // A shorter ray stops before the far box.
    EXPECT_EQ(world.raycastAll({0, 0, 0}, {0, 0, 1}, all, 12.f), 2);
}

TEST_F(PhysicsFixture, LayerMaskSelectsWhatRaysSee) {
    box("near", {0, 0, 5}, glm::vec3(1.f), "Untagged", 13);
    box("far", {0, 0, 10}, glm::vec3(1.f), "Untagged", 1);
    struct Case {
        // A collider outside the mask does not block the ray either: with ~layerBit(13) the ray
        // passes through "near" and reports "far" behind it. An empty mask sees nothing.
        std::uint32_t mask;
        const char* expect;  // nullptr: no hit
    } cases[] = {
        {kAllLayers, "near"},
        {layerBit(13), "near"},
        {layerBit(1), "far"},
        {~layerBit(13), "far"},
        {layerBit(0) | layerBit(2), nullptr},
        {0u, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        RaycastHit hit;
        const bool r = hits({0, 0, 0}, {0, 0, 1}, &hit, c.mask);
        ASSERT_EQ(r, c.expect != nullptr);
        if (r) {
            EXPECT_EQ(hit.object->name(), c.expect);
        }
    }
}

// A query without a trigger argument follows the world's queriesHitTriggers, and an explicit
// QueryTriggers::Ignore overrides that setting for one call. An ignored trigger lets the ray
// through to the wall behind it.
TEST_F(PhysicsFixture, TriggersAreHitOnlyWhenQueriesAskForThem) {
    BoxCollider* t = box("volume", {0, 0, 3}, glm::vec3(2.f));
    t->isTrigger = true;
    box("wall", {0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_TRUE(hit.isTrigger);
    EXPECT_EQ(hit.object->name(), "volume");
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.object->name(), "wall");
    // From here the same call as the first one skips the volume, because only the world's default
    // has changed.
    world.queriesHitTriggers = false;
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "wall");
}

TEST_F(PhysicsFixture, DegenerateQueriesHitNothing) {
    box("target", {0, 0, 5}, glm::vec3(2.f));
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
        float maxDistance;
        bool lineHits;  // the segment origin .. origin + 10 dir
    } cases[] = {
        {"valid (control)", {0, 0, 0}, {0, 0, 1}, 100.f, true},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 100.f, false},
        {"tiny direction", {0, 0, 0}, {0, 0, 1e-20f}, 100.f, false},
        {"NaN origin", {kNaN, 0, 0}, {0, 0, 1}, 100.f, false},
        {"NaN direction", {0, 0, 0}, {0, kNaN, 1}, 100.f, false},
        {"infinite origin", {0, kInf, 0}, {0, 0, 1}, 100.f, false},
        {"infinite direction", {0, 0, 0}, {0, 0, kInf}, 100.f, false},
        {"zero distance", {0, 0, 0}, {0, 0, 1}, 0.f, true},
        {"negative distance", {0, 0, 0}, {0, 0, 1}, -5.f, true},
        {"NaN distance", {0, 0, 0}, {0, 0, 1}, kNaN, true},
    };
    std::vector<RaycastHit> all;
    std::vector<Collider*> overlaps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three casts may hit only in the control row. The rows with a bad maxDistance still
        // expect a linecast hit, since linecast takes no range: its segment ends at z = 10, past
        // the target's near face at z = 4.
        const bool valid = std::string(c.name) == "valid (control)";
        RaycastHit hit;
        EXPECT_EQ(world.raycast(c.origin, c.dir, hit, c.maxDistance), valid);
        // The returned count must agree with the single ray cast, so a refused query yields 0 and
        // not a negative or stale number.
        EXPECT_EQ(world.raycastAll(c.origin, c.dir, all, c.maxDistance), valid ? 1 : 0);
        EXPECT_EQ(world.sphereCast(c.origin, 0.2f, c.dir, hit, c.maxDistance), valid);
        EXPECT_EQ(world.linecast(c.origin, c.origin + c.dir * 10.f, hit), c.lineHits);
    }
    RaycastHit hit;
    EXPECT_FALSE(world.sphereCast({0, 0, 0}, 0.f, {0, 0, 1}, hit));
    EXPECT_FALSE(world.sphereCast({0, 0, 0}, kNaN, {0, 0, 1}, hit));
    // Start and end are the same point, so the segment has no direction.
    EXPECT_FALSE(world.linecast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_EQ(world.overlapSphere({0, 0, 5}, kNaN, overlaps), 0);
    EXPECT_EQ(world.overlapSphere({kNaN, 0, 5}, 1.f, overlaps), 0);
    EXPECT_EQ(world.overlapSphere({0, 0, 5}, -1.f, overlaps), 0);
    // An infinite range is cut, not refused.
    EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit, kInf));
}

TEST_F(PhysicsFixture, SphereCastAndOverlapSphere) {
    BoxCollider* a = box("a", {0, 0, 5});
    // Half a unit of width leaves the near edge 0.4 from the ray. A sphere of radius 0.5 touches
    // that edge when its centre is sqrt(0.25 - 0.16) = 0.3 before it, at z = 2.5 - 0.3 = 2.2, well
    // before it could reach a.
    BoxCollider* b = box("b", {0.9f, 0, 3});  // beside the ray, within the sphere's reach
    RaycastHit hit;
    ASSERT_TRUE(world.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), b);
    // The sphere meets b's near edge (x = 0.4, z = 2.5) when its centre is at
    // z = 2.2; Bullet rounds box edges by its 0.04 collision margin, which
    // delays the contact to about 2.23.
    EXPECT_NEAR(hit.distance, 2.2f, 0.04f);
    // The reported point is the contact on the box, not the centre of the sphere, which is still
    // near z = 2.2.
    EXPECT_NEAR(hit.point.z, 2.5f, 0.02f);
    // The range of 4 also stops short of a, whose near face is at 4.5, so any hit here could only
    // be b.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, hit, 4.f));  // the thin ray misses b

    std::vector<Collider*> out;
    // From (0, 0, 4) the nearest point of a is 0.5 away and that of b about 0.64, both within the
    // radius 1.2.
    EXPECT_EQ(world.overlapSphere({0, 0, 4}, 1.2f, out), 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], a);  // creation order
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(world.overlapSphere({0, 0, 4}, 1.2f, out, layerBit(3)), 0);
    EXPECT_EQ(world.overlapSphere({0, 0, 20}, 1.f, out), 0);
}

// ---- what takes part --------------------------------------------------------------

TEST_F(PhysicsFixture, DisabledOrInactiveCollidersAreNotHit) {
    GameObject* parent = object("parent", {0, 0, 0});
    GameObject* g = object("target", {0, 0, 5}, parent);
    auto* c = g->addComponent<BoxCollider>();
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing; each gets the
        // three objects and uses the one it switches. Every on() undoes its off(), so the next row
        // starts with a collider that can be hit.
        void (*off)(GameObject& parent, GameObject& g, Collider& c);
        void (*on)(GameObject& parent, GameObject& g, Collider& c);
    } cases[] = {
        {"collider disabled", [](GameObject&, GameObject&, Collider& c) { c.setEnabled(false); },
         [](GameObject&, GameObject&, Collider& c) { c.setEnabled(true); }},
        {"object inactive", [](GameObject&, GameObject& g, Collider&) { g.setActive(false); },
         [](GameObject&, GameObject& g, Collider&) { g.setActive(true); }},
        {"parent inactive", [](GameObject& p, GameObject&, Collider&) { p.setActive(false); },
         [](GameObject& p, GameObject&, Collider&) { p.setActive(true); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 1}));
        k.off(*parent, *g, *c);
        // A frame passes between the switch and the query, so the world has taken up the change.
        frames(1);
        EXPECT_FALSE(hits({0, 0, 0}, {0, 0, 1}));
        // The collider has left the world altogether, which is more than being skipped by the
        // query.
        EXPECT_EQ(world.colliderCount(), 0u);
        k.on(*parent, *g, *c);
        frames(1);
        EXPECT_TRUE(hits({0, 0, 0}, {0, 0, 1}));
    }
}

TEST_F(PhysicsFixture, DestroyedCollidersAreNotHit) {
    BoxCollider* whole = box("whole", {0, 0, 5});
    BoxCollider* part = box("part", {0, 0, 10});
    box("back", {0, 0, 15});
    // A Ref turns false once its target is destroyed, so it can be tested after the raw pointers
    // above must no longer be used.
    Ref<Collider> wholeRef(whole), partRef(part);
    engine.destroy(&whole->gameObject());
    RaycastHit hit;
    frames(1);
    EXPECT_FALSE(wholeRef);
    // Destroying one component has to remove the collider even though its object lives on. With
    // both front boxes gone, the ray reaches the third.
    engine.destroy(part);  // the component only
    frames(1);
    EXPECT_FALSE(partRef);
    ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.object->name(), "back");
    EXPECT_EQ(world.colliderCount(), 1u);
}

TEST_F(PhysicsFixture, CollidersFollowTheirTransforms) {
    GameObject* root = object("root", {0, 0, 0});
    GameObject* g = object("moving", {0, 0, 5}, root);
    g->addComponent<BoxCollider>();
    ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 1}));
    g->transform().setPosition({3, 0, 5});
    frames(1);
    EXPECT_FALSE(hits({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(hits({3, 0, 0}, {0, 0, 1}));
    // Moving the parent moves the child's collider too.
    root->transform().setPosition({-3, 0, 0});
    frames(1);
    // The child keeps its offset of 3 from the root, so moving the root to x = -3 puts the
    // collider back at x = 3 - 3 = 0, on the ray.
    EXPECT_TRUE(hits({0, 0, 0}, {0, 0, 1}));
    // A size change is seen as well.
    g->getComponent<BoxCollider>()->size = {1, 1, 8};
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 1}, &hit));
    // A depth of 8 around z = 5 spans 1 to 9, so the near face is 1 unit from the origin.
    EXPECT_NEAR(hit.distance, 1.f, 1e-3f);
    // A move between two queries of the same phase needs syncTransforms().
    g->transform().setPosition({30, 0, 5});
    // No frame runs between the move and the query, so the changed pose is handed over by this
    // call.
    world.syncTransforms();
    EXPECT_FALSE(hits({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsFixture, DegenerateCollidersAreClampedWithOneErrorLine) {
    struct Case {
        const char* name;
        // Sets up one faulty shape or body on an object already named after its row, which lets
        // the check below look for that name in the error line.
        void (*make)(GameObject& g);
    } cases[] = {
        {"flat box",
         [](GameObject& g) {
             g.addComponent<BoxCollider>()->size = {0, 1, 1};
         }},
        {"negative box",
         [](GameObject& g) {
             g.addComponent<BoxCollider>()->size = {1, -2, 1};
         }},
        {"NaN box",
         [](GameObject& g) {
             g.addComponent<BoxCollider>()->size = {1, 1, kNaN};
         }},
        {"zero sphere", [](GameObject& g) { g.addComponent<SphereCollider>()->radius = 0.f; }},
        {"negative capsule", [](GameObject& g) { g.addComponent<CapsuleCollider>()->height = -1.f; }},
        {"capsule axis", [](GameObject& g) { g.addComponent<CapsuleCollider>()->direction = 7; }},
        {"zero scale",
         [](GameObject& g) {
             g.transform().localScale = glm::vec3(0.f);
             g.addComponent<SphereCollider>();
         }},
        {"empty mesh", [](GameObject& g) { g.addComponent<MeshCollider>(); }},
        {"body with bad mass",
         [](GameObject& g) {
             g.addComponent<BoxCollider>();
             g.addComponent<RigidBody>()->mass = -3.f;
         }},
        {"body with NaN box",
         [](GameObject& g) {
             // Three bad components and a body that uses the shape must still give one line
             // between them, not one for each.
             g.addComponent<BoxCollider>()->size = {kNaN, kNaN, kNaN};
             g.addComponent<RigidBody>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear();
        GameObject* g = object(c.name, {0, 2, 0});
        c.make(*g);
        // Ten frames, not one, show that the error is not repeated at every step.
        frames(10);
        RaycastHit hit;
        world.raycast({0, 10, 0}, {0, -1, 0}, hit);  // must not crash; a clamped shape is tiny
        ASSERT_EQ(log::errorLines().size(), 1u);
        EXPECT_NE(log::errorLines()[0].find(c.name), std::string::npos) << log::errorLines()[0];
        engine.destroyImmediate(g);
        frames(1);
    }
}

// ---- triggers ---------------------------------------------------------------------

struct TriggerFixture : PhysicsFixture {
    // Both stay null until build() runs. The tests call build() themselves, as nothing here does
    // so in SetUp.
    BoxCollider* volume = nullptr;
    RigidBody* body = nullptr;
    // The volume spans y = -0.5 to 0.5 and stands on the floor's top. The ball of radius 0.25
    // comes to rest with its centre at y = -0.25, still inside the volume, so a resting ball stays
    // one continuous overlap. Both sides carry a probe, so one entry adds two lines.
    void build() {
        box("floor", {0, -1, 0}, {10, 1, 10});  // top at y = -0.5
        volume = box("volume", {0, 0, 0}, {2, 1, 2});
        volume->isTrigger = true;
        volume->gameObject().addComponent<PhysProbe>();
        body = ball("ball", {0, 3, 0});
        body->gameObject().addComponent<PhysProbe>();
    }
    void dropFrom(float y) {
        body->transform().setPosition({0, y, 0});
        // Without this the ball would keep the speed of its earlier motion and the new fall would
        // not start from rest.
        body->setVelocity({0, 0, 0});
    }
};

TEST_F(TriggerFixture, FallingBodyEntersOncePerEntry) {
    build();
    // After 0.5 s the ball has fallen about 1.2 units from y = 3, so its bottom is near 1.5, clear
    // of the volume's top at 0.5.
    frames(30);
    EXPECT_TRUE(g_entries.empty());  // still above the volume
    frames(150);                     // lands on the floor, resting inside the volume
    const std::vector<std::string> once{"volume <- ball", "ball <- volume"};
    EXPECT_EQ(g_entries, once);
    EXPECT_NEAR(body->transform().position().y, -0.25f, 0.02f);
    EXPECT_EQ(world.trackedTriggerPairs(), 1u);

    dropFrom(5.f);  // out, then back in
    // Five frames are enough for the world to notice that the ball has left and forget the pair,
    // while the ball has hardly begun to fall from y = 5. Leaving reports nothing.
    frames(5);
    EXPECT_EQ(g_entries, once);
    EXPECT_EQ(world.trackedTriggerPairs(), 0u);
    frames(120);
    EXPECT_EQ(g_entries.size(), 4u);
    EXPECT_EQ(g_entries[2], "volume <- ball");
}

TEST_F(TriggerFixture, EntryFiresOnTheStepOverlapBegins) {
    build();
    // Fixed steps only: count the step at which the ball first touches the
    // volume's top (y = 0.5) and compare with where Bullet put the ball.
    float before = 0.f, after = 0.f;
    // The bound of 200 steps keeps a missing entry from looping for ever; the fall of 2.25 units
    // takes only about 0.7 s, or 34 steps. When the loop ends, before and after enclose the step
    // that reported the entry.
    for (int i = 0; i < 200 && g_entries.empty(); ++i) {
        before = body->transform().position().y - 0.25f;  // bottom of the ball
        world.fixedStep(0.02f);
        after = body->transform().position().y - 0.25f;
    }
    ASSERT_FALSE(g_entries.empty());
    EXPECT_GT(before, 0.5f);  // clear of the volume before this step
    EXPECT_LE(after, 0.5f);   // inside after it
}

TEST_F(TriggerFixture, DisabledTriggerReportsAgainWhenReEnabled) {
    build();
    frames(150);
    ASSERT_EQ(g_entries.size(), 2u);
    // Disabling drops the remembered overlap. The ball has not moved, yet switching the volume on
    // again counts as a new entry and both probes report once more.
    volume->setEnabled(false);
    frames(3);
    volume->setEnabled(true);
    frames(3);
    EXPECT_EQ(g_entries.size(), 4u);
}

TEST_F(TriggerFixture, FastMovingTriggerReportsWhatItPassedThrough) {
    // The bullet-camera projectile: a small trigger moved by its transform
    // several units per step, past a thin hit zone it never overlaps at a step.
    box("zone", {0, 0, 5}, {1, 1, 0.1f}, "AttackHead", 13)->gameObject().addComponent<PhysProbe>();
    GameObject* shot = object("shot", {0, 0, 0});
    auto* s = shot->addComponent<SphereCollider>();
    s->radius = 0.05f;
    s->isTrigger = true;
    shot->addComponent<RigidBody>()->useGravity = false;
    shot->addComponent<PhysProbe>();
    // This step gives the world a known starting pose at z = 0, from which the next move can be
    // measured.
    fixedSteps(1);
    // Steps of 2 units put the shot at z = 4 and then 6. With radius 0.05 it overlaps the zone, z
    // = 4.95 to 5.05, at neither place, so the entry has to come from the path between them.
    for (float z = 2.f; z <= 12.f; z += 2.f) {
        shot->transform().setPosition({0, 0, z});
        fixedSteps(1);
    }
    const std::vector<std::string> expect{"shot <- zone", "zone <- shot"};
    EXPECT_EQ(g_entries, expect);
    // A long jump is a teleport: nothing on the way is reported.
    shot->transform().setPosition({0, 0, -30});
    // The way from z = 12 to -30 crosses the zone again, but 42 units in one step are not swept,
    // so the list stays as it was.
    fixedSteps(1);
    EXPECT_EQ(g_entries, expect);
}

TEST_F(PhysicsFixture, TwoTriggersReportEachOtherOnlyWithABody) {
    auto makeTrigger = [&](const std::string& name, glm::vec3 pos) {
        BoxCollider* b = box(name, pos);
        b->isTrigger = true;
        b->gameObject().addComponent<PhysProbe>();
        return b;
    };
    makeTrigger("a", {0, 0, 0});
    BoxCollider* b = makeTrigger("b", {0.5f, 0, 0});
    frames(3);
    EXPECT_TRUE(g_entries.empty());
    // One body on either of the two is enough. The triggers already overlapped, centres 0.5 apart
    // with unit size, so adding the body alone turns the silent overlap into a report. Gravity is
    // off so that b stays in place.
    b->gameObject().addComponent<RigidBody>()->useGravity = false;
    frames(3);
    const std::vector<std::string> expect{"a <- b", "b <- a"};
    EXPECT_EQ(g_entries, expect);
}

TEST_F(PhysicsFixture, TriggerIgnoresTheBodyItMovesWith) {
    // A projectile: solid body on the root, trigger on a child, both overlapping.
    GameObject* root = object("projectile", {0, 0, 0});
    root->addComponent<BoxCollider>();
    root->addComponent<RigidBody>()->useGravity = false;
    GameObject* child = object("sensor", {0, 0, 0.2f}, root);
    auto* s = child->addComponent<SphereCollider>();
    s->isTrigger = true;
    child->addComponent<PhysProbe>();
    // The target overlaps the root's solid box as well as the sensor. The list must hold the
    // target only: an entry naming "projectile" would mean the sensor had reported the body it is
    // part of.
    box("target", {0, 0, 0.5f})->gameObject().addComponent<PhysProbe>();
    frames(3);
    const std::vector<std::string> expect{"sensor <- target", "target <- sensor"};
    EXPECT_EQ(g_entries, expect);
}

TEST_F(PhysicsFixture, TriggerDispatchSurvivesDestroysInCallbacks) {
    // Several bodies enter one volume on the same step; the volume's probe
    // destroys each visitor (deferred and immediate), the later entries must
    // neither crash nor reach destroyed objects.
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate);
        g_entries.clear();
        BoxCollider* v = box("volume", {0, 0, 0}, {4, 1, 4});
        v->isTrigger = true;
        auto* probe = v->gameObject().addComponent<PhysProbe>();
        // Exactly one of the two flags is set per pass, on the first probe only; the second probe
        // added below just listens.
        probe->destroyOther = !immediate;
        probe->destroyOtherNow = immediate;
        v->gameObject().addComponent<PhysProbe>();  // a second listener on the same object
        for (int i = 0; i < 3; ++i) {
            // The visitors stand at x = -1, 0 and 1 with radius 0.25, apart from each other and
            // inside the 4 unit wide volume, so all three enter on the first step.
            RigidBody* rb = ball("visitor" + std::to_string(i), {-1.f + i, 0, 0});
            rb->useGravity = false;
            rb->gameObject().addComponent<PhysProbe>();
        }
        frames(2);  // one fixed step
        // Deferred: both of the volume's probes hear of every visitor.
        // Immediate: the visitor is gone after the first probe, so the second
        // one never hears of it, nor does the visitor itself.
        std::vector<std::string> expect, heard;
        for (int i = 0; i < 3; ++i) {
            const std::string e = "volume <- visitor" + std::to_string(i);
            expect.push_back(e);
            if (!immediate) expect.push_back(e);
        }
        // Only the volume's own lines are compared here. In the deferred pass the visitors' probes
        // add lines of their own, which this test leaves unchecked.
        for (const std::string& e : g_entries)
            if (e.rfind("volume <- ", 0) == 0) heard.push_back(e);
        EXPECT_EQ(heard, expect);
        if (immediate) {
            // In the immediate pass the whole list must match, which also shows that no destroyed
            // visitor received its callback.
            EXPECT_EQ(g_entries, expect);
        }
        frames(2);
        // Either way of destroying has removed all three bodies by now.
        EXPECT_EQ(world.bodyCount(), 0u);
        engine.destroyImmediate(&v->gameObject());
        frames(1);
    }
}

// ---- rigid bodies -----------------------------------------------------------------

TEST_F(PhysicsFixture, BodiesFallUnderGravityAndWriteBackTheirPose) {
    RigidBody* falling = ball("falling", {0, 100, 0});
    RigidBody* floating = ball("floating", {5, 100, 0});
    // The three bodies stand 5 units apart so that none can touch another, and only the first is
    // left to gravity.
    floating->useGravity = false;
    RigidBody* held = ball("held", {10, 100, 0});
    held->isKinematic = true;
    const int steps = 50;
    fixedSteps(steps);
    // Semi-implicit Euler: after n steps y = y0 - g dt^2 n (n + 1) / 2.
    const float dt = 0.02f;
    // With 50 steps this is 100 - 9.81 * 0.0004 * 1275, about 94.997. The formula has no drag
    // term, so it holds only for a body without linear drag.
    const float expected = 100.f - 9.81f * dt * dt * steps * (steps + 1) / 2.f;
    EXPECT_NEAR(falling->transform().position().y, expected, 2e-3f);
    EXPECT_NEAR(falling->velocity().y, -9.81f * dt * steps, 1e-3f);
    EXPECT_FLOAT_EQ(floating->transform().position().y, 100.f);
    EXPECT_FLOAT_EQ(held->transform().position().y, 100.f);
    // Ray casts see the body where it fell to.
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 200, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody.get(), falling);
    // The ray comes from above, so it meets the ball one radius over its centre.
    EXPECT_NEAR(hit.point.y, expected + 0.25f, 2e-3f);
}

TEST_F(PhysicsFixture, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        glm::vec3 in;
        // Force and Acceleration act over the step and so carry the factor 0.02; Force and Impulse
        // are divided by the mass. An input of 10 thus gives 0.1, 0.2, 5 and 10 in the order of
        // the rows.
        float expectVx;  // after one 0.02 s step, mass 2
    } cases[] = {
        {ForceMode::Force, {10, 0, 0}, 10.f / 2.f * 0.02f},
        {ForceMode::Acceleration, {10, 0, 0}, 10.f * 0.02f},
        {ForceMode::Impulse, {10, 0, 0}, 10.f / 2.f},
        {ForceMode::VelocityChange, {10, 0, 0}, 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        RigidBody* rb = ball("b", {0, 0, 0});
        rb->useGravity = false;
        // A mass other than 1 is needed, or the modes that divide by it could not be told apart
        // from those that do not.
        rb->mass = 2.f;
        fixedSteps(1);
        rb->addForce(c.in, c.mode);
        fixedSteps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectVx, 1e-4f);
        engine.destroyImmediate(&rb->gameObject());
    }
}

TEST_F(PhysicsFixture, RelativeTorqueRespectsMaxAngularVelocity) {
    RigidBody* rb = ball("spinner", {0, 0, 0});
    rb->useGravity = false;
    rb->angularDrag = 0.f;
    rb->gameObject().transform().setEulerAngles({0, 90, 0});
    rb->maxAngularVelocity = 10.f;
    rb->addRelativeTorque({0, 0, 1000}, ForceMode::VelocityChange);  // local Z = world X here
    // The limit applies as soon as the torque is added, before any step: the requested change of
    // 1000 is already cut to 10.
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 10.f, 1e-3f);
    // The turn of 90 degrees about Y makes a local and a world axis differ, so spin about X shows
    // that the torque was taken in the body's own space.
    EXPECT_NEAR(std::abs(rb->angularVelocity().x), 10.f, 1e-3f);
    fixedSteps(5);
    EXPECT_LE(glm::length(rb->angularVelocity()), 10.f + 1e-3f);
}

// Runs each filter twice: once in force, where the crate must fall through, and once undone, where
// the same crate must land. Its centre rests at y = 1, the floor's top at 0.5 plus half its own
// height.
TEST_F(PhysicsFixture, BodyRestsOnFloorUnlessIgnoredOrLayersSplit) {
    struct Case {
        const char* name;
        bool ignore;
        bool splitLayers;
        bool restsOnFloor;
    } cases[] = {
        {"plain", false, false, true},
        {"ignoreCollision", true, false, false},
        {"layer matrix", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* floor = box("floor", {0, 0, 0}, {10, 1, 10}, "Untagged", 9);
        GameObject* g = object("crate", {0, 2, 0});
        g->setLayer(8);
        auto* crateBox = g->addComponent<BoxCollider>();
        auto* rb = g->addComponent<RigidBody>();
        if (c.ignore) world.ignoreCollision(*crateBox, *floor);
        if (c.splitLayers) world.setLayersCollide(8, 9, false);
        // Both queries name the pair in the reverse order of the calls that set it, since a filter
        // has to hold both ways round.
        EXPECT_EQ(world.isIgnoringCollision(*floor, *crateBox), c.ignore);
        EXPECT_EQ(world.layersCollide(9, 8), !c.splitLayers);
        frames(90);
        const float y = g->transform().position().y;
        if (c.restsOnFloor) {
            EXPECT_NEAR(y, 1.f, 0.05f);
        } else {
            // 90 frames are 1.5 s, a free fall of about 11 units, so a crate that passes the floor
            // is far below -2.
            EXPECT_LT(y, -2.f);
        }
        // Undo: the crate put back above the floor lands on it.
        if (c.ignore) world.ignoreCollision(*crateBox, *floor, false);
        // The layer matrix belongs to the world and not to the crate, so without this the split
        // would still hold in whatever comes after this row.
        if (c.splitLayers) world.setLayersCollide(8, 9, true);
        g->transform().setPosition({0, 2, 0});
        // The crate may have been falling for 1.5 s; its speed is cleared so that it drops from
        // rest.
        rb->setVelocity({0, 0, 0});
        frames(90);
        EXPECT_NEAR(g->transform().position().y, 1.f, 0.05f);
        engine.destroyImmediate(g);
        engine.destroyImmediate(&floor->gameObject());
    }
}

TEST_F(PhysicsFixture, FastSmallBodyDoesNotTunnelThroughAWall) {
    box("wall", {0, 0, 10}, {4, 4, 0.2f});
    RigidBody* shot = ball("shot", {0, 0, 0}, 0.05f);
    shot->useGravity = false;
    // Checked only at the ends of steps, the ball would be at z = 8 and then 16 and never overlap
    // the wall, which spans 9.9 to 10.1. Ten steps would carry it to z = 80.
    shot->setVelocity({0, 0, 400});  // 8 units per 0.02 s step
    fixedSteps(10);
    EXPECT_LT(shot->transform().position().z, 10.f);
}

TEST_F(PhysicsFixture, HitOnACompoundBodyNamesTheColliderHit) {
    GameObject* g = object("character", {0, 0, 5});
    auto* body = g->addComponent<BoxCollider>();
    body->size = {1, 2, 1};
    auto* head = g->addComponent<SphereCollider>();
    head->radius = 0.3f;
    // The head spans y = 1.1 to 1.7 and the body box ends at y = 1, so a ray at 1.4 can meet only
    // the head and one at 0 only the box. Both belong to a single rigid body, yet the hit has to
    // name the right collider.
    head->center = {0, 1.4f, 0};
    auto* rb = g->addComponent<RigidBody>();
    rb->isKinematic = true;
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 1.4f, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), head);
    EXPECT_EQ(hit.rigidbody.get(), rb);
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), body);
    std::vector<RaycastHit> all;
    // One entry for the collider that was hit, with nothing added for the other part of the same
    // body.
    EXPECT_EQ(world.raycastAll({0, 1.4f, 0}, {0, 0, 1}, all), 1);
}

TEST_F(PhysicsFixture, KinematicBodyFollowsItsTransform) {
    GameObject* g = object("platform", {0, 0, 0});
    g->addComponent<BoxCollider>();
    g->addComponent<RigidBody>()->isKinematic = true;
    // Moved after the body was added, so the collider can only be found at z = 5 if the kinematic
    // body takes over its transform. The near face is then at 4.5.
    g->transform().setPosition({0, 0, 5});
    frames(2);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsFixture, TemplatesAreInertAndCopiesCollide) {
    GameObject* tpl = engine.createTemplate("crate");
    tpl->addComponent<BoxCollider>()->size = {2, 2, 2};
    tpl->addComponent<RigidBody>()->useGravity = false;
    EXPECT_EQ(world.colliderCount(), 0u);
    EXPECT_FALSE(hits({0, 0, -10}, {0, 0, 1}));
    // The ray cast follows without a frame in between, so a copy has to be in the world as soon as
    // instantiate() returns.
    GameObject* copy = engine.instantiate(*tpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(hits({0, 0, -10}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.object.get(), copy);
    // The copied size 2 puts the near face at z = -1, 9 units from the ray's start; a size of 1
    // would give 9.5.
    EXPECT_NEAR(hit.distance, 9.f, 1e-3f);  // the copied size
    EXPECT_EQ(hit.rigidbody.get(), copy->getComponent<RigidBody>());
    EXPECT_EQ(world.bodyCount(), 1u);
}

TEST_F(PhysicsFixture, SceneLoadRemovesTheOldScenesColliders) {
    engine.registerScene("A", [](Engine& e) {
        GameObject* g = e.createObject("wallA");
        g->transform().setPosition({0, 0, 5});
        g->addComponent<BoxCollider>();
        // The volume and the ball are both left at the default position, so they overlap and scene
        // A has one tracked pair to lose.
        BoxCollider* t = e.createObject("volumeA")->addComponent<BoxCollider>();
        t->isTrigger = true;
        GameObject* b = e.createObject("ballA");
        b->addComponent<SphereCollider>();
        b->addComponent<RigidBody>();
    });
    engine.registerScene("B", [](Engine& e) {
        GameObject* g = e.createObject("wallB");
        g->transform().setPosition({0, 0, 8});
        g->addComponent<BoxCollider>();
    });
    ASSERT_TRUE(engine.loadSceneNow("A"));
    frames(3);
    EXPECT_EQ(world.trackedTriggerPairs(), 1u);
    ASSERT_TRUE(engine.loadSceneNow("B"));
    // Counted right after the load, before any frame: only wallB is left, and the bodies and
    // trigger pairs of scene A are gone already.
    EXPECT_EQ(world.colliderCount(), 1u);
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_EQ(world.trackedTriggerPairs(), 0u);
    RaycastHit hit;
    ASSERT_TRUE(hits({0, 0, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.object->name(), "wallB");
    // Steps on after the change, so that anything still held from scene A would be used here.
    frames(3);
}

// ---- incremental work -------------------------------------------------------------

// Triggers remember what they touch and look again only at what moved or
// changed: each way an overlap can begin or end without the trigger moving.
struct RestingTrigger : PhysicsFixture {
    BoxCollider* volume = nullptr;
    void SetUp() override {
        // The base goes first because it clears g_entries and the log; run later, it would wipe
        // what the set-up below records.
        PhysicsFixture::SetUp();
        box("ground", {0, -0.5f, 0}, {40, 1, 40});
        volume = box("volume", {0, 1, 0}, {2, 2, 2}, "Untagged", 3);  // on the ground, within the slop
        volume->isTrigger = true;
        volume->gameObject().addComponent<PhysProbe>();
        // Lets the volume settle, so each test starts from a trigger at rest whose surroundings
        // are already known.
        frames(3);
    }
};

TEST_F(RestingTrigger, ColliderMadeInsideItIsReportedAndNothingRepeats) {
    EXPECT_TRUE(g_entries.empty());  // resting exactly on the ground: not touching
    // A plain box without a body or a probe: static colliders are reported too, and only the
    // volume's side writes a line.
    BoxCollider* crate = box("crate", {0.5f, 1, 0});
    frames(3);
    const std::vector<std::string> once{"volume <- crate"};
    EXPECT_EQ(g_entries, once);
    EXPECT_EQ(world.trackedTriggerPairs(), 1u);
    frames(30);
    EXPECT_EQ(g_entries, once);
    engine.destroy(&crate->gameObject());
    frames(3);
    EXPECT_EQ(world.trackedTriggerPairs(), 0u);
    // The old pair is forgotten, so another box made in the volume must be reported as a fresh
    // entry although the volume never moved.
    box("crate2", {-0.5f, 1, 0});
    frames(3);
    EXPECT_EQ(g_entries.back(), "volume <- crate2");
}

TEST_F(RestingTrigger, ShapeGrowingIntoItIsReported) {
    BoxCollider* wall = box("wall", {3, 1, 0}, {1, 1, 1});
    frames(3);
    EXPECT_TRUE(g_entries.empty());
    // A depth of 5 around x = 3 spans 0.5 to 5.5 and the volume ends at x = 1. The wall's position
    // stays the same, so the shape change alone must bring the report.
    wall->size = {5, 1, 1};  // now reaches into the volume, to x = 0.5
    frames(3);
    EXPECT_EQ(g_entries, (std::vector<std::string>{"volume <- wall"}));
}

TEST_F(RestingTrigger, IgnoredOrSplitLayersDropThePairAndRestoringReportsAgain) {
    BoxCollider* crate = box("crate", {0.5f, 1, 0}, glm::vec3(1.f), "Untagged", 5);
    frames(3);
    ASSERT_EQ(g_entries.size(), 1u);
    // Ignoring a pair that already overlaps drops it from the tracked ones, so lifting the rule
    // counts as a new entry. The same holds for the layer split below, which takes the entry count
    // from 1 to 2 and then to 3.
    world.ignoreCollision(*volume, *crate);
    frames(3);
    EXPECT_EQ(world.trackedTriggerPairs(), 0u);
    world.ignoreCollision(*volume, *crate, false);
    frames(3);
    EXPECT_EQ(g_entries.size(), 2u);
    world.setLayersCollide(3, 5, false);
    frames(3);
    EXPECT_EQ(world.trackedTriggerPairs(), 0u);
    world.setLayersCollide(3, 5, true);
    frames(3);
    EXPECT_EQ(g_entries.size(), 3u);
    EXPECT_EQ(world.trackedTriggerPairs(), 1u);
}

TEST_F(RestingTrigger, TriggerCarriedByItsParentReports) {
    GameObject* carrier = object("carrier", {10, 0, 0});
    BoxCollider* sensor = box("sensor", {10, 1, 0});
    sensor->isTrigger = true;
    // The sensor keeps its world position when it gets a parent, which leaves it at the offset (0,
    // 1, 0) from the carrier. Moving the carrier to (0, 0, 5) therefore puts it at (0, 1, 5),
    // exactly on the post.
    sensor->gameObject().setParent(carrier);
    sensor->gameObject().addComponent<PhysProbe>();
    box("post", {0, 1, 5});
    frames(3);
    EXPECT_TRUE(g_entries.empty());
    carrier->transform().setPosition({0, 0, 5});  // the sensor lands on the post
    frames(3);
    EXPECT_EQ(g_entries, (std::vector<std::string>{"sensor <- post"}));
}

TEST_F(PhysicsFixture, StaticCollidersAndRestingTriggersCostNothingPerStep) {
    box("ground", {0, -0.5f, 0}, {200, 1, 200});
    for (int i = 0; i < 200; ++i) {
        // A grid of 20 columns and 10 rows, 4 units apart, so the unit boxes do not touch one
        // another.
        const glm::vec3 at{static_cast<float>(i % 20) * 4.f, 1, static_cast<float>(i / 20) * 4.f};
        BoxCollider* b = box(std::string("b").append(std::to_string(i)), at);
        b->isTrigger = i % 2 == 0;  // half of them triggers on the ground
    }
    frames(5);
    // The counters only grow, so they are read after five frames of settling. The next 60 frames
    // must then add nothing at all to either.
    const std::uint64_t poses = world.poseSyncs(), tests = world.triggerPairTests();
    frames(60);
    EXPECT_EQ(world.poseSyncs(), poses);
    EXPECT_EQ(world.triggerPairTests(), tests);
    // One moved collider is looked at on its own, with the triggers it may touch.
    GameObject* mover = engine.findAny("b1");
    // Odd numbers are solid, so this moves a plain collider next to the trigger b0. It may cost
    // one pose update and a few pair tests, not a test against all 100 triggers.
    mover->transform().setPosition({1, 1, 0});
    frames(1);
    EXPECT_EQ(world.poseSyncs(), poses + 1);
    EXPECT_LE(world.triggerPairTests() - tests, 4u);
}

// A scene's worth of colliders made at once goes into the world together: each
// is still hit where it stands, triggers among them report what they overlap,
// a body lands on one, and an older collider changed in the same step keeps up.
TEST_F(PhysicsFixture, CollidersMadeTogetherAreSeenLikeOnesMadeAlone) {
    BoxCollider* early = box("early", {-10, 1, -10}, {2, 2, 2});
    box("post", {-20, 0.5f, -20});
    frames(1);
    // This box has been in the world for a frame and becomes a trigger in the same step in which
    // hundreds of new colliders arrive, the crate overlapping it among them.
    early->isTrigger = true;
    early->gameObject().addComponent<PhysProbe>();
    box("crate", {-10.5f, 1, -10});
    constexpr int kSide = 20;
    std::vector<std::string> expected{"early <- crate"};
    for (int i = 0; i < kSide * kSide; ++i) {
        const glm::vec3 at{static_cast<float>(i % kSide) * 3.f, 0.5f, static_cast<float>(i / kSide) * 3.f};
        box("box" + std::to_string(i), at);
        // Picks 11 of the 400 boxes, i = 5, 42, 79 and so on. Each trigger sits 0.5 to the side of
        // its box and ends at 1.0, short of the next box that starts at 2.5, so it must report its
        // own box only.
        if (i % 37 == 5) {
            BoxCollider* t = box("t" + std::to_string(i), at + glm::vec3(0.5f, 0.f, 0.f));
            t->isTrigger = true;
            t->gameObject().addComponent<PhysProbe>();
            expected.push_back("t" + std::to_string(i) + " <- box" + std::to_string(i));
        }
    }
    // Column 7 of row 12, that is x = 21 and z = 36. Its index is 247, which leaves 25 when
    // divided by 37, so no trigger stands beside this box.
    constexpr int kUnderBall = 7 + 12 * kSide;
    RigidBody* falling = ball("falling", {3.f * 7, 4.f, 3.f * 12});
    frames(60);
    for (int i = 0; i < kSide * kSide; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 at{static_cast<float>(i % kSide) * 3.f, 5.f, static_cast<float>(i / kSide) * 3.f};
        RaycastHit hit;
        // The triggers start at the centre of their box and reach towards +X. Shifting the ray by
        // -0.25 keeps it on the box and clear of them.
        ASSERT_TRUE(hits(at - glm::vec3(0.25f, 0.f, 0.f), {0, -1, 0}, &hit));
        if (i == kUnderBall) {
            EXPECT_EQ(hit.object->name(), "falling");
            continue;
        }
        EXPECT_EQ(hit.object->name(), "box" + std::to_string(i));
        EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
        EXPECT_FALSE(hits(at + glm::vec3(1.5f, 0.f, 1.5f), {0, -1, 0}));  // between the boxes
    }
    RaycastHit hit;
    ASSERT_TRUE(hits({-20, 5, -20}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.object->name(), "post");
    // Both lists are sorted because this test does not fix the order of entries that fall in the
    // same step.
    std::sort(g_entries.begin(), g_entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_entries, expected);
    // The box's top is at y = 1 and the ball has radius 0.25.
    EXPECT_NEAR(falling->transform().position().y, 1.25f, 0.05f);
    EXPECT_NEAR(falling->transform().position().x, 21.f, 0.05f);
    EXPECT_NEAR(falling->transform().position().z, 36.f, 0.05f);
}

// A character's body zone follows its pose by moving its centre: the collider
// moves with the same shape, as a trigger sees it too; a part of a body gets
// its compound rebuilt, and a centre that is not finite is reported.
TEST_F(RestingTrigger, CentreMoveMovesTheColliderWithoutANewShape) {
    BoxCollider* zone = box("zone", {6, 1, 0});
    frames(3);
    ASSERT_TRUE(g_entries.empty());
    const std::uint64_t builds = world.shapeBuilds();
    // The centre is relative to the object at (6, 1, 0), so -6 places the box at x = 0 while the
    // object itself stays where it is.
    zone->center = {-6, 0, 0};  // now inside the volume
    frames(3);
    EXPECT_EQ(g_entries, (std::vector<std::string>{"volume <- zone"}));
    zone->center = {-6, 0, 8};
    frames(3);
    RaycastHit hit;
    ASSERT_TRUE(hits({0, 1, 20}, {0, 0, -1}, &hit));
    EXPECT_EQ(hit.object->name(), "zone");
    EXPECT_NEAR(hit.point.z, 8.5f, 1e-3f);
    // Read before the ball below is made, as that part of the test is about a compound that does
    // get rebuilt.
    EXPECT_EQ(world.shapeBuilds(), builds);

    RigidBody* b = ball("ball", {20, 5, 0});
    b->isKinematic = true;
    frames(3);
    b->gameObject().getComponent<SphereCollider>()->center = {0, 0, 3};
    frames(3);
    ASSERT_TRUE(hits({20, 5, 10}, {0, 0, -1}, &hit));
    // The sphere's centre is now at z = 3 in a body that has not moved, and its near side is one
    // radius further, at 3.25.
    EXPECT_NEAR(hit.point.z, 3.25f, 1e-3f);

    zone->center = {kNaN, 0, 0};
    frames(3);
    // One line over three frames, so the bad centre is reported once and not at every step.
    ASSERT_EQ(log::errorLines().size(), 1u);
    EXPECT_NE(log::errorLines()[0].find("zone"), std::string::npos);
}

// ---- reflection -------------------------------------------------------------------

TEST_F(PhysicsFixture, ConsoleSeesCollidersAndBodies) {
    const TypeInfo* base = TypeInfo::find("Collider");
    ASSERT_NE(base, nullptr);
    const TypeInfo* boxType = TypeInfo::find("BoxCollider");
    ASSERT_NE(boxType, nullptr);
    EXPECT_EQ(boxType->base, base);
    GameObject* g = object("thing", {0, 0, 5});
    auto* b = g->addComponent<BoxCollider>();
    // A lookup by base type has to accept a derived component, which is how code can find any
    // collider without knowing its shape.
    EXPECT_EQ(g->getComponent(*base), b);  // found under the base name
    ASSERT_NE(boxType->field("size"), nullptr);
    ASSERT_NE(boxType->field("isTrigger"), nullptr);  // through the base

    auto* rb = g->addComponent<RigidBody>();
    rb->useGravity = false;
    const TypeInfo& rbType = RigidBody::staticType();
    EXPECT_EQ(rbType.name, "RigidBody");
    const FieldInfo* vel = rbType.field("velocity");
    ASSERT_NE(vel, nullptr);
    std::string err;
    // The text is parsed and written through the reflected field, using the pointer that self()
    // returns for this object. Velocity must reach the body itself, which is why it is checked
    // through the typed getter and then read back as text.
    ASSERT_TRUE(vel->write(rbType.self(rb), "(1, 2, 3)", err)) << err;
    EXPECT_EQ(rb->velocity(), glm::vec3(1, 2, 3));
    EXPECT_EQ(vel->read(rbType.self(rb)), "(1, 2, 3)");
}

}  // namespace
