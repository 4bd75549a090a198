// People's bodies without a renderer: the clips the animation flags bring on,
// the hit zones that follow the pose (crouching, sitting, falling dead), idle
// people that stop moving their zones, and poses that stay whole in every clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/fps/CharacterRig.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/Humanoid.h"
#include "scenes/GameRuntime.h"
#include "scenes/SceneBuilder.h"

namespace vx {
namespace {

using fps::CharacterRig;
namespace hm = fps::humanoid;

// Each test gets its own runtime with an in-memory store and no built scenes. The tests share one
// pattern: person() assembles people, run() steps whole frames so that clips and zones catch up,
// and the checks then read the zones through child().
class CharacterRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        runtime_ = std::make_unique<GameRuntime>(o);
    }
    void TearDown() override { runtime_.reset(); }
    Engine& engine() { return runtime_->engine(); }

    // Builds one character between beginAssembly and endAssembly and switches its agent off before
    // the assembly closes. The returned pointer is a plain view for the test, which does not
    // delete it.
    GameObject* person(const std::string& name, bool enemy, std::vector<std::string> flags) {
        engine().beginAssembly();
        scenes::CharacterDesc d;
        d.name = name;
        d.role = enemy ? scenes::CharacterRole::Enemy : scenes::CharacterRole::Civilian;
        // Places people in a row along x, 3 units apart in the order they are made: the first at x
        // = 0, the second at 3, the third at 6. The ground stays at y = 0, which the height checks
        // rely on.
        d.position = {static_cast<float>(count_++) * 3.f, 0.f, 0.f};
        d.animationFlags = std::move(flags);
        GameObject* g = scenes::makeCharacter(nullptr, d);
        // No navigation mesh here: nobody walks off.
        g->getComponent<NavAgent>()->setEnabled(false);
        engine().endAssembly();
        return g;
    }
    void run(double seconds) {
        // The sum of frame times is inexact, so the 1e-9 keeps a total that ends a hair under the
        // target from costing one more frame. At 60 frames a second run(1.0) takes 60 frames.
        for (double t = 0.0; t < seconds - 1e-9; t += runtime_->frameTime()) runtime_->frame();
    }
    // Zones are found by their owner's name plus a suffix, so the head of "Soldier" is
    // "Soldier_Head". Callers use the result without a check, so a renamed zone breaks these tests
    // here.
    static Transform* child(GameObject* g, const char* suffix) {
        return g->transform().find(g->name() + suffix);
    }
    // The head zone's height over the ground, as a share of the person's height.
    static float headShare(GameObject* g) {
        // The world height serves as the height over the ground because person() puts the root at
        // y = 0.
        return child(g, "_Head")->position().y / g->getComponent<CharacterRig>()->height;
    }

    std::unique_ptr<GameRuntime> runtime_;
    // Counts the people made in this test; it sets the next one's place in the row.
    int count_ = 0;
};

TEST_F(CharacterRigTest, AnimationFlagsBringOnTheirClipsAndTheHeadZoneFollows) {
    struct Case {
        const char* flag;
        const char* state;
        // Both bounds are inclusive shares of the body height. Several ranges overlap, for
        // instance crouch_rifle and pray, so the share alone could not tell the clips apart and
        // the state name is checked as well.
        float lowest, highest;  // head zone height / body height
    } cases[] = {
        {"", "idle_rifle", 0.9f, 1.f},
        {"IsRifleCrouchPose", "crouch_rifle", 0.55f, 0.78f},
        {"IsTakecovershoot", "cover_shoot", 0.45f, 0.85f},
        {"IsHandCrouch", "crouch", 0.35f, 0.6f},
        {"Ispraying", "pray", 0.55f, 0.75f},
        {"IsSittingTalking", "sit_talk", 0.6f, 0.78f},
        {"IsHandsUp", "hands_up", 0.9f, 1.f},
    };
    std::vector<GameObject*> people;
    // An empty flag must become an empty list, not a list holding an empty string. People are
    // pushed in the order of the cases, so the same index serves both below.
    for (const Case& c : cases)
        people.push_back(person(std::string("Enemy_") + c.flag, true,
                                c.flag[0] ? std::vector<std::string>{c.flag} : std::vector<std::string>{}));
    // One second lets the fades into the new clips end, so the head zones are measured in the
    // settled pose.
    run(1.0);
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(people[i]->getComponent<Animator>()->stateName(), c.state) << c.flag;
        const float share = headShare(people[i]);
        EXPECT_GE(share, c.lowest) << c.flag;
        EXPECT_LE(share, c.highest) << c.flag;
    }
}

// Follows one fall at three moments: standing, 0.4 s after the damage and 1.6 s after it. The
// soldier has separate head and body zones, while the civilian carries a capsule on its root, so
// the two are checked in different ways.
TEST_F(CharacterRigTest, TheDeadFallToTheGroundAndTheirZonesLieWithThem) {
    GameObject* soldier = person("Soldier", true, {"IsRifleWalk"});
    GameObject* civilian = person("Walker", false, {"IsWalking"});
    run(0.5);
    // Taken before the damage, as the check in mid-fall is relative to this soldier's own standing
    // height.
    const float standing = child(soldier, "_Head")->position().y;
    // Set before the damage is dealt: the zones are still read 1.6 s after death, so the bodies
    // have to be there that long.
    for (GameObject* g : {soldier, civilian}) g->getComponent<fps::DamageReceiver>()->bodyRemoveDelay = -1.f;
    soldier->getComponent<fps::DamageReceiver>()->Damage(1000.f);
    civilian->getComponent<fps::DamageReceiver>()->Damage(1000.f);
    run(0.4);
    // Sampled in mid-fall: the head must have dropped by more than 0.2 and still be above 0.3.
    // From a standing height of 1.6 that would be the span between 0.3 and 1.4.
    const float falling = child(soldier, "_Head")->position().y;
    EXPECT_LT(falling, standing - 0.2f) << "on the way down";
    EXPECT_GT(falling, 0.3f) << "not down yet";
    run(1.2);
    EXPECT_EQ(soldier->getComponent<Animator>()->stateName(), "dead");
    EXPECT_LT(child(soldier, "_Head")->position().y, 0.35f) << "the head lies on the ground";
    // The body capsule lies too: its axis is nearly level, and low.
    Transform* body = child(soldier, "_Body");
    // Turns the capsule's own long axis into world space. The y part of this unit vector is the
    // cosine of its angle to the vertical.
    const glm::vec3 axis = body->rotation() * glm::vec3(0.f, 1.f, 0.f);
    // Below 0.35 means more than about 69 degrees away from upright. The absolute value is needed
    // because either end of the capsule may be the higher one.
    EXPECT_LT(std::abs(axis.y), 0.35f);
    EXPECT_LT(body->position().y, 0.4f);
    // A civilian is hit on a capsule of the root itself: it turns to lie along the body.
    auto* capsule = civilian->getComponent<CapsuleCollider>();
    // Direction 1 is the y axis, which a standing civilian's capsule has; lying down it must be
    // one of the other two.
    EXPECT_NE(capsule->direction, 1);
    EXPECT_LT(capsule->center.get().y, 0.4f);
}

// A body falls away from the shot: on its back when struck from the front, on
// its face from behind (people face +Z here).
TEST_F(CharacterRigTest, TheBodyFallsAwayFromTheShot) {
    struct Case {
        const char* what;
        glm::vec3 shot;
        const char* lying;
        // The sign also folds both cases into one check: a head at z = -1.2 with side -1 and one
        // at z = 1.2 with side +1 both give 1.2.
        float side;  // where the head ends up along z: -1 behind, +1 in front
    } cases[] = {{"shot from the front", {0.f, 0.f, -1.f}, "dead", -1.f},
                 {"shot from behind", {0.f, 0.f, 1.f}, "dead_front", 1.f}};
    std::vector<GameObject*> people;
    // The case's description doubles as the person's name, so the zone looked up later is "shot
    // from behind_Head", for example.
    for (const Case& c : cases) people.push_back(person(c.what, true, {}));
    run(0.5);
    for (std::size_t i = 0; i < people.size(); ++i) {
        auto* r = people[i]->getComponent<fps::DamageReceiver>();
        r->bodyRemoveDelay = -1.f;
        // The vector is the way the shot travels, not where it comes from: someone facing +Z is
        // struck from the front by a shot going along -Z.
        r->ApplyDamage(1000.f, cases[i].shot);
    }
    run(1.6);
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(people[i]->getComponent<Animator>()->stateName(), c.lying) << c.what;
        // Measured from the person's own root, so a place in the row does not enter the result.
        const glm::vec3 head = child(people[i], "_Head")->position() - people[i]->transform().position();
        // More than 0.8 along the expected side shows that the body lies stretched out that way; a
        // body that sank down on the spot would fail.
        EXPECT_GT(head.z * c.side, 0.8f) << c.what;
        EXPECT_LT(head.y, 0.35f) << c.what;
    }
}

// Compares zone counters over a two-second window. Idle and sitting people must add nothing at all
// to theirs, while the walker's has to go on rising.
TEST_F(CharacterRigTest, IdlePeopleStopMovingTheirZonesWalkersKeepOn) {
    GameObject* idle = person("Idle", true, {});
    GameObject* walker = person("Walker", false, {"IsWalking"});
    GameObject* sitter = person("Sitter", false, {"IsSittingTalking"});
    run(1.0);  // fades over, settled
    // The counters are read after the first second because fading into a clip moves the zones too,
    // and those moves must not count against the idle person.
    const int idleMoves = idle->getComponent<CharacterRig>()->zoneMoves();
    const int sitterMoves = sitter->getComponent<CharacterRig>()->zoneMoves();
    const int walkerMoves = walker->getComponent<CharacterRig>()->zoneMoves();
    run(2.0);
    EXPECT_EQ(idle->getComponent<CharacterRig>()->zoneMoves(), idleMoves);
    EXPECT_EQ(sitter->getComponent<CharacterRig>()->zoneMoves(), sitterMoves);
    // Two seconds are 120 frames, so a threshold of 20 asks for steady movement without demanding
    // a move on each frame.
    EXPECT_GT(walker->getComponent<CharacterRig>()->zoneMoves(), walkerMoves + 20);
}

TEST_F(CharacterRigTest, ACivilianIsHitOverItsHeadTooAndASoldierHasAHeadZone) {
    GameObject* civilian = person("Tall", false, {});
    GameObject* soldier = person("Soldier", true, {});
    run(0.5);
    auto* rig = civilian->getComponent<CharacterRig>();
    auto* capsule = civilian->getComponent<CapsuleCollider>();
    // Checked first because the two height checks below add half the capsule's height along y,
    // which is right for an upright capsule and no other.
    EXPECT_EQ(capsule->direction, 1);
    // The capsule's height counts its round ends, so it reaches half of it either way from the
    // centre: a centre at 0.9 with a height of 1.8 spans 0 to 1.8.
    EXPECT_GE(capsule->center.get().y + capsule->height * 0.5f, rig->height)
        << "the capsule reaches over the head";
    EXPECT_LE(capsule->center.get().y - capsule->height * 0.5f, 0.05f) << "and down to the feet";
    Transform* head = child(soldier, "_Head");
    const float h = soldier->getComponent<CharacterRig>()->height;
    // For a height of 1.7 the head zone's centre must lie near 1.6, give or take 0.08.
    EXPECT_NEAR(head->position().y, h * 0.94f, 0.08f);
}

// Every clip at any time, blended or not, gives whole, finite parts; a held
// rifle sits in the right hand.
TEST(HumanoidTest, EveryClipGivesAWholePoseAndTheHandsHoldTheRifle) {
    // One buffer serves the whole test; evaluate fills it anew on each call.
    hm::PartMatrices parts;
    // Walks the enum by value up to kClipCount, so a clip added before that marker is covered here
    // without a change to the test.
    for (int c = 0; c < static_cast<int>(hm::Clip::kClipCount); ++c)
        for (float t : {0.f, 0.37f, 1.9f, 7.3f}) {
            hm::PoseInput in;
            in.clip = static_cast<hm::Clip>(c);
            in.seconds = t;
            in.from = hm::Clip::Walk;
            in.fromSeconds = t * 0.5f;
            // Mixes 0.6 of the clip under test with the walk it comes from, to exercise the blend;
            // the second evaluation below raises the weight to 1 and so drops the walk.
            in.weight = 0.6f;
            in.carry = hm::Carry::Rifle;
            in.height = 1.7f;
            hm::evaluate(in, parts);
            // glm indexes a matrix by column and then row, so k = 6 reads m[1][2]. The assertion
            // is a fatal one: the first value that is not finite ends the test, as the comparisons
            // further down would mean nothing.
            for (const glm::mat4& m : parts)
                for (int k = 0; k < 16; ++k)
                    ASSERT_TRUE(std::isfinite(m[k / 4][k % 4])) << hm::clipInfo(in.clip).name;
            // The clip alone: nothing sinks into the ground, and the head stays
            // over the hips but for the falls.
            in.weight = 1.f;
            hm::evaluate(in, parts);
            float lowest = 1e9f;
            // Relies on the joints from Pelvis to FootR having consecutive values. Each joint's
            // rest position is carried through its part's matrix to where the pose puts it, and
            // the lowest y is kept.
            for (int b = hm::Pelvis; b <= hm::FootR; ++b)
                lowest = std::min(lowest, (parts[b] * glm::vec4(hm::restJoint(b), 1.f)).y);
            // Allows joints to dip up to 6 cm below the ground before a clip counts as sinking.
            EXPECT_GT(lowest, -0.06f) << hm::clipInfo(in.clip).name << " at " << t;
            const float headY = (parts[hm::Head] * glm::vec4(hm::restJoint(hm::Head), 1.f)).y;
            const float hipsY = (parts[hm::Pelvis] * glm::vec4(hm::restJoint(hm::Pelvis), 1.f)).y;
            // The two falls end with head and hips at about the same height, so the 0.3 gap is
            // asked of the other clips and not of them.
            if (in.clip != hm::Clip::Death && in.clip != hm::Clip::DeathFront) {
                EXPECT_GT(headY, hipsY + 0.3f) << hm::clipInfo(in.clip).name;
            }
        }
    // Sets nothing but the clip and the carried rifle; time, weight and height keep the defaults
    // of PoseInput.
    hm::PoseInput aim;
    aim.clip = hm::Clip::ShootRifle;
    aim.carry = hm::Carry::Rifle;
    hm::evaluate(aim, parts);
    // The fourth coordinate is 1 so that the matrix's translation applies: this is where the
    // weapon's own origin ends up in the pose.
    const glm::vec3 grip = glm::vec3(parts[hm::Weapon] * glm::vec4(0.f, 0.f, 0.f, 1.f));
    const glm::vec3 wrist = glm::vec3(parts[hm::HandR] * glm::vec4(hm::restJoint(hm::HandR), 1.f));
    // Weapon origin and right wrist must be within 10 cm of each other for the hand to be holding
    // the rifle.
    EXPECT_LT(glm::length(grip - wrist), 0.1f);
    // A name that matches no clip falls back to Idle instead of failing, so a caller cannot tell a
    // misspelt name from "idle" by the result.
    EXPECT_EQ(hm::clipByName("no such clip"), hm::Clip::Idle);
    EXPECT_EQ(hm::clipByName("phone"), hm::Clip::Phone);
}

}  // namespace
}  // namespace vx
