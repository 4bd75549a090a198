// The automation console in-process: a tiny test build (two scenes, a
// reflected probe component, buttons) driven line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/Compare.h"
#include "console/Console.h"
#include "console/ScriptLexer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"
#include "platform/sdk/AdsSdk.h"
#include "scenes/GameRuntime.h"

using namespace vx;
using namespace vx::console;

namespace {

// An element type for the list in ConsoleProbe. Read as a whole, such a list shows the names,
// "rifle|pistol"; an index and a field name reach one value.
struct ProbeSlot {
    VX_RECORD(ProbeSlot)
    std::string name;
    int ammo = 0;
};

// A component with one of everything the console reaches through reflection.
class ConsoleProbe : public Component {
    VX_COMPONENT(ConsoleProbe)
public:
    // The probe that woke last. A path starting with the type's name goes to this object, and the
    // tests reach it through probe().
    static inline Ref<ConsoleProbe> instance;
    // Counts how often a probe has woken. Being static it outlives scenes, which is how the tests
    // tell a scene reload from a reset of class-wide values.
    static inline int launches = 0;
    int count = 0;
    float speed = 1.5f;
    std::string label = "probe";
    bool flag = false;
    int countdown = 0;  // frames until flag turns true
    glm::vec3 target{1.f, 2.f, 3.f};
    std::vector<int> scores{3, 5, 8};
    std::vector<ProbeSlot> slots{{"rifle", 5}, {"pistol", 12}};
    Ref<GameObject> buddy;
    Ref<Text> caption;

    void awake() override {
        instance = this;
        ++launches;
    }
    void update() override {
        // Counts down one per frame and sets the flag at the step from 1 to 0. At 0 the first test
        // fails, so the counter neither goes below 0 nor sets the flag again: 10 turns it on at
        // the tenth update.
        if (countdown > 0 && --countdown == 0) flag = true;
    }
    void Add(int n) { count += n; }
    void Double() { count *= 2; }
    // The one operation here with a result, so that a call has something to print.
    int Twice(int n) { return n * 2; }
    // Takes null too, which a script uses to clear the reference.
    void Follow(GameObject* g) { buddy = g; }
    void Caption(Text* t) { caption = t; }
    // Only asks for the scene; the change comes at the end of a frame, and tests rely on the old
    // scene still being there right after the call.
    void GoToLevel() { Engine::current().loadScene("ProbeLevel"); }
    void SetSpeed(float v) { speed = v; }
};

// Gives the record's fields names at run time, so a path can end in slots[1].name.
VX_REFLECT_RECORD(ProbeSlot, ProbeSlot, "ProbeSlot") {
    VX_FIELD(name);
    VX_FIELD(ammo);
}

// C++ keeps no member names at run time, so paths find a field or operation by what is registered
// here. A member added to the class needs its line here before a script can reach it.
VX_REFLECT(ConsoleProbe) {
    VX_STATIC(instance);
    VX_STATIC(launches);
    VX_FIELD(count);
    VX_FIELD(speed);
    VX_FIELD(label);
    VX_FIELD(flag);
    VX_FIELD(countdown);
    VX_FIELD(target);
    VX_FIELD(scores);
    VX_FIELD(slots);
    VX_FIELD(buddy);
    VX_FIELD(caption);
    VX_OP(Add);
    VX_OP(Double);
    VX_OP(Twice);
    VX_OP(Follow);
    VX_OP(Caption);
    VX_OP(GoToLevel);
    VX_OP(SetSpeed);
}

// A type without a registered instance: the console takes the first live one.
class ConsoleCrate : public Component {
    VX_COMPONENT(ConsoleCrate)
public:
    int weight = 0;
};

VX_REFLECT(ConsoleCrate) {
    VX_FIELD(weight);
}

// Makes a button without giving it a place on the screen; the tests reach these by name with
// press.
Button* addButton(Engine& e, const char* name, GameObject* parent = nullptr) {
    auto* b = e.createObject(name, parent)->addComponent<Button>();
    return b;
}

// The scene behind most tests below. Names, child order and numbers here are expected values
// there, so a change in one place calls for one in the other.
void assembleBoot(Engine& e) {
    GameObject* probe = e.createObject("Probe");
    probe->tag = "Player";
    probe->setLayer(8);
    probe->transform().localPosition = {4.f, 5.f, 6.f};
    probe->addComponent<ConsoleProbe>();
    probe->addComponent<Text>()->text = "hello";

    // Bindings run in order: (0 + 2) * 2 = 4, never 0 * 2 + 2.
    Button* play = addButton(e, "PlayButton");
    // Each binding names an operation and its argument as text; the true says that this argument
    // is to be used.
    play->onClick.push_back({"ConsoleProbe.Add", "2", true, {}});
    play->onClick.push_back({"ConsoleProbe.Double", "", false, {}});

    GameObject* menu = e.createObject("Menu");
    // Its own flag stays on while its parent Menu is off, so activeSelf reads true and active
    // reads false until a test opens the menu.
    addButton(e, "HiddenButton", menu)->onClick.push_back({"ConsoleProbe.Add", "100", true, {}});
    menu->setActive(false);
    // This button and the next are refused for different reasons, one not interactable and the
    // other a disabled component, and the error texts must tell them apart.
    addButton(e, "LockedButton")->interactable = false;
    addButton(e, "OffButton")->setEnabled(false);
    addButton(e, "LevelButton")->onClick.push_back({"ConsoleProbe.GoToLevel", "", false, {}});

    GameObject* panel = e.createObject("Panel");
    e.createObject("First", panel);
    e.createObject("Second", panel);
    // A dot inside a name, to check that a path does not simply split there:
    // object.Dotted.Name.active must find this object.
    e.createObject("Dotted.Name");

    // A HUD canvas for touches: a 200 x 100 button in the middle of the screen.
    GameObject* hud = e.createObject("HUD");
    hud->addComponent<UIRect>();
    hud->addComponent<Canvas>();
    GameObject* fire = e.createObject("FireButton", hud);
    // The tests tap at 640, 360, the middle of the default 1280 x 720 screen, which is where this
    // rectangle is centred.
    fire->addComponent<UIRect>()->place({0.5f, 0.5f}, {0.f, 0.f}, {200.f, 100.f});
    fire->addComponent<Image>();
    fire->addComponent<Button>()->onClick.push_back({"ConsoleProbe.Add", "1", true, {}});
    GameObject* volume = e.createObject("Volume", hud);
    volume->addComponent<UIRect>()->place({0.f, 0.f}, {100.f, 50.f}, {10.f, 10.f});
    // Has no argument of its own: the slider's new value is passed on, so moving it to 0.75 sets
    // the probe's speed to 0.75.
    volume->addComponent<Slider>()->onValueChanged.push_back({"ConsoleProbe.SetSpeed", "", false, {}});
    probe->addComponent<Animator>();

    // Two crates with different weights: ConsoleCrate.weight must read 7 from the first, while
    // CrateB's 9 is reached through its object.
    e.createObject("CrateA")->addComponent<ConsoleCrate>()->weight = 7;
    e.createObject("CrateB")->addComponent<ConsoleCrate>()->weight = 9;
}

// Holds a single object and no probe, enough to tell by name that the scene has changed.
void assembleLevel(Engine& e) {
    e.createObject("LevelRoot");
}

// Builds a fresh runtime and console for each test and drives them one command at a time. line()
// gives the raw reply, ok() and value() also check its kind, and script() runs a whole text.
struct ConsoleFixture : ::testing::Test {
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<Console> console;
    int lineNo = 0;

    void SetUp() override {
        log::setEcho(false);
        registerTypes<ConsoleProbe, ConsoleCrate>();  // scripts name them before any exists
        // These statics outlive the runtime of the test before, so they are put back by hand;
        // otherwise the launch counts would depend on the order of the tests.
        ConsoleProbe::launches = 0;
        ConsoleProbe::instance = nullptr;
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        runtime = std::make_unique<GameRuntime>(o);
        // Registered before a command runs; boot then ends up in ProbeBoot, the first of the two.
        runtime->engine().registerScene("ProbeBoot", &assembleBoot);
        runtime->engine().registerScene("ProbeLevel", &assembleLevel);
        console = std::make_unique<Console>(*runtime);
    }
    void TearDown() override {
        // The console was built on the runtime, so it has to go first.
        console.reset();
        runtime.reset();
    }
    Reply line(const std::string& text) { return console->execute(text, ++lineNo); }
    // Runs a line that must succeed, and returns what it printed (empty for ok).
    std::string ok(const std::string& text) {
        // A failed expectation or an error fails the test but does not end it, and the reply's
        // text is returned either way.
        Reply r = line(text);
        EXPECT_TRUE(r.kind == Reply::Kind::Ok || r.kind == Reply::Kind::Value || r.kind == Reply::Kind::Pass)
            << text << " -> " << r.line;
        return r.line;
    }
    // Runs a get and cuts off the "path = " in front, so "ConsoleProbe.count = 0" gives "0". A
    // reply without that start is returned whole, which makes the mismatch readable in the
    // failure.
    std::string value(const std::string& path) {
        Reply r = line("get " + path);
        EXPECT_EQ(r.kind, Reply::Kind::Value) << path << " -> " << r.line;
        const std::string prefix = path + " = ";
        return r.line.rfind(prefix, 0) == 0 ? r.line.substr(prefix.size()) : r.line;
    }
    // Needs a booted scene: before the first probe wakes there is nothing to refer to.
    ConsoleProbe& probe() { return *ConsoleProbe::instance.get(); }
    // Runs a text as a script file would run and returns the whole output; the exit code comes
    // back through the second parameter.
    std::string script(const std::string& text, int& code) {
        std::istringstream in(text);
        std::ostringstream out;
        code = console->runScript(in, out);
        return out.str();
    }
};

// ---- lexer and comparisons ---------------------------------------------------------

TEST(ConsoleLexer, SplitsQuotesEscapesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // In quotes a backslash escapes a quote or another backslash and is otherwise kept, so
    // "C:\dir" stays as it is. A # starts a comment outside quotes but is plain text inside them.
    // Empty quotes give one empty token, while an empty line gives none.
    const Case cases[] = {
        {"get GameManager.x", {"get", "GameManager.x"}},
        {"  set\ta  \"b c\"  ", {"set", "a", "b c"}},
        {R"(set x "say \"hi\" \\ now")", {"set", "x", R"(say "hi" \ now)"}},
        {R"(set x "C:\dir")", {"set", "x", R"(C:\dir)"}},
        {"expect a == 5 # trailing note", {"expect", "a", "==", "5"}},
        {"expect a == \"#5\"", {"expect", "a", "==", "#5"}},
        {"# only a comment", {}},
        {"", {}},
        {"set x \"\"", {"set", "x", ""}},
    };
    for (const Case& c : cases) {
        std::vector<Token> out;
        std::string error;
        ASSERT_TRUE(tokenize(c.line, out, error)) << c.line << ": " << error;
        std::vector<std::string> texts;
        // Compares just the texts of the tokens, so whatever else a token carries is not pinned by
        // this table.
        for (auto& t : out) texts.push_back(t.text);
        EXPECT_EQ(texts, c.tokens) << c.line;
    }
}

TEST(ConsoleLexer, RejectsBrokenQuotes) {
    // The four ways a quote can go wrong: not closed, closed by an escaped quote that does not
    // count, followed directly by more text, and opened in the middle of a bare token.
    const std::pair<const char*, const char*> cases[] = {
        {"get \"abc", "unterminated quote"},
        {R"(set x "ends in escape\")", "unterminated quote"},
        {"set x \"a\"b", "after the closing quote"},
        {"set x ab\"c\"", "quote inside the token"},
    };
    for (auto& [line, why] : cases) {
        std::vector<Token> out;
        std::string error;
        EXPECT_FALSE(tokenize(line, out, error)) << line;
        EXPECT_NE(error.find(why), std::string::npos) << line << ": " << error;
    }
}

TEST(ConsoleCompare, NumbersAsNumbersTheRestAsText) {
    struct Case {
        const char* actual;
        const char* op;
        const char* expected;
        bool holds;
    };
    // Two numbers compare by value, so 10 is greater than 9 although it sorts first as text, and 5
    // equals 5.0. true and false match 1 and 0, other text is case-sensitive, and NaN equals
    // nothing, itself included. Vectors compare part by part. The ~= rows put the default
    // tolerance between 0.0005 and 0.002.
    const Case cases[] = {
        {"5", "==", "5.0", true},
        {"5", "!=", "5.0", false},
        {"0.1", "==", "0.1", true},
        {"10", ">", "9", true},
        {"10", "<", "9", false},
        {"abc", "<", "abd", true},
        {"9", ">=", "9", true},
        {"9", "<=", "8.5", false},
        {"Main", "==", "main", false},
        {"true", "==", "1", true},
        {"false", "==", "0", true},
        {"true", "==", "true", true},
        {"1.0005", "~=", "1", true},
        {"1.002", "~=", "1", false},
        {"NaN", "==", "NaN", false},
        {"(1, 2, 3)", "==", "(1.0, 2, 3)", true},
        {"(1, 2, 3)", "!=", "(1, 2, 4)", true},
        {"(1, 2, 3)", "~=", "(1.0004, 2, 3)", true},
        {"(1, 2, 3)", "~=", "(1, 2.5, 3)", false},
        {"Sniper One", "contains", "per O", true},
        {"Sniper", "!contains", "Ghost", true},
        {"", "==", "", true},
    };
    for (const Case& c : cases) {
        // Holds no value until the parse succeeds, which is why the next check is a fatal one.
        CompareOp op;
        ASSERT_TRUE(parseCompareOp(c.op, op)) << c.op;
        EXPECT_EQ(compareValues(textReading(c.actual), op, c.expected, kDefaultTolerance), c.holds)
            << c.actual << " " << c.op << " " << c.expected;
    }
    CompareOp op;
    ASSERT_TRUE(parseCompareOp("~=", op));
    // A tolerance given by the caller replaces the default: 1.4 is 0.4 away from 1, within 0.5.
    EXPECT_TRUE(compareValues(textReading("1.4"), op, "1", 0.5));
}

// For a list, contains asks for a whole element: "rect" is part of "rect-top" but not an element
// itself. Elements still compare as numbers where they can, so "5.0" finds "5". On plain text the
// same operator looks for a part, as "per O" in "Sniper One".
TEST(ConsoleCompare, ListsContainWholeElements) {
    const Reading list = listReading({"rect-top", "5", "top-standard"});
    CompareOp contains, lacks;
    ASSERT_TRUE(parseCompareOp("contains", contains));
    ASSERT_TRUE(parseCompareOp("!contains", lacks));
    EXPECT_TRUE(compareValues(list, contains, "top-standard", 0));
    EXPECT_TRUE(compareValues(list, contains, "5.0", 0));
    EXPECT_FALSE(compareValues(list, contains, "rect", 0));
    EXPECT_TRUE(compareValues(list, lacks, "rect", 0));
    EXPECT_EQ(list.text, "rect-top|5|top-standard");
}

// ---- paths ---------------------------------------------------------------------------

TEST_F(ConsoleFixture, PathsReachFieldsStaticsListsObjectsAndComponents) {
    ok("boot");
    // The ways a path can go: from a type's name to its instance, through a component to another
    // one on the same object (ConsoleProbe.Text), into one axis of a vector, into a list by index
    // or count, and down the children of an object. An object read as a value gives its name, an
    // empty reference gives null.
    const std::pair<const char*, const char*> cases[] = {
        {"ConsoleProbe.count", "0"},
        {"ConsoleProbe.speed", "1.5"},
        {"ConsoleProbe.label", "probe"},
        {"ConsoleProbe.flag", "false"},
        {"ConsoleProbe.launches", "1"},
        {"ConsoleProbe.instance", "Probe"},
        {"ConsoleProbe.target", "(1, 2, 3)"},
        {"ConsoleProbe.target.y", "2"},
        {"ConsoleProbe.scores", "3|5|8"},
        {"ConsoleProbe.scores.count", "3"},
        {"ConsoleProbe.scores[2]", "8"},
        {"ConsoleProbe.slots[1].name", "pistol"},
        {"ConsoleProbe.slots[0].ammo", "5"},
        {"ConsoleProbe.slots", "rifle|pistol"},
        {"ConsoleProbe.buddy", "null"},
        {"ConsoleProbe.enabled", "true"},
        {"ConsoleProbe.object", "Probe"},
        {"ConsoleProbe.object.tag", "Player"},
        {"ConsoleProbe.Text.text", "hello"},
        {"ConsoleCrate.weight", "7"},
        {"object.CrateB.ConsoleCrate.weight", "9"},
        {"object.Probe.active", "true"},
        {"object.Probe.name", "Probe"},
        {"object.Probe.layer", "8"},
        {"object.Probe.position", "(4, 5, 6)"},
        {"object.Probe.Transform.position", "(4, 5, 6)"},
        {"object.Probe.position.y", "5"},
        {"object.Probe.Transform.position.z", "6"},
        {"object.Probe.Transform.localScale.x", "1"},
        {"object.Probe.Text.text", "hello"},
        {"object.HiddenButton.active", "false"},
        {"object.HiddenButton.activeSelf", "true"},
        {"object.Menu.activeSelf", "false"},
        {"object.Panel.childCount", "2"},
        {"object.Panel.child[1].name", "Second"},
        {"object.Panel.child[0]", "First"},
        {"object.Dotted.Name.active", "true"},
        {"object.PlayButton.Button.interactable", "true"},
        {"object.PlayButton.Button.onClick[0].target", "ConsoleProbe.Add"},
        {"scene.active", "ProbeBoot"},
        {"scene.loading", "false"},
    };
    for (auto& [path, expected] : cases) EXPECT_EQ(value(path), expected) << path;
}

// Writes through paths first and then mostly checks the C++ objects themselves, so that an error
// shared by reading and writing cannot hide.
TEST_F(ConsoleFixture, SetWritesFieldsStaticsReferencesAndBuiltins) {
    ok("boot");
    ok("set ConsoleProbe.count 41");
    ok("set ConsoleProbe.speed 2.25");
    ok("set ConsoleProbe.label \"two words\"");
    ok("set ConsoleProbe.target.z 9");
    ok("set ConsoleProbe.scores[1] 50");
    ok("set ConsoleProbe.slots[0].ammo 3");
    ok("set ConsoleProbe.launches 10");
    // A reference is set by giving the path of an object: child[1] of Panel is "Second".
    ok("set ConsoleProbe.buddy object.Panel.child[1]");
    // The field wants a Text but the path names an object, so the Text on that object has to be
    // found.
    ok("set ConsoleProbe.caption object.Probe");
    // Quoted, because the spaces would otherwise split the vector into three arguments.
    ok("set object.Probe.position \"(1, 2, 3)\"");
    ok("set object.Probe.tag Enemy");
    // Writing one axis must leave the other two alone: (1, 2, 3) becomes (8, 2, 3).
    ok("set object.Probe.Transform.position.x 8");
    EXPECT_EQ(value("object.Probe.position"), "(8, 2, 3)");
    ok("set object.Menu.active true");
    // A disabled probe can still be reached by its type's name: the writes to buddy and count
    // further down go through it.
    ok("set ConsoleProbe.enabled false");
    // Stays valid to the end of the test because no scene is loaded after this.
    ConsoleProbe& p = probe();
    EXPECT_EQ(p.count, 41);
    EXPECT_FLOAT_EQ(p.speed, 2.25f);
    EXPECT_EQ(p.label, "two words");
    EXPECT_EQ(p.target.z, 9.f);
    EXPECT_EQ(p.scores[1], 50);
    EXPECT_EQ(p.slots[0].ammo, 3);
    EXPECT_EQ(ConsoleProbe::launches, 10);
    // Fatal, as the next check follows the reference.
    ASSERT_TRUE(p.buddy);
    EXPECT_EQ(p.buddy->name(), "Second");
    ASSERT_TRUE(p.caption);
    EXPECT_EQ(p.caption->text, "hello");
    EXPECT_EQ(p.gameObject().tag, "Enemy");
    EXPECT_EQ(value("object.HiddenButton.active"), "true");
    EXPECT_FALSE(p.enabled());
    ok("set ConsoleProbe.buddy null");
    EXPECT_FALSE(p.buddy);
    // A value may be another path's current value.
    ok("set ConsoleProbe.count {ConsoleProbe.scores.count}");
    // The braces were replaced by the current value of the path inside them, the 3 elements of
    // scores.
    EXPECT_EQ(p.count, 3);
}

// The physics world looks again only at colliders whose settings changed: a
// setting written through a path, whole or one axis of it, is seen at the
// next step as one assigned in code is.
TEST_F(ConsoleFixture, ColliderSettingsSetThroughPathsReachThePhysics) {
    ok("boot");
    runtime->engine().createObject("Wall")->addComponent<BoxCollider>();  // 1 m cube at the origin
    PhysicsWorld& world = PhysicsWorld::get();
    // Runs frames so that the physics takes a step after the change, then sends a ray straight
    // down from a height of 10 at the given x.
    auto blocksAt = [&](float x) {
        runtime->frame();
        runtime->frame();
        RaycastHit hit;
        return world.raycast({x, 10.f, 0.f}, {0.f, -1.f, 0.f}, hit);
    };
    struct Step {
        const char* line;
        bool blocks;  // whether a ray down at x = 2 meets the wall afterwards
    };
    // The cube spans -0.5 to 0.5, so a ray at x = 2 misses it. A size of 6 along x spans -3 to 3
    // and is hit; back at 1 it misses. A centre at x = 2 spans 1.5 to 2.5 and is hit; back at 0 it
    // misses. Each change must undo the one before, so a stale shape would show up.
    const Step steps[] = {
        {"", false},
        {"set object.Wall.BoxCollider.size.x 6", true},
        {"set object.Wall.BoxCollider.size \"(1, 1, 1)\"", false},
        {"set object.Wall.BoxCollider.center.x 2", true},
        {"set object.Wall.BoxCollider.center \"(0, 0, 0)\"", false},
    };
    for (const Step& s : steps) {
        // The first row has no command: it measures the wall as it was made.
        if (*s.line) ok(s.line);
        EXPECT_EQ(blocksAt(2.f), s.blocks) << "after '" << s.line << "'";
    }
}

// Runs without a boot on purpose, since the platform and the memory size can no longer be set
// after one.
TEST_F(ConsoleFixture, DeviceRootsReadAndWrite) {
    ok("set pref.int.TotalCurrency 1000");
    ok("set pref.float.volume 0.25");
    ok("set pref.string.name \"Sniper One\"");
    EXPECT_EQ(runtime->prefs().getInt("TotalCurrency"), 1000);
    EXPECT_EQ(value("pref.float.volume"), "0.25");
    EXPECT_EQ(value("pref.string.name"), "Sniper One");
    EXPECT_EQ(value("pref.has.name"), "true");
    // Setting has to false removes the key itself, whatever type it was saved as.
    ok("set pref.has.name false");
    EXPECT_FALSE(runtime->prefs().hasKey("name"));
    // All that follows pref.int. is the key, dots included, and a key that was not saved reads as
    // 0.
    EXPECT_EQ(value("pref.int.never.saved"), "0");

    ok("set os.platform desktop");
    ok("set quality.memoryMB 3000");
    EXPECT_EQ(app().platform, "desktop");
    EXPECT_EQ(app().deviceMemoryMB, 3000);
    EXPECT_EQ(value("quality.shadows"), "true");
    EXPECT_EQ(value("quality.textureLimit"), "0");
    EXPECT_EQ(value("screen.width"), "1280");
    EXPECT_EQ(value("screen.height"), "720");

    // Lists kept outside the scene follow the same rules as lists in components: joined with |
    // when read whole, with a count and an index.
    app().openURL("https://example.com/a");
    app().openURL("https://example.com/b");
    EXPECT_EQ(value("os.urls"), "https://example.com/a|https://example.com/b");
    EXPECT_EQ(value("os.urls.count"), "2");
    EXPECT_EQ(value("os.urls[1]"), "https://example.com/b");
    EXPECT_EQ(value("os.quit"), "false");
    log::error("boom");
    EXPECT_EQ(value("log.error"), "boom");
    ok("expect log.error contains boom");

    // Frames of 0.02 s at half speed advance the game by 0.01 s each, so ten of them bring
    // time.now to 0.1 while the unscaled delta stays 0.02.
    ok("dt 0.02");
    ok("set time.scale 0.5");
    ok("frames 10");
    EXPECT_EQ(value("time.delta"), "0.01");
    EXPECT_EQ(value("time.unscaledDelta"), "0.02");
    // Ten additions of a rounded 0.01 need not give exactly 0.1, so the check carries a tolerance
    // of its own, much tighter than the default.
    ok("expect time.now ~= 0.1 0.000001");
    ok("set time.fixed 0.01");
    EXPECT_FLOAT_EQ(runtime->engine().clock().fixedDelta, 0.01f);
}

// The simulated services can be read and set before a scene exists. A word that is not one of the
// accepted answers, such as "sometimes", must be refused, not stored.
TEST_F(ConsoleFixture, TheSimulatedSdksAnswerThroughTheirRoots) {
    EXPECT_EQ(value("analytics.log"), "");
    EXPECT_EQ(value("analytics.count.level_start"), "0");
    EXPECT_EQ(value("toasts.count"), "0");
    EXPECT_EQ(value("sdk.primary.init"), "ok");
    ok("set sdk.primary.fill.rewarded false");
    EXPECT_EQ(value("sdk.primary.fill.rewarded"), "false");
    Reply r = line("set sdk.primary.user sometimes");
    EXPECT_EQ(r.kind, Reply::Kind::Error) << r.line;
    r = line("get sdk.nonsense");
    EXPECT_EQ(r.kind, Reply::Kind::Error) << r.line;
}

TEST_F(ConsoleFixture, ReportsAreReadOnlyPathsUnderTheirRoot) {
    int reads = 0;
    // The report is a function, not a stored value. Its counter rises with each call, which makes
    // visible that two gets call it twice.
    runtime->addReport("probe.state", [&reads] { return "reading " + std::to_string(++reads); });
    runtime->addReport("probe.reason", [] { return std::string("NONE"); });
    EXPECT_EQ(value("probe.state"), "reading 1");
    EXPECT_EQ(value("probe.state"), "reading 2") << "read again on every get";
    ok("expect probe.reason == NONE");
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"get probe.colour", "unknown probe value 'colour' (state, reason)"},
        {"get probe", "unknown probe value '' (state, reason)"},
        {"set probe.state playing", "read-only"},
        {"get probeX.state", "unknown path root 'probeX'"},
    };
    // An unknown value is answered with the names that do exist. The last case checks that a root
    // must match as a whole: probeX is not probe with something after it.
    for (const Case& c : cases) {
        const Reply r = line(c.line);
        EXPECT_EQ(r.kind, Reply::Kind::Error) << c.line;
        EXPECT_NE(r.line.find(c.reason), std::string::npos) << c.line << " -> " << r.line;
    }
}

TEST_F(ConsoleFixture, BannerRectsFollowTheBannersAndTheScreen) {
    auto top = sdk::ads().createBanner("unit", sdk::AdSize::banner(), sdk::AdPosition::Top);
    auto rect = sdk::ads().createBanner("unit", sdk::AdSize::mediumRectangle(), sdk::AdPosition::BottomLeft);
    // Listed in the order of creation, a rule the indices below depend on.
    EXPECT_EQ(value("sdk.primary.banners"), "top-standard|rect");
    // A rectangle is x, y, width and height in pixels, with y counted from the bottom. On 1280 x
    // 720 the 320 x 50 banner is scaled by 1.5 to 480 x 75; centred at the top it starts at (1280
    // - 480) / 2 = 400 and 720 - 75 = 645. The 300 x 250 one becomes 450 x 375 in the corner.
    EXPECT_EQ(value("sdk.primary.bannerRects"), "(400, 645, 480, 75)|(0, 0, 450, 375)");
    EXPECT_EQ(value("sdk.primary.bannerRects.count"), "2");
    EXPECT_EQ(value("sdk.primary.bannerRects[1]"), "(0, 0, 450, 375)");
    app().screenWidth = 2400;
    app().screenHeight = 1080;
    // The rectangles are worked out at each read, so the new screen size shows without making the
    // banner again. The scale is now 1080 / 480 = 2.25, which gives 720 x 112.5.
    EXPECT_EQ(value("sdk.primary.bannerRects[0]"), "(840, 967.5, 720, 112.5)");
    // An adaptive banner spans the screen.
    auto wide = sdk::ads().createBanner(
        "unit", sdk::AdSize::currentOrientationAnchoredAdaptive(sdk::AdSize::kFullWidth),
        sdk::AdPosition::Bottom);
    EXPECT_EQ(value("sdk.primary.bannerRects[2]"), "(0, 0, 2400, 202.5)");
    // A 4:3 tablet: the banner keeps its share of the game's UI (which fits the width there).
    app().screenWidth = 2048;
    app().screenHeight = 1536;
    // Here the scale follows the width: 480 of 1280 is a share of 0.375, and 0.375 of 2048 is 768.
    // By height the banner would have been 1024 wide. The last digits of the height are float
    // rounding in the printed text.
    EXPECT_EQ(value("sdk.primary.bannerRects[0]"), "(640, 1416, 768, 120.00001)");
    // Takes the first of three away, so two are left and the others move up by one index.
    top->destroy();
    EXPECT_EQ(value("sdk.primary.bannerRects.count"), "2");
    rect->destroy();
    wide->destroy();
    EXPECT_EQ(value("sdk.primary.bannerRects"), "");
}

// ---- commands --------------------------------------------------------------------------

TEST_F(ConsoleFixture, PressRunsTheBoundOperationsInOrder) {
    ok("boot");
    ok("press object.PlayButton");
    EXPECT_EQ(probe().count, 4);
    // press refuses a button that is not active in the hierarchy, so its menu is opened first;
    // then 4 + 100 makes 104.
    ok("set object.Menu.active true");
    ok("press object.HiddenButton");
    EXPECT_EQ(probe().count, 104);
    // A press that loads a scene takes effect at the end of the next frame, as a tap does.
    ok("press object.LevelButton");
    // The scene was only asked for; without a frame in between the old one is still active.
    EXPECT_EQ(value("scene.active"), "ProbeBoot");
    ok("frames 1");
    EXPECT_EQ(value("scene.active"), "ProbeLevel");
}

// Works on engine components in place of the probe's own fields: touches go to the HUD button by
// position, and values set through paths must have the same effects as changes made in play.
TEST_F(ConsoleFixture, EngineComponentsAndTouchesGoThroughTheEngine) {
    ok("boot");
    // A tap in the middle of the screen lands on the HUD button.
    ok("touch begin 640 360");
    // Takes no position: the touch ends where it was last put, which the next case uses to let go
    // off the button.
    ok("touch end");
    EXPECT_EQ(probe().count, 1);
    // Pressed on the button, released off it: no click.
    ok("touch begin 640 360");
    ok("touch move 10 10");
    ok("touch end");
    EXPECT_EQ(probe().count, 1);

    ok("set object.Volume.Slider.value 0.75");
    // Setting the slider by path must run its binding too; the new value arrives at SetSpeed and
    // replaces the 1.5 the probe started with.
    EXPECT_FLOAT_EQ(probe().speed, 0.75f);
    EXPECT_EQ(value("object.Volume.Slider.value"), "0.75");
    ok("set object.FireButton.Image.fillAmount 0.5");
    EXPECT_EQ(value("object.FireButton.Image.fillAmount"), "0.5");

    // The parameter's name is part of the path, and setting it for the first time is enough to
    // read it back.
    ok("set object.Probe.Animator.bool.Walk true");
    EXPECT_EQ(value("object.Probe.Animator.bool.Walk"), "true");
    // Two triggers are set without a frame in between, so both can be read back in the order they
    // were set.
    ok("call object.Probe.Animator.setTrigger Fire");
    ok("call object.Probe.Animator.setTrigger Reload");
    EXPECT_EQ(value("object.Probe.Animator.triggers"), "Fire|Reload");
    EXPECT_EQ(value("object.Probe.Animator.triggers.count"), "2");
    EXPECT_EQ(value("object.Probe.Animator.triggers[1]"), "Reload");
    ok("expect object.Probe.Animator.triggers contains Reload");
    // The triggers are a list, so contains wants a whole name; "Rel" is just the start of "Reload"
    // and must fail.
    EXPECT_EQ(line("expect object.Probe.Animator.triggers contains Rel").kind, Reply::Kind::Fail);
}

TEST_F(ConsoleFixture, SeedRestartsTheGamesRandomSequence) {
    ok("seed 77");
    // Draws the first number after seeding. This moves the sequence on, so getting the same number
    // again below proves that seed starts it over.
    const std::uint32_t first = vx::random().next();
    // A separate generator with the same seed shows that the command seeds with the number as
    // given.
    Random fresh(77);
    EXPECT_EQ(first, fresh.next());
    ok("seed 77");
    EXPECT_EQ(vx::random().next(), first);
}

TEST_F(ConsoleFixture, CallParsesArgumentsAndPrintsResults) {
    ok("boot");
    ok("call ConsoleProbe.Add 5");
    EXPECT_EQ(probe().count, 5);
    EXPECT_EQ(ok("call ConsoleProbe.Twice 7"), "ConsoleProbe.Twice = 14");
    // The operation is found on a component of the object without naming that component, and the
    // braces pass the current count of 5, so the result is 10.
    EXPECT_EQ(ok("call object.Probe.Twice {ConsoleProbe.count}"), "object.Probe.Twice = 10");
    ok("call object.Probe.ConsoleProbe.Follow object.Panel.child[0]");
    EXPECT_EQ(value("ConsoleProbe.buddy"), "First");
    ok("call ConsoleProbe.Follow null");
    EXPECT_EQ(value("ConsoleProbe.buddy"), "null");
    ok("call ConsoleProbe.Caption object.Probe");
    EXPECT_EQ(value("ConsoleProbe.caption.text"), "hello");
    // Engine components' operations are reached the same way.
    ok("call object.PlayButton.Button.click");
    // The click runs both bindings of the button on the count of 5: (5 + 2) * 2 = 14.
    EXPECT_EQ(probe().count, 14);
}

// The first boot makes launches 1, the script sets it to 5, and the second boot wakes a new probe,
// which makes 6. A reset of the statics on boot would have given 1.
TEST_F(ConsoleFixture, BootTwiceReloadsWithoutResettingClassWideValues) {
    ok("boot");
    ok("set ConsoleProbe.launches 5");
    ok("load ProbeLevel");
    EXPECT_EQ(value("scene.active"), "ProbeLevel");
    EXPECT_EQ(runtime->engine().frameCount(), 2);  // each load runs one frame
    ok("boot");
    EXPECT_EQ(value("scene.active"), "ProbeBoot");
    EXPECT_EQ(value("ConsoleProbe.launches"), "6");
}

// Counts frames at 60 a second. 0.01 s is 0.6 of a frame and still takes one, 0 takes none. 9.1 s
// is exactly 546 frames, so a rounding error in the product must not push it up to 547.
TEST_F(ConsoleFixture, RunRoundsUpToWholeFrames) {
    const std::pair<const char*, long long> cases[] = {
        {"run 1", 60}, {"run 0.01", 1}, {"run 0", 0}, {"run 9.1", 546}};
    for (auto& [cmd, frames] : cases) {
        const long long before = runtime->engine().frameCount();
        ok(cmd);
        EXPECT_EQ(runtime->engine().frameCount() - before, frames) << cmd;
    }
}

// The probe turns its flag on at the tenth update, so the wait must end after exactly ten frames,
// far short of its 5 s.
TEST_F(ConsoleFixture, UntilStopsAtTheFrameTheConditionHolds) {
    ok("boot");
    ok("set ConsoleProbe.countdown 10");
    const long long before = runtime->engine().frameCount();
    Reply r = line("until ConsoleProbe.flag == true 5");
    EXPECT_EQ(r.kind, Reply::Kind::Pass) << r.line;
    EXPECT_EQ(runtime->engine().frameCount() - before, 10);
    // Already true: no frame runs.
    EXPECT_EQ(line("until ConsoleProbe.flag == true").kind, Reply::Kind::Pass);
    EXPECT_EQ(runtime->engine().frameCount() - before, 10);
}

TEST_F(ConsoleFixture, UntilEndsAtItsTimeout) {
    ok("boot");
    long long before = runtime->engine().frameCount();
    lineNo = 6;
    Reply r = line("until ConsoleProbe.count == 1 0.5");
    EXPECT_EQ(r.kind, Reply::Kind::Fail);
    EXPECT_EQ(r.line, "FAIL line 7: ConsoleProbe.count = 0, expected == 1");
    // The condition stays false, so the whole 0.5 s are used up: 30 frames.
    EXPECT_EQ(runtime->engine().frameCount() - before, 30);

    // The default timeout is 30 s of unscaled time, whatever the time scale.
    ok("set time.scale 0");
    before = runtime->engine().frameCount();
    EXPECT_EQ(line("until ConsoleProbe.count == 1").kind, Reply::Kind::Fail);
    // 30 s at 60 frames a second. With the time scale at 0 a timeout in game time would not come
    // at all.
    EXPECT_EQ(runtime->engine().frameCount() - before, 1800);

    // Something that is not there yet is waited on; at the timeout the FAIL says why.
    r = line("until object.Ghost.active == true 0.1");
    // A missing object counts as a failed expectation and not as an error, since it could still
    // have appeared while the command waited.
    EXPECT_EQ(r.kind, Reply::Kind::Fail);
    EXPECT_NE(r.line.find("object.Ghost.active = (no scene object named 'Ghost')"), std::string::npos)
        << r.line;
    // A malformed path stops at once.
    before = runtime->engine().frameCount();
    EXPECT_EQ(line("until ConsoleProbe.nothing == 1").kind, Reply::Kind::Error);
    // A field the component does not have cannot turn up later, so not one frame is spent on
    // waiting for it.
    EXPECT_EQ(runtime->engine().frameCount(), before);
}

// The call just asks for the level, so LevelRoot does not exist when the wait begins. The wait has
// to live through the scene change and find the object in the new scene.
TEST_F(ConsoleFixture, UntilWaitsForAnObjectOfAComingScene) {
    ok("boot");
    ok("call ConsoleProbe.GoToLevel");
    EXPECT_EQ(line("until object.LevelRoot.active == true 1").kind, Reply::Kind::Pass);
    EXPECT_EQ(value("scene.active"), "ProbeLevel");
}

// One scene serves the whole table. The lines must leave it as it was, since later rows count on
// the state boot made: a closed menu, a locked button, a platform that is fixed once booted.
TEST_F(ConsoleFixture, BrokenLinesGiveErrorsNamingTheFault) {
    ok("boot");
    struct Case {
        const char* line;
        const char* reason;
    };
    // Each row pairs a broken command with the part of the message that names its fault. Together
    // they cover paths, calls, conversions of values, ranges, and the number of arguments of the
    // commands.
    const Case cases[] = {
        {"frobnicate now", "unknown command 'frobnicate'"},
        {"get Nope.x", "unknown path root 'Nope'"},
        {"get ConsoleProbe.nofield", "ConsoleProbe has no field 'nofield'"},
        {"get ConsoleProbe.count.more", "int value has no field 'more'"},
        {"get object.NoSuch.active", "no scene object named 'NoSuch'"},
        {"get object.Probe.wings", "'wings' on scene object 'Probe' is neither a built-in"},
        {"get object.Probe.Button", "scene object 'Probe' has no Button"},
        {"get object.Panel.child[5]", "has 2 children"},
        {"get ConsoleProbe.scores[9]", "index 9 is out of range"},
        {"get ConsoleProbe.scores[x]", "bad index"},
        {"get ConsoleProbe..count", "empty segment"},
        {"get pref.int.", "pref.int needs a key"},
        {"get ConsoleProbe.", "ends with a dot"},
        {"get pref.long.x", "unknown pref value 'long'"},
        {"get time.warp", "unknown time value 'warp'"},
        {"get object.Probe.position.q", "that value has no field 'q'"},
        {"get scene.active.count", "that value has no field 'count'"},
        {"get log.error[3]", "index 3 is out of range: 'log.error' has"},
        {"get ConsoleProbe.buddy.name", "'buddy' is null"},
        {"get", "get: expects 1 argument (get PATH), got 0"},
        {"get \"ConsoleProbe.count", "unterminated quote"},
        {"call ConsoleProbe.Nope", "ConsoleProbe has no operation 'Nope'"},
        {"call ConsoleProbe.Add", "takes 1 argument(s) (int), got 0"},
        {"call ConsoleProbe.Add 1 2", "got 2"},
        {"call ConsoleProbe.Add x", "'x' is not a 32-bit integer"},
        {"call ConsoleProbe.Follow object.Nobody", "no scene object named 'Nobody'"},
        {"call ConsoleProbe.Caption object.Panel", "has no Text"},
        {"call ConsoleProbe", "not of the form TARGET.OPERATION"},
        {"call", "expects TARGET.OPERATION"},
        {"set ConsoleProbe.count 1.5", "'1.5' is not a 32-bit integer"},
        {"set ConsoleProbe.speed fast", "'fast' is not a number"},
        {"set ConsoleProbe.flag maybe", "'maybe' is not a bool"},
        {"set ConsoleProbe.scores 1", "cannot be set from text"},
        {"set ConsoleProbe.count", "expects 2 arguments"},
        {"set object.Probe 1", "names a scene object"},
        {"set object.Probe.layer 40", "not a layer"},
        {"set object.Panel.childCount 3", "read-only"},
        {"set scene.active X", "read-only"},
        {"set time.scale -1", "cannot be negative"},
        {"set time.fixed 5", "between 0.0001 and 1"},
        {"set os.platform desktop", "os.platform can only be set before boot"},
        {"set quality.memoryMB 2000", "quality.memoryMB can only be set before boot"},
        {"set pref.int.x 99999999999", "not a 32-bit whole number"},
        {"set pref.has.x true", "only be set to false"},
        {"expect ConsoleProbe.count === 1", "unknown operator '==='"},
        {"expect ConsoleProbe.count ==", "expects 3 to 4 arguments"},
        {"expect ConsoleProbe.count == 1 0.5", "a tolerance only goes with ~="},
        {"expect ConsoleProbe.count ~= 1 wide", "'wide' is not a tolerance"},
        {"expect ConsoleProbe.count ~= fast", "~= compares numbers or vectors"},
        {"expect ConsoleProbe.count == {Nope.x}", "value {Nope.x}: unknown path root 'Nope'"},
        {"until ConsoleProbe.count == 1 soon", "'soon' is not a number of seconds"},
        {"until ConsoleProbe.count == 1 -2", "seconds must be a number >= 0"},
        {"frames 1.5", "'1.5' is not a whole number"},
        {"frames -3", "is not a whole number >= 0"},
        {"frames 99999999999", "more than the limit"},
        {"run abc", "'abc' is not a number of seconds"},
        {"run 1e12", "more than the limit"},
        {"dt 0", "frame time must be above 0"},
        {"dt nan", "frame time must be above 0"},
        {"seed -1", "is not a seed"},
        {"seed 1 2", "expects 1 argument"},
        {"load NoScene", "no scene named 'NoScene'"},
        {"load", "expects 1 argument"},
        {"boot now", "expects 0 arguments"},
        {"press object.HiddenButton", "scene object 'HiddenButton' is not active in the hierarchy"},
        {"press object.Probe", "scene object 'Probe' has no button"},
        {"press object.LockedButton", "is not interactable"},
        {"press object.OffButton", "is disabled"},
        {"press object.Ghost", "no scene object named 'Ghost'"},
        {"press ConsoleProbe.count", "not a scene object or component"},
        {"touch move 1 2", "no touch is down"},
        {"touch end", "no touch is down"},
        {"touch begin 1", "expects 3 arguments"},
        {"touch begin x 2", "'x' is not a number of pixels"},
        {"touch swipe", "unknown touch phase 'swipe'"},
        {"input jump down", "unknown input 'jump' (fire, zoom"},
        {"input fire press", "unknown input action 'press'"},
        {"input fire", "expects 2 arguments"},
        {"look 10 20", "no player with a look control"},
        {"look up 20", "'up' is not a number of degrees"},
        {"aim object.Probe", "no player with a look control"},
        {"aim object.Ghost", "no scene object named 'Ghost'"},
        {"aim object.Probe 1 2", "an offset needs three numbers (aim PATH DX DY DZ), got 2"},
        {"aim object.Probe 1 2 up", "'up' is not a number of metres"},
        {"find colour red", "cannot find by 'colour' (tag, layer or type)"},
        {"find layer 40", "'40' is not a layer (0 to 31)"},
        {"find type Wheelbarrow", "'Wheelbarrow' is not a component type"},
        {"find tag", "expects 2 arguments"},
        {"get scene.find.tag", "scene.find needs what to find"},
        {"get scene.find.shape.box", "cannot find by 'shape'"},
        {"get ray.sky", "unknown ray 'sky' (view)"},
        {"get ray.view.colour", "unknown ray value 'colour'"},
        {"ray view", "no player with a look control"},
        {"ray up", "write 'ray view [MAX]' or 'ray X Y Z DX DY DZ [MAX]'"},
        {"ray 0 0 0 0 0 0", "the ray needs a direction and a distance above 0"},
        {"ray 0 0 0 0 1 0 -5", "'-5' is not a distance above 0"},
        {"screenshot shot.png", "no renderer in a headless run"},
        {"quit now", "expects 0 arguments"},
    };
    for (const Case& c : cases) {
        // Read before the command so that each row can be shown to add exactly one failure.
        const int before = console->failed();
        lineNo = 41;
        Reply r = line(c.line);
        EXPECT_EQ(r.kind, Reply::Kind::Error) << c.line << " -> " << r.line;
        EXPECT_EQ(r.line.rfind("ERROR line 42: ", 0), 0u) << r.line;
        EXPECT_NE(r.line.find(c.reason), std::string::npos) << c.line << " -> " << r.line;
        EXPECT_EQ(console->failed(), before + 1) << c.line;
    }
    // An error is not a pass in disguise: after the whole table the count of passes is still 0.
    EXPECT_EQ(console->passed(), 0);
}

// ---- runners -------------------------------------------------------------------------

TEST_F(ConsoleFixture, ScriptGoesOnAfterFailStopsAtErrorAndCounts) {
    // Starts at a value no check accepts, so a runner that returned nothing useful would be
    // noticed.
    int code = -1;
    const std::string out = script(
        "# a comment\n"
        "\n"
        "boot\n"
        "expect ConsoleProbe.count == 0\n"
        "expect ConsoleProbe.count == 5\n"
        "get ConsoleProbe.label\n"
        "call ConsoleProbe.Twice 2\n"
        "expect scene.active == ProbeBoot\n"
        "get ConsoleProbe.missing\n"
        "expect ConsoleProbe.count == 0\n",
        code);
    EXPECT_EQ(out,
              "FAIL line 5: ConsoleProbe.count = 0, expected == 5\n"
              "ConsoleProbe.label = probe\n"
              "ConsoleProbe.Twice = 4\n"
              "ERROR line 9: get: ConsoleProbe has no field 'missing'\n"
              "2 passed, 2 failed\n");
    EXPECT_EQ(code, 1);
}

// The lines end in a carriage return and a line feed, which must not stick to the last word. The
// expect after quit would fail if it ran, so the clean count shows that it did not.
TEST_F(ConsoleFixture, ScriptEndsAtQuitAndExitsZeroWhenAllPass) {
    int code = -1;
    const std::string out =
        script("boot\r\nexpect ConsoleProbe.count == 0\r\nquit\r\nexpect ConsoleProbe.count == 9\n", code);
    EXPECT_EQ(out, "1 passed, 0 failed\n");
    EXPECT_EQ(code, 0);
}

TEST_F(ConsoleFixture, ScriptMayStartWithAByteOrderMark) {
    int code = -1;
    // The three bytes some editors write in front of UTF-8 text. Left in place they would become
    // part of the first word, and boot would be an unknown command.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string out = script(bom + "boot\nexpect ConsoleProbe.count == 0\n", code);
    EXPECT_EQ(out, "1 passed, 0 failed\n");
    EXPECT_EQ(code, 0);
}

TEST_F(ConsoleFixture, InteractiveInputMayStartWithAByteOrderMark) {
    // The literal is split after the mark because a hex escape takes in all the hex digits that
    // follow: written together, the b of boot would be read as part of the last byte.
    std::istringstream in(
        "\xEF\xBB\xBF"
        "boot\nexpect ConsoleProbe.count == 0\n");
    std::ostringstream out;
    EXPECT_EQ(console->runInteractive(in, out), 0);
    EXPECT_EQ(out.str(), "ok\nok\n1 passed, 0 failed\n");
}

TEST_F(ConsoleFixture, AFolderIsNoScript) {
    std::ostringstream out;
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(console->runScriptFile(folder, out), 1);
    EXPECT_EQ(out.str(),
              "ERROR line 0: cannot run script '" + folder + "': it is a folder\n0 passed, 1 failed\n");
}

// Long frames do as much work as many short ones: one line may ask for so
// much simulated time, however it is cut into frames.
TEST_F(ConsoleFixture, OneLineAsksForAtMostSoMuchSimulatedTime) {
    ok("boot");
    // Frames of 10 s make a small number of frames cover a long time, so a limit on the frame
    // count alone would not catch these commands.
    ok("dt 10");
    struct Case {
        const char* line;
        const char* reason;
    };
    // 1667 frames of 10 s are 16,670 s, too much even though the count is small. run and until
    // give seconds directly and meet the same limit with 20,000.
    const Case cases[] = {
        {"frames 1000000", "s of simulated time for one command"},
        {"frames 1667", "s of simulated time for one command"},
        {"run 20000", "s of simulated time for one command"},
        {"until ConsoleProbe.count == 1 20000", "s of simulated time for one command"},
    };
    for (const Case& c : cases) {
        Reply r = line(c.line);
        EXPECT_EQ(r.kind, Reply::Kind::Error) << c.line;
        EXPECT_NE(r.line.find(c.reason), std::string::npos) << c.line << " -> " << r.line;
    }
    const double before = runtime->engine().clock().unscaledTime;
    // The refused commands left the console working, and long frames are fine within the limit:
    // three of them pass 30 s.
    ok("frames 3");
    EXPECT_NEAR(runtime->engine().clock().unscaledTime - before, 30.0, 1e-6);
}

// A path of 100,000 segments is read in one pass, whatever its root.
TEST_F(ConsoleFixture, AVeryLongPathIsAnErrorAtOnce) {
    ok("boot");
    std::string tail;
    // Makes a tail of 200,000 characters. Work that grew with the square of the segments would
    // show here as a very slow test.
    for (int i = 0; i < 100000; ++i) tail += ".a";
    struct Case {
        std::string path;
        const char* reason;
    };
    // The first path gives a name no object has, the second starts with a real object whose name
    // holds a dot, and the third starts from a component type. Each error must name the first
    // segment that does not fit.
    const Case cases[] = {
        {"object" + tail, "no scene object named 'a'"},
        {"object.Dotted.Name" + tail, "'a' on scene object 'Dotted.Name' is neither a built-in"},
        {"ConsoleProbe" + tail, "ConsoleProbe has no field 'a'"},
    };
    for (const Case& c : cases) {
        Reply r = line("get " + c.path);
        EXPECT_EQ(r.kind, Reply::Kind::Error);
        // Cuts the reply in the failure message, which could otherwise repeat the whole path.
        EXPECT_NE(r.line.find(c.reason), std::string::npos) << r.line.substr(0, 200);
    }
    // Names with dots in them must still be found after the long paths.
    EXPECT_EQ(value("object.Dotted.Name.active"), "true");
}

// The last part of the message is the system's own text for a missing file, so it tells this case
// from a folder.
TEST_F(ConsoleFixture, MissingScriptFileIsAnError) {
    std::ostringstream out;
    const int code = console->runScriptFile("/nonexistent/dir/never.vxs", out);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.str(),
              "ERROR line 0: cannot open script '/nonexistent/dir/never.vxs': No such file or directory\n"
              "0 passed, 1 failed\n");
}

TEST_F(ConsoleFixture, InteractiveAnswersEveryCommandWithOneLine) {
    std::istringstream in(
        "boot\n"
        "# no answer for comments\n"
        "\n"
        "get ConsoleProbe.count\n"
        "get ConsoleProbe.scores[9]\n"
        "bogus\n"
        "expect ConsoleProbe.count == 0\n"
        "expect ConsoleProbe.count == 1\n"
        "set ConsoleProbe.count 3\n"
        "call ConsoleProbe.Twice 4\n"
        "get ConsoleProbe.count\n"
        "quit\n"
        "get ConsoleProbe.count\n");
    std::ostringstream out;
    const int code = console->runInteractive(in, out);
    EXPECT_EQ(
        out.str(),
        "ok\n"
        "ConsoleProbe.count = 0\n"
        "ERROR line 5: get: index 9 is out of range: 'scores' has 3 elements\n"
        "ERROR line 6: unknown command 'bogus' (commands: boot, load, frames, run, until, dt, seed, get, "
        "set, call, press, expect, input, look, aim, find, ray, touch, screenshot, quit)\n"
        "ok\n"
        "FAIL line 8: ConsoleProbe.count = 0, expected == 1\n"
        "ok\n"
        "ConsoleProbe.Twice = 8\n"
        "ConsoleProbe.count = 3\n"
        "1 passed, 3 failed\n");
    // The exit code covers the whole session: one failure is enough for 1, even though later
    // commands succeeded.
    EXPECT_EQ(code, 1);
}

TEST(ConsoleRuntime, ARunLeavesTheProcessWideDeviceAsItFoundIt) {
    log::setEcho(false);
    // The device settings are shared by the process, so they are noted here and compared after the
    // inner block, where console and runtime are destroyed in that order.
    const std::string platform = app().platform;
    const int memory = app().deviceMemoryMB;
    PrefStore* const store = app().prefs;
    {
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        o.screenWidth = 640;
        GameRuntime rt(o);
        Console c(rt);
        c.execute("set os.platform desktop", 1);
        c.execute("set quality.memoryMB 1024", 2);
        app().openURL("https://example.com");
        EXPECT_EQ(app().platform, "desktop");
        // While it runs, the runtime puts its own store in place of the one before.
        EXPECT_EQ(app().prefs, &rt.prefs());
    }
    EXPECT_EQ(app().platform, platform);
    EXPECT_EQ(app().deviceMemoryMB, memory);
    // Compares the pointers: the earlier store itself must be back, not one with the same content.
    EXPECT_EQ(app().prefs, store);
    // The list of opened pages does not outlast the run either.
    EXPECT_TRUE(app().openedUrls.empty());
}

TEST(ConsoleRuntime, BootWithoutScenesIsAnErrorAndFrameHooksSeeTheComingTime) {
    log::setEcho(false);
    RuntimeOptions o;
    o.memoryStore = true;
    o.buildScenes = false;
    GameRuntime rt(o);
    std::vector<double> seen;
    // The hook is given the time the coming frame will reach, not the time before it, so the first
    // value is 0.25 and not 0.
    rt.addFrameHook([&](double now) { seen.push_back(now); });
    Console c(rt);
    Reply r = c.execute("boot", 1);
    // No scene was registered here, so boot has nothing to load. It must say so, and the console
    // goes on to take the next command.
    EXPECT_EQ(r.line, "ERROR line 1: boot: the build has no scenes");
    rt.setFrameTime(0.25);
    c.execute("frames 2", 2);
    // Compared exactly, which is fair because 0.25 and 0.5 have no rounding in binary.
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5}));
}

}  // namespace
