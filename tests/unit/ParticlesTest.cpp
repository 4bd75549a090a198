/*
 * Steps an Engine with a frame time of 0.125 s and checks particle emission, lifetime, one-shot
 * playback, gravity and copying, then material colour defaults and the choice and projection of
 * the main camera. Each fixture test gets a fresh Engine; make() builds one configured particle
 * system and frames() moves simulated time on. The expected counts rely on frame time, rate and
 * lifetime dividing evenly.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Render.h"
#include "platform/engine/Time.h"

using namespace vx;

namespace {

struct ParticlesFixture : ::testing::Test {
    Engine engine;
    static constexpr double kDt = 0.125;  // exact in binary
    void SetUp() override { log::setEcho(false); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    // All settings are written between beginAssembly() and endAssembly(), so make(true) hands back
    // a system that already plays with these values.
    ParticleSystem* make(bool playOnAwake) {
        engine.beginAssembly();
        auto* p = engine.createObject("Smoke")->addComponent<ParticleSystem>();
        p->playOnAwake = playOnAwake;
        p->startLifetime = 0.5f;
        p->rateOverTime = 8.f;  // one per frame of 0.125 s
        p->maxParticles = 20;
        engine.endAssembly();
        return p;
    }
};

TEST_F(ParticlesFixture, EmittedParticlesDieAfterTheirLifetime) {
    ParticleSystem* p = make(false);
    p->emit(5);  // works on a stopped system
    EXPECT_EQ(p->particleCount(), 5);
    EXPECT_FALSE(p->isPlaying());
    frames(3);  // 0.375 s
    EXPECT_EQ(p->particleCount(), 5);
    EXPECT_EQ(p->totalEmitted(), 5) << "no emission over time while stopped";
    frames(1);  // 0.5 s: their lifetime is over
    EXPECT_EQ(p->particleCount(), 0);

    p->emit(50);  // capped by the reserved storage
    // The first five particles have died, so all 20 places of maxParticles are free and 30 of the
    // 50 requested are dropped.
    EXPECT_EQ(p->particleCount(), 20);
    p->clear();
    EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(ParticlesFixture, PlayingEmitsAtItsRateAndAOneShotEndsAfterItsDuration) {
    ParticleSystem* p = make(true);
    p->loop = false;
    p->duration = 1.f;
    EXPECT_TRUE(p->isPlaying());
    // 8 frames of 0.125 s make 1.0 s, and at 8 per second each frame emits one particle.
    frames(8);  // the whole duration at 8 per second
    EXPECT_EQ(p->totalEmitted(), 8);
    EXPECT_FALSE(p->isEmitting());
    EXPECT_TRUE(p->isPlaying()) << "until its last particles are gone";
    // Four frames are 0.5 s, the lifetime of the youngest particle.
    frames(4);
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->totalEmitted(), 8);

    // The scale is set through a static call, not on this engine's object, so it goes back to 1
    // below; otherwise the last frames would not show that stop() ends emission.
    Time::setTimeScale(0.f);  // no simulation in frozen game time
    p->play();
    frames(4);
    EXPECT_EQ(p->totalEmitted(), 8);
    Time::setTimeScale(1.f);
    p->stop();
    frames(4);
    EXPECT_EQ(p->totalEmitted(), 8);
}

TEST_F(ParticlesFixture, ParticlesFallWithGravityAndCopiesStartEmpty) {
    ParticleSystem* p = make(false);
    p->startSpeed = 0.f;
    p->startLifetime = 10.f;
    p->gravityModifier = 1.f;
    p->transform().setPosition({0.f, 10.f, 0.f});
    p->emit(1);
    frames(2);
    const Particle& q = p->particles().at(0);
    // With startSpeed 0 gravity is the only source of velocity: two frames are 0.25 s, giving
    // about -2.45.
    EXPECT_NEAR(q.velocity.y, -9.81f * 0.25f, 1e-4f);
    EXPECT_LT(q.position.y, 10.f);
    EXPECT_EQ(q.position.x, 0.f);

    GameObject* copy = engine.instantiate(p->gameObject());
    auto* cp = copy->getComponent<ParticleSystem>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->particleCount(), 0);
    EXPECT_FLOAT_EQ(cp->gravityModifier, 1.f);
}

TEST(MaterialTest, NamedColoursAndDefaults) {
    Material m;
    EXPECT_EQ(m.getColor(), glm::vec4(1.f));  // "_Color" reads white until set
    EXPECT_EQ(m.getColor("_TintColor"), glm::vec4(0.f));
    m.setColor("_TintColor", {1.f, 1.f, 1.f, 0.45f});
    // Writing the same name again replaces its entry, hence one colour and the later alpha.
    m.setColor("_TintColor", {1.f, 1.f, 1.f, 0.25f});
    EXPECT_EQ(m.colors.size(), 1u);
    EXPECT_FLOAT_EQ(m.getColor("_TintColor").a, 0.25f);
}

TEST_F(ParticlesFixture, MainCameraIsTheTaggedEnabledOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* plain = engine.createObject("Cam")->addComponent<Camera>();
    GameObject* tagged = engine.createObject("Main");
    tagged->tag = "MainCamera";
    auto* main = tagged->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    // With the tagged camera disabled, an enabled untagged one serves as fallback.
    main->setEnabled(false);
    EXPECT_EQ(Camera::main(), plain);

    // A point straight ahead lands in the middle of the screen, and back along the ray.
    plain->transform().setPosition({1.f, 2.f, 3.f});
    const glm::vec3 s = plain->worldToScreenPoint({1.f, 2.f, 13.f}, 1280.f, 720.f);
    EXPECT_NEAR(s.x, 640.f, 1e-3f);
    EXPECT_NEAR(s.y, 360.f, 1e-3f);
    EXPECT_NEAR(s.z, 10.f, 1e-4f);
    // A point off the axis checks the round trip: project, cast back, and the two unit directions
    // must have a dot product of 1.
    const glm::vec3 off{4.f, -1.f, 20.f};
    const glm::vec3 p = plain->worldToScreenPoint(off, 1280.f, 720.f);
    const Camera::Ray r = plain->screenPointToRay({p.x, p.y}, 1280.f, 720.f);
    const glm::vec3 toOff = glm::normalize(off - r.origin);
    EXPECT_NEAR(glm::dot(toOff, r.direction), 1.f, 1e-5f);
}

}  // namespace
