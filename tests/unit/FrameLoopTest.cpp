// The frame loop's per-phase lists: only live components with work in a phase
// are walked, in creation order, and changes made from inside a phase take
// effect exactly as a walk over every component would see them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace vx;

namespace {

std::vector<std::string> g_log;

// Logs its phases; `onUpdate` runs inside its update (to change others mid-phase).
class Stepper : public Component {
    VX_COMPONENT(Stepper)
public:
    std::string label;
    std::function<void()> onUpdate;
    void start() override { g_log.push_back(label + ".start"); }
    void fixedUpdate() override { g_log.push_back(label + ".fixed"); }
    void update() override {
        g_log.push_back(label + ".update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { g_log.push_back(label + ".late"); }
};
VX_REFLECT(Stepper) {}

// Only a late call: never in the start, fixed or update lists.
class LateOnly : public Component {
    VX_COMPONENT(LateOnly)
public:
    void lateUpdate() override { g_log.push_back("lateOnly.late"); }
};
VX_REFLECT(LateOnly) {}

// No per-frame work at all.
class Inert : public Component {
    VX_COMPONENT(Inert)
public:
    int value = 0;
};
VX_REFLECT(Inert) {}

struct FrameLoop : ::testing::Test {
    Engine engine;
    void SetUp() override {
        g_log.clear();
        log::setEcho(false);
        engine.clock().fixedDelta = 1.f;  // no fixed steps unless a test asks
    }
    Stepper* make(const std::string& label, GameObject* parent = nullptr) {
        auto* s = engine.createObject(label, parent)->addComponent<Stepper>();
        s->label = label;
        return s;
    }
    std::vector<std::string> frame() {
        g_log.clear();
        engine.step(1.0 / 60.0);
        return std::exchange(g_log, {});
    }
    std::vector<std::string> updates() {
        std::vector<std::string> out;
        for (auto& s : frame())
            if (s.ends_with(".update")) out.push_back(s.substr(0, s.size() - 7));
        return out;
    }
};

using Calls = std::vector<std::string>;

TEST_F(FrameLoop, OnlyLiveComponentsWithWorkAreListed) {
    make("a");
    Stepper* off = make("off");
    engine.createObject("late")->addComponent<LateOnly>();
    engine.createObject("inert")->addComponent<Inert>();
    GameObject* hidden = engine.createObject("hidden");
    hidden->setActive(false);
    make("child", hidden);
    off->setEnabled(false);
    EXPECT_EQ(engine.phaseMembers(Component::kStartPhase), 2u);  // a and the late-only one
    EXPECT_EQ(frame(), (Calls{"a.start", "a.update", "a.late", "lateOnly.late"}));
    EXPECT_EQ(engine.phaseMembers(Component::kStartPhase), 0u);
    EXPECT_EQ(engine.phaseMembers(Component::kUpdatePhase), 1u);
    EXPECT_EQ(engine.phaseMembers(Component::kLatePhase), 2u);
    EXPECT_EQ(engine.phaseMembers(Component::kFixedPhase), 1u);
    hidden->setActive(true);
    off->setEnabled(true);
    EXPECT_EQ(frame(), (Calls{"off.start", "child.start", "a.update", "off.update", "child.update", "a.late",
                              "off.late", "lateOnly.late", "child.late"}));
}

TEST_F(FrameLoop, ReenabledComponentsKeepTheirCreationOrder) {
    Stepper* a = make("a");
    Stepper* b = make("b");
    make("c");
    frame();
    a->setEnabled(false);
    b->gameObject().setActive(false);
    EXPECT_EQ(updates(), (Calls{"c"}));
    b->gameObject().setActive(true);
    a->setEnabled(true);
    EXPECT_EQ(updates(), (Calls{"a", "b", "c"}));
}

// Enabling from inside update: an older component whose turn has passed waits
// for the next frame; a newer one (created before the phase) is called in turn.
TEST_F(FrameLoop, EnabledDuringAPhaseIsCalledOnlyWhenItsTurnIsStillToCome) {
    Stepper* a = make("a");
    Stepper* b = make("b");
    Stepper* c = make("c");
    Stepper* d = make("d");
    frame();
    a->setEnabled(false);
    d->setEnabled(false);
    frame();
    b->onUpdate = [&] {
        a->setEnabled(true);
        d->setEnabled(true);
    };
    EXPECT_EQ(updates(), (Calls{"b", "c", "d"}));
    b->onUpdate = nullptr;
    EXPECT_EQ(updates(), (Calls{"a", "b", "c", "d"}));
    (void)c;
}

TEST_F(FrameLoop, DisabledOrDestroyedBeforeItsTurnIsSkipped) {
    make("a");
    Stepper* b = make("b");
    Stepper* c = make("c");
    Stepper* d = make("d");
    frame();
    b->onUpdate = [&] {
        c->setEnabled(false);
        engine.destroy(&d->gameObject());
    };
    EXPECT_EQ(updates(), (Calls{"a", "b", "d"}));  // a destroy waits for the frame's end
    b->onUpdate = nullptr;
    EXPECT_EQ(updates(), (Calls{"a", "b"}));
}

TEST_F(FrameLoop, CreatedDuringAPhaseStartsNextFrame) {
    Stepper* a = make("a");
    make("b");
    frame();
    a->onUpdate = [&] {
        make("new");
        engine.createObject("x")->addComponent<Inert>();  // joins no list
        a->onUpdate = nullptr;
    };
    EXPECT_EQ(updates(), (Calls{"a", "b"}));
    EXPECT_EQ(frame(),
              (Calls{"new.start", "a.update", "b.update", "new.update", "a.late", "b.late", "new.late"}));
}

// A whole subtree activated from inside update joins in one go, in creation
// order, ahead of newer components that were already listed.
TEST_F(FrameLoop, SubtreeActivatedMidPhaseMergesInCreationOrder) {
    Stepper* first = make("first");
    GameObject* level = engine.createObject("level");
    for (int i = 0; i < 3; ++i) make(std::string("l").append(std::to_string(i)), level);
    level->setActive(false);
    make("last");
    frame();
    first->onUpdate = [&] {
        level->setActive(true);
        first->onUpdate = nullptr;
    };
    EXPECT_EQ(updates(), (Calls{"first", "last"}));  // never started: their start comes next frame
    EXPECT_EQ(frame(), (Calls{"l0.start", "l1.start", "l2.start", "first.update", "l0.update", "l1.update",
                              "l2.update", "last.update", "first.late", "l0.late", "l1.late", "l2.late",
                              "last.late"}));
    first->onUpdate = [&] { level->setActive(false); };
    EXPECT_EQ(updates(), (Calls{"first", "last"}));
    first->onUpdate = [&] { level->setActive(true); };
    EXPECT_EQ(updates(), (Calls{"first", "l0", "l1", "l2", "last"}));  // started: called in turn
}

TEST_F(FrameLoop, FixedStepsWalkOnlyFixedUpdaters) {
    engine.clock().fixedDelta = 1.f / 60.f;
    make("a");
    engine.createObject("late")->addComponent<LateOnly>();
    frame();
    EXPECT_EQ(frame(), (Calls{"a.fixed", "a.update", "a.late", "lateOnly.late"}));
}

TEST_F(FrameLoop, DestroyingAComponentMidFrameLeavesTheListsSound) {
    Stepper* a = make("a");
    Stepper* b = make("b");
    frame();
    engine.destroy(a);
    EXPECT_EQ(updates(), (Calls{"a", "b"}));
    EXPECT_EQ(updates(), (Calls{"b"}));
    EXPECT_EQ(engine.phaseMembers(Component::kUpdatePhase), 1u);
    (void)b;
}

}  // namespace
