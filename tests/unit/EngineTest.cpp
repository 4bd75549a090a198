/*
 * Steps an Engine by fixed frames of 1/60 s and checks component callbacks, destruction, timers,
 * routines, scene changes, templates, reflection and component search. Recorder components append
 * their callbacks to one shared list; a test steps some frames, takes the list, which empties it,
 * and compares what ran and in what order. The fixture gives each test its own Engine and a
 * cleared list. Objects are mostly built between beginAssembly and endAssembly, so that their
 * fields are set before awake runs. The reflection tests read, write and call members by name and
 * text instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/AudioListener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/Particles.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Render.h"
#include "platform/engine/Time.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"
#include "platform/fps/SightAimer.h"

using namespace vx;

namespace {

// One list for all recorders, so the order between components shows as well as the order within
// one. Engine callbacks take no argument that could carry it, hence a global.
std::vector<std::string> g_calls;

class Recorder : public Component {
    VX_COMPONENT(Recorder)
public:
    // The default matters: the destroy tests treat a call starting with "r." as proof that a
    // refused, never labelled recorder was woken.
    std::string label = "r";
    int value = 0;
    // Logs value as well, to show whether awake ran before or after the fields were set.
    void awake() override { g_calls.push_back(label + ".awake(" + std::to_string(value) + ")"); }
    void onEnable() override { g_calls.push_back(label + ".onEnable"); }
    void start() override { g_calls.push_back(label + ".start"); }
    void update() override { g_calls.push_back(label + ".update"); }
    void lateUpdate() override { g_calls.push_back(label + ".lateUpdate"); }
    void onDisable() override { g_calls.push_back(label + ".onDisable"); }
    void onDestroy() override { g_calls.push_back(label + ".onDestroy"); }
    // The frame number in the text lets the timer tests check the exact frame of the call, not
    // just that it came.
    void Ping() { g_calls.push_back(label + ".Ping@" + std::to_string(Time::frameCount())); }
    // Logs on both sides of two waits: half a second, which is 30 steps of 1/60 s, and then a
    // single frame. The stamps tell on which frame each wait ended.
    Routine Walk() {
        g_calls.push_back(label + ".walk0");
        co_await waitSeconds(0.5);
        g_calls.push_back(label + ".walk1@" + std::to_string(Time::frameCount()));
        co_await nextFrame();
        g_calls.push_back(label + ".walk2@" + std::to_string(Time::frameCount()));
    }
};

// Ping and Walk are listed because tests reach them by name, through invoke("Ping") and
// op("Walk"); an operation that is not registered ends in an error, as the NoSuchOp test shows.
VX_REFLECT(Recorder) {
    VX_FIELD(label);
    VX_FIELD(value);
    VX_OP(Ping);
    VX_OP(Walk);
}

struct EngineFixture : ::testing::Test {
    Engine engine;
    // The frame counts in the tests follow from this step: 0.5 s is 30 frames, 1 s is 60. Changing
    // it means working them all out again.
    static constexpr double kDt = 1.0 / 60.0;
    void SetUp() override {
        g_calls.clear();
        log::setEcho(false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    // Hands over the list and leaves an empty one, so successive calls cover separate stretches of
    // the run. Call it without using the result to drop set-up noise.
    std::vector<std::string> take() { return std::exchange(g_calls, {}); }
    // The label is set before endAssembly, so awake already logs it. The engine owns the
    // component: the returned pointer dangles once the object is destroyed, so tests that destroy
    // it keep a Ref.
    Recorder* make(const std::string& label, GameObject* parent = nullptr) {
        engine.beginAssembly();
        auto* r = engine.createObject(label, parent)->addComponent<Recorder>();
        r->label = label;
        engine.endAssembly();
        return r;
    }
};

using Calls = std::vector<std::string>;

TEST_F(EngineFixture, LifecycleRunsInPhaseAndCreationOrder) {
    make("a");
    make("b");
    // awake and onEnable run object by object as each assembly ends, with no frame needed; the
    // frame below instead finishes one phase for both objects before the next phase begins.
    EXPECT_EQ(take(), (Calls{"a.awake(0)", "a.onEnable", "b.awake(0)", "b.onEnable"}));
    frames(1);
    EXPECT_EQ(take(), (Calls{"a.start", "b.start", "a.update", "b.update", "a.lateUpdate", "b.lateUpdate"}));
}

TEST_F(EngineFixture, AssemblyHoldsAwakeUntilFieldsAreSet) {
    engine.beginAssembly();
    auto* r = engine.createObject("x")->addComponent<Recorder>();
    r->label = "x";
    r->value = 7;
    EXPECT_TRUE(g_calls.empty());
    engine.endAssembly();
    EXPECT_EQ(take(), (Calls{"x.awake(7)", "x.onEnable"}));
}

TEST_F(EngineFixture, InactiveObjectWakesOnFirstActivationAndDisablesWithParent) {
    engine.beginAssembly();
    GameObject* parent = engine.createObject("p");
    auto* r = engine.createObject("c", parent)->addComponent<Recorder>();
    r->label = "c";
    // Switched off while still in assembly, before anything could wake, so the child has to stay
    // silent through endAssembly and the two frames after it.
    parent->setActive(false);
    engine.endAssembly();
    frames(2);
    EXPECT_TRUE(take().empty());
    parent->setActive(true);
    // Activation wakes the child at once, without a frame; start waits for the next step.
    EXPECT_EQ(take(), (Calls{"c.awake(0)", "c.onEnable"}));
    frames(1);
    EXPECT_EQ(take(), (Calls{"c.start", "c.update", "c.lateUpdate"}));
    parent->setActive(false);
    EXPECT_EQ(take(), (Calls{"c.onDisable"}));
    // The child was not switched off itself: being under an inactive parent is enough to make it
    // inactive.
    EXPECT_FALSE(r->isActiveAndEnabled());
}

TEST_F(EngineFixture, DestroyIsDeferredToFrameEndAndHandlesGoNull) {
    Recorder* r = make("d");
    Ref<Recorder> ref(r);
    Ref<GameObject> obj(&r->gameObject());
    frames(1);
    take();
    engine.destroy(&r->gameObject());
    EXPECT_TRUE(ref);  // still alive until the frame ends
    frames(1);
    // The dying object still gets the full updates of its last frame; onDisable and onDestroy come
    // after them.
    EXPECT_EQ(take(), (Calls{"d.update", "d.lateUpdate", "d.onDisable", "d.onDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(ref.get(), nullptr);
}

// Components whose destroy callbacks change the dying object or the engine's lists.
enum class OnDestroy { addComponents, createChild, adoptObject, destroyOtherNow };

class Meddler : public Component {
    VX_COMPONENT(Meddler)
public:
    OnDestroy what = OnDestroy::addComponents;
    Ref<GameObject> other;
    Recorder* added = nullptr;
    GameObject* child = nullptr;
    // Runs while the owning object is already being torn down, the moment at which each change
    // below has to be refused or absorbed.
    void onDestroy() override {
        switch (what) {
            case OnDestroy::addComponents:
                // Several, so the object's component list must grow mid-destroy.
                for (int i = 0; i < 8; ++i) added = gameObject().addComponent<Recorder>();
                // A refused addComponent still returns a component that can be written to, so
                // callers need no null check here. The label would show up in g_calls if this
                // recorder were ever woken.
                added->label = "late";
                break;
            case OnDestroy::createChild:
                // The parent is dying, so the child is refused, and so is the recorder added to
                // it: that is why this case expects two error lines.
                child = Engine::current().createObject("late child", &gameObject());
                added = child->addComponent<Recorder>();
                break;
            case OnDestroy::adoptObject:
                other->setParent(&gameObject());
                break;
            case OnDestroy::destroyOtherNow:
                // Unlike the deferred destroy, this tears the other object down inside the
                // victim's own destruction, while the engine is still working through its lists.
                Engine::current().destroyImmediate(other.get());
                break;
        }
    }
};

VX_REFLECT(Meddler) {}

// One way of meddling, with the exact error lines it must log, in order; an empty list means the
// action is allowed.
struct DestroyCase {
    const char* name;
    OnDestroy what;
    std::vector<std::string> errors;
};

class EngineDestroyTest : public EngineFixture, public ::testing::WithParamInterface<DestroyCase> {};

// The object and everything that ended up under it go at the frame's end, no
// callback runs on what was refused, and nothing is left pointing at freed memory.
TEST_P(EngineDestroyTest, CallbacksThatChangeADyingObjectAreSafe) {
    const DestroyCase& c = GetParam();
    // Errors are compared as a whole list at the end, so lines left by earlier tests must go
    // first.
    log::clear();
    engine.beginAssembly();
    GameObject* victim = engine.createObject("victim");
    auto* m = victim->addComponent<Meddler>();
    m->what = c.what;
    GameObject* bystander = engine.createObject("bystander");
    bystander->addComponent<Recorder>()->label = "bystander";
    m->other = bystander;
    engine.endAssembly();
    frames(1);
    take();
    // Counted once everything is built and started, so the later difference is exactly what the
    // destruction freed.
    const std::size_t before = Object::liveCount();
    engine.destroy(victim);
    frames(1);
    for (const std::string& call : take())  // what was refused is never woken
        EXPECT_TRUE(call.rfind("r.", 0) == std::string::npos && call.rfind("late", 0) == std::string::npos)
            << call;
    EXPECT_EQ(engine.findAny("victim"), nullptr);
    EXPECT_EQ(engine.findAny("late child"), nullptr);
    // The adopted bystander dies as part of the victim's subtree, the other one by direct order;
    // in the remaining two cases it must live on.
    const bool bystanderGoes = c.what == OnDestroy::adoptObject || c.what == OnDestroy::destroyOtherNow;
    EXPECT_EQ(engine.findAny("bystander") != nullptr, !bystanderGoes);
    // victim: object, transform, meddler; bystander: the same three.
    EXPECT_EQ(Object::liveCount(), before - (bystanderGoes ? 6 : 3));
    // A survivor with a parent here would be pointing at an object that has gone, since nothing
    // but the victim was ever made a parent.
    for (GameObject* g : engine.objects()) EXPECT_EQ(g->parent(), nullptr) << g->name();
    EXPECT_EQ(log::errorLines(), c.errors);
    frames(2);  // the lists stay sound
}

// The eight equal lines match the eight turns of the loop in Meddler. The last argument names each
// case after its name field, so those names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, EngineDestroyTest,
    ::testing::Values(
        DestroyCase{"addComponents", OnDestroy::addComponents,
                    Calls(8, "Component Recorder not added to 'victim': the object is being destroyed")},
        DestroyCase{"createChild",
                    OnDestroy::createChild,
                    {"Object 'late child' not created under 'victim': the parent is being destroyed",
                     "Component Recorder not added to 'late child': the object is being destroyed"}},
        DestroyCase{
            "adoptObject",
            OnDestroy::adoptObject,
            {"Object 'bystander' was moved under 'victim' while it was being destroyed: destroyed with it"}},
        DestroyCase{"destroyOtherNow", OnDestroy::destroyOtherNow, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Objects come from free lists by size: the next component of a size takes the
// block the last one left, starts from its own defaults, and a handle to the
// one that died still reads null.
TEST_F(EngineFixture, AFreedComponentsBlockGoesToTheNextOfItsSize) {
    Recorder* first = make("first");
    first->value = 7;
    const Ref<Recorder> old(first);
    // Kept as a bare address to compare with later; it must not be read through once the object
    // has gone.
    const void* block = first;
    // Immediate, so the block is free before the next recorder is made; a deferred destroy would
    // still hold it at that point.
    engine.destroyImmediate(&first->gameObject());
    EXPECT_EQ(old.get(), nullptr);
    Recorder* next = make("next");
    // Checked again because the address may now hold a live Recorder: a handle that merely
    // compared addresses would come back to life and point at the wrong one.
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_EQ(Ref<Recorder>(next).get(), next);
    // The first recorder left 7 in the same field, so a reused block that was not set up afresh
    // would show it.
    EXPECT_EQ(next->value, 0);
#if !defined(__SANITIZE_ADDRESS__)  // there every object has a block of its own
    EXPECT_EQ(static_cast<const void*>(next), block);
#else
    (void)block;
#endif
}

// A handle is made from a pointer and read back on purpose, never by accident.
static_assert(!std::is_convertible_v<Ref<GameObject>, GameObject*>);
// is_convertible looks at implicit conversions and is_constructible accepts explicit ones too, so
// this line and the next together require an explicit constructor.
static_assert(!std::is_convertible_v<GameObject*, Ref<GameObject>>);
static_assert(std::is_constructible_v<Ref<GameObject>, GameObject*>);
// Going from a handle of a derived type to one of its base is the implicit step that is allowed.
static_assert(std::is_convertible_v<Ref<Recorder>, Ref<Component>>);

// A component that keeps another for later holds a handle: the other may go first.
TEST_F(EngineFixture, SightsOutliveTheirCamera) {
    engine.beginAssembly();
    GameObject* eye = engine.createObject("eye");
    Camera* camera = eye->addComponent<Camera>();
    eye->addComponent<fps::SightAimer>();
    engine.endAssembly();
    // Gives the aimer frames in which to find and keep the camera before it goes.
    frames(2);
    // Destroys the one component and leaves its object, so the aimer goes on updating in the next
    // frames with its camera gone.
    engine.destroy(camera);
    frames(3);
    EXPECT_EQ(eye->getComponent<Camera>(), nullptr);
    EXPECT_NE(eye->getComponent<fps::SightAimer>(), nullptr);
}

TEST_F(EngineFixture, DelayedDestroyUsesScaledTime) {
    Recorder* r = make("d");
    Ref<Recorder> ref(r);
    engine.destroy(&r->gameObject(), 1.0f);
    // The delay of 1 s is 60 frames. After 59 the object is still there, the 100 frames at scale 0
    // add nothing, and the single frame at the end completes the second.
    frames(59);
    EXPECT_TRUE(ref);
    Time::setTimeScale(0);
    frames(100);
    EXPECT_TRUE(ref);
    Time::setTimeScale(1);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineFixture, TimersFireOnTheirFrameStandStillAtScaleZeroAndAreNotCancelled) {
    Recorder* r = make("t");
    frames(1);
    take();
    r->invoke("Ping", 0.5f);  // due at frame 1 + 30
    r->invoke("Ping", 0.5f);  // both pending timers fire
    frames(10);
    // Frames are still counted at scale 0, so the stamps below pass 500 although the delay is half
    // a second of scaled time.
    Time::setTimeScale(0);
    frames(500);
    Time::setTimeScale(1);
    for (int i = 0; i < 25; ++i) engine.step(kDt);
    std::vector<std::string> pings;
    // The recorder also logs its updates on these hundreds of frames; just the Ping lines matter
    // here.
    for (auto& c : take())
        if (c.find("Ping") != std::string::npos) pings.push_back(c);
    ASSERT_EQ(pings.size(), 2u);
    // 10 + 500 (frozen) + 20 frames of scaled time after the call on frame 1.
    EXPECT_EQ(pings[0], "t.Ping@530");
    EXPECT_EQ(pings[1], "t.Ping@530");
}

TEST_F(EngineFixture, TimerOfADestroyedComponentNeverFires) {
    Recorder* r = make("t");
    // 0.1 s is six frames, but the object goes at the end of the first, so 20 frames run well past
    // the due time.
    r->invoke("Ping", 0.1f);
    engine.destroy(&r->gameObject());
    frames(20);
    for (auto& c : take()) EXPECT_EQ(c.find("Ping"), std::string::npos);
    // The timer must be dropped with its component, not merely skipped when it comes due.
    EXPECT_EQ(engine.pendingTimers(), 0u);
}

TEST_F(EngineFixture, UnknownTimerOperationLogsAnError) {
    Recorder* r = make("t");
    r->invoke("NoSuchOp", 0.1f);
    // No frame has run: the name is looked up when invoke is called, not when the timer comes due.
    // The check must stop the test here, as back() needs a line to read.
    ASSERT_FALSE(log::errorLines().empty());
    EXPECT_NE(log::errorLines().back().find("NoSuchOp"), std::string::npos);
}

TEST_F(EngineFixture, RoutineRunsToFirstWaitAtOnceAndResumesOnTime) {
    Recorder* r = make("w");
    frames(1);
    take();
    r->startRoutine("Walk", r->Walk());
    // The part up to the first wait has run by the time startRoutine returns, without a frame.
    EXPECT_EQ(take(), (Calls{"w.walk0"}));
    // 30 steps for the half second, one for nextFrame, and one to spare in which nothing more may
    // be logged.
    for (int i = 0; i < 32; ++i) {
        engine.step(kDt);
        // take() has already emptied g_calls, so pushing into it does not disturb the loop. The
        // list ends up holding the walk lines alone, without the updates of each frame.
        for (auto& c : take())
            if (c.rfind("w.walk", 0) == 0) g_calls.push_back(c);
    }
    // Started on frame 1 (frame counter 1); 30 frames of 1/60 s later, then one frame.
    EXPECT_EQ(take(), (Calls{"w.walk1@31", "w.walk2@32"}));
    // A routine that has run to its end leaves the engine's list by itself.
    EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST_F(EngineFixture, RoutineStoppedByNameMidWaitNeverResumes) {
    Recorder* r = make("w");
    r->startRoutine("Walk", r->Walk());
    frames(10);
    EXPECT_TRUE(r->isRoutineRunning("Walk"));
    // Ten of the 30 frames have passed, so the routine is stopped in the middle of its wait. The
    // 60 frames below would be ample for it to resume.
    r->stopRoutine("Walk");
    EXPECT_FALSE(r->isRoutineRunning("Walk"));
    take();
    frames(60);
    for (auto& c : take()) EXPECT_EQ(c.find("walk1"), std::string::npos);
}

TEST_F(EngineFixture, RestartingARoutineEndsTheOldOne) {
    Recorder* r = make("w");
    frames(1);
    r->startRoutine("Walk", r->Walk());
    frames(20);
    r->startRoutine("Walk", r->Walk());
    // The name identifies a routine within its component: starting Walk again replaces the waiting
    // one at once, before any frame.
    EXPECT_EQ(engine.runningRoutines(), 1u);
    take();
    // The old routine had 10 frames left and the new one has 30, so 60 frames would show both
    // resuming if the old one were still there.
    frames(60);
    int resumes = 0;
    for (auto& c : take()) resumes += c.find("walk1") != std::string::npos;
    EXPECT_EQ(resumes, 1);
}

TEST_F(EngineFixture, RoutinePausesWhileItsObjectIsInactive) {
    Recorder* r = make("w");
    frames(1);
    r->startRoutine("Walk", r->Walk());
    frames(10);
    r->gameObject().setActive(false);
    frames(100);
    r->gameObject().setActive(true);
    take();
    int frameOfResume = -1;
    // Stops at the first resume, or after 30 frames; in that case frameOfResume stays -1 and the
    // check below fails.
    for (int i = 0; i < 30 && frameOfResume < 0; ++i) {
        engine.step(kDt);
        // The prefix "w.walk1@" is 8 characters long, so the rest of the text is the frame number:
        // 1 + 10 + 100 inactive + 20 = 131.
        for (auto& c : take())
            if (c.rfind("w.walk1@", 0) == 0) frameOfResume = std::stoi(c.substr(8));
    }
    // 10 frames before the pause + 20 after it make the 30 frames of the wait.
    EXPECT_EQ(frameOfResume, 131);
}

TEST_F(EngineFixture, RoutineStartedByOperationNameThroughReflection) {
    Recorder* r = make("w");
    const OpInfo* op = Recorder::staticType().op("Walk");
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isRoutine);
    std::string result, error;
    // For a routine operation, invoke starts it on the component under the operation's name, so it
    // can then be asked about or stopped by that name.
    ASSERT_TRUE(op->invoke(r, r, op->name, {}, result, error)) << error;
    EXPECT_TRUE(r->isRoutineRunning("Walk"));
}

TEST_F(EngineFixture, ScenesLoadSynchronouslyAtFrameEndAndKeepSurvivors) {
    engine.registerScene("one", [](Engine& e) { e.createObject("fromOne"); });
    engine.registerScene("two", [](Engine& e) { e.createObject("fromTwo"); });
    // The first scene registered counts as the first, although nothing has been loaded yet.
    EXPECT_EQ(engine.firstSceneName(), "one");
    ASSERT_TRUE(engine.loadSceneNow("one"));
    GameObject* keeper = engine.createObject("keeper");
    engine.markSurviveLoad(keeper);
    Ref<GameObject> keep(keeper);
    // Handles rather than pointers, because the load destroys one of the two objects and the
    // checks below must be able to ask which.
    Ref<GameObject> gone(engine.findAny("fromOne"));
    engine.loadScene("two");
    // loadScene merely records the request; the scene changes at the end of the next frame, so
    // code running in this one still sees the old scene whole.
    EXPECT_EQ(engine.activeScene(), "one");
    frames(1);
    EXPECT_EQ(engine.activeScene(), "two");
    EXPECT_TRUE(keep);
    EXPECT_FALSE(gone);
    EXPECT_NE(engine.find("fromTwo"), nullptr);
    // The level clock starts again at the load, and no frame has passed since then.
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.0, 1e-9);
}

TEST_F(EngineFixture, BackgroundLoadIsDoneAfterAFewFrames) {
    engine.registerScene("one", [](Engine& e) { e.createObject("fromOne"); });
    engine.registerScene("two", [](Engine& e) { e.createObject("fromTwo"); });
    engine.loadSceneNow("one");
    auto op = engine.loadSceneAsync("two");
    EXPECT_TRUE(engine.isLoading());
    // Hides the fixture's frames() in this test, which is why the loop calls engine.step itself.
    // The limit of 10 ends the loop if the load never finishes.
    int frames = 0;
    while (!op->isDone && frames < 10) {
        engine.step(kDt);
        ++frames;
    }
    EXPECT_TRUE(op->isDone);
    // One step must not be enough, so a caller that shows a loading screen gets at least one frame
    // for it.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(engine.activeScene(), "two");
    EXPECT_FALSE(engine.isLoading());
}

TEST_F(EngineFixture, UnknownSceneIsAnErrorNotACrash) {
    EXPECT_FALSE(engine.loadSceneNow("nowhere"));
    // An unknown scene still gives an operation, already done, so code waiting on isDone does not
    // wait for ever.
    auto op = engine.loadSceneAsync("nowhere");
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(log::errorLines().empty());
}

TEST_F(EngineFixture, InstantiateCopiesDeeplyAndRemapsInnerReferences) {
    GameObject* tpl = engine.createTemplate("Enemy");
    tpl->tag = "Flesh";
    // A child created under a template belongs to the template, so it stays inert too and is
    // copied along with it.
    GameObject* head = engine.createObject("Head", tpl);
    head->transform().localPosition = {0, 1.7f, 0};
    auto* rec = tpl->addComponent<Recorder>();
    rec->label = "tpl";
    frames(1);
    EXPECT_TRUE(take().empty());  // templates are inert
    EXPECT_EQ(engine.findWithTag("Flesh"), nullptr);

    // glm takes w first, so this is the identity rotation. The head, 1.7 up in local terms, must
    // land at (5, 1.7, 0) in the world.
    GameObject* copy = engine.instantiate(*tpl, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->tag, "Flesh");
    EXPECT_EQ(copy->transform().childCount(), 1);
    EXPECT_NEAR(copy->transform().child(0)->position().y, 1.7f, 1e-5f);
    EXPECT_NEAR(copy->transform().child(0)->position().x, 5.f, 1e-5f);
    // The copy wakes inside instantiate with the template's label already in place, so fields are
    // copied before awake.
    EXPECT_EQ(take(), (Calls{"tpl.awake(0)", "tpl.onEnable"}));
    EXPECT_EQ(engine.findWithTag("Flesh"), copy);
}

TEST_F(EngineFixture, FindSkipsInactiveButFindAnyDoesNot) {
    GameObject* g = engine.createObject("Panel");
    g->setActive(false);
    EXPECT_EQ(engine.find("Panel"), nullptr);
    // As findAny also sees inactive objects, a null from it is the stronger sign that an object
    // has gone.
    EXPECT_EQ(engine.findAny("Panel"), g);
}

// ---- reflection ----------------------------------------------------------------

enum class Mood { calm, angry };
// The unnamed argument just picks the overload for this enum. The names must follow the order of
// the enumerators, as the value is the index: 0 reads back as calm.
const std::vector<std::string>& vxEnumNames(Mood) {
    static const std::vector<std::string> n{"calm", "angry"};
    return n;
}

// A plain record, not a component, that holds a list of its own: it lets a test go from a list to
// a record to a list inside it.
struct Entry {
    VX_RECORD(Entry)
    std::string name;
    std::vector<Ref<GameObject>> people;
};
VX_REFLECT_RECORD(Entry, Entry, "Entry") {
    VX_FIELD(name);
    VX_FIELD(people);
}

// Has one member for each kind of value that reflection handles, with defaults that the tests rely
// on, such as values giving "1.5|2".
class Reflected : public Component {
    VX_COMPONENT(Reflected)
public:
    static inline Ref<Reflected> instance;
    static inline bool flag = false;
    int count = 3;
    float speed = 0.5f;
    bool on = true;
    std::string title = "hi";
    glm::vec3 where{1, 2, 3};
    Mood mood = Mood::calm;
    Ref<GameObject> target;
    std::vector<Entry> entries;
    std::vector<float> values{1.5f, 2.f};
    std::string lastArgs;
    // Joins the four parsed values in one string, so a single comparison checks them all.
    // formatFloat keeps 0.25 short, where to_string would give 0.250000.
    void Take(int a, float b, std::string c, bool d) {
        lastArgs = std::to_string(a) + "|" + formatFloat(b) + "|" + c + "|" + (d ? "T" : "F");
    }
    void Aim(Transform* t) { lastArgs = t ? t->gameObject().name() : "none"; }
    bool IsBig() { return count > 10; }
    int doubled() const { return count * 2; }
};
VX_REFLECT(Reflected) {
    VX_STATIC(instance);
    VX_STATIC(flag);
    VX_FIELD(count);
    VX_FIELD(speed);
    VX_FIELD(on);
    VX_FIELD(title);
    VX_FIELD(where);
    VX_FIELD(mood);
    VX_FIELD(target);
    VX_FIELD(entries);
    VX_FIELD(values);
    VX_OP(Take);
    VX_OP(Aim);
    VX_OP(IsBig);
    VX_PROPERTY("doubled", doubled);
}

TEST_F(EngineFixture, ReflectionRoundTripsEveryKind) {
    auto* c = engine.createObject("holder")->addComponent<Reflected>();
    const TypeInfo& t = Reflected::staticType();
    EXPECT_EQ(TypeInfo::find("Reflected"), &t);
    struct Case {
        const char* field;
        const char* in;
        const char* out;
    };
    // Each text is written into the field and read back. The last row shows that an enum accepts
    // its number but is written out by name.
    const Case cases[] = {
        {"count", "42", "42"},
        {"count", "-7", "-7"},
        {"speed", "0.1", "0.1"},
        {"speed", "2", "2"},
        {"on", "false", "false"},
        {"title", "two words", "two words"},
        {"where", "(4, 5.5, -6)", "(4, 5.5, -6)"},
        {"mood", "angry", "angry"},
        {"mood", "0", "calm"},
    };
    for (auto& k : cases) {
        const FieldInfo* f = t.field(k.field);
        ASSERT_NE(f, nullptr) << k.field;
        std::string err;
        ASSERT_TRUE(fromText(*f->type, f->address(c), k.in, err)) << k.field << ": " << err;
        EXPECT_EQ(toText(*f->type, f->address(c)), k.out) << k.field;
    }
    std::string err;
    // The whole text must be a number, so the trailing x spoils it; the next value has eleven
    // digits and does not fit an int.
    EXPECT_FALSE(fromText(*t.field("count")->type, &c->count, "4x", err));
    EXPECT_FALSE(fromText(*t.field("count")->type, &c->count, "99999999999", err));
    EXPECT_FALSE(fromText(*t.field("on")->type, &c->on, "maybe", err));
    EXPECT_FALSE(fromText(*t.field("mood")->type, &c->mood, "sleepy", err));
    EXPECT_EQ(toText(*t.field("values")->type, &c->values), "1.5|2");
    EXPECT_EQ(t.field("doubled")->read(c), std::to_string(c->count * 2));
}

TEST_F(EngineFixture, ReflectionReachesStaticsReferencesListsAndRecords) {
    GameObject* a = engine.createObject("Alice");
    auto* c = engine.createObject("holder")->addComponent<Reflected>();
    Reflected::instance = c;
    const TypeInfo& t = Reflected::staticType();
    const FieldInfo* inst = t.staticField("instance");
    ASSERT_NE(inst, nullptr);
    // A static needs no object, hence the null. The reference is to a component but is written as
    // the name of the object that holds it.
    EXPECT_EQ(toText(*inst->type, inst->address(nullptr)), "holder");
    // Looking up an ordinary field as a static fails, so nobody takes its address without an
    // object.
    EXPECT_EQ(t.staticField("count"), nullptr);

    std::string err;
    const FieldInfo* target = t.field("target");
    ASSERT_TRUE(assignRef(*target->type, target->address(c), a, err)) << err;
    EXPECT_EQ(toText(*target->type, target->address(c)), "Alice");
    EXPECT_FALSE(assignRef(*inst->type, inst->address(nullptr), a, err));  // Alice has no Reflected

    c->entries.push_back({"level1", {Ref<GameObject>(a)}});
    const FieldInfo* entries = t.field("entries");
    const TypeDesc& lt = *entries->type;
    ASSERT_EQ(lt.kind, Kind::List);
    EXPECT_EQ(lt.listOps->size(&c->entries), 1u);
    // An untyped pointer to the first record; lt.element says what it points at. It is good as
    // long as the list does not grow or shrink.
    void* e0 = lt.listOps->at(&c->entries, 0);
    const FieldInfo* people = lt.element->targetType().field("people");
    EXPECT_EQ(toText(*people->type, people->address(e0)), "Alice");

    engine.destroyImmediate(a);
    // The field itself was not touched: its handle went null with the object, and a null reference
    // is written as "null".
    EXPECT_EQ(toText(*target->type, target->address(c)), "null");
}

TEST_F(EngineFixture, OperationsParseArgumentsByParameterType) {
    auto* c = engine.createObject("holder")->addComponent<Reflected>();
    GameObject* spot = engine.createObject("Spot");
    const TypeInfo& t = Reflected::staticType();
    std::string result, err;
    // Arguments arrive as text, and the types of Take's parameters decide how each is read: "3" as
    // an integer, "true" as a bool.
    std::vector<Arg> args{{"3"}, {"0.25"}, {"text"}, {"true"}};
    ASSERT_TRUE(t.op("Take")->invoke(c, c, "Take", args, result, err)) << err;
    EXPECT_EQ(c->lastArgs, "3|0.25|text|T");

    std::vector<Arg> bad{{"x"}, {"0.25"}, {"text"}, {"true"}};
    EXPECT_FALSE(t.op("Take")->invoke(c, c, "Take", bad, result, err));
    EXPECT_NE(err.find("integer"), std::string::npos);
    // Too few arguments are refused, not filled up with defaults.
    EXPECT_FALSE(t.op("Take")->invoke(c, c, "Take", std::vector<Arg>{{"1"}}, result, err));

    // The argument carries the object along with its name. Aim asks for a Transform, so the call
    // has to get it from that object.
    std::vector<Arg> obj{{"Spot", spot}};
    ASSERT_TRUE(t.op("Aim")->invoke(c, c, "Aim", obj, result, err)) << err;
    EXPECT_EQ(c->lastArgs, "Spot");

    c->count = 11;
    ASSERT_TRUE(t.op("IsBig")->invoke(c, c, "IsBig", {}, result, err));
    EXPECT_EQ(result, "true");
}

}  // namespace

// ---- component search by type ------------------------------------------------------

template <class T>
Component* componentOf(const GameObject& g) {
    // The result converts to the base pointer, so searches for different types share one function
    // signature and fit in one table.
    return g.getComponent<T>();
}

// More components than the object keeps the types of beside its list, some
// removed from the middle and others added after: each search by type finds
// the first live component of that type, wherever it sits in the list.
TEST_F(EngineFixture, ComponentsAreFoundByTypeAfterOthersComeAndGo) {
    GameObject* g = engine.createObject("Crowded");
    // Pairs a search by type with the component it should return; null means none of that type is
    // left. Within this test the name hides the reflected record Entry above.
    struct Entry {
        Component* (*find)(const GameObject&);
        Component* added;
    };
    std::vector<Entry> all = {
        {componentOf<Transform>, &g->transform()},
        {componentOf<Renderer>, g->addComponent<Renderer>()},
        {componentOf<Light>, g->addComponent<Light>()},
        {componentOf<Environment>, g->addComponent<Environment>()},
        {componentOf<Camera>, g->addComponent<Camera>()},
        {componentOf<UIRect>, g->addComponent<UIRect>()},
        {componentOf<Canvas>, g->addComponent<Canvas>()},
        {componentOf<Text>, g->addComponent<Text>()},
        {componentOf<Image>, g->addComponent<Image>()},
        {componentOf<PathMover>, g->addComponent<PathMover>()},
        {componentOf<ParticleSystem>, g->addComponent<ParticleSystem>()},
        {componentOf<NavSurface>, g->addComponent<NavSurface>()},
        {componentOf<Animator>, g->addComponent<Animator>()},
        {componentOf<AudioListener>, g->addComponent<AudioListener>()},
    };
    // Refers to the table instead of copying it, so changing an entry's added changes what the
    // next check expects.
    auto check = [&](const char* when) {
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i].find(*g), all[i].added) << when << ": " << i;
    };
    check("made");
    ASSERT_GT(g->components().size(), 13u);

    // A second renderer is found only once the first has gone.
    auto* second = g->addComponent<Renderer>();
    check("a second renderer added");
    // Renderer, Camera and Animator: near the front, further in and near the end of the list. The
    // destroy is deferred, so the frame below must run before the table is updated.
    for (std::size_t gone : {std::size_t{1}, std::size_t{4}, std::size_t{12}})
        engine.destroy(all[gone].added);
    frames(1);
    // With the first renderer gone, the search must reach the second, which was added after
    // everything else.
    all[1].added = second;
    all[4].added = nullptr;
    all[12].added = nullptr;
    check("three removed");
    // The new ones join a list that has lost three members, so a stale record of types or
    // positions would return the wrong component or none.
    all[4].added = g->addComponent<Camera>();
    all[12].added = g->addComponent<Animator>();
    check("added again");
}
