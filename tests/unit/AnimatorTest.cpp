#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

using namespace vx;

namespace {

struct AnimatorFixture : ::testing::Test {
    Engine engine;
    static constexpr double kDt = 1.0 / 64.0;  // exact in binary: times compare exactly
    void SetUp() override { log::setEcho(false); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    Animator* make(std::vector<AnimatorState> states = {}) {
        engine.beginAssembly();
        auto* a = engine.createObject("Ped")->addComponent<Animator>();
        a->states = std::move(states);
        engine.endAssembly();
        return a;
    }
    static AnimatorState state(std::string name, float length, bool loop = true, int layer = 0) {
        AnimatorState s;
        s.name = std::move(name);
        s.length = length;
        s.loop = loop;
        s.layer = layer;
        return s;
    }
};

TEST_F(AnimatorFixture, BoolParametersReadAndWriteThroughTheConsolePaths) {
    Animator* a = make();
    a->setBool("Walk", true);
    std::string out, error;
    ASSERT_TRUE(a->getDynamic("bool.Walk", out));
    EXPECT_EQ(out, "true");
    ASSERT_TRUE(a->getDynamic("bool.Fear Run", out));  // never written: false
    EXPECT_EQ(out, "false");
    ASSERT_TRUE(a->setDynamic("bool.Fear Run", "true", error)) << error;
    EXPECT_TRUE(a->getBool("Fear Run"));
    ASSERT_TRUE(a->setDynamic("bool.Walk", "0", error));
    EXPECT_FALSE(a->getBool("Walk"));
    EXPECT_FALSE(a->setDynamic("bool.Walk", "maybe", error));
    EXPECT_NE(error.find("maybe"), std::string::npos);
    EXPECT_FALSE(a->getDynamic("speedy", out)) << "not a parameter path";
    a->setInteger("Gun", 3);
    ASSERT_TRUE(a->getDynamic("int.Gun", out));
    EXPECT_EQ(out, "3");
}

TEST_F(AnimatorFixture, TriggersAreRecordedOldestFirstAndPlayTheirStateOnce) {
    Animator* a = make({state("Idle", 1.f), state("Fire", 0.25f, false), state("Reload", 1.75f, false)});
    frames(1);
    a->setTrigger("CamReloadMP5");  // no such state: stays set
    a->setTrigger("Fire");
    a->setTrigger("Reload");
    a->resetTrigger("Reload");
    const FieldInfo* triggers = Animator::staticType().field("triggers");
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->read(a), "CamReloadMP5|Fire|Reload");
    EXPECT_EQ(a->currentState().name, "Idle");

    frames(1);  // the set trigger plays its state and is used up
    EXPECT_EQ(a->currentState().name, "Fire");
    EXPECT_FALSE(a->isTriggerSet("Fire"));
    EXPECT_TRUE(a->isTriggerSet("CamReloadMP5"));
    EXPECT_FALSE(a->isTriggerSet("Reload"));
    EXPECT_FLOAT_EQ(a->currentState().normalizedTime, 0.0625f);  // one frame of a 0.25 s state

    frames(14);  // 15 frames = 0.234 s
    EXPECT_EQ(a->currentState().name, "Fire");
    EXPECT_GT(a->currentState().normalizedTime, 0.65f);
    frames(1);  // reaches its end: back to the default state
    EXPECT_EQ(a->currentState().name, "Idle");

    a->clearTriggerHistory();
    EXPECT_EQ(triggers->read(a), "");
    for (int i = 0; i < Animator::kTriggerHistory + 3; ++i)
        a->setTrigger(std::string("T").append(std::to_string(i)));
    const auto fired = a->triggersFired();
    ASSERT_EQ(fired.size(), static_cast<std::size_t>(Animator::kTriggerHistory));
    EXPECT_EQ(fired.front(), "T3");
    EXPECT_EQ(fired.back(), std::string("T").append(std::to_string(Animator::kTriggerHistory + 2)));
}

TEST_F(AnimatorFixture, NormalizedTimeRunsWithScaledTimeAndSpeed) {
    Animator* a = make({state("Idle", 2.f), state("Wheel", 0.5f, true, 1)});
    a->speed = 0.5f;
    EXPECT_EQ(a->layerCount(), 2);
    frames(64);  // 1 s at half speed
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(a->currentState(1).normalizedTime, 1.f) << "loops count in the whole part";
    Time::setTimeScale(0.f);
    frames(64);
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, 0.25f);
    a->updateUnscaled = true;
    frames(64);
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, 0.5f);
    Time::setTimeScale(1.f);

    a->play("Idle", 0, 0.9f);
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, 0.9f);
    a->crossFade("Unlisted", 0.2f);
    frames(32);  // unknown states last 1 s
    EXPECT_EQ(a->currentState(0).name, "Unlisted");
    EXPECT_FLOAT_EQ(a->currentState(0).normalizedTime, 0.25f);

    // Lengths every controller shares come from the service's table.
    engine.service<AnimatorSystem>().setSharedState(state("Shared", 0.5f, true, 2));
    a->play("Shared", 2);
    frames(16);
    EXPECT_FLOAT_EQ(a->currentState(2).normalizedTime, 0.25f);
}

TEST_F(AnimatorFixture, InitialisedAfterFirstUpdateAndNotWhileDisabled) {
    Animator* a = make({state("Idle", 1.f)});
    EXPECT_FALSE(a->isInitialized());
    frames(1);
    EXPECT_TRUE(a->isInitialized());
    a->gameObject().setActive(false);
    EXPECT_FALSE(a->isInitialized());
    const float t = a->currentState().normalizedTime;
    frames(10);
    EXPECT_FLOAT_EQ(a->currentState().normalizedTime, t) << "no advance while inactive";
    a->gameObject().setActive(true);
    EXPECT_FALSE(a->isInitialized());
    frames(1);
    EXPECT_TRUE(a->isInitialized());
    a->setEnabled(false);
    EXPECT_FALSE(a->isInitialized());
    a->setBool("Walk", true);  // parameters survive disabling
    a->setEnabled(true);
    frames(1);
    EXPECT_TRUE(a->getBool("Walk"));
}

}  // namespace

// States brought on by bool parameters: the first listed whose parameter holds
// wins, fades in over the old one, and gives way to the default once none holds.
TEST_F(AnimatorFixture, BoolParametersBringOnTheirStatesWithAFade) {
    auto when = [](std::string name, const char* parameter, float fade) {
        AnimatorState s = state(std::move(name), 1.f);
        s.when = parameter;
        s.fade = fade;
        return s;
    };
    Animator* a = make({state("idle", 2.f), when("run", "Run", 0.25f), when("walk", "Walk", 0.5f)});
    frames(4);
    EXPECT_EQ(a->stateName(), "idle");
    const std::uint32_t serial = a->stateSerial();

    a->setBool("Walk", true);
    frames(1);
    EXPECT_EQ(a->stateName(), "walk");
    EXPECT_NE(a->stateSerial(), serial);
    AnimatorFade f = a->fade();
    EXPECT_EQ(f.from, "idle");
    EXPECT_NEAR(f.weight, kDt / 0.5, 1e-6) << "the fade runs from the frame the state starts";
    frames(15);  // a quarter second of a half-second fade
    f = a->fade();
    EXPECT_NEAR(f.weight, 0.5f, 1e-4f);
    EXPECT_GT(f.fromSeconds, 4 * kDt) << "the old state keeps its time running under the new one";
    frames(16);
    EXPECT_TRUE(a->fade().from.empty()) << "the fade is over";

    // Listed earlier, "run" wins while both hold; "Walk" alone brings walking back.
    a->setBool("Run", true);
    frames(1);
    EXPECT_EQ(a->stateName(), "run");
    a->setBool("Run", false);
    frames(1);
    EXPECT_EQ(a->stateName(), "walk");
    a->setBool("Walk", false);
    frames(1);
    EXPECT_EQ(a->stateName(), "idle") << "nothing holds: the default";

    // Conditions are looked at only after a parameter changed: a state played
    // by hand stays until one does.
    a->play("walk");
    frames(3);
    EXPECT_EQ(a->stateName(), "walk");
}

TEST_F(AnimatorFixture, CrossFadeBlendsAndPlayEndsAFade) {
    Animator* a = make({state("idle", 2.f), state("wave", 1.f)});
    frames(2);
    a->crossFade("wave", 0.25f);
    EXPECT_EQ(a->stateName(), "wave");
    EXPECT_EQ(a->fade().from, "idle");
    frames(8);
    EXPECT_NEAR(a->fade().weight, 0.5f, 1e-4f);
    a->play("idle");
    EXPECT_TRUE(a->fade().from.empty());
    a->crossFade("wave", 0.f);  // no time to fade: at once
    EXPECT_TRUE(a->fade().from.empty());
    EXPECT_EQ(a->stateName(), "wave");
}

// A layer that gets states later starts then, whether the list grew or was
// replaced; its name and time read the same through both accessors.
TEST_F(AnimatorFixture, LayersAddedToTheListStartAtTheNextUpdate) {
    Animator* a = make({state("Idle", 1.f)});
    frames(2);
    EXPECT_EQ(a->layerCount(), 1);
    EXPECT_EQ(a->currentStateName(1), "");
    a->states.push_back(state("Aim", 2.f, true, 1));
    frames(1);
    EXPECT_EQ(a->layerCount(), 2);
    EXPECT_EQ(a->currentStateName(1), "Aim");
    EXPECT_EQ(a->currentState(1).name, a->currentStateName(1));
    EXPECT_EQ(a->currentState(1).seconds, a->currentStateSeconds(1));
    EXPECT_FLOAT_EQ(a->currentStateSeconds(1), static_cast<float>(kDt));
    a->states = {state("Idle", 1.f), state("Aim", 2.f, true, 1), state("Wave", 1.f, true, 2)};
    frames(1);
    EXPECT_EQ(a->layerCount(), 3);
    EXPECT_EQ(a->currentStateName(2), "Wave");
    EXPECT_EQ(a->currentStateName(7), "") << "no such layer";
}

// Copies share one state list until one of them changes it, by element, by
// the list itself or by a reflected write: the others keep reading the old one.
TEST_F(AnimatorFixture, CopiedStateListsAreSharedUntilOneOfThemChanges) {
    Animator* a = make({state("Idle", 1.f), state("Wave", 2.f, false)});
    auto copy = [&] { return engine.instantiate(a->gameObject())->getComponent<Animator>(); };
    Animator* b = copy();
    Animator* c = copy();
    Animator* d = copy();
    ASSERT_TRUE(b && c && d);
    for (const Animator* x : {b, c, d}) EXPECT_TRUE(x->states.sharedWith(a->states));

    b->states[1].length = 4.f;
    EXPECT_FALSE(b->states.sharedWith(a->states));
    EXPECT_FLOAT_EQ(std::as_const(a->states)[1].length, 2.f);
    EXPECT_FLOAT_EQ(std::as_const(b->states)[1].length, 4.f);

    const TypeInfo& type = Animator::staticType();
    const FieldInfo* field = type.field("states");
    ASSERT_NE(field, nullptr);
    const TypeDesc& list = *field->type;
    ASSERT_EQ(list.kind, Kind::List);
    void* cList = field->address(type.self(c));
    EXPECT_EQ(toText(list, cList), "Idle|Wave");
    EXPECT_TRUE(c->states.sharedWith(a->states)) << "reading leaves the list shared";
    const FieldInfo* length = list.element->targetType().field("length");
    *static_cast<float*>(length->address(list.listOps->at(cList, 0))) = 3.f;
    EXPECT_FALSE(c->states.sharedWith(a->states));

    d->states.push_back(state("Run", 0.5f));
    EXPECT_EQ(d->states.size(), 3u);
    EXPECT_EQ(a->states.size(), 2u);

    // Each plays by its own list.
    for (Animator* x : {a, b, c, d}) x->play("Wave");
    for (Animator* x : {a, b, c}) x->play("Idle");
    EXPECT_FLOAT_EQ(a->currentState().length, 1.f);
    EXPECT_FLOAT_EQ(c->currentState().length, 3.f);
    d->play("Run");
    EXPECT_FLOAT_EQ(d->currentState().length, 0.5f);
    b->play("Wave");
    EXPECT_FLOAT_EQ(b->currentState().length, 4.f);
    a->play("Wave");
    EXPECT_FLOAT_EQ(a->currentState().length, 2.f);
}
