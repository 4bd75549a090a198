// The state hash (`get state.hash`): two plays of the same level from the same
// store and seed with the same inputs end on the same hash; a play one input
// apart does not. Each play is a fresh runtime in this process, so a value
// that leaks from one run into the next shows here too.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/engine/Log.h"
#include "scenes/GameRuntime.h"

using namespace vx;
using namespace vx::console;

namespace {

// A fresh install into level 1 with the scope up and the view turned to the
// sky; then `variant` (the lines that make a play differ) and, in every play,
// the view on the enemy's head, the shot and a few seconds of its bullet
// camera. Only fixed frame counts follow the variant, so every play ends on
// the same frame.
std::vector<std::string> play(const std::vector<std::string>& variant, const std::string& aim = "") {
    std::vector<std::string> lines = {
        "boot",
        "until object.PrivacyAcceptButton.active == true 10",
        "press object.PrivacyAcceptButton",
        "until scene.active == MainMenu 20",
        "run 1",
        "press object.PlayButton",
        "run 0.5",
        "press object.SelectButton",
        "run 0.5",
        "press object.ModeContinueButton",
        "run 0.5",
        "press object.M1LevelStartButton",
        "until scene.active == VantoraxGameplay 20",
        "until object.ObjectiveStartBtn.active == true 10",
        "run 1",
        "press object.ObjectiveStartBtn",
        "run 2",
        "input zoom down",
        "run 1",
        "look 0 40",
        "frames 2",
    };
    lines.insert(lines.end(), variant.begin(), variant.end());
    for (const char* l : {"frames 90", "", "frames 2", "input fire tap", "frames 3", "input zoom up", "run 3",
                          "expect mission.state == bulletcamera"})
        lines.push_back(*l ? std::string(l) : "aim object.Enemy1_1_Head" + aim);
    return lines;
}

// Plays the lines on a fresh runtime (in-memory store) and reads the hash at the end.
std::string hashAfter(const std::vector<std::string>& lines,
                      const std::vector<std::string>& beforeBoot = {}) {
    RuntimeOptions o;
    o.memoryStore = true;
    GameRuntime rt(o);
    Console c(rt);
    int n = 0;
    std::vector<std::string> all = beforeBoot;
    all.insert(all.end(), lines.begin(), lines.end());
    for (const std::string& line : all) {
        const Reply r = c.execute(line, ++n);
        if (r.kind == Reply::Kind::Fail || r.kind == Reply::Kind::Error) {
            ADD_FAILURE() << r.line;
            return {};
        }
    }
    const Reply r = c.execute("get state.hash", ++n);
    EXPECT_EQ(r.kind, Reply::Kind::Value) << r.line;
    EXPECT_TRUE(std::regex_match(r.line, std::regex("state\\.hash = [0-9a-f]{16}"))) << r.line;
    return r.line;
}

TEST(StateHash, TheSamePlayEndsOnTheSameHashAndAPlayOneInputApartDoesNot) {
    log::setEcho(false);
    const std::string first = hashAfter(play({}));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(hashAfter(play({})), first) << "the same seed, store and inputs";

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> beforeBoot;
    };
    const Case apart[] = {
        {"one shot more (into the sky)", play({"input fire tap"}), {}},
        {"the view on the head a few centimetres higher", play({}, " 0 0.05 0"), {}},
        {"a saved value apart at launch", play({}), {"set pref.int.TotalCurrency 1"}},
    };
    for (const Case& c : apart) {
        const std::string h = hashAfter(c.lines, c.beforeBoot);
        EXPECT_FALSE(h.empty()) << c.what;
        EXPECT_NE(h, first) << c.what;
    }
}

TEST(StateHash, AskingChangesNothingAFrameDoesAndItCannotBeSet) {
    log::setEcho(false);
    RuntimeOptions o;
    o.memoryStore = true;
    GameRuntime rt(o);
    Console c(rt);
    ASSERT_EQ(c.execute("boot", 1).kind, Reply::Kind::Ok);
    const std::string a = c.execute("get state.hash", 2).line;
    EXPECT_EQ(c.execute("get state.hash", 3).line, a);
    const Reply set = c.execute("set state.hash 0123456789abcdef", 4);
    EXPECT_EQ(set.kind, Reply::Kind::Error);
    EXPECT_NE(set.line.find("read-only"), std::string::npos) << set.line;
    EXPECT_EQ(c.execute("get state.hash", 5).line, a);
    // A saved value written between frames shows before any frame runs.
    c.execute("set pref.int.QaProbe 7", 6);
    const std::string saved = c.execute("get state.hash", 7).line;
    EXPECT_NE(saved, a);
    c.execute("set pref.has.QaProbe false", 8);
    EXPECT_EQ(c.execute("get state.hash", 9).line, a) << "the same saved values again";
    c.execute("frames 1", 10);
    EXPECT_NE(c.execute("get state.hash", 11).line, a);
    const Reply unknown = c.execute("get state.nothing", 12);
    EXPECT_EQ(unknown.kind, Reply::Kind::Error);
    EXPECT_NE(unknown.line.find("unknown state value 'nothing' (hash)"), std::string::npos) << unknown.line;
}

}  // namespace
