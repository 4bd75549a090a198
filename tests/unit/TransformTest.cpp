// Transforms cache their world values: every way the local pose of a transform
// or of one of its ancestors can change must reach what descendants report,
// and a watched transform must log each move once until its watcher takes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"

using namespace vx;

namespace {

// A chain of three, root over mid over leaf, so a write to either ancestor has a descendant whose
// cached values must follow. The engine is declared first because the objects' initialisers use
// it.
struct TransformFixture : ::testing::Test {
    Engine engine;
    GameObject* root = engine.createObject("root");
    GameObject* mid = engine.createObject("mid", root);
    GameObject* leaf = engine.createObject("leaf", mid);
    void SetUp() override { log::setEcho(false); }

    // The world position as the parent chain defines it, from scratch.
    static glm::vec3 expected(const Transform& t) {
        // Uses only the local fields and the parent links, never a cached world value, so a stale
        // cache cannot agree with itself.
        glm::mat4 m(1.f);
        std::vector<const Transform*> chain;
        for (const Transform* p = &t; p; p = p->parent()) chain.push_back(p);
        // The chain was gathered from the leaf upwards; walking it backwards multiplies the root
        // first, as parent times child requires.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Transform& c = **it;
            // Translation times rotation times scale: a point is scaled first, then turned, then
            // moved.
            m = m * glm::translate(glm::mat4(1.f), c.localPosition.get()) *
                glm::mat4_cast(c.localRotation.get()) * glm::scale(glm::mat4(1.f), c.localScale.get());
        }
        return glm::vec3(m[3]);
    }
    // Reading the positions also fills the caches again, so the next write starts from up-to-date
    // values and has to invalidate them itself.
    void expectCached(const char* what) {
        for (GameObject* g : {root, mid, leaf}) {
            const Transform& t = g->transform();
            EXPECT_LT(glm::distance(t.position(), expected(t)), 1e-4f) << what << ": " << g->name();
        }
    }
};

// Takes the ways of changing a pose one by one: assigning a local field, and the methods that set
// a world value or turn the object. The writes add up, as nothing is reset between them.
TEST_F(TransformFixture, EveryKindOfWriteReachesTheSubtree) {
    mid->transform().localPosition = {1.f, 0.f, 0.f};
    leaf->transform().localPosition = {0.f, 0.f, 2.f};
    expectCached("first read");
    // The lambdas capture nothing, so they convert to plain function pointers; the objects come in
    // as arguments.
    struct Write {
        const char* name;
        void (*apply)(GameObject& root, GameObject& mid);
    } writes[] = {
        {"root field",
         [](GameObject& r, GameObject&) {
             r.transform().localPosition = {5.f, 1.f, 0.f};
         }},
        {"root rotation field",
         [](GameObject& r, GameObject&) {
             r.transform().localRotation = math::eulerToQuat({0.f, 90.f, 0.f});
         }},
        {"root scale",
         [](GameObject& r, GameObject&) {
             r.transform().localScale = {2.f, 2.f, 2.f};
         }},
        {"mid world position",
         [](GameObject&, GameObject& m) {
             m.transform().setPosition({-3.f, 0.f, 4.f});
         }},
        {"mid world rotation",
         [](GameObject&, GameObject& m) {
             m.transform().setRotation(math::eulerToQuat({0.f, -30.f, 0.f}));
         }},
        {"mid rotate",
         [](GameObject&, GameObject& m) {
             m.transform().rotate({10.f, 0.f, 0.f});
         }},
        {"mid look at",
         [](GameObject&, GameObject& m) {
             m.transform().lookAt({10.f, 2.f, 10.f});
         }},
    };
    for (const Write& w : writes) {
        // A rotation-only read first must not leave the matrix behind.
        (void)leaf->transform().forward();
        w.apply(*root, *mid);
        (void)leaf->transform().rotation();
        expectCached(w.name);
        // A world rotation is the product of the local rotations from the root down; scale plays
        // no part in it.
        const glm::quat r = root->transform().rotation() * mid->transform().localRotation.get() *
                            leaf->transform().localRotation.get();
        const glm::quat got = leaf->transform().rotation();
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored. For unit quaternions a size near 1 means they are equal.
        EXPECT_GT(std::abs(glm::dot(got, r)), 1.f - 1e-5f) << w.name;
    }
}

TEST_F(TransformFixture, ReparentingAndReflectionWritesAreSeen) {
    root->transform().localPosition = {10.f, 0.f, 0.f};
    GameObject* other = engine.createObject("other");
    other->transform().localPosition = {0.f, 5.f, 0.f};
    expectCached("before");
    mid->setParent(other, false);  // keeps the local pose: the world pose moves
    // The local position of mid is zero, so it lands exactly on its new parent at (0, 5, 0).
    EXPECT_LT(glm::distance(mid->transform().position(), glm::vec3(0.f, 5.f, 0.f)), 1e-5f);
    expectCached("moved under another");
    // With root at (10, 0, 0), staying at (0, 5, 0) in the world makes the leaf's local position
    // (-10, 5, 0).
    leaf->setParent(root, true);  // keeps the world pose
    EXPECT_LT(glm::distance(leaf->transform().position(), glm::vec3(0.f, 5.f, 0.f)), 1e-5f);
    const TypeInfo& type = Transform::staticType();
    std::string error;
    // A write by field name from text must mark the caches stale just as an assignment in code
    // does. With root now at (1, 2, 3), the leaf must report (-9, 7, 3).
    ASSERT_TRUE(type.field("localPosition")->write(type.self(&root->transform()), "(1, 2, 3)", error))
        << error;
    EXPECT_EQ(root->transform().localPosition.get(), glm::vec3(1.f, 2.f, 3.f));
    EXPECT_LT(glm::distance(leaf->transform().position(), expected(leaf->transform())), 1e-4f);
    EXPECT_EQ(type.field("localScale")->read(type.self(&root->transform())), "(1, 1, 1)");
    // World to local follows the parent too.
    root->transform().localScale = {2.f, 2.f, 2.f};
    // With root at (1, 2, 3) and scale 2, the leaf's origin is (-19, 12, 3), so p becomes (11, -4,
    // 1) in the leaf's space. Going back must give p again; an inverse kept from before the scale
    // change would not.
    const glm::vec3 p{3.f, 4.f, 5.f};
    EXPECT_LT(glm::distance(leaf->transform().transformPoint(leaf->transform().inverseTransformPoint(p)), p),
              1e-4f);
}

// The log is a list of watches whose transform has moved, not a list of moves. The logged flag
// keeps a watch from being entered twice before its user calls takeMoved().
TEST_F(TransformFixture, AWatchedTransformLogsEachMoveOnceUntilTaken) {
    std::vector<Transform::MoveWatch*> log;
    Transform::MoveWatch watch;
    watch.log = &log;
    Transform& t = leaf->transform();
    (void)t.localToWorld();
    t.setMoveWatch(&watch);
    EXPECT_TRUE(log.empty());  // clean: nothing to report yet
    t.localPosition = {1.f, 0.f, 0.f};
    t.localPosition = {2.f, 0.f, 0.f};
    root->transform().localPosition = {0.f, 1.f, 0.f};
    // Three writes, two to the leaf and one to its root, leave a single entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], &watch);
    log.clear();
    // Emptying the list and taking the move go together: afterwards the flag is down, and the next
    // move is entered again.
    t.takeMoved();
    EXPECT_FALSE(watch.logged);
    mid->transform().setRotation(math::eulerToQuat({0.f, 45.f, 0.f}));  // an ancestor moves
    EXPECT_EQ(log.size(), 1u);
    log.clear();
    t.takeMoved();
    mid->setParent(nullptr);  // reparenting the chain counts too
    EXPECT_EQ(log.size(), 1u);
    // The watch and the list are locals and end with this test, while the engine and its
    // transforms live on until the fixture is destroyed. Unhooking here keeps the leaf from
    // writing to them later.
    t.setMoveWatch(nullptr);
}

// The cached world values are glm's own products, to the bit (signed zeros
// included): saved state hashes and recordings compare them exactly.
TEST_F(TransformFixture, WorldValuesAreGlmsProductsToTheBit) {
    // The poses are picked for values that a shortcut in the arithmetic could change: negative
    // zeros, a mirrored axis, a scale of zero, and very large beside very small numbers.
    struct Pose {
        glm::vec3 p;
        glm::vec3 euler;
        glm::vec3 s;
    } poses[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}},
        {{-0.f, 0.f, -0.f}, {0.f, 180.f, 0.f}, {1.f, -1.f, 1.f}},
        {{12.5f, -3.25f, 0.1f}, {10.f, 33.f, -7.f}, {0.5f, 2.f, 1.5f}},
        {{-0.f, 1e-20f, -4.f}, {90.f, 0.f, 0.f}, {-0.f, 3.f, 1.f}},
        {{1e6f, -1e-6f, 7.f}, {-45.f, 270.f, 12.f}, {1.f, 1.f, 0.25f}},
    };
    const auto local = [](const Transform& t) {
        return glm::translate(glm::mat4(1.f), t.localPosition.get()) * glm::mat4_cast(t.localRotation.get()) *
               glm::scale(glm::mat4(1.f), t.localScale.get());
    };
    // Compares bytes because == treats 0 and -0 as equal and would let a lost sign through.
    const auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Each pose is used for root with each pose for mid, itself included: 25 pairs.
    for (const Pose& r : poses)
        for (const Pose& m : poses) {
            root->transform().localPosition = r.p;
            root->transform().localRotation = math::eulerToQuat(r.euler);
            root->transform().localScale = r.s;
            mid->transform().localPosition = m.p;
            mid->transform().localRotation = math::eulerToQuat(m.euler);
            mid->transform().localScale = m.s;
            leaf->transform().localPosition = r.p + m.p;
            const glm::mat4 rootWorld = local(root->transform());
            // The grouping matters: floating-point products are not associative, so the expected
            // value is the parent's finished world matrix times the local one.
            const glm::mat4 midWorld = rootWorld * local(mid->transform());
            EXPECT_TRUE(sameBits(mid->transform().localToWorld(), midWorld));
            // The leaf's expected position is its parent's matrix applied to the local point, with
            // w = 1 so that the translation counts. The leaf's own rotation and scale do not
            // enter.
            const glm::vec3 leafAt =
                glm::vec3(midWorld * glm::vec4(leaf->transform().localPosition.get(), 1.f));
            EXPECT_TRUE(sameBits(leaf->transform().position(), leafAt));
            // The negative zero shows whether transformPoint() handles signed zeros as glm's full
            // matrix product does.
            const glm::vec3 point(-0.f, 2.f, 0.f);
            EXPECT_TRUE(sameBits(mid->transform().transformPoint(point),
                                 glm::vec3(midWorld * glm::vec4(point, 1.f))));
        }
}

}  // namespace
