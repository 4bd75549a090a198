/*
 * Drives the Input service of a real Engine: a test writes device state, steps the engine one
 * frame, then reads what game code would see. Button, key and mouse writes show only after the
 * next step, while touch counts and positions change at once and touch phases follow the frame.
 * Each test therefore depends on where its frame() calls stand between the writes and the reads.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"

using namespace vx;

namespace {

// GoogleTest builds a new fixture for each test, so no held key or touch carries over. `engine`
// must stay declared before `in`, because members are initialised in order and the reference is
// taken from the engine.
struct InputFixture : ::testing::Test {
    Engine engine;
    Input& in = engine.service<Input>();
    void SetUp() override { log::setEcho(false); }
    void frame() { engine.step(1.0 / 60.0); }
};

// The defaulted comparison lets one EXPECT_EQ check all three flags together, so a stray press or
// release cannot slip by unnoticed.
struct Edges {
    bool held, pressed, released;
    bool operator==(const Edges&) const = default;
};

TEST_F(InputFixture, EdgesLastExactlyOneFrameForButtonsKeysAndMouse) {
    // The same write sequence through each kind of input; the frames read the same.
    struct Source {
        const char* name;
        // Plain function pointers: the lambdas below capture nothing and so convert to them, with
        // the Input passed in as an argument.
        void (*write)(Input&, bool);
        Edges (*read)(const Input&);
    };
    const Source sources[] = {
        {"button", [](Input& i, bool d) { i.setButton("fire", d); },
         [](const Input& i) {
             return Edges{i.held("fire"), i.pressedThisFrame("fire"), i.releasedThisFrame("fire")};
         }},
        {"key", [](Input& i, bool d) { i.setKey(Key::R, d); },
         [](const Input& i) {
             return Edges{i.keyHeld(Key::R), i.keyPressedThisFrame(Key::R), i.keyReleasedThisFrame(Key::R)};
         }},
        {"mouse", [](Input& i, bool d) { i.setMouseButton(1, d); },
         [](const Input& i) {
             return Edges{i.mouseHeld(1), i.mousePressedThisFrame(1), i.mouseReleasedThisFrame(1)};
         }},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        s.write(in, true);
        EXPECT_EQ(s.read(in), (Edges{false, false, false})) << "seen from the next frame on";
        frame();
        EXPECT_EQ(s.read(in), (Edges{true, true, false}));
        s.write(in, true);  // repeated writes are no new press
        frame();
        EXPECT_EQ(s.read(in), (Edges{true, false, false}));
        s.write(in, false);
        frame();
        // On the release frame held is already false; only the release edge is set, and it is gone
        // one frame later.
        EXPECT_EQ(s.read(in), (Edges{false, false, true}));
        frame();
        EXPECT_EQ(s.read(in), (Edges{false, false, false}));
        // Down and up between two frames: one frame of press, held and release.
        s.write(in, true);
        s.write(in, false);
        frame();
        EXPECT_EQ(s.read(in), (Edges{true, true, true}));
        frame();
        // The short tap leaves nothing behind, although the frame before reported it as held.
        EXPECT_EQ(s.read(in), (Edges{false, false, false}));
    }
    // A name that was never written reads as not held and is no error.
    EXPECT_FALSE(in.held("never written"));
    EXPECT_EQ(keyFromName("left shift"), Key::LeftShift);
    EXPECT_EQ(keyFromName("f12"), Key::F12);
    // Key::Count is the answer for a name that matches no key, so callers must check for it before
    // using the result as a key.
    EXPECT_EQ(keyFromName("hyper"), Key::Count);
    EXPECT_EQ(keyName(Key::Space), "space");
}

TEST_F(InputFixture, TouchesKeepBeginOrderAndShowTheirEndForOneFrame) {
    in.touchBegin(3, {10.f, 20.f});
    in.touchBegin(1, {50.f, 60.f});
    // Both touches count before any frame has run.
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).fingerId, 3);  // first begun is index 0, whatever its id
    frame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    in.touchMove(3, {15.f, 30.f});
    EXPECT_EQ(in.touch(0).position, glm::vec2(15.f, 30.f)) << "positions are live";
    frame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    // The delta is the move since the last frame: (15 - 10, 30 - 20) gives (5, 10). The other
    // finger did not move and reads Stationary.
    EXPECT_EQ(in.touch(0).deltaPosition, glm::vec2(5.f, 10.f));
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Stationary);
    in.touchEnd(3);
    frame();
    // An ended touch keeps its slot for one frame so that its Ended phase can be read, yet
    // isTouchDown is false already. After the next frame the slot is gone and finger 1 moves down
    // to index 0, so an index is not a lasting handle to a finger.
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(in.isTouchDown(3));
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 1);
    in.touchBegin(99, {0.f, 0.f});  // no such finger: refused with an error
    EXPECT_EQ(in.touchCount(), 1);
}

TEST_F(InputFixture, NamedTablesAreFixedAndFullTablesRefuseNewNames) {
    // Fills the table with b0, b1 and so on up to its capacity. The next new name is refused,
    // reads as not held, and leaves the existing entries intact.
    for (int i = 0; i < Input::kMaxButtons; ++i)
        in.setButton(std::string("b").append(std::to_string(i)), true);
    in.setButton("one too many", true);
    frame();
    EXPECT_TRUE(in.held("b0"));
    EXPECT_TRUE(in.held("b31"));
    EXPECT_FALSE(in.held("one too many"));
    in.setAxis("Horizontal", -0.5f);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.5f);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.f);
    // Releasing everything counts as a normal release: held buttons show their release edge on the
    // next frame, and axes return to 0.
    in.releaseAll();
    frame();
    EXPECT_FALSE(in.held("b0"));
    EXPECT_TRUE(in.releasedThisFrame("b0"));
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.f);
}

}  // namespace
