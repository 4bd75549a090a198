/*
 * Checks agents that walk on a navigation mesh and movers that follow a fixed list of points. A
 * typical navigation test adds boxes or triangles, builds the mesh, creates agents, then steps a
 * private engine at a fixed rate and compares positions, path lengths and arrival times with
 * hand-worked bounds. Geometry has to be added before the build to be in the mesh, while an agent
 * may exist earlier and is picked up by a later build. The error log is shared between tests, so
 * it is cleared before its lines are counted. The cache tests build the same floor repeatedly, in
 * one engine or in fresh ones over one folder, and ask where the mesh came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "RunCommand.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Time.h"

using namespace vx;

namespace {

// Thirty steps make one second. Loop limits such as 30 * 60 are written in frames and count on
// this, so changing the step changes those time limits too.
constexpr double kDt = 1.0 / 30.0;

// Leaves height out, so a test that cares about standing on the ground has to check y separately.
float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Counts log lines, not occurrences, and matches any part of a line. Everything logged since the
// last clear is included.
int countErrorsNaming(const std::string& name) {
    const auto& lines = log::errorLines();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(name) != std::string::npos; }));
}

// Every test gets its own engine and navigation world. The helpers keep the order the tests need:
// floors first, then the build, then agents, then frames.
struct NavFixture : ::testing::Test {
    Engine engine;
    // Must stay below engine: members are initialised in the order they are declared, and this
    // reference is fetched from the engine.
    NavigationWorld& nav = engine.service<NavigationWorld>();

    // Without the clear, errors logged by an earlier test would show up in this test's counts and
    // in its checks for an empty log.
    void SetUp() override {
        log::setEcho(false);
        log::clear();
    }
    // A 20 x 20 floor, top at y = 0.
    void flatFloor() { nav.addWalkableBox({0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f}); }
    // A floor of its own 40 m away, for agents that only make the crowd large
    // (kLargeCrowd is 64); call before the build, then addBystanders after it.
    void bystanderFloor() { nav.addWalkableBox({40.f, -0.5f, 0.f}, {20.f, 1.f, 20.f}); }
    // Fills rows of 12, 1.5 m apart, starting near the corner of the bystander floor. With n = 70
    // the last one (i = 69) is in column 9 of row 5, at x = 44.5, z = -1.5. They get no
    // destination, so they only add to the head count. Zero adds nobody.
    void addBystanders(int n) {
        for (int i = 0; i < n; ++i)
            agent("bystander" + std::to_string(i),
                  {31.f + 1.5f * static_cast<float>(i % 12), 0.f, -9.f + 1.5f * static_cast<float>(i / 12)});
    }
    // Position and speed are set before the assembly ends. Tests read isOnNavMesh() and the
    // position straight after this returns, with no frame between, so placement on the mesh has to
    // be done by then.
    NavAgent* agent(const std::string& name, const glm::vec3& at, float speed = 1.f) {
        engine.beginAssembly();
        GameObject* g = engine.createObject(name);
        g->transform().setPosition(at);
        auto* a = g->addComponent<NavAgent>();
        a->setSpeed(speed);
        engine.endAssembly();
        return a;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    // Rounds to the nearest whole frame. Plain truncation could lose a step when the division
    // lands just under a whole number, for example 29.999 for one second.
    void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }
    glm::vec3 pos(const NavAgent* a) const { return a->transform().position(); }
    // Frames until the agent has arrived (no path any more), or -1.
    int framesToArrive(NavAgent* a, int limit = 30 * 60) {
        // The path is looked at only after a step, so an agent that had no path to begin with
        // gives 1, not 0. A positive result alone therefore doesn't prove a walk; callers also
        // check where the agent ended up.
        for (int i = 1; i <= limit; ++i) {
            engine.step(kDt);
            if (!a->hasPath()) return i;
        }
        // Callers assert a result above 0, so running out of frames fails the test there.
        return -1;
    }
};

TEST_F(NavFixture, FlatFloorBuildsAMeshAtFloorHeight) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    EXPECT_TRUE(nav.hasMesh());
    EXPECT_GT(nav.polygonCount(), 0);
    glm::vec3 p;
    // The query starts half a metre above the floor, within the 1 m search, so x and z should come
    // back unchanged and only y drops to the surface.
    ASSERT_TRUE(nav.samplePosition({3.f, 0.5f, -2.f}, 1.f, p));
    EXPECT_NEAR(p.x, 3.f, 1e-3f);
    EXPECT_NEAR(p.y, 0.f, 0.01f);  // the ground is exact, not a cell above
    EXPECT_NEAR(nav.pathLength({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f}), 10.f, 0.05f);
    // Nothing walkable off the floor.
    EXPECT_FALSE(nav.samplePosition({30.f, 0.f, 0.f}, 1.f, p));
}

// An empty world is a normal state, not an error: the build returns false and logs nothing. The
// scene test below depends on the same silence when it loads a scene with no surfaces.
TEST_F(NavFixture, NoGeometryBuildsNothingAndSaysNothing) {
    EXPECT_FALSE(nav.buildNow());
    EXPECT_FALSE(nav.hasMesh());
    EXPECT_TRUE(log::errorLines().empty());
}

// Time to walk 12 m at two speeds: the straight-line time plus a little for
// speeding up and braking (acceleration 8), with no long crawl into the goal.
struct SpeedCase {
    // Becomes the end of the test's name, so only letters, digits and underscores will do.
    const char* name;
    float speed;
    // Bounds on the simulated time of the walk, compared with frames * kDt.
    double minSeconds, maxSeconds;
    int bystanders = 0;  // a large crowd walks its walkers by velocity
};
// NavFixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class NavSpeed : public NavFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(NavSpeed, WalksToTheDestinationInTheExpectedTime) {
    const SpeedCase c = GetParam();
    flatFloor();
    // Has to come before the build, or the bystanders would have no mesh under them.
    if (c.bystanders) bystanderFloor();
    ASSERT_TRUE(nav.buildNow());
    addBystanders(c.bystanders);
    NavAgent* a = agent("walker", {-6.f, 0.f, 0.f}, c.speed);
    const glm::vec3 goal{6.f, 0.f, 0.f};
    // No frame has run yet, so the path and its length must be ready when setDestination returns.
    EXPECT_TRUE(a->setDestination(goal));
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), 12.f, 0.1f);
    const int n = framesToArrive(a);
    // The 70 bystanders and the walker make 71 agents, above the threshold of 64; without
    // bystanders there is just one. This confirms that the case ran in the crowd mode it is meant
    // to cover.
    EXPECT_EQ(nav.largeCrowd(), c.bystanders > 0);
    ASSERT_GT(n, 0);
    // The lower bound catches an agent that jumps or overshoots its speed, the upper one an agent
    // that crawls into the goal.
    EXPECT_GE(n * kDt, c.minSeconds);
    EXPECT_LE(n * kDt, c.maxSeconds);
    EXPECT_LT(flatDistance(pos(a), goal), 0.1f);
    EXPECT_NEAR(pos(a).y, 0.f, 0.01f);
    EXPECT_LT(a->remainingDistance(), 0.1f);
    EXPECT_GT(a->transform().forward().x, 0.95f);  // turned to face the way it walked
    // Arrived means it stays.
    const glm::vec3 there = pos(a);
    // Two more seconds of stepping must not let the agent drift or jitter around its goal.
    seconds(2);
    EXPECT_LT(glm::distance(pos(a), there), 1e-4f);
}

// At 1 m/s the 12 m take 12 s and speeding up costs almost nothing. At 5 m/s they take 2.4 s, and
// reaching full speed at 8 m/s² needs about 0.6 s, which adds about 0.3 s before braking is
// counted. Both crowd sizes share the same bounds, so either way of walking must be equally quick.
INSTANTIATE_TEST_SUITE_P(Speeds, NavSpeed,
                         ::testing::Values(SpeedCase{"slow", 1.f, 11.8, 12.5},
                                           SpeedCase{"fast", 5.f, 2.3, 3.3},
                                           SpeedCase{"slowInALargeCrowd", 1.f, 11.8, 12.5, 70},
                                           SpeedCase{"fastInALargeCrowd", 5.f, 2.3, 3.3, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, StandsStillWhileTheTimeScaleIsZero) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    NavAgent* a = agent("walker", {-6.f, 0.f, 0.f}, 2.f);
    a->setDestination({6.f, 0.f, 0.f});
    seconds(1);
    const glm::vec3 before = pos(a);
    EXPECT_GT(before.x, -5.5f);
    // The engine is still stepped 90 times below with the usual kDt; only the scale holds the
    // agent, and its position must match exactly.
    Time::setTimeScale(0.f);
    seconds(3);
    EXPECT_EQ(pos(a), before);
    // The walk must go on by itself, without a new setDestination.
    Time::setTimeScale(1.f);
    seconds(1);
    EXPECT_GT(pos(a).x, before.x + 1.f);
}

TEST_F(NavFixture, StopHoldsTheAgentAndKeepsItsDestination) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    NavAgent* a = agent("walker", {-6.f, 0.f, 0.f}, 2.f);
    a->setDestination({6.f, 0.f, 0.f});
    seconds(2);
    a->stop();
    EXPECT_TRUE(a->isStopped());
    // One frame lets the stop take effect before the reference position is taken.
    frames(1);
    const glm::vec3 held = pos(a);
    seconds(3);
    EXPECT_LT(glm::distance(pos(a), held), 1e-4f);
    EXPECT_EQ(a->velocity(), glm::vec3(0.f));
    // Stopping is a pause: the path survives, unlike arrival, which drops it.
    EXPECT_TRUE(a->hasPath());
    // A new destination while stopped is kept, not walked to.
    a->setDestination({6.f, 0.f, 4.f});
    seconds(1);
    EXPECT_LT(glm::distance(pos(a), held), 1e-4f);
    // Releasing the agent leads it to the newer goal at z = 4, which shows that the request made
    // while stopped replaced the first one.
    a->setIsStopped(false);
    ASSERT_GT(framesToArrive(a), 0);
    EXPECT_LT(flatDistance(pos(a), {6.f, 0.f, 4.f}), 0.1f);
}

TEST_F(NavFixture, SpeedChangeAppliesMidWalk) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // The 16 m line is long enough for both speeds: about 3 m at 1 m/s and 4 m at 5 m/s leave the
    // agent near x = -1, still well short of the goal and not yet braking for it.
    NavAgent* a = agent("walker", {-8.f, 0.f, 0.f}, 1.f);
    a->setDestination({8.f, 0.f, 0.f});
    seconds(3);
    EXPECT_NEAR(glm::length(a->velocity()), 1.f, 0.05f);
    const float x = pos(a).x;
    a->setSpeed(5.f);
    seconds(1);
    EXPECT_NEAR(glm::length(a->velocity()), 5.f, 0.1f);
    EXPECT_GT(pos(a).x - x, 4.f);  // 5 m/s reached within a second (acceleration 8)
    a->setSpeed(0.f);
    // This second is for braking from 5 m/s. The reference position is taken after it, so the last
    // check measures only whether the agent stands still.
    seconds(1);
    const float held = pos(a).x;
    seconds(1);
    EXPECT_NEAR(pos(a).x, held, 1e-3f);
}

TEST_F(NavFixture, DisabledOrInactiveAgentDoesNotMove) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // The two agents get lanes 4 m apart, so neither is in the other's way once they walk.
    NavAgent* off = agent("off", {-6.f, 0.f, 2.f}, 3.f);
    NavAgent* hidden = agent("hidden", {-6.f, 0.f, -2.f}, 3.f);
    off->setEnabled(false);
    hidden->gameObject().setActive(false);
    // Requests made while the agents are off are kept, not lost: the first one is walked to below
    // with no second call.
    off->setDestination({6.f, 0.f, 2.f});
    hidden->setDestination({6.f, 0.f, -2.f});
    const glm::vec3 offAt = pos(off), hiddenAt = pos(hidden);
    seconds(2);
    EXPECT_EQ(pos(off), offAt);
    EXPECT_EQ(pos(hidden), hiddenAt);
    // Neither a disabled component nor one on an inactive object counts as an agent of the
    // navigation world.
    EXPECT_EQ(nav.agentCount(), 0);
    // Enabling again walks to the request it kept.
    off->setEnabled(true);
    ASSERT_GT(framesToArrive(off), 0);
    EXPECT_LT(flatDistance(pos(off), {6.f, 0.f, 2.f}), 0.1f);
    // Disabling mid-walk freezes it where it is.
    hidden->gameObject().setActive(true);
    seconds(1);
    hidden->setEnabled(false);
    // Read right after disabling, with no frame between, so even one more step of movement would
    // fail the exact comparison.
    const glm::vec3 frozen = pos(hidden);
    seconds(1);
    EXPECT_EQ(pos(hidden), frozen);
}

// The order is turned round here: agent and destination come first, the mesh last. A false result
// from setDestination means that no path could be made now, while the request itself is still
// remembered.
TEST_F(NavFixture, AgentWithoutAMeshLogsOnceAndWaitsForOne) {
    NavAgent* a = agent("Lost Pedestrian", {-6.f, 0.f, 0.f}, 3.f);
    EXPECT_FALSE(a->setDestination({6.f, 0.f, 0.f}));
    const glm::vec3 at = pos(a);
    seconds(2);
    EXPECT_EQ(pos(a), at);
    // Sixty frames have passed without a mesh, so this also shows that the message isn't repeated
    // each frame.
    EXPECT_EQ(countErrorsNaming("Lost Pedestrian"), 1);
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), glm::vec3(0.f));
    // A mesh built later takes the agent and its kept request.
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // Checked before any step: the build itself takes in the waiting agent.
    EXPECT_TRUE(a->isOnNavMesh());
    ASSERT_GT(framesToArrive(a), 0);
    EXPECT_LT(flatDistance(pos(a), {6.f, 0.f, 0.f}), 0.1f);
    EXPECT_EQ(countErrorsNaming("Lost Pedestrian"), 1);
}

TEST_F(NavFixture, DestinationsOffTheMeshOrOutOfReach) {
    flatFloor();
    // Covers x and z from 2 to 8, with its top at y = 2. The top is part of the mesh but has no
    // link to the floor.
    nav.addWalkableBox({5.f, 1.f, 5.f}, {6.f, 2.f, 6.f});  // 2 m high: cannot be climbed
    ASSERT_TRUE(nav.buildNow());
    NavAgent* a = agent("walker", {-6.f, 0.f, -6.f}, 3.f);
    // Far off the mesh: refused, the agent stays.
    EXPECT_FALSE(a->setDestination({60.f, 0.f, 0.f}));
    EXPECT_FALSE(a->hasPath());
    seconds(1);
    EXPECT_LT(flatDistance(pos(a), {-6.f, 0.f, -6.f}), 1e-3f);
    // On the mesh but not joined to it: the agent walks as close as it can and stops.
    EXPECT_TRUE(a->setDestination({5.f, 2.f, 5.f}));
    // Arrival here means the end of a partial path, so hasPath() turns false although the
    // requested point was not reached.
    ASSERT_GT(framesToArrive(a), 0);
    // On the ground at the foot of the block (its footprint is x, z in [2, 8]).
    const glm::vec3 p = pos(a);
    EXPECT_NEAR(p.y, 0.f, 0.01f);
    // Flat distance from the block's footprint, where an axis inside [2, 8] adds nothing. For p =
    // (1.5, 0, 3), x gives 0.5 and z gives 0, so the result is 0.5.
    const float out =
        glm::length(glm::vec2(std::max({2.f - p.x, 0.f, p.x - 8.f}), std::max({2.f - p.z, 0.f, p.z - 8.f})));
    // The lower bound leaves room for the agent's own radius, since its centre can't touch the
    // wall. The upper one shows that it really walked up to the block.
    EXPECT_GT(out, 0.3f);
    EXPECT_LT(out, 1.2f);
}

TEST_F(NavFixture, AgentOffTheMeshLogsAndStays) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // The floor ends at x = 10, so this start is 50 m away from anything walkable.
    NavAgent* a = agent("Far Away", {60.f, 0.f, 0.f}, 3.f);
    a->setDestination({0.f, 0.f, 0.f});
    seconds(1);
    EXPECT_EQ(pos(a), glm::vec3(60.f, 0.f, 0.f));
    // Creating the agent, giving it a destination and stepping 30 frames together log just one
    // line.
    EXPECT_EQ(countErrorsNaming("Far Away"), 1);
    // Warping it onto the mesh lets it walk.
    EXPECT_TRUE(a->warp({5.f, 0.f, 5.f}));
    // No destination is given after the warp: the agent walks to the one it received while it was
    // off the mesh.
    ASSERT_GT(framesToArrive(a), 0);
    EXPECT_LT(flatDistance(pos(a), {0.f, 0.f, 0.f}), 0.1f);
}

// The straight line from (-6, 0) to (6, 0) is blocked; the agent must go round
// and never cross the blocked rectangle (|x| < bx, |z| < bz).
enum class Block { Wall, LowWall, Hole };
struct DetourCase {
    const char* name;
    Block block;
    int bystanders = 0;  // a large crowd walks the path's corners by velocity
};
class NavDetour : public NavFixture, public ::testing::WithParamInterface<DetourCase> {};

TEST_P(NavDetour, GoesAroundAndReachesTheGoal) {
    // Half sizes of the blocked area. The same numbers shape the obstacle and the crossing check,
    // so the two can't drift apart.
    constexpr float bx = 1.f, bz = 6.f;
    switch (GetParam().block) {
        case Block::Wall:
            flatFloor();
            nav.addObstacleBox({0.f, 1.f, 0.f}, {2.f * bx, 2.f, 2.f * bz});
            break;
        case Block::LowWall:  // lower than a step an agent may climb: still not walkable
            // The obstacle goes in before the floor, the reverse of the Wall case, so the result
            // may not depend on the order of adding.
            nav.addObstacleBox({0.f, 0.15f, 0.f}, {2.f * bx, 0.3f, 2.f * bz});
            flatFloor();
            break;
        case Block::Hole:  // floor pieces around a 2 x 12 hole in the middle
            // The side pieces end at x = -1 and x = 1, and the two middle pieces fill z from 6 to
            // 10 and from -10 to -6. They meet edge to edge, so the mesh has to join across the
            // seams for a way round to exist.
            nav.addWalkableBox({-5.5f, -0.5f, 0.f}, {9.f, 1.f, 20.f});
            nav.addWalkableBox({5.5f, -0.5f, 0.f}, {9.f, 1.f, 20.f});
            nav.addWalkableBox({0.f, -0.5f, 8.f}, {2.f, 1.f, 4.f});
            nav.addWalkableBox({0.f, -0.5f, -8.f}, {2.f, 1.f, 4.f});
            break;
    }
    if (GetParam().bystanders) bystanderFloor();
    ASSERT_TRUE(nav.buildNow());
    addBystanders(GetParam().bystanders);
    const glm::vec3 from{-6.f, 0.f, 0.f}, goal{6.f, 0.f, 0.f};
    // The tightest way round passes the corners at (-1, 6) and (1, 6): about 7.8 + 2 + 7.8 = 17.6
    // m, against 12 m straight through.
    EXPECT_GT(nav.pathLength(from, goal), 16.f);  // round the end of the 12 m block
    NavAgent* a = agent("walker", from, 4.f);
    a->setDestination(goal);
    bool crossed = false;
    int n = 0;
    // Stops after 30 s at the latest. The check on hasPath() after the loop tells an arrival from
    // a walk that ran out of time.
    for (; n < 30 * 30 && a->hasPath(); ++n) {
        engine.step(kDt);
        const glm::vec3 p = pos(a);
        // Tested at every step and remembered, because a look at the end position alone would miss
        // a shortcut through the block.
        crossed = crossed || (std::abs(p.x) < bx && std::abs(p.z) < bz);
    }
    EXPECT_EQ(nav.largeCrowd(), GetParam().bystanders > 0);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(crossed);
    EXPECT_LT(flatDistance(pos(a), goal), 0.1f);
}

// The low wall runs only without bystanders; the wall and the hole also run with 70 of them.
INSTANTIATE_TEST_SUITE_P(Blocks, NavDetour,
                         ::testing::Values(DetourCase{"wall", Block::Wall},
                                           DetourCase{"lowWall", Block::LowWall},
                                           DetourCase{"hole", Block::Hole},
                                           DetourCase{"wallInALargeCrowd", Block::Wall, 70},
                                           DetourCase{"holeInALargeCrowd", Block::Hole, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, RaisedBoxTopIsAPlaceOfItsOwn) {
    flatFloor();
    nav.addWalkableBox({5.f, 1.f, 5.f}, {6.f, 2.f, 6.f});  // a 2 m step: too high to climb
    ASSERT_TRUE(nav.buildNow());
    glm::vec3 top;
    // The query is 0.2 m above the box and reaches 0.5 m, so the floor 2.2 m below can't be the
    // answer.
    ASSERT_TRUE(nav.samplePosition({5.f, 2.2f, 5.f}, 0.5f, top));
    EXPECT_NEAR(top.y, 2.f, 0.11f);  // other tops are within half a cell
    // A negative length means that no complete path joins the two points, although both are on the
    // mesh.
    EXPECT_LT(nav.pathLength({-5.f, 0.f, -5.f}, {5.f, 2.f, 5.f}), 0.f);
}

TEST_F(NavFixture, WalkableTrianglesEitherWinding) {
    const glm::vec3 v[] = {{-10.f, 0.f, -10.f}, {10.f, 0.f, -10.f}, {10.f, 0.f, 10.f}, {-10.f, 0.f, 10.f}};
    // The same two triangles in opposite order. For 0, 2, 1 the cross product of the edges points
    // to +y, for 0, 1, 2 to -y.
    const int upward[] = {0, 2, 1, 0, 3, 2};
    const int downward[] = {0, 1, 2, 0, 2, 3};
    for (auto* idx : {upward, downward}) {
        // Without this the second round would still hold the first round's triangles and would
        // pass even if its own were ignored.
        nav.clearGeometry();
        // The array has become a plain pointer in the loop, so its length of 6 has to be given.
        nav.addWalkableTriangles(v, std::span<const int>(idx, 6));
        ASSERT_TRUE(nav.buildNow());
        EXPECT_NEAR(nav.pathLength({-5.f, 0.f, -5.f}, {5.f, 0.f, 5.f}), std::sqrt(200.f), 0.05f);
    }
    // Bad indices are reported and dropped, not read.
    const int bad[] = {0, 1, 99};
    // Cleared so that the count below belongs to the bad call alone. Index 99 is out of range for
    // four vertices.
    log::clear();
    nav.addWalkableTriangles(v, bad);
    EXPECT_EQ(log::errorLines().size(), 1u);
}

TEST_F(NavFixture, GameMovingTheTransformMovesTheAgent) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    NavAgent* a = agent("walker", {-6.f, 0.f, 0.f}, 2.f);
    a->setDestination({6.f, 0.f, 0.f});
    seconds(1);
    // After one second at 2 m/s the agent is still near x = -4, so this is a jump of about 6 m.
    // The next frame must take the new place over instead of writing the old one back, and the
    // destination stays in force.
    a->transform().setPosition({2.f, 0.f, 0.f});
    frames(1);
    EXPECT_GT(pos(a).x, 1.9f);
    ASSERT_GT(framesToArrive(a), 0);
    EXPECT_LT(flatDistance(pos(a), {6.f, 0.f, 0.f}), 0.1f);
}

TEST_F(NavFixture, SceneBuildsItsMeshFromSurfacesAndDropsItOnUnload) {
    // The ground gets its extent from the transform's scale and the wall from the surface's own
    // size, so the detour checked below needs both to reach the mesh.
    engine.registerScene("Street", [](Engine& e) {
        GameObject* ground = e.createObject("Ground");
        ground->transform().setPosition({0.f, -0.5f, 0.f});
        ground->transform().localScale = {20.f, 1.f, 20.f};
        ground->addComponent<NavSurface>();
        GameObject* wall = e.createObject("Wall");
        wall->transform().setPosition({0.f, 1.f, 0.f});
        auto* w = wall->addComponent<NavSurface>();
        w->size = {2.f, 2.f, 12.f};
        w->walkable = false;
        GameObject* ped = e.createObject("Pedestrian");
        ped->transform().setPosition({-6.f, 0.f, 0.f});
        ped->addComponent<NavAgent>();
    });
    engine.registerScene("Empty", [](Engine&) {});
    // There is no buildNow() here: loading the scene has to build the mesh and put the agent on
    // it.
    ASSERT_TRUE(engine.loadSceneNow("Street"));
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_GT(nav.pathLength({-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f}), 16.f);
    auto* ped = engine.find("Pedestrian")->getComponent<NavAgent>();
    EXPECT_TRUE(ped->isOnNavMesh());
    ped->setDestination({6.f, 0.f, 0.f});
    ASSERT_GT(framesToArrive(ped), 0);
    // Loading the next scene ends the first one's objects, so ped must not be used from here on.
    ASSERT_TRUE(engine.loadSceneNow("Empty"));
    EXPECT_FALSE(nav.hasMesh());
    EXPECT_EQ(nav.agentCount(), 0);
    frames(2);
    EXPECT_TRUE(log::errorLines().empty());
}

// The console finds fields and operations by text. Renaming one would still compile, so these
// lookups are what notices a broken name.
TEST_F(NavFixture, ConsoleNamesReachTheAgent) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    NavAgent* a = agent("walker", {0.f, 0.f, 0.f});
    const TypeInfo* t = TypeInfo::find("NavAgent");
    ASSERT_NE(t, nullptr);
    std::string error;
    const FieldInfo* speed = t->field("speed");
    ASSERT_NE(speed, nullptr);
    // Values arrive as text and are parsed by the field. The checks that follow read them back
    // through the agent's own getters, so the write must reach the real setting.
    ASSERT_TRUE(speed->write(t->self(a), "5", error)) << error;
    EXPECT_FLOAT_EQ(a->speed(), 5.f);
    const FieldInfo* stopped = t->field("isStopped");
    ASSERT_TRUE(stopped->write(t->self(a), "true", error)) << error;
    EXPECT_TRUE(a->isStopped());
    ASSERT_TRUE(t->field("destination")->write(t->self(a), "(3, 0, 4)", error)) << error;
    EXPECT_EQ(a->destination(), glm::vec3(3.f, 0.f, 4.f));
    EXPECT_NE(t->op("stop"), nullptr);
    EXPECT_NE(TypeInfo::find("PathMover"), nullptr);
    EXPECT_NE(TypeInfo::find("PathMover")->op("ChangeSpeed"), nullptr);
}

// ---- mesh cache and crowd size -----------------------------------------------

// A floor with a wall across it: paths must go round the wall's ends.
void walledFloor(NavigationWorld& nav, float wallX = 0.f) {
    // The wall is 14 m long on a 20 m floor, which leaves 3 m to pass at each end. Moving it by
    // wallX changes the geometry without closing the way.
    nav.addWalkableBox({0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
    nav.addObstacleBox({wallX, 1.f, 0.f}, {1.f, 2.f, 14.f});
}

TEST_F(NavFixture, SameGeometryTakesItsMeshFromTheCacheAndAChangeBuildsAnew) {
    walledFloor(nav);
    ASSERT_TRUE(nav.buildNow());
    EXPECT_FALSE(nav.lastBuildFromCache());
    const int polygons = nav.polygonCount();
    const float around = nav.pathLength({-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f});
    EXPECT_GT(around, 14.f);
    // Nothing was changed or cleared since the first build, so the same input must hit the cache
    // and give the same mesh.
    ASSERT_TRUE(nav.buildNow());
    EXPECT_TRUE(nav.lastBuildFromCache());
    EXPECT_EQ(nav.polygonCount(), polygons);
    EXPECT_FLOAT_EQ(nav.pathLength({-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f}), around);

    struct Change {
        const char* name;
        // Works on an emptied world and has to put the whole floor back, not just the part that
        // differs.
        void (*apply)(NavigationWorld&);
    } changes[] = {
        {"wall moved", [](NavigationWorld& n) { walledFloor(n, 3.f); }},
        {"cell size",
         [](NavigationWorld& n) {
             walledFloor(n);
             // The geometry equals the first build's, so only the setting can cause the miss: the
             // build settings have to be part of what identifies a cached mesh.
             n.settings().cellSize = 0.25f;
         }},
    };
    for (const Change& c : changes) {
        nav.clearGeometry();
        c.apply(nav);
        ASSERT_TRUE(nav.buildNow()) << c.name;
        EXPECT_FALSE(nav.lastBuildFromCache()) << c.name;
    }
    // Back to the first place: still cached.
    nav.clearGeometry();
    // Clearing the geometry leaves the settings alone, so the 0.25 from the last change has to be
    // undone for the input to match the first build again.
    nav.settings().cellSize = NavigationWorld::BuildSettings{}.cellSize;
    walledFloor(nav);
    ASSERT_TRUE(nav.buildNow());
    // Two other meshes were built in between, so the cache must hold more than the latest one.
    EXPECT_TRUE(nav.lastBuildFromCache());
    EXPECT_FLOAT_EQ(nav.pathLength({-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f}), around);
}

// Plays several runs of the game against one cache folder inside the scratch directory. Nothing
// but the files in that folder is carried from one run to the next.
struct NavDiskCache : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-navcache-"; }
    // A fresh engine (a new run of the game) with the walled floor, built.
    float buildInFreshRun(bool& fromCache) {
        log::setEcho(false);
        Engine engine;
        NavigationWorld& nav = engine.service<NavigationWorld>();
        // Set before the build, so that the build can look for a stored mesh and leave one behind.
        nav.setCacheFolder((dir / "cache").string());
        walledFloor(nav);
        EXPECT_TRUE(nav.buildNow());
        fromCache = nav.lastBuildFromCache();
        // The path length stands in for the mesh: runs are compared by exact equality, so a mesh
        // read back from disk must behave just like the built one.
        return nav.pathLength({-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f});
    }
    // Expects exactly one file in the cache folder. A leftover beside the mesh would fail the
    // count.
    std::filesystem::path onlyFile() {
        std::filesystem::path found;
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "cache")) found = e.path(), ++n;
        EXPECT_EQ(n, 1);
        return found;
    }
};

TEST_F(NavDiskCache, ALaterRunReadsTheMeshAndADamagedFileIsBuiltAgain) {
    log::clear();
    // Starts as true, so the check after the first run proves that the helper wrote the flag.
    bool cached = true;
    const float built = buildInFreshRun(cached);
    EXPECT_FALSE(cached);
    const std::filesystem::path file = onlyFile();
    EXPECT_EQ(file.extension(), ".bin");
    EXPECT_EQ(buildInFreshRun(cached), built);
    EXPECT_TRUE(cached);
    EXPECT_TRUE(log::errorLines().empty());

    struct Damage {
        const char* name;
        void (*apply)(std::string&);
    } damages[] = {
        {"flipped byte", [](std::string& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x10); }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 7); }},
        {"header only", [](std::string& b) { b.resize(24); }},
        {"empty", [](std::string& b) { b.clear(); }},
    };
    for (const Damage& d : damages) {
        // The round before left a whole file behind, so the damages don't add up: each one is
        // applied to a good copy.
        std::string bytes = vx::testing::readBytes(file);
        d.apply(bytes);
        vx::testing::writeBytes(file, bytes);
        // Keeps the count at one message per kind of damage.
        log::clear();
        EXPECT_EQ(buildInFreshRun(cached), built) << d.name;
        // Damage costs a rebuild and one logged error; the build still succeeds and gives the same
        // path length.
        EXPECT_FALSE(cached) << d.name;
        EXPECT_EQ(countErrorsNaming("damaged"), 1) << d.name;
        // Built again and written back whole.
        EXPECT_EQ(buildInFreshRun(cached), built) << d.name;
        EXPECT_TRUE(cached) << d.name;
    }
}

TEST_F(NavFixture, CrowdGrowsPastItsFirstSizeAndEveryAgentWalks) {
    // Ten times fewer places than agents, set before the build so that the crowd starts out small
    // and has to grow.
    nav.settings().crowdCapacity = 4;
    nav.addWalkableBox({0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    ASSERT_TRUE(nav.buildNow());
    std::vector<NavAgent*> agents;
    // Ten columns and four rows, 4 m apart: x runs from -20 to 16 and z from -20 to -8. Everyone
    // walks the same way along z, so the rows don't meet head on.
    for (int i = 0; i < 40; ++i) {
        const float x = -20.f + static_cast<float>(i % 10) * 4.f,
                    z = -20.f + static_cast<float>(i / 10) * 4.f;
        agents.push_back(agent(std::string("a").append(std::to_string(i)), {x, 0.f, z}, 2.f));
    }
    for (NavAgent* a : agents) {
        EXPECT_TRUE(a->isOnNavMesh());
        EXPECT_TRUE(a->setDestination(a->transform().position() + glm::vec3(0.f, 0.f, 10.f)));
    }
    // The 10 m take 5 s at 2 m/s, which leaves 3 s for speeding up, braking and neighbours.
    seconds(8);
    for (NavAgent* a : agents) EXPECT_FALSE(a->hasPath()) << a->gameObject().name() << " still walking";
    EXPECT_EQ(nav.agentCount(), 40);
    // Half of them leave; the rest stay registered and in the crowd.
    for (std::size_t i = 0; i < agents.size(); i += 2) agents[i]->setEnabled(false);
    EXPECT_EQ(nav.agentCount(), 20);
    for (std::size_t i = 1; i < agents.size(); i += 2) EXPECT_TRUE(agents[i]->isOnNavMesh());
    // They come back into the slots they left, and everyone walks back.
    for (std::size_t i = 0; i < agents.size(); i += 2) agents[i]->setEnabled(true);
    for (NavAgent* a : agents) {
        ASSERT_TRUE(a->isOnNavMesh()) << a->gameObject().name();
        a->setDestination(a->transform().position() - glm::vec3(0.f, 0.f, 10.f));
    }
    seconds(8);
    for (NavAgent* a : agents) EXPECT_FALSE(a->hasPath()) << a->gameObject().name() << " still walking";
    // First and last agent are back at their starts: agent 39 is in row 3, and -20 + 3 * 4 = -8.
    EXPECT_NEAR(agents[0]->transform().position().z, -20.f, 0.2f);
    EXPECT_NEAR(agents[39]->transform().position().z, -8.f, 0.2f);
    EXPECT_TRUE(log::errorLines().empty());
}

TEST_F(NavFixture, AgentALittleAboveTheFloorIsPlacedOnIt) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // Three metres up but straight over the floor: height alone doesn't count as off the mesh
    // here, unlike the start 50 m to the side in the test above, which logs an error.
    NavAgent* a = agent("hovering", {2.f, 3.f, 1.f});
    ASSERT_TRUE(a->isOnNavMesh());
    frames(2);
    EXPECT_NEAR(pos(a).y, 0.f, 0.01f);
    EXPECT_TRUE(a->setDestination({-2.f, 0.f, 1.f}));
    ASSERT_GT(framesToArrive(a), 0);
    EXPECT_TRUE(log::errorLines().empty());
}

// A new agent stands on the point of the mesh nearest to it, as the wide
// search finds it, wherever it starts: over the mesh, just above it, or off
// its edge by less than the search reaches.
TEST_F(NavFixture, NewAgentStandsOnTheNearestPointOfTheMesh) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // The floor ends at 10 on both axes. The corner start (-11, -10.9) is 1 m and 0.9 m past it,
    // about 1.35 m from the floor's corner and still within the 2 m search.
    const glm::vec3 starts[] = {{2.f, 0.f, 1.f},     {3.f, 0.4f, -4.f},   {9.5f, 0.f, 0.f},
                                {10.6f, 0.f, 3.f},   {11.5f, 0.1f, -2.f}, {-11.f, 0.f, -10.9f},
                                {0.3f, -0.3f, 10.2f}};
    int n = 0;
    for (const glm::vec3& start : starts) {
        SCOPED_TRACE(n);
        glm::vec3 nearest;
        ASSERT_TRUE(nav.samplePosition(start, 2.f, nearest));
        // The trace shows n before it is raised, so a failure names the index of the start.
        // Earlier agents stay in place, and a later one must still land exactly on its nearest
        // point.
        NavAgent* a = agent("placed" + std::to_string(n++), start);
        ASSERT_TRUE(a->isOnNavMesh());
        EXPECT_EQ(pos(a), nearest);
    }
    EXPECT_TRUE(log::errorLines().empty());
}

// Standing agents take no part in the crowd's steering, but walkers still keep
// clear of them and they stay where they stand.
TEST_F(NavFixture, WalkersKeepClearOfStandingAgents) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    // A little off the walker's line: dead ahead, the crowd's cheap avoidance
    // stalls (with or without the stander moving).
    NavAgent* stander = agent("stander", {0.f, 0.f, 0.3f});
    NavAgent* walker = agent("walker", {-6.f, 0.f, 0.f}, 1.5f);
    // A few frames let the stander settle, so the reference below is its resting place.
    frames(3);
    const glm::vec3 stands = pos(stander);
    walker->setDestination({6.f, 0.f, 0.f});
    float closest = 1e9f;
    // The walk takes about 8 s at 1.5 m/s, and the limit is 15 s. The gap is measured after each
    // frame, since the closest moment is somewhere in the middle.
    for (int i = 0; i < 30 * 15 && walker->hasPath(); ++i) {
        frames(1);
        closest = std::min(closest, flatDistance(pos(walker), pos(stander)));
    }
    EXPECT_FALSE(walker->hasPath());
    EXPECT_LT(flatDistance(pos(walker), {6.f, 0.f, 0.f}), 0.2f);
    EXPECT_GT(closest, 0.6f);  // two radii of 0.4, less a little overlap while passing
    EXPECT_LT(glm::distance(pos(stander), stands), 1e-4f);
}

// A standing agent is not written back: nothing under it is told it moved.
TEST_F(NavFixture, StandingAgentsLeaveTheirTransformsAlone) {
    flatFloor();
    ASSERT_TRUE(nav.buildNow());
    NavAgent* walker = agent("walker", {-6.f, 0.f, 4.f});
    NavAgent* stander = agent("stander", {0.f, 0.f, -4.f});
    for (NavAgent* a : {walker, stander}) {
        // A collider on a child object makes writes visible: when its parent's transform is
        // written, physics has to sync the collider's pose, and that is counted.
        GameObject* zone = engine.createObject(a->gameObject().name() + "Zone", &a->gameObject());
        zone->addComponent<CapsuleCollider>();
    }
    // Placement may move both agents at first, so the counter is read only after they have
    // settled.
    frames(5);
    PhysicsWorld& world = PhysicsWorld::get();
    const std::uint64_t idle = world.poseSyncs();
    frames(30);
    EXPECT_EQ(world.poseSyncs(), idle);
    walker->setDestination({6.f, 0.f, 4.f});
    frames(30);
    const std::uint64_t walked = world.poseSyncs() - idle;
    // Only one agent walks for 30 frames. Were the stander written back as well, the count would
    // be near 60 and break the upper bound.
    EXPECT_GE(walked, 25u);  // the walker's zone, about once a step
    EXPECT_LE(walked, 31u);
}

// ---- PathMover -------------------------------------------------------------

struct MoverFixture : NavFixture {
    // The guard is left at its default position, which the distances in the tests take as the
    // origin. Its path is filled in before the assembly ends, so it is complete at the first step.
    PathMover* mover(std::vector<glm::vec3> points, float speed, bool loop = false) {
        engine.beginAssembly();
        GameObject* g = engine.createObject("Guard");
        auto* m = g->addComponent<PathMover>();
        m->points = std::move(points);
        m->speed = speed;
        m->loop = loop;
        engine.endAssembly();
        return m;
    }
};

TEST_F(MoverFixture, FollowsItsPointsAtItsSpeedAndEnds) {
    PathMover* m = mover({{10.f, 0.f, 0.f}, {10.f, 0.f, 10.f}}, 2.f);
    seconds(2.5);
    // The tolerance is the distance covered in one step plus a little, so being one frame early or
    // late is allowed.
    EXPECT_NEAR(m->transform().position().x, 5.f, 2.f * kDt + 1e-3);
    EXPECT_GT(m->transform().forward().x, 0.99f);
    seconds(5);  // 15 m in 7.5 s: past the corner, 5 m up the second leg
    // This is the index of the point being walked to, so 1 means that the corner, point 0, is
    // behind it.
    EXPECT_EQ(m->currentWaypoint(), 1);
    EXPECT_NEAR(m->transform().position().z, 5.f, 2.f * kDt + 1e-3);
    EXPECT_GT(m->transform().forward().z, 0.99f);
    seconds(5);
    // By now 12.5 s at 2 m/s would cover 25 m, but the path is 20 m long: the mover must stop on
    // the last point without running past it.
    EXPECT_TRUE(m->finished());
    EXPECT_LT(glm::distance(m->transform().position(), glm::vec3(10.f, 0.f, 10.f)), 1e-4f);
}

TEST_F(MoverFixture, LoopsBackToTheFirstPoint) {
    // The last point is also the starting place, so a full lap is 8 m with no extra leg to close
    // it.
    PathMover* m = mover({{4.f, 0.f, 0.f}, {0.f, 0.f, 0.f}}, 4.f, true);
    seconds(2.25);  // 9 m: out, back, and 1 m out again
    EXPECT_FALSE(m->finished());
    EXPECT_EQ(m->currentWaypoint(), 0);
    EXPECT_NEAR(m->transform().position().x, 1.f, 4.f * kDt + 1e-3);
}

TEST_F(MoverFixture, StopStaysStoppedWhateverTheSpeed) {
    PathMover* m = mover({{100.f, 0.f, 0.f}}, 2.f);
    seconds(1);
    m->Stop();
    const glm::vec3 held = m->transform().position();
    // Speed and stopping are separate: a new speed is stored while the mover is stopped but
    // doesn't set it going. After Resume it covers 8 m in a second, so the last speed given is the
    // one used.
    m->ChangeSpeed(0.001f);
    seconds(1);
    m->ChangeSpeed(8.f);
    seconds(1);
    EXPECT_EQ(m->transform().position(), held);
    m->Resume();
    seconds(1);
    EXPECT_NEAR(m->transform().position().x, held.x + 8.f, 8.f * kDt + 1e-3);
}

TEST_F(MoverFixture, SlowedMoverCrawlsAndTimeScaleZeroFreezes) {
    PathMover* m = mover({{100.f, 0.f, 0.f}}, 3.f);
    seconds(1);
    m->ChangeSpeed(0.001f);
    const float x = m->transform().position().x;
    seconds(10);
    // Ten seconds at 0.001 m/s make 0.01 m: very slow is still moving, not stopped.
    EXPECT_NEAR(m->transform().position().x, x + 0.01f, 1e-3f);
    // Back to a normal speed, so that only the time scale can be what holds the mover in the next
    // second.
    m->ChangeSpeed(3.f);
    Time::setTimeScale(0.f);
    seconds(1);
    EXPECT_NEAR(m->transform().position().x, x + 0.01f, 1e-3f);
}

TEST_F(MoverFixture, TransformWaypointsAndDestroyedOnesAreSkipped) {
    engine.beginAssembly();
    Transform* a = &engine.createObject("A")->transform();
    Transform* b = &engine.createObject("B")->transform();
    a->setPosition({0.f, 0.f, 6.f});
    b->setPosition({6.f, 0.f, 6.f});
    GameObject* g = engine.createObject("Guard");
    auto* m = g->addComponent<PathMover>();
    // The references are followed at run time, so a waypoint whose object is gone can be noticed
    // and passed over.
    m->waypoints = {Ref<Transform>(a), Ref<Transform>(b)};
    m->points = {{-50.f, 0.f, 0.f}};  // ignored while waypoints has entries
    m->speed = 3.f;
    engine.endAssembly();
    engine.destroy(&a->gameObject());
    // Going straight to B is about 8.5 m, or 2.8 s at 3 m/s. By way of A it would be 12 m and 4 s,
    // so being finished after 3 s proves that A was skipped.
    seconds(3);
    EXPECT_TRUE(m->finished());
    EXPECT_LT(glm::distance(g->transform().position(), glm::vec3(6.f, 0.f, 6.f)), 1e-4f);
}

}  // namespace

// The mesh is built from the surfaces that are active and enabled at the
// build, whatever happened to them before: made on an inactive object and
// woken later, disabled, destroyed, a template's or its copy's.
TEST_F(NavFixture, OnlySurfacesActiveAtTheBuildMakeTheMesh) {
    struct Case {
        const char* name;
        bool walkable;  // expected on the mesh
    };
    // The position in this list is also the place on the ground: floor i is centred at x = 20 * i.
    // The calls below have to use the matching index.
    const Case cases[] = {{"plain", true},      {"wokenLater", true},     {"disabled", false},
                          {"destroyed", false}, {"disabledAgain", false}, {"template", false},
                          {"copy", true},       {"inactive", false}};
    // Floors are 10 m wide and 20 m apart, so a 1 m search in the middle of one can't find its
    // neighbour. An object passed in is used as it is; otherwise one named after the case is made.
    auto floorAt = [&](int i, GameObject* on = nullptr) {
        GameObject* g = on ? on : engine.createObject(cases[i].name);
        g->transform().setPosition({20.f * static_cast<float>(i), -0.5f, 0.f});
        auto* s = g->addComponent<NavSurface>();
        s->size = {10.f, 1.f, 10.f};
        return g;
    };
    floorAt(0);
    GameObject* later = engine.createObject("wokenLater");
    // Made inactive before the surface is added, so the surface begins its life on a sleeping
    // object.
    later->setActive(false);
    floorAt(1, later);
    floorAt(2)->getComponent<NavSurface>()->setEnabled(false);
    engine.destroy(floorAt(3));
    floorAt(4);
    GameObject* tpl = engine.createTemplate("template");
    floorAt(5, tpl);
    // The copy takes the place of case 6, at x = 6 * 20 = 120, and the template itself stays at x
    // = 100.
    GameObject* copy = engine.instantiate(*tpl);
    copy->transform().setPosition({120.f, -0.5f, 0.f});
    floorAt(7)->setActive(false);
    frames(1);
    later->setActive(true);
    // This one was active through a frame before being switched off, while case 2 was disabled as
    // soon as it was made.
    engine.find("disabledAgain")->getComponent<NavSurface>()->setEnabled(false);
    ASSERT_TRUE(nav.buildNow()) << (log::errorLines().empty() ? "" : log::errorLines().back());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        glm::vec3 at;
        EXPECT_EQ(nav.samplePosition({20.f * static_cast<float>(i), 0.f, 0.f}, 1.f, at), cases[i].walkable)
            << cases[i].name;
    }
    // Built again after the copy goes: its floor goes with it.
    engine.destroy(copy);
    frames(1);
    ASSERT_TRUE(nav.buildNow()) << (log::errorLines().empty() ? "" : log::errorLines().back());
    glm::vec3 at;
    EXPECT_FALSE(nav.samplePosition({120.f, 0.f, 0.f}, 1.f, at));
    // The first floor is still found, so the miss at the copy's place isn't just the result of an
    // empty mesh.
    EXPECT_TRUE(nav.samplePosition({0.f, 0.f, 0.f}, 1.f, at));
}
