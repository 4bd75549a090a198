/*
 * Exercises the engine's UI layer end to end: rect layout, pointer picking, button bindings,
 * drags, and the slider and scrollbar. A fixture builds a small scene of canvases and boxes on a
 * 1280 x 720 screen, then sends touches either straight to the EventSystem or through Input and
 * engine frames. Probe components append a line to one shared log whenever a binding or drag
 * reaches them, so the tests check both what ran and in which order. Bindings find their target by
 * type and operation name, so the probe types must be registered before a button is clicked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/UI.h"

using namespace vx;

namespace {

// Shared by the probes, and by a hook in one test. SetUp empties it, and tests with several phases
// clear it between them so that each comparison covers one phase.
std::vector<std::string> g_uiCalls;

// Bound from buttons: has a registered instance, like the game's controllers.
class UiProbe : public Component {
    VX_COMPONENT(UiProbe)
public:
    // Target of a "UiProbe.X" binding that names no object. It is static and outlives a test's
    // engine, so a test that binds to UiProbe by name first sets it through probe(label, true).
    static Ref<UiProbe> instance;
    std::string label = "p";
    void Record() { g_uiCalls.push_back(label + ".Record"); }
    void RecordArg(int n) { g_uiCalls.push_back(label + ".RecordArg(" + std::to_string(n) + ")"); }
    // formatFloat gives the short form, so 10.f is logged as "10" and 2.5f as "2.5"; the expected
    // strings depend on that.
    void Value(float v) { g_uiCalls.push_back(label + ".Value(" + formatFloat(v) + ")"); }
};
Ref<UiProbe> UiProbe::instance;

// The names listed here are what binding strings can reach: "UiProbe.Record" resolves, while
// "UiProbe.NoSuchOp" ends as an error.
VX_REFLECT(UiProbe) {
    VX_STATIC(instance);
    VX_FIELD(label);
    VX_OP(Record);
    VX_OP(RecordArg);
    VX_OP(Value);
}

// No class-wide instance: bindings find the first live one.
class UiPlainProbe : public Component {
    VX_COMPONENT(UiPlainProbe)
public:
    void Hit() { g_uiCalls.push_back("plain.Hit"); }
};

VX_REFLECT(UiPlainProbe) {
    VX_OP(Hit);
}

// A game component taking drags directly, reading the first touch like the scope ring does.
class DragProbe : public Component, public IDragReceiver {
    VX_COMPONENT(DragProbe)
public:
    void onBeginDrag(const PointerEvent& e) override { log("begin", e); }
    void onDrag(const PointerEvent& e) override { log("drag", e); }
    void onEndDrag(const PointerEvent& e) override { log("end", e); }

private:
    // Reads touch 0 at the moment of the callback, so the line shows whether Input already agrees
    // with the event. The value -1 stands for no touch at all.
    void log(const char* what, const PointerEvent& e) {
        const Input& in = Engine::current().service<Input>();
        const float touchY = in.touchCount() > 0 ? in.touch(0).position.y : -1.f;
        g_uiCalls.push_back(std::string(what) + " pos=" + formatFloat(e.position.x) + "," +
                            formatFloat(e.position.y) + " d=" + formatFloat(e.delta.x) + "," +
                            formatFloat(e.delta.y) + " touchY=" + formatFloat(touchY));
    }
};

// Nothing to reach by name: drags arrive through the IDragReceiver interface, not through a
// binding.
VX_REFLECT(DragProbe) {}

// Builds a binding from "Type.Op" text. An empty arg means the operation is called without an
// argument, so an empty string cannot be passed as one. A null `on` leaves the target to be found
// by type.
ButtonBinding bind(std::string target, std::string arg = {}, GameObject* on = nullptr) {
    ButtonBinding b;
    b.target = std::move(target);
    // Must come before arg is moved from on the next line.
    b.hasArg = !arg.empty();
    b.arg = std::move(arg);
    b.targetObject = on;
    return b;
}

struct UiFixture : ::testing::Test {
    Engine engine;
    // Initialised from engine, so it has to stay declared after it.
    EventSystem& events = engine.service<EventSystem>();
    // Read while the fixture is constructed, before SetUp changes the size, so TearDown can put
    // the old values back.
    int savedW = app().screenWidth, savedH = app().screenHeight;

    void SetUp() override {
        log::setEcho(false);
        // Drops earlier log lines, so errorMentions sees only errors raised from here on.
        log::clear();
        registerTypes<UiProbe, UiPlainProbe, DragProbe>();  // bindings name them
        g_uiCalls.clear();
        // At this size the canvas scale is 1, so offsets in the tests are plain pixels and the
        // screen centre is (640, 360).
        screen(1280, 720);
    }
    // The screen size lives in the app-wide object, not in the engine, and would otherwise carry
    // over into the next test.
    void TearDown() override { screen(savedW, savedH); }
    static void screen(int w, int h) {
        app().screenWidth = w;
        app().screenHeight = h;
    }
    // Runs whole engine frames of 1/60 s. Only tests that feed Input need it; direct EventSystem
    // calls take effect at once.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    GameObject* canvas(const std::string& name, int sortOrder = 0) {
        GameObject* g = engine.createObject(name);
        g->addComponent<UIRect>();
        g->addComponent<Canvas>()->sortOrder = sortOrder;
        return g;
    }
    // A box of `size` with its centre at `pos` from the parent's centre.
    GameObject* box(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* g = engine.createObject(name, parent);
        // The anchor sits in the parent's middle, so on the root canvas a box at pos {0, 0} is
        // centred on the screen.
        g->addComponent<UIRect>()->place({0.5f, 0.5f}, pos, size);
        return g;
    }
    GameObject* imageBox(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* g = box(name, parent, pos, size);
        // The Image is what catches the pointer; a bare box() is laid out but never picked.
        g->addComponent<Image>();
        return g;
    }
    // At the default position the button covers x 540 to 740 and y 320 to 400, so a tap at the
    // screen centre lands on it.
    Button* button(const std::string& name, GameObject* parent, glm::vec2 pos = {0.f, 0.f}) {
        GameObject* g = imageBox(name, parent, pos, {200.f, 80.f});
        return g->addComponent<Button>();
    }
    // With registerInstance the new probe replaces any earlier one as the class-wide target.
    // Without it, the probe can be reached only through a binding that names its object.
    UiProbe* probe(const std::string& label, bool registerInstance) {
        auto* p = engine.createObject("probe." + label)->addComponent<UiProbe>();
        p->label = label;
        if (registerInstance) UiProbe::instance = p;
        return p;
    }
    // Goes straight to the EventSystem, with no frame and no Input polling in between.
    void tap(float x, float y) {
        events.touchBegin(x, y);
        events.touchEnd();
    }
    // True when a single error line holds all the words, in any order. Words spread over several
    // lines do not count.
    bool errorMentions(std::initializer_list<std::string_view> words) const {
        for (const std::string& line : log::errorLines()) {
            bool all = true;
            for (auto w : words) all = all && line.find(w) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
};

// Allows a thousandth of a pixel, because scaled layouts go through a square root and float sums.
void expectRect(const ScreenRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.w, w, 1e-3f);
    EXPECT_NEAR(r.h, h, 1e-3f);
}

// ---- layout -----------------------------------------------------------------

TEST_F(UiFixture, AnchorsFollowTheScreenAndOffsetsScaleWithTheCanvas) {
    GameObject* root = canvas("Canvas");
    auto* full = box("Full", root, {}, {})->getComponent<UIRect>();
    full->anchorMin = {0.f, 0.f};
    full->anchorMax = {1.f, 1.f};
    // With stretched anchors sizeDelta is added to the parent's size, so negative values shrink
    // the rect, split evenly around its centred pivot.
    full->sizeDelta = {-40.f, -20.f};  // 20 / 10 inset on each side
    auto* corner = box("Corner", root, {}, {})->getComponent<UIRect>();
    // The box's own top-right corner is held 10 units in from the screen's, which puts its left
    // edge 10 + 100 units from the right and its bottom edge 10 + 50 from the top.
    corner->place({1.f, 1.f}, {-10.f, -10.f}, {100.f, 50.f});  // top-right corner box
    auto* child = box("Child", &corner->gameObject(), {}, {})->getComponent<UIRect>();
    // Covers the left half of Corner at full height, so its size comes from the parent alone: 50
    // of 100 wide, 50 high.
    child->anchorMin = {0.f, 0.f};
    child->anchorMax = {0.5f, 1.f};
    child->pivot = {0.f, 0.f};
    child->sizeDelta = {0.f, 0.f};

    struct Case {
        int w, h;
        float scale;
    };
    // 1280 x 720 is the reference; 2560 x 1440 doubles; 640 x 720 halves the width
    // only, so the half-way match gives 2^-0.5.
    for (Case c : {Case{1280, 720, 1.f}, Case{2560, 1440, 2.f}, Case{640, 720, std::sqrt(0.5f)}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        screen(c.w, c.h);
        const float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
        EXPECT_NEAR(root->getComponent<Canvas>()->scaleFactor(), s, 1e-5f);
        expectRect(root->getComponent<UIRect>()->computeRect(), 0.f, 0.f, W, H);
        // At 2560 x 1440 with scale 2 this is x 40, y 20, width 2480 and height 1400.
        expectRect(full->computeRect(), 20.f * s, 10.f * s, W - 40.f * s, H - 20.f * s);
        // At 2560 x 1440 the corner lands at 2560 - 220 = 2340 and 1440 - 120 = 1320. The child
        // shares this origin because its anchors start at the parent's lower left.
        const float cx = W - 110.f * s, cy = H - 60.f * s;
        expectRect(corner->computeRect(), cx, cy, 100.f * s, 50.f * s);
        expectRect(child->computeRect(), cx, cy, 50.f * s, 50.f * s);
    }
}

TEST_F(UiFixture, ConstantPixelSizeCanvasDoesNotScale) {
    GameObject* root = canvas("Canvas");
    root->getComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPixelSize;
    auto* b = box("B", root, {0.f, 0.f}, {100.f, 40.f})->getComponent<UIRect>();
    screen(2560, 1440);
    // Centre (1280, 720) less half of 100 x 40 gives (1230, 700). A scale of 2 would have given
    // (1180, 680) and a box twice the size.
    expectRect(b->computeRect(), 1230.f, 700.f, 100.f, 40.f);
}

// ---- picking ----------------------------------------------------------------

TEST_F(UiFixture, PickFindsTheTopmostCatchingObject) {
    GameObject* low = canvas("Low", 0);
    GameObject* high = canvas("High", 5);
    GameObject* back = imageBox("Back", low, {}, {400.f, 400.f});
    GameObject* front = imageBox("Front", low, {}, {100.f, 100.f});  // later sibling: on top
    GameObject* overlay = imageBox("Overlay", high, {300.f, 0.f}, {100.f, 100.f});
    // Covers the whole screen on the higher canvas, so any pick below would return it if
    // raycastTarget were ignored.
    GameObject* glass = imageBox("Glass", high, {}, {1280.f, 720.f});
    glass->getComponent<Image>()->raycastTarget = false;
    // Centred exactly on x = 490, which is picked below, so only its zero width keeps it from
    // being hit.
    GameObject* flat = imageBox("Flat", high, {-150.f, 0.f}, {0.f, 100.f});  // no area
    // Same size and place as Front and drawn above it, yet the pick at the centre must return
    // Front and not the label.
    GameObject* label = box("Label", front, {}, {100.f, 100.f});
    label->addComponent<Text>()->text = "Play";  // labels let the pointer through

    EXPECT_EQ(events.pick(640.f, 360.f), front);
    // x = 790 is past Front's right edge at 690 but still inside Back, which spans 440 to 840.
    EXPECT_EQ(events.pick(640.f + 150.f, 360.f), back);
    EXPECT_EQ(events.pick(640.f - 150.f, 360.f), back) << "zero-size rect picks nothing";
    EXPECT_EQ(events.pick(940.f, 360.f), overlay);
    EXPECT_EQ(events.pick(5.f, 5.f), nullptr);

    // The higher canvas wins regardless of creation order.
    high->getComponent<Canvas>()->sortOrder = -1;
    // Created last, but on a canvas now sorted below Low, so Front still wins; raising sortOrder
    // to 10 is what brings it on top.
    GameObject* under = imageBox("Under", high, {}, {100.f, 100.f});
    EXPECT_EQ(events.pick(640.f, 360.f), front);
    high->getComponent<Canvas>()->sortOrder = 10;
    EXPECT_EQ(events.pick(640.f, 360.f), under);

    under->setActive(false);
    EXPECT_EQ(events.pick(640.f, 360.f), front);
    // Takes out Front and Back together, since a disabled canvas hides everything under it. With
    // Under inactive and Glass letting the pointer through, nothing is left at the centre.
    low->getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(events.pick(640.f, 360.f), nullptr);
    // The return value tells the caller whether the UI took the touch.
    EXPECT_FALSE(events.touchBegin(640.f, 360.f));
    (void)flat;
}

TEST_F(UiFixture, DrawListIsCanvasOrderThenHierarchyOrder) {
    GameObject* top = canvas("Top", 3);
    GameObject* bottom = canvas("Bottom", 1);
    GameObject* a = imageBox("A", bottom, {}, {10.f, 10.f});
    imageBox("A1", a, {}, {10.f, 10.f});
    imageBox("B", bottom, {}, {10.f, 10.f});
    imageBox("T", top, {}, {10.f, 10.f});
    // Set on the parent only, so the check on A1 below shows rotation being inherited, and the one
    // on B shows that siblings are left alone.
    a->transform().setEulerAngles({0.f, 0.f, -30.f});  // a turned ring
    std::vector<UiDrawItem> items;
    events.collectDrawList(items);
    std::vector<std::string> names;
    for (auto& i : items) names.push_back(i.object->name());
    // Lower sortOrder comes first, then each parent before its children. Objects without an Image,
    // such as the canvases, are listed too, with a null image.
    EXPECT_EQ(names, (std::vector<std::string>{"Bottom", "A", "A1", "B", "Top", "T"}));
    EXPECT_EQ(items[1].image, a->getComponent<Image>());
    EXPECT_EQ(items[0].image, nullptr);
    EXPECT_NEAR(items[1].rotationDegrees, -30.f, 1e-3f);
    EXPECT_NEAR(items[2].rotationDegrees, -30.f, 1e-3f) << "children turn with their parent";
    EXPECT_EQ(items[3].rotationDegrees, 0.f);
}

TEST_F(UiFixture, FillAmountKeepsOverfillUnlessTheBarClamps) {
    auto* health = engine.createObject("PlayerH")->addComponent<Image>();
    auto* stat = engine.createObject("GunFireRate")->addComponent<Image>();
    stat->clampFillAmount = true;
    // Writes go through the reflected field as text, so the check covers that path and not just a
    // setter.
    const FieldInfo* fill = Image::staticType().field("fillAmount");
    ASSERT_NE(fill, nullptr);
    struct Case {
        const char* text;
        float health, stat;
    };
    // health keeps 1.08 and -0.5 as written, while stat stores 1 and 0. NaN becomes 0 in both.
    for (Case c : {Case{"1.08", 1.08f, 1.f}, Case{"0.4", 0.4f, 0.4f}, Case{"-0.5", -0.5f, 0.f},
                   Case{"nan", 0.f, 0.f}}) {
        SCOPED_TRACE(c.text);
        std::string error;
        ASSERT_TRUE(fill->write(health, c.text, error)) << error;
        ASSERT_TRUE(fill->write(stat, c.text, error)) << error;
        EXPECT_FLOAT_EQ(health->fillAmount(), c.health);
        EXPECT_FLOAT_EQ(stat->fillAmount(), c.stat);
        // Whatever is stored, the part that is drawn stays within 0 to 1: 1.08 shows as a full
        // bar.
        EXPECT_FLOAT_EQ(health->visibleFill(), std::fmin(1.f, std::fmax(0.f, c.health)));
    }
}

// ---- buttons ----------------------------------------------------------------

TEST_F(UiFixture, TapRunsBindingsInOrderAndSkipsBrokenOnesWithAnError) {
    GameObject* root = canvas("Canvas");
    probe("main", true);
    // Not registered, so only the binding that passes its object can reach it.
    UiProbe* other = probe("other", false);
    engine.createObject("plain")->addComponent<UiPlainProbe>();
    Button* b = button("StartBtn", root);
    // Four of the eight can run. The others fail in different ways: unknown type, unknown
    // operation, an argument that is no int, and text that is not Type.Op. Each must be logged and
    // skipped without stopping those after it.
    b->onClick = {bind("UiProbe.Record"),
                  bind("NoSuchType.Go"),
                  bind("UiProbe.NoSuchOp"),
                  bind("UiProbe.RecordArg", "7"),
                  bind("UiProbe.RecordArg", "x"),
                  bind("UiPlainProbe.Hit"),
                  bind("UiProbe.Record", {}, &other->gameObject()),
                  bind("badly formed")};
    // Code hooks run after the whole binding list, which is why "hook" comes last.
    b->clickHooks.add([] { g_uiCalls.push_back("hook"); });

    tap(640.f, 360.f);
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"main.Record", "main.RecordArg(7)", "plain.Hit",
                                                   "other.Record", "hook"}));
    EXPECT_TRUE(errorMentions({"StartBtn", "NoSuchType.Go"}));
    EXPECT_TRUE(errorMentions({"StartBtn", "UiProbe.NoSuchOp"}));
    EXPECT_TRUE(errorMentions({"StartBtn", "UiProbe.RecordArg"}));
    EXPECT_TRUE(errorMentions({"StartBtn", "badly formed"}));

    // A release away from the button is no click.
    g_uiCalls.clear();
    events.touchBegin(640.f, 360.f);
    EXPECT_TRUE(b->isPressed());
    // (20, 20) is well outside the button. The press ends there, so the release counts for
    // nothing.
    events.touchMove(20.f, 20.f);
    events.touchEnd();
    EXPECT_FALSE(b->isPressed());
    EXPECT_TRUE(g_uiCalls.empty());
}

TEST_F(UiFixture, RegisteredInstanceThatIsGoneIsAnErrorNotAFallback) {
    GameObject* root = canvas("Canvas");
    UiProbe* p = probe("old", true);
    // A live UiProbe that a search by type would find. The binding must not settle for it once the
    // registered one is gone.
    probe("unregistered", false);
    // Destroys the object at once, so UiProbe::instance already refers to a dead component when
    // the click comes.
    engine.destroyImmediate(&p->gameObject());
    Button* b = button("Btn", root);
    b->onClick = {bind("UiProbe.Record")};
    // True means the button accepted the click, not that its bindings succeeded.
    EXPECT_TRUE(b->click());
    EXPECT_TRUE(g_uiCalls.empty());
    EXPECT_TRUE(errorMentions({"Btn", "UiProbe.Record", "registered instance"}));
}

TEST_F(UiFixture, ButtonsThatMayNotClickStayQuiet) {
    GameObject* root = canvas("Canvas");
    probe("main", true);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*disable)(Button&);
    };
    const Case cases[] = {
        {"not interactable", [](Button& b) { b.interactable = false; }},
        {"component disabled", [](Button& b) { b.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = button(c.name, root);
        b->onClick = {bind("UiProbe.Record")};
        c.disable(*b);
        tap(640.f, 360.f);
        // click() refuses by itself as well, so the rule also holds for code that bypasses the
        // pointer.
        EXPECT_FALSE(b->click());
        EXPECT_TRUE(g_uiCalls.empty());
        // Clears the spot, so the next round's tap has only its own button to hit.
        b->gameObject().setActive(false);
    }
    Button* hidden = button("hidden", root);
    hidden->onClick = {bind("UiProbe.Record")};
    hidden->gameObject().setActive(false);
    EXPECT_FALSE(hidden->click());
    EXPECT_TRUE(g_uiCalls.empty());
}

TEST_F(UiFixture, PressedInputPolledAtFrameEndTapsTheButton) {
    GameObject* root = canvas("Canvas");
    probe("main", true);
    button("Btn", root)->onClick = {bind("UiProbe.Record")};
    Input& in = engine.service<Input>();
    // Only records the touch in Input; the EventSystem learns of it when a frame runs.
    in.touchBegin(0, {640.f, 360.f});
    frames(1);
    EXPECT_TRUE(events.isPressed());
    in.touchEnd(0);
    frames(1);
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"main.Record"}));
    frames(3);  // the ended touch lingers one frame; it must not click twice
    EXPECT_EQ(g_uiCalls.size(), 1u);

    // A mouse click that begins and ends between two frames still clicks.
    in.setMousePosition({640.f, 360.f});
    // No frame runs between press and release, so polling the current button state alone would
    // miss the click.
    in.setMouseButton(0, true);
    in.setMouseButton(0, false);
    frames(2);
    EXPECT_EQ(g_uiCalls.size(), 2u);
}

// ---- drags ------------------------------------------------------------------

TEST_F(UiFixture, DragReachesTheReceiverWithPositionsAndDeltas) {
    GameObject* root = canvas("Canvas");
    GameObject* ring = imageBox("Ring", root, {}, {400.f, 400.f});
    ring->addComponent<DragProbe>();
    // On the same object as DragProbe: both receive the drag, and the log shows the probe's "end"
    // ahead of the handler's end binding.
    auto* handler = ring->addComponent<DragHandler>();
    std::vector<glm::vec2> hooked;
    handler->dragHooks.add([&](const PointerEvent& e) { hooked.push_back(e.delta); });
    probe("main", true);
    handler->onEndDragBindings = {bind("UiProbe.Record")};

    EXPECT_TRUE(events.touchBegin(640.f, 360.f));
    events.touchMove(645.f, 360.f);  // inside the drag threshold: nothing yet
    EXPECT_TRUE(g_uiCalls.empty());
    // Crosses the threshold, so begin and the first drag fire together with the same data. The
    // delta (-5, 20) is counted from the last move at (645, 360), not from the touch's start.
    events.touchMove(640.f, 380.f);
    events.touchMove(640.f, 350.f);
    events.touchEnd();
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{
                             "begin pos=640,380 d=-5,20 touchY=380",
                             "drag pos=640,380 d=-5,20 touchY=380",
                             "drag pos=640,350 d=0,-30 touchY=350",
                             "end pos=640,350 d=0,0 touchY=350",
                             "main.Record",
                         }));
    // The hooks see drag events only; begin and end add no entry.
    EXPECT_EQ(hooked, (std::vector<glm::vec2>{{-5.f, 20.f}, {0.f, -30.f}}));
}

TEST_F(UiFixture, DragTakenByAParentCancelsTheButtonClick) {
    GameObject* root = canvas("Canvas");
    GameObject* list = imageBox("List", root, {}, {600.f, 600.f});
    // The receiver is on the button's parent, so the drag has to travel up from the pressed object
    // to find it.
    list->addComponent<DragProbe>();
    probe("main", true);
    Button* b = button("Level1", list);
    b->onClick = {bind("UiProbe.Record")};

    events.touchBegin(640.f, 360.f);
    events.touchMove(640.f, 340.f);
    events.touchMove(640.f, 345.f);
    events.touchEnd();  // released over the button, but the list took the drag
    // One begin, two drags and one end, with no "main.Record". It is an ASSERT because the next
    // lines index the log.
    ASSERT_EQ(g_uiCalls.size(), 4u);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(g_uiCalls[0].rfind("begin", 0), 0u);
    EXPECT_EQ(g_uiCalls[3].rfind("end", 0), 0u);
    EXPECT_FALSE(b->isPressed());

    // Small jitter below the threshold still taps.
    g_uiCalls.clear();
    events.touchBegin(640.f, 360.f);
    // Moves about 3.6 pixels, so no drag starts and the click survives.
    events.touchMove(643.f, 362.f);
    events.touchEnd();
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"main.Record"}));
}

// ---- value widgets ----------------------------------------------------------

TEST_F(UiFixture, SliderTakesItsValueFromThePointerAndReportsChanges) {
    GameObject* root = canvas("Canvas");
    probe("main", true);
    GameObject* g = imageBox("Volume", root, {}, {400.f, 40.f});  // x 440 .. 840
    auto* s = g->addComponent<Slider>();
    s->setMaxValue(10.f);
    auto* fill = box("Fill", g, {}, {})->getComponent<UIRect>();
    s->fillRect = fill;
    s->onValueChanged = {bind("UiProbe.Value")};

    // (540 - 440) / 400 = 0.25 of the way, which is 2.5 on a range of 0 to 10. The fill's right
    // anchor follows the fraction, not the value.
    events.touchBegin(540.f, 360.f);  // a quarter along
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    events.touchMove(1000.f, 360.f);  // beyond the end: clamped
    events.touchEnd();
    EXPECT_FLOAT_EQ(s->value(), 10.f);
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"main.Value(2.5)", "main.Value(10)"}));

    g_uiCalls.clear();
    // Moves the value silently, so the setValue after it finds nothing to change and must not
    // notify either.
    s->setValueWithoutNotify(3.f);
    s->setValue(3.f);  // unchanged: no call
    EXPECT_TRUE(g_uiCalls.empty());
    // NaN is stored as 0. That differs from the 3 before it, so it is reported like any other
    // change.
    s->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s->value(), 0.f);
    s->setWholeNumbers(true);
    s->setValue(2.5f);  // ties go to the even neighbour
    EXPECT_FLOAT_EQ(s->value(), 2.f);
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"main.Value(0)", "main.Value(2)"}));

    s->interactable = false;
    // Just inside the right end, where an interactable slider would jump to 10.
    tap(840.f - 1.f, 360.f);
    EXPECT_FLOAT_EQ(s->value(), 2.f);
}

TEST_F(UiFixture, ScrollbarClampsEveryWriteAndScrollsItsContent) {
    GameObject* root = canvas("Canvas");
    probe("main", true);
    auto* bar = imageBox("Bar", root, {0.f, -300.f}, {400.f, 20.f})->addComponent<Scrollbar>();
    bar->onValueChanged = {bind("UiProbe.Value")};
    const FieldInfo* valueField = Scrollbar::staticType().field("value");
    ASSERT_NE(valueField, nullptr);

    struct Case {
        const char* text;
        float expected;
    };
    for (Case c : {Case{"1.000005", 1.f}, Case{"-0.3", 0.f}, Case{"0.4", 0.4f}, Case{"NaN", 0.f},
                   Case{"0.9627772", 0.9627772f}, Case{"7", 1.f}}) {
        SCOPED_TRACE(c.text);
        double v = 0;
        // Whether or not the parser accepts "NaN", the scrollbar receives a NaN.
        if (parseNumber(c.text, v))
            bar->setValue(static_cast<float>(v));
        else
            bar->setValue(std::numeric_limits<float>::quiet_NaN());
        EXPECT_FLOAT_EQ(bar->value(), c.expected);
        // Differs from every expected value, so the field write below cannot pass on what setValue
        // left behind.
        bar->setValue(0.5f);
        std::string error;
        ASSERT_TRUE(valueField->write(bar, c.text, error)) << error;  // the console's write
        EXPECT_FLOAT_EQ(bar->value(), c.expected);
    }
    // Infinity clamps to the end of the range, unlike NaN, which falls back to 0.
    bar->setValue(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(bar->value(), 1.f);

    // A horizontal list 1000 wide in a 200 wide viewport.
    GameObject* viewport = box("Viewport", root, {}, {200.f, 100.f});
    auto* content = box("Content", viewport, {}, {1000.f, 100.f})->getComponent<UIRect>();
    bar->content = content;
    // 640 - 100 = 540. Read once, since scrolling moves the content and not the viewport.
    const float viewX = viewport->getComponent<UIRect>()->computeRect().x;
    bar->setValue(0.f);
    EXPECT_NEAR(content->computeRect().x, viewX, 1e-3f);
    // The content can travel 1000 - 200 = 800, so half way shifts it 400 to the left. At value 1
    // its right edge meets the viewport's.
    bar->setValue(0.5f);
    EXPECT_NEAR(content->computeRect().x, viewX - 400.f, 1e-3f);
    bar->setValue(1.f);
    EXPECT_NEAR(content->computeRect().x, viewX - 800.f, 1e-3f);
}

}  // namespace
