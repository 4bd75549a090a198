// Recordings: the file read back as written (and refused when it cannot be
// played), the input tap that feeds the recorder, object paths, and the real
// game replayed from a kept recording with a game rule changed on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "RunCommand.h"
#include "console/Console.h"
#include "console/Recording.h"
#include "console/Replayer.h"
#include "console/StateHash.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"
#include "scenes/GameRuntime.h"

using namespace vx;
using namespace vx::console;
namespace fs = std::filesystem;

namespace {

// Recordings go into the scratch folder dir, and file() turns a bare name into a full path there.
struct RecordingFixture : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-recording-"; }
    std::string file(const char* name = "r.vxr") const { return (dir / name).string(); }
};

// Values chosen to expose a careless encoding. The seed 4000000000 does not fit a signed 32-bit
// number, and the digest differs in every byte, so swapped bytes would show.
RecordingHeader sampleHeader() {
    RecordingHeader h;
    h.build = "vantorax 9.9.9";
    h.buildId = "9f1c0ffee";
    h.contentDigest = 0x0123456789abcdefull;
    h.seed = 4000000000u;
    h.screenWidth = 2400;
    h.screenHeight = 1080;
    h.safeAreaInset = 96;
    h.platform = "desktop";
    h.deviceMemoryMB = 3000;
    h.sdkSettings = {{"primary.user", "close"}, {"consent.status", "required"}};
    h.personAnswers = true;
    h.deviceAudio = true;
    h.madeBy = "window";
    // The length 20 takes in the 15 letters, the zero after them, three more bytes and the
    // literal's own closing zero. Text handling that stops at a zero byte would lose the end.
    h.store = std::string("SQLite format 3\0\x01\x02\xff", 20);
    return h;
}

// Compares the kind, the numbers and the text. The object pointer is left out because a file can
// only carry an object's path, which comes back as text.
bool sameEvent(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c && a.x == b.x && a.y == b.y &&
           a.text == b.text;
}

// Lists events in readable form for the failure messages.
std::string names(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) s += describeInput(e) + "; ";
    return s;
}

TEST_F(RecordingFixture, EveryInputKindAndHeaderFieldReadsBackAsWritten) {
    // One of each kind, values at the edges of their encodings.
    std::vector<InputEvent> events = {
        InputEvent(InputKind::TouchBegin, 9, 0, 0, -0.f, 719.5f),
        InputEvent(InputKind::TouchMove, 9, 0, 0, 1e-7f, 3.4e38f),
        InputEvent(InputKind::TouchEnd, 9),
        InputEvent(InputKind::UiTouchBegin, 0, 0, 0, 640.f, 360.f),
        InputEvent(InputKind::UiTouchMove, 1, 0, 0, 641.25f, 359.f),
        InputEvent(InputKind::UiTouchEnd, 1),
        InputEvent(InputKind::MousePosition, 0, 0, 0, 12.5f, 700.f),
        InputEvent(InputKind::MouseButton, 2, 1),
        InputEvent(InputKind::Scroll, 0, 0, 0, -2.5f),
        InputEvent(InputKind::Key, static_cast<int>(Key::F12), 0),
        InputEvent::named(InputKind::Button, "fire", 1),
        InputEvent::named(InputKind::Axis, "Horizontal", 0, -1.f),
        InputEvent(InputKind::ReleaseAll),
        InputEvent(InputKind::Look, 0, 0, 0, 371.f, -80.f),
        InputEvent(InputKind::Turn, 0, 0, 0, -12.0625f, 33.f),
        InputEvent::named(InputKind::Click, "Canvas/Pause Panel[2]/Resume"),
        InputEvent::named(InputKind::ScrollbarValue, "Canvas/List/Bar", 0, 0.75f),
        InputEvent(InputKind::AppPause, 0, 1),
        InputEvent(InputKind::LowMemory),
        InputEvent(InputKind::Screen, 16384, 120, 4096),
        InputEvent::named(InputKind::LoadScene, "Vize Vari"),
        InputEvent(InputKind::Seed, static_cast<int>(4294967295u)),
        InputEvent::named(InputKind::ConsoleLine, "set object.\"A B\".Transform.position \"(1, 2, 3)\""),
        InputEvent(InputKind::AdAnswer, 1),
        InputEvent(InputKind::ConsentAnswer),
    };
    // Counts the list against the enum, whose Count stands one above the number of kinds listed
    // here. A new kind without an entry above stops the test at this line.
    ASSERT_EQ(events.size(), static_cast<std::size_t>(InputKind::Count) - 1) << "a kind is missing here";
    const RecordingHeader h = sampleHeader();
    {
        // The block destroys the writer before the reader opens the same file.
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.open(file(), h, error)) << error;
        // Taps and scroll bars name their object by path, which the writer is given.
        for (const InputEvent& e : events) w.event(e, e.text);
        // A frame call closes off the events given since the previous one, so the whole list above
        // belongs to this single frame.
        w.frame(1.0 / 60, true, 800, 0xdeadbeef, false, 0);
        // No frame follows this event. It has to be kept with the closing record, where the end of
        // the test looks for it.
        w.event(InputEvent::named(InputKind::Button, "fire", 0));
        ASSERT_TRUE(w.close(1, 0xfeedfacecafef00dull, error)) << error;
    }
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.open(file(), error)) << error;
    const RecordingHeader& g = r.header();
    EXPECT_EQ(g.build, h.build);
    EXPECT_EQ(g.buildId, h.buildId);
    EXPECT_EQ(g.contentDigest, h.contentDigest);
    EXPECT_EQ(g.seed, h.seed);
    EXPECT_EQ(g.screenWidth, 2400);
    EXPECT_EQ(g.screenHeight, 1080);
    EXPECT_EQ(g.safeAreaInset, 96);
    EXPECT_EQ(g.platform, "desktop");
    EXPECT_EQ(g.deviceMemoryMB, 3000);
    EXPECT_EQ(g.sdkSettings, h.sdkSettings);
    EXPECT_TRUE(g.personAnswers);
    EXPECT_TRUE(g.deviceAudio);
    EXPECT_EQ(g.madeBy, "window");
    EXPECT_EQ(g.store, h.store);

    RecordedFrame f;
    // An ASSERT, because the checks below read the frame that this call fills in.
    ASSERT_EQ(r.next(f, error), RecordingReader::Next::Frame) << error;
    // Sizes are asserted first so that the loop cannot index past the events that were read.
    ASSERT_EQ(f.events.size(), events.size()) << names(f.events);
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_TRUE(sameEvent(f.events[i], events[i]))
            << describeInput(events[i]) << " read back as " << describeInput(f.events[i]);
    EXPECT_EQ(f.dt, 1.0 / 60);
    EXPECT_TRUE(f.hasAudio);
    EXPECT_EQ(f.audioClock, 800);
    EXPECT_TRUE(f.hasCheck);
    EXPECT_EQ(f.check, 0xdeadbeefu);
    EXPECT_FALSE(f.hasHash);
    // The same RecordedFrame is filled again. At the end it carries the total frame count, the
    // final hash and the events that came after the last frame.
    ASSERT_EQ(r.next(f, error), RecordingReader::Next::End) << error;
    EXPECT_EQ(f.frames, 1);
    EXPECT_EQ(f.hash, 0xfeedfacecafef00dull);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].text, "fire");
    EXPECT_EQ(f.events[0].b, 0);
}

TEST_F(RecordingFixture, FrameTimesAudioClockAndHashesReadBackExactly) {
    // Frame times as the console and the window make them: 1/60 s, whole
    // microseconds of wall time, and values that are neither.
    const double dts[] = {1.0 / 60, 1.0 / 60, 0.016667, 0.033334, 0.0001,
                          0.1,      1.0 / 30, 0.02,     10.0,     1.0 / 60};
    // The clock stands still in two places, as with 2048 twice, and jumps by 3072 from 2048 to
    // 5120. Neither a zero step nor an uneven one may be rounded to the usual 1024.
    const std::int64_t clocks[] = {0, 1024, 2048, 2048, 5120, 5120, 6144, 7168, 8192, 9216};
    RecordingHeader h = sampleHeader();
    std::string error;
    {
        RecordingWriter w;
        ASSERT_TRUE(w.open(file(), h, error)) << error;
        // The check differs from frame to frame, and a full hash comes only where i % 3 is 2,
        // which is frames 2, 5 and 8. A reader that kept a hash over from an earlier frame would
        // fail on the next one.
        for (int i = 0; i < 10; ++i)
            w.frame(dts[i], true, clocks[i], static_cast<std::uint32_t>(i * 7919), i % 3 == 2,
                    0x1000000000000000ull + static_cast<std::uint64_t>(i));
        ASSERT_TRUE(w.close(10, 42, error)) << error;
    }
    RecordingReader r;
    ASSERT_TRUE(r.open(file(), error)) << error;
    RecordedFrame f;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(r.next(f, error), RecordingReader::Next::Frame) << i << ": " << error;
        EXPECT_EQ(f.dt, dts[i]) << i;  // bit for bit: a replay feeds exactly these
        EXPECT_EQ(f.audioClock, clocks[i]) << i;
        EXPECT_EQ(f.check, static_cast<std::uint32_t>(i * 7919)) << i;
        EXPECT_EQ(f.hasHash, i % 3 == 2) << i;
        // The hash is looked at only where one was written; elsewhere the field has no promised
        // value.
        if (f.hasHash) {
            EXPECT_EQ(f.hash, 0x1000000000000000ull + static_cast<std::uint64_t>(i));
        }
        EXPECT_TRUE(f.events.empty());
    }
    ASSERT_EQ(r.next(f, error), RecordingReader::Next::End);
    // A frame with nothing new costs its flags and its check.
    const auto headerOnly = [&] {
        RecordingWriter w;
        EXPECT_TRUE(w.open(file("empty.vxr"), h, error));
        EXPECT_TRUE(w.close(0, 0, error));
        return fs::file_size(file("empty.vxr"));
    }();
    h.deviceAudio = false;
    RecordingWriter w;
    ASSERT_TRUE(w.open(file("still.vxr"), h, error));
    for (int i = 0; i < 100; ++i) w.frame(1.0 / 60, false, 0, 7, false, 0);
    ASSERT_TRUE(w.close(100, 0, error));
    // Five bytes for each of the 100 frames, one for the flags and four for the 32-bit check, or
    // 500 together. The unchanged 1/60 s step must cost nothing, even in the first frame.
    EXPECT_EQ(fs::file_size(file("still.vxr")) - headerOnly, 100u * 5);
}

// A later turn or mouse position replaces the one directly before it, which keeps the file small.
// Another input in between stops this, because that input has to meet the aim as it was at that
// moment.
TEST_F(RecordingFixture, MouseTurnsInOneFrameKeepTheLastButNotAcrossOtherInputs) {
    RecordingWriter w;
    std::string error;
    ASSERT_TRUE(w.open(file(), sampleHeader(), error)) << error;
    w.event(InputEvent(InputKind::Turn, 0, 0, 0, 1.f, 1.f));
    w.event(InputEvent(InputKind::Turn, 0, 0, 0, 2.f, 1.5f));
    w.event(InputEvent(InputKind::Turn, 0, 0, 0, 3.f, 2.f));
    // The shot separates the turns: the three before it shrink to the last, (3, 2), and the one
    // after it stays on its own.
    w.event(InputEvent::named(InputKind::Button, "fire", 1));
    w.event(InputEvent(InputKind::Turn, 0, 0, 0, 4.f, 2.f));
    w.event(InputEvent(InputKind::MousePosition, 0, 0, 0, 10.f, 10.f));
    w.event(InputEvent(InputKind::MousePosition, 0, 0, 0, 11.f, 12.f));
    w.frame(1.0 / 60, true, 0, 0, false, 0);
    // Touch moves add up their steps: each one stays.
    w.event(InputEvent(InputKind::TouchMove, 0, 0, 0, 1.f, 1.f));
    w.event(InputEvent(InputKind::TouchMove, 0, 0, 0, 2.f, 2.f));
    w.frame(1.0 / 60, true, 0, 0, false, 0);
    ASSERT_TRUE(w.close(2, 0, error));

    RecordingReader r;
    ASSERT_TRUE(r.open(file(), error)) << error;
    RecordedFrame f;
    ASSERT_EQ(r.next(f, error), RecordingReader::Next::Frame);
    // Seven events went in and four come out: the turn, the button, the later turn and the second
    // mouse position.
    ASSERT_EQ(f.events.size(), 4u) << names(f.events);
    EXPECT_TRUE(sameEvent(f.events[0], InputEvent(InputKind::Turn, 0, 0, 0, 3.f, 2.f))) << names(f.events);
    EXPECT_EQ(f.events[1].kind, InputKind::Button);
    EXPECT_TRUE(sameEvent(f.events[2], InputEvent(InputKind::Turn, 0, 0, 0, 4.f, 2.f)));
    EXPECT_TRUE(sameEvent(f.events[3], InputEvent(InputKind::MousePosition, 0, 0, 0, 11.f, 12.f)));
    ASSERT_EQ(r.next(f, error), RecordingReader::Next::Frame);
    EXPECT_EQ(f.events.size(), 2u) << names(f.events);
}

// Makes broken variants of one good file and expects the reader to refuse them when opening, with
// a message that tells the causes apart.
TEST_F(RecordingFixture, FilesThatCannotBePlayedAreRefusedWithTheReason) {
    std::string error;
    {
        RecordingWriter w;
        ASSERT_TRUE(w.open(file("good.vxr"), sampleHeader(), error));
        w.frame(1.0 / 60, true, 0, 0, false, 0);
        ASSERT_TRUE(w.close(1, 0, error));
    }
    const std::string good = vx::testing::readBytes(dir / "good.vxr");
    std::string otherFormat = good;
    // Offset 8 lies directly after the eight bytes of magic. The rest of the header stays whole,
    // so the message can still name the build that made the file.
    otherFormat[8] = 1;  // the format number follows the magic: an older build's
    std::string badHeader = good;
    // Turns "9.9.9" into "8.9.9". The header still parses, so only a comparison with what was
    // written can reveal the change.
    badHeader[good.find("9.9.9")] = '8';
    // A folder can exist under a recording's name, and it gets its own message instead of a
    // general failure to open.
    fs::create_directories(dir / "folder.vxr");
    struct Case {
        const char* name;
        std::string bytes;  // empty with `none`: no file at all
        bool none;
        const char* says;
    };
    // The 5-byte file ends inside the magic and is therefore not taken for a recording. The
    // 40-byte one has the magic but not the whole header, so it counts as a damaged recording.
    const Case cases[] = {
        {"empty.vxr", "", false, "is not a vantorax recording"},
        {"script.vxr", "boot\nrun 2\n", false, "is not a vantorax recording"},
        {"short.vxr", good.substr(0, 5), false, "is not a vantorax recording"},
        {"format1.vxr", otherFormat, false,
         "is a recording of format 1 (made by vantorax 9.9.9); this build (vantorax "},
        {"header.vxr", badHeader, false, "damaged recording (its header does not read back as written)"},
        {"cut-header.vxr", good.substr(0, 40), false, "damaged recording"},
        {"missing.vxr", "", true, "cannot open the recording"},
        {"folder.vxr", "", true, "is a folder, not a recording"},
    };
    for (const Case& c : cases) {
        if (!c.none) vx::testing::writeBytes(dir / c.name, c.bytes);
        RecordingReader r;
        EXPECT_FALSE(r.open(file(c.name), error)) << c.name;
        // The error string is shared by the cases. A refusal that left it unchanged would show the
        // previous case's text and fail here, unless both expect the same words.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(RecordingFixture, ACutFileReadsToItsLastWholeFrameAndADamagedOneSaysWhere) {
    std::string error;
    RecordingHeader h = sampleHeader();
    h.store.clear();
    std::size_t headerEnd = 0;
    {
        RecordingWriter w;
        ASSERT_TRUE(w.open(file("good.vxr"), h, error));
        // The size is read while the writer is still open, so the header must already be in the
        // file when open returns. From here on it marks where the first record starts.
        headerEnd = fs::file_size(file("good.vxr"));
        // Two events, a changing frame time, an uneven clock and one hash make records of
        // different shapes, so the cuts below fall inside many kinds of field.
        for (int i = 0; i < 5; ++i) {
            w.event(InputEvent::named(InputKind::ConsoleLine, "set LevelSelection.LoadLevel 3"));
            w.event(InputEvent(InputKind::UiTouchBegin, 1, 0, 0, 10.f, 20.f));
            w.frame(0.0125 * (i + 1), true, i * 999, 0, i == 3, 77);
        }
        ASSERT_TRUE(w.close(5, 0, error));
    }
    const std::string good = vx::testing::readBytes(dir / "good.vxr");
    // Every cut after the header plays the whole frames before it, never more, never a damage.
    int lastFrames = 0;
    // Starts with the bare header and adds one byte at a time, stopping just short of the whole
    // file, so the closing record is never complete.
    for (std::size_t n = headerEnd; n < good.size(); ++n) {
        vx::testing::writeBytes(dir / "cut.vxr", good.substr(0, n));
        RecordingReader r;
        ASSERT_TRUE(r.open(file("cut.vxr"), error)) << n << ": " << error;
        RecordedFrame f;
        int frames = 0;
        RecordingReader::Next next;
        while ((next = r.next(f, error)) == RecordingReader::Next::Frame) ++frames;
        // A missing or partial closing record must read as Cut. End would claim a complete
        // recording, and Damaged would blame bytes that are merely absent.
        ASSERT_EQ(next, RecordingReader::Next::Cut) << "cut at " << n << ": " << error;
        // A longer piece can never play fewer frames than a shorter one.
        EXPECT_GE(frames, lastFrames);
        EXPECT_LE(frames, 5);
        lastFrames = frames;
    }
    // The last cut lacks only one byte of the closing record, so the five frames before it are
    // whole and must play.
    EXPECT_EQ(lastFrames, 5);
    // A record of a kind no writer makes: damaged, at that record's byte.
    std::string odd = good;
    // Overwrites the first byte of the first record, which makes headerEnd the exact position that
    // the error has to name.
    odd[headerEnd] = 0x40;
    vx::testing::writeBytes(dir / "odd.vxr", odd);
    RecordingReader r;
    ASSERT_TRUE(r.open(file("odd.vxr"), error));
    RecordedFrame f;
    EXPECT_EQ(r.next(f, error), RecordingReader::Next::Damaged);
    EXPECT_EQ(error, "damaged at byte " + std::to_string(headerEnd) + " (an unknown record)");
    // Bytes after the closing record: damaged too, not ignored.
    vx::testing::writeBytes(dir / "tail.vxr", good + "x");
    RecordingReader t;
    ASSERT_TRUE(t.open(file("tail.vxr"), error));
    // Runs through the good frames to the first result that is not a frame; its error text is then
    // checked.
    while (t.next(f, error) == RecordingReader::Next::Frame) {
    }
    EXPECT_NE(error.find("bytes after the closing record"), std::string::npos) << error;
}

// ---- the input tap ------------------------------------------------------------------------

class TapProbe : public Component {
    VX_COMPONENT(TapProbe)
public:
    int taps = 0;
    // Game code writing inputs in its frame: the game's own doing, never an input.
    void update() override {
        // Runs in each frame, so any test that lists what was heard would show "probe" if inputs
        // made inside a frame were passed on.
        Engine::current().service<Input>().setButton("probe", true);
        if (Button* b = button.get()) b->click();
    }
    void Tapped() { ++taps; }
    Ref<Button> button;
};

VX_REFLECT(TapProbe) {
    VX_FIELD(taps);
    VX_OP(Tapped);
}

// The three rows and the two roots called HUD have names that alone do not identify them, which is
// what the path test needs.
void assembleTapScene(Engine& e) {
    e.createObject("Probe")->addComponent<TapProbe>();
    GameObject* hud = e.createObject("HUD");
    hud->addComponent<UIRect>();
    hud->addComponent<Canvas>();
    for (const char* name : {"Row", "Row", "Row"}) e.createObject(name, hud);
    GameObject* fire = e.createObject("Fire", hud);
    // Anchored at the middle and 200 by 100 in size, so that the touch at 640 360 lands on it.
    fire->addComponent<UIRect>()->place({0.5f, 0.5f}, {0.f, 0.f}, {200.f, 100.f});
    fire->addComponent<Image>();
    // The click action names its target as text, and the reflection entry above resolves it.
    fire->addComponent<Button>()->onClick.push_back({"TapProbe.Tapped", "", false, {}});
    e.createObject("HUD");  // a second root of the same name
}

// Keeps what the listener is told, in order, so that a test can compare the whole list as one
// string.
struct Heard : InputListener {
    std::vector<InputEvent> events;
    std::vector<std::string> texts;  // copies: the events' texts do not outlive the call
    void input(const InputEvent& e) override {
        events.push_back(e);
        // An event that carries an object is named by the object's path, worked out during the
        // call. Other events give their own text, which may be empty.
        texts.emplace_back(e.object ? objectPath(*e.object) : std::string(e.text));
    }
    std::string list() const {
        std::string s;
        // Kind, space, text and a semicolon. An event without text still gets its space, hence
        // "seed ; " in the expected lists.
        for (std::size_t i = 0; i < events.size(); ++i)
            s += std::string(inputKindName(events[i].kind)) + " " + texts[i] + "; ";
        return s;
    }
};

// Sets up a runtime with the small tap scene and a console, and listens to its inputs. The store
// stays in memory, so no saved file takes part.
struct TapFixture : ::testing::Test {
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<Console> console;
    Heard heard;
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        runtime = std::make_unique<GameRuntime>(o);
        runtime->engine().registerScene("TapScene", &assembleTapScene);
        console = std::make_unique<Console>(*runtime);
        // Set last, so that inputs made while building the runtime and the console are not in the
        // list.
        setInputListener(&heard);
    }
    void TearDown() override {
        // The listener is a global pointer to a member of this fixture, so it is cleared first.
        // The console refers to the runtime and has to go before it.
        setInputListener(nullptr);
        console.reset();
        runtime.reset();
    }
    Reply line(const std::string& text) { return console->execute(text, 1); }
};

// One input from outside can set off others within the engine. Recording the inner ones too would
// play them twice, once on their own and once as a result.
TEST_F(TapFixture, OnlyTheOutermostInputFromOutsideAFrameIsHeard) {
    ASSERT_EQ(line("boot").kind, Reply::Kind::Ok);
    // The load is heard; the probe's writes in the boot frame are not.
    ASSERT_EQ(heard.list(), "load TapScene; ");
    // Emptied between the steps so that a list shows only what the last commands caused.
    heard = {};

    // A UI touch moves the Input service's touch and taps the button: one input each.
    ASSERT_EQ(line("touch begin 640 360").kind, Reply::Kind::Ok);
    ASSERT_EQ(line("touch end").kind, Reply::Kind::Ok);
    EXPECT_EQ(heard.list(), "screen touch begin ; screen touch end ; ") << "the tap came through the touch";
    heard = {};
    // A press names the button by its path; a binding written by a command is heard as is.
    ASSERT_EQ(line("press object.Fire").kind, Reply::Kind::Ok);
    ASSERT_EQ(line("set TapProbe.taps 9").kind, Reply::Kind::Ok);
    EXPECT_EQ(line("set TapProbe.nothing 1").kind, Reply::Kind::Error);
    ASSERT_EQ(line("call TapProbe.Tapped").kind, Reply::Kind::Ok);
    ASSERT_EQ(line("seed 12").kind, Reply::Kind::Ok);
    ASSERT_EQ(line("frames 3").kind, Reply::Kind::Ok);
    // The refused line and "frames 3" are missing from the list, and so are the probe's writes
    // during those three frames. Only what a replay has to feed in again is heard.
    EXPECT_EQ(heard.list(),
              "tap HUD/Fire; console set TapProbe.taps 9; console call TapProbe.Tapped; seed ; ");
    // The seed is fourth, after the tap and two console lines. It travels in a signed field and is
    // turned back to unsigned for the comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(heard.events[3].a), 12u);
    heard = {};

    // The application's life and the device's memory, from the shell.
    runtime->engine().applicationPause(true);
    runtime->engine().applicationPause(true);  // a repeat changes nothing: not an input
    runtime->engine().applicationPause(false);
    runtime->engine().lowMemory();
    Input& in = runtime->engine().service<Input>();
    in.setMousePosition({3.f, 4.f});
    in.setMousePosition({3.f, 4.f});  // where it is already: nothing
    in.setKey(Key::Space, true);
    in.releaseAll();  // its touch ends and key releases are its own
    // Eight calls give six events: the repeated pause and the repeated mouse position changed
    // nothing and are left out.
    EXPECT_EQ(heard.list(), "application ; application ; low memory ; mouse at ; key ; release all ; ");
}

TEST_F(TapFixture, ObjectPathsCountSameNamedSiblingsAndRootsAndFindThemAgain) {
    ASSERT_EQ(line("boot").kind, Reply::Kind::Ok);
    Engine& e = runtime->engine();
    std::vector<GameObject*> rows, huds;
    // Gathered in the engine's own order, which the expected numbers below follow.
    for (GameObject* g : e.objects()) {
        if (g->name() == "Row") rows.push_back(g);
        if (g->name() == "HUD") huds.push_back(g);
    }
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(huds.size(), 2u);
    // The first of several same-named objects has no number. Counting starts at 0, so the third
    // row is Row[2] and the second root is HUD[1].
    EXPECT_EQ(objectPath(*rows[0]), "HUD/Row");
    EXPECT_EQ(objectPath(*rows[2]), "HUD/Row[2]");
    EXPECT_EQ(objectPath(*huds[1]), "HUD[1]");
    // Back and forth: the path made for an object has to find that very object, not another of the
    // same name.
    for (GameObject* g : {rows[0], rows[1], rows[2], huds[0], huds[1]})
        EXPECT_EQ(findObjectPath(e, objectPath(*g)), g) << objectPath(*g);
    // Row[3] and HUD[2] are one past the last. The others are an unknown name, a number that is
    // not one, a stray bracket, an empty step and an empty path. They must give null, not the
    // nearest match.
    for (const char* missing : {"HUD/Row[3]", "HUD[2]", "Nothing", "HUD/Row[x]", "HUD/Row]", "HUD//Row", ""})
        EXPECT_EQ(findObjectPath(e, missing), nullptr) << missing;
}

// ---- the real game, replayed ------------------------------------------------------------------

const std::string kHeadShot = std::string(VX_TESTS_DIR) + "/recordings/mode1_headshot.vxr";

// Plays the kept recording unchanged first, to learn its length and a good frame to disturb. Each
// later run changes one thing and must be told apart from the recording.
TEST(Replay, AKeptRecordingPlaysAgainToItsHashAndAChangedRuleShowsAtItsFrame) {
    log::setEcho(false);
    std::ostringstream out;
    ReplayOptions plain;
    plain.path = kHeadShot;
    plain.check = true;
    // On the way, the first frame after which the level's civilian has walked
    // two seconds: a frame where it is on its way.
    long long walking = 0;
    double walkedFor = 0.0;
    plain.beforeFrame = [&](GameRuntime& rt, long long frame) {
        GameObject* civilian = rt.engine().findAny("Civilian1_1");
        // The civilian exists only while its level is loaded, so in other frames there may be
        // nothing to look at.
        NavAgent* agent = civilian ? civilian->getComponent<NavAgent>() : nullptr;
        // The time is added last in the condition, so only frames in which the civilian really
        // moves count, at 1/60 s each. Two seconds make about 120 such frames, pauses between them
        // not included.
        if (walking == 0 && agent && glm::length(agent->velocity()) > 0.1f && (walkedFor += 1.0 / 60) > 2.0)
            walking = frame;
    };
    const ReplayResult ok = replay(plain, out);
    ASSERT_EQ(ok.outcome, ReplayResult::Outcome::Ok) << out.str();
    EXPECT_NE(out.str().find("replay ok: " + std::to_string(ok.frames) + " frames"), std::string::npos);
    EXPECT_NE(out.str().find("state.hash = " + hashText(ok.hash)), std::string::npos);
    // The later runs use this frame number. Left at zero, their changes would never be made.
    ASSERT_GT(walking, 0) << "the civilian never walked";

    // The same run with the civilians' walking speed raised at that frame.
    std::ostringstream changedOut;
    // Copies the recording's path and the check setting; only the callback is replaced.
    ReplayOptions changed = plain;
    changed.beforeFrame = [&](GameRuntime& rt, long long frame) {
        if (frame != walking) return;
        // Used without a null check because the first run saw the agent at this frame, and this
        // run is the same up to here.
        NavAgent* agent = rt.engine().findAny("Civilian1_1")->getComponent<NavAgent>();
        agent->setSpeed(agent->speed() * 1.25f);
    };
    const ReplayResult diverged = replay(changed, changedOut);
    EXPECT_EQ(diverged.outcome, ReplayResult::Outcome::Diverged) << changedOut.str();
    // The change is made before the frame runs, so that frame's own check is the first to differ.
    // One frame later would mean the speed is missing from what is checked.
    EXPECT_EQ(diverged.divergedAt, walking) << changedOut.str();
    EXPECT_EQ(diverged.exitCode(), 1);
    EXPECT_NE(changedOut.str().find("replay diverged at frame " + std::to_string(walking) + " ("),
              std::string::npos)
        << changedOut.str();
    // Frames count from 1, so the last good one is the frame just before the change.
    EXPECT_NE(changedOut.str().find("frames that matched the recording: 1 to " + std::to_string(walking - 1)),
              std::string::npos)
        << changedOut.str();

    // A counter or a saved value changed on purpose, nothing moved by it: found
    // at the frame it was changed before, as the speed was.
    struct Change {
        const char* what;
        long long at;
        const char* line;
    };
    // These leave positions alone, so only a check that also covers counters and saved values can
    // find them at once.
    const Change changes[] = {
        {"a kill counted more", walking, "set GameManager.EnemyKillcount 7"},
        {"a saved value written", ok.frames / 2, "set pref.int.TotalCurrency 123"},
    };
    for (const Change& c : changes) {
        std::ostringstream o;
        ReplayOptions r = plain;
        r.beforeFrame = [&](GameRuntime& rt, long long frame) {
            if (frame != c.at) return;
            // A console made just for this one line, on the runtime that the replay is driving.
            Console console(rt);
            const Reply reply = console.execute(c.line, 1);
            EXPECT_EQ(reply.kind, Reply::Kind::Ok) << c.what << ": " << reply.line;
        };
        const ReplayResult found = replay(r, o);
        EXPECT_EQ(found.outcome, ReplayResult::Outcome::Diverged) << c.what << ": " << o.str();
        EXPECT_EQ(found.divergedAt, c.at) << c.what << ": " << o.str();
    }

    // (The run comes back to the same end: the level is over and gone.) Without
    // the check, a difference that lasts is told by the end.
    std::ostringstream endOut;
    ReplayOptions lasting = plain;
    // Without the per-frame check the replay runs to its end and compares only the final hash.
    lasting.check = false;
    lasting.beforeFrame = [&](GameRuntime& rt, long long frame) {
        // Changed before the very last frame, so nothing that happens afterwards can undo it.
        if (frame != ok.frames) return;
        for (GameObject* g : rt.engine().objects())
            if (!g->isTemplate() && !g->parent()) {
                g->transform().localPosition = g->transform().localPosition.get() + glm::vec3(0.5f, 0.f, 0.f);
                break;
            }
    };
    const ReplayResult atEnd = replay(lasting, endOut);
    EXPECT_EQ(atEnd.outcome, ReplayResult::Outcome::Diverged) << endOut.str();
    // The full frame count shows that the run was not broken off when the difference arose.
    EXPECT_EQ(atEnd.frames, ok.frames);
    EXPECT_NE(endOut.str().find("replay diverged by the end: the final state differs from the recording's"),
              std::string::npos)
        << endOut.str();
    EXPECT_NE(endOut.str().find("--check finds the first frame"), std::string::npos) << endOut.str();
}

}  // namespace
