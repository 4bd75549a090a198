// The kill camera's parts in a bare scene: the marker that rides on a struck
// zone, the projectile's flight that ends without a contact, the swing flag
// when a projectile goes mid-swing, the circling that outlives the projectile,
// and the fall of a dying character.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/DeathFall.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/NpcBrain.h"
#include "weapons/ActionCamfollow.h"
#include "weapons/BulletDamage.h"
#include "weapons/TargetMarker.h"

using namespace vx;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct BulletCameraScene : ::testing::Test {
    Engine engine;

    void SetUp() override {
        log::setEcho(false);
        log::clear();
        // The flag is static and outlives each scene, so it is cleared on both sides of a test to
        // keep a swing from leaking into the next one.
        BulletDamage::Rotation = false;
    }
    void TearDown() override { BulletDamage::Rotation = false; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kFrame);
    }
    // Rounds to the nearest whole frame: 0.35 s is 21 frames even if the division comes out
    // slightly below.
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    // A projectile as the weapon launches it: camera, model and side-view point
    // as children, flying at `target`.
    BulletDamage* projectile(glm::vec3 at, GameObject* target) {
        GameObject* p = engine.createObject("BulletCam");
        p->transform().setPosition(at);
        GameObject* cam = engine.createObject("BulletCamera", p);
        cam->transform().localPosition = {0.1f, 0.05f, -0.5f};
        GameObject* model = engine.createObject("BulletModel", p);
        GameObject* side = engine.createObject("RotatePoint", p);
        side->transform().localPosition = {-0.5f, 0.1f, -0.6f};
        auto* bd = p->addComponent<BulletDamage>();
        // The parts are handed over before any frame runs, so the first step already finds its
        // camera, model, side point and target.
        bd->Camera = cam;
        bd->Bullet = model;
        bd->RotatePoint = &side->transform();
        bd->Target = target;
        GameObject* blood = engine.createTemplate("Blood");
        bd->Blood = blood;
        return bd;
    }

    // A character with a body zone ("AttackBody", layer 13).
    struct Character {
        GameObject* root;
        GameObject* zone;
        fps::DamageReceiver* receiver;
    };
    Character character(glm::vec3 at) {
        GameObject* root = engine.createObject("Soldier");
        root->transform().setPosition(at);
        root->addComponent<Animator>();
        auto* receiver = root->addComponent<fps::DamageReceiver>();
        // Tests read the root through plain pointers up to 1.5 s after the death, so the body has
        // to stay in the scene.
        receiver->bodyRemoveDelay = -1.f;
        root->addComponent<fps::DeathFall>();
        auto* brain = root->addComponent<fps::NpcBrain>();
        brain->receiver = receiver;
        GameObject* body = engine.createObject("Soldier_Body", root);
        body->transform().localPosition = {0.f, 0.75f, 0.f};
        body->tag = "AttackBody";
        body->setLayer(13);
        // This completes the chain from a struck zone to the character's health: the zone names
        // its brain as owner, and the brain holds the receiver.
        body->addComponent<fps::HitZone>()->owner = brain;
        return {root, body, receiver};
    }
};

TEST_F(BulletCameraScene, MarkerRidesOnTheStruckZoneAndStaysWhereItWasOnceTheZoneIsGone) {
    GameObject* zone = engine.createObject("Head");
    zone->transform().setPosition({10.f, 1.6f, 40.f});
    GameObject* markerObj = engine.createObject("ActionCamTarget");
    auto* marker = markerObj->addComponent<TargetMarker>();
    frames(1);
    // Struck on the near side of the head, 0.15 in front of its centre.
    marker->follow(zone->transform(), {10.f, 1.6f, 39.85f});
    zone->transform().setPosition({14.f, 1.6f, 41.f});
    zone->transform().setRotation(math::eulerToQuat({0.f, 90.f, 0.f}));
    frames(1);
    // The point turns with the zone: in front of the head is now its left.
    const glm::vec3 expected = zone->transform().transformPoint({0.f, 0.f, -0.15f});
    EXPECT_LT(glm::distance(markerObj->transform().position(), expected), 1e-4f);
    // The same point in plain numbers, so the check does not rest on transformPoint alone. The
    // offset (0, 0, -0.15) turned by 90 degrees about y points along -x, and 14 - 0.15 = 13.85.
    EXPECT_LT(glm::distance(markerObj->transform().position(), {13.85f, 1.6f, 41.f}), 1e-4f);

    vx::destroy(zone);
    frames(2);
    // The reference reads as empty once its object is destroyed, and the marker then keeps the
    // last place it worked out.
    EXPECT_FALSE(marker->followed);
    EXPECT_LT(glm::distance(markerObj->transform().position(), expected), 1e-4f);

    GameObject* other = engine.createObject("Other");
    marker->follow(other->transform(), {0.f, 0.f, 0.f});
    // No frame runs between follow() and release(), so the marker reaches the origin through these
    // calls themselves. After the release, moving the other object no longer carries it along.
    marker->release();
    other->transform().setPosition({5.f, 5.f, 5.f});
    frames(1);
    EXPECT_EQ(markerObj->transform().position(), glm::vec3(0.f));
}

TEST_F(BulletCameraScene, AFlightWhoseTargetWasRemovedEndsOnArrivalWithTheStruckTagsHit) {
    GameObject* markerObj = engine.createObject("ActionCamTarget");
    markerObj->transform().setPosition({0.f, 1.6f, 20.f});
    Character c = character({0.f, 0.f, 20.f});
    // Placed exactly on its target, so the flight has arrived from the start and the outcome
    // depends on the struck zone alone.
    BulletDamage* bd = projectile({0.f, 1.6f, 20.f}, markerObj);
    // Must come before the removal: whatever is needed from the zone has to be taken while it
    // still exists.
    bd->setStruck(c.zone);
    vx::destroy(c.root);
    frames(1);
    EXPECT_FALSE(bd->struck());
    // The next step: at the target, no contact, nothing left to touch there.
    frames(1);
    EXPECT_FALSE(BulletDamage::instance);
    GameObject* blood = engine.findAny("Blood");
    ASSERT_NE(blood, nullptr) << "blood where the character last was";
    // The height is the 1.6 of the projectile and marker, not the zone's 0.75, since the zone can
    // no longer be asked for its position.
    EXPECT_LT(glm::distance(blood->transform().position(), {0.f, 1.6f, 20.f}), 1e-4f);
}

TEST_F(BulletCameraScene, ASwitchedOffZoneTakesTheKillWhenTheProjectileArrives) {
    GameObject* markerObj = engine.createObject("ActionCamTarget");
    markerObj->transform().setPosition({0.f, 0.75f, 20.f});
    Character c = character({0.f, 0.f, 20.f});
    BulletDamage* bd = projectile({0.f, 0.75f, 10.f}, markerObj);
    bd->NpcDamage = 500.f;
    // Names the zone in advance. With its object switched off there will be no contact to tell the
    // projectile what it hit, and the damage still has to find its way to the receiver.
    bd->setStruck(c.zone);
    frames(1);
    c.root->setActive(false);
    // Moving in as the weapon does; no trigger can be touched on a switched-off object.
    bd->transform().setPosition({0.f, 0.75f, 20.f});
    frames(2);
    EXPECT_TRUE(c.receiver->isDead());
    EXPECT_FALSE(BulletDamage::instance);
}

TEST_F(BulletCameraScene, AProjectileRemovedMidSwingEndsTheSwing) {
    GameObject* markerObj = engine.createObject("ActionCamTarget");
    // 100 units away, so that arriving at the target does not end the flight while the swing is
    // being timed.
    markerObj->transform().setPosition({0.f, 0.f, 100.f});
    BulletDamage* bd = projectile({0.f, 0.f, 0.f}, markerObj);
    frames(1);
    BulletDamage::Rotation = true;
    frames(3);
    EXPECT_TRUE(BulletDamage::Rotation);
    vx::destroy(&bd->gameObject());
    frames(1);
    // Being static, the flag would otherwise stay set with no projectile left to finish the swing.
    EXPECT_FALSE(BulletDamage::Rotation);

    // Left alone, the swing lasts 1 s and clears the flag itself.
    BulletDamage* next = projectile({0.f, 0.f, 0.f}, markerObj);
    frames(1);
    BulletDamage::Rotation = true;
    // 0.9 s and then 1.1 s bracket the 1 s swing with a few frames to spare on each side, so the
    // check does not hang on the exact frame.
    seconds(0.9);
    EXPECT_TRUE(BulletDamage::Rotation);
    seconds(0.2);
    EXPECT_FALSE(BulletDamage::Rotation);
    EXPECT_TRUE(next->isActiveAndEnabled());
}

TEST_F(BulletCameraScene, TheCirclingOutlivesTheProjectileAndTheTarget) {
    engine.createObject("BulletCamRig")->addComponent<ActionCamfollow>();
    GameObject* markerObj = engine.createObject("ActionCamTarget");
    markerObj->transform().setPosition({0.f, 1.6f, 20.f});
    BulletDamage* bd = projectile({0.f, 1.6f, 14.f}, markerObj);
    frames(2);
    ASSERT_TRUE(bd->TargetFellow) << "6 units from the target the camera detaches";
    // Taken now, because `bd` must not be read once the projectile is destroyed below.
    GameObject* cam = bd->Camera.get();
    // Without a parent the camera is no longer part of the projectile, so destroying the
    // projectile does not take the camera with it.
    EXPECT_EQ(cam->parent(), nullptr);
    auto* follow = engine.findAny("BulletCamRig")->getComponent<ActionCamfollow>();
    EXPECT_EQ(follow->camera.get(), cam);

    vx::destroy(&bd->gameObject());
    frames(1);
    ASSERT_FALSE(BulletDamage::instance);
    const glm::vec3 before = cam->transform().position();
    // Zeroed so that the next reading is the turn of this one second. It grows by about 10 a
    // second, or 0.17 a frame, and the tolerance of 0.2 leaves room for one frame more or less.
    follow->circled = 0.f;
    seconds(1.0);
    EXPECT_NEAR(follow->circled, 10.f, 0.2f);
    // A copy of the position, still usable after the marker is destroyed further down.
    const glm::vec3 pivot = markerObj->transform().position();
    EXPECT_GT(glm::distance(cam->transform().position(), before), 0.5f);
    // Same distance from the target, still looking at it.
    EXPECT_NEAR(glm::distance(cam->transform().position(), pivot), glm::distance(before, pivot), 1e-3f);
    EXPECT_GT(glm::dot(cam->transform().forward(), glm::normalize(pivot - cam->transform().position())),
              0.999f);

    vx::destroy(markerObj);
    frames(1);
    const glm::vec3 gone = cam->transform().position();
    seconds(0.5);
    EXPECT_GT(glm::distance(cam->transform().position(), gone), 0.2f) << "circling the place it was";
    // The radius is measured against the old pivot, so the circle must neither drift nor jump to
    // another centre when the target goes.
    EXPECT_NEAR(glm::distance(cam->transform().position(), pivot), glm::distance(before, pivot), 1e-3f);
}

TEST_F(BulletCameraScene, ADyingCharacterFallsAwayFromTheHitAndLiesOnTheGround) {
    Character c = character({0.f, 0.f, 30.f});
    frames(1);
    // Shot from the rooftop behind, to the character's left-front.
    c.receiver->ApplyDamage(200.f, glm::vec3(0.f), {-40.f, 15.f, -10.f});
    EXPECT_TRUE(c.receiver->isDead());
    frames(1);
    auto* fall = c.root->getComponent<fps::DeathFall>();
    EXPECT_TRUE(fall->falling);
    EXPECT_TRUE(c.root->getComponent<Animator>()->getBool("Dead"));
    seconds(0.35);
    // The tilt from upright, in degrees, as the angle between the body's up and the world's. The
    // range is wide because only a fall under way is asked for, not an exact curve.
    const float halfway =
        glm::degrees(std::acos(glm::dot(c.root->transform().up(), glm::vec3(0.f, 1.f, 0.f))));
    EXPECT_GT(halfway, 10.f);
    EXPECT_LT(halfway, 60.f);
    seconds(1.0);
    glm::vec3 away = c.root->transform().position() - glm::vec3(-40.f, 15.f, -10.f);
    // The shooter stands 15 higher, but the fall is level. With the height removed the direction
    // is (40, 0, 40), or about (0.71, 0, 0.71) at length 1, and a body tilted by 90 degrees has
    // its up axis along it.
    away.y = 0.f;
    away = glm::normalize(away);
    EXPECT_GT(glm::dot(c.root->transform().up(), away), 0.999f)
        << "lying with the head away from the shooter";
    EXPECT_NEAR(c.root->transform().position().y, fall->lieHeight, 1e-4f);
    EXPECT_NEAR(c.root->transform().position().x, 0.f, 1e-4f);
}

TEST_F(BulletCameraScene, FallCurveAcceleratesLandsAndSettles) {
    // Made without an object or a scene, which works because the tilt is worked out from the time
    // passed in and the component's own settings.
    fps::DeathFall f;
    EXPECT_EQ(f.tiltAt(0.f), 0.f);
    float last = 0.f, lastStep = 0.f;
    for (float t = 0.05f; t < f.fallSeconds; t += 0.05f) {
        const float a = f.tiltAt(t);
        // Compares growth, not just angle: a fall at constant speed would rise at each step and
        // still fail here.
        EXPECT_GT(a - last, lastStep) << "each step of the fall larger than the one before, at " << t;
        lastStep = a - last;
        last = a;
    }
    EXPECT_LT(f.tiltAt(f.fallSeconds * 0.5f), 45.f) << "slow at first, as tipping over";
    EXPECT_EQ(f.tiltAt(f.fallSeconds), 90.f);
    EXPECT_LT(f.tiltAt(f.fallSeconds + f.settleSeconds * 0.5f), 90.f) << "a rebound";
    // Exactly 90 at the landing and again after settling, with the dip in between, and it stays
    // there for any later time such as 10 s.
    EXPECT_EQ(f.tiltAt(f.fallSeconds + f.settleSeconds), 90.f);
    EXPECT_EQ(f.tiltAt(10.f), 90.f);
}

TEST_F(BulletCameraScene, WithoutToppleTheDeathOnlySetsTheAnimatorParameter) {
    Character c = character({0.f, 0.f, 30.f});
    c.root->getComponent<fps::DeathFall>()->topple = false;
    const glm::quat standing = c.root->transform().rotation();
    frames(1);
    c.receiver->ApplyDamage(200.f, {0.f, 0.f, 1.f});
    seconds(1.5);
    EXPECT_TRUE(c.root->getComponent<Animator>()->getBool("Dead"));
    // Exact equality, since without the topple nothing may turn the root, not even slightly.
    EXPECT_EQ(c.root->transform().rotation(), standing);
}

}  // namespace
